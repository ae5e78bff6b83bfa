#include "Kernel/common/src/FeatureSpace/ldpmap.h"

#include <cmath>
#include <vector>

#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Tensor/compactvec.h"
#include "Kernel/common/src/Tensor/floatvecarr.h"

using vfs_internal::expectKey;
using vfs_internal::finiteValues;
using vfs_internal::writeField;

namespace {

const int32 kVersion = 103;
const char kMapSignature[] =
    "const ets_VectorMap& vfs_LdpMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const";
const char kAddSignature[] = "ets_FloatVec& ets_FloatVec::operator+=( const ets_FloatVec& floatVecA )";

// What map relies on: every entry holds an object (an empty one would be
// dereferenced), and weights, when given, cover every entry (fewer would be
// read past).
void checkDirections(const ebs_ObjectArr& vecArrA, const ebs_FloatArr& diagArrA, const char* signatureA) {
  for (int32 i = 0; i < vecArrA.size(); ++i) {
    if (vecArrA.objectPtr(i).isNull()) throw ert_Error("%s:\nentry %i of vec arr is empty", signatureA, i);
  }
  if (diagArrA.size() > 0 && diagArrA.size() < vecArrA.size()) {
    throw ert_Error("%s:\ndiag arr holds %i values for %i directions", signatureA, diagArrA.size(), vecArrA.size());
  }
}

// Entry i as a float vector: itself, or a compact vector decoded into
// scratchA; null for any other class.
const ets_FloatVec* direction(const ebs_ObjectArr& vecArrA, int32 indexA, ets_FloatVec& scratchA) {
  const ebs_Object& entry = vecArrA.object(indexA);
  if (const ets_FloatVec* vec = dynamic_cast<const ets_FloatVec*>(&entry)) return vec;
  if (const ets_CompactVec* compact = dynamic_cast<const ets_CompactVec*>(&entry)) {
    compact->decode(scratchA);
    return &scratchA;
  }
  return nullptr;
}

}  // namespace

VFS_COMMON_MEMBERS(vfs_LdpMap, ets_VectorMap, vfs_CID_LdpMap)

vfs_LdpMap& vfs_LdpMap::operator=(const vfs_LdpMap& mapA) {
  if (this == &mapA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectArr formerVecArr(vecArrE, 1);
  ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(mapA));
  vecArrE = mapA.vecArrE;
  diagArrE = mapA.diagArrE;
  complementaryE = mapA.complementaryE;
  vecE = mapA.vecE;
  bijectiveE = mapA.bijectiveE;
  return *this;
}

void vfs_LdpMap::set(const ebs_ObjectArr& vecArrA, const ebs_FloatArr& diagArrA) {
  checkDirections(vecArrA, diagArrA, "void vfs_LdpMap::set( const ebs_ObjectArr& vecArrA, const ebs_FloatArr& diagArrA )");
  vecArrE = vecArrA;
  diagArrE = diagArrA;
}

esm_OutStream& vfs_LdpMap::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  vfs_internal::writeHead(*this, outA, kVersion);
  writeField(outA, "vec arr =   ", [&] { vecArrE.write(outA); });
  writeField(outA, "diag arr =      ", [&] { diagArrE.write(outA); });
  writeField(outA, "complementary = ", [&] { outA.write(complementaryE); });
  writeField(outA, "vec = ", [&] { vecE.write(outA); });
  writeField(outA, "bijective = ", [&] { outA.write(bijectiveE); });
  return outA;
}

esm_InStream& vfs_LdpMap::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  const int32 version = vfs_internal::readHead(*this, inA, kVersion);
  ebs_ObjectArr vecArr;
  ebs_FloatArr diagArr;
  bool complementary = false;
  ets_FloatVec vec = vecE;
  bool bijective = bijectiveE;
  expectKey(inA, "vec arr =");
  if (version < 102) {
    ets_FloatVecArr old;
    old.read(inA);
    vecArr.size(old.size());
    for (int32 i = 0; i < old.size(); ++i) vecArr.set(i, old[i]);
  } else {
    vecArr.read(inA);
  }
  expectKey(inA, "diag arr =");
  diagArr.read(inA);
  expectKey(inA, "complementary =");
  inA.read(complementary);
  if (version >= 101) {
    expectKey(inA, "vec =");
    vec.read(inA);
  }
  if (version >= 103) {
    expectKey(inA, "bijective =");
    inA.read(bijective);
  }
  // Taken as stored, empty entries and short weights too: map checks them
  // before it uses them.
  vecArrE = vecArr;
  diagArrE = diagArr;
  complementaryE = complementary;
  vecE = vec;
  bijectiveE = bijective;
  return inA;
}

