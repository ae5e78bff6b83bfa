// vfr_VbfFaceFinder finds faces in the carrier's main gray image with an
// attached bit-feature detector, upright or over a slant scan of the image
// turned in steps, and hands out one carrier per candidate as the face
// finder does (finder_internal.h): the detector's reference graph placed at
// the window, the axis-aligned box, confidence (act + 1) / 2 and approval
// when act > 0, then carriers that are not approved. "set range" passes the
// range to the detector (which must be attached), "set roll" and "set roll
// step range" set the slant scan (the count of angles a side held in 16
// bits); a roll that is no number or a step that is not finite is refused
// with nothing changed. Slant counts are read as stored; one above 65535
// (a practically unending scan) is refused when the detection runs. One
// module serves one thread at a time.
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_VBFFACEFINDER_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_VBFFACEFINDER_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/BitFeature/bitdetector.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"

class vfr_VbfFaceFinder : public epi_Module {
 public:
  vfr_VbfFaceFinder() {}
  vfr_VbfFaceFinder(const vfr_VbfFaceFinder& finderA);
  explicit vfr_VbfFaceFinder(const ebs_Object& objectA);
  ~vfr_VbfFaceFinder() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override { return ebs_Object::operator==(objectA); }
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  void inProcess() const override;
  void outProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;
  using epi_Module::execute;
  // "set range" (min, max), "set roll" (r), "set roll step range" (step,
  // r); null always.
  void* execute(const ebs_String& commandA, void* argPtrA) override;
  bool canExecute(const ebs_String& commandA) const override;

  virtual vfr_VbfFaceFinder& operator=(const vfr_VbfFaceFinder& finderA);

  ebs_ObjectRef detectorE;
  float slantStartAngleDegE = 0.0f;
  float slantStepAngleDegE = 0.0f;
  int32 slantStepsE = 0;

 private:
  // The stored form into this module as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
  const vbf_Detector& detector(const char* sigA) const;

  mutable vfr_internal::FinderRun runE;
};

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_VBFFACEFINDER_H_
