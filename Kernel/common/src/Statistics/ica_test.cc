// Independent component analysis: the stored parameters and their exact
// labels, whitening shapes, the convergence bookkeeping of the iteration,
// recovery of known sources, the random subspace draw, and the refusals of
// data and subspaces the analysis cannot handle.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Statistics/ica.h"
#include "Kernel/common/src/Statistics/stat_test_util.h"
#include "Kernel/common/src/Statistics/statisticslib.h"

namespace {

using fa_test::errorOf;
using fa_test::formOf;
using stat_test::vecOf;

class IcaTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { est_init(); }
  fa_test::WarningLog log;
  std::vector<std::string>& warnings = log.texts;
};

int64 fixedClock() { return 1234567; }
int64 otherClock() { return 7654321; }

// Two independent non-Gaussian sources (a uniform and a square wave with
// noise) mixed into d = 2 or, with a third Laplacian source, d = 3.
ets_FloatVecArr mixedSources(int32 nA, int32 dA, std::vector<std::vector<double>>& sourcesA) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::exponential_distribution<double> expo(1.0);
  sourcesA.assign(static_cast<size_t>(dA), std::vector<double>(static_cast<size_t>(nA)));
  for (int32 t = 0; t < nA; ++t) {
    sourcesA[0][t] = uniform(rng);
    sourcesA[1][t] = ((t / 7) % 2 == 0 ? 1.0 : -1.0) + 0.05 * uniform(rng);
    if (dA > 2) sourcesA[2][t] = (uniform(rng) > 0 ? 1.0 : -1.0) * expo(rng);
  }
  const double mix[3][3] = {{1.0, 0.6, 0.3}, {0.4, 1.0, -0.5}, {-0.2, 0.7, 1.0}};
  ets_FloatVecArr data(nA);
  for (int32 t = 0; t < nA; ++t) {
    data[t].size(dA);
    for (int32 i = 0; i < dA; ++i) {
      double x = 3.0 * i;
      for (int32 j = 0; j < dA; ++j) x += mix[i][j] * sourcesA[j][t];
      data[t][i] = static_cast<float>(x);
    }
  }
  return data;
}

double correlation(const std::vector<double>& aA, const std::vector<double>& bA) {
  double n = static_cast<double>(aA.size()), sa = 0, sb = 0;
  for (size_t i = 0; i < aA.size(); ++i) {
    sa += aA[i];
    sb += bA[i];
  }
  double ma = sa / n, mb = sb / n, ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < aA.size(); ++i) {
    ab += (aA[i] - ma) * (bA[i] - mb);
    aa += (aA[i] - ma) * (aA[i] - ma);
    bb += (bA[i] - mb) * (bA[i] - mb);
  }
  return ab / std::sqrt(aa * bb);
}

ets_FloatVecArr gaussianData(int32 nA, int32 dA, unsigned seedA) {
  std::mt19937 rng(seedA);
  std::normal_distribution<double> normal(0.0, 1.0);
  ets_FloatVecArr data(nA);
  for (int32 t = 0; t < nA; ++t) {
    data[t].size(dA);
    for (int32 i = 0; i < dA; ++i) data[t][i] = static_cast<float>(normal(rng) * (1.0 + i));
  }
  return data;
}

