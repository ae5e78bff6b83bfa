// The Kalman filter base and its three filters: sizing, the initialisations
// and their size checks, element setters that refuse indices outside their
// member, the discrete model from the coefficient tables, the measurement
// noise block, assignment and comparison, the consistency report, the
// continuous-to-discrete conversions, the stored form and its refusals, and
// the filters' updates on cases with known answers (the numpy oracle on
// simulated tracks is in the cross-check).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Statistics/kalman.h"
#include "Kernel/common/src/Statistics/kalmanfilters.h"
#include "Kernel/common/src/Statistics/stat_test_util.h"
#include "Kernel/common/src/Statistics/statisticslib.h"

namespace {

using fa_test::errorOf;
using fa_test::formOf;
using stat_test::matOf;
using stat_test::vecOf;

class KalmanTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { est_init(); }
  fa_test::WarningLog log;
  std::vector<std::string>& warnings = log.texts;
};

// n x n table of vectors with the given values for every entry.
est_CoeffTable tableOf(int32 nA, std::initializer_list<float> valuesA) {
  est_CoeffTable t;
  est_sizeCoeffTable(t, nA, nA);
  for (int32 i = 0; i < nA; ++i) {
    for (int32 j = 0; j < nA; ++j) t[i][j] = vecOf(valuesA);
  }
  return t;
}

// A filter with P0 = diag(p), R = diag(r), identity transition, zero noise.
template <class Filter>
Filter diagonalFilter(std::initializer_list<float> pA, std::initializer_list<float> rA) {
  Filter f;
  int32 n = static_cast<int32>(pA.size());
  int32 m = static_cast<int32>(rA.size());
  f.systemClassE = 1;
  f.size(n, m, 0, 1, 1, 0);
  ets_FloatMat p0(n, n);
  p0.fill(0.0f);
  int32 i = 0;
  for (float p : pA) {
    p0[i][i] = p;
    f.setTransCoeff(i, i, 0, 1.0f);
    ++i;
  }
  i = 0;
  for (float r : rA) {
    f.setR(i, i, r);
    ++i;
  }
  f.transJacobianE.setIdentity(n);
  ets_FloatVec x;
  x.size(n);
  x.fill(0.0f);
  EXPECT_TRUE(f.init(x, p0));
  return f;
}

ets_FloatVec unit(int32 nA, int32 jA) {
  ets_FloatVec e;
  e.size(nA);
  e.fill(0.0f);
  e[jA] = 1.0f;
  return e;
}

TEST_F(KalmanTest, SizingAndTheSmallInitialisations) {
  est_KalmanReg f;
  EXPECT_EQ(0, f.stateDimE);
  EXPECT_EQ(0, f.systemClassE);
  EXPECT_TRUE(f.modelOutdatedE && f.mexNoiseCovChangedE && f.initStateCovChangedE);
  f.cmpDiscreteModel();
  EXPECT_FALSE(f.modelOutdatedE);

  f.size(2, 3, 1, 2, 1, -1);
  EXPECT_EQ(3, f.transCoeffE[1][0].size());
  EXPECT_EQ(2, f.procNoiseCovCoeffE[0][1].size());
  EXPECT_EQ(2, f.statePredCoeffE.size());
  EXPECT_EQ(0, f.statePredCoeffE[0].size());
  EXPECT_EQ(3, f.mexJacobianE.height());
  EXPECT_EQ(2, f.mexJacobianE.width());
  EXPECT_EQ(1, f.controlInputE.width());
  EXPECT_EQ(2, f.controlInputE.height());
  EXPECT_FALSE(f.modelOutdatedE);  // sizing leaves the flag

  ets_FloatMat p0 = matOf({{4, 1}, {1, 2}});
  EXPECT_FALSE(f.init(vecOf({1, 2, 3}), p0));
  EXPECT_FALSE(f.init(vecOf({1, 2}), matOf({{1, 2, 3}, {4, 5, 6}})));
  EXPECT_EQ(0.0f, f.stateE[0]);
  f.initStateCovChangedE = false;
  EXPECT_TRUE(f.init(vecOf({1, 2}), p0));
  EXPECT_TRUE(f.initStateCovChangedE);
  EXPECT_TRUE(f.stateCovE == p0);
  f.stateCovE.fill(9);
  f.setState(1, 7);
  EXPECT_TRUE(f.init(vecOf({5, 6})));
  EXPECT_TRUE(f.stateCovE == p0);
  EXPECT_EQ(6.0f, f.stateE[1]);
  EXPECT_NE("(no error)", errorOf([&] { f.size(-1, 0, 0); }));
}

// The same steps under the names the filters' callers use: sizing with
// all six counts, the initial state and the filter's rebuild.
TEST_F(KalmanTest, SizingAndInitialStateUnderTheirOtherNames) {
  est_KalmanReg f;
  f.init(2, 1, 0, 2, 1, 0);
  EXPECT_EQ(2, f.stateDimE);
  EXPECT_EQ(3, f.transCoeffE[1][0].size());
  EXPECT_EQ(1, f.statePredCoeffE[0].size());
  const ets_FloatMat p0 = matOf({{4, 1}, {1, 2}});
  EXPECT_FALSE(f.setInitState(vecOf({1, 2, 3}), p0));
  f.initStateCovChangedE = false;
  EXPECT_TRUE(f.setInitState(vecOf({1, 2}), p0));
  EXPECT_TRUE(f.initStateCovChangedE);
  EXPECT_TRUE(f.stateCovE == p0);
  EXPECT_EQ(2.0f, f.stateE[1]);
  f.initFilter();  // nothing to rebuild for this filter
  EXPECT_TRUE(f.stateCovE == p0);
}

TEST_F(KalmanTest, FullInitialisationTakesVectorsOfExactlyTheOrder) {
  est_KalmanReg f;
  ets_FloatMat p0 = matOf({{1, 0}, {0, 1}});
  ets_FloatMat r = matOf({{0.5f}});
  ets_FloatMat b = matOf({{1}, {2}});
  // Vectors of order + 1 entries are refused at the first entry.
  EXPECT_FALSE(f.init(0, vecOf({1, 2}), p0, tableOf(2, {1, 2, 3}), tableOf(2, {1, 2}), 0.5, 2, 2, 0, r, b));
  EXPECT_TRUE(f.init(0, vecOf({1, 2}), p0, tableOf(2, {1, 2}), tableOf(2, {3, 4}), 0.5, 2, 2, 0, r, b));
  EXPECT_EQ(0.5f, f.dTE);
  EXPECT_TRUE(f.mexNoiseCovE == r);
  EXPECT_TRUE(f.controlInputE == b);
  EXPECT_EQ(1, f.mexDimE);
  EXPECT_EQ(1, f.controlDimE);
  f.cmpDiscreteModel();
  EXPECT_EQ(2.0f, f.transE[1][0]);  // 1 + 2 t
  EXPECT_EQ(5.0f, f.procNoiseCovE[0][1]);  // 3 + 4 t
  // Ragged or missized tables, a covariance of the wrong size, R without
  // m rows.
  est_CoeffTable ragged = tableOf(2, {1, 2});
  ragged[1].size(1);
  EXPECT_FALSE(f.init(0, vecOf({1, 2}), p0, ragged, tableOf(2, {3, 4}), 0.5, 2, 2, 0, r, b));
  EXPECT_FALSE(f.init(0, vecOf({1, 2}), matOf({{1}}), tableOf(2, {1, 2}), tableOf(2, {3, 4}), 0.5, 2, 2, 0, r, b));
  EXPECT_FALSE(
      f.init(0, vecOf({1, 2}), p0, tableOf(2, {1, 2}), tableOf(2, {3, 4}), 0.5, 2, 2, 0, matOf({{1, 2}}), b));
  f.updatePhaseE = 2;
  EXPECT_TRUE(f.init(2, vecOf({1, 2}), p0, tableOf(2, {1}), tableOf(2, {3}), 0.25, 1, 1, 0, 2, 0));
  EXPECT_EQ(0, f.updatePhaseE);
  EXPECT_EQ(2, f.mexNoiseCovE.height());
  EXPECT_EQ(0.0f, f.mexNoiseCovE[1][1]);
}

