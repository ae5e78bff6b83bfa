#include "Kernel/common/src/Statistics/eigenspace.h"

#include <cmath>
#include <vector>

#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/random.h"
#include "Kernel/common/src/Tensor/doublevec.h"

namespace {

// The single-precision bound of est_nonZero, and its widened value.
const float kTinyF = 1e-20f;
const double kTiny = static_cast<double>(kTinyF);
const float kHugeF = 1e20f;

// Inverse iteration tries at most this many start vectors, refines at most
// this many times, and takes a start vector once its amplification (squared
// norm) passes kEnoughGrowth.
const int32 kMaxStartVectors = 100;
const int32 kMaxRefinements = 100;
const double kEnoughGrowth = 10000.0;

// Triple k of the shifted factors.
inline double& multiplier(ebs_DoubleArr& fA, int32 kA) { return fA.data[3 * kA]; }
inline double& pivot(ebs_DoubleArr& fA, int32 kA) { return fA.data[3 * kA + 1]; }
inline double& upper(ebs_DoubleArr& fA, int32 kA) { return fA.data[3 * kA + 2]; }

// Work arrays of one thread's decompositions, kept from call to call so the
// small per-frame problems do not pay for allocation. Every routine sizes
// (and where it reads before writing, clears) what it takes, so nothing
// carries over; the routines never nest their use of one field.
struct Workspace {
  ets_FloatMat copy;  // the matrix of the const drivers
  ets_FloatMat original;  // a large matrix kept for its scaled second try
  ets_FloatMat transform;
  ets_FloatVec row;
  std::vector<float> reduction;  // est_tridiagonalize
  std::vector<double> qr;  // est_tridiagonalEigenvalues
  // The inverse iteration's.
  ebs_FloatArr band;
  std::vector<ets_FloatVec> starts;
  ebs_DoubleArr factors;
  ets_DoubleVec x;
  ets_DoubleVec y;
  ets_DoubleVec kept;
  // The complete eigenbasis: its values, accepted rows and deferred indices.
  ebs_FloatArr values;
  std::vector<const ets_FloatVec*> acceptedRows;
  std::vector<int32> deferred;
  // Its subspace iteration for deferred eigenvalues.
  std::vector<ets_FloatVec> subspace;
  std::vector<ets_FloatVec> iterates;
  std::vector<float> sigma;
  ets_FloatVec product;
  ets_FloatVec projection;
  ets_FloatVec change;
};

Workspace& workspace() {
  thread_local Workspace space;
  return space;
}

// The band and reduction routines read n x n entries for the n of row 0;
// a matrix of fewer rows or a shorter row was read past its end.
void checkSquare(const ets_FloatMat& matA, const char* signatureA) {
  int32 n = matA.width();
  bool square = matA.height() == n;
  for (int32 r = 0; r < matA.height() && square; ++r) square = matA.data[r].size() == n;
  if (!square) throw ert_RangeError("%s:\nthe matrix is not %i x %i", signatureA, n, n);
}

void copyWidened(const ebs_FloatArr& srcA, ets_DoubleVec& dstA) {
  dstA.size(srcA.size());
  for (int32 i = 0; i < srcA.size(); ++i) dstA.data[i] = srcA.data[i];
}

void copyRounded(const ebs_DoubleArr& srcA, ets_FloatVec& dstA) {
  dstA.size(srcA.size());
  for (int32 i = 0; i < srcA.size(); ++i) dstA.data[i] = static_cast<float>(srcA.data[i]);
}

// v = v - s u in place, element by element as v -= u * s rounds it,
// without the temporary.
void subtractScaled(ets_FloatVec& vA, const ets_FloatVec& uA, float sA) {
  for (int32 i = 0; i < vA.sizeE; ++i) vA.data[i] -= sA * uA.data[i];
}

// v = v + s u in place, element by element as v += u * s rounds it,
// without the temporary.
void addScaled(ets_FloatVec& vA, const ets_FloatVec& uA, float sA) {
  for (int32 i = 0; i < vA.sizeE; ++i) vA.data[i] += sA * uA.data[i];
}

// v = v - u (u . v) for each u of basisA in order, with the current v.
void subtractProjections(ets_FloatVec& vA, const std::vector<const ets_FloatVec*>& basisA) {
  for (const ets_FloatVec* u : basisA) subtractScaled(vA, *u, ebs_dot(u->data, vA.data, vA.size()));
}

// Everything one call of the inverse iteration shares between eigenvalues.
class InverseIteration {
 public:
  InverseIteration(const ets_FloatMat& triMatA, const ebs_FloatArr& eigenValueArrA)
      : n_(triMatA.width()),
        values_(eigenValueArrA),
        band_(workspace().band),
        starts_(workspace().starts),
        factors_(workspace().factors),
        x_(workspace().x),
        y_(workspace().y),
        kept_(workspace().kept) {
    est_tridiagonalBand(triMatA, band_);
    float first = values_.size() > 0 ? values_.data[0] : 0.0f;
    // Small values seed directly, large ones through their reciprocal, so
    // the seed stays in the unit range the generator expects.
    state_ = std::fabs(first) < 1.0f ? static_cast<double>(first) : 1.0 / static_cast<double>(first);
    int32 count = n_ < kMaxStartVectors ? n_ : kMaxStartVectors;
    starts_.resize(count > 0 ? static_cast<size_t>(count) : 0);
    for (ets_FloatVec& start : starts_) state_ = est_randomArr(n_, start, state_);
  }

