#include "Kernel/common/src/Operator/pairavgvecmap.h"

#include <cmath>

#include "Kernel/common/src/Operator/op_internal.h"

using vop_internal::expectKey;
using vop_internal::readHead;
using vop_internal::writeField;
using vop_internal::writeHead;

namespace {

const int32 kVersion = 101;

}  // namespace

VOP_COMMON_MEMBERS(vop_PairAvgVecMap, ets_VectorMap, vop_CID_PairAvgVecMap)

vop_PairAvgVecMap& vop_PairAvgVecMap::operator=(const vop_PairAvgVecMap& mapA) {
  if (this == &mapA) return *this;
  ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(mapA));
  offsE = mapA.offsE;
  phsAvgE = mapA.phsAvgE;
  return *this;
}

esm_OutStream& vop_PairAvgVecMap::write(esm_OutStream& outA) const {
  writeHead(*this, outA, kVersion);
  writeField(outA, "offs = ", [&] { outA.write(offsE); });
  writeField(outA, "phs avg = ", [&] { outA.write(phsAvgE); });
  return outA;
}

esm_InStream& vop_PairAvgVecMap::read(esm_InStream& inA) {
  int32 version = readHead(*this, inA, kVersion);
  expectKey(inA, "offs =");
  inA.read(offsE);
  if (version > 100) {
    expectKey(inA, "phs avg =");
    inA.read(phsAvgE);
  }
  return inA;
}

const ets_VectorMap& vop_PairAvgVecMap::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  vop_pairAverage(inVecA, outVecA, offsE, phsAvgE,
                  "const ets_VectorMap& vop_PairAvgVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) "
                  "const");
  return *this;
}

void vop_pairAverage(const ets_FloatVec& inVecA, ets_FloatVec& outVecA, int32 offsA, bool phsAvgA,
                     const char* signatureA) {
  if (offsA == 0) throw ert_Error("%s:\noffsE == 0", signatureA);
  const int32 size = inVecA.size();
  const int32 h = size / 2;
  int32 o;
  int32 n;
  if (offsA == -1) {
    o = h;
    n = h;
  } else if (offsA < -1 || offsA > size) {
    throw ert_RangeError("%s:\noffsE (%i) outside [-1, inVecA.size() (%i)]", signatureA, offsA, size);
  } else if (offsA <= h) {
    o = offsA;
    n = h;
    // Blocks of o pair with the next block: the last pair's second value
    // must still lie inside the input.
    int64 last = 2 * static_cast<int64>(o) * ((n - 1) / o) + (n - 1) % o + o;
    if (n > 0 && last >= size) {
      throw ert_RangeError("%s:\nblocks of offsE (%i) reach index %lli of inVecA.size() (%i)", signatureA, offsA,
                           static_cast<long long>(last), size);
    }
  } else {
    o = offsA;
    n = size - offsA;
  }
  // Also an input that views the output's block: writing or resizing the
  // output changed or freed it while it was still to be read.
  if (&inVecA == &outVecA || outVecA.holdsPartOf(inVecA)) {
    ets_FloatVec copy(inVecA);
    vop_pairAverage(copy, outVecA, offsA, phsAvgA, signatureA);
    return;
  }
  outVecA.size(n);
  const float pi = 3.14159274f;
  for (int32 k = 0; k < n; ++k) {
    int32 j = 2 * o * (k / o) + k % o;
    float a = inVecA[j];
    float b = inVecA[j + o];
    float m = (b + a) * 0.5f;
    // Two finite values whose float sum overflows: their mean still lies
    // between them, so it is taken in double rather than given as infinite.
    if (std::isinf(m)) m = static_cast<float>((static_cast<double>(b) + a) * 0.5);
    if (phsAvgA) {
      float d = std::fabs(b - a);
      // The plain mean lies on the far side of the circle: half a turn on.
      if (static_cast<double>(d) > 3.141592653589793) m = m < 0.0f ? m + pi : m - pi;
    }
    outVecA[k] = m;
  }
}
