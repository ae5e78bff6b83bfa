// vtp_TopologyFit: fits the referenced vtp_Topology to the 2-D detections of
// a vtp_Detection over the same ids: the rigid alignment (a rotation times a
// scale that brings the mean shape in line with the detections, a fixed
// number of iterations of two 4x4 solves) and the positional fits (the 3-D
// node positions minimising the pair energy plus the detection energy, with
// the full precisions or one isotropic weight per pair and entry). As a pose
// estimator it turns a landmark graph into the rotation of the alignment.
// The working-copy fits keep the rotated copy of the topology in
// workTopologyE (never stored, compared or assigned), so they are not const
// and one object runs one of them at a time. Solvers do not report singular
// systems; with no iterations the alignment is the identity and its value 0.
// Any two pose estimators compare equal (classes only).
#ifndef KERNEL_COMMON_SRC_TOPOLOGY_TOPOLOGYFIT_H_
#define KERNEL_COMMON_SRC_TOPOLOGY_TOPOLOGYFIT_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/DetectionFramework/poseestimator.h"
#include "Kernel/common/src/Topology/detection.h"
#include "Kernel/common/src/Topology/topology.h"

class vtp_TopologyFit : public vde_PoseEstimator {
 public:
  vtp_TopologyFit() { setDefaults(); }
  vtp_TopologyFit(const vtp_TopologyFit& fitA) : ert_RefCounted(), vde_PoseEstimator() {
    setDefaults();
    operator=(fitA);
  }
  explicit vtp_TopologyFit(const ebs_Object& objectA) {
    setDefaults();
    operator=(objectA);
  }
  ~vtp_TopologyFit() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  // Class-checked: an estimator of another class raises.
  vde_PoseEstimator& operator=(const vde_PoseEstimator& estimatorA) override;
  using vde_PoseEstimator::process;
  // The rotation of rigidMat( graphA ) with its scale taken out (when its
  // determinant is positive).
  void process(const egp_SpatialGraph& graphA, ets_Float3DMat& outPoseMatA) const override;
  virtual vtp_TopologyFit& operator=(const vtp_TopologyFit& fitA);

  // 1.0, 10, false; the topology reference stays.
  void setDefaults();

  // Member fits: the referenced topology must be a vtp_Topology.
  float fit(const vtp_Detection& detectionA, ets_FloatVec& pA) const;
  float fit(const vtp_Detection& detectionA, ets_Float3DMat& rigidA) const;
  ets_Float3DMat rigidMat(const vtp_Detection& detectionA) const;
  // Each graph node with a topology id a record of weight 1 / defaultStdDev^2.
  ets_Float3DMat rigidMat(const egp_SpatialGraph& graphA) const;
  // Working-copy fits: align, turn the copy by the rigid matrix, fit it.
  float fit(const vtp_Detection& detectionA, ets_Float3DMat& rigidA, egp_SpatialGraph& graphA);
  float fit(const vtp_Detection& detectionA, ets_Float3DMat& rigidA, ets_FloatVec& pA);

  // The solvers (pure functions of their arguments).
  static float fit(const vtp_Topology& topologyA, const vtp_Detection& detectionA, ets_FloatVec& pA);
  static float isotropicFit(const vtp_Topology& topologyA, const vtp_Detection& detectionA, ets_FloatVec& pA);
  static float fit(const vtp_Topology& topologyA, const vtp_Detection& detectionA, int32 iterationsA,
                   ets_Float3DMat& rigidA);

  ebs_ObjectRef topologyE;
  float defaultStdDevE;
  int32 rigidIterationsE;
  bool isotropicFitE;
  vtp_Topology workTopologyE;

 private:
  const vtp_Topology& topology(const char* signatureA) const;
  float workingFit(const char* signatureA, const vtp_Detection& detectionA, ets_Float3DMat& rigidA, ets_FloatVec& pA);
};

#endif  // KERNEL_COMMON_SRC_TOPOLOGY_TOPOLOGYFIT_H_
