// ets_Normalizer, the vector map that returns its input scaled to Euclidean
// length 1 (any size; a zero or NaN length returns the copy unscaled). No
// parameters: it is stored as its tag and the version 1.00.
#ifndef KERNEL_COMMON_SRC_TENSOR_NORMALIZER_H_
#define KERNEL_COMMON_SRC_TENSOR_NORMALIZER_H_

#include "Kernel/common/src/Tensor/vectormap.h"

class ets_Normalizer : public ets_VectorMap {
 public:
  ets_Normalizer() {}
  ets_Normalizer(const ets_Normalizer& mapA) : ert_RefCounted(), ets_VectorMap(mapA) {}
  explicit ets_Normalizer(const ebs_Object& objectA) { operator=(objectA); }
  ~ets_Normalizer() override {}

  virtual ets_Normalizer& operator=(const ets_Normalizer& mapA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  ets_VectorMap& operator=(const ets_VectorMap& mapA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
};

#endif  // KERNEL_COMMON_SRC_TENSOR_NORMALIZER_H_
