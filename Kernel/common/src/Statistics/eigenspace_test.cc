// The symmetric eigen-solver: its band helpers against plain products, the
// Householder reduction's exact band and its transform, the QR eigenvalues,
// the selective and complete eigenvector variants on the cases that decide
// between them, the drivers' sorting and ranges, and random matrices
// against Eigen's self-adjoint solver (through stat_test_oracle.h).
#include "Kernel/common/src/Statistics/eigenspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/random.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Statistics/stat_test_oracle.h"
#include "Kernel/common/src/Statistics/stat_test_util.h"

namespace {

using stat_test::doublesOf;
using stat_test::matOf;
using stat_test::maxAbsDiff;
using stat_test::randomMat;
using stat_test::symmetricWith;
using stat_test::eigenResidual;
using stat_test::rowOrthonormalityError;

TEST(EigenspaceTest, NonZeroKeepsTheSignAndTheFloatBound) {
  const double bound = static_cast<double>(1e-20f);
  struct Case {
    double in;
    double out;
  } cases[] = {{0.0, -bound}, {2e-21, bound}, {-2e-21, -bound}, {1e-20, 1e-20}, {-3.5, -3.5}, {bound, bound}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(est_nonZero(c.in), c.out);
    EXPECT_EQ(est_nonZero(static_cast<float>(c.in)), static_cast<float>(c.out));
  }
  EXPECT_EQ(bound, 9.9999996826552254e-21);
}

TEST(EigenspaceTest, ShiftedBandSolveInvertsTheBandProduct) {
  ets_FloatMat t = matOf({{4, 1, 0, 0, 0}, {1, -2, 0.5f, 0, 0}, {0, 0.5f, 3, 2, 0}, {0, 0, 2, 1, -1}, {0, 0, 0, -1, 5}});
  ebs_FloatArr band;
  est_tridiagonalBand(t, band);
  ASSERT_EQ(band.size(), 9);
  const float expectBand[9] = {4, 1, -2, 0.5f, 3, 2, 1, -1, 5};
  for (int32 i = 0; i < 9; ++i) EXPECT_EQ(band[i], expectBand[i]) << i;

  ebs_DoubleArr factors;
  est_factorShiftedTridiagonal(band, factors, 0.25f);
  ASSERT_EQ(factors.size(), 15);
  EXPECT_EQ(factors[0], 0.0);   // no multiplier in row 0
  EXPECT_EQ(factors[14], 0.0);  // no superdiagonal in the last row
  ebs_DoubleArr b(5);
  for (int32 i = 0; i < 5; ++i) b[i] = 1.0 + i * i;
  ebs_DoubleArr y;
  est_solveShiftedTridiagonal(factors, b, y);
  ebs_DoubleArr ty;
  est_multiplyTridiagonal(band, y, ty);
  for (int32 i = 0; i < 5; ++i) EXPECT_NEAR(ty[i] - 0.25 * y[i], b[i], 1e-5) << i;

  // Over the factors (they were replaced by b, then read past it as
  // factors), in place, and the float product agrees with the double one.
  ebs_DoubleArr over(factors);
  est_solveShiftedTridiagonal(over, b, over);
  ASSERT_EQ(over.size(), 5);
  for (int32 i = 0; i < 5; ++i) EXPECT_EQ(over[i], y[i]);
  est_solveShiftedTridiagonal(factors, b, b);
  for (int32 i = 0; i < 5; ++i) EXPECT_EQ(b[i], y[i]);
  ebs_FloatArr yf(y);
  ebs_FloatArr tyf;
  est_multiplyTridiagonal(band, yf, tyf);
  for (int32 i = 0; i < 5; ++i) EXPECT_NEAR(tyf[i], ty[i], 1e-4) << i;

  // The same into the block that a view given as the factors, or as the
  // multiplied vector, shows: the first writes overwrote what was still to
  // be read.
  auto view = [](ebs_DoubleArr& viewA, const ebs_DoubleArr& arrA) {
    viewA.data = arrA.data;
    viewA.sizeE = viewA.allocatedSize = arrA.size();
    viewA.ownData = false;
  };
  ebs_DoubleArr rhs(5);
  for (int32 i = 0; i < 5; ++i) rhs[i] = 1.0 + i * i;
  ebs_DoubleArr overBlock(factors);
  ebs_DoubleArr factorView;
  view(factorView, overBlock);
  est_solveShiftedTridiagonal(factorView, rhs, overBlock);
  ASSERT_EQ(overBlock.size(), 5);
  for (int32 i = 0; i < 5; ++i) EXPECT_EQ(overBlock[i], y[i]) << i;
  ebs_DoubleArr product(y);
  ebs_DoubleArr vecView;
  view(vecView, product);
  est_multiplyTridiagonal(band, vecView, product);
  for (int32 i = 0; i < 5; ++i) EXPECT_EQ(product[i], ty[i]) << i;
}

TEST(EigenspaceTest, RandomArrDrawsTheGeneratorSequenceCenteredOnZero) {
  ebs_FloatArr arr;
  double state = est_randomArr(3, arr, 0.25);
  double expect = 0.25;
  ASSERT_EQ(arr.size(), 3);
  for (int32 i = 0; i < 3; ++i) {
    expect = ebs_random(expect);
    EXPECT_EQ(arr[i], static_cast<float>(expect - 0.5));
  }
  EXPECT_EQ(state, expect);
  EXPECT_EQ(est_randomArr(0, arr, 0.75), 0.75);
  EXPECT_EQ(arr.size(), 0);
  EXPECT_EQ(est_randomArr(-2, arr, 0.75), 0.75);
}

TEST(EigenspaceTest, OrthonormalizeWorksInOrderAndKeepsZeroVectors) {
  ets_FloatVecArr vecs(4);
  vecs[0] = stat_test::vecOf({3, 4, 0});
  vecs[1] = stat_test::vecOf({1, 1, 1});
  vecs[2] = stat_test::vecOf({6, 8, 0});  // dependent: nothing left
  vecs[3] = stat_test::vecOf({0, 0, 2});
  est_orthonormalize(vecs);
  EXPECT_FLOAT_EQ(vecs[0][0], 0.6f);
  EXPECT_FLOAT_EQ(vecs[0][1], 0.8f);
  EXPECT_NEAR(vecs[1].sqrSum(), 1.0, 1e-6);
  EXPECT_NEAR(ebs_dot(vecs[0].data, vecs[1].data, 3), 0.0, 1e-6);
  for (int32 i = 0; i < 3; ++i) EXPECT_NEAR(vecs[2][i], 0.0f, 1e-6);
  EXPECT_NEAR(vecs[3].sqrSum(), 1.0, 1e-6);
  EXPECT_NEAR(ebs_dot(vecs[1].data, vecs[3].data, 3), 0.0, 1e-6);
}

TEST(EigenspaceTest, TridiagonalizeLeavesAnExactBandAndItsTransform) {
  std::mt19937 rng(11);
  for (int32 n : {2, 3, 6, 17}) {
    SCOPED_TRACE(n);
    ets_FloatMat a = randomMat(rng, n, n);
    for (int32 r = 0; r < n; ++r) {
      for (int32 c = 0; c < r; ++c) a[c][r] = a[r][c];
    }
    ets_FloatMat t(a);
    ets_FloatMat q;
    est_tridiagonalize(t, &q);
    for (int32 r = 0; r < n; ++r) {
      for (int32 c = 0; c < n; ++c) {
        if (std::abs(r - c) > 1) {
          EXPECT_EQ(t[r][c], 0.0f) << r << "," << c;
        }
      }
    }
    EXPECT_LT(rowOrthonormalityError(q), 1e-5);
    EXPECT_LT(stat_test::similarityError(q, t, a), 1e-5);
    // Without a transform the band is the same, bit for bit.
    ets_FloatMat t2(a);
    est_tridiagonalize(t2, nullptr);
    for (int32 r = 0; r < n; ++r) EXPECT_EQ(std::memcmp(t2[r].data, t[r].data, sizeof(float) * n), 0);
  }
}

TEST(EigenspaceTest, QrEigenvaluesOfDiagonalBandsComeInDiagonalOrder) {
  ebs_FloatArr values;
  est_tridiagonalEigenvalues(matOf({{2, 0, 0}, {0, -7, 0}, {0, 0, 5}}), values);
  ASSERT_EQ(values.size(), 3);
  EXPECT_FLOAT_EQ(values[0], 2);
  EXPECT_FLOAT_EQ(values[1], -7);
  EXPECT_FLOAT_EQ(values[2], 5);
  // The deflation test never passes on two trailing zeros: the sweep limit
  // ends the iteration and the diagonal stands.
  est_tridiagonalEigenvalues(matOf({{3, 0, 0}, {0, 0, 0}, {0, 0, 0}}), values);
  EXPECT_FLOAT_EQ(values[0], 3);
  EXPECT_EQ(values[1], 0);
  EXPECT_EQ(values[2], 0);
  // 1 x 1: no iteration.
  est_tridiagonalEigenvalues(matOf({{-4}}), values);
  ASSERT_EQ(values.size(), 1);
  EXPECT_EQ(values[0], -4);
}

TEST(EigenspaceTest, SemiDefiniteDiagonalGivesUnitAxisVectors) {
  ebs_FloatArr values;
  ets_FloatMat vectors;
  est_semiDefiniteEigenspace(matOf({{3, 0}, {0, 1}}), values, vectors, 0, -1);
  ASSERT_EQ(values.size(), 2);
  EXPECT_FLOAT_EQ(values[0], 3);
  EXPECT_FLOAT_EQ(values[1], 1);
  ASSERT_EQ(vectors.height(), 2);
  EXPECT_FLOAT_EQ(std::fabs(vectors[0][0]), 1);
  EXPECT_NEAR(vectors[0][1], 0, 1e-6);
  EXPECT_NEAR(vectors[1][0], 0, 1e-6);
  EXPECT_FLOAT_EQ(std::fabs(vectors[1][1]), 1);
}

TEST(EigenspaceTest, SelectiveVariantDropsAnEigenvalueGivenTwice) {
  ets_FloatMat t = matOf({{2, 1, 0}, {1, 3, 1}, {0, 1, 4}});
  ebs_FloatArr values;
  est_tridiagonalEigenvalues(t, values);
  values.sortDescend();
  ebs_FloatArr given;
  given.size(4);
  given[0] = values[0];
  given[1] = values[0];
  given[2] = values[1];
  given[3] = values[2];
  ets_FloatMat vectors;
  ebs_FloatArr found = est_tridiagonalEigenvectors(t, given, vectors);
  ASSERT_EQ(found.size(), 3);
  ASSERT_EQ(vectors.height(), 3);
  EXPECT_LT(rowOrthonormalityError(vectors), 1e-5);
  EXPECT_LT(eigenResidual(t, found, vectors), 1e-4);
  for (int32 i = 0; i < 3; ++i) EXPECT_NEAR(found[i], values[i], 1e-4) << i;
}

TEST(EigenspaceTest, CompleteVariantFillsZeroEigenvaluesByCompletion) {
  // Rank one: u u^T with u = (1, 2, 2); the two zero eigenvalues are given
  // exactly, so their vectors must come from completion.
  ets_FloatMat a = matOf({{1, 2, 2}, {2, 4, 4}, {2, 4, 4}});
  ets_FloatMat t(a);
  ets_FloatMat q;
  est_tridiagonalize(t, &q);
  ebs_FloatArr given;
  given.size(3);
  given[0] = 9;
  given[1] = 0;
  given[2] = 0;
  ets_FloatMat vectors;
  ebs_FloatArr found = est_tridiagonalEigenbasis(t, given, vectors);
  ASSERT_EQ(found.size(), 3);
  ASSERT_EQ(vectors.height(), 3);
  EXPECT_NEAR(found[0], 9, 1e-4);
  EXPECT_EQ(found[1], 0);
  EXPECT_EQ(found[2], 0);
  EXPECT_LT(rowOrthonormalityError(vectors), 1e-5);
  EXPECT_LT(eigenResidual(t, found, vectors), 1e-4);
}

TEST(EigenspaceTest, SingularMatrixWithForcedZerosFillsEveryRow) {
  std::mt19937 rng(5);
  ets_FloatMat a = symmetricWith(rng, {8, 5, 2, 1e-9, 0, 0});
  ets_FloatMat work(a);
  ebs_FloatArr values;
  ets_FloatMat vectors;
  est_semiDefiniteEigenspace(work, values, vectors, 0, -1, 3);
  ASSERT_EQ(values.size(), 6);
  ASSERT_EQ(vectors.height(), 6);
  for (int32 i = 3; i < 6; ++i) EXPECT_LT(values[i], 1e-5f) << i;
  EXPECT_LT(rowOrthonormalityError(vectors), 1e-5);
  EXPECT_LT(eigenResidual(a, values, vectors), 1e-4);
  // The non-const form leaves the band.
  for (int32 r = 0; r < 6; ++r) {
    for (int32 c = r + 2; c < 6; ++c) EXPECT_EQ(work[r][c], 0.0f);
  }
}

TEST(EigenspaceTest, DriversClampSortAndSelect) {
  const ets_FloatMat a = matOf({{3, 0, 0}, {0, -5, 0}, {0, 0, 1}});
  ebs_FloatArr values;
  ets_FloatMat vectors;
  est_semiDefiniteEigenspace(a, values, vectors, 0, -1);
  ASSERT_EQ(values.size(), 3);
  EXPECT_FLOAT_EQ(values[0], 3);
  EXPECT_FLOAT_EQ(values[1], 1);
  EXPECT_EQ(values[2], 0);  // -5 reported as 0

  est_symmetricEigenspace(a, values, vectors, 0, -1);
  ASSERT_EQ(values.size(), 3);
  EXPECT_FLOAT_EQ(values[0], -5);
  EXPECT_FLOAT_EQ(values[1], 3);
  EXPECT_FLOAT_EQ(values[2], 1);
  EXPECT_LT(eigenResidual(a, values, vectors), 1e-5);

  est_eigenvalues(a, values);
  ASSERT_EQ(values.size(), 3);
  EXPECT_FLOAT_EQ(values[0], -5);
  EXPECT_FLOAT_EQ(values[2], 1);

  // From the third on: the three smallest of five.
  const ets_FloatMat five = matOf({{9, 0, 0, 0, 0}, {0, 7, 0, 0, 0}, {0, 0, 5, 0, 0}, {0, 0, 0, 3, 0}, {0, 0, 0, 0, 1}});
  est_semiDefiniteEigenspace(five, values, vectors, 2, -1);
  ASSERT_EQ(values.size(), 3);
  ASSERT_EQ(vectors.height(), 3);
  EXPECT_FLOAT_EQ(values[0], 5);
  EXPECT_FLOAT_EQ(values[1], 3);
  EXPECT_FLOAT_EQ(values[2], 1);
  EXPECT_LT(eigenResidual(five, values, vectors), 1e-5);
  // A count below -1 is refused by the values' array, and refused before
  // the matrix is reduced or the values are written.
  for (int32 count : {-2, INT32_MIN}) {
    SCOPED_TRACE(count);
    for (bool semiDefinite : {true, false}) {
      ets_FloatMat work(a);
      ebs_FloatArr kept(values);
      const std::string error = fa_test::errorOf([&] {
        if (semiDefinite) est_semiDefiniteEigenspace(work, kept, vectors, 0, count, 0);
        if (!semiDefinite) est_symmetricEigenspace(work, kept, vectors, 0, count);
      });
      EXPECT_EQ(error, "ert_RangeError void ert_TmplArr<Type>::size( int32 sizeA ): negative size " +
                           std::to_string(count));
      EXPECT_TRUE(work == a);
      EXPECT_TRUE(kept == values);
    }
  }
  est_semiDefiniteEigenspace(five, values, vectors, 1, 2);
  ASSERT_EQ(values.size(), 2);
  EXPECT_FLOAT_EQ(values[0], 7);
  EXPECT_FLOAT_EQ(values[1], 5);
  // A first index past the end selects nothing.
  est_semiDefiniteEigenspace(five, values, vectors, 9, -1);
  EXPECT_EQ(values.size(), 0);
  EXPECT_EQ(vectors.height(), 0);
}

TEST(EigenspaceTest, ZeroMatrixGetsAnOrthonormalBasis) {
  ebs_FloatArr values;
  ets_FloatMat vectors;
  est_semiDefiniteEigenspace(ets_FloatMat(matOf({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}})), values, vectors, 0, -1);
  ASSERT_EQ(values.size(), 3);
  for (int32 i = 0; i < 3; ++i) EXPECT_EQ(values[i], 0.0f);
  ASSERT_EQ(vectors.height(), 3);
  EXPECT_LT(rowOrthonormalityError(vectors), 1e-5);
}