// A full initialisation from the filter's own members (a re-start from the
// present estimate and model) or from a row of one: the sizing that starts
// it cleared or moved them before they were read, so the state and the
// covariance came back zero, the tables were refused, or a row was read
// after its storage was freed.
TEST_F(KalmanTest, FullInitialisationFromTheFiltersOwnMembers) {
  ets_FloatMat p0 = matOf({{2, 0}, {0, 3}});
  auto started = [&] {
    est_KalmanReg f;
    EXPECT_TRUE(f.init(0, vecOf({1, 2}), p0, tableOf(2, {1, 2}), tableOf(2, {3, 4}), 0.5, 2, 2, 0, matOf({{0.5f}}),
                       matOf({{1}, {2}})));
    f.stateCovE = matOf({{4, 1}, {1, 5}});
    return f;
  };
  fa_test::expectEachHoldsInChild({
      {"present estimate, model, R and B", [&] {
         est_KalmanReg f = started();
         est_KalmanReg expected = started();
         bool ok = f.init(0, f.stateE, f.stateCovE, f.transCoeffE, f.procNoiseCovCoeffE, 0.5, 2, 2, 0, f.mexNoiseCovE,
                          f.controlInputE);
         return ok && f.stateE == expected.stateE && f.initStateCovE == expected.stateCovE &&
                f.stateCovE == expected.stateCovE && f.transCoeffE[1][0] == expected.transCoeffE[1][0] &&
                f.procNoiseCovCoeffE[0][1] == expected.procNoiseCovCoeffE[0][1] &&
                f.mexNoiseCovE == expected.mexNoiseCovE && f.controlInputE == expected.controlInputE;
       }},
      {"the variant with m and l", [&] {
         est_KalmanReg f = started();
         bool ok = f.init(1, f.stateE, f.initStateCovE, f.transCoeffE, f.procNoiseCovCoeffE, 0.5, 2, 2, 0, 1, 1);
         return ok && f.stateE == vecOf({1, 2}) && f.stateCovE == p0 && f.transCoeffE[1][1] == vecOf({1, 2});
       }},
      {"a row of a member whose rows move", [&] {
         est_KalmanReg f = started();
         f.mexJacobianE[0] = vecOf({7, 8});
         bool ok = f.init(0, f.mexJacobianE[0], p0, tableOf(2, {1, 2}), tableOf(2, {3, 4}), 0.5, 2, 2, 0,
                          matOf({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), matOf({{1}, {2}}));
         return ok && f.stateE == vecOf({7, 8});
       }},
  });
}

TEST_F(KalmanTest, SettersRefuseIndicesOutsideTheirMember) {
  est_KalmanReg f;
  f.size(2, 1, 1, 1, 1, 1);
  struct Case {
    const char* name;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"setState", [&] { f.setState(2, 1); }},
      {"setTrans", [&] { f.setTrans(0, -1, 1); }},
      {"setControlInput", [&] { f.setControlInput(0, 1, 1); }},
      {"setProcNoiseCov", [&] { f.setProcNoiseCov(2, 0, 1); }},
      {"setInitStateCov", [&] { f.setInitStateCov(1, 2, 1); }},
      {"setR", [&] { f.setR(1, 0, 1); }},
      {"setTransCoeff", [&] { f.setTransCoeff(0, 0, 2, 1); }},
      {"setProcNoiseCovCoeff", [&] { f.setProcNoiseCovCoeff(-1, 0, 0, 1); }},
  };
  for (const Case& c : cases) {
    EXPECT_NE(std::string::npos, errorOf(c.call).find(std::string("est_Kalman::") + c.name)) << c.name;
  }
  f.setTransCoeff(1, 1, 1, 3);
  EXPECT_EQ(3.0f, f.transCoeffE[1][1][1]);

  // By power: k beyond the vectors is refused at the first entry.
  EXPECT_FALSE(f.setTransCoeff(2, matOf({{5, 5}, {5, 5}})));
  EXPECT_EQ(0.0f, f.transCoeffE[0][0][1]);
  EXPECT_FALSE(f.setTransCoeff(0, matOf({{5, 5}})));
  EXPECT_TRUE(f.setProcNoiseCovCoeff(1, matOf({{1, 2}, {3, 4}})));
  EXPECT_EQ(3.0f, f.procNoiseCovCoeffE[1][0][1]);
  EXPECT_FALSE(f.setStatePredCoeff(0, vecOf({1})));
  EXPECT_FALSE(f.setStatePredCoeff(2, vecOf({1, 2})));
  EXPECT_TRUE(f.setStatePredCoeff(1, vecOf({1, 2})));
  f.systemClassE = 3;
  f.predictStateFromCoeff(2);
  EXPECT_EQ(4.0f, f.stateE[1]);  // 0 + 2 * 2
}

// Setters given a row of the member they write: the row was read after the
// first entries had been written into it, so later entries took the new
// values in place of the given ones.
TEST_F(KalmanTest, SettersGivenARowOfTheMemberTheyWrite) {
  struct Case {
    const char* shown;
    std::function<bool()> holds;
  } cases[] = {
      {"setStatePredCoeff", [] {
         est_KalmanReg f;
         f.size(2, 1, 0, 1, 1, 1);
         f.statePredCoeffE[0] = vecOf({1, 2});
         bool ok = f.setStatePredCoeff(1, f.statePredCoeffE[0]);
         return ok && f.statePredCoeffE[0] == vecOf({1, 1}) && f.statePredCoeffE[1] == vecOf({0, 2});
       }},
      {"setAbsMex, values and Jacobian of the regression filter", [] {
         est_KalmanReg f;
         f.size(2, 3, 0, 1, 1, 0);
         f.setAbsMex(5.0f, vecOf({0, 0}));
         f.mexResidualE = vecOf({1, 2, 0});
         f.mexJacobianE = matOf({{1, 0}, {0, 1}, {1, 1}});
         f.setAbsMex(f.mexResidualE, f.mexJacobianE);
         return f.mexCountE == 3 && f.mexResidualE == vecOf({1, 1, 2}) && f.mexJacobianE[1] == vecOf({1, 0}) &&
                f.mexJacobianE[2] == vecOf({0, 1});
       }},
      {"setAbsMex, values of the sequential filter", [] {
         est_KalmanSeq f;
         f.size(2, 3, 0, 1, 1, 0);
         f.setAbsMex(5.0f, vecOf({0, 0}));
         f.mexE = vecOf({1, 2, 0});
         f.setAbsMex(f.mexE, matOf({{1, 0}, {0, 1}, {1, 1}}));
         return f.mexCountE == 3 && f.mexE == vecOf({1, 1, 2});
       }},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.holds()) << c.shown;
}

