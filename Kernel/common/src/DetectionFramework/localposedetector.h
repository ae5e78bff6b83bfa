// vde_LocalPoseDetector wraps one local detector and runs it only on input
// graphs whose head pose (tilt and pan of the principal matrix, convention
// 0) lies within the deviations of the pose the wrapped detector was made
// for (its offset). With pan symmetry enforced it also serves the mirrored
// pose: the input's left and right landmark ids are exchanged by the node
// id map and its pan negated, the wrapped detector runs on that, and the
// result is mirrored back; the more confident run wins (the direct one on a
// tie). A node id map written as an association of landmark names and ids
// becomes the list of (left, right) id pairs when read. The wrapped detector
// and the map are read whatever their class and checked before use.
#ifndef KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_LOCALPOSEDETECTOR_H_
#define KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_LOCALPOSEDETECTOR_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/intassoc.h"
#include "Kernel/common/src/DetectionFramework/localdetector.h"

class vde_LocalPoseDetector : public vde_LocalDetector {
 public:
  vde_LocalPoseDetector() {}
  vde_LocalPoseDetector(const vde_LocalPoseDetector& detectorA);
  explicit vde_LocalPoseDetector(const ebs_Object& objectA);
  ~vde_LocalPoseDetector() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  // The wrapped detector and the map are taken whatever their class (process
  // and mirrorNodeIds refuse a wrong one); an association becomes its pair
  // list.
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  vde_LocalDetector& operator=(const vde_LocalDetector& detectorA) override;
  // The wrapped detector's offset, its pan 0 when pan symmetry is enforced.
  ets_Float2DVec offset() const override;
  using vde_LocalDetector::process;
  float process(const eim_Image& imageA, const egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA) const override;
  virtual vde_LocalPoseDetector& operator=(const vde_LocalPoseDetector& detectorA);

  // The (left, right) id pairs of an association: each name with "Left"
  // paired with the name that has "Left" and "Right" exchanged.
  ebs_IntArr idMap(const ebs_IntAssoc& assocA) const;
  // Ids exchanged by the pair list, pan negated.
  void mirrorNodeIds(egp_SpatialGraph& graphA) const;

  ebs_ObjectRef detector;   // a vde_LocalDetector
  ebs_ObjectRef nodeIdMap;  // an ebs_IntArr of pairs (an ebs_IntAssoc before conversion)
  bool enforcePanSymmetry = false;
  float tiltDev = 0;
  float panDev = 0;

 private:
  const vde_LocalDetector& wrapped(const char* sigA) const;
};

#endif  // KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_LOCALPOSEDETECTOR_H_
