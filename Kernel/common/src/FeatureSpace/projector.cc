#include "Kernel/common/src/FeatureSpace/projector.h"

#include <cmath>
#include <vector>

#include "Kernel/common/src/Basic/dot.h"

namespace {

// Finite rows and input whose dot product passes the float range (2^64
// against 2^64) gave an infinite step, and a small or zero element of the
// row times it inf or NaN where the projection is finite: such elements of
// outA are formed again in double; every other keeps its float bits.
void wideElements(const ets_FloatMat& altA, const ets_FloatVec& inVecA, ets_FloatVec& outA) {
  if (!vfs_internal::finiteValues(inVecA)) return;
  std::vector<double> p(outA.size(), 0.0);
  for (int32 i = 0; i < altA.height(); ++i) {
    const ets_FloatVec& row = altA[i];
    if (!vfs_internal::finiteValues(row)) return;
    double dot = 0.0;
    for (int32 j = 0; j < row.size(); ++j) dot += static_cast<double>(row[j]) * inVecA[j];
    for (int32 j = 0; j < row.size(); ++j) p[j] += dot * row[j];
  }
  for (int32 j = 0; j < outA.size(); ++j) {
    if (!std::isfinite(outA[j])) outA[j] = vfs_internal::narrowed(p[j]);
  }
}

}  // namespace

vfs_Projector::vfs_Projector(const ebs_Object& objectA) { operator=(objectA); }

vfs_Projector::vfs_Projector(const vfs_Projector& otherA) : ert_RefCounted(), ets_VectorMap(otherA) {
  operator=(otherA);
}

ebs_Object& vfs_Projector::operator=(const ebs_Object& objectA) {
  // A plain float matrix becomes the basis.
  if (!objectA.isA(vfs_classIdOf(vfs_CID_Projector)) && dynamic_cast<const ets_FloatMat*>(&objectA) != nullptr) {
    altE = static_cast<const ets_FloatMat&>(objectA);
    return *this;
  }
  return operator=(vfs_internal::checkedSource<vfs_Projector>(
      objectA, vfs_CID_Projector, "ebs_Object& vfs_Projector::operator=( const ebs_Object& objectA )"));
}

ets_VectorMap& vfs_Projector::operator=(const ets_VectorMap& otherA) {
  operator=(static_cast<const ebs_Object&>(otherA));
  return *this;
}

const ebs_ClassId& vfs_Projector::classId() const { return vfs_classIdOf(vfs_CID_Projector); }

vfs_Projector& vfs_Projector::operator=(const vfs_Projector& projectorA) {
  if (this == &projectorA) return *this;
  ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(projectorA));
  altE = projectorA.altE;
  return *this;
}

esm_OutStream& vfs_Projector::write(esm_OutStream& outA) const {
  vfs_internal::writeHead(*this, outA, 100);
  vfs_internal::writeField(outA, "alt = ", [&] { altE.write(outA); });
  return outA;
}

esm_InStream& vfs_Projector::read(esm_InStream& inA) {
  vfs_internal::readHead(*this, inA, 100);
  vfs_internal::expectKey(inA, "alt =");
  ets_FloatMat alt;
  alt.read(inA);
  altE = alt;
  return inA;
}

const ets_VectorMap& vfs_Projector::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  const int32 k = altE.height();
  // Every row reads as many input elements as it has: check them all before
  // anything changes.
  for (int32 i = 0; i < k; ++i) {
    if (altE[i].size() > inVecA.size()) {
      throw ert_Error("%s:\ninput vector too small",
                      "ets_VectorMap& vfs_Projector::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const");
    }
  }
  // Also an input that views the output's block: writing or resizing the
  // output changed or freed it while it was still to be read.
  if (&inVecA == &outVecA || outVecA.holdsPartOf(inVecA)) {
    ets_FloatVec copy(inVecA);
    return map(copy, outVecA);
  }
  outVecA.size(altE.width());
  outVecA.fill(0.0f);
  ets_FloatVec scaled;
  for (int32 i = 0; i < k; ++i) {
    const ets_FloatVec& row = altE[i];
    const float d = ebs_dot(row.data, inVecA.data, row.size());
    scaled = row;
    scaled *= d;
    outVecA += scaled;
  }
  if (!vfs_internal::finiteValues(outVecA)) wideElements(altE, inVecA, outVecA);
  return *this;
}
