// vqc_VecMapArrChnVecMap applies its vector maps one after the other, each
// to the result of the one before (an empty list copies the input);
// vqc_VecMapPrlArrVecMap applies each to the same input and joins the
// results in list order (an empty list gives an empty vector; a join past
// vop_kMaxJoinedSize elements raises, the items joined so far kept). Items
// are owned (copies clone); an empty item or one that is no vector map is
// refused on read (the list keeps what it had) and when mapping. Stored
// form 1.00 with "vec map arr = " and the object array; the older text form
// (items up to "end_of_list") reads too, nesting under the stream's bound.
// The chain keeps its intermediate vector in the object: one map call at a
// time per chain.
#ifndef KERNEL_COMMON_SRC_QUANTIZEDCUE_CHAINMAPS_H_
#define KERNEL_COMMON_SRC_QUANTIZEDCUE_CHAINMAPS_H_

#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/QuantizedCue/vqc_internal.h"
#include "Kernel/common/src/Tensor/vectormap.h"

class vqc_VecMapArrChnVecMap : public ets_VectorMap {
 public:
  vqc_VecMapArrChnVecMap() {}
  VQC_COMMON_DECLARATIONS(vqc_VecMapArrChnVecMap, ets_VectorMap);
  ~vqc_VecMapArrChnVecMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vqc_VecMapArrChnVecMap& operator=(const vqc_VecMapArrChnVecMap& mapA);

  ebs_ObjectArr vecMapArrE;

 private:
  mutable ets_FloatVec workE;
};

class vqc_VecMapPrlArrVecMap : public ets_VectorMap {
 public:
  vqc_VecMapPrlArrVecMap() {}
  VQC_COMMON_DECLARATIONS(vqc_VecMapPrlArrVecMap, ets_VectorMap);
  ~vqc_VecMapPrlArrVecMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vqc_VecMapPrlArrVecMap& operator=(const vqc_VecMapPrlArrVecMap& mapA);

  ebs_ObjectArr vecMapArrE;
};

#endif  // KERNEL_COMMON_SRC_QUANTIZEDCUE_CHAINMAPS_H_
