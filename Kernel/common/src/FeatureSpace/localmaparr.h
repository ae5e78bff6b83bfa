// vfs_LocalMapArr: the vector map that cuts its input into consecutive
// pieces of the stored sizes and maps piece i with map i (an empty entry
// drops the piece's output, the next piece still starts after it); the
// results are joined in piece order, so the output size is the sum of the
// inner results' sizes. An input whose size is not the sum of the pieces
// raises " input vector size (%i) differs from local size sum (%i)" before
// the output changes. Input and output may be one vector. Stored form: the
// class line with 1.00, "size arr = " and "map arr =  ", read as stored;
// map (and set) refuse negative sizes, fewer map entries than pieces and
// entries that are no vector maps before using them. free empties both
// arrays. Equal to any vector map. map writes working storage: one call at
// a time per object.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_LOCALMAPARR_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_LOCALMAPARR_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/FeatureSpace/fs_internal.h"
#include "Kernel/common/src/Tensor/vectormap.h"

class vfs_LocalMapArr : public ets_VectorMap {
 public:
  vfs_LocalMapArr() {}
  VFS_COMMON_DECLARATIONS(vfs_LocalMapArr, ets_VectorMap);
  ~vfs_LocalMapArr() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vfs_LocalMapArr& operator=(const vfs_LocalMapArr& mapA);

  // Piece sizes and their maps (cloned in), checked as the reader checks.
  void set(const ebs_IntArr& sizeArrA, const ebs_ObjectArr& mapArrA);
  void init() { outSizeE = 0; }

 private:
  ebs_IntArr sizeArrE;
  ebs_ObjectArr mapArrE;
  mutable int32 outSizeE = 0;
  mutable ets_FloatVec workVecE;
};

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_LOCALMAPARR_H_