TEST_F(IcaTest, StoredFormHoldsTheSixParametersWithTheirPadding) {
  est_ICA ica;
  const std::string text =
      "est_ICA 1.00\n"
      "number of basis retained = -1\n"
      "number of ICA =            -1\n"
      "method =                   1\n"
      "maximum number of iterations per try = 500\n"
      "maximum number of tries =  5\n"
      "epsilon =\t\t\t\t\t0.0001\n";
  EXPECT_EQ(text, formOf(ica));

  est_ICA read;
  read.readFromString("est_ICA 1.00\nnumber of basis retained =3\nnumber of ICA =    2\nmethod = 0\n"
                      "maximum number of iterations per try = 40\nmaximum number of tries =  7\n"
                      "epsilon =\t\t\t\t\t0.5\n");
  EXPECT_EQ(3, read.basisRetainedE);
  EXPECT_EQ(2, read.icaCountE);
  EXPECT_EQ(0, read.methodE);
  EXPECT_EQ(40, read.maxIterationsE);
  EXPECT_EQ(7, read.maxTriesE);
  EXPECT_EQ(0.5f, read.epsilonE);

  // The last three labels are matched with the writer's padding.
  std::string shortPadding = text;
  shortPadding.replace(shortPadding.find("tries =  5"), 10, "tries = 5");
  est_ICA refused;
  refused.methodE = 2;
  EXPECT_NE("(no error)", errorOf([&] { refused.readFromString(shortPadding.c_str()); }));
  EXPECT_EQ(2, refused.methodE);
  EXPECT_NE("(no error)", errorOf([&] { refused.readFromString("est_ICA 1.01\n"); }));

  esm_OutMemStream out(esm_IO_BINARY);
  read.write(out);
  est_ICA binary;
  esm_InMemStream in(out.data(), out.size(), esm_IO_BINARY);
  binary.read(in);
  EXPECT_EQ(formOf(read), formOf(binary));
}

TEST_F(IcaTest, CopiesTakeTheParametersButNoResults) {
  est_ICA ica;
  ica.methodE = 2;
  int32 iterations = -3;
  float deviation = -4;
  ica.analyze(gaussianData(20, 3, 1), iterations, deviation, false);
  est_ICA copy(ica);
  EXPECT_EQ(2, copy.methodE);
  EXPECT_FALSE(copy.whitenedE);
  EXPECT_EQ(0, copy.whitenMatE.height());
  ebs_ObjectPtr clone(ica.clone());
  EXPECT_EQ(formOf(ica), formOf(*clone));
  EXPECT_EQ(0, static_cast<est_ICA&>(*clone).icaBasisMatE.height());
  ica.free();
  EXPECT_EQ(0, ica.avgVecE.size());
  EXPECT_TRUE(ica.whitenedE);
  ets_FloatVec other = vecOf({1});
  EXPECT_EQ("ert_Error ebs_Object& est_ICA::operator=( const ebs_Object& objectA ) : cannot convert class 'ets_FloatVec&' "
            "into 'est_ICA&'",
            errorOf([&] { ica = static_cast<const ebs_Object&>(other); }));
}

TEST_F(IcaTest, WhiteningKeepsTheLeadingAxes) {
  est_ICA ica;
  ets_FloatVecArr data = gaussianData(40, 5, 2);
  int32 iterations = -3;
  float deviation = -4;
  ica.analyze(data, iterations, deviation, false);
  EXPECT_EQ(-3, iterations);
  EXPECT_EQ(-4, deviation);
  EXPECT_TRUE(ica.icaBasisMatE == ica.whitenMatE);
  ASSERT_EQ(5, ica.whitenMatE.height());
  // Whitened samples have unit covariance; eigenvalues descend.
  for (int32 i = 0; i < 5; ++i) {
    if (i > 0) {
      EXPECT_GE(ica.eigenValueVecE[i - 1], ica.eigenValueVecE[i]);
    }
    for (int32 j = 0; j < 5; ++j) {
      double s = 0;
      for (int32 t = 0; t < 40; ++t) s += ica.whiteDataMatE[i][t] * ica.whiteDataMatE[j][t];
      EXPECT_NEAR(i == j ? 1.0 : 0.0, s / 39, 1e-4) << i << "," << j;
    }
  }

  ica.basisRetainedE = 2;
  ica.setClock(fixedClock);
  ica.analyze(data, iterations, deviation, true);
  EXPECT_EQ(2, ica.whitenMatE.height());
  EXPECT_EQ(5, ica.whitenMatE.width());
  EXPECT_EQ(2, ica.whiteDataMatE.height());
  EXPECT_EQ(40, ica.whiteDataMatE.width());
  EXPECT_EQ(2, ica.unmixMatE.height());
  EXPECT_EQ(2, ica.unmixMatE.width());
  EXPECT_EQ(2, ica.icaBasisMatE.height());

  // More axes than the data have: the column assignment refuses.
  ica.basisRetainedE = 6;
  EXPECT_NE("(no error)", errorOf([&] { ica.analyze(data, iterations, deviation, false); }));
}