  int32 width() const { return n_; }
  double& state() { return state_; }
  const ebs_FloatArr& band() const { return band_; }

  // The vector of eigenvalue jA orthogonal to acceptedA (in acceptance
  // order) into vecA, with its refined value; false when it cannot be
  // resolved (no amplification, a later eigenvalue owns it, or nothing is
  // left after orthogonalisation).
  bool resolve(int32 jA, const std::vector<const ets_FloatVec*>& acceptedA, ets_FloatVec& vecA, float& valueA) {
    float lambda = values_.data[jA];
    est_factorShiftedTridiagonal(band_, factors_, lambda);

    double best = -1.0;
    for (const ets_FloatVec& start : starts_) {
      copyWidened(start, x_);
      x_.normalize();
      est_solveShiftedTridiagonal(factors_, x_, y_);
      double growth = ebs_dot(y_.data, y_.data, y_.size());
      if (static_cast<float>(growth) > best) {
        kept_ = y_;
        best = growth;
      }
      if (best > kEnoughGrowth) break;
    }
    if (best <= 1.0) return false;
    y_ = kept_;
    y_.normalize();

    double previous = 3.4028234663852886e+38;
    for (int32 iteration = 0; iteration < kMaxRefinements; ++iteration) {
      est_multiplyTridiagonal(band_, y_, x_);
      double mu = ebs_dot(x_.data, y_.data, n_);
      float shift;
      float reciprocal;
      if (std::fabs(mu) < kTiny) {
        shift = mu > 0 ? kTinyF : -kTinyF;
        reciprocal = mu > 0 ? kHugeF : -kHugeF;
      } else {
        shift = static_cast<float>(mu);
        reciprocal = 1.0f / shift;
      }
      double residual = 0.0;
      for (int32 i = 0; i < n_; ++i) {
        double d = x_.data[i] * static_cast<double>(reciprocal) - y_.data[i];
        residual += d * d;
      }
      if (iteration > 2 && residual >= previous) break;
      // The first three steps keep the given shift: its factors are the
      // better conditioned ones while the vector is still rough.
      if (iteration > 2) est_factorShiftedTridiagonal(band_, factors_, shift);
      est_solveShiftedTridiagonal(factors_, y_, y_);
      y_.normalize();
      previous = residual;
    }

    est_multiplyTridiagonal(band_, y_, x_);
    double rayleigh = ebs_dot(x_.data, y_.data, n_);
    float value = static_cast<float>(rayleigh);
    if (std::fabs(rayleigh) < kTiny) value = rayleigh > 0 ? kTinyF : -kTinyF;

    // A later eigenvalue strictly closer to the refined value owns the
    // vector; it will be found again there.
    float own = (lambda - value) * (lambda - value);
    for (int32 i = jA + 1; i < values_.size(); ++i) {
      float other = (values_.data[i] - value) * (values_.data[i] - value);
      if (other < own) return false;
    }

    copyRounded(y_, vecA);
    for (const ets_FloatVec* v : acceptedA) {
      double s = 0.0;
      for (int32 i = 0; i < n_; ++i) s += vecA.data[i] * v->data[i];
      for (int32 i = 0; i < n_; ++i) {
        vecA.data[i] = static_cast<float>(static_cast<double>(vecA.data[i]) - static_cast<double>(v->data[i]) * s);
      }
    }
    if (ebs_dot(vecA.data, vecA.data, n_) <= 0.99f) return false;

    vecA.normalize();
    valueA = value;
    // Later searches start from vectors without this direction.
    for (ets_FloatVec& start : starts_) subtractScaled(start, vecA, ebs_dot(vecA.data, start.data, n_));
    return true;
  }