TEST_F(KalmanTest, MeasurementNoiseBlockShrinksAndComesBack) {
  est_KalmanReg f;
  f.size(1, 3, 0);
  for (int32 i = 0; i < 3; ++i) f.setR(i, i, static_cast<float>(i + 1));
  f.mexNoiseCovChangedE = false;
  f.resizeMexNoiseCov(3);
  EXPECT_TRUE(f.mexNoiseCovChangedE);
  EXPECT_EQ("ert_Error void est_Kalman::resizeMexNoiseCov( int32 ) : can't blow up the measurement matrix to a size "
            "greater than the intial size.",
            errorOf([&] { f.resizeMexNoiseCov(4); }));
  f.resizeMexNoiseCov(1);
  EXPECT_EQ(1, f.mexNoiseCovE.height());
  // A setter reaches every element below m again.
  f.setR(0, 1, 9);
  EXPECT_EQ(3, f.mexNoiseCovE.height());
  EXPECT_EQ(3.0f, f.mexNoiseCovE[2][2]);
  EXPECT_EQ(9.0f, f.mexNoiseCovE[0][1]);
}

TEST_F(KalmanTest, AssignmentAndComparison) {
  est_KalmanReg a = diagonalFilter<est_KalmanReg>({2, 3}, {1});
  a.lastMexCountE = 4;
  a.contTransE = matOf({{1}});
  est_KalmanReg b;
  b.lastMexCountE = 7;
  b.transJacobianE = matOf({{5}});
  b = a;
  EXPECT_EQ(formOf(a), formOf(b));
  EXPECT_EQ(7, b.lastMexCountE);
  EXPECT_EQ(0, b.contTransE.height());
  EXPECT_EQ(5.0f, b.transJacobianE[0][0]);
  est_KalmanSeq seq;
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == seq);
  EXPECT_EQ("ert_Error ebs_Object& est_KalmanReg::operator=( const ebs_Object& objectA ): cannot convert class "
            "'est_KalmanSeq&' into 'est_KalmanReg&'",
            errorOf([&] { static_cast<est_Kalman&>(b) = static_cast<const est_Kalman&>(seq); }));
  EXPECT_EQ(2, b.stateDimE);
  EXPECT_NE(std::string::npos, errorOf([&] { est_KalmanSRIF s(a); }).find("est_KalmanSRIF::operator="));
}

TEST_F(KalmanTest, ConsistencyReport) {
  est_KalmanReg f;
  f.size(2, 1, 0);
  f.stateCovE = matOf({{1, 5}, {2, 1}});
  f.procNoiseCovE = matOf({{1, 0}, {0, NAN}});
  auto report = [&](int32 modeA) {
    esm_OutMemStream out(esm_IO_ASCII);
    f.checkConsistency(modeA, 1.0f, out);
    return fa_test::bytesOf(out);
  };
  EXPECT_EQ(
      "Kalman: symmetry defect, state cov matrix (0,1) 5 != 2\n"
      "Kalman: symmetry defect, state cov matrix (1,0) 2 != 5\n"
      "Kalman: suspicious value, state cov matrix (0,1) cross-corr larger than square root of their vars 5 >= 1 * 1\n"
      "Kalman: suspicious value, state cov matrix (1,0) cross-corr larger than square root of their vars 2 >= 1 * 1\n"
      "Kalman: symmetry defect in proc cov matrix (1,1) nan != nan\n",
      report(2));
  EXPECT_EQ(
      "Kalman: symmetry defect, state cov matrix\nKalman: statistical defect, state cov matrix\n"
      "Kalman: symmetry defect, proc noise matrix\n",
      report(0));
  EXPECT_EQ("", report(1));
  // A matrix whose later rows are shorter than its first (its rows are the
  // caller's to assign) was read past those rows; it is passed over like one
  // of too few rows.
  fa_test::expectEachHoldsInChild({
      {"a short row", [&] {
         f.stateCovE[1].free();
         f.stateCovE[1] = vecOf({1});
         f.procNoiseCovE[0].free();
         return report(2) == "";
       }},
  });
}

TEST_F(KalmanTest, TimeUpdateRecomputesTheModelOnlyForANewStep) {
  est_KalmanReg f;
  f.size(1, 1, 0, 2, 1, 0);
  f.setTransCoeff(0, 0, 0, 1);
  f.setTransCoeff(0, 0, 1, 1);  // Phi = 1 + t
  f.setInitStateCov(0, 0, 1);
  ASSERT_TRUE(f.init(vecOf({1})));
  f.timeUpdate(0.1f);
  EXPECT_FLOAT_EQ(1.1f, f.stateE[0]);
  f.setTransCoeff(0, 0, 1, 2);  // not seen within 1e-6 of the step
  f.timeUpdate(0.1000001f);
  EXPECT_FLOAT_EQ(1.21f, f.stateE[0]);
  f.timeUpdate(NAN);  // no new step either
  EXPECT_FLOAT_EQ(1.331f, f.stateE[0]);
  f.modelOutdatedE = true;
  f.timeUpdate(0.1f);
  EXPECT_FLOAT_EQ(1.331f * 1.2f, f.stateE[0]);
  // Classes 1 and 3 propagate P with the transition Jacobian.
  f.systemClassE = 1;
  EXPECT_NE(std::string::npos, errorOf([&] { f.predictStateCov(); }).find("matrix multiplication is not possible"));
}

