// The elimination and Jacobi loops shared by the float and the double
// matrix. Every step is written once with the element type as parameter, so
// the float matrix computes in float and the double matrix in double, each
// in the order the stored results depend on (no reassociation, no fused
// multiply-add). Matrices are rows of vectors reached as a.data[i].data[j];
// callers check shapes before calling. Not for callers outside Tensor/.
#ifndef KERNEL_COMMON_SRC_TENSOR_LINALG_INTERNAL_H_
#define KERNEL_COMMON_SRC_TENSOR_LINALG_INTERNAL_H_

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/types.h"

namespace ets_internal {

template <class Scalar>
bool allFinite(const Scalar* aA, int32 nA) {
  for (int32 k = 0; k < nA; ++k) {
    if (!std::isfinite(aA[k])) return false;
  }
  return true;
}

// Right-hand side of one vector: rows are its elements.
template <class Scalar, class Vec>
struct VecRhs {
  Vec& v;
  void swapRows(int32 aA, int32 bA) {
    Scalar t = v.data[aA];
    v.data[aA] = v.data[bA];
    v.data[bA] = t;
  }
  void scaleRow(int32 rowA, Scalar pA) { v.data[rowA] *= pA; }
  void subtractRow(int32 rowA, int32 pivotA, Scalar fA) { v.data[rowA] -= fA * v.data[pivotA]; }
  bool finite() const { return allFinite(v.data, v.sizeE); }
};

// Right-hand side of a square matrix.
template <class Scalar, class Mat>
struct MatRhs {
  Mat& m;
  int32 n;
  void swapRows(int32 aA, int32 bA) { swapElements(m.data[aA].data, m.data[bA].data, n); }
  void scaleRow(int32 rowA, Scalar pA) { scale(m.data[rowA].data, n, pA); }
  void subtractRow(int32 rowA, int32 pivotA, Scalar fA) { subtract(m.data[rowA].data, m.data[pivotA].data, n, fA); }
  bool finite() const {
    for (int32 i = 0; i < n; ++i) {
      if (!allFinite(m.data[i].data, n)) return false;
    }
    return true;
  }

  static void swapElements(Scalar* aA, Scalar* bA, int32 nA) {
    for (int32 k = 0; k < nA; ++k) {
      Scalar t = aA[k];
      aA[k] = bA[k];
      bA[k] = t;
    }
  }
  static void scale(Scalar* rowA, int32 nA, Scalar pA) {
    for (int32 k = 0; k < nA; ++k) rowA[k] *= pA;
  }
  // Element by element, so a vectorised loop gives the same bits.
  static void subtract(Scalar* __restrict rowA, const Scalar* __restrict pivotA, int32 nA, Scalar fA) {
    for (int32 k = 0; k < nA; ++k) rowA[k] -= fA * pivotA[k];
  }
};

// The largest magnitude among rA[beginA..endA), NaNs ignored; 0 when none is
// above 0. Only selects, so the pivot chosen is the same whichever way the
// maximum is found; the float and double rows take four or two at a time.
template <class Scalar>
inline Scalar largestMagnitude(const Scalar* rA, int32 beginA, int32 endA) {
  Scalar m = 0;
  for (int32 s = beginA; s < endA; ++s) {
    Scalar magnitude = std::fabs(rA[s]);
    if (magnitude > m) m = magnitude;
  }
  return m;
}

#if defined(__SSE2__)
// _mm_max_* returns its second operand when either is a NaN, so the running
// maximum goes second and a NaN element never displaces it.
template <>
inline float largestMagnitude<float>(const float* rA, int32 beginA, int32 endA) {
  const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  __m128 m4 = _mm_setzero_ps();
  int32 s = beginA;
  for (; s + 4 <= endA; s += 4) m4 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(rA + s), absMask), m4);
  float lanes[4];
  _mm_storeu_ps(lanes, m4);
  float m = lanes[0];
  for (int32 k = 1; k < 4; ++k) {
    if (lanes[k] > m) m = lanes[k];
  }
  for (; s < endA; ++s) {
    float magnitude = std::fabs(rA[s]);
    if (magnitude > m) m = magnitude;
  }
  return m;
}

template <>
inline double largestMagnitude<double>(const double* rA, int32 beginA, int32 endA) {
  const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
  __m128d m2 = _mm_setzero_pd();
  int32 s = beginA;
  for (; s + 2 <= endA; s += 2) m2 = _mm_max_pd(_mm_and_pd(_mm_loadu_pd(rA + s), absMask), m2);
  double lanes[2];
  _mm_storeu_pd(lanes, m2);
  double m = lanes[1] > lanes[0] ? lanes[1] : lanes[0];
  for (; s < endA; ++s) {
    double magnitude = std::fabs(rA[s]);
    if (magnitude > m) m = magnitude;
  }
  return m;
}
#endif

