// Pose estimators turn a landmark graph into a head pose (a rotation matrix
// whose rows are the image axes in the reference face's coordinates).
// vde_PoseEstimator is the abstract base: its dispatching form sends byte
// images to the byte-image form and everything else to the graph form, the
// byte-image form drops the image, and the graph form raises "not
// implemented" naming the object's class. vde_LinearPoseEstimator fits its
// 3-D reference face onto the landmarks (scaled orthographic least squares)
// and keeps the rotation; a reference that is not a spatial graph is refused
// on read and before use. Any two estimators compare equal (classes only).
#ifndef KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_POSEESTIMATOR_H_
#define KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_POSEESTIMATOR_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tensor/mat3d.h"

class vde_PoseEstimator : public ebs_Object {
 public:
  vde_PoseEstimator() {}
  vde_PoseEstimator(const vde_PoseEstimator& estimatorA) : ert_RefCounted(), ebs_Object(estimatorA) {}
  ~vde_PoseEstimator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;

  virtual vde_PoseEstimator& operator=(const vde_PoseEstimator& estimatorA);
  virtual void process(const egp_SpatialGraph& graphA, ets_Float3DMat& outPoseMatA) const;
  virtual void process(const eim_ByteImage& imageA, const egp_SpatialGraph& graphA, ets_Float3DMat& outPoseMatA) const;
  virtual void process(const ebs_Object& inputA, const egp_SpatialGraph& graphA, ets_Float3DMat& outPoseMatA) const;
};

class vde_LinearPoseEstimator : public vde_PoseEstimator {
 public:
  vde_LinearPoseEstimator() {}
  vde_LinearPoseEstimator(const vde_LinearPoseEstimator& estimatorA);
  explicit vde_LinearPoseEstimator(const ebs_Object& objectA);
  ~vde_LinearPoseEstimator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  // Class-checked: an estimator of another class raises.
  vde_PoseEstimator& operator=(const vde_PoseEstimator& estimatorA) override;
  using vde_PoseEstimator::process;
  // An empty reference raises "ref graph missing"; a graph sharing fewer
  // than two landmarks gives the all-zero matrix.
  void process(const egp_SpatialGraph& graphA, ets_Float3DMat& outPoseMatA) const override;
  virtual vde_LinearPoseEstimator& operator=(const vde_LinearPoseEstimator& estimatorA);

  // The 3-D reference face (an egp_SpatialGraph), cloned on assignment.
  ebs_ObjectRef refGraph;
};

#endif  // KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_POSEESTIMATOR_H_
