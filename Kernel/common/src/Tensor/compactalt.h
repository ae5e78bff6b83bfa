// ets_CompactAlt, the affine vector map with a bit-quantised matrix: in ->
// mat * in + vec, an empty translation acting as zero. Created from a dense
// or sparse affine map with a chosen number of bits; expands back into a
// dense one (ets_FloatAlt takes it by assignment). Mapping builds its result
// aside, so input and output may be one vector and an error leaves the
// output as it was. The reader takes a translation of any size; one that is
// neither empty nor of the matrix's height fails when it maps.
#ifndef KERNEL_COMMON_SRC_TENSOR_COMPACTALT_H_
#define KERNEL_COMMON_SRC_TENSOR_COMPACTALT_H_

#include "Kernel/common/src/Tensor/compactmat.h"
#include "Kernel/common/src/Tensor/floatalt.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/sparsealt.h"
#include "Kernel/common/src/Tensor/vectormap.h"

class ets_CompactAlt : public ets_VectorMap {
 public:
  ets_CompactAlt() {}
  ets_CompactAlt(const ets_CompactAlt& altA);
  explicit ets_CompactAlt(const ebs_Object& objectA);
  ets_CompactAlt(const ets_FloatAlt& altA, int32 bitsA);
  ets_CompactAlt(const ets_SparseAlt& altA, int32 bitsA);
  ~ets_CompactAlt() override {}

  virtual ets_CompactAlt& operator=(const ets_CompactAlt& altA);
  // Compact affine maps only.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  ets_VectorMap& operator=(const ets_VectorMap& mapA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  // The matrix quantised with bitsA bits, then the translation copied; a
  // refusal of the matrix comes before the translation changes.
  ets_CompactAlt& create(const ets_FloatAlt& altA, int32 bitsA);
  ets_CompactAlt& create(const ets_SparseAlt& altA, int32 bitsA);
  // matA must be an ets_CompactMat (else its cannot-convert error, raised
  // after vec has taken vecA).
  ets_CompactAlt& set(const ets_FloatVec& vecA, const ets_VectorMap& matA);
  void convertTo(ets_FloatAlt& altA) const;

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;

  ets_CompactMat mat;
  ets_FloatVec vec;
};

#endif  // KERNEL_COMMON_SRC_TENSOR_COMPACTALT_H_