// Gauss-Jordan elimination with full pivoting on the n x n working copy a,
// carrying every row operation to rhs. Returns false as soon as no nonzero
// pivot remains, or the reciprocal of the pivot overflows, or finite input
// overflows (rhs then holds the passes done so far); there is no other
// tolerance. Rows are swapped, columns never, so rhs needs no reordering.
//
// The pivot is the first largest magnitude in row-major order among the rows
// and columns not yet used. Once a column has served as pivot its elements in
// a are never read again, so their updates are skipped: the working copy
// keeps the unused columns together at the end of each row (their storage
// order tracked in perm), which leaves every live element's arithmetic
// exactly as the plain row operations have it and the passes contiguous.
template <class Scalar, class Mat, class Rhs>
bool eliminate(Mat& aA, int32 nA, Rhs& rhsA) {
  typedef MatRhs<Scalar, Mat> Rows;
  // The thread's bookkeeping is kept from call to call (no call nests).
  thread_local std::vector<char> pivoted;
  thread_local std::vector<int32> perm;
  pivoted.assign(static_cast<size_t>(nA), 0);
  perm.resize(static_cast<size_t>(nA));
  for (int32 k = 0; k < nA; ++k) perm[k] = k;
  // Finite input that overflows on the way (an infinite pivot candidate, or
  // an infinite or NaN result) has no solution in the type: unchecked, the
  // wrong values came back with success.
  bool finite = rhsA.finite();
  for (int32 j = 0; finite && j < nA; ++j) finite = allFinite(aA.data[j].data, nA);
  for (int32 used = 0; used < nA; ++used) {
    Scalar big = 0;
    int32 row = -1;
    int32 col = -1;
    int32 colPos = -1;
    for (int32 j = 0; j < nA; ++j) {
      if (pivoted[j]) continue;
      const Scalar* r = aA.data[j].data;
      // Most rows hold nothing above the best so far: one pass for the
      // row's maximum, and the column is looked for only in a better row.
      Scalar rowBig = largestMagnitude(r, used, nA);
      if (!(rowBig > big)) continue;
      int32 arg = -1;
      int32 argPos = -1;
      for (int32 s = used; s < nA; ++s) {
        if (std::fabs(r[s]) == rowBig && (arg < 0 || perm[s] < arg)) {
          arg = perm[s];  // the leftmost of equal values in the row
          argPos = s;
        }
      }
      big = rowBig;
      row = j;
      col = arg;
      colPos = argPos;
    }
    if (row < 0 || (finite && std::isinf(big))) return false;
    pivoted[col] = 1;
    // The pivot column joins the used ones at the front of the live range.
    if (colPos != used) {
      for (int32 i = 0; i < nA; ++i) {
        Scalar* r = aA.data[i].data;
        Scalar t = r[colPos];
        r[colPos] = r[used];
        r[used] = t;
      }
      int32 t = perm[colPos];
      perm[colPos] = perm[used];
      perm[used] = t;
    }
    if (row != col) {
      Rows::swapElements(aA.data[row].data + used, aA.data[col].data + used, nA - used);
      rhsA.swapRows(row, col);
    }
    Scalar* pivotRow = aA.data[col].data;
    Scalar p = Scalar(1) / pivotRow[used];
    // A pivot so small that its reciprocal overflows leaves no inverse in
    // the type: scaling by infinity would hand back infinities and NaNs as
    // a solution.
    if (std::isinf(p)) return false;
    Rows::scale(pivotRow + used + 1, nA - used - 1, p);
    rhsA.scaleRow(col, p);
    for (int32 l = 0; l < nA; ++l) {
      if (l == col) continue;
      Scalar* target = aA.data[l].data;
      Scalar f = target[used];
      Rows::subtract(target + used + 1, pivotRow + used + 1, nA - used - 1, f);
      rhsA.subtractRow(l, col, f);
    }
  }
  return !finite || rhsA.finite();
}