 private:
  int32 n_;
  const ebs_FloatArr& values_;
  ebs_FloatArr& band_;
  double state_ = 0.0;
  std::vector<ets_FloatVec>& starts_;
  ebs_DoubleArr& factors_;
  ets_DoubleVec& x_;
  ets_DoubleVec& y_;
  ets_DoubleVec& kept_;
};

// A 1 x 1 (or empty) matrix has no band to iterate on: its eigenvector is
// the unit vector, and every given value stands.
ebs_FloatArr trivialEigenvectors(int32 nA, const ebs_FloatArr& eigenValueArrA, ets_FloatMat& eigenVectorMatA) {
  eigenVectorMatA.size(nA, eigenValueArrA.size());
  eigenVectorMatA.fill(1.0f);
  return eigenValueArrA;
}

// Signed values by descending magnitude.
void sortByMagnitude(ebs_FloatArr& valuesA) {
  ebs_FloatArr magnitudes(valuesA);
  for (int32 i = 0; i < magnitudes.size(); ++i) magnitudes.data[i] = std::fabs(magnitudes.data[i]);
  ebs_IntArr order = magnitudes.sortWithIndex(magnitudes, 1);
  valuesA.reorder(valuesA, order);
}

// est_tridiagonalEigenbasis with its values in resultA (which must not be
// eigenValueArrA), the bookkeeping in the thread's work arrays.
void eigenbasisInto(const ets_FloatMat& triMatA, const ebs_FloatArr& eigenValueArrA, ets_FloatMat& eigenVectorMatA,
                    ebs_FloatArr& resultA);

// Sorting and range selection shared by both drivers, then the eigenvector
// routine and the transformation back to the input's coordinates.
void eigenspaceAsGiven(ets_FloatMat& matA, ebs_FloatArr& eigenValueArrA, ets_FloatMat& eigenVectorMatA, int32 firstA,
                       int32 countA, int32 zeroCountA, bool semiDefiniteA) {
  int32 n = matA.width();
  // A negative first index counts as 0: taken as it is, it would make count
  // larger than n, and sizing the values to count would hand the eigenvector
  // routines undefined values (a reallocation keeps none of the n).
  int32 first = firstA > n ? n : (firstA < 0 ? 0 : firstA);
  int32 count = countA == -1 ? n - first : (countA < n - first ? countA : n - first);
  bool complete = countA == -1 && firstA == 0;

  ets_FloatMat& transform = workspace().transform;
  est_tridiagonalize(matA, &transform);
  est_tridiagonalEigenvalues(matA, eigenValueArrA);

  if (semiDefiniteA) {
    for (int32 i = 0; i < eigenValueArrA.size(); ++i) {
      if (eigenValueArrA.data[i] < 0) eigenValueArrA.data[i] = 0;
    }
    eigenValueArrA.sort(eigenValueArrA, 1);
    if (zeroCountA > 0) {
      int32 from = eigenValueArrA.size() - zeroCountA;
      for (int32 i = from > 0 ? from : 0; i < eigenValueArrA.size(); ++i) eigenValueArrA.data[i] = 0;
    }
  } else {
    sortByMagnitude(eigenValueArrA);
  }
  if (first > 0 && first < eigenValueArrA.size()) {
    int32 size = eigenValueArrA.size();
    for (int32 i = first; i < size; ++i) eigenValueArrA.data[i - first] = eigenValueArrA.data[i];
  }
  eigenValueArrA.size(count);

  ebs_FloatArr& values = workspace().values;
  if (complete) {
    eigenbasisInto(matA, eigenValueArrA, eigenVectorMatA, values);
  } else {
    values = est_tridiagonalEigenvectors(matA, eigenValueArrA, eigenVectorMatA);
  }
  eigenValueArrA = values;

  ets_FloatVec& row = workspace().row;
  for (int32 r = 0; r < eigenVectorMatA.height(); ++r) {
    row = eigenVectorMatA.data[r];
    for (int32 i = 0; i < n; ++i) eigenVectorMatA.data[r].data[i] = ebs_dot(transform.data[i].data, row.data, n);
  }
}

// The largest magnitude of matA's entries; false when one is not finite.
bool largestFinite(const ets_FloatMat& matA, float& largestA) {
  largestA = 0.0f;
  for (int32 r = 0; r < matA.height(); ++r) {
    for (int32 c = 0; c < matA.data[r].size(); ++c) {
      float v = std::fabs(matA.data[r].data[c]);
      if (!std::isfinite(v)) return false;
      if (v > largestA) largestA = v;
    }
  }
  return true;
}

bool finiteDecomposition(const ebs_FloatArr& valuesA, const ets_FloatMat& vectorsA) {
  for (int32 i = 0; i < valuesA.size(); ++i) {
    if (!std::isfinite(valuesA.data[i])) return false;
  }
  float largest = 0.0f;
  return largestFinite(vectorsA, largest);
}

// matA times 2^exponentA, entry by entry.
void scaleEntries(ets_FloatMat& matA, int exponentA) {
  for (int32 r = 0; r < matA.height(); ++r) {
    for (int32 c = 0; c < matA.data[r].size(); ++c) matA.data[r].data[c] = std::ldexp(matA.data[r].data[c], exponentA);
  }
}

// Matrices whose largest entry is from here on are kept for a second try;
// below it no float step of the decomposition comes near the range's end.
const float kLargeMatrix = 0x1p32f;
// Matrices whose largest entry is up to here are decomposed scaled.
const float kTinyMatrix = 0x1p-43f;

// Finite entries from about 1e19 on took the float steps of the reduction
// out of the range (the squared row norms overflow): the eigenvalues and
// vectors came out NaN. From 2^-43 down (about 1.1e-13, where 1e-20 is
// within the float resolution of the largest entry), eigenvalues that
// count fall under the refinement's 1e-20 bound and came back as 1e-20 with
// wrong vectors (est_svd of entries near 1e-12 gave singular values of
// 1e-10), and further down the squared row norms of the reduction leave the
// float's normal range, which lost its digits (NaN from about 1e-19 to
// 1e-22, wrong values below). A power of two times the matrix has the same
// eigenvectors and its eigenvalues scaled alike, so such a matrix is
// decomposed with its largest entry brought into [1, 2) and the eigenvalues
// (and the band left in matA) are scaled back: from the start from 2^-43
// down, and from 2^32 on where the result of finite entries is not finite.
// Every other matrix keeps its bits.
void eigenspace(ets_FloatMat& matA, ebs_FloatArr& eigenValueArrA, ets_FloatMat& eigenVectorMatA, int32 firstA,
                int32 countA, int32 zeroCountA, bool semiDefiniteA) {
  // A count below -1 sizes the values negative, which their array refuses:
  // refused here, before the matrix is reduced and the values written.
  if (countA < -1) throw ert_RangeError("void ert_TmplArr<Type>::size( int32 sizeA ): negative size %i", countA);
  float largest = 0.0f;
  bool finite = largestFinite(matA, largest);
  bool tiny = finite && largest > 0.0f && largest <= kTinyMatrix;
  if (!tiny) {
    bool kept = finite && largest >= kLargeMatrix;
    ets_FloatMat& original = workspace().original;
    if (kept) original = matA;
    eigenspaceAsGiven(matA, eigenValueArrA, eigenVectorMatA, firstA, countA, zeroCountA, semiDefiniteA);
    if (!kept || finiteDecomposition(eigenValueArrA, eigenVectorMatA)) return;
    matA = original;
  }
  const int exponent = std::ilogb(largest);
  scaleEntries(matA, -exponent);
  eigenspaceAsGiven(matA, eigenValueArrA, eigenVectorMatA, firstA, countA, zeroCountA, semiDefiniteA);
  for (int32 i = 0; i < eigenValueArrA.size(); ++i) {
    eigenValueArrA.data[i] = std::ldexp(eigenValueArrA.data[i], exponent);
  }
  scaleEntries(matA, exponent);
}

}  // namespace

