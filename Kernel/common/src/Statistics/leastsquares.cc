#include "Kernel/common/src/Statistics/leastsquares.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/floatarrarr.h"
#include "Kernel/common/src/Statistics/eigenspace.h"

namespace {

const char kSolutionSig[] =
    "ets_FloatVec est_solution( const ets_FloatVec& bA, const ets_FloatMat& uA,const ebs_FloatArr& dA, const "
    "ets_FloatMat& vA, float toleranceA )";
const char kMatSolutionSig[] = "ets_FloatVec est_solution( const ets_FloatVec& bA, const ets_FloatMat& aA, float toleranceA )";

// Singular values at or below this get no column of U.
const double kNoColumn = 1e-10;

const char kSvdSig[] = "void est_svd( const ets_FloatMat& aA, ets_FloatMat& uA, ebs_FloatArr& dA, ets_FloatMat& vA )";

// The first row shorter than row 0 (the width), or 0 when there is none.
int32 shortRow(const ets_FloatMat& mA) {
  for (int32 r = 1; r < mA.height(); ++r) {
    if (mA.data[r].size() < mA.width()) return r;
  }
  return 0;
}

}  // namespace

namespace {

void svdAsGiven(const ets_FloatMat& aA, ets_FloatMat& uA, ebs_FloatArr& dA, ets_FloatMat& vA);

// Whether arrA is one of mA's rows.
bool isRowOf(const ebs_FloatArr& arrA, const ets_FloatMat& mA) {
  for (int32 r = 0; r < mA.size(); ++r) {
    if (&arrA == &mA.data[r]) return true;
  }
  return false;
}

// Whether aA and bA are one matrix or view one block of rows.
bool sameRows(const ets_FloatMat& aA, const ets_FloatMat& bA) {
  return &aA == &bA || (aA.data != nullptr && aA.data == bA.data);
}

bool finiteMat(const ets_FloatMat& mA) {
  for (int32 r = 0; r < mA.height(); ++r) {
    for (int32 c = 0; c < mA.width(); ++c) {
      if (!std::isfinite(mA.data[r].data[c])) return false;
    }
  }
  return true;
}

}  // namespace

void est_svd(const ets_FloatMat& aA, ets_FloatMat& uA, ebs_FloatArr& dA, ets_FloatMat& vA) {
  if (sameRows(aA, uA) || sameRows(aA, vA)) {
    // U is computed from A after V: an output that is the input (or views
    // its rows) works on a copy.
    ets_FloatMat source(aA);
    est_svd(source, uA, dA, vA);
    return;
  }
  // Every row is read to the width: a shorter one was read past its end.
  if (int32 row = shortRow(aA)) {
    throw ert_RangeError("%s: row %i has %i elements for width %i", kSvdSig, row, aA.data[row].size(), aA.width());
  }
  // d given as a row of A: the values were written over the row that U was
  // then formed from. They are formed apart and written last.
  if (isRowOf(dA, aA)) {
    ebs_FloatArr d;
    est_svd(aA, uA, d, vA);
    dA = d;
    return;
  }
  // d given as a row of U or V: sizing U or V freed the row d was still to
  // be written to or read from. U and V are formed apart and written last,
  // so they are what the objects hold.
  if (isRowOf(dA, uA) || isRowOf(dA, vA)) {
    ets_FloatMat u;
    ets_FloatMat v;
    est_svd(aA, u, dA, v);
    uA = u;
    vA = v;
    return;
  }
  if (sameRows(uA, vA)) {
    // One object for both outputs (or two over one block of rows): sizing U
    // over V read V past its rows while U was filled. The outputs are made
    // apart and V, written last, is what the object holds.
    ets_FloatMat u;
    est_svd(aA, u, dA, vA);
    return;
  }
  svdAsGiven(aA, uA, dA, vA);
  bool finite = finiteMat(uA) && finiteMat(vA);
  for (int32 i = 0; i < dA.size() && finite; ++i) finite = std::isfinite(dA.data[i]);
  if (!finiteMat(aA)) return;
  float largest = 0;
  double sumOfSquares = 0;
  for (int32 r = 0; r < aA.height(); ++r) {
    for (int32 c = 0; c < aA.width(); ++c) {
      float a = aA.data[r].data[c];
      largest = std::max(largest, std::fabs(a));
      sumOfSquares += static_cast<double>(a) * a;
    }
  }
  if (largest == 0) return;
  // The largest singular value lies between the largest entry and the root
  // of the sum of squares; rounding stays far inside the slack.
  bool largestFits = dA.size() == 0 || (dA.data[0] >= largest * (1 - 1e-3) &&
                                        dA.data[0] <= std::sqrt(sumOfSquares) * (1 + 1e-3));
  if (finite && largestFits) return;
  // Finite entries from about 1e10 on (A^T A near 1e20) took the eigen
  // solver out of the float range: d came out 0 and U and V NaN. Entries
  // below about 1e-10 (A^T A below the solver's bound of 1e-20) gave
  // singular values of 1e-10 or 0 whatever the matrix. A power of two times
  // A has the same U and V and its d scaled alike, so such a matrix is
  // decomposed with its largest entry brought into [1, 2); every other
  // keeps its bits.
  const int exponent = std::ilogb(largest);
  ets_FloatMat scaled(aA);
  for (int32 r = 0; r < scaled.height(); ++r) {
    for (int32 c = 0; c < scaled.width(); ++c) scaled.data[r].data[c] = std::ldexp(scaled.data[r].data[c], -exponent);
  }
  svdAsGiven(scaled, uA, dA, vA);
  for (int32 i = 0; i < dA.size(); ++i) dA.data[i] = std::ldexp(dA.data[i], exponent);
}

