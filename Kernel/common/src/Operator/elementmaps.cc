#include "Kernel/common/src/Operator/elementmaps.h"

#include "Kernel/common/src/Operator/op_internal.h"

using vop_internal::expectKey;
using vop_internal::readHead;
using vop_internal::writeField;
using vop_internal::writeHead;

namespace {

const int32 kVersion = 100;

}  // namespace

// ---- vop_ScaleVecMap ----

VOP_COMMON_MEMBERS(vop_ScaleVecMap, ets_VectorMap, vop_CID_ScaleVecMap)

vop_ScaleVecMap& vop_ScaleVecMap::operator=(const vop_ScaleVecMap& mapA) {
  if (this == &mapA) return *this;
  ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(mapA));
  factorE = mapA.factorE;
  return *this;
}

esm_OutStream& vop_ScaleVecMap::write(esm_OutStream& outA) const {
  writeHead(*this, outA, kVersion);
  writeField(outA, "factor = ", [&] { outA.write(factorE); });
  return outA;
}

esm_InStream& vop_ScaleVecMap::read(esm_InStream& inA) {
  readHead(*this, inA, kVersion);
  expectKey(inA, "factor =");
  inA.read(factorE);
  return inA;
}

const ets_VectorMap& vop_ScaleVecMap::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  outVecA = inVecA;
  outVecA *= factorE;
  return *this;
}

// ---- vop_AddVecMap ----

VOP_COMMON_MEMBERS(vop_AddVecMap, ets_VectorMap, vop_CID_AddVecMap)

vop_AddVecMap& vop_AddVecMap::operator=(const vop_AddVecMap& mapA) {
  if (this == &mapA) return *this;
  ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(mapA));
  vecE = mapA.vecE;
  return *this;
}

esm_OutStream& vop_AddVecMap::write(esm_OutStream& outA) const {
  writeHead(*this, outA, kVersion);
  writeField(outA, "vec = ", [&] { vecE.write(outA); });
  return outA;
}

esm_InStream& vop_AddVecMap::read(esm_InStream& inA) {
  readHead(*this, inA, kVersion);
  expectKey(inA, "vec =");
  vecE.read(inA);
  return inA;
}

const ets_VectorMap& vop_AddVecMap::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  outVecA = inVecA;
  outVecA += vecE;
  return *this;
}

// ---- vop_SubVecMap ----

VOP_COMMON_MEMBERS(vop_SubVecMap, ets_VectorMap, vop_CID_SubVecMap)

vop_SubVecMap& vop_SubVecMap::operator=(const vop_SubVecMap& mapA) {
  if (this == &mapA) return *this;
  ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(mapA));
  offsE = mapA.offsE;
  sizeE = mapA.sizeE;
  return *this;
}

esm_OutStream& vop_SubVecMap::write(esm_OutStream& outA) const {
  writeHead(*this, outA, kVersion);
  writeField(outA, "offs = ", [&] { outA.write(offsE); });
  writeField(outA, "size = ", [&] { outA.write(sizeE); });
  return outA;
}

esm_InStream& vop_SubVecMap::read(esm_InStream& inA) {
  readHead(*this, inA, kVersion);
  expectKey(inA, "offs =");
  inA.read(offsE);
  expectKey(inA, "size =");
  inA.read(sizeE);
  return inA;
}

const ets_VectorMap& vop_SubVecMap::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  static const char* const kSignature =
      "const ets_VectorMap& vop_SubVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const";
  const int32 n = inVecA.size();
  const int32 o = offsE;
  // Any stored pair of numbers can reach here: a negative offset or size
  // (other than the -1 for "to the end") names no run of the input.
  if (o < 0 || sizeE < -1) {
    throw ert_RangeError("%s:\noffs(%i) and size(%i) give no run inside inVecA.size()(%i)", kSignature, o, sizeE, n);
  }
  const int32 s = sizeE == -1 ? n - o : sizeE;
  // The sum in 64 bits: stored offsets and sizes near the int32 limit would
  // wrap past the test in 32.
  if (s < 0 || static_cast<int64>(o) + s > n) {
    throw ert_Error("%s:\noffs(%i) + size(%i) > inVecA.size()(%i)", kSignature, o, s, n);
  }
  // One vector as both, or an input that views the output's block (which
  // a resize frees before the run is read), works from a copy.
  if (&inVecA == &outVecA || outVecA.holdsPartOf(inVecA)) {
    ets_FloatVec copy(inVecA);
    return map(copy, outVecA);
  }
  outVecA.size(s);
  for (int32 i = 0; i < s; ++i) outVecA[i] = inVecA[o + i];
  return *this;
}
