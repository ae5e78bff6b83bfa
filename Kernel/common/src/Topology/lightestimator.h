// vtp_LightEstimator: the detection framework's light estimator made of a
// reference face mesh. process fits a copy of the mesh onto the face graph,
// builds a textured model of the whole frame reduced by the graph's
// reference distance over value, and returns the model's light (x, y, z,
// ambient), relative to the face when relative is set. An empty mesh
// reference raises "mesh is missing". Any two light estimators compare equal.
#ifndef KERNEL_COMMON_SRC_TOPOLOGY_LIGHTESTIMATOR_H_
#define KERNEL_COMMON_SRC_TOPOLOGY_LIGHTESTIMATOR_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/DetectionFramework/lightestimator.h"
#include "Kernel/common/src/DetectionFramework/refdistance.h"

class vtp_LightEstimator : public vde_LightEstimator {
 public:
  vtp_LightEstimator() {}
  vtp_LightEstimator(const vtp_LightEstimator& estimatorA) : ert_RefCounted(), vde_LightEstimator() {
    operator=(estimatorA);
  }
  explicit vtp_LightEstimator(const ebs_Object& objectA) { operator=(objectA); }
  ~vtp_LightEstimator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  vde_LightEstimator& operator=(const vde_LightEstimator& estimatorA) override;
  ets_FloatVec process(const eim_Image& imageA, const egp_SpatialGraph& graphA) const override;
  virtual vtp_LightEstimator& operator=(const vtp_LightEstimator& estimatorA);

  ebs_ObjectRef mesh;
  bool relative = false;
  vde_RefDistance refDistance;
};

#endif  // KERNEL_COMMON_SRC_TOPOLOGY_LIGHTESTIMATOR_H_
