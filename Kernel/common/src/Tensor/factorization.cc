#include "Kernel/common/src/Tensor/factorization.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Tensor/linalg_internal.h"

namespace {

// A divisor this small (or NaN) makes the result unreliable.
bool tooSmall(float dA) { return std::fabs(dA) < 1e-8f || std::isnan(dA); }

// True when a row after the first is shorter than the first (rows filled one
// by one can leave one so): the routines read every row as far as the width.
bool shortRows(const ets_FloatMat& matA) {
  for (int32 i = 1; i < matA.height(); ++i) {
    if (matA[i].size() < matA.width()) return true;
  }
  return false;
}

// Square (every row as long as the matrix is high); sigA is the routine's
// name as its messages give it.
void requireSquareShape(const ets_FloatMat& matA, const char* sigA) {
  if (matA.height() != matA.width() || shortRows(matA)) throw ert_RangeError("%s : not a square matrix", sigA);
}

// Square and not empty.
void requireSquare(const ets_FloatMat& matA, const char* sigA) {
  requireSquareShape(matA, sigA);
  if (matA.height() == 0) throw ert_RangeError("%s : matrix size is zero", sigA);
}

void requireLength(const ets_FloatVec& vecA, int32 nA, const char* sigA) {
  if (vecA.size() < nA) throw ert_RangeError("%s : vector size %i is below the matrix size %i", sigA, vecA.size(), nA);
}

// Whether the elements the routines read are finite: the triangle of the
// n x n matrix on or above (upperA) or on or below the diagonal.
bool triangleFinite(const ets_FloatMat& matA, bool upperA) {
  int32 n = matA.height();
  for (int32 i = 0; i < n; ++i) {
    const float* row = matA[i].data;
    for (int32 j = upperA ? i : 0; j < (upperA ? n : i + 1); ++j) {
      if (!std::isfinite(row[j])) return false;
    }
  }
  return true;
}

// Finite input that overflowed on the way (1e38 / 2e-8) has no result in
// float: its infinities and NaNs came back with a flag that said success.
bool overflowed(const ets_FloatMat& resultA, const ets_FloatMat& inputA, bool upperA) {
  for (int32 i = 0; i < resultA.height(); ++i) {
    if (!ets_internal::allFinite(resultA[i].data, resultA[i].size())) return triangleFinite(inputA, upperA);
  }
  return false;
}

void clearUnless(bool* successPtr, bool okA) {
  if (successPtr != nullptr) *successPtr = *successPtr && okA;
}

ets_FloatMat decompose(const ets_FloatMat& matA, bool* successPtr) {
  int32 n = matA.height();
  ets_FloatMat l(n, n);
  l.fill(0.0f);
  bool ok = true;
  for (int32 i = 0; i < n; ++i) {
    const float* li = l[i].data;
    for (int32 j = i; j < n; ++j) {
      float sum = matA[i][j];
      const float* lj = l[j].data;
      for (int32 k = i - 1; k >= 0; --k) sum = sum - lj[k] * li[k];
      if (j == i) {
        if (!(sum > 0.0f) && successPtr != nullptr) *successPtr = false;
        l[i][i] = std::sqrt(sum);
      } else {
        l[j][i] = sum / l[i][i];
        if (tooSmall(l[i][i])) ok = false;
      }
    }
  }
  clearUnless(successPtr, ok);
  return l;
}

ets_FloatVec solve(const ets_FloatVec& vecA, const ets_FloatMat& cholA, bool* successPtr) {
  int32 n = cholA.height();
  ets_FloatVec x;
  x.size(n);
  bool ok = true;
  for (int32 i = 0; i < n; ++i) {
    float sum = vecA[i];
    const float* li = cholA[i].data;
    for (int32 k = i - 1; k >= 0; --k) sum = sum - x[k] * li[k];
    x[i] = sum / li[i];
    if (tooSmall(li[i])) ok = false;
  }
  for (int32 i = n - 1; i >= 0; --i) {
    float sum = x[i];
    for (int32 k = i + 1; k < n; ++k) sum = sum - x[k] * cholA[k][i];
    x[i] = sum / cholA[i][i];
  }
  if (!ets_internal::allFinite(x.data, n) && ets_internal::allFinite(vecA.data, n) && triangleFinite(cholA, false)) {
    ok = false;
  }
  if (successPtr != nullptr) *successPtr = ok;
  return x;
}

// Column j of the result solves matA x = e_j through the factor.
ets_FloatMat inverseFromFactor(const ets_FloatMat& cholA, bool* factoredOkA) {
  int32 n = cholA.height();
  ets_FloatMat result;
  result.setIdentity(n);
  ets_FloatVec e;
  e.size(n);
  e.fill(0.0f);
  bool all = true;
  for (int32 j = 0; j < n; ++j) {
    e[j] = 1.0f;
    if (j > 0) e[j - 1] = 0.0f;
    bool solved = true;
    ets_FloatVec x = solve(e, cholA, &solved);
    result.column(j, x);
    if (!solved) all = false;
  }
  *factoredOkA = *factoredOkA && all;
  return result;
}

// For elements whose squares under- or overflow float, so that beta comes
// out 0, subnormal or infinite and the reflection turns the matrix into NaNs:
// rebuilds the reflection vector u[beginA..endA) from the elements divided by
// their largest magnitude (a multiple of the vector is the same reflection),
// with the pivot at pivotA given +norm when plusA, and answers beta. Leaves
// u and beta as they are when an element is not finite.
template <class Element>
void rescaleReflection(Element elementA, int32 beginA, int32 endA, int32 pivotA, bool plusA, ets_FloatVec& uA,
                       float& betaA) {
  if (std::isnormal(betaA) || std::isnan(betaA)) return;
  float largest = 0.0f;
  for (int32 k = beginA; k < endA; ++k) {
    float magnitude = std::fabs(elementA(k));
    if (!std::isfinite(magnitude)) return;
    if (magnitude > largest) largest = magnitude;
  }
  float squares = 0.0f;
  for (int32 k = beginA; k < endA; ++k) {
    uA[k] = elementA(k) / largest;
    squares += uA[k] * uA[k];
  }
  float norm = std::sqrt(squares);
  uA[pivotA] = uA[pivotA] + (plusA ? norm : -norm);
  betaA = 0.5f * ebs_dot(uA.data, uA.data, uA.size());
}

[[noreturn]] void outOfBounds() { throw ert_RangeError("ets_householderZeroRowLeftOf( ) : index out of bounds"); }

// Steps shared by both column reflections: false when there is nothing to
// reflect; otherwise u (n elements, unscaled) and beta.
bool columnReflection(const ets_FloatMat& matA, int32 column, int32 row, ets_FloatVec& uA, float& betaA) {
  int32 n = matA.height();
  if (column < 0 || column >= matA.width() || row < 0 || row > n || shortRows(matA)) outOfBounds();
  if (row == n) return false;
  float s = 0.0f;
  for (int32 k = row; k < n; ++k) s += std::fabs(matA[k][column]);
  if (s == 0.0f) return false;
  float squares = 0.0f;
  for (int32 k = row; k < n; ++k) squares += matA[k][column] * matA[k][column];
  float norm = std::sqrt(squares);
  float alpha = matA[row][column] > 0.0f ? norm : -norm;
  uA.size(n);
  for (int32 k = 0; k < n; ++k) uA[k] = k < row ? 0.0f : matA[k][column];
  uA[row] = matA[row][column] + alpha;
  betaA = 0.5f * ebs_dot(uA.data, uA.data, n);
  rescaleReflection([&matA, column](int32 kA) { return matA[kA][column]; }, row, n, row, matA[row][column] > 0.0f, uA,
                    betaA);
  return true;
}

float largestOf(const ets_FloatVec& vA) {
  float largest = 0.0f;
  for (int32 k = 0; k < vA.size(); ++k) largest = std::max(largest, std::fabs(vA[k]));
  return largest;
}

bool matrixFinite(const ets_FloatMat& matA) {
  for (int32 k = 0; k < matA.height(); ++k) {
    if (!ets_internal::allFinite(matA[k].data, matA.width())) return false;
  }
  return true;
}

// Whether the float update A[k][j] - p[k] q[j] (A[k][j] - q[k] p[j] when
// transposedA) of a finite matrix leaves the type: the product w of the
// reflection vector with the matrix is formed without scaling, so elements
// of one column around 1e10 and of another around 1e30 gave infinities and
// NaNs in place of a result of the same magnitudes. Below 2^103 no update
// of a finite element can round past the largest float; above it every
// update is tried first.
bool reflectionOverflows(const ets_FloatMat& matA, const ets_FloatVec& pA, const ets_FloatVec& qA, bool transposedA) {
  if (ets_internal::allFinite(pA.data, pA.size()) && ets_internal::allFinite(qA.data, qA.size()) &&
      static_cast<double>(largestOf(pA)) * largestOf(qA) < 0x1p103) {
    return false;
  }
  if (!matrixFinite(matA)) return false;
  for (int32 k = 0; k < matA.height(); ++k) {
    const float* a = matA[k].data;
    for (int32 j = 0; j < matA.width(); ++j) {
      float update = transposedA ? a[j] - qA[k] * pA[j] : a[j] - pA[k] * qA[j];
      if (!std::isfinite(update)) return true;
    }
  }
  return false;
}

// The reflection of the matrix from the left (columnA, rowA) or from the
// right (rowA, columnA when rightA), every step as the float one but in
// double, for a finite matrix whose float steps overflowed. The scaled
// reflection vector and the product go to reflA and prodA rounded to float.
void reflectInDouble(ets_FloatMat& matA, int32 rowA, int32 columnA, bool rightA, ets_FloatVec& reflA,
                     ets_FloatVec& prodA) {
  int32 n = matA.height();
  int32 m = matA.width();
  int32 len = rightA ? m : n;
  auto pivotLine = [&](int32 iA) { return static_cast<double>(rightA ? matA[rowA][iA] : matA[iA][columnA]); };
  int32 begin = rightA ? 0 : rowA;
  int32 end = rightA ? columnA + 1 : n;
  int32 pivot = rightA ? columnA : rowA;
  double squares = 0.0;
  for (int32 i = begin; i < end; ++i) squares += pivotLine(i) * pivotLine(i);
  double norm = std::sqrt(squares);
  double alpha = rightA ? (pivotLine(pivot) < 0.0 ? -norm : norm) : (pivotLine(pivot) > 0.0 ? norm : -norm);
  std::vector<double> u(static_cast<size_t>(len), 0.0);
  for (int32 i = begin; i < end; ++i) u[i] = pivotLine(i);
  u[pivot] += alpha;
  double beta = 0.0;
  for (int32 i = 0; i < len; ++i) beta += u[i] * u[i];
  beta *= 0.5;
  double f = 1.0 / beta;
  int32 other = rightA ? n : m;
  std::vector<double> w(static_cast<size_t>(other), 0.0);
  for (int32 k = 0; k < n; ++k) {
    for (int32 j = 0; j < m; ++j) {
      if (rightA) {
        w[k] += static_cast<double>(matA[k][j]) * u[j];
      } else {
        w[j] += u[k] * static_cast<double>(matA[k][j]);
      }
    }
  }
  if (rightA) {
    for (double& x : w) x *= f;
  } else {
    for (int32 i = begin; i < len; ++i) u[i] *= f;
  }
  for (int32 k = 0; k < n; ++k) {
    for (int32 j = 0; j < m; ++j) {
      double product = rightA ? w[k] * u[j] : u[k] * w[j];
      matA[k][j] = static_cast<float>(static_cast<double>(matA[k][j]) - product);
    }
  }
  // The outputs give the change as their product: a product w beyond the
  // float range is handed out divided by a power of two that the scaled
  // vector takes on, so both stay finite where the change is.
  double largestU = 0.0, largestW = 0.0;
  for (double x : u) largestU = std::max(largestU, std::fabs(x));
  for (double x : w) largestW = std::max(largestW, std::fabs(x));
  int32 shift = 0;
  if (!rightA && largestW > std::numeric_limits<float>::max() && largestU > 0.0) {
    shift = (std::ilogb(largestW) - std::ilogb(largestU)) / 2;
  }
  reflA.size(len);
  prodA.size(other);
  for (int32 i = 0; i < len; ++i) reflA[i] = static_cast<float>(std::ldexp(u[i], shift));
  for (int32 i = 0; i < other; ++i) prodA[i] = static_cast<float>(std::ldexp(w[i], -shift));
}

// A = A - u w, u scaled by 1 / beta from the row on.
void applyColumnReflection(ets_FloatMat& matA, int32 column, int32 row, float betaA, ets_FloatVec& uA,
                           ets_FloatVec& wA) {
  float f = 1.0f / betaA;
  for (int32 k = row; k < uA.size(); ++k) uA[k] = uA[k] * f;
  if (reflectionOverflows(matA, uA, wA, false)) {
    reflectInDouble(matA, row, column, false, uA, wA);
    return;
  }
  for (int32 k = 0; k < matA.height(); ++k) {
    float* a = matA[k].data;
    for (int32 j = 0; j < wA.size(); ++j) a[j] = a[j] - uA[k] * wA[j];
  }
}

}  // namespace

