// vfs_TransVecMap: the vector map that adds a stored translation vector to
// its input (an empty translation is the identity; an empty input gives the
// translation; other unequal sizes raise the vector addition's size error
// and leave the output as it was). Input and output may be one vector.
// Stored form: the class line with 1.00, then "vec = " and the float array.
// Equal to any vector map. Const in use.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_TRANSVECMAP_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_TRANSVECMAP_H_

#include "Kernel/common/src/FeatureSpace/fs_internal.h"
#include "Kernel/common/src/Tensor/vectormap.h"

class vfs_TransVecMap : public ets_VectorMap {
 public:
  vfs_TransVecMap() {}
  explicit vfs_TransVecMap(const ets_FloatVec& vecA) : vecE(vecA) {}
  VFS_COMMON_DECLARATIONS(vfs_TransVecMap, ets_VectorMap);
  ~vfs_TransVecMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vfs_TransVecMap& operator=(const vfs_TransVecMap& mapA);

  const ets_FloatVec& vec() const { return vecE; }

 private:
  ets_FloatVec vecE;
};

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_TRANSVECMAP_H_