TEST_F(KalmanTest, ContinuousToDiscreteConversions) {
  est_KalmanReg f;
  f.size(2, 1, 0, 3, 3, 3);
  ets_FloatMat a = matOf({{0, 1}, {-2, -3}});
  ebs_FloatArr fact;
  fact.size(5);
  for (int32 i = 0; i < 5; ++i) fact[i] = static_cast<float>(std::tgamma(i + 1));
  f.modelOutdatedE = false;
  f.discreteTransFromContinuousTrans(a, 3, fact);
  EXPECT_TRUE(f.modelOutdatedE);
  EXPECT_TRUE(f.contTransE == a);
  // Identity, A / 2!, A^2 / 3!, A^3 / 4!.
  EXPECT_EQ(1.0f, f.transCoeffE[1][1][0]);
  EXPECT_EQ(0.0f, f.transCoeffE[0][1][0]);
  EXPECT_FLOAT_EQ(-1.0f, f.transCoeffE[1][0][1]);
  EXPECT_FLOAT_EQ(7.0f / 6.0f, f.transCoeffE[1][1][2]);  // (A^2)[1][1] = 7
  EXPECT_FLOAT_EQ(-15.0f / 24.0f, f.transCoeffE[1][1][3]);  // (A^3)[1][1] = -15

  ert_TmplList<ets_FloatVec> binomials;
  binomials.append(vecOf({1}));
  binomials.append(vecOf({1, 1}));
  binomials.append(vecOf({1, 2, 1}));
  binomials.append(vecOf({1, 3, 3, 1}));
  ets_FloatMat qc = matOf({{0, 0}, {0, 1}});
  f.discreteProcNoiseFromContinuousProcNoise(qc, a, 3, binomials, fact);
  for (int32 p = 0; p <= 3; ++p) EXPECT_EQ(f.procNoiseCovCoeffE[0][1][p], f.procNoiseCovCoeffE[1][0][p]) << p;
  EXPECT_EQ(1.0f, f.procNoiseCovCoeffE[1][1][0]);  // Qc / 1!
  EXPECT_FLOAT_EQ(-3.0f, f.procNoiseCovCoeffE[1][1][1]);  // (A Qc + Qc A^T)[1][1] / 2! = -6 / 2

  f.stateE = vecOf({1, 2});
  f.setStateDeriv(vecOf({2, -8}));
  f.discreteStatePredFromContinuousTrans(a, 2, fact);
  EXPECT_EQ(2.0f, f.statePredCoeffE[1][0]);
  EXPECT_EQ(-8.0f, f.statePredCoeffE[1][1]);  // w / 1!
  EXPECT_FLOAT_EQ(10.0f, f.statePredCoeffE[1][2]);  // (A w)[1] / 2! = (-4 + 24) / 2

  struct Refusal {
    std::function<void()> call;
    const char* text;
  };
  ebs_FloatArr three;
  three.size(3);
  ert_TmplList<ets_FloatVec> shortRow;
  shortRow.append(vecOf({1}));
  shortRow.append(vecOf({1}));
  const Refusal refusals[] = {
      {[&] { f.discreteTransFromContinuousTrans(a, 4, three); }, "expansion order too high"},
      {[&] { f.discreteTransFromContinuousTrans(a, 2, three); }, "factorial vector too short"},
      {[&] { f.discreteStatePredFromContinuousTrans(a, 2, three); }, "(no error)"},
      {[&] { f.discreteProcNoiseFromContinuousProcNoise(qc, a, 2, binomials, three); }, "factorial vector too short"},
      {[&] { f.discreteTransFromContinuousTrans(a, -1, fact); }, "negative expansion order"},
      {[&] { f.discreteProcNoiseFromContinuousProcNoise(qc, a, 1, shortRow, fact); }, "binomial row 1 holds 1"},
      {[&] { f.discreteProcNoiseFromContinuousProcNoise(qc, a, 3, shortRow, fact); }, "2 binomial rows for order 3"},
      {[&] {
         f.setStateDeriv(vecOf({1}));
         f.discreteStatePredFromContinuousTrans(a, 1, fact);
       },
       "the state derivative has 1 entries, the state 2"},
  };
  for (const Refusal& r : refusals) EXPECT_NE(std::string::npos, errorOf(r.call).find(r.text)) << r.text;
}

