// The singular value decomposition and what is built on it: exact small
// cases, rank deficiency and under-determined systems, the size errors with
// their texts, the pseudo-inverse, the LU decomposition, and random
// matrices against Eigen's SVD and complete orthogonal decomposition (through
// stat_test_oracle.h).
#include "Kernel/common/src/Statistics/leastsquares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Statistics/stat_test_oracle.h"
#include "Kernel/common/src/Statistics/stat_test_util.h"

namespace {

using fa_test::errorOf;
using stat_test::doublesOf;
using stat_test::matOf;
using stat_test::maxAbsDiff;
using stat_test::minimumNormSolution;
using stat_test::randomMat;
using stat_test::reconstructionError;
using stat_test::vecOf;

const char kSolutionError[] =
    "ert_Error ets_FloatVec est_solution( const ets_FloatVec& bA, const ets_FloatMat& uA,const ebs_FloatArr& dA, "
    "const ets_FloatMat& vA, float toleranceA ):\n";

TEST(LeastSquaresTest, IdentitySolvesExactly) {
  ets_FloatVec x = est_solution(vecOf({1, 2}), matOf({{1, 0}, {0, 1}}), 1e-6f);
  ASSERT_EQ(x.size(), 2);
  EXPECT_FLOAT_EQ(x[0], 1);
  EXPECT_FLOAT_EQ(x[1], 2);
}

TEST(LeastSquaresTest, ZeroColumnHasNoComponentAndNoDivision) {
  ets_FloatMat a = matOf({{2, 0, 1}, {0, 0, 3}, {1, 0, 0}, {4, 0, 1}});
  ets_FloatMat u, v;
  ebs_FloatArr d;
  est_svd(a, u, d, v);
  ASSERT_EQ(d.size(), 3);
  EXPECT_EQ(d[2], 0.0f);
  ASSERT_EQ(u.height(), 4);
  ASSERT_EQ(u.width(), 3);
  for (int32 r = 0; r < 4; ++r) EXPECT_EQ(u[r][2], 0.0f);  // no column for a zero value
  // The zero value's right vector is the zero column's axis.
  EXPECT_NEAR(std::fabs(v[1][2]), 1.0f, 1e-6);
  EXPECT_LT(reconstructionError(a, u, d, v), 1e-5);

  // Tolerance 0 still drops the exact zero; the solution has no part along
  // the dropped axis.
  ets_FloatVec b = vecOf({1, 2, 3, 4});
  ets_FloatVec x = est_solution(b, u, d, v, 0.0f);
  ASSERT_EQ(x.size(), 3);
  EXPECT_TRUE(std::isfinite(x[0]) && std::isfinite(x[2]));
  EXPECT_NEAR(x[1], 0.0f, 1e-6);
  EXPECT_LT(maxAbsDiff(doublesOf(x), minimumNormSolution(a, b)), 1e-5);
}

TEST(LeastSquaresTest, FewerRowsThanColumnsGivesTheMinimumNormSolution) {
  ets_FloatMat a = matOf({{1, 2, 3, 0}, {0, 1, -1, 2}});
  ets_FloatMat u, v;
  ebs_FloatArr d;
  est_svd(a, u, d, v);
  ASSERT_EQ(d.size(), 4);
  EXPECT_EQ(d[2], 0.0f);
  EXPECT_EQ(d[3], 0.0f);
  EXPECT_LT(reconstructionError(a, u, d, v), 1e-5);
  ets_FloatVec b = vecOf({5, -1});
  ets_FloatVec x = est_solution(b, a, 1e-6f);
  EXPECT_LT(maxAbsDiff(doublesOf(x), minimumNormSolution(a, b)), 1e-5);
}

TEST(LeastSquaresTest, SizeErrorsComeBeforeAnyArithmetic) {
  ets_FloatMat a = matOf({{1, 2}, {3, 4}, {5, 6}});
  ets_FloatMat u, v;
  ebs_FloatArr d;
  est_svd(a, u, d, v);
  EXPECT_EQ(errorOf([&] { est_solution(vecOf({1, 2}), a, 0.1f); }),
            "ert_Error ets_FloatVec est_solution( const ets_FloatVec& bA, const ets_FloatMat& aA, float toleranceA ):\n"
            "bA.size() != aA.height()");
  EXPECT_EQ(errorOf([&] { est_solution(vecOf({1, 2}), u, d, v, 0.1f); }),
            std::string(kSolutionError) + "bA.size()  != uA.height()");
  ets_FloatMat shortV(v, 1, 2, 0, 0);
  EXPECT_EQ(errorOf([&] { est_solution(vecOf({1, 2, 3}), u, d, shortV, 0.1f); }),
            std::string(kSolutionError) + "uA.width() != vA.height()");
  ebs_FloatArr longD(d);
  longD.append(0.5f);
  EXPECT_EQ(errorOf([&] { est_solution(vecOf({1, 2, 3}), u, longD, v, 0.1f); }),
            std::string(kSolutionError) + "dA.size()  != vA.height()");
}

TEST(LeastSquaresTest, PseudoInverseTransposesTheShape) {
  ets_FloatMat a = matOf({{1, 2}, {3, 4}, {5, 7}});
  ets_FloatMat p(a);
  est_pseudoInverse(p, 1e-6f);
  ASSERT_EQ(p.height(), 2);
  ASSERT_EQ(p.width(), 3);
  EXPECT_LT(stat_test::pseudoInverseError(a, p), 1e-4);
  // A tolerance above 1 keeps no singular value.
  ets_FloatMat z(a);
  est_pseudoInverse(z, 1.5f);
  ASSERT_EQ(z.height(), 2);
  ASSERT_EQ(z.width(), 3);
  EXPECT_EQ(stat_test::maxAbs(z), 0.0);
}

// A zero singular value never divides, whatever the tolerance: a negative
// or NaN one let 0 / 0 make the solution and the pseudo-inverse NaN.
TEST(LeastSquaresTest, ZeroSingularValueIsDroppedAtAnyTolerance) {
  const ets_FloatMat a = matOf({{1, 0}, {0, 0}});
  for (float tolerance : {-1.0f, NAN}) {
    SCOPED_TRACE(tolerance);
    ets_FloatVec x = est_solution(vecOf({1, 2}), a, tolerance);
    ASSERT_EQ(x.size(), 2);
    EXPECT_FLOAT_EQ(x[0], 1);
    EXPECT_FLOAT_EQ(x[1], 0);
    ets_FloatMat p(a);
    est_pseudoInverse(p, tolerance);
    for (int32 r = 0; r < 2; ++r) {
      for (int32 c = 0; c < 2; ++c) EXPECT_TRUE(std::isfinite(p[r][c])) << r << "," << c;
    }
  }
}

TEST(LeastSquaresTest, ZeroMatrixKeepsOrthonormalRightVectors) {
  ets_FloatMat a = matOf({{0, 0, 0}, {0, 0, 0}});
  ets_FloatMat u, v;
  ebs_FloatArr d;
  est_svd(a, u, d, v);
  ASSERT_EQ(d.size(), 3);
  for (int32 i = 0; i < 3; ++i) EXPECT_EQ(d[i], 0.0f);
  EXPECT_LT(stat_test::columnOrthonormalityError(v), 1e-5);
  ets_FloatVec x = est_solution(vecOf({1, 2}), u, d, v, 0.0f);
  ASSERT_EQ(x.size(), 3);
  for (int32 i = 0; i < 3; ++i) EXPECT_EQ(x[i], 0.0f);
}

TEST(LeastSquaresTest, OutputsMayBeTheInput) {
  ets_FloatMat a = matOf({{1, 2}, {3, 4}, {5, 7}});
  ets_FloatMat u, v;
  ebs_FloatArr d;
  est_svd(a, u, d, v);
  ets_FloatMat inPlace(a);
  ets_FloatMat v2;
  ebs_FloatArr d2;
  est_svd(inPlace, inPlace, d2, v2);
  EXPECT_TRUE(inPlace == u);
  EXPECT_TRUE(d2 == d);
}

// viewA made a view of ofA's rows (the block is ofA's; the view never frees it).
void viewRows(ets_FloatMat& viewA, const ets_FloatMat& ofA) {
  viewA.data = ofA.data;
  viewA.sizeE = ofA.sizeE;
  viewA.allocatedSize = ofA.allocatedSize;
  viewA.ownData = false;
}

// A row shorter than the width was read past its end by the decomposition
// and by the LU factors; one object for both outputs had V read past its
// rows while U was sized over it.
TEST(LeastSquaresTest, ShortRowsAndSharedOutputs) {
  auto shortRow = [] {
    ets_FloatMat a = matOf({{1, 2, 3}, {4, 5, 6}, {7, 8, 10}});
    a[1].free();
    a[1].size(1);
    a[1][0] = 4;
    return a;
  };
  const std::string svdError =
      "ert_RangeError void est_svd( const ets_FloatMat& aA, ets_FloatMat& uA, ebs_FloatArr& dA, ets_FloatMat& vA ): "
      "row 1 has 1 elements for width 3";
  fa_test::expectEachHoldsInChild({
      {"decomposition", [&] {
         ets_FloatMat u, v;
         ebs_FloatArr d;
         return errorOf([&] { est_svd(shortRow(), u, d, v); }) == svdError;
       }},
      {"pseudo-inverse", [&] {
         ets_FloatMat a = shortRow();
         return errorOf([&] { est_pseudoInverse(a, 0.1f); }) == svdError && a.height() == 3 && a[1].size() == 1;
       }},
      {"solution", [&] { return errorOf([&] { est_solution(vecOf({1, 2, 3}), shortRow(), 0.1f); }) == svdError; }},
      {"LU", [&] {
         ets_FloatMat lu;
         ebs_IntArr perm;
         return errorOf([&] { est_luDecomposition(shortRow(), lu, perm); }) == "ert_Error :\naA must be a square matrix";
       }},
      {"one object for U and V", [&] {
         ets_FloatMat a = matOf({{1, 2}, {3, 4}, {5, 7}});
         ets_FloatMat u, v, both;
         ebs_FloatArr d, d2;
         est_svd(a, u, d, v);
         est_svd(a, both, d2, both);
         return both == v && d2 == d;
       }},
      {"U and V over one block of rows", [&] {
         ets_FloatMat a = matOf({{1, 2}, {3, 5}});
         ets_FloatMat u, v;
         ebs_FloatArr d, d2;
         est_svd(a, u, d, v);
         ets_FloatMat v2 = matOf({{0, 0}, {0, 0}});
         ets_FloatMat u2;
         viewRows(u2, v2);
         est_svd(a, u2, d2, v2);
         return v2 == v && d2 == d;
       }},
      {"U a view of the input's rows", [&] {
         ets_FloatMat a = matOf({{1, 2}, {3, 4}, {5, 7}});
         ets_FloatMat u, v, v2;
         ebs_FloatArr d, d2;
         est_svd(a, u, d, v);
         ets_FloatMat u2;
         viewRows(u2, a);
         est_svd(a, u2, d2, v2);
         return u2 == u && v2 == v && d2 == d;
       }},
      {"d a row of the input", [&] {
         ets_FloatMat a = matOf({{1, 2}, {3, 4}, {5, 7}});
         ets_FloatMat u, v, u2, v2;
         ebs_FloatArr d;
         est_svd(a, u, d, v);
         est_svd(a, u2, a[0], v2);
         return u2 == u && v2 == v && a[0] == d;
       }},
      {"d a row of U or of V", [&] {
         ets_FloatMat a = matOf({{1, 2}, {3, 4}, {5, 7}});
         ets_FloatMat u, v;
         ebs_FloatArr d;
         est_svd(a, u, d, v);
         ets_FloatMat u2 = matOf({{0}, {0}}), v2;
         est_svd(a, u2, u2[1], v2);
         ets_FloatMat u3, v3 = matOf({{0}});
         est_svd(a, u3, v3[0], v3);
         return u2 == u && v2 == v && u3 == u && v3 == v;
       }},
      {"LU factors over the matrix's own rows", [&] {
         const ets_FloatMat a = matOf({{2, 1, 1}, {4, 3, 3}, {8, 7, 9}});
         ets_FloatMat lu;
         ebs_IntArr perm, perm2;
         est_luDecomposition(a, lu, perm);
         ets_FloatMat b(a), view;
         viewRows(view, b);
         est_luDecomposition(b, view, perm2);
         return view == lu && perm2 == perm;
       }},
  });
}

// Entries from about 1e10 on took the eigen solver of A^T A out of the
// float range: d came out 0 and U and V NaN. Entries below about 1e-10 left
// the eigenvalues of A^T A under the solver's 1e-20 bound, or past float: d
// came out 1e-10 (or 0) whatever A. A power of two times A has the singular
// values of A times that power, and U diag(d) V^T rebuilds it (where d is
// above the no-column bound 1e-10; below it U is 0).
TEST(LeastSquaresTest, EntriesFarFromOneDecomposeLikeUnitOnes) {
  const ets_FloatMat a = matOf({{3, 1, 0.5f}, {-1, 2, 0.25f}, {0.5f, 0.125f, 2}});
  ets_FloatMat u, v;
  ebs_FloatArr d;
  est_svd(a, u, d, v);
  for (int exponent : {34, 50, 100, -36, -40, -60, -120}) {
    SCOPED_TRACE(exponent);
    ets_FloatMat large(a);
    for (int32 r = 0; r < 3; ++r) {
      for (int32 c = 0; c < 3; ++c) large[r][c] = std::ldexp(a[r][c], exponent);
    }
    ets_FloatMat uLarge, vLarge;
    ebs_FloatArr dLarge;
    est_svd(large, uLarge, dLarge, vLarge);
    ASSERT_EQ(dLarge.size(), 3);
    for (int32 i = 0; i < 3; ++i) EXPECT_NEAR(d[i], std::ldexp(dLarge[i], -exponent), 1e-5);
    if (exponent < 0) continue;
    for (int32 r = 0; r < 3; ++r) {
      for (int32 c = 0; c < 3; ++c) {
        double rebuilt = 0;
        for (int32 k = 0; k < 3; ++k) rebuilt += static_cast<double>(uLarge[r][k]) * dLarge[k] * vLarge[c][k];
        EXPECT_NEAR(a[r][c], std::ldexp(rebuilt, -exponent), 1e-5) << r << "," << c;
      }
    }
  }
}

TEST(LeastSquaresTest, SingleColumnIsItsLength) {
  ets_FloatMat a = matOf({{3}, {4}});
  ets_FloatMat u, v;
  ebs_FloatArr d;
  est_svd(a, u, d, v);
  ASSERT_EQ(d.size(), 1);
  EXPECT_FLOAT_EQ(d[0], 5);
  EXPECT_EQ(v[0][0], 1.0f);
  EXPECT_FLOAT_EQ(u[0][0], 0.6f);
  EXPECT_FLOAT_EQ(u[1][0], 0.8f);
}

TEST(LeastSquaresTest, LuSwapsRowsOfAPermutation) {
  ets_FloatMat lu;
  ebs_IntArr perm;
  est_luDecomposition(matOf({{0, 1}, {1, 0}}), lu, perm);
  ASSERT_EQ(perm.size(), 2);
  EXPECT_EQ(perm[0], 1);
  EXPECT_EQ(perm[1], 0);
  EXPECT_EQ(lu[0][0], 1.0f);
  EXPECT_EQ(lu[0][1], 0.0f);
  EXPECT_EQ(lu[1][0], 0.0f);
  EXPECT_EQ(lu[1][1], 1.0f);
  EXPECT_EQ(errorOf([] {
              ets_FloatMat out;
              ebs_IntArr p;
              est_luDecomposition(matOf({{1, 2, 3}, {4, 5, 6}}), out, p);
            }),
            "ert_Error :\naA must be a square matrix");
}

// Row perm[i] of A equals row i of L U, on random and singular matrices;
// the pivots are the largest candidates, so the multipliers stay within 1.
TEST(LeastSquaresTest, LuRebuildsThePermutedMatrix) {
  std::mt19937 rng(7);
  for (int32 n : {1, 3, 6, 11}) {
    for (bool singular : {false, true}) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " singular=" << singular);
      ets_FloatMat a = randomMat(rng, n, n);
      if (singular && n > 1) a[n - 1] = a[0];
      ets_FloatMat lu(a);
      ebs_IntArr perm;
      est_luDecomposition(lu, lu, perm);  // in place
      const std::vector<double> rowErrors = stat_test::luRowErrors(lu, perm, a);
      for (int32 r = 0; r < n; ++r) {
        EXPECT_LT(rowErrors[r], 1e-5) << r;
      }
      if (!singular) {
        EXPECT_LE(stat_test::luLowerMaxAbs(lu), 1.0);
      }
    }
  }
}

