// vop_PairAvgVecMap: halves a vector by averaging pairs of its values: by
// default the first half with the second, given a block length o the r-th
// value of each even block with the r-th of the next; in phase mode the
// values are angles in radians averaged on the circle (the middle of the
// shorter arc). An offset of 0, below -1, or one whose pairs would reach
// past the input raises before the output is touched. Input and output may
// be one vector. Stored form 1.01 ("offs = ", "phs avg = "); 1.00 forms
// have no phase flag. Const in use.
#ifndef KERNEL_COMMON_SRC_OPERATOR_PAIRAVGVECMAP_H_
#define KERNEL_COMMON_SRC_OPERATOR_PAIRAVGVECMAP_H_

#include "Kernel/common/src/Operator/opcommon.h"
#include "Kernel/common/src/Tensor/vectormap.h"

class vop_PairAvgVecMap : public ets_VectorMap {
 public:
  vop_PairAvgVecMap() {}
  vop_PairAvgVecMap(int32 offsA, bool phsAvgA) : offsE(offsA), phsAvgE(phsAvgA) {}
  VOP_COMMON_DECLARATIONS(vop_PairAvgVecMap, ets_VectorMap);
  ~vop_PairAvgVecMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vop_PairAvgVecMap& operator=(const vop_PairAvgVecMap& mapA);

  int32 offs() const { return offsE; }
  bool phsAvg() const { return phsAvgE; }

 private:
  int32 offsE = -1;
  bool phsAvgE = false;
};

// The averaging itself, for every map that pairs this way: offsA 0, below
// -1 or with pairs past the input raise (with signatureA) before outVecA is
// touched; inVecA and outVecA may be one vector.
void vop_pairAverage(const ets_FloatVec& inVecA, ets_FloatVec& outVecA, int32 offsA, bool phsAvgA,
                     const char* signatureA);

#endif  // KERNEL_COMMON_SRC_OPERATOR_PAIRAVGVECMAP_H_
