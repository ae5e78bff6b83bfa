// ets_SparseAlt, the affine vector map with a sparse matrix: in -> mat * in
// + vec, an empty translation acting as zero. It converts into the dense
// affine map and back (the dense rows trimmed as the sparse matrix stores
// them). Size errors come from the matrix map and the vector sum before the
// map or the output changes; inverting a singular map leaves it unchanged
// and issues a warning. Stored as the version 1.00 with "mat =" and "vec =".
#ifndef KERNEL_COMMON_SRC_TENSOR_SPARSEALT_H_
#define KERNEL_COMMON_SRC_TENSOR_SPARSEALT_H_

#include "Kernel/common/src/Tensor/floatalt.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/sparsemat.h"
#include "Kernel/common/src/Tensor/vectormap.h"

class ets_SparseAlt : public ets_VectorMap {
 public:
  ets_SparseAlt() {}
  ets_SparseAlt(const ets_FloatVec& vecA, const ets_SparseMat& matA) : matE(matA), vecE(vecA) {}
  ets_SparseAlt(const ets_SparseAlt& altA);
  explicit ets_SparseAlt(const ebs_Object& objectA);
  ~ets_SparseAlt() override {}

  virtual ets_SparseAlt& operator=(const ets_SparseAlt& altA);
  // Sparse affine maps, and dense ones (rows trimmed).
  ebs_Object& operator=(const ebs_Object& objectA) override;
  ets_VectorMap& operator=(const ets_VectorMap& mapA) override;
  ets_SparseAlt& operator=(const ets_FloatAlt& altA);
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  ets_SparseAlt& set(const ets_FloatVec& vecA, const ets_SparseMat& matA);
  const ets_SparseMat& mat() const { return matE; }
  const ets_FloatVec& vec() const { return vecE; }
  const ets_SparseAlt& toFloatAlt(ets_FloatAlt& altA) const;
  // A negative dimension raises ert_RangeError before any change.
  ets_SparseAlt& setIdentity(int32 n);

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;

  // The inverse map: x = M^-1 y - M^-1 b (an empty translation stays
  // empty). A translation that does not fit the matrix raises before any
  // change; a singular matrix leaves the map as it was, with a warning.
  ets_SparseAlt& invert();
  // The block of heightA outputs from rowA reading widthA inputs from colA,
  // clipped to the map.
  ets_SparseAlt subAlt(int32 heightA, int32 widthA, int32 rowA, int32 colA) const;

 private:
  ets_SparseMat matE;
  ets_FloatVec vecE;
};

#endif  // KERNEL_COMMON_SRC_TENSOR_SPARSEALT_H_
