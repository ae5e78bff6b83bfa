// ets_FloatMat, the dense matrix of floats: the rows are the vectors of its
// ets_FloatVecArr base (row i is vector i), the width the size of row 0, and
// it maps a vector to the matrix-vector product. Every operation keeps the
// rows of one size, and the reader and the conversion from a double matrix
// refuse matrices whose rows differ (a failed read leaves the matrix empty),
// so the operations may read the width from row 0. Shape errors raise
// ert_Error or ert_RangeError before anything changes; a singular matrix is
// no error but a false success flag; non-convergence of the eigen-
// decomposition is a warning. All arithmetic is single precision in the
// order the stored results depend on; new row blocks start at 0.
#ifndef KERNEL_COMMON_SRC_TENSOR_FLOATMAT_H_
#define KERNEL_COMMON_SRC_TENSOR_FLOATMAT_H_

#include "Kernel/common/src/Tensor/floatvecarr.h"

class ets_FloatMat : public ets_FloatVecArr {
 public:
  ets_FloatMat() {}
  ets_FloatMat(const ets_FloatMat& matA);
  explicit ets_FloatMat(const ebs_Object& objectA);
  // widthA columns, heightA rows.
  ets_FloatMat(int32 widthA, int32 heightA);
  // The block of srcA with rowsA rows and colsA columns from (rowA, colA);
  // arguments are clipped into the source, never refused.
  ets_FloatMat(const ets_FloatMat& srcA, int32 rowsA, int32 colsA, int32 rowA, int32 colA);
  ~ets_FloatMat() override {}

  ets_FloatMat& operator=(const ets_FloatMat& matA);
  // Float matrices and double matrices (values rounded to float).
  ebs_Object& operator=(const ebs_Object& objectA) override;
  using ets_FloatVecArr::operator==;
  bool operator==(const ets_FloatMat& matA) const;
  const ebs_ClassId& classId() const override;
  // The tagged form, or a bare row list ("size =", rows) without tag and
  // version.
  // Refuses (writing nothing) a matrix whose rows differ in size.
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  int32 size() const { return sizeE; }  // the rows, as for the array
  int32 height() const { return sizeE; }
  int32 width() const { return sizeE > 0 ? data[0].size() : 0; }

  // Rows and row blocks are kept where their capacity allows (their values
  // with them); new blocks start at 0.
  void size(int32 widthA, int32 heightA);
  void fill(float valueA);
  void setIdentity(int32 n);
  void setDiagonal(const ebs_FloatArr& arrA);
  // Lower triangle onto the upper one; needs at least width rows.
  void symmetrize();
  bool isSymmetric() const;

  ets_FloatVec column(int32 indexA) const;
  void column(int32 indexA, const ebs_FloatArr& colA);
  ets_FloatMat& permuteRows(const ebs_IntArr& indexArrA);
  ets_FloatMat& permuteColumns(const ebs_IntArr& indexArrA);
  [[nodiscard]] ets_FloatMat transposed() const;

  // The vector needs at least the width; elements beyond it are ignored.
  ets_FloatVec operator*(const ets_FloatVec& vecA) const;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  using ets_FloatVecArr::map;
  ets_FloatMat operator*(const ets_FloatMat& floatMatA) const;
  ets_FloatMat operator*(float factorA) const;
  // The right operand needs at least this matrix's rows.
  ets_FloatMat operator+(const ets_FloatMat& floatMatA) const;
  ets_FloatMat operator-(const ets_FloatMat& floatMatA) const;
  ets_FloatMat operator-() const;
  ets_FloatMat& operator+=(const ets_FloatMat& floatMatA);
  ets_FloatMat& operator-=(const ets_FloatMat& floatMatA);
  ets_FloatMat& operator*=(float factorA);

  // Gauss-Jordan elimination with full pivoting in float. The flag (when
  // given) reports whether a nonzero pivot was found in every pass; the
  // result is of no use when it is false.
  ets_FloatVec solve(const ets_FloatVec& vecA, bool* successPtrA) const;
  [[nodiscard]] ets_FloatMat inverse(bool* successPtrA) const;
  // A singular matrix stays as it is.
  void invert(bool* successPtrA);
  // Cyclic Jacobi on the symmetric matrix of the diagonal and the upper
  // triangle: eigenvalues unsorted in eigenValueArrA, unit eigenvectors in
  // the columns of eigenVectorMatA. Afterwards the upper triangle mirrors
  // the lower one. The outputs may be this matrix.
  void extractOrthonormalEigenspace(ets_FloatMat& eigenVectorMatA, ebs_FloatArr& eigenValueArrA);
};

ets_FloatMat operator*(float factorA, const ets_FloatMat& matA);

#endif  // KERNEL_COMMON_SRC_TENSOR_FLOATMAT_H_