double est_nonZero(double valueA) {
  if (std::fabs(valueA) >= kTiny) return valueA;
  return valueA > 0 ? kTiny : -kTiny;
}

float est_nonZero(float valueA) {
  if (std::fabs(valueA) >= kTinyF) return valueA;
  return valueA > 0 ? kTinyF : -kTinyF;
}

void est_tridiagonalBand(const ets_FloatMat& matA, ebs_FloatArr& bandA) {
  checkSquare(matA, "void est_tridiagonalBand( const ets_FloatMat& matA, ebs_FloatArr& bandA )");
  int32 n = matA.width();
  if (n <= 0) {
    bandA.size(0);
    return;
  }
  bandA.size(2 * n - 1);
  for (int32 k = 0; k < n - 1; ++k) {
    bandA.data[2 * k] = matA.data[k].data[k];
    bandA.data[2 * k + 1] = matA.data[k].data[k + 1];
  }
  bandA.data[2 * n - 2] = matA.data[n - 1].data[n - 1];
}

void est_factorShiftedTridiagonal(const ebs_FloatArr& bandA, ebs_DoubleArr& factorArrA, float shiftA) {
  int32 m = (bandA.size() + 1) / 2;
  factorArrA.size(3 * m);
  if (m <= 0) return;
  const float* band = bandA.data;
  multiplier(factorArrA, 0) = 0.0;
  pivot(factorArrA, 0) = est_nonZero(band[0] - shiftA);
  upper(factorArrA, 0) = m > 1 ? band[1] : 0.0;
  for (int32 k = 1; k < m; ++k) {
    double l = upper(factorArrA, k - 1) / pivot(factorArrA, k - 1);
    multiplier(factorArrA, k) = l;
    pivot(factorArrA, k) = est_nonZero(static_cast<double>(band[2 * k] - shiftA) - upper(factorArrA, k - 1) * l);
    upper(factorArrA, k) = k < m - 1 ? band[2 * k + 1] : 0.0;
  }
}

