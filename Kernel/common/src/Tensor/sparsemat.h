// ets_SparseMat, the sparse float matrix: a vector map whose rows keep one
// contiguous span of columns each (offset and values), zero elsewhere. A row
// is stored from a dense row with its leading and trailing elements below
// 1e-5 of the row's root mean square cut away; a row without any such
// element has an empty span at offset width. Mapping and products run over
// the spans only. Stored matrices are refused unless every row has an
// offset and a span inside the width, so the operations index without
// checks. Storing a row and mapping fail with ert_Error and their own
// texts; the getters' own row-index checks raise ert_RangeError.
#ifndef KERNEL_COMMON_SRC_TENSOR_SPARSEMAT_H_
#define KERNEL_COMMON_SRC_TENSOR_SPARSEMAT_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/floatvecarr.h"
#include "Kernel/common/src/Tensor/vectormap.h"

class ets_SparseMat : public ets_VectorMap {
 public:
  ets_SparseMat() {}
  ets_SparseMat(const ets_SparseMat& matA);
  explicit ets_SparseMat(const ebs_Object& objectA);
  ~ets_SparseMat() override {}

  virtual ets_SparseMat& operator=(const ets_SparseMat& matA);
  // Sparse matrices, and float matrices (rows trimmed).
  ebs_Object& operator=(const ebs_Object& objectA) override;
  ets_VectorMap& operator=(const ets_VectorMap& mapA) override;
  ets_SparseMat& operator=(const ets_FloatMat& matA);
  using ets_VectorMap::operator==;
  bool operator==(const ets_SparseMat& matA) const;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  int32 width() const { return widthE; }
  int32 height() const { return heightE; }
  // Row indexA's first stored column and its stored values.
  int32 offset(int32 indexA) const;
  const ets_FloatVec& span(int32 indexA) const;
  // Stores valuesA as row indexA's span from column offsetA as they are
  // (no trimming); a span outside the width raises ert_RangeError.
  void setSpan(int32 indexA, int32 offsetA, const ets_FloatVec& valuesA);

  void toFloatMat(ets_FloatMat& matA) const;
  void setDiagonal(const ebs_FloatArr& arrA);
  void setIdentity(int32 n);
  // Every row empty at offset 0; the content is lost.
  void size(int32 widthA, int32 heightA);

  void row(int32 indexA, const ets_FloatVec& vecA);
  ets_FloatVec row(int32 indexA) const;
  // Any index; one outside the width gives zeros.
  ets_FloatVec column(int32 indexA) const;
  float element(int32 rowA, int32 colA) const;

  ets_SparseMat& operator+=(const ets_SparseMat& matA);
  ets_SparseMat& operator-=(const ets_SparseMat& matA);
  ets_SparseMat operator+(const ets_SparseMat& matA) const;
  ets_SparseMat operator-(const ets_SparseMat& matA) const;
  ets_SparseMat& operator*=(float factorA);
  ets_SparseMat operator*(float factorA) const;
  ets_SparseMat operator*(const ets_SparseMat& matA) const;
  [[nodiscard]] ets_SparseMat transposed() const;
  void transpose();
  // Through the dense inversion; a singular matrix keeps its values and the
  // flag (when given) reads false.
  void invert(bool* successPtrA);
  [[nodiscard]] ets_SparseMat inverse(bool* successPtrA) const;
  // Arguments are clamped into the matrix.
  ets_SparseMat subMat(int32 heightA, int32 widthA, int32 rowA, int32 colA) const;

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;

 private:
  ets_SparseMat& addRows(const ets_SparseMat& matA, float signA, const char* sigA);
  void checkRow(int32 indexA, const char* sigA) const;

  int32 widthE = 0;
  int32 heightE = 0;
  ets_FloatVecArr vecArrE;
  ebs_IntArr offsArrE;
};

#endif  // KERNEL_COMMON_SRC_TENSOR_SPARSEMAT_H_