// The conversions keep A in contTransE before they use their matrices: a
// continuous process noise given as that member was overwritten by A first,
// and the process noise came out of A in its place.
TEST_F(KalmanTest, ConversionsGivenTheMatrixTheyKeep) {
  ets_FloatMat a = matOf({{0, 1}, {-2, -3}});
  ets_FloatMat qc = matOf({{0, 0}, {0, 1}});
  ebs_FloatArr fact;
  fact.size(4);
  for (int32 i = 0; i < 4; ++i) fact[i] = static_cast<float>(std::tgamma(i + 1));
  ert_TmplList<ets_FloatVec> binomials;
  binomials.append(vecOf({1}));
  binomials.append(vecOf({1, 1}));
  binomials.append(vecOf({1, 2, 1}));
  auto sized = [] {
    est_KalmanReg f;
    f.size(2, 1, 0, 2, 2, 2);
    return f;
  };
  est_KalmanReg expected = sized();
  expected.discreteTransFromContinuousTrans(a, 2, fact);
  expected.discreteProcNoiseFromContinuousProcNoise(qc, a, 2, binomials, fact);
  struct Case {
    const char* shown;
    std::function<void(est_KalmanReg&)> convert;
  } cases[] = {
      {"Qc kept there", [&](est_KalmanReg& f) {
         f.discreteTransFromContinuousTrans(a, 2, fact);
         f.contTransE = qc;
         f.discreteProcNoiseFromContinuousProcNoise(f.contTransE, a, 2, binomials, fact);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    est_KalmanReg f = sized();
    c.convert(f);
    EXPECT_TRUE(f.contTransE == a);
    for (int32 i = 0; i < 2; ++i) {
      for (int32 j = 0; j < 2; ++j) {
        EXPECT_TRUE(f.transCoeffE[i][j] == expected.transCoeffE[i][j]) << i << j;
        EXPECT_TRUE(f.procNoiseCovCoeffE[i][j] == expected.procNoiseCovCoeffE[i][j]) << i << j;
      }
    }
  }
}

// An order of INT32_MAX: order + 1 (the coefficient count, the factorial a
// conversion divides by last) overflowed.
TEST_F(KalmanTest, OrdersAtTheEndOfInt32AreRefusedOrCountedWithoutOverflow) {
  ebs_FloatArr fact;
  fact.size(3);
  fact.fill(1);
  auto filterOfOrder = [] {
    est_KalmanReg f;
    f.size(1, 0, 0, 1, 1, 1);
    f.transCoeffOrderE = f.procNoiseCoeffOrderE = f.statePredCoeffOrderE = INT32_MAX;
    return f;
  };
  auto refuses = [](const std::function<void()>& callA, const char* textA) {
    return errorOf(callA).find(textA) != std::string::npos;
  };
  ert_TmplList<ets_FloatVec> binomials;
  binomials.append(vecOf({1}));
  fa_test::expectEachHoldsInChild({
      {"size", [&] {
         est_KalmanReg f;
         return refuses([&] { f.size(1, 1, 0, 1, INT32_MAX, 1); }, "order 1, 2147483647 or 1 out of range") &&
                f.stateDimE == 0;
       }},
      {"transition conversion", [&] {
         est_KalmanReg f = filterOfOrder();
         return refuses([&] { f.discreteTransFromContinuousTrans(matOf({{1}}), INT32_MAX, fact); },
                        "factorial vector too short");
       }},
      {"process noise conversion", [&] {
         est_KalmanReg f = filterOfOrder();
         return refuses(
             [&] {
               f.discreteProcNoiseFromContinuousProcNoise(matOf({{1}}), matOf({{1}}), INT32_MAX, binomials, fact);
             },
             "factorial vector too short");
       }},
      {"state prediction", [&] {
         est_KalmanReg f = filterOfOrder();
         f.systemClassE = 1;
         f.setStatePredCoeff(0, vecOf({2}));
         f.setStatePredCoeff(1, vecOf({3}));
         f.predictStateFromCoeff(0.5f);
         return f.stateE[0] == 3.5f;
       }},
  });
}

// A large finite step takes a power of the evaluation past the float range,
// where a zero coefficient's term was 0 * inf: the model and the predicted
// state came out NaN. They are the value of the polynomial (an infinity only
// where that value is beyond the float range).
TEST_F(KalmanTest, StepsWhosePowersLeaveTheFloatRange) {
  struct Case {
    std::initializer_list<float> coefficients;
    float step;
    float value;
  } cases[] = {
      {{1, 0, 0}, 1e20f, 1},
      {{1, 1, 0}, 1e20f, 1e20f},
      {{0, 0, 1, 0}, 1e20f, INFINITY},  // 1e40
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    est_KalmanReg f;
    int32 order = static_cast<int32>(c.coefficients.size());
    f.size(1, 0, 0, order, order, order - 1);
    f.systemClassE = 1;
    int32 k = 0;
    for (float coefficient : c.coefficients) {
      f.setTransCoeff(0, 0, k, coefficient);
      f.setProcNoiseCovCoeff(0, 0, k, coefficient);
      f.setStatePredCoeff(k, vecOf({coefficient}));
      ++k;
    }
    f.dTE = c.step;
    f.cmpDiscreteModel();
    f.predictStateFromCoeff(c.step);
    EXPECT_EQ(c.value, f.transE[0][0]);
    EXPECT_EQ(c.value, f.procNoiseCovE[0][0]);
    EXPECT_EQ(c.value, f.stateE[0]);
  }
}

TEST_F(KalmanTest, StoredFormAndItsRefusals) {
  est_KalmanSeq f;
  f.systemClassE = 2;
  f.size(1, 1, 1, 1, 1, 2);
  f.setInitStateCov(0, 0, 4);
  f.setR(0, 0, 0.5f);
  f.setControlInput(0, 0, 3);
  f.setTransCoeff(0, 0, 1, 0.25f);
  f.dTE = 0.125f;
  f.stateE[0] = 9;
  const std::string text = formOf(f);
  EXPECT_EQ(
      "est_KalmanSeq est_Kalman version = 1.00\n"
      "system class =2\n"
      "init state cov =" + formOf(f.initStateCovE) + "\n"
      "mex noise cov =" + formOf(f.mexNoiseCovE) + "\n"
      "control input =" + formOf(f.controlInputE) + "\n"
      "transCoeff[0][0] = " + formOf(f.transCoeffE[0][0]) + "\n"
      "procNoiseCovCoeff[0][0] = " + formOf(f.procNoiseCovCoeffE[0][0]) + "\n"
      "dTE =                    0.125\n"
      "trans coeff order =      1\n"
      "proc noise coeff order = 1\n"
      "state pred coeff order = 2\n"
      "est_KalmanSeq version = 1.00\n",
      text);

  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    esm_OutMemStream out(type);
    f.write(out);
    est_KalmanSeq g;
    g.modelOutdatedE = false;
    esm_InMemStream in(out.data(), out.size(), type);
    g.read(in);
    EXPECT_EQ(text, formOf(g));
    EXPECT_EQ(0.0f, g.stateE[0]);
    EXPECT_EQ(4.0f, g.stateCovE[0][0]);
    EXPECT_EQ(3, g.statePredCoeffE[0].size());
    EXPECT_TRUE(g.initStateCovChangedE && g.mexNoiseCovChangedE);
    EXPECT_FALSE(g.modelOutdatedE);
  }

  // The label of entry (10, 2) of an 11-state filter.
  est_KalmanReg big;
  big.size(11, 0, 0, 0, 0, 0);
  EXPECT_NE(std::string::npos, formOf(big).find("\ntransCoeff[10][2] = "));
  // A P0 replaced by hand with another size than the tables is not written.
  big.initStateCovE = matOf({{1, 0}, {0, 1}});
  EXPECT_NE(std::string::npos, errorOf([&] { formOf(big); }).find("transCoeff is not 2 x 2"));

  auto replaced = [&](const std::string& fromA, const std::string& toA) {
    std::string s = text;
    s.replace(s.find(fromA), fromA.size(), toA);
    return s;
  };
  const std::string refused[] = {
      replaced("est_Kalman version = 1.00", "est_Kalman version = 1.01"),
      replaced("est_KalmanSeq version = 1.00", "est_KalmanSeq version = 1.01"),
      replaced("init state cov =" + formOf(f.initStateCovE), "init state cov =" + formOf(matOf({{4, 1}}))),
      replaced("mex noise cov =" + formOf(f.mexNoiseCovE), "mex noise cov =" + formOf(matOf({{1, 2}}))),
      replaced("trans coeff order =      1", "trans coeff order =      3"),
      replaced("transCoeff[0][0] = ", "transCoeff[0][0]  = "),
      replaced("state pred coeff order = 2", "state pred coeff order = 2000000000"),
  };
  est_KalmanSeq g;
  g.size(2, 0, 0);
  for (const std::string& s : refused) {
    EXPECT_NE("(no error)", errorOf([&] { g.readFromString(s.c_str()); })) << s;
    EXPECT_EQ(2, g.stateDimE);
  }
  g.readFromString(replaced("est_Kalman version = 1.00", "est_Kalman version = 0.99").c_str());
  EXPECT_EQ(1, g.stateDimE);
  // A control input of another height than the state is taken as stored (a
  // time update then meets the vectors' size error, nothing is read past).
  g.readFromString(replaced("control input =" + formOf(f.controlInputE), "control input =" + formOf(ets_FloatMat())).c_str());
  EXPECT_EQ(0, g.controlInputE.height());
  EXPECT_EQ(0, g.controlDimE);
  EXPECT_EQ("(no error)", errorOf([&] { g.timeUpdate(0.125f); }));

  // An empty P0 stores no coefficient vectors.
  est_KalmanReg empty;
  EXPECT_EQ(std::string::npos, formOf(empty).find("transCoeff"));
  est_KalmanReg back;
  back.size(3, 3, 3);
  back.readFromString(formOf(empty).c_str());
  EXPECT_EQ(0, back.stateDimE + back.mexDimE + back.controlDimE);
  // Without states no vector bounds the prediction order, which must still
  // leave its coefficient count countable.
  std::string huge = formOf(empty);
  const std::string order = "state pred coeff order = 0\n";
  ASSERT_NE(std::string::npos, huge.find(order));
  huge.replace(huge.find(order), order.size(), "state pred coeff order = 2147483647\n");
  EXPECT_NE(std::string::npos, errorOf([&] { back.readFromString(huge.c_str()); }).find("out of range"));
  // A prediction order below -1 (a zero prediction, no coefficients) is
  // sized and written like any other: its form was refused on reading.
  for (int32 predOrder : {-2, INT32_MIN}) {
    SCOPED_TRACE(predOrder);
    est_KalmanSeq negative;
    negative.size(1, 0, 0, 1, 1, predOrder);
    est_KalmanSeq read;
    EXPECT_EQ("(no error)", errorOf([&] { read.readFromString(formOf(negative).c_str()); }));
    EXPECT_EQ(predOrder, read.statePredCoeffOrderE);
    EXPECT_EQ(0, read.statePredCoeffE[0].size());
  }
}

// The prediction order sizes n vectors of order + 1 zeros that nothing
// stored holds: it was bounded by 2^24 coefficients only, and 8388607 sized
// 64 MiB of zeros for a two-state filter. It takes up to 1023, or n (the
// order size( n, m, l ) gives), in size() and in both stored forms (the
// base reads every filter's model).
TEST_F(KalmanTest, PredictionOrderIsBoundedWhereItIsSized) {
  struct Case {
    int32 n, order;
    bool taken;
  };
  const Case cases[] = {
      {2, 1023, true}, {2, 1024, false}, {2, 8388607, false}, {0, 1024, false},
  };
  auto formOfOrder = [](int32 nA, int32 orderA, esm_IOType typeA) {
    est_KalmanSeq f;
    f.size(nA, 0, 0, 0, 0, 0);
    f.statePredCoeffOrderE = orderA;
    esm_OutMemStream out(typeA);
    f.write(out);
    return std::string(static_cast<const char*>(out.data()), out.size());
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " states, order " + std::to_string(c.order));
    est_KalmanSeq sized;
    const std::string sizing = errorOf([&] { sized.size(c.n, 0, 0, 0, 0, c.order); });
    if (c.taken) {
      EXPECT_EQ("(no error)", sizing);
      EXPECT_EQ(c.n == 0 ? 0 : c.order + 1, c.n == 0 ? 0 : sized.statePredCoeffE[0].size());
    } else {
      EXPECT_NE(std::string::npos, sizing.find("out of range")) << sizing;
      EXPECT_EQ(0, sized.stateDimE);
    }
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      const std::string form = formOfOrder(c.n, c.order, type);
      est_KalmanSeq read;
      esm_InMemStream in(form.data(), static_cast<int64>(form.size()), type);
      const std::string error = errorOf([&] { read.read(in); });
      if (c.taken) {
        EXPECT_EQ("(no error)", error);
        EXPECT_EQ(c.order, read.statePredCoeffOrderE);
      } else {
        EXPECT_NE(std::string::npos,
                  error.find("state pred coeff order " + std::to_string(c.order) + " out of range"))
            << error;
      }
    }
  }
}

