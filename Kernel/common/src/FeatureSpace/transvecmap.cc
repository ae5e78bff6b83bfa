/*
 * Copies, stores, restores and applies a translation: reading and mapping each work on a local
 * vector and assign it last, so the member or the output changes only once everything before has
 * succeeded.
 */
#include "Kernel/common/src/FeatureSpace/transvecmap.h"

VFS_COMMON_MEMBERS(vfs_TransVecMap, ets_VectorMap, vfs_CID_TransVecMap)

vfs_TransVecMap& vfs_TransVecMap::operator=(const vfs_TransVecMap& mapA) {
  if (this == &mapA) return *this;
  ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(mapA));
  vecE = mapA.vecE;
  return *this;
}

esm_OutStream& vfs_TransVecMap::write(esm_OutStream& outA) const {
  vfs_internal::writeHead(*this, outA, 100);
  vfs_internal::writeField(outA, "vec = ", [&] { vecE.write(outA); });
  return outA;
}

esm_InStream& vfs_TransVecMap::read(esm_InStream& inA) {
  vfs_internal::readHead(*this, inA, 100);
  // Matched without the trailing blank that write puts after the equals sign.
  vfs_internal::expectKey(inA, "vec =");
  ets_FloatVec vec;
  vec.read(inA);
  vecE = vec;
  return inA;
}

const ets_VectorMap& vfs_TransVecMap::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  // Built aside: a size error leaves the output as it was.
  ets_FloatVec sum(inVecA);
  sum += vecE;
  outVecA = sum;
  return *this;
}
