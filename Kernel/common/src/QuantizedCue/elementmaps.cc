#include "Kernel/common/src/QuantizedCue/elementmaps.h"

namespace {

const int32 kVersion = 100;

// A run needs offs >= 0 (an earlier one would be read before the input) and
// a size of -1 (to the end) or more (a smaller one would give the output a
// negative element count).
void checkRun(int32 offsA, int32 sizeA, const char* signatureA) {
  if (offsA < 0 || sizeA < -1) {
    throw ert_RangeError("%s:\noffs (%i) must be >= 0 and size (%i) >= -1", signatureA, offsA, sizeA);
  }
}

}  // namespace

// ---- vqc_IdentityVecMap ----

VQC_COMMON_MEMBERS(vqc_IdentityVecMap, ets_VectorMap, vqc_CID_IdentityVecMap)

vqc_IdentityVecMap& vqc_IdentityVecMap::operator=(const vqc_IdentityVecMap& mapA) {
  if (this != &mapA) ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(mapA));
  return *this;
}

const ets_VectorMap& vqc_IdentityVecMap::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  if (&inVecA != &outVecA) outVecA = inVecA;
  return *this;
}

// ---- vqc_ScaleVecMap ----

VQC_COMMON_MEMBERS(vqc_ScaleVecMap, ets_VectorMap, vqc_CID_ScaleVecMap)

vqc_ScaleVecMap& vqc_ScaleVecMap::operator=(const vqc_ScaleVecMap& mapA) {
  if (this == &mapA) return *this;
  ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(mapA));
  factorE = mapA.factorE;
  return *this;
}

esm_OutStream& vqc_ScaleVecMap::write(esm_OutStream& outA) const {
  vqc_internal::writeHead(*this, outA, kVersion);
  vqc_internal::writeField(outA, "factor = ", [&] { outA.write(factorE); });
  return outA;
}

esm_InStream& vqc_ScaleVecMap::read(esm_InStream& inA) {
  vqc_internal::readHead(*this, inA, kVersion);
  vqc_internal::expectKey(inA, "factor =");
  inA.read(factorE);
  return inA;
}

const ets_VectorMap& vqc_ScaleVecMap::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  if (&inVecA != &outVecA) outVecA = inVecA;
  outVecA *= factorE;
  return *this;
}

// ---- vqc_AddVecMap ----

VQC_COMMON_MEMBERS(vqc_AddVecMap, ets_VectorMap, vqc_CID_AddVecMap)

vqc_AddVecMap& vqc_AddVecMap::operator=(const vqc_AddVecMap& mapA) {
  if (this == &mapA) return *this;
  ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(mapA));
  vecE = mapA.vecE;
  return *this;
}

esm_OutStream& vqc_AddVecMap::write(esm_OutStream& outA) const {
  vqc_internal::writeHead(*this, outA, kVersion);
  vqc_internal::writeField(outA, "vec = ", [&] { vecE.write(outA); });
  return outA;
}

esm_InStream& vqc_AddVecMap::read(esm_InStream& inA) {
  vqc_internal::readHead(*this, inA, kVersion);
  vqc_internal::expectKey(inA, "vec =");
  vecE.read(inA);
  return inA;
}

const ets_VectorMap& vqc_AddVecMap::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  if (&inVecA != &outVecA) outVecA = inVecA;
  outVecA += vecE;
  return *this;
}

// ---- vqc_SubVecMap ----

VQC_COMMON_MEMBERS(vqc_SubVecMap, ets_VectorMap, vqc_CID_SubVecMap)

vqc_SubVecMap& vqc_SubVecMap::operator=(const vqc_SubVecMap& mapA) {
  if (this == &mapA) return *this;
  ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(mapA));
  offsE = mapA.offsE;
  sizeE = mapA.sizeE;
  return *this;
}

esm_OutStream& vqc_SubVecMap::write(esm_OutStream& outA) const {
  vqc_internal::writeHead(*this, outA, kVersion);
  vqc_internal::writeField(outA, "offs = ", [&] { outA.write(offsE); });
  vqc_internal::writeField(outA, "size = ", [&] { outA.write(sizeE); });
  return outA;
}

esm_InStream& vqc_SubVecMap::read(esm_InStream& inA) {
  vqc_internal::readHead(*this, inA, kVersion);
  int32 offs = 0;
  int32 size = 0;
  vqc_internal::expectKey(inA, "offs =");
  inA.read(offs);
  vqc_internal::expectKey(inA, "size =");
  inA.read(size);
  // Taken as stored, any offs and size: map refuses a run outside the
  // input before it would use it.
  offsE = offs;
  sizeE = size;
  return inA;
}

const ets_VectorMap& vqc_SubVecMap::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  checkRun(offsE, sizeE,
           "const ets_VectorMap& vqc_SubVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const");
  const int32 n = inVecA.size();
  const int32 start = offsE <= n ? offsE : n;
  const int32 wanted = sizeE == -1 ? n : sizeE;
  const int32 count = wanted < n - start ? wanted : n - start;
  // Also an input that views the output's block, which the resize freed
  // before the run was read from it.
  if (&inVecA == &outVecA || outVecA.holdsPartOf(inVecA)) {
    // Moving towards the front in place is safe, but a resize that replaces
    // the storage would lose the elements: take them from a copy then.
    if (outVecA.fitMemory && count != outVecA.allocatedSize) {
      ets_FloatVec copy(inVecA);
      return map(copy, outVecA);
    }
  }
  outVecA.size(count);
  for (int32 i = 0; i < count; ++i) outVecA[i] = inVecA[start + i];
  return *this;
}
