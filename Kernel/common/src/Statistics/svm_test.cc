// The support vector machine and its training: decision values with and
// without a kernel, margin and error rate, the checks of stored machines and
// training states, the worked two-sample training step by step, the
// degenerate trainings, and separable clouds trained to a positive margin.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Statistics/kernel.h"
#include "Kernel/common/src/Statistics/stat_test_util.h"
#include "Kernel/common/src/Statistics/statisticslib.h"
#include "Kernel/common/src/Statistics/svm.h"
#include "Kernel/common/src/Statistics/svmtrain.h"

namespace {

using fa_test::errorOf;
using fa_test::formOf;
using fa_test::int32Arr;
using stat_test::vecOf;

class SvmTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { est_init(); }
};

ets_FloatVecArr arrOf(std::initializer_list<ets_FloatVec> vecsA) {
  ets_FloatVecArr arr(static_cast<int32>(vecsA.size()));
  int32 i = 0;
  for (const ets_FloatVec& v : vecsA) arr[i++] = v;
  return arr;
}

ebs_IntArr labelsOf(std::initializer_list<int32> valuesA) {
  ebs_IntArr arr;
  static_cast<ert_TmplArr<int32>&>(arr) = int32Arr(valuesA);
  return arr;
}

est_SVMTrainParam paramOf(int32 maxIterationsA, bool cacheA, const char* smbA = "3.40282347e+38",
                          const char* epsA = "1e-06", const char* tolA = "0.001") {
  est_SVMTrainParam p;
  p.readFromString(ebs_String("est_SVMTrainParam 1.00\nsmb = %s\ntol = %s\neps = %s\ncache matrix = %s\n"
                              "max iterations = %i\n",
                              smbA, tolA, epsA, cacheA ? "true" : "false", maxIterationsA));
  return p;
}

// A machine from its text form; kernelA is the kernel's text or "NULL".
est_SVM machineOf(const char* vecsA, const char* cffsA, float thrA, const char* kernelA) {
  est_SVM svm;
  svm.readFromString(ebs_String("est_SVM 1.00\nvec arr = %s\ncff arr = %s\nthr = %g\nkernel ref = ebs_ObjectRef to %s\n",
                                vecsA, cffsA, static_cast<double>(thrA), kernelA));
  return svm;
}

const char* const kOneVector = "ets_FloatVecArr ets_FloatVecArr version = 1.00 size = 1 ( ets_FloatVec size = 2 ( 1, 2 ) )";
const char* const kTwoCff = "ebs_FloatArr size = 1 ( 2 )";

TEST_F(SvmTest, DecisionValues) {
  EXPECT_EQ(machineOf("ets_FloatVecArr ets_FloatVecArr version = 1.00 size = 0 ( )", "ebs_FloatArr size = 0 ( )", 0.5f, "NULL").map(vecOf({3, 4})),
            -0.5f);
  EXPECT_EQ(machineOf(kOneVector, kTwoCff, 1, "est_IdentityKernel 1.00").map(vecOf({3, 4})), 21.0f);
  EXPECT_EQ(machineOf(kOneVector, kTwoCff, 1, "NULL").map(vecOf({3, 4})), 21.0f);
  est_SVM gauss = machineOf("ets_FloatVecArr ets_FloatVecArr version = 1.00 size = 1 ( ets_FloatVec size = 1 ( 0 ) )", "ebs_FloatArr size = 1 ( 1 )",
                            0, "est_GaussianKernel 1.00 sigma = 1");
  EXPECT_FLOAT_EQ(gauss.map(vecOf({1})), 0.367879f);
  EXPECT_NE(errorOf([&] { gauss.map(vecOf({1, 2})); }).find("input has 2 elements, support vector 0 has 1"),
            std::string::npos);
  // Each term runs over the input's elements: a shorter input is taken.
  EXPECT_EQ(machineOf(kOneVector, kTwoCff, 1, "est_IdentityKernel 1.00").map(vecOf({3})), 5.0f);
  EXPECT_EQ(machineOf(kOneVector, kTwoCff, 1, "NULL").map(vecOf({3})), 5.0f);
  gauss.free();
  EXPECT_EQ(gauss.map(vecOf({1, 2})), 0.0f);
  EXPECT_EQ(gauss.kernel(), nullptr);
}