ets_FloatMat ets_choleskyDecompose(const ets_FloatMat& matA, bool* successPtr) {
  requireSquare(matA, "ets_FloatMat& ets_choleskyDecompose()");
  return decompose(matA, successPtr);
}

ets_FloatVec ets_choleskySolve(const ets_FloatVec& vecA, const ets_FloatMat& cholA, bool* successPtr) {
  static const char kSig[] = "ets_FloatVec& ets_choleskySolve()";
  requireSquare(cholA, kSig);
  requireLength(vecA, cholA.height(), kSig);
  return solve(vecA, cholA, successPtr);
}

ets_FloatMat ets_choleskyInverse(const ets_FloatMat& matA, bool* successPtr) {
  requireSquare(matA, "ets_FloatMat& ets_choleskyInverse()");
  bool ok = true;
  ets_FloatMat factor = decompose(matA, &ok);
  ets_FloatMat result = inverseFromFactor(factor, &ok);
  if (successPtr != nullptr) *successPtr = ok;
  return result;
}

void ets_choleskyInvert(ets_FloatMat& matA, bool* successPtr) {
  requireSquare(matA, "ets_FloatMat& ets_choleskyInvert()");
  bool ok = true;
  matA = decompose(matA, &ok);
  matA = inverseFromFactor(matA, &ok);
  if (successPtr != nullptr) *successPtr = ok;
}