TEST(EigenspaceTest, OneByOneAndEmptyMatrices) {
  ebs_FloatArr values;
  ets_FloatMat vectors;
  est_semiDefiniteEigenspace(matOf({{2.5f}}), values, vectors, 0, -1);
  ASSERT_EQ(values.size(), 1);
  EXPECT_EQ(values[0], 2.5f);
  ASSERT_EQ(vectors.height(), 1);
  EXPECT_EQ(vectors[0][0], 1.0f);
  est_symmetricEigenspace(ets_FloatMat(), values, vectors, 0, -1);
  EXPECT_EQ(values.size(), 0);
  EXPECT_EQ(vectors.height(), 0);
}

// Finite entries from about 1e19 on, or of about 1e-22 to 1e-19, took the
// reduction's float steps out of the range: values and vectors came out NaN.
// Entries below about 1e-12 left refined eigenvalues under 1e-20, reported
// as 1e-20 with wrong vectors. A power of two times the matrix has the same
// eigenvectors and its eigenvalues scaled alike.
TEST(EigenspaceTest, EntriesFarFromOneDecomposeLikeUnitOnes) {
  const ets_FloatMat a = matOf({{3, 1, 0.5f}, {1, -2, 0.25f}, {0.5f, 0.25f, 2}});
  const ets_FloatMat b = matOf({{4, 1, 0.5f}, {1, 3, 0.25f}, {0.5f, 0.25f, 2}});
  auto scaled = [](const ets_FloatMat& mA, int exponentA) {
    ets_FloatMat m(mA);
    for (int32 r = 0; r < m.height(); ++r) {
      for (int32 c = 0; c < m[r].size(); ++c) m[r][c] = std::ldexp(m[r][c], exponentA);
    }
    return m;
  };
  auto back = [](ebs_FloatArr valuesA, int exponentA) {
    for (int32 i = 0; i < valuesA.size(); ++i) valuesA[i] = std::ldexp(valuesA[i], -exponentA);
    return valuesA;
  };
  ebs_FloatArr small;
  est_eigenvalues(a, small);
  for (int exponent : {70, 100, 120, -70, -90, -120}) {
    SCOPED_TRACE(exponent);
    ebs_FloatArr values;
    ets_FloatMat vectors;
    est_symmetricEigenspace(scaled(a, exponent), values, vectors, 0, -1);
    ASSERT_EQ(values.size(), 3);
    EXPECT_LT(rowOrthonormalityError(vectors), 1e-5);
    EXPECT_LT(eigenResidual(a, back(values, exponent), vectors), 1e-4);

    // The non-const driver leaves the band of the matrix it was given.
    ets_FloatMat band = scaled(b, exponent);
    est_semiDefiniteEigenspace(band, values, vectors, 0, -1, 0);
    EXPECT_LT(eigenResidual(b, back(values, exponent), vectors), 1e-4);
    ebs_FloatArr bandValues;
    est_eigenvalues(band, bandValues);
    ebs_FloatArr sortedValues(values);
    sortedValues.sort(sortedValues, 1);
    for (int32 i = 0; i < 3; ++i) EXPECT_NEAR(sortedValues[i], bandValues[i], 1e-5 * std::ldexp(1.0, exponent)) << i;

    est_eigenvalues(scaled(a, exponent), values);
    values = back(values, exponent);
    ASSERT_EQ(values.size(), 3);
    for (int32 i = 0; i < 3; ++i) EXPECT_NEAR(small[i], values[i], 1e-5) << i;
  }
}