// A plain dot product of finite values that leaves float while the score
// does not is summed in double: the scaled input overflowed and met a zero
// element (NaN), or the dot product overflowed before its small
// coefficient (infinity).
TEST_F(SvmTest, PlainDotProductsBeyondFloat) {
  struct Row {
    const char* name;
    const char* vecs;
    const char* cffs;
    const char* kernel;
    ets_FloatVec input;
    float expected;
  };
  const Row rows[] = {
      {"no kernel", "( ets_FloatVec size = 2 ( 0, 1 ) )", "( 1e+20 )", "NULL", vecOf({1e20f, 1}), 1e20f},
      {"identity kernel", "( ets_FloatVec size = 1 ( 1e+20 ) )", "( 1e-30 )", "est_IdentityKernel 1.00",
       vecOf({1e20f}), 1e10f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string vecs = std::string("ets_FloatVecArr ets_FloatVecArr version = 1.00 size = 1 ") + row.vecs;
    const std::string cffs = std::string("ebs_FloatArr size = 1 ") + row.cffs;
    est_SVM svm = machineOf(vecs.c_str(), cffs.c_str(), 0, row.kernel);
    EXPECT_FLOAT_EQ(svm.map(row.input), row.expected);
  }
}

TEST_F(SvmTest, MarginAndErrorRate) {
  est_SVM svm = machineOf(kOneVector, "ebs_FloatArr size = 1 ( 1 )", 0, "NULL");  // map( x ) = x0 + 2 x1
  ets_FloatVecArr set = arrOf({vecOf({1, 1}), vecOf({-2, 1}), vecOf({-1, -1})});
  EXPECT_EQ(svm.margin(set, labelsOf({1, 1, -1})), 0.0f);  // the boundary point's term is 0
  EXPECT_FLOAT_EQ(svm.errorRate(set, labelsOf({1, 1, -1})), 1.0f / 3);
  EXPECT_EQ(svm.margin(ets_FloatVecArr(), ebs_IntArr()), 3.40282347e+38f);
  EXPECT_TRUE(std::isnan(svm.errorRate(ets_FloatVecArr(), ebs_IntArr())));
  EXPECT_NE(errorOf([&] { svm.margin(set, labelsOf({1})); }).find("1 labels for 3 vectors"), std::string::npos);
}

TEST_F(SvmTest, CopiesCloneTheKernelAndAssignmentChecksTheClass) {
  est_SVM svm = machineOf(kOneVector, kTwoCff, 1, "est_GaussianKernel 1.00 sigma = 3");
  est_SVM copy(svm);
  ASSERT_NE(copy.kernel(), nullptr);
  EXPECT_NE(copy.kernel(), svm.kernel());
  EXPECT_EQ(static_cast<const est_GaussianKernel*>(copy.kernel())->sigma(), 3.0f);
  EXPECT_EQ(copy.map(vecOf({0, 0})), svm.map(vecOf({0, 0})));
  EXPECT_EQ(errorOf([&] { svm = static_cast<const ebs_Object&>(est_GaussianKernel()); }),
            "ert_Error ebs_Object& est_SVM::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'est_GaussianKernel&' into 'est_SVM&'");
}

TEST_F(SvmTest, StoredMachineTextAndItsChecks) {
  est_SVM svm = machineOf(kOneVector, kTwoCff, 1.5f, "est_IdentityKernel 1.00");
  std::string text = formOf(svm);
  EXPECT_EQ(text.substr(0, text.find("ets_FloatVecArr")), "est_SVM 1.00\nvec arr =    ");
  EXPECT_NE(text.find("\ncff arr =    ebs_FloatArr"), std::string::npos);
  EXPECT_NE(text.find("\nthr =        1.5\nkernel ref = ebs_ObjectRef to est_IdentityKernel 1.00\n"), std::string::npos);
  est_SVM back;
  back.readFromString(ebs_String(text.c_str()));
  EXPECT_EQ(formOf(back), text);
  EXPECT_EQ(formOf(back, esm_IO_BINARY), formOf(svm, esm_IO_BINARY));

  // A failed read keeps the fields read before the failure; the vectors and
  // coefficients change only together, once their counts are checked.
  const char* const kShortVector =
      "ets_FloatVecArr ets_FloatVecArr version = 1.00 size = 1 ( ets_FloatVec size = 1 ( 0 ) )";
  const char* const kOneCff = "ebs_FloatArr size = 1 ( 1 )";
  struct Bad {
    const char* name;
    const char* vecs;
    const char* cffs;
    const char* thrLine;
    const char* kernel;
    const char* message;
    int32 keptVecSize;  // of the first support vector after the failure
    float keptCff, keptThr;
  };
  const Bad bad[] = {
      {"fewer coefficients", kShortVector, "ebs_FloatArr size = 0 ( )", "thr = 7", "NULL",
       "0 coefficients for 1 support vectors", 2, 2, 1.5f},
      {"coefficients that do not parse", kShortVector, "ebs_FloatArr size = 1 ( x )", "thr = 7", "NULL", "", 2, 2, 1.5f},
      {"threshold label", kShortVector, kOneCff, "thX = 7", "NULL", "thr =", 1, 1, 1.5f},
      {"kernel that is no relation", kShortVector, kOneCff, "thr = 7", "ebs_FloatArr size = 0 ( )",
       "kernel of class 'ebs_FloatArr' is no scalar relation", 1, 1, 7},
      // map subtracts the threshold from every sum.
      {"threshold no number", kShortVector, kOneCff, "thr = nan", "NULL", "threshold nan is not finite", 1, 1, 1.5f},
      {"threshold infinite", kShortVector, kOneCff, "thr = inf", "NULL", "threshold inf is not finite", 1, 1, 1.5f},
      {"threshold minus infinity", kShortVector, kOneCff, "thr = -inf", "NULL", "threshold -inf is not finite", 1, 1,
       1.5f},
      // Every score that reaches them is infinite or NaN.
      {"coefficient no number", kShortVector, "ebs_FloatArr size = 1 ( nan )", "thr = 7", "NULL",
       "coefficient 0 is nan, not finite", 2, 2, 1.5f},
      {"coefficient infinite", kShortVector, "ebs_FloatArr size = 1 ( -inf )", "thr = 7", "NULL",
       "coefficient 0 is -inf, not finite", 2, 2, 1.5f},
      {"support vector element no number",
       "ets_FloatVecArr ets_FloatVecArr version = 1.00 size = 1 ( ets_FloatVec size = 1 ( nan ) )", kOneCff,
       "thr = 7", "NULL", "support vector 0 holds a NaN", 2, 2, 1.5f},
  };
  for (const Bad& row : bad) {
    SCOPED_TRACE(row.name);
    back = machineOf(kOneVector, kTwoCff, 1.5f, "NULL");
    const std::string error = errorOf([&] {
      back.readFromString(ebs_String("est_SVM 1.00\nvec arr = %s\ncff arr = %s\n%s\nkernel ref = ebs_ObjectRef to %s\n",
                                     row.vecs, row.cffs, row.thrLine, row.kernel));
    });
    EXPECT_NE(error, "(no error)");
    EXPECT_NE(error.find(row.message), std::string::npos) << error;
    ASSERT_EQ(back.vecArr().size(), 1);
    EXPECT_EQ(back.vecArr()[0].size(), row.keptVecSize);
    ASSERT_GE(back.cffArr().size(), 1);
    EXPECT_EQ(back.cffArr()[0], row.keptCff);
    EXPECT_EQ(back.thr(), row.keptThr);
    EXPECT_EQ(back.kernel(), nullptr);
  }

  // Support vectors of two sizes and coefficients beyond the vectors are
  // taken; an input longer than a support vector is refused when mapped.
  est_SVM mixed = machineOf(
      "ets_FloatVecArr ets_FloatVecArr version = 1.00 size = 2 ( ets_FloatVec size = 2 ( 1, 2 ), ets_FloatVec size = "
      "1 ( 3 ) )",
      "ebs_FloatArr size = 3 ( 1, 1, 9 )", 7, "NULL");
  EXPECT_EQ(mixed.map(vecOf({2})), 1.0f);  // 2 + 6 - 7
  EXPECT_NE(errorOf([&] { mixed.map(vecOf({2, 1})); }).find("input has 2 elements, support vector 1 has 1"),
            std::string::npos);
}

TEST_F(SvmTest, WorkedTwoSampleTraining) {
  ets_FloatVecArr x = arrOf({vecOf({1}), vecOf({-1})});
  for (bool cache : {false, true}) {
    SCOPED_TRACE(cache ? "cached" : "uncached");
    est_SVMTrainData t;
    t.setVectors(x, est_IdentityKernel(), paramOf(-1, cache));
    t.setClass(labelsOf({1, -1}));
    EXPECT_EQ(t.errArr()[0], -1.0f);
    EXPECT_EQ(t.errArr()[1], 1.0f);
    EXPECT_EQ(t.maxErrInd(), 1);
    EXPECT_EQ(t.minErrInd(), 0);
    EXPECT_EQ(t.train(), 1);
    EXPECT_EQ(t.alpArr()[0], 0.5f);
    EXPECT_EQ(t.alpArr()[1], 0.5f);
    EXPECT_EQ(t.errArr()[0], 0.0f);
    EXPECT_EQ(t.errArr()[1], 0.0f);
    EXPECT_EQ(t.thr(), 0.0f);
    est_SVM svm;
    svm.extract(t);
    ASSERT_EQ(svm.vecArr().size(), 1);
    EXPECT_EQ(svm.vecArr()[0][0], 1.0f);
    EXPECT_EQ(svm.cffArr()[0], 1.0f);
    EXPECT_EQ(svm.map(vecOf({2})), 2.0f);

    t.setClass(labelsOf({1, -1}));
    est_SVMTrainParam limited = paramOf(10, cache);
    t.setVectors(x, est_IdentityKernel(), limited);
    t.setClass(labelsOf({1, -1}));
    EXPECT_EQ(t.train(), 2);  // the last, unchanged sweep counts with a limit
  }
}

TEST_F(SvmTest, GaussianTwoSamplesGiveOpposingSupportVectors) {
  est_GaussianKernel gauss;
  est_SVM svm;
  svm.train(arrOf({vecOf({1}), vecOf({-1})}), labelsOf({1, -1}), gauss, paramOf(-1, false));
  ASSERT_EQ(svm.cffArr().size(), 2);
  EXPECT_GT(svm.cffArr()[0], 0.0f);
  EXPECT_EQ(svm.cffArr()[1], -svm.cffArr()[0]);
  EXPECT_GT(svm.map(vecOf({1})), 0.0f);
  EXPECT_LT(svm.map(vecOf({-1})), 0.0f);
}

TEST_F(SvmTest, DegenerateTrainings) {
  ets_FloatVecArr x = arrOf({vecOf({1}), vecOf({-1})});
  for (int32 limit : {0, -5}) {
    est_SVMTrainData t;
    t.setVectors(x, est_IdentityKernel(), paramOf(limit, false));
    t.setClass(labelsOf({1, -1}));
    EXPECT_EQ(t.train(), 0);
    EXPECT_EQ(t.alpArr()[0], 0.0f);
    est_SVM svm;
    svm.extract(t);
    ASSERT_EQ(svm.vecArr().size(), 1);  // one zero weight vector
    EXPECT_EQ(svm.vecArr()[0][0], 0.0f);
  }
  est_SVMTrainData t;
  t.setVectors(x, est_IdentityKernel(), paramOf(-1, false));
  EXPECT_EQ(errorOf([&] { t.setClass(labelsOf({1, -1, 1})); }),
            "ert_Error void est_SVMTrainData::setClass( const ebs_IntArr& clsArrA ):\nvector array and class array "
            "differ in size");
  // No vectors: the NaN ratio stops the first iteration; a linear kernel
  // gives an empty machine.
  for (int32 limit : {-1, 3}) {
    t.setVectors(ets_FloatVecArr(), est_IdentityKernel(), paramOf(limit, false));
    t.setClass(ebs_IntArr());
    EXPECT_EQ(t.train(), limit == -1 ? 0 : 1);
  }
  est_SVM svm = machineOf(kOneVector, kTwoCff, 1, "NULL");
  svm.extract(t);
  EXPECT_EQ(svm.vecArr().size(), 0);
  EXPECT_EQ(svm.map(vecOf({5})), 0.0f);
  // Equal labels whose multipliers sum to 0: L = H = 0, no progress.
  t.setVectors(x, est_IdentityKernel(), paramOf(-1, false));
  t.setClass(labelsOf({1, 1}));
  EXPECT_FALSE(t.optimizePair(0, 1));
}

// A stored eps of 0, NaN or of a magnitude too small to scale passed the progress
// test with a step that changed neither multiplier (equal labels, both 0:
// L = H = 0); reported as a change, it kept an unlimited training sweeping
// for ever.
TEST_F(SvmTest, PairStepsThatChangeNothingAreNoProgressWhateverTheStoredEps) {
  ets_FloatVecArr x = arrOf({vecOf({1}), vecOf({-1})});
  for (const char* eps : {"0", "nan", "1e-30", "-1e-30"}) {
    SCOPED_TRACE(eps);
    est_SVMTrainParam param;
    param.readFromString(ebs_String("est_SVMTrainParam 1.00\nsmb = 1\ntol = 0\neps = %s\ncache matrix = false\n"
                                    "max iterations = -1\n",
                                    eps));
    est_SVMTrainData t;
    t.setVectors(x, est_IdentityKernel(), param);
    t.setClass(labelsOf({1, 1}));
    EXPECT_FALSE(t.optimizePair(0, 1));
    EXPECT_EQ(t.alpArr()[0], 0.0f);
    EXPECT_EQ(t.alpArr()[1], 0.0f);
  }
}

// Trainings without a limit (or with a stored one of 2147483647) that never
// converged: a tolerance below 0 with an eps of 1e-30 keeps taking steps of
// float noise, each a change. They end after 100,000 iterations with a
// warning; an infinite bound is refused.
TEST_F(SvmTest, UnlimitedTrainingsThatCannotConvergeEnd) {
  struct Row {
    const char* name;
    ets_FloatVecArr x;
    ebs_IntArr labels;
    const char* eps;
    const char* tol;
    int32 limit;
  };
  // Separable: one sample against three, which converge with an eps of 1e-6.
  const ets_FloatVecArr four = arrOf({vecOf({-0.21041429f, 0.34936291f}), vecOf({0.467925549f, 0.370328844f}),
                                      vecOf({0.329037905f, 0.0668879151f}), vecOf({0.251476288f, 0.0163805485f})});
  const Row rows[] = {
      {"unlimited", four, labelsOf({-1, 1, 1, 1}), "1e-30", "-1", -1},
      {"limit beyond the bound", four, labelsOf({-1, 1, 1, 1}), "1e-30", "-1", 2147483647},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fa_test::WarningLog log;
    est_SVMTrainData t;
    t.setVectors(row.x, est_IdentityKernel(), paramOf(row.limit, false, "10", row.eps, row.tol));
    t.setClass(row.labels);
    EXPECT_EQ(t.train(), 100000);
    EXPECT_EQ(log.texts, std::vector<std::string>{"est_SVMTrainData::train:no convergence within 100000 iterations\n"});
  }
  // One vector with both labels under an infinite bound: its step is the
  // bound itself, and the multipliers became infinite.
  est_SVMTrainData t;
  t.setVectors(arrOf({vecOf({1}), vecOf({1})}), est_IdentityKernel(), paramOf(-1, false, "inf"));
  t.setClass(labelsOf({1, -1}));
  EXPECT_NE(errorOf([&] { t.train(); }).find("bound smb inf is not finite"), std::string::npos);
  EXPECT_EQ(t.alpArr()[0], 0.0f);
}

// Two separable Gaussian clouds, trained with each kernel and cache mode:
// positive margin, no error, and the machine reproduces the error cache.
TEST_F(SvmTest, SeparableCloudsTrainToAPositiveMargin) {
  std::mt19937 rng(17);
  std::normal_distribution<float> noise(0, 0.4f);
  ets_FloatVecArr x(40);
  ebs_IntArr y;
  y.size(40);
  for (int32 i = 0; i < 40; ++i) {
    y[i] = i % 2 == 0 ? 1 : -1;
    x[i] = vecOf({2.0f * y[i] + noise(rng), 1.0f * y[i] + noise(rng), noise(rng)});
  }
  est_GaussianKernel gauss;
  gauss.sigma(2);
  const ets_ScalarRelation* kernels[] = {&gauss, nullptr};
  est_IdentityKernel id;
  kernels[1] = &id;
  for (const ets_ScalarRelation* k : kernels) {
    for (bool cache : {false, true}) {
      SCOPED_TRACE(std::string(k->classId().name) + (cache ? " cached" : ""));
      est_SVMTrainData t;
      t.setVectors(x, *k, paramOf(-1, cache));
      t.setClass(y);
      t.train();
      est_SVM svm;
      svm.extract(t);
      EXPECT_GT(svm.margin(x, y), 0.0f);
      EXPECT_EQ(svm.errorRate(x, y), 0.0f);
      for (int32 i = 0; i < 40; ++i) {
        EXPECT_NEAR(svm.map(x[i]), t.errArr()[i] + static_cast<float>(y[i]) - t.thr(), 1e-3f);
      }
    }
  }
}

TEST_F(SvmTest, StoredTrainingStateAndItsChecks) {
  est_SVMTrainData t;
  t.setVectors(arrOf({vecOf({1}), vecOf({-1}), vecOf({2})}), est_GaussianKernel(), paramOf(1, true));
  t.setClass(labelsOf({1, -1, 1}));
  t.train();
  std::string text = formOf(t);
  for (const char* label : {"\nkernel ref =    ", "\ntrain param =   ", "\nvec arr =       ", "\ncls arr =       ",
                            "\nalp arr =       ", "\nerr arr =       ", "\nmax err ind =   ", "\nmin err ind =   ",
                            "\nrnd seed =      ", "\nkernel matrix = ", "\nthr = "}) {
    EXPECT_NE(text.find(label), std::string::npos) << label;
  }
  est_SVMTrainData back;
  back.readFromString(ebs_String(text.c_str()));
  EXPECT_EQ(formOf(back), text);
  EXPECT_EQ(formOf(est_SVMTrainData(t), esm_IO_BINARY), formOf(t, esm_IO_BINARY));

  struct Bad {
    const char* name;
    const char* from;
    const char* to;
    const char* message;
  };
  const Bad bad[] = {
      {"kernel that is no relation", "ebs_ObjectRef to est_GaussianKernel 1.00\nsigma = 1",
       "ebs_ObjectRef to ebs_FloatArr size = 0 ( )", "holds no kernel"},
      {"matrix without the switch", "cache matrix = true", "cache matrix = false", "kernel matrix held"},
      {"index outside", "max err ind =   ", "max err ind =   7", "outside [0, 3)"},
      {"fewer labels", "ebs_IntArr size = 3 ( 1, -1, 1 )", "ebs_IntArr size = 2 ( 1, -1 )", "do not match"},
  };
  for (const Bad& row : bad) {
    SCOPED_TRACE(row.name);
    std::string mutated = text;
    size_t at = mutated.find(row.from);
    ASSERT_NE(at, std::string::npos) << text;
    mutated.replace(at, std::string(row.from).size(), row.to);
    std::string error = errorOf([&] { back.readFromString(ebs_String(mutated.c_str())); });
    EXPECT_NE(error.find(row.message), std::string::npos) << error;
    EXPECT_EQ(formOf(back), text);  // unchanged
  }

  // A state without a kernel reads; training it without a cached matrix,
  // and extracting a machine from it, are refused.
  est_SVMTrainData plain;
  plain.setVectors(arrOf({vecOf({1}), vecOf({-1}), vecOf({2})}), est_GaussianKernel(), paramOf(-1, false));
  plain.setClass(labelsOf({1, -1, 1}));
  std::string noKernel = formOf(plain);
  const std::string kernelText = "ebs_ObjectRef to est_GaussianKernel 1.00\nsigma = 1\n";
  ASSERT_NE(noKernel.find(kernelText), std::string::npos) << noKernel;
  noKernel.replace(noKernel.find(kernelText), kernelText.size(), "ebs_ObjectRef to NULL ");
  ASSERT_EQ(errorOf([&] { back.readFromString(ebs_String(noKernel.c_str())); }), "(no error)");
  EXPECT_EQ(formOf(back), noKernel);
  EXPECT_EQ(errorOf([&] { back.train(); }),
            "ert_Error bool est_SVMTrainData::optimizePair( int32 ind1A, int32 ind2A ):\n"
            "training state holds no kernel");
  est_SVM svm;
  EXPECT_NE(errorOf([&] { svm.extract(back); }).find("holds no kernel"), std::string::npos);

  // A state whose threshold is not finite reads, but gives no machine (its
  // every score would be so, and read refuses such a machine).
  std::string infinite = text;
  const size_t thr = infinite.find("\nthr = ") + 7;
  infinite.replace(thr, infinite.find('\n', thr) - thr, "-inf");
  back.readFromString(ebs_String(infinite.c_str()));
  EXPECT_EQ("ert_Error void est_SVM::extract( const est_SVMTrainData& trainDataA ):\nthreshold -inf is not finite",
            errorOf([&] { svm.extract(back); }));
  EXPECT_EQ(0.0f, svm.thr());
  // Nor does an infinite multiplier, whose coefficient read refuses.
  std::string unbounded = text;
  const size_t alp = unbounded.find("( ", unbounded.find("\nalp arr = ")) + 2;
  unbounded.replace(alp, unbounded.find_first_of(",)", alp) - alp, "inf");
  back.readFromString(ebs_String(unbounded.c_str()));
  EXPECT_NE(errorOf([&] { svm.extract(back); }).find("coefficient 0 is inf, not finite"), std::string::npos);
  EXPECT_EQ(0, svm.vecArr().size());
}

TEST_F(SvmTest, TrainParamForms) {
  est_SVMTrainParam p;
  EXPECT_EQ(formOf(p), "est_SVMTrainParam 1.00\nsmb = 3.40282e+38\ntol = 0.001\neps = 1e-06\ncache matrix = false\n"
                       "max iterations = -1\n");
  est_SVMTrainParam back = paramOf(7, true, "5");
  back.readFromString(ebs_String(formOf(p).c_str()));
  EXPECT_EQ(back.smb(), 3.40282e+38f);
  EXPECT_FALSE(back.cacheMatrix());
  EXPECT_EQ(back.maxIterations(), -1);
  est_SVMTrainParam bin;
  std::string bytes = formOf(p, esm_IO_BINARY);
  bin = paramOf(7, true, "5");
  ert_TmplArr<uint8> arr;
  arr.size(static_cast<int32>(bytes.size()));
  for (int32 i = 0; i < arr.size(); ++i) arr[i] = static_cast<uint8>(bytes[static_cast<size_t>(i)]);
  bin.readFromByteArr(arr, esm_IO_BINARY);
  EXPECT_EQ(bin.smb(), 3.40282347e+38f);
  EXPECT_EQ(bin.tol(), 0.001f);
  EXPECT_EQ(bin.eps(), 1e-6f);
  EXPECT_EQ(errorOf([&] { p = static_cast<const ebs_Object&>(est_SVMTrainData()); }),
            "ert_Error ebs_Object& est_SVMTrainParam::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'est_SVMTrainData&' into 'est_SVMTrainParam&'");
}

}  // namespace