ets_FloatMat ets_upperTriangularInverse(const ets_FloatMat& upperA, bool* successPtr) {
  requireSquareShape(upperA, "ets_FloatMat ets_upperTriangularInverse()");
  int32 n = upperA.height();
  ets_FloatMat r(n, n);
  r.fill(0.0f);
  bool ok = true;
  for (int32 i = n - 1; i >= 0; --i) {
    const float* u = upperA[i].data;
    r[i][i] = 1.0f / u[i];
    if (tooSmall(u[i])) ok = false;
    for (int32 j = i + 1; j < n; ++j) {
      float sum = 0.0f;
      for (int32 k = j; k > i; --k) sum = sum - u[k] * r[k][j];
      r[i][j] = sum * r[i][i];
    }
  }
  if (overflowed(r, upperA, true)) ok = false;
  clearUnless(successPtr, ok);
  return r;
}

ets_FloatMat ets_lowerTriangularInverse(const ets_FloatMat& lowerA, bool* successPtr) {
  requireSquareShape(lowerA, "ets_FloatMat ets_lowerTriangularInverse()");
  int32 n = lowerA.height();
  ets_FloatMat r(n, n);
  r.fill(0.0f);
  bool ok = true;
  for (int32 i = 0; i < n; ++i) {
    const float* l = lowerA[i].data;
    r[i][i] = 1.0f / l[i];
    if (tooSmall(l[i])) ok = false;
    for (int32 j = i - 1; j >= 0; --j) {
      float sum = 0.0f;
      for (int32 k = j; k < i; ++k) sum = sum - l[k] * r[k][j];
      r[i][j] = sum * r[i][i];
    }
  }
  if (overflowed(r, lowerA, false)) ok = false;
  if (successPtr != nullptr) *successPtr = ok;
  return r;
}

