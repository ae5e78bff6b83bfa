/*
 * Gives creators built on a cue model a class-checked assignment and static builders that turn
 * cues into graph nodes. The generic assignments lead to one checked operator, which hands over to
 * the virtual typed one. The builders share no state and read the cues by index.
 */
#include "Kernel/common/src/FeatureVector/cuemodelfvc.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/FeatureVector/featurevectorlib.h"

namespace {

void appendCue(egp_SpatialGraph& graphA, const ets_Float3DVec& positionA) {
  graphA.appendNode();
  egp_SpatialNode& node = graphA.node(graphA.numberOfNodes() - 1);
  node.position = positionA;
  node.id = -1;
}

}  // namespace

// The last call is virtual, so a derived creator that overrides the typed assignment copies its
// own state there. From the converting constructor it stays at this class, whose version copies
// nothing.
ebs_Object& vfv_CueModelFvc::operator=(const ebs_Object& objectA) {
  const ebs_ClassId& own = vfv_classIdOf(vfv_CID_CueModelFvc);
  const vfv_CueModelFvc* source = dynamic_cast<const vfv_CueModelFvc*>(&objectA);
  if (!objectA.isA(own) || source == nullptr) {
    throw ert_Error("ebs_Object& vfv_CueModelFvc::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' "
                    "into '%s&'",
                    objectA.classId().name, own.name);
  }
  operator=(*source);
  return *this;
}

vfr_FeatureVectorCreator& vfv_CueModelFvc::operator=(const vfr_FeatureVectorCreator& creatorA) {
  operator=(static_cast<const ebs_Object&>(creatorA));
  return *this;
}

const ebs_ClassId& vfv_CueModelFvc::classId() const { return vfv_classIdOf(vfv_CID_CueModelFvc); }

egp_SpatialGraph vfv_CueModelFvc::cueGraph(const vfv_CueModel& cueModelA) {
  egp_SpatialGraph graph;
  for (int32 i = 0; i < cueModelA.size(); ++i) appendCue(graph, cueModelA.cueInfo(i).positionE);
  return graph;
}

egp_SpatialGraph vfv_CueModelFvc::cueGraph(const vfv_CueModel& cueModelA, float minKA, float maxKA) {
  egp_SpatialGraph graph;
  for (int32 i = 0; i < cueModelA.size(); ++i) {
    const vfv_CueInfo ci = cueModelA.cueInfo(i);
    // The half-open range lets adjoining bands share no cue. A k that is not a number fails both
    // comparisons and is left out.
    if (minKA <= ci.kAbsE && ci.kAbsE < maxKA) appendCue(graph, ci.positionE);
  }
  return graph;
}

egp_SpatialGraph vfv_CueModelFvc::symCueGraph(const vfv_CueModel& cueModelA) {
  egp_SpatialGraph graph;
  for (int32 i = 0; i < cueModelA.size(); ++i) {
    vfv_CueInfo ci = cueModelA.cueInfo(i);
    appendCue(graph, ci.positionE);
    // Mirrors the local copy, so the model stays unchanged and the original position has to be
    // appended first.
    ci.mirror(0.0f);
    appendCue(graph, ci.positionE);
  }
  return graph;
}
