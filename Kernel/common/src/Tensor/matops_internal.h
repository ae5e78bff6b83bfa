// The dense-matrix operations the float and the double matrix share, written
// once over the matrix class (rows of vectors in an ert_TmplArr block, the
// width the size of row 0). Every operation keeps the rows of one size and
// raises before changing anything when a shape does not fit; sigA names the
// calling member for the messages, whose texts the callers' classes share.
// Not for callers outside Tensor/.
#ifndef KERNEL_COMMON_SRC_TENSOR_MATOPS_INTERNAL_H_
#define KERNEL_COMMON_SRC_TENSOR_MATOPS_INTERNAL_H_

#include <cmath>
#include <string>

#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/types.h"

namespace ets_internal {

template <class Mat>
int32 widthOf(const Mat& mA) {
  return mA.sizeE > 0 ? mA.data[0].sizeE : 0;
}

// Sizes a row by the array rule; a new block is zeroed rather than left
// with whatever the allocator returned.
template <class Row>
void sizeRow(Row& rowA, int32 widthA) {
  bool fresh = rowA.allocatedSize < widthA || (rowA.allocatedSize != widthA && rowA.fitMemory);
  rowA.size(widthA);
  if (fresh) rowA.fill(0);
}

template <class Mat>
void sizeMat(Mat& mA, int32 widthA, int32 heightA, const char* sigA) {
  if (widthA < 0 || heightA < 0)
    throw ert_RangeError("%s: widthA = %i or heightA = %i is smaller 0", sigA, widthA, heightA);
  mA.Mat::Arr::size(heightA);
  for (int32 i = 0; i < heightA; ++i) sizeRow(mA.data[i], widthA);
}

template <class Mat>
void setIdentity(Mat& mA, int32 sizeA, const char* sigA) {
  if (sizeA < 0) throw ert_RangeError("%s: sizeA = %i is smaller 0", sigA, sizeA);
  sizeMat(mA, sizeA, sizeA, sigA);
  for (int32 i = 0; i < sizeA; ++i) {
    mA.data[i].fill(0);
    mA.data[i].data[i] = 1;
  }
}

// arrA may be one of the matrix's own rows: it is copied first.
template <class Mat, class Arr>
void setDiagonal(Mat& mA, const Arr& arrA, const char* sigA) {
  Arr diagonal(arrA);
  int32 n = diagonal.size();
  sizeMat(mA, n, n, sigA);
  for (int32 i = 0; i < n; ++i) {
    mA.data[i].fill(0);
    mA.data[i].data[i] = diagonal.data[i];
  }
}

// The block of srcA with rowsA rows and colsA columns from (rowA, colA);
// every argument is clipped into the source.
template <class Mat>
void copyBlock(Mat& dstA, const Mat& srcA, int32 rowsA, int32 colsA, int32 rowA, int32 colA, const char* sigA) {
  int32 srcHeight = srcA.sizeE;
  int32 srcWidth = widthOf(srcA);
  int32 row0 = rowA < 0 ? 0 : (rowA > srcHeight ? srcHeight : rowA);
  int32 col0 = colA < 0 ? 0 : (colA > srcWidth ? srcWidth : colA);
  int32 rows = rowsA < 0 ? 0 : (rowsA > srcHeight - row0 ? srcHeight - row0 : rowsA);
  int32 cols = colsA < 0 ? 0 : (colsA > srcWidth - col0 ? srcWidth - col0 : colsA);
  sizeMat(dstA, cols, rows, sigA);
  for (int32 i = 0; i < rows; ++i) {
    for (int32 j = 0; j < cols; ++j) dstA.data[i].data[j] = srcA.data[row0 + i].data[col0 + j];
  }
}

template <class Mat, class Vec>
Vec column(const Mat& mA, int32 indexA, const char* sigA) {
  if (indexA < 0 || indexA >= widthOf(mA)) {
    throw ert_RangeError("%s: index '%i' out of range [0, %i]", sigA, indexA, widthOf(mA));
  }
  Vec result;
  result.size(mA.sizeE);
  for (int32 i = 0; i < mA.sizeE; ++i) result.data[i] = mA.data[i].data[indexA];
  return result;
}

template <class Mat, class Arr>
void setColumn(Mat& mA, int32 indexA, const Arr& colA, const char* sigA) {
  if (indexA < 0 || indexA >= widthOf(mA)) {
    throw ert_RangeError("%s: index '%i' out of range [0, %i]", sigA, indexA, widthOf(mA));
  }
  if (colA.size() != mA.sizeE) {
    throw ert_RangeError("%s: colA.size() '%i' and height() '%i' differ", sigA, colA.size(), mA.sizeE);
  }
  for (int32 i = 0; i < mA.sizeE; ++i) mA.data[i].data[indexA] = colA.data[i];
}

// Element (j, i) of the result is element (i, j). A matrix without columns
// transposes to the empty matrix.
template <class Mat>
Mat transposed(const Mat& mA) {
  int32 h = mA.sizeE;
  int32 w = widthOf(mA);
  Mat result(h, w);
  if (w == 0) return result;
  if (h < w) {
    for (int32 j = w - 1; j >= 0; --j) {
      for (int32 i = 0; i < h; ++i) result.data[j].data[i] = mA.data[i].data[j];
    }
  } else {
    for (int32 i = h - 1; i >= 0; --i) {
      for (int32 j = 0; j < w; ++j) result.data[j].data[i] = mA.data[i].data[j];
    }
  }
  return result;
}

// Each element the dot product of a row of aA with a column of bA, the
// column copied out once.
template <class Mat, class Vec>
Mat product(const Mat& aA, const Mat& bA, const char* sigA) {
  int32 h = aA.sizeE;
  int32 w = widthOf(aA);
  if (w != bA.sizeE) {
    throw ert_Error(
        "%s: matrix multiplication is not possible due to wrong matrix dimensions: this matrix is %d x %d, given "
        "matrix is %d x %d",
        sigA, h, w, bA.sizeE, widthOf(bA));
  }
  if (w == 0) return Mat(0, h);
  int32 p = widthOf(bA);
  Mat result(p, h);
  Vec col;
  col.size(w);
  for (int32 j = 0; j < p; ++j) {
    for (int32 k = 0; k < w; ++k) col.data[k] = bA.data[k].data[j];
    for (int32 i = 0; i < h; ++i) result.data[i].data[j] = ebs_dot(aA.data[i].data, col.data, aA.data[i].sizeE);
  }
  return result;
}

template <class Mat, class Vec>
Vec apply(const Mat& mA, const Vec& vecA, const char* sigA) {
  if (vecA.size() < widthOf(mA)) {
    throw ert_RangeError("%s: vector size %i is below the width %i", sigA, vecA.size(), widthOf(mA));
  }
  Vec result;
  result.size(mA.sizeE);
  for (int32 i = 0; i < mA.sizeE; ++i) result.data[i] = ebs_dot(mA.data[i].data, vecA.data, mA.data[i].sizeE);
  return result;
}

// Element-wise operations read row i of the right operand for every row.
template <class Mat>
void requireRows(const Mat& mA, const Mat& otherA, const char* sigA, const char* argA) {
  if (otherA.sizeE < mA.sizeE)
    throw ert_Error("%s: %s has %i rows, this matrix %i", sigA, argA, otherA.sizeE, mA.sizeE);
}

template <class Mat>
void permuteRows(Mat& mA, const ebs_IntArr& indexArrA, const char* sigA) {
  if (indexArrA.size() > mA.sizeE) throw ert_RangeError("%s: %i indices for %i rows", sigA, indexArrA.size(), mA.sizeE);
  for (int32 i = 0; i < indexArrA.size(); ++i) {
    if (indexArrA[i] < 0 || indexArrA[i] >= mA.sizeE) {
      throw ert_RangeError("%s: index '%i' out of range [0, %i]", sigA, indexArrA[i], mA.sizeE);
    }
  }
  Mat copy(mA);
  for (int32 i = 0; i < indexArrA.size(); ++i) mA.data[i] = copy.data[indexArrA[i]];
}

// this + other or this - other, row by row under the vectors' rules.
template <class Mat>
Mat sum(const Mat& mA, const Mat& otherA, bool subtractA, const char* sigA, const char* argA) {
  requireRows(mA, otherA, sigA, argA);
  Mat result(mA);
  for (int32 i = 0; i < mA.sizeE; ++i)
    result.data[i] = subtractA ? mA.data[i] - otherA.data[i] : mA.data[i] + otherA.data[i];
  return result;
}

template <class Mat>
Mat& accumulate(Mat& mA, const Mat& otherA, bool subtractA, const char* sigA, const char* argA) {
  requireRows(mA, otherA, sigA, argA);
  for (int32 i = 0; i < mA.sizeE; ++i) {
    if (subtractA) {
      mA.data[i] -= otherA.data[i];
    } else {
      mA.data[i] += otherA.data[i];
    }
  }
  return mA;
}

template <class Mat>
Mat negated(const Mat& mA) {
  Mat result(mA);
  for (int32 i = 0; i < mA.sizeE; ++i) result.data[i] = -mA.data[i];
  return result;
}

template <class Mat, class Scalar>
Mat scaled(const Mat& mA, Scalar factorA) {
  Mat result(mA);
  for (int32 i = 0; i < mA.sizeE; ++i) result.data[i] = mA.data[i] * factorA;
  return result;
}

// Same row count and equal rows, compared from the last row to the first.
template <class Mat>
bool equalRows(const Mat& aA, const Mat& bA) {
  if (aA.sizeE != bA.sizeE) return false;
  for (int32 i = aA.sizeE - 1; i >= 0; --i) {
    if (!(aA.data[i] == bA.data[i])) return false;
  }
  return true;
}

// Through the matrix's own column operations (and their range errors).
template <class Mat>
void permuteColumns(Mat& mA, const ebs_IntArr& indexArrA) {
  Mat copy(mA);
  for (int32 i = 0; i < indexArrA.size(); ++i) mA.column(i, copy.column(indexArrA[i]));
}

// Pairs whose magnitudes are both above (max - min) * 3e-8 must agree
// within the relative tolerance relA, compared in double.
template <class Mat, class Scalar>
bool isSymmetric(const Mat& mA, double relA) {
  int32 rows = mA.sizeE;
  int32 w = widthOf(mA);
  if (rows != w) return false;
  if (rows == 0) return true;
  Scalar lo = mA.data[0].data[0];
  Scalar hi = lo;
  for (int32 i = 0; i < rows; ++i) {
    for (int32 j = 0; j < w; ++j) {
      Scalar v = mA.data[i].data[j];
      if (v < lo) lo = v;
      if (v > hi) hi = v;
    }
  }
  Scalar floor = (hi - lo) * static_cast<Scalar>(3e-8f);
  for (int32 i = 0; i < rows; ++i) {
    for (int32 j = 0; j < w; ++j) {
      Scalar a = mA.data[i].data[j];
      Scalar b = mA.data[j].data[i];
      if (std::fabs(a) <= floor || std::fabs(b) <= floor) continue;
      double m = std::fabs(a) > std::fabs(b) ? std::fabs(a) : std::fabs(b);
      if (std::fabs(static_cast<double>(a) - static_cast<double>(b)) > relA * m) return false;
    }
  }
  return true;
}

// A stored matrix must be rectangular: the operations read the width from
// row 0. Returns the first row of another size, or 0.
template <class Mat>
int32 raggedRow(const Mat& mA) {
  for (int32 i = 1; i < mA.sizeE; ++i) {
    if (mA.data[i].sizeE != mA.data[0].sizeE) return i;
  }
  return 0;
}

}  // namespace ets_internal

#endif  // KERNEL_COMMON_SRC_TENSOR_MATOPS_INTERNAL_H_