const ets_VectorMap& vfs_LdpMap::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  // Also an input that views the output's block: writing or resizing the
  // output changed or freed it while it was still to be read.
  if (&inVecA == &outVecA || outVecA.holdsPartOf(inVecA)) {
    ets_FloatVec copy(inVecA);
    return map(copy, outVecA);
  }
  // Reading and assignment take the directions as they come.
  checkDirections(vecArrE, diagArrE, kMapSignature);
  const int32 m = inVecA.size();
  outVecA.size(m);
  outVecA.fill(0.0f);
  const int32 count = vecArrE.size();
  int32 inDim = 0;
  ets_FloatVec scratch;
  if (count > 0) {
    const ets_FloatVec* first = direction(vecArrE, 0, scratch);
    if (first != nullptr) inDim = first->size();
  }
  if (m != inDim) throw ert_Error("%s:\ninVecA.size() (%i) != inDimL (%i)", kMapSignature, m, inDim);
  const bool weighted = diagArrE.size() > 0;
  ets_FloatVec scaled;
  // The sum over the directions, weighted or not; a direction longer than
  // the input would be read past it, so every non-empty one must match.
  auto project = [&](ets_FloatVec& sumA, bool weightA, float signA) {
    for (int32 i = 0; i < count; ++i) {
      const ets_FloatVec* v = direction(vecArrE, i, scratch);
      if (v == nullptr) continue;
      if (v->size() != 0 && v->size() != m) throw ert_Error("%s:\nfloatVecA.sizeE (%i) != sizeE (%i)", kAddSignature, v->size(), m);
      float d = ebs_dot(v->data, inVecA.data, v->size());
      if (weightA) d *= diagArrE[i];
      scaled = *v;
      scaled *= d;
      if (signA > 0.0f) {
        sumA += scaled;
      } else {
        sumA -= scaled;
      }
    }
  };
  project(outVecA, weighted, 1.0f);
  if (complementaryE) {
    for (int32 j = 0; j < m; ++j) outVecA[j] = inVecA[j] - outVecA[j];
  } else if (bijectiveE) {
    ets_FloatVec residual(inVecA);
    project(residual, false, -1.0f);
    outVecA += residual;
  }
  if (vecE.size() > 0) outVecA += vecE;
  if (!finiteValues(outVecA)) wideElements(inVecA, outVecA);
  return *this;
}

// Finite directions, weights and input whose dot product passes the float
// range (1e20 against 1e20) gave an infinite weighted step, and 0 times it
// NaN, although a small weight or the complement brings the result back
// into range: such elements of outVecA are formed again in double (every
// other element keeps its float bits). Non-finite stored values or input
// keep what the float steps gave.
void vfs_LdpMap::wideElements(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  const int32 m = inVecA.size();
  if (!finiteValues(inVecA) || !finiteValues(vecE)) return;
  std::vector<double> p(m, 0.0);
  std::vector<double> rest(inVecA.data, inVecA.data + m);
  ets_FloatVec scratch;
  for (int32 i = 0; i < vecArrE.size(); ++i) {
    const ets_FloatVec* v = direction(vecArrE, i, scratch);
    if (v == nullptr || v->size() == 0) continue;
    const bool weighted = diagArrE.size() > 0;
    if (!finiteValues(*v) || (weighted && !std::isfinite(diagArrE[i]))) return;
    double dot = 0.0;
    for (int32 j = 0; j < m; ++j) dot += static_cast<double>((*v)[j]) * inVecA[j];
    const double d = weighted ? dot * diagArrE[i] : dot;
    for (int32 j = 0; j < m; ++j) {
      p[j] += d * (*v)[j];
      rest[j] -= dot * (*v)[j];
    }
  }
  for (int32 j = 0; j < m; ++j) {
    if (std::isfinite(outVecA[j])) continue;
    double r = complementaryE ? inVecA[j] - p[j] : (bijectiveE ? p[j] + rest[j] : p[j]);
    if (vecE.size() > 0) r += vecE[j];
    outVecA[j] = vfs_internal::narrowed(r);
  }
}
