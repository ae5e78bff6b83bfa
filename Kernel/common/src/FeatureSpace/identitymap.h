// vfs_IdentityMap: the vector map that passes a feature vector through
// unchanged (empty in, empty out; input and output may be one vector). No
// fields: the stored form is the class line with 1.00 alone. Equal to any
// vector map. Const in use.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_IDENTITYMAP_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_IDENTITYMAP_H_

#include "Kernel/common/src/FeatureSpace/fs_internal.h"
#include "Kernel/common/src/Tensor/vectormap.h"

class vfs_IdentityMap : public ets_VectorMap {
 public:
  vfs_IdentityMap() {}
  VFS_COMMON_DECLARATIONS(vfs_IdentityMap, ets_VectorMap);
  ~vfs_IdentityMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vfs_IdentityMap& operator=(const vfs_IdentityMap& mapA);
};

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_IDENTITYMAP_H_