// Shapes the band, reduction and vector routines would have read past: a
// matrix of fewer rows than columns or with a short row, a right-hand side
// or vector longer than the band, vectors of other sizes.
TEST(EigenspaceTest, ShapesTheRoutinesWouldReadPastAreRefused) {
  auto refuses = [](const std::function<void()>& callA, const char* textA) {
    return fa_test::errorOf(callA).find(textA) != std::string::npos;
  };
  auto ragged = [] {
    ets_FloatMat m = matOf({{2, 1, 0}, {1, 2, 1}, {0, 1, 2}});
    m[2].size(1);
    return m;
  };
  const ets_FloatMat wide = matOf({{2, 1, 0}, {1, 2, 1}});
  ebs_FloatArr band;
  band.size(3);
  band.fill(1);
  ebs_FloatArr values;
  ets_FloatMat vectors;
  fa_test::expectEachHoldsInChild({
      {"driver, 2 x 3", [&] {
         return refuses([&] { est_symmetricEigenspace(wide, values, vectors, 0, -1); }, "not 3 x 3");
       }},
      {"reduction, short row", [&] {
         ets_FloatMat m = ragged();
         return refuses([&] { est_tridiagonalize(m, nullptr); }, "not 3 x 3");
       }},
      {"band", [&] { return refuses([&] { est_tridiagonalBand(wide, values); }, "not 3 x 3"); }},
      {"eigenvalues", [&] { return refuses([&] { est_tridiagonalEigenvalues(wide, values); }, "not 3 x 3"); }},
      {"eigenvectors", [&] {
         return refuses([&] { est_tridiagonalEigenvectors(wide, band, vectors); }, "not 3 x 3");
       }},
      {"solve", [&] {
         ebs_DoubleArr factors, rhs, out;
         est_factorShiftedTridiagonal(band, factors, 0.0f);
         rhs.size(5);
         rhs.fill(1);
         return refuses([&] { est_solveShiftedTridiagonal(factors, rhs, out); }, "5 values for 2 factor rows");
       }},
      {"product", [&] {
         ebs_FloatArr v, out;
         v.size(5);
         v.fill(1);
         return refuses([&] { est_multiplyTridiagonal(band, v, out); }, "5 values for a band of 2 rows");
       }},
      {"orthonormalisation", [&] {
         ets_FloatVecArr arr(2);
         arr[0] = stat_test::vecOf({1});
         arr[1] = stat_test::vecOf({1, 2, 3, 4});
         return refuses([&] { est_orthonormalize(arr); }, "floatVecA.sizeE (1) != sizeE (4)");
       }},
  });
}

