/*
 * Implements the stored forms and assignment of the normalising and the pair-averaging map, and
 * passes the arithmetic on to the operator library. The forms are written with a versioned head
 * followed by the fields, and read takes them back in the same order. Neither map changes its own
 * fields while mapping.
 */
#include "Kernel/common/src/QuantizedCue/pairmaps.h"

#include "Kernel/common/src/Operator/pairavgvecmap.h"
#include "Kernel/common/src/Operator/powermaps.h"

// ---- vqc_L2NormVecMap ----

VQC_COMMON_MEMBERS(vqc_L2NormVecMap, ets_VectorMap, vqc_CID_L2NormVecMap)

vqc_L2NormVecMap& vqc_L2NormVecMap::operator=(const vqc_L2NormVecMap& mapA) {
  if (this != &mapA) ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(mapA));
  return *this;
}

esm_OutStream& vqc_L2NormVecMap::write(esm_OutStream& outA) const {
  // The head is the whole form, as the map has no parameters.
  vqc_internal::writeHead(*this, outA, 100);
  return outA;
}

esm_InStream& vqc_L2NormVecMap::read(esm_InStream& inA) {
  vqc_internal::readHead(*this, inA, 100);
  return inA;
}

const ets_VectorMap& vqc_L2NormVecMap::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  vop_l2Normalize(inVecA, outVecA);
  return *this;
}

// ---- vqc_PairAvgVecMap ----

VQC_COMMON_MEMBERS(vqc_PairAvgVecMap, ets_VectorMap, vqc_CID_PairAvgVecMap)

vqc_PairAvgVecMap& vqc_PairAvgVecMap::operator=(const vqc_PairAvgVecMap& mapA) {
  if (this == &mapA) return *this;
  ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(mapA));
  offsE = mapA.offsE;
  phsAvgE = mapA.phsAvgE;
  return *this;
}

esm_OutStream& vqc_PairAvgVecMap::write(esm_OutStream& outA) const {
  vqc_internal::writeHead(*this, outA, 101);
  vqc_internal::writeField(outA, "offs = ", [&] { outA.write(offsE); });
  vqc_internal::writeField(outA, "phs avg = ", [&] { outA.write(phsAvgE); });
  return outA;
}

esm_InStream& vqc_PairAvgVecMap::read(esm_InStream& inA) {
  const int32 version = vqc_internal::readHead(*this, inA, 101);
  vqc_internal::expectKey(inA, "offs =");
  inA.read(offsE);
  // A 1.00 form ends after the offset, so looking for the flag there would fail. The flag is left
  // as the object had it: a freshly built map keeps false, one built with true keeps true.
  if (version > 100) {
    vqc_internal::expectKey(inA, "phs avg =");
    inA.read(phsAvgE);
  }
  return inA;
}

const ets_VectorMap& vqc_PairAvgVecMap::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  // The signature is passed along so that refusals name this map and not the operator library's
  // function.
  vop_pairAverage(inVecA, outVecA, offsE, phsAvgE,
                  "const ets_VectorMap& vqc_PairAvgVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) "
                  "const");
  return *this;
}
