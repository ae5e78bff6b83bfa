// ets_DoubleMat, the dense matrix of doubles: the rows are the vectors of its
// ets_DoubleVecArr base (row i is vector i), the width the size of row 0.
// Every operation keeps the rows of one size, and the readers refuse stored
// matrices whose rows differ (a failed read leaves the matrix empty), so the
// operations may read the width from row 0. Shape errors raise ert_Error or
// ert_RangeError before anything changes; a singular matrix is no error but a
// false success flag; non-convergence of the eigen-decomposition is a
// warning. Element values of newly allocated rows start at 0.
#ifndef KERNEL_COMMON_SRC_TENSOR_DOUBLEMAT_H_
#define KERNEL_COMMON_SRC_TENSOR_DOUBLEMAT_H_

#include "Kernel/common/src/Tensor/doublevecarr.h"

class ets_DoubleMat : public ets_DoubleVecArr {
 public:
  ets_DoubleMat() {}
  ets_DoubleMat(const ets_DoubleMat& matA);
  explicit ets_DoubleMat(const ebs_Object& objectA);
  // widthA columns, heightA rows.
  ets_DoubleMat(int32 widthA, int32 heightA);
  // The block of srcA with rowsA rows and colsA columns from (rowA, colA);
  // arguments are clipped into the source, never refused.
  ets_DoubleMat(const ets_DoubleMat& srcA, int32 rowsA, int32 colsA, int32 rowA, int32 colA);
  ~ets_DoubleMat() override {}

  ets_DoubleMat& operator=(const ets_DoubleMat& matA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  using ets_DoubleVecArr::operator==;
  bool operator==(const ets_DoubleMat& matA) const;
  const ebs_ClassId& classId() const override;
  // Refuses (writing nothing) a matrix whose rows differ in size.
  esm_OutStream& write(esm_OutStream& outA) const override;
  // The tagged form, or a bare row list ("size =", rows) without tag and
  // version.
  esm_InStream& read(esm_InStream& inA) override;

  int32 size() const { return sizeE; }  // the rows, as for the array
  int32 height() const { return sizeE; }
  int32 width() const { return sizeE > 0 ? data[0].size() : 0; }

  // Rows and row blocks are kept where their capacity allows (their values
  // with them); new blocks start at 0.
  void size(int32 widthA, int32 heightA);
  void setIdentity(int32 sizeA);
  void setDiagonal(const ebs_DoubleArr& arrA);

  ets_DoubleVec column(int32 indexA) const;
  void column(int32 indexA, const ebs_DoubleArr& colA);
  [[nodiscard]] ets_DoubleMat transposed() const;

  ets_DoubleMat operator*(const ets_DoubleMat& doubleMatA) const;
  // The vector needs at least the width.
  ets_DoubleVec operator*(const ets_DoubleVec& doubleVecA) const;
  ets_DoubleMat operator*(double factorA) const;
  // The right operand needs at least this matrix's rows.
  ets_DoubleMat operator+(const ets_DoubleMat& doubleMatA) const;
  ets_DoubleMat operator-(const ets_DoubleMat& doubleMatA) const;
  ets_DoubleMat operator-() const;
  ets_DoubleMat& operator+=(const ets_DoubleMat& doubleMatA);
  ets_DoubleMat& operator-=(const ets_DoubleMat& doubleMatA);
  ets_DoubleMat& operator*=(double factorA);

  // Row i becomes former row indexArrA[i]; indices must name rows, and be
  // no more than the rows.
  ets_DoubleMat& permuteRows(const ebs_IntArr& indexArrA);
  ets_DoubleMat& permuteColumns(const ebs_IntArr& indexArrA);

  // Gauss-Jordan elimination with full pivoting in double. The flag (when
  // given) reports whether a nonzero pivot was found in every pass; the
  // result is of no use when it is false.
  ets_DoubleVec solve(const ets_DoubleVec& vecA, bool* successPtrA) const;
  [[nodiscard]] ets_DoubleMat inverse(bool* successPtrA) const;
  // A singular matrix stays as it is.
  void invert(bool* successPtrA);
  // Cyclic Jacobi on the symmetric matrix of the diagonal and the upper
  // triangle: eigenvalues unsorted in eigenValueArrA, unit eigenvectors in
  // the columns of eigenVectorMatA. Afterwards the upper triangle mirrors
  // the lower one. The outputs may be this matrix.
  void extractOrthonormalEigenspace(ets_DoubleMat& eigenVectorMatA, ebs_DoubleArr& eigenValueArrA);

  void fill(double valueA);
  // Lower triangle onto the upper one; needs at least width rows.
  void symmetrize();
  double upperAbsSum() const;
  static bool isNegligible(double aA, double bA);
  bool isSymmetric() const;
};

ets_DoubleMat operator*(double factorA, const ets_DoubleMat& matA);

#endif  // KERNEL_COMMON_SRC_TENSOR_DOUBLEMAT_H_