void est_solveShiftedTridiagonal(const ebs_DoubleArr& factorArrA, const ebs_DoubleArr& rhsArrA,
                                 ebs_DoubleArr& outArrA) {
  // The factors hold one triple a row: a longer right-hand side was solved
  // with values read past them.
  if (rhsArrA.size() > factorArrA.size() / 3) {
    throw ert_RangeError("void est_solveShiftedTridiagonal( const ebs_DoubleArr& factorArrA, const ebs_DoubleArr& "
                         "rhsArrA, ebs_DoubleArr& outArrA ):\n%i values for %i factor rows",
                         rhsArrA.size(), factorArrA.size() / 3);
  }
  if (&outArrA == &factorArrA || outArrA.holdsPartOf(factorArrA)) {
    // The solution over the factors (or over a view of them): they were
    // replaced by the right-hand side, then read past its end as factors.
    const ebs_DoubleArr factors(factorArrA);
    est_solveShiftedTridiagonal(factors, rhsArrA, outArrA);
    return;
  }
  if (&outArrA != &rhsArrA) outArrA = rhsArrA;
  int32 n = outArrA.size();
  if (n <= 0) return;
  const double* f = factorArrA.data;
  double* y = outArrA.data;
  for (int32 i = 1; i < n; ++i) y[i] = y[i] - f[3 * i] * y[i - 1];
  y[n - 1] = y[n - 1] / f[3 * (n - 1) + 1];
  for (int32 i = n - 2; i >= 0; --i) y[i] = (y[i] - f[3 * i + 2] * y[i + 1]) / f[3 * i + 1];
}

namespace {

template <class Scalar, class Arr>
void multiplyBand(const ebs_FloatArr& bandA, const Arr& vecA, Arr& outArrA) {
  int32 n = vecA.size();
  // The band of n rows holds 2n - 1 values: a longer vector was multiplied
  // with values read past it.
  if (n > (bandA.size() + 1) / 2) {
    throw ert_RangeError("void est_multiplyTridiagonal( const ebs_FloatArr& bandA, vecA, outArrA ):\n%i values for a "
                         "band of %i rows",
                         n, (bandA.size() + 1) / 2);
  }
  if (&outArrA == &vecA || outArrA.holdsPartOf(vecA)) {
    // In place, or into the block a view of the vector shows: the product
    // reads every element after it is replaced.
    Arr source(vecA);
    multiplyBand<Scalar>(bandA, source, outArrA);
    return;
  }
  if (n < 2) {
    // One row has no off-diagonal: the product is the diagonal's.
    outArrA = vecA;
    if (n == 1) outArrA.data[0] = static_cast<Scalar>(bandA.data[0]) * vecA.data[0];
    return;
  }
  Arr& result = outArrA;
  result.size(n);
  const float* b = bandA.data;
  const auto* v = vecA.data;
  auto d = [b](int32 kA) { return static_cast<Scalar>(b[2 * kA]); };
  auto e = [b](int32 kA) { return static_cast<Scalar>(b[2 * kA + 1]); };
  result.data[0] = d(0) * v[0] + e(0) * v[1];
  for (int32 i = 1; i < n - 1; ++i) result.data[i] = e(i - 1) * v[i - 1] + d(i) * v[i] + e(i) * v[i + 1];
  result.data[n - 1] = e(n - 2) * v[n - 2] + d(n - 1) * v[n - 1];
}

}  // namespace

void est_multiplyTridiagonal(const ebs_FloatArr& bandA, const ebs_DoubleArr& vecA, ebs_DoubleArr& outArrA) {
  multiplyBand<double>(bandA, vecA, outArrA);
}

void est_multiplyTridiagonal(const ebs_FloatArr& bandA, const ebs_FloatArr& vecA, ebs_FloatArr& outArrA) {
  multiplyBand<float>(bandA, vecA, outArrA);
}

double est_randomArr(int32 sizeA, ebs_FloatArr& arrA, double seedA) {
  int32 size = sizeA > 0 ? sizeA : 0;
  arrA.size(size);
  double state = seedA;
  for (int32 i = 0; i < size; ++i) {
    state = ebs_random(state);
    arrA.data[i] = static_cast<float>(state - 0.5);
  }
  return state;
}

void est_orthonormalize(ets_FloatVecArr& vecArrA) {
  ets_FloatVec v;
  for (int32 i = 0; i < vecArrA.size(); ++i) {
    v = vecArrA.data[i];
    for (int32 j = 0; j < i; ++j) {
      const ets_FloatVec& u = vecArrA.data[j];
      // Vectors of other sizes are refused by the subtraction's size error;
      // the dot before it read past the shorter one.
      int32 count = u.size() < v.size() ? u.size() : v.size();
      v -= u * ebs_dot(u.data, v.data, count);
    }
    v.normalize();
    vecArrA.data[i] = v;
  }
}