TEST_F(IcaTest, ConvergenceBookkeeping) {
  ets_FloatVecArr data = gaussianData(30, 3, 3);
  est_ICA ica;
  ica.setClock(fixedClock);
  int32 iterations = -1;
  float deviation = -1;
  // The first iteration of a try compares with a zero matrix: delta 1.
  ica.epsilonE = 2;
  ica.analyze(data, iterations, deviation, true);
  EXPECT_EQ(1, iterations);
  EXPECT_EQ(1.0f, deviation);
  EXPECT_TRUE(warnings.empty());

  ica.epsilonE = 0.0001f;
  ica.maxTriesE = 0;
  iterations = -1;
  ica.analyze(data, iterations, deviation, true);
  EXPECT_EQ(-1, iterations);
  ASSERT_EQ(1u, warnings.size());
  EXPECT_EQ("est_ICA::analyze:no convergence, ICA basis set to whiten matrix\n", warnings[0]);
  EXPECT_TRUE(ica.icaBasisMatE == ica.whitenMatE);

  ica.maxTriesE = 5;
  ica.methodE = 3;
  ets_FloatMat basis = ica.icaBasisMatE;
  EXPECT_EQ("ert_Error void est_ICA::fixedPointICA() const:\nunknown contrast function specificed",
            errorOf([&] { ica.analyze(data, iterations, deviation, true); }));
  EXPECT_TRUE(basis == ica.icaBasisMatE);

  // Fewer components than axes: converges, then the inverse refuses.
  ica.methodE = 1;
  ica.icaCountE = 2;
  ica.epsilonE = 2;
  EXPECT_NE(std::string::npos,
            errorOf([&] { ica.analyze(data, iterations, deviation, true); }).find("not a square matrix"));
}

TEST_F(IcaTest, EveryContrastRecoversKnownSources) {
  for (int32 d : {2, 3}) {
    std::vector<std::vector<double>> sources;
    ets_FloatVecArr data = mixedSources(400, d, sources);
    for (int32 method : {0, 1, 2}) {
      est_ICA ica;
      ica.setClock(fixedClock);
      ica.methodE = method;
      int32 iterations = 0;
      float deviation = 1;
      ica.analyze(data, iterations, deviation, true);
      ASSERT_TRUE(warnings.empty()) << d << " " << method;
      EXPECT_LT(deviation, ica.epsilonE);
      // Each source matches one component (up to sign and scale).
      for (int32 j = 0; j < d; ++j) {
        double best = 0;
        for (int32 c = 0; c < d; ++c) {
          std::vector<double> component(400);
          for (int32 t = 0; t < 400; ++t) {
            ets_FloatVec centred = data[t] - ica.avgVecE;
            component[t] = ebs_dot(ica.icaBasisMatE[c].data, centred.data, d);
          }
          best = std::max(best, std::fabs(correlation(component, sources[j])));
        }
        EXPECT_GT(best, 0.95) << "d " << d << " method " << method << " source " << j;
      }
    }
  }
}