TEST_F(KalmanTest, RegressionFilterUpdates) {
  // One measurement of component 1: gain p / (p + r) there, 0 elsewhere.
  est_KalmanReg f = diagonalFilter<est_KalmanReg>({2, 3}, {1, 1});
  f.stateE = vecOf({1, 1});
  f.setAbsMex(5.0f, unit(2, 1));
  EXPECT_TRUE(f.mexsUpdate());
  EXPECT_FLOAT_EQ(1.0f + 0.75f * 4.0f, f.stateE[1]);
  EXPECT_EQ(1.0f, f.stateE[0]);
  EXPECT_FLOAT_EQ(0.75f, f.stateCovE[1][1]);
  EXPECT_EQ(2.0f, f.stateCovE[0][0]);
  EXPECT_EQ(0.0f, f.gainE[0][0]);
  EXPECT_EQ(1, f.mexNoiseCovE.height());  // the leading block for one measurement
  EXPECT_EQ(0, f.mexCountE);

  // Nothing stored: nothing changes.
  ets_FloatMat p = f.stateCovE;
  EXPECT_TRUE(f.mexsUpdate());
  EXPECT_TRUE(p == f.stateCovE);

  // Residual measurements; beyond m dropped silently, a vector of m + 2 with
  // one warning naming m.
  f.setResMex(1.0f, unit(2, 0));
  f.setResMex(1.0f, unit(2, 0));
  f.setResMex(1.0f, unit(2, 0));
  EXPECT_EQ(2, f.mexCountE);
  EXPECT_TRUE(warnings.empty());
  EXPECT_TRUE(f.mexsUpdate());
  EXPECT_EQ(2, f.mexNoiseCovE.height());
  EXPECT_FLOAT_EQ(1.8f, f.stateE[0]);  // two residuals 1 of variance 1 on a prior of 2
  f.setAbsMex(vecOf({1, 2, 3, 4}), matOf({{1, 0}, {0, 1}, {1, 0}, {0, 1}}));
  ASSERT_EQ(1u, warnings.size());
  EXPECT_EQ("void est_KalmanReg::setAbsMex( const ets_FloatVec& absA, const ets_FloatMat& cA ) : ignoring all "
            "measurements that exceed the max number 2",
            warnings[0]);
  EXPECT_EQ(2, f.mexCountE);
  f.mexCountE = 0;

  // A zero innovation variance: a warning and the error; the store stays.
  est_KalmanReg z = diagonalFilter<est_KalmanReg>({0}, {0});
  z.setAbsMex(1.0f, unit(1, 0));
  for (int32 round = 0; round < 2; ++round) {
    EXPECT_EQ("ert_Error Kalman: mexsUpdate: gain comp.: non-invertible!", errorOf([&] { z.mexsUpdate(); }));
  }
  EXPECT_EQ(1, z.mexCountE);
  EXPECT_EQ(3u, warnings.size());
}

// A block update of k < m measurements leaves R at its k x k block, the outer
// values kept for later cycles: a filter stored or copied then keeps m and
// every value of R.
TEST_F(KalmanTest, ShrunkNoiseCovStoredAndCopiedWhole) {
  est_KalmanReg f = diagonalFilter<est_KalmanReg>({2, 3}, {1, 5});
  f.setAbsMex(5.0f, unit(2, 1));
  EXPECT_TRUE(f.mexsUpdate());
  ASSERT_EQ(1, f.mexNoiseCovE.height());
  const std::string whole = "mex noise cov =" + formOf(matOf({{1, 0}, {0, 5}}));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    SCOPED_TRACE(type);
    esm_OutMemStream out(type);
    f.write(out);
    est_KalmanReg g;
    esm_InMemStream in(out.data(), out.size(), type);
    g.read(in);
    EXPECT_EQ(2, g.mexDimE);
    EXPECT_TRUE(matOf({{1, 0}, {0, 5}}) == g.mexNoiseCovE);
  }
  EXPECT_NE(std::string::npos, formOf(f).find(whole));
  est_KalmanReg copy(f);
  EXPECT_EQ(1, copy.mexNoiseCovE.height());
  copy.setR(0, 0, 2.0f);
  EXPECT_TRUE(matOf({{2, 0}, {0, 5}}) == copy.mexNoiseCovE);
}

TEST_F(KalmanTest, JacobiansOfTheWrongLengthAreRefusedByTheUpdate) {
  est_KalmanReg reg = diagonalFilter<est_KalmanReg>({1, 1}, {1, 1});
  est_KalmanSeq seq = diagonalFilter<est_KalmanSeq>({1, 1}, {1, 1});
  est_KalmanSRIF srif = diagonalFilter<est_KalmanSRIF>({1, 1}, {1, 1});
  for (est_Kalman* f : std::initializer_list<est_Kalman*>{&reg, &seq, &srif}) {
    warnings.clear();
    f->setAbsMex(1.0f, vecOf({1, 0, 0}));
    ASSERT_EQ(1u, warnings.size());
    EXPECT_NE(std::string::npos, warnings[0].find("jacobian of measurement equation has wrong size"));
    ets_FloatVec x = f->stateE;
    EXPECT_NE(std::string::npos,
              errorOf([&] { f->mexsUpdate(); }).find("jacobian of measurement 0 has 3 elements, the state has 2"));
    EXPECT_TRUE(x == f->stateE);
    // The store never grows past m.
    f->mexCountE = 0;
    for (int32 i = 0; i < 4; ++i) f->setAbsMex(1.0f, unit(2, 0));
    EXPECT_EQ(2, f->mexCountE);
  }
}

