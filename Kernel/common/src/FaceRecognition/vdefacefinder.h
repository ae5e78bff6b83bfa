// vfr_VdeFaceFinder finds faces with any attached vde_Detector over the
// carrier's main image (gray, or colour when allowed and present). A roll
// scan goes to the detector when it takes the range; otherwise the module
// turns the gray image itself at each slant angle and maps the finds back
// (they report the roll minus the angle). One carrier per face, strongest
// first: the detector's graph (or its reference graph placed at the find),
// box, pose (tilt, pan, roll, 1), confidence (act + 1) / 2 and approval
// when act > 0, optionally the graphs of all faces as a graph list; then
// carriers that are not approved. Commands that reach the detector need
// one attached; a failing command changes nothing. One module serves one
// thread at a time.
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_VDEFACEFINDER_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_VDEFACEFINDER_H_

#include <vector>

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/DetectionFramework/detector.h"
#include "Kernel/common/src/DetectionFramework/detinfoarr.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tensor/rect.h"

class vfr_VdeFaceFinder : public epi_Module {
 public:
  vfr_VdeFaceFinder() : scanRegionE(0, 0, 0, 0) {}
  vfr_VdeFaceFinder(const vfr_VdeFaceFinder& finderA);
  explicit vfr_VdeFaceFinder(const ebs_Object& objectA);
  ~vfr_VdeFaceFinder() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override { return ebs_Object::operator==(objectA); }
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void collectivate() override;
  void uninit() override;

  void inProcess() const override;
  void outProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;
  using epi_Module::execute;
  void* execute(const ebs_String& commandA, void* argPtrA) override;
  bool canExecute(const ebs_String& commandA) const override;

  virtual vfr_VdeFaceFinder& operator=(const vfr_VdeFaceFinder& finderA);

  ebs_ObjectRef detectorE;
  float slantStartAngleDegE = 0.0f;
  float slantStepAngleDegE = 22.5f;
  int32 slantStepsE = 0;
  bool allowColorE = false;
  bool placeGraphListIntoDcrE = false;
  ets_IntRect scanRegionE;

 private:
  // The stored form into this module as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
  vde_Detector& detector(const char* sigA) const;
  void rollExternally(vde_Detector& detectorA, const eim_Image& imageA) const;
  // The detector's graph of the find, else its reference graph placed.
  egp_SpatialGraph graphOf(const vde_Detector& detectorA, const vde_DetInfo& infoA, bool poseMatA) const;

  mutable ebs_ObjectSet savedE;
  mutable vde_DetInfoArr detectionsE;
  mutable ebs_IntArr orderE;
  mutable int32 cursorE = 0;
  mutable eim_ByteImage workE;
  mutable std::vector<vde_DetInfoArr> angleDetectionsE;
};

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_VDEFACEFINDER_H_
