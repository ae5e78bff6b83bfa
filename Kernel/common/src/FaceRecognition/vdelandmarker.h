// vfr_VdeLandmarker refines the main spatial graph of an approved carrier
// with an attached local detector, optionally sets its pose from a pose
// estimator (pose info: the angles in convention 1), optionally warps a
// copy of the SDK graph onto the refined landmarks (turned first by the
// head pose when it is three-dimensional) as the toolkit graph, and
// stores the confidence raised to "conf exp" and as the "lm-conf"
// attribute; then approves the carrier. Components of the wrong class, and
// a carrier without its image or graph, are refused before anything
// changes; every entry written is a new object. Old streams whose detector
// is a collection are converted into a detector sequence on read. No
// commands. One module serves one thread at a time.
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_VDELANDMARKER_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_VDELANDMARKER_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Geometry/rbfmap2d.h"

class vfr_VdeLandmarker : public epi_Module {
 public:
  vfr_VdeLandmarker() {}
  vfr_VdeLandmarker(const vfr_VdeLandmarker& landmarkerA);
  explicit vfr_VdeLandmarker(const ebs_Object& objectA);
  ~vfr_VdeLandmarker() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override { return ebs_Object::operator==(objectA); }
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  void inProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;
  // Nothing is kept from frame to frame.
  void reset() override {}

  virtual vfr_VdeLandmarker& operator=(const vfr_VdeLandmarker& landmarkerA);

  ebs_ObjectRef detectorE;
  ebs_ObjectRef poseEstimatorE;
  ebs_ObjectRef sdkGraphE;
  bool depthSdkGraphE = false;
  float confExpE = 1.0f;
  bool allowColorE = false;

 private:
  // The stored form into this module as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
  mutable ege_RBFMap2D mapE;
};

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_VDELANDMARKER_H_
