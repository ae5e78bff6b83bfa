// vqc_PrjVecMap: with "into sub space" false, the input less every row of
// the held sub-space matrix (ets_FloatMat rows, or ets_CompactMat rows
// expanded) times that row's dot product with the input (rows applied
// independently, as they stand). With "into sub space" true (the default)
// the result keeps the input's length: the input itself when a sub-space
// object is held, a zero vector of its length when none is. A non-empty
// adjustment vector is then added. An empty or foreign sub space (when
// reducing) and rows whose length is not the input's raise before the
// output is touched. Stored form 1.01; 1.00 forms carry a sub-space
// dimension that must be -1. Const in use.
#ifndef KERNEL_COMMON_SRC_QUANTIZEDCUE_PRJVECMAP_H_
#define KERNEL_COMMON_SRC_QUANTIZEDCUE_PRJVECMAP_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/QuantizedCue/vqc_internal.h"
#include "Kernel/common/src/Tensor/vectormap.h"

class vqc_PrjVecMap : public ets_VectorMap {
 public:
  vqc_PrjVecMap() {}
  VQC_COMMON_DECLARATIONS(vqc_PrjVecMap, ets_VectorMap);
  ~vqc_PrjVecMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vqc_PrjVecMap& operator=(const vqc_PrjVecMap& mapA);

  ebs_ObjectRef subSpaceE;
  bool intoSubSpaceE = true;
  ets_FloatVec adjVecE;
};

#endif  // KERNEL_COMMON_SRC_QUANTIZEDCUE_PRJVECMAP_H_