ets_FloatVec ets_backSubstitution(const ets_FloatMat& upperA, const ets_FloatVec& vecA) {
  static const char kSig[] = "ets_FloatVec ets_backSubstitution()";
  requireSquareShape(upperA, kSig);
  int32 n = upperA.height();
  requireLength(vecA, n, kSig);
  ets_FloatVec x;
  x.size(n);
  x.fill(0.0f);
  for (int32 i = n - 1; i >= 0; --i) {
    const float* u = upperA[i].data;
    float sum = vecA[i];
    for (int32 k = i + 1; k < n; ++k) sum = sum - x[k] * u[k];
    x[i] = sum / u[i];
  }
  return x;
}

void ets_householderZeroColumnBelow(ets_FloatMat& matA, int32 column, int32 row) {
  ets_FloatVec u;
  float beta = 0.0f;
  if (!columnReflection(matA, column, row, u, beta)) return;
  // w = u^T A as the matrix product forms it: a dot product per column.
  int32 n = matA.height();
  int32 m = matA.width();
  ets_FloatVec w;
  w.size(m);
  ets_FloatVec col;
  col.size(n);
  for (int32 j = 0; j < m; ++j) {
    for (int32 k = 0; k < n; ++k) col[k] = matA[k][j];
    w[j] = ebs_dot(u.data, col.data, n);
  }
  applyColumnReflection(matA, column, row, beta, u, w);
}

