// vlf_LocalTopologyLayer: one stage of the landmark search. It holds, per
// node id of the face topology, the staged features that recognise the image
// around that node (feature set), the topology fit that turns the layer's
// detections into a face shape, the reference distance that scales the
// search window, and the parameters that turn responses into detections.
// initFeatures builds the working feature set process runs on: the feature
// set's features shared (not copied), plus left/right mirrored clones of the
// features with a non-zero pan (owned by the working set). read and
// assignment empty it, so process raises until initFeatures runs again.
// Stored data is taken as stored; a run refuses what it could not use: a
// stage base outside (0, 1) before every run; the processing (process.cc) checks
// the fit, the working set's first entry, the feature sizes and the window
// before it touches its outputs. process is const but writes the working
// members: one run at a time per layer. Any two layers compare equal.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_LOCALTOPOLOGYLAYER_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_LOCALTOPOLOGYLAYER_H_

#include <vector>

#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/intassoc.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/objectiset.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/DetectionFramework/refdistance.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/LearnedFeature/preparedfeature.h"
#include "Kernel/common/src/Topology/topology.h"
#include "Kernel/common/src/Topology/topologyfit.h"

class vtp_Detection;

class vlf_LocalTopologyLayer : public ebs_Object {
 public:
  vlf_LocalTopologyLayer() {}
  vlf_LocalTopologyLayer(const vlf_LocalTopologyLayer& layerA);
  explicit vlf_LocalTopologyLayer(const ebs_Object& objectA);
  ~vlf_LocalTopologyLayer() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  // Copies the stored fields (the fit and the feature set cloned) and
  // empties the working feature set; the working images stay.
  virtual vlf_LocalTopologyLayer& operator=(const vlf_LocalTopologyLayer& layerA);

  // Rebuilds the working feature set; an element that is not a staged
  // feature (an empty one too) raises "unhandled feature", the entries built
  // before it staying.
  void initFeatures(bool mirrorPanA, const ebs_IntAssoc& idAssocA);

  // One landmark search on imageA (see process.cc): graphA in and out in
  // image coordinates, detectionA the record shared by a detector's layers.
  // Returns the summed weight of the layer's estimates.
  float process(const eim_ByteImage& imageA, const vtp_Topology& topologyA, egp_SpatialGraph& graphA,
                vtp_Detection& detectionA) const;

  // Node id -> ebs_ObjectArr of the features searched for that node.
  const ebs_ObjectISet& workFeatureSet() const { return workFeatureSetE; }

  ebs_ObjectRef topologyFitE;
  vde_RefDistance refDistanceE;
  int32 scanWidthE = 12;
  int32 scanHeightE = 12;
  ebs_ObjectISet featureSetE;
  float stageBaseE = 0.3f;
  float maxPanDevE = 360.0f;
  float maxTiltDevE = 360.0f;
  float inputStdDevE = 100.0f;
  float inputActivityE = 1.0f;
  float precisionE = 200.0f;
  bool resetDetectionE = false;
  bool replaceDetectionsE = false;

 private:
  float scan(const eim_ByteImage& imageA, const vtp_Topology& topologyA, const egp_SpatialGraph& graphA,
             vtp_Detection& detectionA) const;

  // Empties the working set and what was laid out for it.
  void dropWorkFeatures();

  ebs_ObjectISet workFeatureSetE;
  // The working features laid out for the search tables, kept from run to
  // run while the working set stays (relaid for another table width): per
  // entry its first slot, per slot the feature laid out.
  mutable std::vector<int32> preparedFirstE;
  mutable std::vector<vlf_internal::PreparedFeature> preparedE;
  // The fit with the topology scaled by the reference distance, and what
  // it came from (an empty topology reference until the first run).
  mutable vtp_TopologyFit scaledFitE;
  mutable vtp_Topology scaledFromE;
  mutable vde_RefDistance scaledRefE;
  // A node's search area, kept for the next node and run: per row its
  // first and last window and where its windows start in areaWindowsE, the
  // windows and their opinions.
  struct AreaRow {
    int64 y, first, last;
    size_t start;
  };
  mutable std::vector<AreaRow> areaRowsE;
  mutable std::vector<vlf_Patch> areaWindowsE;
  mutable std::vector<const vlf_Patch*> areaWindowPtrsE;
  mutable std::vector<vlf_Opinion> areaOpinionsE;
  mutable egp_SpatialGraph workGraphE;
  mutable eim_ByteImage warpImageE;
  mutable ebs_ByteArr warpBufferE;
  mutable eim_IntImage sumImageE;
  mutable eim_IntImage sqrSumImageE;
};

// Whether stageBaseA can weight stages: strictly between 0 and 1.
bool vlf_usableStageBase(float stageBaseA);

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_LOCALTOPOLOGYLAYER_H_