void est_tridiagonalize(ets_FloatMat& matA, ets_FloatMat* transformMatPtrA) {
  checkSquare(matA, "void est_tridiagonalize( ets_FloatMat& matA, ets_FloatMat* transformMatPtrA )");
  int32 n = matA.width();
  if (transformMatPtrA != nullptr) transformMatPtrA->setIdentity(n);
  // One block for both work vectors: u, then p.
  std::vector<float>& work = workspace().reduction;
  work.assign(2 * static_cast<size_t>(n > 0 ? n : 0), 0.0f);
  float* u = work.data();
  float* p = u + (n > 0 ? n : 0);
  ets_FloatVec* a = matA.data;
  for (int32 i = n - 1; i >= 1; --i) {
    for (int32 k = 0; k < i; ++k) u[k] = a[i].data[k];
    u[i] = 0.0f;
    float sigma = ebs_dot(u, u, i);
    float f = a[i].data[i - 1];
    float root = static_cast<float>(std::sqrt(static_cast<double>(sigma)));
    float alpha = f > 0 ? root : -root;
    u[i - 1] = f + alpha;
    float bigH = 0.5f * (alpha * alpha + sigma + 2.0f * f * alpha);
    float h = 0.0f;
    double half = 0.0;
    if (bigH != 0) {
      h = static_cast<float>(1.0 / static_cast<double>(bigH));
      half = 0.5 * static_cast<double>(h);
    }
    for (int32 r = 0; r <= i; ++r) p[r] = h * ebs_dot(a[r].data, u, i);
    float bigK = static_cast<float>(ebs_dot(p, u, i + 1) * half);
    for (int32 k = 0; k < i; ++k) p[k] = p[k] - bigK * u[k];
    for (int32 r = 0; r < i; ++r) {
      for (int32 c = 0; c < i; ++c) a[r].data[c] = a[r].data[c] - p[r] * u[c] - u[r] * p[c];
    }
    float step = p[i] * u[i - 1];
    a[i].data[i - 1] -= step;
    a[i - 1].data[i] -= step;
    for (int32 k = 0; k + 1 < i; ++k) {
      a[i].data[k] = 0.0f;
      a[k].data[i] = 0.0f;
    }
    if (transformMatPtrA != nullptr) {
      ets_FloatMat& q = *transformMatPtrA;
      for (int32 r = 0; r < n; ++r) {
        float t = h * ebs_dot(q.data[r].data, u, i);
        for (int32 k = 0; k < i; ++k) q.data[r].data[k] = q.data[r].data[k] - t * u[k];
      }
    }
  }
}

void est_tridiagonalEigenvalues(const ets_FloatMat& triMatA, ebs_FloatArr& eigenValueArrA) {
  checkSquare(triMatA, "void est_tridiagonalEigenvalues( const ets_FloatMat& triMatA, ebs_FloatArr& eigenValueArrA )");
  int32 n = triMatA.width();
  size_t size = static_cast<size_t>(n > 0 ? n : 0);
  // One block for every work vector: d, e, then the factors below.
  std::vector<double>& work = workspace().qr;
  work.assign(8 * size, 0.0);
  double* d = work.data();
  double* e = d + size;
  for (int32 k = 0; k < n; ++k) {
    d[k] = triMatA.data[k].data[k];
    if (k + 1 < n) e[k] = triMatA.data[k].data[k + 1];
  }
  if (n > 1) {
    // Per column j of Q its entries in rows j-1, j, j+1; per row k of R its
    // entries in columns k, k+1, k+2.
    double* qBelow = e + size;
    double* qDiag = qBelow + size;
    double* qAbove = qDiag + size;
    double* r0 = qAbove + size;
    double* r1 = r0 + size;
    double* r2 = r1 + size;
    int32 m = n;
    int64 sweeps = 0;
    do {
      double a = d[m - 2];
      double c = d[m - 1];
      double b = e[m - 2];
      double mean = (a + c) / 2;
      double radius = std::sqrt(0.25 * (a - c) * (a - c) + b * b);
      double mu = c >= mean ? mean + radius : mean - radius;

      for (int32 j = 0; j < m; ++j) {
        double above = j > 0 ? e[j - 1] : 0.0;  // row j-1 of column j
        double diag = d[j] - mu;
        double below = e[j];  // 0 past the active block
        double rTwo = j >= 2 ? qAbove[j - 2] * above : 0.0;
        double rOne = j >= 1 ? qDiag[j - 1] * above + qAbove[j - 1] * diag : 0.0;
        double t = above * above + diag * diag + below * below - rTwo * rTwo - rOne * rOne;
        double root = t > 0 ? std::sqrt(t) : 0.0;
        if (j >= 2) r2[j - 2] = rTwo;
        if (j >= 1) r1[j - 1] = rOne;
        if (t > 0 && root > 0) {
          double prevTwo = j >= 2 ? qAbove[j - 2] : 0.0;
          double prevOneAt = j >= 1 ? qDiag[j - 1] : 0.0;
          double prevOneBelow = j >= 1 ? qAbove[j - 1] : 0.0;
          r0[j] = root;
          qBelow[j] = (above - rTwo * prevTwo - rOne * prevOneAt) / root;
          qDiag[j] = (diag - rOne * prevOneBelow) / root;
          qAbove[j] = below / root;
        } else {
          r0[j] = 0.0;
          qBelow[j] = 0.0;
          qDiag[j] = 0.0;
          qAbove[j] = 0.0;
        }
      }
      r1[m - 1] = 0.0;
      if (m >= 2) r2[m - 2] = 0.0;
      r2[m - 1] = 0.0;

      for (int32 k = 0; k < m; ++k) {
        d[k] = r0[k] * qDiag[k] + r1[k] * qAbove[k] + mu;
        if (k < m - 1) {
          e[k] = r0[k] * qBelow[k + 1] + r1[k] * qDiag[k + 1] + r2[k] * qAbove[k + 1];
        } else {
          e[k] = 0.0;
        }
      }

      while (m > 1 && 1e-8 * (d[m - 2] * d[m - 2] + d[m - 1] * d[m - 1]) > e[m - 2] * e[m - 2]) {
        e[m - 2] = 0.0;
        --m;
      }
      ++sweeps;
    } while (sweeps <= 30 * static_cast<int64>(n) && m != 1);
  }
  eigenValueArrA.size(n > 0 ? n : 0);
  for (int32 k = 0; k < n; ++k) eigenValueArrA.data[k] = static_cast<float>(d[k]);
}