void ets_householderZeroColumnBelow(ets_FloatMat& matA, int32 column, int32 row, ets_FloatMat& reflA,
                                    ets_FloatMat& prodA) {
  ets_FloatVec u;
  float beta = 0.0f;
  if (!columnReflection(matA, column, row, u, beta)) return;
  // w = u^T A element by element, added in row order.
  int32 n = matA.height();
  int32 m = matA.width();
  ets_FloatVec w;
  w.size(m);
  for (int32 j = 0; j < m; ++j) {
    float sum = 0.0f;
    for (int32 k = 0; k < n; ++k) sum += u[k] * matA[k][j];
    w[j] = sum;
  }
  applyColumnReflection(matA, column, row, beta, u, w);
  // The outputs may not be the matrix itself: filled only once it is done.
  reflA.size(1, n);
  for (int32 k = 0; k < n; ++k) reflA[k][0] = u[k];
  prodA.size(m, 1);
  for (int32 j = 0; j < m; ++j) prodA[0][j] = w[j];
}

void ets_householderZeroRowLeftOf(ets_FloatMat& matA, int32 row, int32 column) {
  int32 n = matA.height();
  int32 m = matA.width();
  if (column < 0 || column >= m || row < 0 || row >= n || shortRows(matA)) outOfBounds();
  const float* a = matA[row].data;
  float s = 0.0f;
  for (int32 j = 0; j <= column; ++j) s += std::fabs(a[j]);
  if (s == 0.0f) return;
  float squares = 0.0f;
  for (int32 j = 0; j <= column; ++j) squares += a[j] * a[j];
  float norm = std::sqrt(squares);
  float alpha = a[column] < 0.0f ? -norm : norm;
  ets_FloatVec u;
  u.size(m);
  for (int32 j = 0; j < m; ++j) u[j] = j < column ? a[j] : 0.0f;
  u[column] = a[column] + alpha;
  float beta = 0.5f * ebs_dot(u.data, u.data, m);
  rescaleReflection([a](int32 jA) { return a[jA]; }, 0, column + 1, column, !(a[column] < 0.0f), u, beta);
  // w = A u, a dot product per row, then scaled by 1 / beta.
  ets_FloatVec w;
  w.size(n);
  for (int32 k = 0; k < n; ++k) w[k] = ebs_dot(matA[k].data, u.data, m);
  float f = 1.0f / beta;
  for (int32 k = 0; k < n; ++k) w[k] = w[k] * f;
  if (reflectionOverflows(matA, u, w, true)) {
    reflectInDouble(matA, row, column, true, u, w);
    return;
  }
  for (int32 k = 0; k < n; ++k) {
    float* r = matA[k].data;
    for (int32 j = 0; j < m; ++j) r[j] = r[j] - w[k] * u[j];
  }
}