TEST_F(IcaTest, TheClockSeedsEachTry) {
  std::vector<std::vector<double>> sources;
  ets_FloatVecArr data = mixedSources(200, 3, sources);
  auto unmixWith = [&](est_CalendarClock clockA) {
    est_ICA ica;
    ica.setClock(clockA);
    ica.maxIterationsE = 2;
    ica.maxTriesE = 1;
    int32 iterations = 0;
    float deviation = 0;
    ica.analyze(data, iterations, deviation, true);
    return ica.unmixMatE;
  };
  EXPECT_TRUE(unmixWith(fixedClock) == unmixWith(fixedClock));
  EXPECT_FALSE(unmixWith(fixedClock) == unmixWith(otherClock));
}

TEST_F(IcaTest, ColumnHelpersWorkInPlace) {
  std::mt19937 rng(4);
  ets_FloatMat a = stat_test::randomMat(rng, 5, 3);
  ets_FloatMat q(a);
  est_ICA::orthonormalizeColumns(q, q);
  ets_FloatMat d(a);
  est_ICA::decorrelateColumns(d, d);
  for (const ets_FloatMat* m : {&q, &d}) {
    ets_FloatMat g = m->transposed() * *m;
    for (int32 i = 0; i < 3; ++i) {
      for (int32 j = 0; j < 3; ++j) EXPECT_NEAR(i == j ? 1.0f : 0.0f, g[i][j], 2e-5f);
    }
  }
  // Gram-Schmidt keeps the first direction; symmetric decorrelation gives
  // A^T out symmetric positive definite (out = A (A^T A)^(-1/2)).
  for (int32 r = 0; r < 5; ++r) EXPECT_NEAR(a[r][0] / std::sqrt(a.column(0).sqrSum()), q[r][0], 1e-6f);
  ets_FloatMat s = a.transposed() * d;
  for (int32 i = 0; i < 3; ++i) {
    EXPECT_GT(s[i][i], 0.0f);
    for (int32 j = 0; j < 3; ++j) EXPECT_NEAR(s[i][j], s[j][i], 1e-5f);
  }
}

// Dependent columns (a zero one, two equal ones) have a singular value of
// 0, whose infinite factor made every element of the decorrelation NaN: the
// independent part is decorrelated, the rest stays zero.
TEST_F(IcaTest, DecorrelationOfDependentColumnsIsFinite) {
  for (float second : {0.0f, 1.0f}) {
    SCOPED_TRACE(second);
    ets_FloatMat a;
    a.size(2, 3);
    a.fill(0.0f);
    a[0][0] = 2;
    a[0][1] = 2 * second;
    ets_FloatMat d;
    est_ICA::decorrelateColumns(a, d);
    for (int32 r = 0; r < 3; ++r) {
      for (int32 c = 0; c < 2; ++c) EXPECT_TRUE(std::isfinite(d[r][c])) << r << "," << c;
    }
  }
}