ebs_FloatArr est_tridiagonalEigenvectors(const ets_FloatMat& triMatA, const ebs_FloatArr& eigenValueArrA,
                                         ets_FloatMat& eigenVectorMatA) {
  int32 n = triMatA.width();
  if (n < 2) return trivialEigenvectors(n, eigenValueArrA, eigenVectorMatA);
  InverseIteration iteration(triMatA, eigenValueArrA);
  int32 m = eigenValueArrA.size();
  ebs_FloatArr result;
  result.size(m);
  eigenVectorMatA.size(n, m);
  std::vector<const ets_FloatVec*> accepted;
  int32 count = 0;
  for (int32 j = 0; j < m; ++j) {
    float value = 0.0f;
    if (!iteration.resolve(j, accepted, eigenVectorMatA.data[count], value)) continue;
    result.data[count] = value;
    accepted.push_back(&eigenVectorMatA.data[count]);
    ++count;
  }
  eigenVectorMatA.size(n, count);
  result.size(count);
  return result;
}

ebs_FloatArr est_tridiagonalEigenbasis(const ets_FloatMat& triMatA, const ebs_FloatArr& eigenValueArrA,
                                       ets_FloatMat& eigenVectorMatA) {
  ebs_FloatArr result;
  eigenbasisInto(triMatA, eigenValueArrA, eigenVectorMatA, result);
  return result;
}

namespace {

void eigenbasisInto(const ets_FloatMat& triMatA, const ebs_FloatArr& eigenValueArrA, ets_FloatMat& eigenVectorMatA,
                    ebs_FloatArr& resultA) {
  int32 n = triMatA.width();
  if (n < 2) {
    resultA = trivialEigenvectors(n, eigenValueArrA, eigenVectorMatA);
    return;
  }
  InverseIteration iteration(triMatA, eigenValueArrA);
  int32 m = eigenValueArrA.size();
  ebs_FloatArr& result = resultA;
  result = eigenValueArrA;
  eigenVectorMatA.size(n, m);
  std::vector<const ets_FloatVec*>& acceptedRows = workspace().acceptedRows;  // in acceptance order
  acceptedRows.clear();
  acceptedRows.reserve(static_cast<size_t>(m));
  std::vector<int32>& deferred = workspace().deferred;
  deferred.clear();
  for (int32 j = 0; j < m; ++j) {
    float lambda = eigenValueArrA.data[j];
    // A zero eigenvalue would be an exact shift of a singular matrix: its
    // vectors come from completion below.
    float value = 0.0f;
    if (lambda == 0 || std::isnan(lambda) ||
        !iteration.resolve(j, acceptedRows, eigenVectorMatA.data[j], value)) {
      deferred.push_back(j);
      continue;
    }
    result.data[j] = value;
    acceptedRows.push_back(&eigenVectorMatA.data[j]);
  }
  if (deferred.empty()) return;

  double largestDeferred = 0.0;
  for (int32 j : deferred) {
    double magnitude = std::fabs(static_cast<double>(eigenValueArrA.data[j]));
    if (magnitude > largestDeferred) largestDeferred = magnitude;
  }
  double largest = std::fabs(static_cast<double>(eigenValueArrA.min()));
  double top = std::fabs(static_cast<double>(eigenValueArrA.max()));
  if (top > largest) largest = top;

  double& state = iteration.state();
  int32 deferredCount = static_cast<int32>(deferred.size());
  // When every given eigenvalue is 0 (a zero matrix: 0 >= 1e-5 * 0), the
  // subspace iteration would multiply by a zero band and leave zero rows;
  // such eigenvalues are negligible and take the completion below.
  if (largestDeferred >= 1e-5 * largest && largestDeferred > 0) {
    // The deferred eigenvalues still matter: iterate T on a random subspace
    // orthogonal to the accepted vectors.
    std::vector<ets_FloatVec>& w = workspace().subspace;
    std::vector<ets_FloatVec>& z = workspace().iterates;
    std::vector<float>& sigma = workspace().sigma;
    w.resize(deferred.size());
    z.resize(deferred.size());
    sigma.assign(deferred.size(), 0.0f);
    for (int32 d = 0; d < deferredCount; ++d) {
      state = est_randomArr(n, w[d], state);
      subtractProjections(w[d], acceptedRows);
      for (int32 b = 0; b < d; ++b) subtractScaled(w[d], w[b], ebs_dot(w[b].data, w[d].data, n));
      w[d].normalize();
      z[d] = w[d];
    }
    const ebs_FloatArr& band = iteration.band();
    ets_FloatVec& v = workspace().product;
    ets_FloatVec& p = workspace().projection;
    ets_FloatVec& change = workspace().change;
    for (int32 sweep = 0; sweep < kMaxRefinements; ++sweep) {
      double delta = 0.0;
      for (int32 k = 0; k < deferredCount; ++k) {
        est_multiplyTridiagonal(band, z[k], v);
        float s = std::sqrt(ebs_dot(v.data, v.data, n));
        float h = s > 0 ? static_cast<float>(1.0 / static_cast<double>(s)) : 0.0f;
        // v h - z, rounded as the scaled copy and the difference round it.
        change.size(n);
        for (int32 i = 0; i < n; ++i) change.data[i] = h * v.data[i] - z[k].data[i];
        double length = ebs_dot(change.data, change.data, n);
        delta = delta + length * length;
        sigma[k] = s;
        p.size(n);
        p.fill(0.0f);
        for (int32 b = 0; b < deferredCount; ++b) addScaled(p, w[b], ebs_dot(w[b].data, v.data, n));
        for (int32 b = 0; b < k; ++b) subtractScaled(p, z[b], ebs_dot(z[b].data, p.data, n));
        p.normalize();
        z[k] = p;
      }
      if (deferredCount * 1e-10 > delta) break;
    }
    for (int32 b = 0; b < deferredCount; ++b) {
      eigenVectorMatA.data[deferred[b]] = z[b];
      result.data[deferred[b]] = sigma[b];
      acceptedRows.push_back(&eigenVectorMatA.data[deferred[b]]);
    }
  } else {
    // Only negligible eigenvalues are left: any orthonormal completion
    // serves, and the given values stand.
    for (int32 j : deferred) {
      ets_FloatVec& row = eigenVectorMatA.data[j];
      state = est_randomArr(n, row, state);
      subtractProjections(row, acceptedRows);
      row.normalize();
      acceptedRows.push_back(&row);
    }
  }
}

}  // namespace

