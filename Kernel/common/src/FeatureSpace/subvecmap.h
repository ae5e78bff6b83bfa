// vfs_SubVecMap: the vector map that returns one contiguous run of the input,
// offset elements in and size long (size -1: to the end of the input, or
// nothing when the offset lies past it). A run that does not fit the input
// raises "input vector too small" before the output changes; a size below -1
// is an empty run. Input and output may be one vector. Stored form: the class
// line with 1.00, "offset = " and "size =   " (int32 each), read as stored
// (map counts a negative start or length as 0). Equal to any vector map.
// Const in use.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_SUBVECMAP_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_SUBVECMAP_H_

#include "Kernel/common/src/FeatureSpace/fs_internal.h"
#include "Kernel/common/src/Tensor/vectormap.h"

class vfs_SubVecMap : public ets_VectorMap {
 public:
  vfs_SubVecMap() {}
  vfs_SubVecMap(int32 offsetA, int32 sizeA) : offsetE(offsetA), sizeE(sizeA) {}
  VFS_COMMON_DECLARATIONS(vfs_SubVecMap, ets_VectorMap);
  ~vfs_SubVecMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vfs_SubVecMap& operator=(const vfs_SubVecMap& mapA);

  int32 offset() const { return offsetE; }
  int32 size() const { return sizeE; }
  // Back to the defaults: the whole input.
  void init() {
    offsetE = 0;
    sizeE = -1;
  }

 private:
  int32 offsetE = 0;
  int32 sizeE = -1;
};

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_SUBVECMAP_H_