// Data that is one of the analysis' own matrices, or a mean that is one of
// the samples, was rewritten while it was read: the whitening came from the
// new matrix (or other rows of it), or the sizes stopped matching and a
// sound analysis was refused. Each gives what a copy of the data gives.
TEST_F(IcaTest, DataThatIsItsOwnResultAnalysesLikeACopy) {
  struct Case {
    const char* name;
    int32 samples, dims;
    ets_FloatMat est_ICA::*own;
    bool subspace;
  } cases[] = {
      {"whitened data, square", 4, 4, &est_ICA::whiteDataMatE, false},
      {"whitened data, 6 samples of 3", 6, 3, &est_ICA::whiteDataMatE, false},
      {"eigenvectors", 6, 3, &est_ICA::eigenVectorMatE, false},
      {"kept whitening, random subspace", 6, 5, &est_ICA::whitenMatE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    est_ICA ica;
    ica.setClock(fixedClock);
    int32 iterations = 0;
    float deviation = 0;
    ica.analyze(gaussianData(c.samples, c.dims, 1), iterations, deviation, false);
    est_ICA other(ica);
    other.setClock(fixedClock);
    other.whitenedE = ica.whitenedE;
    other.avgVecE = ica.avgVecE;
    other.whitenMatE = ica.whitenMatE;
    const ets_FloatMat copy(ica.*c.own);
    float seed = 0.3f, otherSeed = 0.3f;
    if (c.subspace) {
      ica.basisRetainedE = other.basisRetainedE = 2;
      other.analyzeRandomSubSpace(copy, iterations, deviation, otherSeed, false);
      ica.analyzeRandomSubSpace(ica.*c.own, iterations, deviation, seed, false);
    } else {
      other.analyze(copy, iterations, deviation, false);
      EXPECT_EQ(errorOf([&] { ica.analyze(ica.*c.own, iterations, deviation, false); }), "(no error)");
    }
    EXPECT_TRUE(ica.whiteDataMatE == other.whiteDataMatE);
    EXPECT_TRUE(ica.icaBasisMatE == other.icaBasisMatE);
  }
  ets_FloatVecArr data = gaussianData(4, 3, 2);
  const ets_FloatVecArr copy(data);
  ets_FloatVec mean, values, otherMean, otherValues;
  ets_FloatMat vectors, otherVectors;
  est_ICA().principalComponents(copy, otherMean, otherValues, otherVectors);
  est_ICA().principalComponents(data, data[0], values, vectors);
  EXPECT_TRUE(values == otherValues);
  EXPECT_TRUE(data[0] == otherMean);
}

TEST_F(IcaTest, RandomSubspaceDrawsDistinctLeadingAxes) {
  ets_FloatVecArr data = gaussianData(50, 10, 5);
  est_ICA ica;
  ica.basisRetainedE = 3;
  int32 iterations = 0;
  float deviation = 0;
  float seed = 0.25f;
  ica.analyzeRandomSubSpace(data, iterations, deviation, seed, false);
  EXPECT_NE(0.25f, seed);
  ASSERT_EQ(10, ica.whitenMatE.height());  // the full whitening is back
  ASSERT_EQ(3, ica.icaBasisMatE.height());
  ASSERT_EQ(3, ica.whiteDataMatE.height());
  std::vector<int32> chosen;
  for (int32 i = 0; i < 3; ++i) {
    int32 found = -1;
    for (int32 q = 0; q < 10; ++q) {
      if (ica.icaBasisMatE[i] == ica.whitenMatE[q]) found = q;
    }
    ASSERT_GE(found, 0);
    EXPECT_LE(found, 7);
    for (int32 c : chosen) EXPECT_NE(c, found);
    chosen.push_back(found);
  }
  ets_FloatMat first = ica.icaBasisMatE;
  float again = 0.25f;
  ica.analyzeRandomSubSpace(data, iterations, deviation, again, false);
  EXPECT_TRUE(first == ica.icaBasisMatE);
  EXPECT_EQ(seed, again);
}

TEST_F(IcaTest, RefusesWhatTheAnalysisCannotHandle) {
  est_ICA ica;
  int32 iterations = 0;
  float deviation = 0;
  float seed = 0.5f;
  ets_FloatVecArr one = gaussianData(1, 3, 6);
  ets_FloatVecArr ragged = gaussianData(4, 3, 6);
  ragged[2] = vecOf({1, 2});
  ets_FloatVecArr empty;
  for (const ets_FloatVecArr* data : {&one, &ragged, &empty}) {
    EXPECT_NE("(no error)", errorOf([&] { ica.analyze(*data, iterations, deviation, false); }));
    EXPECT_NE("(no error)",
              errorOf([&] { ica.analyzeRandomSubSpace(*data, iterations, deviation, seed, false); }));
  }
  EXPECT_NE(std::string::npos,
            errorOf([&] { ica.analyze(ragged, iterations, deviation, false); }).find("sample 2 has 2 elements"));
  EXPECT_FALSE(ica.whitenedE);

  // All d axes (the default) cannot be drawn, nor more than one for d <= 3.
  ets_FloatVecArr data = gaussianData(20, 5, 7);
  EXPECT_NE(std::string::npos, errorOf([&] { ica.analyzeRandomSubSpace(data, iterations, deviation, seed, false); })
                                   .find("5 axes asked for, at most 3 of 5 can be drawn"));
  EXPECT_FALSE(ica.whitenedE);
  ets_FloatVecArr small = gaussianData(20, 2, 7);
  ica.basisRetainedE = 1;
  ica.analyzeRandomSubSpace(small, iterations, deviation, seed, false);
  EXPECT_EQ(1, ica.icaBasisMatE.height());

  // A kept whitening of fewer axes (or freed) is no full whitening.
  est_ICA kept;
  kept.basisRetainedE = 2;
  kept.analyze(data, iterations, deviation, false);
  EXPECT_NE(std::string::npos, errorOf([&] { kept.analyzeRandomSubSpace(data, iterations, deviation, seed, false); })
                                   .find("the kept whitening has 2 rows"));
  kept.free();
  EXPECT_NE("(no error)", errorOf([&] { kept.analyzeRandomSubSpace(data, iterations, deviation, seed, false); }));
}

// Stored counts the analysis cannot use are refused before anything is
// sized or iterated: more kept axes than the data have (2147483647 sized
// that many rows), more components than kept axes (NaN directions), and
// more than 1,000,000 iterations in all (each row would converge at once,
// but an epsilon of NaN runs them all).
TEST_F(IcaTest, RefusesStoredCountsBeyondTheData) {
  struct Row {
    const char* name;
    int32 basisRetained, icaCount, maxIterations, maxTries;
    const char* error;
  };
  const Row rows[] = {
      {"kept axes", 2147483647, -1, 500, 5, "colA.size() '3' and height() '2147483647' differ"},
      {"components", -1, 4, 500, 5, "4 components asked for, the whitening keeps 3 axes"},
      {"iterations", -1, -1, 2147483647, 2147483647, "2147483647 iterations per try times 2147483647 tries"},
      {"in all", -1, -1, 1000, 1001, "1000 iterations per try times 1001 tries exceed 1000000"},
  };
  std::vector<fa_test::ChildRow> children;
  for (const Row& row : rows) {
    children.push_back({row.name, [row] {
                          ets_FloatVecArr data = gaussianData(20, 3, 8);
                          est_ICA ica;
                          ica.setClock(fixedClock);
                          ica.basisRetainedE = row.basisRetained;
                          ica.icaCountE = row.icaCount;
                          ica.maxIterationsE = row.maxIterations;
                          ica.maxTriesE = row.maxTries;
                          ica.epsilonE = 2;
                          int32 iterations = 0;
                          float deviation = 0;
                          return errorOf([&] { ica.analyze(data, iterations, deviation, true); }).find(row.error) !=
                                 std::string::npos;
                        }});
  }
  fa_test::expectEachHoldsInChild(children);
}

// A covariance eigenvalue of 0 (constant data, or a constant coordinate)
// keeps its zero whitening row: its infinite factor made every whitened
// value and the basis NaN.
TEST_F(IcaTest, ZeroVarianceAxesWhitenToZero) {
  for (float slope : {0.0f, 1.0f}) {
    SCOPED_TRACE(slope);
    ets_FloatVecArr data(6);
    for (int32 t = 0; t < 6; ++t) data[t] = vecOf({slope * static_cast<float>(t), 5});
    est_ICA ica;
    ica.setClock(fixedClock);
    int32 iterations = 0;
    float deviation = 0;
    ica.analyze(data, iterations, deviation, true);
    for (const ets_FloatMat* m : {&ica.whitenMatE, &ica.whiteDataMatE, &ica.icaBasisMatE}) {
      for (int32 r = 0; r < m->height(); ++r) {
        for (int32 c = 0; c < m->width(); ++c) EXPECT_TRUE(std::isfinite((*m)[r][c])) << r << "," << c;
      }
    }
  }
}

}  // namespace