void est_semiDefiniteEigenspace(ets_FloatMat& matA, ebs_FloatArr& eigenValueArrA, ets_FloatMat& eigenVectorMatA,
                                int32 firstA, int32 countA, int32 zeroCountA) {
  eigenspace(matA, eigenValueArrA, eigenVectorMatA, firstA, countA, zeroCountA, true);
}

void est_semiDefiniteEigenspace(const ets_FloatMat& matA, ebs_FloatArr& eigenValueArrA,
                                ets_FloatMat& eigenVectorMatA, int32 firstA, int32 countA) {
  ets_FloatMat& copy = workspace().copy;
  copy = matA;
  eigenspace(copy, eigenValueArrA, eigenVectorMatA, firstA, countA, 0, true);
}

void est_symmetricEigenspace(ets_FloatMat& matA, ebs_FloatArr& eigenValueArrA, ets_FloatMat& eigenVectorMatA,
                             int32 firstA, int32 countA) {
  eigenspace(matA, eigenValueArrA, eigenVectorMatA, firstA, countA, 0, false);
}

void est_symmetricEigenspace(const ets_FloatMat& matA, ebs_FloatArr& eigenValueArrA, ets_FloatMat& eigenVectorMatA,
                             int32 firstA, int32 countA) {
  ets_FloatMat& copy = workspace().copy;
  copy = matA;
  eigenspace(copy, eigenValueArrA, eigenVectorMatA, firstA, countA, 0, false);
}

void est_eigenvalues(const ets_FloatMat& matA, ebs_FloatArr& eigenValueArrA) {
  ets_FloatMat copy(matA);
  float largest = 0.0f;
  bool finite = largestFinite(matA, largest);
  bool tiny = finite && largest > 0.0f && largest <= kTinyMatrix;
  if (!tiny) {
    est_tridiagonalize(copy, nullptr);
    est_tridiagonalEigenvalues(copy, eigenValueArrA);
  }
  if (tiny || (finite && largest >= kLargeMatrix && !finiteDecomposition(eigenValueArrA, ets_FloatMat()))) {
    // As in the drivers: a tiny matrix, or finite entries whose reduction
    // left the float range.
    const int exponent = std::ilogb(largest);
    copy = matA;
    scaleEntries(copy, -exponent);
    est_tridiagonalize(copy, nullptr);
    est_tridiagonalEigenvalues(copy, eigenValueArrA);
    for (int32 i = 0; i < eigenValueArrA.size(); ++i) {
      eigenValueArrA.data[i] = std::ldexp(eigenValueArrA.data[i], exponent);
    }
  }
  sortByMagnitude(eigenValueArrA);
}