namespace {

void svdAsGiven(const ets_FloatMat& aA, ets_FloatMat& uA, ebs_FloatArr& dA, ets_FloatMat& vA) {
  int32 n = aA.width();
  int32 m = aA.height();

  // A^T A from the lower triangle, row after row of A, in float. The
  // thread's work matrices are kept from call to call: the per-frame 3 x 3
  // problems would otherwise spend much of their time allocating.
  thread_local ets_FloatMat c;
  thread_local ebs_FloatArr inverse;
  c.size(n, n);
  c.fill(0.0f);
  for (int32 r = 0; r < m; ++r) {
    const float* a = aA.data[r].data;
    for (int32 i = 0; i < n; ++i) {
      float* row = c.data[i].data;
      for (int32 j = 0; j <= i; ++j) row[j] = row[j] + a[j] * a[i];
    }
  }
  for (int32 i = 0; i < n; ++i) {
    for (int32 j = 0; j < i; ++j) c.data[j].data[i] = c.data[i].data[j];
  }

  // With fewer rows than columns the last n - m eigenvalues are zero in
  // exact arithmetic; forcing them keeps rounding noise out of the rank.
  est_semiDefiniteEigenspace(c, dA, vA, 0, -1, n > m ? n - m : 0);

  inverse.size(dA.size());
  for (int32 i = 0; i < dA.size(); ++i) {
    float d = dA.data[i] > 0 ? dA.data[i] : 0.0f;
    dA.data[i] = static_cast<float>(std::sqrt(static_cast<double>(d)));
    inverse.data[i] =
        static_cast<double>(dA.data[i]) > kNoColumn ? static_cast<float>(1.0 / static_cast<double>(dA.data[i])) : 0.0f;
  }

  uA.size(n, m);
  for (int32 r = 0; r < m; ++r) {
    for (int32 k = 0; k < n; ++k) uA.data[r].data[k] = ebs_dot(aA.data[r].data, vA.data[k].data, n) * inverse.data[k];
  }

  // The eigenvectors came as rows; the right singular vectors are columns.
  for (int32 i = 0; i < vA.height(); ++i) {
    for (int32 j = 0; j < i; ++j) std::swap(vA.data[i].data[j], vA.data[j].data[i]);
  }
}

}  // namespace

ets_FloatVec est_solution(const ets_FloatVec& bA, const ets_FloatMat& uA, const ebs_FloatArr& dA,
                          const ets_FloatMat& vA, float toleranceA) {
  if (bA.size() != uA.height()) throw ert_Error("%s:\nbA.size()  != uA.height()", kSolutionSig);
  if (uA.width() != vA.height()) throw ert_Error("%s:\nuA.width() != vA.height()", kSolutionSig);
  if (dA.size() != uA.width()) throw ert_Error("%s:\ndA.size()  != vA.height()", kSolutionSig);

  float threshold = toleranceA * dA.max();
  int32 n = uA.width();
  ets_FloatVec w;
  w.size(n);
  w.fill(0.0f);
  for (int32 i = 0; i < uA.height(); ++i) w = w + uA.data[i] * bA.data[i];
  // A zero singular value is dropped whatever the tolerance: a negative or
  // NaN tolerance let it divide, and 0 / 0 made the whole solution NaN.
  for (int32 j = 0; j < n; ++j) {
    w.data[j] = dA.data[j] <= threshold || dA.data[j] == 0.0f
                    ? 0.0f
                    : static_cast<float>(static_cast<double>(w.data[j]) / dA.data[j]);
  }
  return vA * w;
}

