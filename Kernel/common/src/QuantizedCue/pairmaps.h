// vqc_L2NormVecMap scales a vector to Euclidean length 1 (a norm not above
// 1e-30 leaves it as it is); vqc_PairAvgVecMap averages pairs of elements
// offs apart (-1: half the size) in blocks of 2 * offs, optionally as
// angles on the circle. Offsets of 0, below -1, or whose pairs would reach
// past the input are refused when mapping, before the output is touched.
// The computations are the operator library's (same results to the bit).
// Stored forms: the normaliser 1.00 alone, the pair map 1.01 with "offs = "
// and "phs avg = " (1.00 without the flag, which then keeps its value).
#ifndef KERNEL_COMMON_SRC_QUANTIZEDCUE_PAIRMAPS_H_
#define KERNEL_COMMON_SRC_QUANTIZEDCUE_PAIRMAPS_H_

#include "Kernel/common/src/QuantizedCue/vqc_internal.h"
#include "Kernel/common/src/Tensor/vectormap.h"

class vqc_L2NormVecMap : public ets_VectorMap {
 public:
  vqc_L2NormVecMap() {}
  VQC_COMMON_DECLARATIONS(vqc_L2NormVecMap, ets_VectorMap);
  ~vqc_L2NormVecMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vqc_L2NormVecMap& operator=(const vqc_L2NormVecMap& mapA);
};

class vqc_PairAvgVecMap : public ets_VectorMap {
 public:
  vqc_PairAvgVecMap() {}
  vqc_PairAvgVecMap(int32 offsA, bool phsAvgA) : offsE(offsA), phsAvgE(phsAvgA) {}
  VQC_COMMON_DECLARATIONS(vqc_PairAvgVecMap, ets_VectorMap);
  ~vqc_PairAvgVecMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vqc_PairAvgVecMap& operator=(const vqc_PairAvgVecMap& mapA);

  int32 offsE = -1;
  bool phsAvgE = false;
};

#endif  // KERNEL_COMMON_SRC_QUANTIZEDCUE_PAIRMAPS_H_