// Cyclic Jacobi eigen-decomposition of the symmetric matrix given by the
// diagonal and upper triangle of a (n x n; its upper triangle is used as
// working storage and left zeroed or rotated). vA must be the n x n
// identity and dA the diagonal of a on entry. Rotation angles are formed in
// double and rounded to Scalar; everything else stays in Scalar. Returns
// false when 30 sweeps did not converge. With overflowA given (finite
// input), stops and sets it as soon as a value overflows the type.
template <class Scalar, class Mat, class Arr>
bool jacobi(Mat& aA, int32 nA, Mat& vA, Arr& dA, bool* overflowA = nullptr) {
  if (nA < 2) return true;
  // 1 / (5 n^2), with the square rounded to float as stored results had it
  // (the float product of the exact floats n rounds as the int32 square did,
  // and it cannot overflow as that square does from n = 46341 on).
  Scalar factor = Scalar(1) / static_cast<Scalar>(static_cast<float>(nA) * static_cast<float>(nA) * 5.0f);
  Scalar* d = dA.data;
  for (int32 sweep = 1; sweep <= 30; ++sweep) {
    Scalar sm = 0;
    for (int32 p = 0; p < nA - 1; ++p) {
      for (int32 q = p + 1; q < nA; ++q) sm += std::fabs(aA.data[p].data[q]);
    }
    if (overflowA != nullptr && !allFinite(dA.data, nA)) return *overflowA = true;
    if (sm == 0) return true;
    // An infinite sum of finite elements only overflowed the threshold; an
    // element that is no longer finite overflowed in a rotation.
    if (overflowA != nullptr && !std::isfinite(sm)) {
      for (int32 p = 0; p < nA - 1; ++p) {
        if (!allFinite(aA.data[p].data + p + 1, nA - p - 1)) return *overflowA = true;
      }
    }
    Scalar t0 = sweep < 4 ? sm * factor : Scalar(0);
    for (int32 p = 0; p < nA - 1; ++p) {
      for (int32 q = p + 1; q < nA; ++q) {
        Scalar a = aA.data[p].data[q];
        Scalar g = Scalar(100) * std::fabs(a);
        // The signed value plus g: g negligible against a positive value.
        if (std::fabs(d[p]) == d[p] + g && std::fabs(d[q]) == d[q] + g) {
          aA.data[p].data[q] = 0;
          continue;
        }
        if (!(std::fabs(a) > t0)) continue;
        Scalar h = d[q] - d[p];
        if (overflowA != nullptr && !std::isfinite(h)) return *overflowA = true;
        Scalar t;
        if (std::fabs(h) == h + g) {
          t = a / h;
        } else {
          Scalar theta = static_cast<Scalar>(0.5 * static_cast<double>(h) / static_cast<double>(a));
          double th = static_cast<double>(theta);
          double root = std::sqrt(th * th + 1.0) + std::fabs(th);
          t = static_cast<Scalar>(theta < 0 ? -1.0 / root : 1.0 / root);
        }
        double tt = static_cast<double>(t);
        Scalar c = static_cast<Scalar>(1.0 / std::sqrt(tt * tt + 1.0));
        Scalar s = t * c;
        Scalar tau = s / (c + Scalar(1));
        Scalar e = t * a;
        d[p] = d[p] - e;
        d[q] = e + d[q];
        aA.data[p].data[q] = 0;
        auto rotate = [s, tau](Scalar& xA, Scalar& yA) {
          Scalar x = xA;
          Scalar y = yA;
          xA = x - s * (y + x * tau);
          yA = y + s * (x - y * tau);
        };
        for (int32 j = 0; j < p; ++j) rotate(aA.data[j].data[p], aA.data[j].data[q]);
        for (int32 j = p + 1; j < q; ++j) rotate(aA.data[p].data[j], aA.data[j].data[q]);
        for (int32 j = q + 1; j < nA; ++j) rotate(aA.data[p].data[j], aA.data[q].data[j]);
        for (int32 j = 0; j < nA; ++j) rotate(vA.data[j].data[p], vA.data[j].data[q]);
      }
    }
  }
  if (overflowA != nullptr && !allFinite(dA.data, nA)) *overflowA = true;
  return false;
}

// Copies the lower triangle onto the upper one (n rows of at least n).
template <class Mat>
void mirrorLower(Mat& aA, int32 nA) {
  for (int32 i = 1; i < nA; ++i) {
    for (int32 j = 0; j < i; ++j) aA.data[j].data[i] = aA.data[i].data[j];
  }
}

// The size of a square, non-empty matrix; sigA names the caller. A later
// row shorter than n (rows filled one by one can leave one so) would be read
// past its end; a longer one is used as far as n.
template <class Mat>
int32 squareSize(const Mat& mA, const char* sigA) {
  int32 n = mA.sizeE;
  int32 width = n > 0 ? mA.data[0].sizeE : 0;
  if (n != width) throw ert_Error("%s: not a square matrix", sigA);
  if (n == 0) throw ert_Error("%s: matrix size is zero", sigA);
  for (int32 i = 1; i < n; ++i) {
    if (mA.data[i].sizeE < n) throw ert_Error("%s: not a square matrix", sigA);
  }
  return n;
}

