/*
 * Class checks and default behaviour around the typed operations that concrete mergers and maps
 * supply. Assignment from a general object passes a class test, then goes on to the typed virtual
 * form. The two-argument merge and the general map likewise end in a virtual call that a derived
 * class can answer.
 */
#include "Kernel/common/src/Graph/mapbases.h"

#include "Kernel/common/src/Graph/graphlib.h"

ebs_Object& egp_GraphMerger::operator=(const ebs_Object& objectA) {
  // isA also admits derived classes, so one kind of merger can be assigned to another. The test
  // has to come before the static_cast below, which checks nothing at run time.
  if (!objectA.classId().isA(egp_classIdOf(egp_CID_GraphMerger))) {
    throw ert_Error("ebs_Object& egp_GraphMerger::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' "
                    "into '%s&'",
                    objectA.classId().name, "egp_GraphMerger");
  }
  operator=(static_cast<const egp_GraphMerger&>(objectA));
  return *this;
}

bool egp_GraphMerger::operator==(const ebs_Object& objectA) const {
  return objectA.classId().isA(egp_classIdOf(egp_CID_GraphMerger));
}

const ebs_ClassId& egp_GraphMerger::classId() const { return egp_classIdOf(egp_CID_GraphMerger); }

egp_SpatialGraph egp_GraphMerger::merge(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A) const {
  egp_SpatialGraph result;
  merge(graph1A, graph2A, result);
  return result;
}

ebs_Object& egp_SpatialMap::operator=(const ebs_Object& objectA) {
  if (!objectA.classId().isA(egp_classIdOf(egp_CID_SpatialMap))) {
    throw ert_Error("ebs_Object& egp_SpatialMap::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' "
                    "into '%s&'",
                    objectA.classId().name, "egp_SpatialMap");
  }
  operator=(static_cast<const egp_SpatialMap&>(objectA));
  return *this;
}

bool egp_SpatialMap::operator==(const ebs_Object& objectA) const {
  return objectA.classId().isA(egp_classIdOf(egp_CID_SpatialMap));
}

const ebs_ClassId& egp_SpatialMap::classId() const { return egp_classIdOf(egp_CID_SpatialMap); }

void egp_SpatialMap::map(const egp_SpatialGraph&, egp_SpatialGraph&) const {
  // The name comes from the virtual classId(), so a derived map that does not override that is
  // reported as egp_SpatialMap.
  throw ert_Error("%s:\nFunction is not implemented in %s",
                  "void egp_SpatialMap::map( const egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA ) const",
                  classId().name);
}

void egp_SpatialMap::map(const egp_Graph& inGraphA, egp_SpatialGraph& outGraphA) const {
  if (inGraphA.classId().isA(egp_classIdOf(egp_CID_SpatialGraph))) {
    // The cast selects the spatial overload; without it the call would resolve to this same
    // function and recurse without end.
    map(static_cast<const egp_SpatialGraph&>(inGraphA), outGraphA);
    return;
  }
  throw ert_Error("%s:\nMapping %s -> %s not implemented in %s",
                  "void egp_SpatialMap::map( const egp_Graph& inGraphA, egp_SpatialGraph& outGraphA ) const",
                  inGraphA.classId().name, outGraphA.classId().name, classId().name);
}
