// vlf_LocalTopologyLayerDetector: the landmark detector of the landmarker
// model. It holds the face topology, the node id/name association used to
// find left/right partners, the switch for mirrored features and its
// layers, which process runs in order on one graph and one detection record
// (each layer starts from the previous one's fitted graph and sees its
// detections). read and assignment end with initFeatures, which requires an
// association and prepares every layer (so a detector without one, a
// default one too, can be neither read nor copied); the layer array holds
// only layers (an empty or foreign element is refused on read and by
// initFeatures). process checks the topology before it writes anything and
// returns the sum of the layers' weights; the output may be the input graph.
// One process at a time per detector (the layers keep working data). Any
// two local detectors compare equal (classes only).
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_LOCALTOPOLOGYLAYERDETECTOR_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_LOCALTOPOLOGYLAYERDETECTOR_H_

#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/DetectionFramework/localdetector.h"

class vlf_LocalTopologyLayerDetector : public vde_LocalDetector {
 public:
  vlf_LocalTopologyLayerDetector() {}
  vlf_LocalTopologyLayerDetector(const vlf_LocalTopologyLayerDetector& detectorA);
  explicit vlf_LocalTopologyLayerDetector(const ebs_Object& objectA);
  ~vlf_LocalTopologyLayerDetector() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  // Forwards to the class-checked assignment.
  vde_LocalDetector& operator=(const vde_LocalDetector& detectorA) override;
  float process(const eim_Image& imageA, const egp_SpatialGraph& inGraphA,
                egp_SpatialGraph& outGraphA) const override;
  using vde_LocalDetector::process;
  // Copies the fields (cloned), then initFeatures, which raises for a
  // source without an association (the fields stay copied).
  virtual vlf_LocalTopologyLayerDetector& operator=(const vlf_LocalTopologyLayerDetector& detectorA);

  // Prepares every layer with mirrorPanE and the association.
  void initFeatures();

  ebs_ObjectRef topologyE;
  ebs_ObjectRef idAssocE;
  bool mirrorPanE = true;
  ebs_ObjectArr layerArrE;
};

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_LOCALTOPOLOGYLAYERDETECTOR_H_
