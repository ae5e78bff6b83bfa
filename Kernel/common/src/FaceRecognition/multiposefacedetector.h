// vfr_MultiPoseFaceDetector runs every channel of an attached pyramid
// detector (vpf_PyramidSatDetector) over the carrier's main gray image,
// with the detector handling roll itself when a roll scan is set, doubles
// (by its factor) the activity of frontal finds, suppresses overlapping
// ones (a positive frontal one may take over a kept one of other pan) and
// hands out one carrier per face, strongest first: the matched reference
// graph placed and turned by the roll, the 28 x 28 box at its scale, the
// pose (tilt, pan, roll, 1) and pose matrix, confidence (act + 1) / 2 and
// approval when act > 0; then carriers that are not approved. A find that
// names no registered reference graph is refused. Commands: "set range",
// "set roll", "set roll step range", "set region"; a failing one changes
// nothing. One module serves one thread at a time.
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_MULTIPOSEFACEDETECTOR_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_MULTIPOSEFACEDETECTOR_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/DetectionFramework/detinfoarr.h"
#include "Kernel/common/src/PoseFeature/pyramidsatdetector.h"
#include "Kernel/common/src/Tensor/rect.h"

class vfr_MultiPoseFaceDetector : public epi_Module {
 public:
  vfr_MultiPoseFaceDetector() : scanRegionE(0, 0, 0, 0) {}
  vfr_MultiPoseFaceDetector(const vfr_MultiPoseFaceDetector& detectorA);
  explicit vfr_MultiPoseFaceDetector(const ebs_Object& objectA);
  ~vfr_MultiPoseFaceDetector() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override { return ebs_Object::operator==(objectA); }
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  // Prepares the detector afterwards when one of the right class is held.
  esm_InStream& read(esm_InStream& inA) override;
  void uninit() override;

  void inProcess() const override;
  void outProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;
  void reset() override { initializedE = false; }
  using epi_Module::execute;
  void* execute(const ebs_String& commandA, void* argPtrA) override;
  bool canExecute(const ebs_String& commandA) const override;

  virtual vfr_MultiPoseFaceDetector& operator=(const vfr_MultiPoseFaceDetector& detectorA);

  // Channels and reference graphs, once until the next reset (also when it
  // failed); raises "<sig>, detector has no feature. \n".
  void init() const;

  ebs_ObjectRef detectorRefE;
  ebs_FloatArr refDistanceScaleE;
  float overlapThresholdE = 0.25f;
  float frontalAdjustFactorE = 2.0f;
  float slantStartAngleDegE = 0.0f;
  float slantStepAngleDegE = 22.5f;
  int32 slantStepsE = 0;
  ets_IntRect scanRegionE;
  bool frontalTakeOverE = false;
  float minRefDistanceE = 0.0f;
  float maxRefDistanceE = -1.0f;

  static const int32 kPatchSize = 28;

 private:
  // The stored form into this module as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
  vpf_PyramidSatDetector& detector(const char* sigA) const;

  mutable bool initializedE = false;
  mutable int32 channelCountE = 0;
  mutable ebs_ObjectList graphListE;
  mutable ebs_ObjectSet savedE;
  mutable vde_DetInfoArr detectionsE;
  mutable ebs_IntArr orderE;
  mutable int32 cursorE = 0;
};

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_MULTIPOSEFACEDETECTOR_H_
