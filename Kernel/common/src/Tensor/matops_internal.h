// The dense-matrix operations the float and the double matrix share, written
// once over the matrix class (rows of vectors in an ert_TmplArr block, the
// width the size of row 0). Every operation keeps the rows of one size and
// raises before changing anything when a shape does not fit; sigA names the
// calling member for the messages, whose texts the callers' classes share.
// Not for callers outside Tensor/.
#ifndef KERNEL_COMMON_SRC_TENSOR_MATOPS_INTERNAL_H_
#define KERNEL_COMMON_SRC_TENSOR_MATOPS_INTERNAL_H_

#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/types.h"

namespace ets_internal {

typedef float Lanes4 __attribute__((vector_size(16)));

inline Lanes4 loadLanes4(const float* pA) {
  Lanes4 lanes;
  memcpy(&lanes, pA, sizeof(lanes));
  return lanes;
}

// Four float dot products of length nA at once, each in ebs_dot's order
// (four lane sums over blocks of eight, (s0 + s2) + (s1 + s3), then the rest
// one by one), so each gives ebs_dot's bits; the four chains run side by
// side instead of one after the other. kShared: all four pairs share their
// first operand (a row times four columns) or, when false, their second
// (four rows times one vector); the shared one is loaded once.
template <bool kSharedFirst>
void dot4(const float* const aA[4], const float* const bA[4], int32 nA, float* outA) {
  const float* x = kSharedFirst ? aA[0] : bA[0];
  const float* const* y = kSharedFirst ? bA : aA;
  const float* y0 = y[0];
  const float* y1 = y[1];
  const float* y2 = y[2];
  const float* y3 = y[3];
  float r0 = 0.0f, r1 = 0.0f, r2 = 0.0f, r3 = 0.0f;
  int32 i = 0;
  if (nA > 7) {
    Lanes4 s0 = {0, 0, 0, 0}, s1 = s0, s2 = s0, s3 = s0;
    for (; i + 8 <= nA; i += 8) {
      Lanes4 lo = loadLanes4(x + i);
      Lanes4 hi = loadLanes4(x + i + 4);
      s0 += lo * loadLanes4(y0 + i);
      s1 += lo * loadLanes4(y1 + i);
      s2 += lo * loadLanes4(y2 + i);
      s3 += lo * loadLanes4(y3 + i);
      s0 += hi * loadLanes4(y0 + i + 4);
      s1 += hi * loadLanes4(y1 + i + 4);
      s2 += hi * loadLanes4(y2 + i + 4);
      s3 += hi * loadLanes4(y3 + i + 4);
    }
    r0 = (s0[0] + s0[2]) + (s0[1] + s0[3]);
    r1 = (s1[0] + s1[2]) + (s1[1] + s1[3]);
    r2 = (s2[0] + s2[2]) + (s2[1] + s2[3]);
    r3 = (s3[0] + s3[2]) + (s3[1] + s3[3]);
  }
  for (; i < nA; ++i) {
    r0 += x[i] * y0[i];
    r1 += x[i] * y1[i];
    r2 += x[i] * y2[i];
    r3 += x[i] * y3[i];
  }
  outA[0] = r0;
  outA[1] = r1;
  outA[2] = r2;
  outA[3] = r3;
}

// Two rows times four columns: eight dot products in ebs_dot's order, each
// row and column block loaded once for the four or two products it feeds.
inline void dot2x4(const float* aA, const float* bA, const float* const colsA[4], int32 nA, float* outAA,
                   float* outBA) {
  const float* c0 = colsA[0];
  const float* c1 = colsA[1];
  const float* c2 = colsA[2];
  const float* c3 = colsA[3];
  // Whole blocks of eight are four-lane steps in order; the rest one by one.
  int32 whole = nA > 0 ? nA - nA % 8 : 0;
  Lanes4 a0 = {0, 0, 0, 0}, a1 = a0, a2 = a0, a3 = a0, b0 = a0, b1 = a0, b2 = a0, b3 = a0;
  for (int32 i = 0; i < whole; i += 4) {
    Lanes4 x = loadLanes4(aA + i);
    Lanes4 y = loadLanes4(bA + i);
    Lanes4 c = loadLanes4(c0 + i);
    a0 += x * c;
    b0 += y * c;
    c = loadLanes4(c1 + i);
    a1 += x * c;
    b1 += y * c;
    c = loadLanes4(c2 + i);
    a2 += x * c;
    b2 += y * c;
    c = loadLanes4(c3 + i);
    a3 += x * c;
    b3 += y * c;
  }
  float r[8] = {(a0[0] + a0[2]) + (a0[1] + a0[3]), (a1[0] + a1[2]) + (a1[1] + a1[3]), (a2[0] + a2[2]) + (a2[1] + a2[3]),
                (a3[0] + a3[2]) + (a3[1] + a3[3]), (b0[0] + b0[2]) + (b0[1] + b0[3]), (b1[0] + b1[2]) + (b1[1] + b1[3]),
                (b2[0] + b2[2]) + (b2[1] + b2[3]), (b3[0] + b3[2]) + (b3[1] + b3[3])};
  int32 i = whole;
  for (; i < nA; ++i) {
    r[0] += aA[i] * c0[i];
    r[1] += aA[i] * c1[i];
    r[2] += aA[i] * c2[i];
    r[3] += aA[i] * c3[i];
    r[4] += bA[i] * c0[i];
    r[5] += bA[i] * c1[i];
    r[6] += bA[i] * c2[i];
    r[7] += bA[i] * c3[i];
  }
  for (int32 q = 0; q < 4; ++q) {
    outAA[q] = r[q];
    outBA[q] = r[4 + q];
  }
}

// The dot products of four pairs sharing one operand (see dot4); other
// element types one by one.
template <bool kSharedFirst, class Scalar>
void dotMany(const Scalar* const aA[4], const Scalar* const bA[4], int32 nA, Scalar* outA) {
  if constexpr (std::is_same_v<Scalar, float>) {
    dot4<kSharedFirst>(aA, bA, nA, outA);
  } else {
    for (int32 q = 0; q < 4; ++q) outA[q] = ebs_dot(aA[q], bA[q], nA);
  }
}

template <class Mat>
int32 widthOf(const Mat& mA) {
  return mA.sizeE > 0 ? mA.data[0].sizeE : 0;
}

// The first of rows 1 ... rowsA - 1 holding fewer than widthA elements, or
// 0. The operations that take their width from row 0 address every column
// below it in these rows: a shorter row would be read or written past.
template <class Mat>
int32 shortRow(const Mat& mA, int32 rowsA, int32 widthA) {
  for (int32 i = 1; i < rowsA; ++i) {
    if (mA.data[i].sizeE < widthA) return i;
  }
  return 0;
}

// Refuses a matrix with a row shorter than row 0 (rows filled one by one
// can leave one so) before an operation reads every row as far as the width.
template <class Mat>
void requireFullRows(const Mat& mA, const char* sigA) {
  int32 w = widthOf(mA);
  if (int32 row = shortRow(mA, mA.sizeE, w)) {
    throw ert_RangeError("%s: row %i has %i elements for width %i", sigA, row, mA.data[row].sizeE, w);
  }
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
  // A negative size would size the row array below 0.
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
  requireFullRows(srcA, sigA);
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
  requireFullRows(mA, sigA);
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
  requireFullRows(mA, sigA);
  // colA may be one of the matrix's own rows, which the loop wrote into
  // before it had read it whole (m.column( 1, m[ 0 ] ) took its own new
  // element): it is copied first, as the diagonal is.
  Arr column(colA);
  for (int32 i = 0; i < mA.sizeE; ++i) mA.data[i].data[indexA] = column.data[i];
}

// Element (j, i) of the result is element (i, j). A matrix without columns
// transposes to the empty matrix.
template <class Mat>
Mat transposed(const Mat& mA, const char* sigA) {
  requireFullRows(mA, sigA);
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

// Each element the dot product of a row of aA with a column of bA (over the
// row's size, all rows being of one size); the columns are copied out once,
// as rows of the transpose, and four are taken at a time.
template <class Mat, class Vec>
Mat product(const Mat& aA, const Mat& bA, const char* sigA) {
  typedef typename std::remove_pointer<decltype(aA.data[0].data)>::type Scalar;
  int32 h = aA.sizeE;
  int32 w = widthOf(aA);
  if (w != bA.sizeE) {
    throw ert_Error(
        "%s: matrix multiplication is not possible due to wrong matrix dimensions: this matrix is %d x %d, given "
        "matrix is %d x %d",
        sigA, h, w, bA.sizeE, widthOf(bA));
  }
  requireFullRows(aA, sigA);
  requireFullRows(bA, sigA);
  if (w == 0) return Mat(0, h);
  int32 p = widthOf(bA);
  // Every element is written below: the rows need no zeroing.
  Mat result;
  result.Mat::Arr::size(h);
  for (int32 i = 0; i < h; ++i) result.data[i].size(p);
  // The columns of bA as contiguous runs, one block for all.
  std::vector<Scalar> columns(static_cast<size_t>(w) * static_cast<size_t>(p));
  for (int32 k = 0; k < w; ++k) {
    for (int32 j = 0; j < p; ++j) columns[static_cast<size_t>(j) * w + k] = bA.data[k].data[j];
  }
  auto column = [&columns, w](int32 jA) { return columns.data() + static_cast<size_t>(jA) * w; };
  int32 i = 0;
  if constexpr (std::is_same_v<Scalar, float>) {
    for (; i + 2 <= h; i += 2) {
      int32 j = 0;
      for (; j + 4 <= p; j += 4) {
        const float* cols[4] = {column(j), column(j + 1), column(j + 2), column(j + 3)};
        dot2x4(aA.data[i].data, aA.data[i + 1].data, cols, w, result.data[i].data + j, result.data[i + 1].data + j);
      }
      for (; j < p; ++j) {
        result.data[i].data[j] = ebs_dot(aA.data[i].data, column(j), w);
        result.data[i + 1].data[j] = ebs_dot(aA.data[i + 1].data, column(j), w);
      }
    }
  }
  for (; i < h; ++i) {
    const Scalar* row = aA.data[i].data;
    Scalar* out = result.data[i].data;
    int32 j = 0;
    for (; j + 4 <= p; j += 4) {
      const Scalar* rows[4] = {row, row, row, row};
      const Scalar* cols[4] = {column(j), column(j + 1), column(j + 2), column(j + 3)};
      dotMany<true>(rows, cols, w, out + j);
    }
    for (; j < p; ++j) out[j] = ebs_dot(row, column(j), w);
  }
  return result;
}

template <class Mat, class Vec>
Vec apply(const Mat& mA, const Vec& vecA, const char* sigA) {
  typedef typename std::remove_pointer<decltype(vecA.data)>::type Scalar;
  int32 w = widthOf(mA);
  // A longer vector is taken (w elements are read); a shorter one would be
  // read past.
  if (vecA.size() < w) throw ert_RangeError("%s: vector size %i is below the width %i", sigA, vecA.size(), w);
  requireFullRows(mA, sigA);
  Vec result;
  result.size(mA.sizeE);
  int32 i = 0;
  for (; i + 4 <= mA.sizeE; i += 4) {
    const Scalar* rows[4] = {mA.data[i].data, mA.data[i + 1].data, mA.data[i + 2].data, mA.data[i + 3].data};
    const Scalar* vecs[4] = {vecA.data, vecA.data, vecA.data, vecA.data};
    dotMany<false>(rows, vecs, w, result.data + i);
  }
  for (; i < mA.sizeE; ++i) result.data[i] = ebs_dot(mA.data[i].data, vecA.data, w);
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
  // More indices than rows would write past the rows, an index outside them
  // read past.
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
  // A row shorter than row 0 (a ragged matrix) would be read past; such a
  // matrix is not square.
  if (shortRow(mA, rows, w) != 0) return false;
  Scalar lo = mA.data[0].data[0];
  Scalar hi = lo;
  for (int32 i = 0; i < rows; ++i) {
    for (int32 j = 0; j < w; ++j) {
      Scalar v = mA.data[i].data[j];
      if (v < lo) lo = v;
      if (v > hi) hi = v;
    }
  }
  // An infinite element made the floor infinite: every finite pair was
  // skipped, so ((inf, 2), (5, 3)) counted as symmetric. The floor is then
  // taken from the finite elements' range.
  if (std::isinf(lo) || std::isinf(hi)) {
    bool any = false;
    lo = hi = 0;
    for (int32 i = 0; i < rows; ++i) {
      for (int32 j = 0; j < w; ++j) {
        Scalar v = mA.data[i].data[j];
        if (!std::isfinite(v)) continue;
        if (!any || v < lo) lo = v;
        if (!any || v > hi) hi = v;
        any = true;
      }
    }
  }
  Scalar floor = (hi - lo) * static_cast<Scalar>(3e-8f);
  // Finite elements of both signs near the largest value of the type: the
  // range overflowed, the floor came out infinite and every pair was
  // skipped, so any such matrix counted as symmetric.
  if (std::isinf(floor) && std::isfinite(hi) && std::isfinite(lo)) {
    floor = hi * static_cast<Scalar>(3e-8f) - lo * static_cast<Scalar>(3e-8f);
  }
  for (int32 i = 0; i < rows; ++i) {
    for (int32 j = 0; j < w; ++j) {
      Scalar a = mA.data[i].data[j];
      Scalar b = mA.data[j].data[i];
      // A NaN against a number compared as no difference, and an infinity
      // against another value as within the tolerance (inf > 1e-4 x inf is
      // false): such a pair is unequal; two NaNs or equal infinities pass.
      if (!std::isfinite(a) || !std::isfinite(b)) {
        if (a == b || (std::isnan(a) && std::isnan(b))) continue;
        return false;
      }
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
