// vfs_SplitMap: the vector map that maps window 1 (offset, size) of its
// input with map 1 and window 2 with map 2 and joins the results, map 1's
// first; an empty reference leaves its window's result out. The windows may
// overlap, come in any order and leave parts of the input out. An input
// shorter than either window's end raises "input vector size too small"
// before the output changes. Input and output may be one vector. Stored
// form: the class line with 1.00, "offs 1 = ", "size 1 = ", "offs 2 = ",
// "size 2 = ", "map 1 = " and "map 2 = ", read as stored; map refuses
// negative offsets or sizes and references that hold no vector map before
// using them. Equal to any vector map. map writes working storage: one call at
// a time per object.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_SPLITMAP_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_SPLITMAP_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/FeatureSpace/fs_internal.h"
#include "Kernel/common/src/Tensor/vectormap.h"

class vfs_SplitMap : public ets_VectorMap {
 public:
  vfs_SplitMap() {}
  VFS_COMMON_DECLARATIONS(vfs_SplitMap, ets_VectorMap);
  ~vfs_SplitMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vfs_SplitMap& operator=(const vfs_SplitMap& mapA);

  // The windows (negative numbers refused, nothing changing) and the maps
  // (cloned in; none leaves the window out).
  void windows(int32 offs1A, int32 size1A, int32 offs2A, int32 size2A);
  void map1(const ets_VectorMap& mapA) { map1E.assign(mapA); }
  void map2(const ets_VectorMap& mapA) { map2E.assign(mapA); }
  void init();

 private:
  int32 offs1E = 0;
  int32 size1E = 0;
  int32 offs2E = 0;
  int32 size2E = 0;
  ebs_ObjectRef map1E;
  ebs_ObjectRef map2E;
  mutable int32 outSizeE = 0;
  mutable ets_FloatVec workVecE;
};

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_SPLITMAP_H_
