// vlf_TwoPointPoseEstimator: an orientation from one chosen node of each of
// two 3-D model graphs. Each model is fitted rigidly onto the found graph,
// its chosen node carried into the image frame, and the unit direction from
// the first carried point to the second becomes the third row of the matrix
// (the first two rows are fixed cross products, not normalised, so the
// result is a rotation only for the direction (0, 0, 1)). With
// sphericZCorrectionE the direction's depth is rebuilt from the model
// distance of the two points. A missing or non-graph model, or a chosen id
// that names no node, raises before the output is written. Any two pose
// estimators compare equal (classes only).
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_TWOPOINTPOSEESTIMATOR_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_TWOPOINTPOSEESTIMATOR_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/DetectionFramework/poseestimator.h"

class vlf_TwoPointPoseEstimator : public vde_PoseEstimator {
 public:
  vlf_TwoPointPoseEstimator() {}
  vlf_TwoPointPoseEstimator(const vlf_TwoPointPoseEstimator& estimatorA);
  explicit vlf_TwoPointPoseEstimator(const ebs_Object& objectA);
  ~vlf_TwoPointPoseEstimator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  // Text: all five keys required, in the written order.
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  // Class-checked: an estimator of another class raises.
  vde_PoseEstimator& operator=(const vde_PoseEstimator& estimatorA) override;
  using vde_PoseEstimator::process;
  void process(const egp_SpatialGraph& graphA, ets_Float3DMat& outPoseMatA) const override;
  virtual vlf_TwoPointPoseEstimator& operator=(const vlf_TwoPointPoseEstimator& estimatorA);

  // Both hold egp_SpatialGraph objects (cloned on assignment); they may be
  // equal graphs.
  ebs_ObjectRef graph1E;
  ebs_ObjectRef graph2E;
  int32 id1E = 0;
  int32 id2E = 0;
  bool sphericZCorrectionE = false;
};

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_TWOPOINTPOSEESTIMATOR_H_
