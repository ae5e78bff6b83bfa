#include "Kernel/common/src/FeatureSpace/subvecmap.h"

using vfs_internal::expectKey;
using vfs_internal::writeField;

VFS_COMMON_MEMBERS(vfs_SubVecMap, ets_VectorMap, vfs_CID_SubVecMap)

vfs_SubVecMap& vfs_SubVecMap::operator=(const vfs_SubVecMap& mapA) {
  if (this == &mapA) return *this;
  ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(mapA));
  offsetE = mapA.offsetE;
  sizeE = mapA.sizeE;
  return *this;
}

esm_OutStream& vfs_SubVecMap::write(esm_OutStream& outA) const {
  vfs_internal::writeHead(*this, outA, 100);
  writeField(outA, "offset = ", [&] { outA.write(offsetE); });
  writeField(outA, "size =   ", [&] { outA.write(sizeE); });
  return outA;
}

esm_InStream& vfs_SubVecMap::read(esm_InStream& inA) {
  vfs_internal::readHead(*this, inA, 100);
  int32 offset = 0;
  int32 size = 0;
  expectKey(inA, "offset =");
  inA.read(offset);
  expectKey(inA, "size =");
  inA.read(size);
  // Any offset and size are taken: the map counts a negative start or length
  // as 0 and clips the run to its input.
  offsetE = offset;
  sizeE = size;
  return inA;
}

const ets_VectorMap& vfs_SubVecMap::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  const int32 n = inVecA.size();
  int64 len = sizeE;
  if (sizeE == -1) {
    len = static_cast<int64>(n) - offsetE;
    if (len < 0) len = 0;
  }
  // In 64 bits: offset and size are any int32 the caller set.
  if (static_cast<int64>(offsetE) + len > n) {
    throw ert_Error("%s:\ninput vector too small",
                    "ets_VectorMap& vfs_SubVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const");
  }
  // A negative start or length counts as 0; the run is clipped to the input.
  const int64 start = offsetE < 0 ? 0 : offsetE;
  int64 count = len < 0 ? 0 : len;
  if (start + count > n) count = n - start;
  if (count < 0) count = 0;
  ets_FloatVec run;
  run.size(static_cast<int32>(count));
  for (int32 i = 0; i < static_cast<int32>(count); ++i) run[i] = inVecA[static_cast<int32>(start) + i];
  outVecA = run;
  return *this;
}
