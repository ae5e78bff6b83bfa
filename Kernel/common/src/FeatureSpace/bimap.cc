#include "Kernel/common/src/FeatureSpace/bimap.h"

#include <cmath>

using vfs_internal::checkHeld;
using vfs_internal::expectKey;
using vfs_internal::writeField;

namespace {

const char kMapSignature[] =
    "const ets_VectorMap& vfs_BiMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const";

template <class Type>
const Type* required(const ebs_ObjectRef& refA, const char* whatA) {
  const Type* held = dynamic_cast<const Type*>(refA.get());
  if (held == nullptr) throw ert_Error("%s:\nMissing or incorrect %s", kMapSignature, whatA);
  return held;
}

// True when a finite element of vecA times the finite factorA leaves float.
bool overflows(const ets_FloatVec& vecA, float factorA) {
  if (!std::isfinite(factorA)) return false;
  for (int32 j = 0; j < vecA.size(); ++j) {
    if (std::isfinite(vecA[j]) && std::isinf(vecA[j] * factorA)) return true;
  }
  return false;
}

// A weight far from 0 and 1 (s = 2e38) made s Q and (1 - s) R overflow to
// inf and -inf and the blend NaN where it is finite (Q = R = x gives x).
// The float blend outA + restA R, element by element, with the elements
// whose float steps overflowed for finite values formed in double (s Q from
// unscaledQA when its product overflowed, else from outA); empty when no
// product overflowed or the sizes differ (the addition then decides).
ets_FloatVec wideBlend(const ets_FloatVec& outA, const ets_FloatVec& unscaledQA, float weightA, const ets_FloatVec& rA,
                       float restA) {
  ets_FloatVec blend;
  const int32 n = rA.size();
  if ((unscaledQA.size() == 0 && !overflows(rA, restA)) || n == 0 || outA.size() != n) return blend;
  blend.size(n);
  const bool fromQ = unscaledQA.size() == n;
  for (int32 j = 0; j < n; ++j) {
    const float r = rA[j] * restA;
    blend[j] = outA[j] + r;
    const double weighted = fromQ ? static_cast<double>(weightA) * unscaledQA[j] : outA[j];
    const bool finite =
        std::isfinite(weighted) && std::isfinite(weightA) && std::isfinite(rA[j]) && std::isfinite(restA);
    if (finite && !std::isfinite(blend[j])) {
      blend[j] = vfs_internal::narrowed(weighted + static_cast<double>(restA) * rA[j]);
    }
  }
  return blend;
}

}  // namespace

VFS_COMMON_MEMBERS(vfs_BiMap, ets_VectorMap, vfs_CID_BiMap)

vfs_BiMap& vfs_BiMap::operator=(const vfs_BiMap& mapA) {
  if (this == &mapA) return *this;
  ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(mapA));
  scalarMapE = mapA.scalarMapE;
  mapQE = mapA.mapQE;
  mapRE = mapA.mapRE;
  weightPreMapE = mapA.weightPreMapE;
  mainPreMapE = mapA.mainPreMapE;
  return *this;
}

void vfs_BiMap::free() {
  scalarMapE.release();
  mapQE.release();
  mapRE.release();
}

esm_OutStream& vfs_BiMap::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  vfs_internal::writeHead(*this, outA, 100);
  writeField(outA, "scalar map = ", [&] { scalarMapE.write(outA); });
  writeField(outA, "map Q =      ", [&] { mapQE.write(outA); });
  writeField(outA, "map R =      ", [&] { mapRE.write(outA); });
  writeField(outA, "weight pre map = ", [&] { weightPreMapE.write(outA); });
  writeField(outA, "main pre map =   ", [&] { mainPreMapE.write(outA); });
  return outA;
}

esm_InStream& vfs_BiMap::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  vfs_internal::readHead(*this, inA, 100);
  ebs_ObjectRef refs[5];
  const char* const labels[5] = {"scalar map =", "map Q =", "map R =", "weight pre map =", "main pre map ="};
  for (int32 i = 0; i < 5; ++i) {
    expectKey(inA, labels[i]);
    refs[i].read(inA);
  }
  // Every reference is taken whatever it holds: map refuses a wrong class
  // before it would downcast it.
  scalarMapE = refs[0];
  mapQE = refs[1];
  mapRE = refs[2];
  weightPreMapE = refs[3];
  mainPreMapE = refs[4];
  return inA;
}

const ets_VectorMap& vfs_BiMap::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  const ets_ScalarMap* s = required<ets_ScalarMap>(scalarMapE, "scalar map");
  const ets_VectorMap* q = required<ets_VectorMap>(mapQE, "vector map 1");
  const ets_VectorMap* r = required<ets_VectorMap>(mapRE, "vector map 2");
  // The pre maps too: reading and assignment take any object into a
  // reference, which would be downcast here.
  checkHeld<ets_VectorMap>(weightPreMapE, "ets_VectorMap", kMapSignature);
  checkHeld<ets_VectorMap>(mainPreMapE, "ets_VectorMap", kMapSignature);
  // Also an input that views the output's block: writing or resizing the
  // output changed or freed it while it was still to be read.
  if (&inVecA == &outVecA || outVecA.holdsPartOf(inVecA)) {
    ets_FloatVec copy(inVecA);
    return map(copy, outVecA);
  }
  const ets_VectorMap* weightPreMap = static_cast<const ets_VectorMap*>(weightPreMapE.get());
  const ets_VectorMap* mainPreMap = static_cast<const ets_VectorMap*>(mainPreMapE.get());
  float weight = 0.0f;
  if (weightPreMap != nullptr) {
    ets_FloatVec w;
    weightPreMap->map(inVecA, w);
    weight = s->map(w);
  } else {
    weight = s->map(inVecA);
  }
  const float rest = 1.0f - weight;
  const ets_VectorMap* branches[2] = {q, r};
  ets_FloatVec unscaledQ;
  for (int32 b = 0; b < 2; ++b) {
    if (mainPreMap != nullptr) {
      ets_FloatVec p;
      mainPreMap->map(inVecA, p);
      branches[b]->map(p, workVecE);
    } else {
      branches[b]->map(inVecA, workVecE);
    }
    if (b == 0) {
      if (overflows(workVecE, weight)) unscaledQ = workVecE;
      workVecE *= weight;
      outVecA = workVecE;
    } else {
      const ets_FloatVec blend = wideBlend(outVecA, unscaledQ, weight, workVecE, rest);
      workVecE *= rest;
      outVecA += workVecE;
      if (blend.size() > 0) outVecA = blend;
    }
  }
  return *this;
}