// Random spectra (clustered, repeated, indefinite, rank-deficient) against
// Eigen's self-adjoint solver in double on the same float entries.
TEST(EigenspaceTest, RandomMatricesAgreeWithEigen) {
  std::mt19937 rng(20261217);
  std::uniform_real_distribution<double> uniform(-10.0, 10.0);
  for (int32 n : {2, 3, 4, 5, 8, 13, 24, 40}) {
    for (int32 kind = 0; kind < 4; ++kind) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " kind=" << kind);
      std::vector<double> spectrum(n);
      for (int32 i = 0; i < n; ++i) {
        double v = uniform(rng);
        if (kind == 1) v = std::fabs(v) + 0.5;           // positive definite
        if (kind == 2) v = std::fabs(v) * (i % 3 != 0);  // rank-deficient
        if (kind == 3) v = i < n / 2 ? 4.0 : v;           // repeated
        spectrum[i] = v;
      }
      const ets_FloatMat a = symmetricWith(rng, spectrum);
      const std::vector<double> expected = stat_test::selfAdjointEigenvalues(a);
      double scale = 0;
      for (double e : expected) scale = std::max(scale, std::fabs(e));
      double tolerance = 2e-5 * scale * std::sqrt(static_cast<double>(n));

      ebs_FloatArr values;
      ets_FloatMat vectors;
      est_symmetricEigenspace(a, values, vectors, 0, -1);
      ASSERT_EQ(values.size(), n);
      ASSERT_EQ(vectors.height(), n);
      std::vector<double> got = doublesOf(values);
      std::sort(got.begin(), got.end());
      EXPECT_LT(maxAbsDiff(got, expected), tolerance);
      // Sorted before refinement: the refined values keep that order within
      // their accuracy.
      for (int32 i = 1; i < n; ++i) EXPECT_GE(std::fabs(values[i - 1]), std::fabs(values[i]) - tolerance);
      EXPECT_LT(rowOrthonormalityError(vectors), 1e-4);
      EXPECT_LT(eigenResidual(a, values, vectors), 10 * tolerance);

      // The semi-definite driver on the same vectors with the magnitudes of
      // the spectrum.
      std::vector<double> magnitudes(spectrum);
      for (double& m : magnitudes) m = std::fabs(m);
      ets_FloatMat psd = symmetricWith(rng, magnitudes);
      std::vector<double> psdExpected = stat_test::selfAdjointEigenvalues(psd);
      for (double& e : psdExpected) e = std::max(e, 0.0);
      est_semiDefiniteEigenspace(psd, values, vectors, 0, -1, 0);
      ASSERT_EQ(values.size(), n);
      ASSERT_EQ(vectors.height(), n);
      for (int32 i = 1; i < n; ++i) EXPECT_GE(values[i - 1], values[i] - tolerance);
      EXPECT_GE(values[n - 1], 0.0f);
      EXPECT_LT(rowOrthonormalityError(vectors), 1e-4);
      got = doublesOf(values);
      std::sort(got.begin(), got.end());
      EXPECT_LT(maxAbsDiff(got, psdExpected), tolerance);
    }
  }
}

TEST(EigenspaceTest, ResultsRepeatBitForBit) {
  std::mt19937 rng(3);
  const ets_FloatMat a = symmetricWith(rng, {6, 6, 3, 1, 0, 0, -2});
  ebs_FloatArr v1, v2;
  ets_FloatMat e1, e2;
  est_symmetricEigenspace(a, v1, e1, 0, -1);
  est_symmetricEigenspace(a, v2, e2, 0, -1);
  ASSERT_EQ(v1.size(), v2.size());
  EXPECT_EQ(std::memcmp(v1.data, v2.data, sizeof(float) * v1.size()), 0);
  for (int32 r = 0; r < e1.height(); ++r) EXPECT_EQ(std::memcmp(e1[r].data, e2[r].data, sizeof(float) * 7), 0);
}

}  // namespace
