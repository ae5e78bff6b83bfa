// evc_CueGraph: an object (a face) as a graph of nodes, each with an id, a
// group bit field, a 3-D position and a cue, plus edges and an optional
// integrator that folds the node similarities into one. Positions and cues
// live in their own objects (an ege_Cluster3D and an evc_CueCollection,
// matched by node index); the graph keeps ids, bit fields and connections
// (first node index in the upper 16 bits, second in the lower 16). It
// converts to and from egp_SpatialGraph. The Gabor bunch and net graphs
// derive from it.
// Stored data is outside input: read takes references of any class, and
// the accessors test the class before an object is used (a graph without
// a cluster or collection of its class is inconsistent, one without an
// integrator of its class takes the mean); export, paint and trafo refuse
// a graph whose references are missing or whose arrays and connections do
// not fit its cluster. import takes every node of the spatial
// graph (a node with bit field 0 too), so the node arrays stay aligned.
// evc_CueGraphPtr holds cue graphs only. One thread at a time.
#ifndef KERNEL_COMMON_SRC_VISUALCUE_CUEGRAPH_H_
#define KERNEL_COMMON_SRC_VISUALCUE_CUEGRAPH_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/Geometry/cluster3d.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/VisualCue/cue.h"
#include "Kernel/common/src/VisualCue/cuecollection.h"
#include "Kernel/common/src/VisualCue/familyptr.h"
#include "Kernel/common/src/VisualCue/integrator.h"

class egr_Graphics;

class evc_CueGraph : public evc_Cue {
 public:
  evc_CueGraph();
  evc_CueGraph(const evc_CueGraph& graphA);
  explicit evc_CueGraph(const ebs_Object& objectA);
  ~evc_CueGraph() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  // Same class, then cluster, cue collection, ids, bit fields, connections;
  // tag, integrator and cue image size are not compared.
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void collectivate() override;
  // Cluster, cue collection and the three arrays go; the tag, the
  // integrator and the cue image size stay.
  void free() override;

  evc_Cue& operator=(const evc_Cue& cueA) override;
  // The held cue collection's transform (asked for precision 0).
  ebs_ObjectPtr trafo(int32 precisionA) const override;

  virtual evc_CueGraph& operator=(const evc_CueGraph& graphA);

  // (export is a C++ keyword: the two exports are named exportGraph.)
  // Writes the graph into graphA with clusterA's points as positions
  // (clusterA must have as many points as the graph's cluster).
  const evc_CueGraph& exportGraph(const ege_Cluster3D& clusterA, egp_SpatialGraph& graphA) const;
  const evc_CueGraph& exportGraph(egp_SpatialGraph& graphA) const;
  // Positions, ids, bit fields, connections and spatial tag from graphA;
  // the cue collection is left empty.
  evc_CueGraph& import(const egp_SpatialGraph& graphA);
  // import (which frees the graph first), then a clone of cueCollectionA as
  // the cue collection; a spatial graph import refuses leaves the graph as
  // it was.
  evc_CueGraph& create(const egp_SpatialGraph& graphA, const evc_CueCollection& cueCollectionA);
  void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA) const;
  bool isConsistent() const;

  // The held objects; the first two raise when the reference is empty or
  // holds another class.
  const ege_Cluster3D& cluster() const;
  const evc_CueCollection& cueCollection() const;
  // Null when the graph carries no integrator.
  const evc_Integrator* integrator() const;

  ebs_String spatialTagE;
  ebs_ObjectRef clusterRefE;
  ebs_ObjectRef cueCollectionRefE;
  ebs_ObjectRef integratorRefE;
  ebs_IntArr idArrE;
  ebs_IntArr groupBitFieldArrE;
  ebs_IntArr connectionArrE;
  int32 cueImageWidthE;
  int32 cueImageHeightE;

 private:
  // The checks of export and paint: a held cluster of n points, n ids, n bit
  // fields and connections inside 0..n-1.
  void checkNodes(const char* sigA) const;
};

class evc_CueGraphPtr : public evc_FamilyPtr<evc_CueGraphPtr, evc_CueGraph, evc_CID_CueGraph> {
 public:
  static constexpr const char* kWhat = "a cue graph";
  using evc_FamilyPtr::operator=;
};

#endif  // KERNEL_COMMON_SRC_VISUALCUE_CUEGRAPH_H_