TEST_F(KalmanTest, SequentialFilterFusesMeasurementsOneAtATime) {
  est_KalmanSeq f = diagonalFilter<est_KalmanSeq>({4, 1}, {1, 3});
  f.setAbsMex(2.0f, unit(2, 0));
  f.setAbsMex(6.0f, unit(2, 0));
  EXPECT_TRUE(f.mexsUpdate());
  // One measurement of (z1/r1 + z2/r2) / (1/r1 + 1/r2) = 3 with variance
  // 3/4 on the prior 0 of variance 4.
  EXPECT_NEAR(3.0 * 4.0 / (4.0 + 0.75), f.stateE[0], 1e-5);
  EXPECT_NEAR(1.0 / (0.25 + 1.0 + 1.0 / 3.0), f.stateCovE[0][0], 1e-6);
  EXPECT_NEAR(6.0 - 2.0 * 4.0 / 5.0, f.mexResidualE[1], 1e-5);  // after the first correction
  EXPECT_EQ(1.0f, f.stateCovE[1][1]);

  f.setR(0, 1, 5);
  ASSERT_EQ(1u, warnings.size());
  EXPECT_EQ("est_KalmanSeq::setR( * ) : addressing an off-diagonal element in the measurement covariance matrix",
            warnings[0]);
  EXPECT_EQ(0.0f, f.mexNoiseCovE[0][1]);
  f.setR(1, 1, 5);
  EXPECT_EQ(5.0f, f.mexNoiseCovE[1][1]);

  // An innovation variance without a finite reciprocal (no prior
  // uncertainty and an exact measurement: s = 0 or below 3e-39) gave a
  // non-finite state and covariance, reported as an update. The measurement
  // is left out with a warning (its innovation kept); the next one of the
  // cycle still goes in.
  const struct {
    float r;
    const char* shown;
  } exact[] = {{0.0f, "0"}, {1e-40f, "9.99995e-41"}};
  for (const auto& c : exact) {
    SCOPED_TRACE(c.shown);
    warnings.clear();
    est_KalmanSeq z = diagonalFilter<est_KalmanSeq>({0, 1}, {c.r, 1});
    z.setAbsMex(3.0f, unit(2, 0));
    z.setAbsMex(3.0f, unit(2, 1));
    EXPECT_TRUE(z.mexsUpdate());
    EXPECT_EQ(0.0f, z.stateE[0]);
    EXPECT_EQ(0.0f, z.stateCovE[0][0]);
    EXPECT_EQ(3.0f, z.mexResidualE[0]);
    EXPECT_FLOAT_EQ(1.5f, z.stateE[1]);
    EXPECT_FLOAT_EQ(0.5f, z.stateCovE[1][1]);
    EXPECT_EQ(std::vector<std::string>{std::string("bool est_KalmanSeq::mexsUpdate() : measurement 0 skipped, its "
                                                   "innovation variance ") +
                                       c.shown + " has no finite reciprocal"},
              warnings);
  }
}

TEST_F(KalmanTest, SquareRootInformationFilter) {
  // n = 1, class 1, P0 = p, Q = q: after a time update and an update
  // without measurements the covariance is p + q, the state unchanged.
  est_KalmanSRIF f;
  f.systemClassE = 1;
  f.size(1, 1, 0, 1, 1, 0);
  f.setProcNoiseCovCoeff(0, 0, 0, 0.5f);
  f.setR(0, 0, 1);
  ASSERT_TRUE(f.init(vecOf({3}), matOf({{2}})));
  f.cmpStateCovFromDataEquation();
  EXPECT_FLOAT_EQ(2.0f, f.stateCovE[0][0]);
  f.timeUpdate(1);
  f.mexsUpdate();
  f.cmpStateCovFromDataEquation();
  EXPECT_FLOAT_EQ(2.5f, f.stateCovE[0][0]);
  EXPECT_FLOAT_EQ(3.0f, f.stateE[0]);
  // A measurement as the covariance filter takes it.
  f.setAbsMex(5.0f, unit(1, 0));
  EXPECT_TRUE(f.mexsUpdate());
  EXPECT_FLOAT_EQ(3.0f + 2.5f / 3.5f * 2.0f, f.stateE[0]);
  EXPECT_TRUE(warnings.empty());
  // Two time updates in a row: the stored measurement goes in first.
  f.timeUpdate(1);
  f.setAbsMex(5.0f, unit(1, 0));
  float before = f.stateE[0];
  f.timeUpdate(1);
  ASSERT_EQ(1u, warnings.size());
  EXPECT_NE(std::string::npos, warnings[0].find("time/mex updates must alternate"));
  EXPECT_GT(f.stateE[0], before);
  EXPECT_EQ(0, f.mexCountE);

  EXPECT_EQ("ert_Error void est_KalmanSRIF::setResMex( float resA, ets_FloatVec cA ):\nFunction is not supported",
            errorOf([&] { f.setResMex(1.0f, unit(1, 0)); }));
  EXPECT_EQ(0, f.mexCountE);

  // Initial covariances the factorisation refuses; R of size 0.
  EXPECT_EQ("ert_Error void est_KalmanSRIF::convertInitStateNoiseCov() : initial state covariance matrix is not "
            "decomposable",
            errorOf([&] { f.init(vecOf({0}), matOf({{-1}})); }));
  EXPECT_EQ("ert_Error void est_KalmanSRIF::convertInitStateNoiseCov() : decomposed initial state covariance matrix "
            "is not invertible",
            errorOf([&] { f.init(vecOf({0}), matOf({{1e-20f}})); }));
  // A stored model whose initial covariance does not factor is refused, and
  // the filter that read it is as it was, and still runs.
  for (const char* p0 : {"-1", "nan", "1e-20"}) {
    SCOPED_TRACE(p0);
    est_KalmanSRIF model = diagonalFilter<est_KalmanSRIF>({7}, {1});
    std::string text = formOf(model);
    const std::string seven = "( 7 )";
    ASSERT_NE(std::string::npos, text.find(seven));
    text.replace(text.find(seven), seven.size(), std::string("( ") + p0 + " )");
    est_KalmanSRIF inUse = diagonalFilter<est_KalmanSRIF>({1}, {1});
    const std::string before = formOf(inUse);
    EXPECT_NE("", errorOf([&] { fa_test::readFrom(inUse, text); }));
    EXPECT_EQ(before, formOf(inUse));
    inUse.setAbsMex(1.0f, unit(1, 0));
    EXPECT_TRUE(inUse.mexsUpdate());
    EXPECT_FLOAT_EQ(0.5f, inUse.stateE[0]);
  }
  est_KalmanSRIF none;
  none.size(1, 0, 0);
  none.setInitStateCov(0, 0, 1);
  EXPECT_NE(std::string::npos, errorOf([&] { none.init(vecOf({0})); }).find("matrix size is zero"));

  // setR marks R for the next measurement update.
  est_KalmanSRIF g = diagonalFilter<est_KalmanSRIF>({1}, {1});
  g.setR(0, 0, 4);
  g.setAbsMex(1.0f, unit(1, 0));
  g.mexsUpdate();
  EXPECT_FLOAT_EQ(0.5f, g.mexWhitenerE[0][0]);
  EXPECT_FLOAT_EQ(0.2f, g.stateE[0]);
}