ets_FloatVec est_solution(const ets_FloatVec& bA, const ets_FloatMat& aA, float toleranceA) {
  if (bA.size() != aA.height()) throw ert_Error("%s:\nbA.size() != aA.height()", kMatSolutionSig);
  ets_FloatMat u;
  ebs_FloatArr d;
  ets_FloatMat v;
  est_svd(aA, u, d, v);
  return est_solution(bA, u, d, v, toleranceA);
}

void est_pseudoInverse(ets_FloatMat& aA, float toleranceA) {
  int32 n = aA.width();
  int32 m = aA.height();
  ets_FloatMat u;
  ebs_FloatArr d;
  ets_FloatMat v;
  est_svd(aA, u, d, v);

  float threshold = toleranceA * d.max();
  for (int32 k = 0; k < d.size(); ++k) {
    // As in the solution: a zero value never divides (its column of U is
    // zero, and 0 times 1 / 0 was NaN under a negative tolerance).
    float e = d.data[k] > threshold && d.data[k] != 0.0f ? 1.0f / d.data[k] : 0.0f;
    for (int32 r = 0; r < m; ++r) u.data[r].data[k] = u.data[r].data[k] * e;
  }
  aA.size(m, n);
  for (int32 r = 0; r < n; ++r) {
    for (int32 c = 0; c < m; ++c) aA.data[r].data[c] = ebs_dot(v.data[r].data, u.data[c].data, n);
  }
}

void est_luDecomposition(const ets_FloatMat& aA, ets_FloatMat& luMatA, ebs_IntArr& permArrA) {
  // A row shorter than the width makes no square matrix either: it was read
  // past its end.
  if (aA.height() != aA.width() || shortRow(aA) != 0) throw ert_Error("%s:\naA must be a square matrix", "");
  // The factors over the matrix's own rows (the same object, or a view of
  // its rows) were zeroed before it was read.
  if (sameRows(aA, luMatA)) {
    ets_FloatMat source(aA);
    est_luDecomposition(source, luMatA, permArrA);
    return;
  }
  int32 n = aA.width();
  luMatA.size(n, n);
  luMatA.fill(0.0f);
  permArrA.size(n);
  permArrA.fillIndices(0);
  // Column k of U, rows 0..k, kept contiguous for the dot products.
  ebs_FloatArrArr columns;
  columns.size(n);
  for (int32 k = 0; k < n; ++k) columns.data[k].size(k + 1);

  ets_FloatVec* lu = luMatA.data;
  int32* perm = permArrA.data;
  for (int32 k = 0; k < n; ++k) {
    const float* column = columns.data[k].data;
    for (int32 i = k; i < n; ++i) lu[i].data[k] = aA.data[perm[i]].data[k] - ebs_dot(lu[i].data, column, k);

    int32 pivotRow = k;
    float largest = 0.0f;
    for (int32 i = k; i < n; ++i) {
      float magnitude = std::fabs(lu[i].data[k]);
      if (magnitude > largest) {
        largest = magnitude;
        pivotRow = i;
      }
    }
    for (int32 j = 0; j <= k; ++j) std::swap(lu[k].data[j], lu[pivotRow].data[j]);
    std::swap(perm[k], perm[pivotRow]);
    float pivot = lu[k].data[k];
    columns.data[k].data[k] = pivot;

    float inverse;
    if (std::fabs(static_cast<double>(pivot)) > 1e-20) {
      inverse = static_cast<float>(1.0 / static_cast<double>(pivot));
    } else {
      inverse = pivot <= 0 ? -1e20f : 1e20f;
    }
    for (int32 i = k + 1; i < n; ++i) lu[i].data[k] = lu[i].data[k] * inverse;

    if (k < n - 1) {
      float* next = columns.data[k + 1].data;
      for (int32 i = 0; i <= k; ++i) next[i] = aA.data[perm[i]].data[k + 1] - ebs_dot(lu[i].data, next, i);
    }
  }
  for (int32 i = 0; i < n; ++i) {
    for (int32 j = 0; j <= i; ++j) lu[j].data[i] = columns.data[i].data[j];
  }
}
