/*
 * Sends metric assignments through a class check and scores pairs of graphs. In the standard
 * metric, assignment from a base metric goes to the ebs_Object overload, which checks the class
 * and passes on to the typed overload; that one ends in the base class, where no data is copied.
 * write and read mirror each other: object part, then class tag and version. sim checks both
 * classes before it hands the graphs to egp_similarityXY.
 */
#include "Kernel/common/src/Graph/graphmetric.h"

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Graph/graphlib.h"

namespace {

// Hundredths: 100 appears as 1.00 in the text form.
const int32 kStdGraphMetricVersion = 100;

}  // namespace

ebs_Object& egp_GraphMetric::operator=(const ebs_Object& objectA) {
  if (!objectA.classId().isA(egp_classIdOf(egp_CID_GraphMetric))) {
    throw ert_Error("ebs_Object& egp_GraphMetric::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' "
                    "into '%s&'",
                    objectA.classId().name, "egp_GraphMetric");
  }
  // The cast picks the typed overload, which is virtual, so a derived metric still applies its own
  // narrower class check.
  operator=(static_cast<const egp_GraphMetric&>(objectA));
  return *this;
}

bool egp_GraphMetric::operator==(const ebs_Object& objectA) const {
  return objectA.classId().isA(egp_classIdOf(egp_CID_GraphMetric));
}

const ebs_ClassId& egp_GraphMetric::classId() const { return egp_classIdOf(egp_CID_GraphMetric); }

ebs_Object& egp_StdGraphMetric::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<egp_StdGraphMetric>(objectA, egp_classIdOf(egp_CID_StdGraphMetric)));
}

const ebs_ClassId& egp_StdGraphMetric::classId() const { return egp_classIdOf(egp_CID_StdGraphMetric); }

esm_OutStream& egp_StdGraphMetric::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kStdGraphMetricVersion, true);
  return outA;
}

esm_InStream& egp_StdGraphMetric::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kStdGraphMetricVersion, true);
  return inA;
}

egp_GraphMetric& egp_StdGraphMetric::operator=(const egp_GraphMetric& metricA) {
  // The cast to ebs_Object leads to the checking overload. Without it this operator would call
  // itself without end.
  operator=(static_cast<const ebs_Object&>(metricA));
  return *this;
}

egp_StdGraphMetric& egp_StdGraphMetric::operator=(const egp_StdGraphMetric& metricA) {
  // The qualified name switches off virtual dispatch. An unqualified call would land in the
  // overload above and come back here in a circle.
  if (this != &metricA) egp_GraphMetric::operator=(static_cast<const egp_GraphMetric&>(metricA));
  return *this;
}

float egp_StdGraphMetric::sim(const egp_Graph& graph1A, const egp_Graph& graph2A) const {
  const ebs_ClassId& spatial = egp_classIdOf(egp_CID_SpatialGraph);
  // This check has to precede the static casts below, which verify nothing themselves. A plain
  // egp_RawGraph fails it, because egp_SpatialGraph derives from egp_RawGraph and not the reverse.
  if (!graph1A.classId().isA(spatial) || !graph2A.classId().isA(spatial)) {
    throw ert_Error("%s:\nboth graphs must be egp_SpatialGraph",
                    "float egp_StdGraphMetric::sim( const egp_Graph& graph1A, const egp_Graph& graph2A ) const");
  }
  return egp_similarityXY(static_cast<const egp_SpatialGraph&>(graph1A),
                          static_cast<const egp_SpatialGraph&>(graph2A));
}