// A filter that ran at one state size and then took another (resized and
// initialised, or read) with the same step: its process-noise data
// equation was still the old size's and was read past its rows. Each row
// ends with P0 + Q = 2I from the data equation of the 3-state model.
TEST_F(KalmanTest, SquareRootFilterOfANewSizeMakesItsProcessNoiseDataEquationAgain) {
  auto sizedForThree = [](est_KalmanSRIF& fA) {
    fA.systemClassE = 1;
    fA.size(3, 1, 0, 1, 1, 0);
    for (int32 i = 0; i < 3; ++i) {
      fA.setTransCoeff(i, i, 0, 1);
      fA.setProcNoiseCovCoeff(i, i, 0, 1);
    }
    fA.setR(0, 0, 1);
  };
  auto threeStates = [&](est_KalmanSRIF& fA) {
    sizedForThree(fA);
    return fA.init(vecOf({0, 0, 0}), matOf({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  };
  auto ranWithOneState = [] {
    est_KalmanSRIF f = diagonalFilter<est_KalmanSRIF>({1}, {1});
    f.setProcNoiseCovCoeff(0, 0, 0, 1);
    f.timeUpdate(0.5f);
    f.mexsUpdate();
    return f;
  };
  auto givesTwiceTheIdentity = [](est_KalmanSRIF& fA) {
    fA.timeUpdate(0.5f);
    fA.mexsUpdate();
    fA.cmpStateCovFromDataEquation();
    for (int32 i = 0; i < 3; ++i) {
      for (int32 j = 0; j < 3; ++j) {
        if (std::fabs(fA.stateCovE[i][j] - (i == j ? 2.0f : 0.0f)) > 1e-5f) return false;
      }
    }
    return true;
  };
  fa_test::expectEachHoldsInChild({
      {"resized", [&] {
         est_KalmanSRIF f = ranWithOneState();
         return threeStates(f) && givesTwiceTheIdentity(f);
       }},
      {"read", [&] {
         est_KalmanSRIF model;
         if (!threeStates(model)) return false;
         model.dTE = 0.5f;
         est_KalmanSRIF f = ranWithOneState();
         f.readFromString(formOf(model).c_str());
         return givesTwiceTheIdentity(f);
       }},
  });
  // Resized without a new initial state, the data equation is still the old
  // size's, which the updates read past: they refuse.
  auto refusesResized = [&](const std::function<void(est_KalmanSRIF&)>& updateA) {
    est_KalmanSRIF f = ranWithOneState();
    sizedForThree(f);
    return errorOf([&] { updateA(f); }).find("the initial state is not set") != std::string::npos;
  };
  fa_test::expectEachHoldsInChild({
      {"time update", [&] { return refusesResized([](est_KalmanSRIF& fA) { fA.timeUpdate(0.5f); }); }},
      {"measurement update", [&] { return refusesResized([](est_KalmanSRIF& fA) { fA.mexsUpdate(); }); }},
  });
}

// A step whose process noise has no data equation (Q = dT is 0 at a step of
// 0) is refused; the same step again went on with the noise equation of the
// step before and reported it done. It is refused each time, and the filter
// still runs at a step that has one.
TEST_F(KalmanTest, SquareRootFilterAfterARefusedStepOrInitialState) {
  est_KalmanSRIF f;
  f.systemClassE = 1;
  f.size(1, 1, 0, 1, 2, 0);
  f.setTransCoeff(0, 0, 0, 1.0f);
  f.setProcNoiseCovCoeff(0, 0, 1, 1.0f);
  f.setR(0, 0, 1);
  ASSERT_TRUE(f.init(vecOf({0}), matOf({{1}})));
  f.timeUpdate(0.5f);
  f.mexsUpdate();
  const std::string refusal =
      "ert_Error void est_KalmanSRIF::timeUpdate( float ) : something went wrong computing the process noise data "
      "equation";
  EXPECT_EQ(errorOf([&] { f.timeUpdate(0.0f); }), refusal);
  EXPECT_EQ(errorOf([&] { f.timeUpdate(0.0f); }), refusal);
  f.timeUpdate(0.25f);
  f.mexsUpdate();
  f.cmpStateCovFromDataEquation();
  // No measurements: P = 1 + 0.5 + 0.25, the refused steps added nothing.
  EXPECT_NEAR(f.stateCovE[0][0], 1.75f, 1e-5f);

  // A refused initial covariance left its failed (NaN) factor as the data
  // equation, and the updates ran on it: they refuse until a state is set.
  EXPECT_NE(errorOf([&] { f.init(vecOf({5}), matOf({{-1}})); }).find("initial state covariance matrix is not"),
            std::string::npos);
  EXPECT_NE(errorOf([&] { f.timeUpdate(0.25f); }).find("the initial state is not set"), std::string::npos);
  EXPECT_NE(errorOf([&] { f.mexsUpdate(); }).find("the initial state is not set"), std::string::npos);
  ASSERT_TRUE(f.init(vecOf({0}), matOf({{1}})));
  f.timeUpdate(0.25f);
  f.cmpStateCovFromDataEquation();
  EXPECT_NEAR(f.stateCovE[0][0], 1.25f, 1e-5f);
}

TEST_F(KalmanTest, SquareRootInformationFilterTakesPredictedMeasurementsInClassesTwoAndThree) {
  // x = 3, P0 = 2, R = 1, measurement 5 with the prediction 4: classes 0
  // and 1 fold in 5 against Hx = 3, classes 2 and 3 fold in (5 - 4) + Hx.
  struct Case {
    int32 systemClass;
    float state;
  } cases[] = {{0, 3.0f + 2.0f / 3.0f * 2.0f},
               {1, 3.0f + 2.0f / 3.0f * 2.0f},
               {2, 3.0f + 2.0f / 3.0f * 1.0f},
               {3, 3.0f + 2.0f / 3.0f * 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.systemClass);
    est_KalmanSRIF f;
    f.systemClassE = c.systemClass;
    f.size(1, 1, 0, 1, 1, 0);
    f.setR(0, 0, 1);
    f.transJacobianE.setIdentity(1);
    f.predMexE = vecOf({4});
    ASSERT_TRUE(f.init(vecOf({3}), matOf({{2}})));
    f.setAbsMex(5.0f, unit(1, 0));
    EXPECT_TRUE(f.mexsUpdate());
    EXPECT_FLOAT_EQ(c.state, f.stateE[0]);
  }
}

}  // namespace
