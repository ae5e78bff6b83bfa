#include "Kernel/common/src/FeatureSpace/identitymap.h"

VFS_COMMON_MEMBERS(vfs_IdentityMap, ets_VectorMap, vfs_CID_IdentityMap)

vfs_IdentityMap& vfs_IdentityMap::operator=(const vfs_IdentityMap& mapA) {
  if (this == &mapA) return *this;
  ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(mapA));
  return *this;
}

esm_OutStream& vfs_IdentityMap::write(esm_OutStream& outA) const {
  vfs_internal::writeHead(*this, outA, 100);
  return outA;
}

esm_InStream& vfs_IdentityMap::read(esm_InStream& inA) {
  vfs_internal::readHead(*this, inA, 100);
  return inA;
}

const ets_VectorMap& vfs_IdentityMap::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  if (&inVecA != &outVecA) outVecA = inVecA;
  return *this;
}