// x with mA x = vecA on a working copy; the flag reports success.
template <class Scalar, class Mat, class Vec>
Vec solve(const Mat& mA, const Vec& vecA, bool* successPtrA, const char* sigA) {
  int32 n = squareSize(mA, sigA);
  if (vecA.size() != n) throw ert_Error("%s: matrix size differs from vector size", sigA);
  Mat a(mA);
  Vec x(vecA);
  VecRhs<Scalar, Vec> rhs{x};
  bool ok = eliminate<Scalar>(a, n, rhs);
  if (successPtrA != nullptr) *successPtrA = ok;
  return x;
}

// The inverse (or the half-reduced identity when *okA comes back false).
template <class Scalar, class Mat>
Mat inverse(const Mat& mA, bool* okA, const char* sigA) {
  int32 n = squareSize(mA, sigA);
  Mat a(mA);
  Mat r;
  r.setIdentity(n);
  MatRhs<Scalar, Mat> rhs{r, n};
  *okA = eliminate<Scalar>(a, n, rhs);
  return r;
}

template <class Mat>
void invert(Mat& mA, bool* successPtrA) {
  bool ok = false;
  Mat inv = mA.inverse(&ok);
  if (ok) mA = inv;
  if (successPtrA != nullptr) *successPtrA = ok;
}

// Eigen-decomposition of the symmetric matrix of mA's diagonal and upper
// triangle. The rotations work on a copy, so the outputs may be mA itself
// without spoiling the input half-way; the results are those of working
// in place. Warns (sigA and the sweep count) when 30 sweeps do not converge.
template <class Scalar, class Mat, class Arr>
void eigen(Mat& mA, Mat& vA, Arr& dA, const char* sigA) {
  int32 n = mA.sizeE;
  int32 width = n > 0 ? mA.data[0].sizeE : 0;
  // A later row shorter than the first (a ragged matrix) would be read and
  // written past its end by the rotations and the mirroring; a longer one
  // is used as far as n, as in solving.
  bool square = n == width;
  for (int32 i = 1; square && i < n; ++i) square = mA.data[i].sizeE >= n;
  if (!square) throw ert_Error("%s: matrix is not square but %d x %d", sigA, n, width);
  Mat a(mA);
  vA.setIdentity(n);
  // Mirrored before the eigenvalues are written: an eigenvalue array that
  // is one of mA's rows had its values past the diagonal replaced by the
  // mirroring (((2, 1, 0), (1, 2, 0), (0, 0, 7)) with its row 0 as the
  // array gave (1, 1, 0) for (1, 3, 7)). The rotations work on the copy,
  // so the mirroring may come first; an output that is part of mA then
  // keeps what the decomposition wrote into it.
  if (&vA != &mA && n > 1) mirrorLower(mA, n);
  dA.size(n);
  for (int32 i = 0; i < n; ++i) dA.data[i] = a.data[i].data[i];
  // Finite elements near the type's largest value overflowed on the way: a
  // difference of two diagonal values came out infinite and passed the
  // test for a negligible element, so ((-1e308, 1e308), (1e308, 1e308))
  // came back as its diagonal with the identity (or a rotation left
  // infinities and NaNs). Such a matrix is decomposed once more scaled by a
  // power of two, which leaves every rounding as it was, and the eigenvalues
  // are scaled back. Below the bound no value can overflow (every one stays
  // within 128 n^3 times the largest element); other matrices run once.
  Scalar largest = 0;
  bool finite = true;
  for (int32 p = 0; finite && p < n; ++p) {
    finite = allFinite(a.data[p].data + p, n - p);
    if (finite) largest = std::max(largest, largestMagnitude(a.data[p].data, p, n));
  }
  int32 logN = 0;
  while (logN < 31 && (int64(1) << logN) < n) ++logN;
  const int32 boundExp = std::numeric_limits<Scalar>::max_exponent - 8 - 3 * logN;
  Mat pristine;
  bool overflow = false;
  bool watch = finite && n > 1 && std::ilogb(largest) >= boundExp;
  if (watch) pristine = a;
  bool converged = jacobi<Scalar>(a, n, vA, dA, watch ? &overflow : nullptr);
  if (overflow) {
    int32 shift = std::ilogb(largest) - boundExp + 1;
    for (int32 p = 0; p < n; ++p) {
      for (int32 q = p; q < n; ++q) pristine.data[p].data[q] = std::ldexp(pristine.data[p].data[q], -shift);
    }
    vA.setIdentity(n);
    for (int32 i = 0; i < n; ++i) dA.data[i] = pristine.data[i].data[i];
    converged = jacobi<Scalar>(pristine, n, vA, dA);
    for (int32 i = 0; i < n; ++i) dA.data[i] = std::ldexp(dA.data[i], shift);
  }
  if (!converged) ert_warning("%s: algorithm is not convergent after %d sweeps; stopping", sigA, 30);
}

}  // namespace ets_internal

#endif  // KERNEL_COMMON_SRC_TENSOR_LINALG_INTERNAL_H_