// Random shapes against Eigen's SVD: singular values, the rebuilt matrix,
// orthonormal right vectors, and the least-squares solution of a
// well-conditioned tall system.
TEST(LeastSquaresTest, RandomMatricesAgreeWithEigen) {
  std::mt19937 rng(20261217);
  struct Shape {
    int32 rows, cols;
  } shapes[] = {{2, 2}, {3, 3}, {5, 3}, {3, 5}, {10, 4}, {40, 7}, {7, 12}, {30, 30}};
  for (const Shape& s : shapes) {
    SCOPED_TRACE(testing::Message() << s.rows << "x" << s.cols);
    ets_FloatMat a = randomMat(rng, s.rows, s.cols);
    ets_FloatMat u, v;
    ebs_FloatArr d;
    est_svd(a, u, d, v);
    ASSERT_EQ(d.size(), s.cols);
    ASSERT_EQ(u.height(), s.rows);
    ASSERT_EQ(u.width(), s.cols);
    ASSERT_EQ(v.height(), s.cols);
    ASSERT_EQ(v.width(), s.cols);
    std::vector<double> expected = stat_test::singularValues(a);
    expected.resize(s.cols, 0.0);
    double top = expected[0];
    for (int32 i = 0; i < s.cols; ++i) {
      // Through A^T A in float: the error of a value is about eps * top^2 / value.
      EXPECT_NEAR(d[i], expected[i], 2e-3 * top) << i;
      if (i > 0) {
        EXPECT_GE(d[i - 1], d[i]);
      }
    }
    EXPECT_LT(stat_test::columnOrthonormalityError(v), 1e-4);
    EXPECT_LT(reconstructionError(a, u, d, v), 1e-3 * top);

    if (s.rows >= s.cols) {
      ets_FloatVec bf = stat_test::randomFloatVec(s.rows);
      ets_FloatVec x = est_solution(bf, a, 1e-5f);
      const std::vector<double> expectedX = minimumNormSolution(a, bf);
      std::vector<double> difference = doublesOf(x);
      for (size_t i = 0; i < difference.size(); ++i) difference[i] -= expectedX[i];
      double cond = top / expected[s.cols - 1];
      EXPECT_LT(stat_test::norm(difference), 1e-5 * cond * cond * (1 + stat_test::norm(expectedX))) << cond;
    }
  }
}

}  // namespace
