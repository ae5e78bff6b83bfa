// The three kernels: the Gaussian table's values (interpolated, cut off at
// 9.875 sigma^2, non-finite distances), the Fermi and identity values, the
// one-vector forms, the class checks and the stored forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Statistics/kernel.h"
#include "Kernel/common/src/Statistics/stat_test_util.h"
#include "Kernel/common/src/Statistics/statisticslib.h"

namespace {

using fa_test::errorOf;
using fa_test::formOf;
using stat_test::vecOf;

class KernelTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { est_init(); }
};

TEST_F(KernelTest, GaussianValuesFollowTheTable) {
  struct Row {
    const char* name;
    float sigma;
    ets_FloatVec a, b;
    float expected;
  };
  const Row rows[] = {
      {"unit distance", 1, vecOf({1, 0}), vecOf({0, 0}), 0.367879f},
      {"halfway between entries 4 and 5", 1, vecOf({0.75f}), vecOf({0}), 0.570896f},
      {"entry 72", 1, vecOf({3}), vecOf({0}), 0.00012341f},
      // Squared distances 9.8125 and 9.875, exact in float.
      {"last interpolation 78.5", 1, vecOf({2.5f, 1.5f, 1, 0.5f, 0.25f}), vecOf({0, 0, 0, 0, 0}), 5.48697e-05f},
      {"cut off at 79", 1, vecOf({2.5f, 1.5f, 1, 0.5f, 0.25f, 0.25f}), vecOf({0, 0, 0, 0, 0, 0}), 0},
      {"far away", 1, vecOf({1e5f}), vecOf({-1e5f}), 0},
      {"sigma 2", 2, vecOf({2}), vecOf({0}), 0.367879f},
      {"negative sigma acts as its size", -2, vecOf({2}), vecOf({0}), 0.367879f},
      {"sigma 0.5", 0.5f, vecOf({1}), vecOf({0}), 0.0183156f},
      {"equal vectors", 1, vecOf({3, -4}), vecOf({3, -4}), 1},
      {"empty vectors", 1, vecOf({}), vecOf({}), 1},
      {"infinite distance", 1, vecOf({std::numeric_limits<float>::infinity()}), vecOf({0}), 0},
      // Beyond the float range the quotient is taken in double: an
      // overflowed sum times a vanished 1 / sigma^2 was NaN, an overflowed
      // sum alone gave 0, a sigma whose square underflows gave 0.
      {"sigma and distance beyond float", std::ldexp(1.0f, 70), vecOf({std::ldexp(1.0f, 69)}), vecOf({0}), 0.778801f},
      {"sum beyond float", std::ldexp(1.0f, 63), vecOf({std::ldexp(1.0f, 64)}), vecOf({0}), 0.0183156f},
      {"sigma below 1e-19", std::ldexp(1.0f, -70), vecOf({std::ldexp(1.0f, -70)}), vecOf({0}), 0.367879f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    est_GaussianKernel k;
    k.sigma(row.sigma);
    // The expected values are given to six digits.
    EXPECT_NEAR(k.relation(row.a, row.b), row.expected, 5e-6f * row.expected);
    EXPECT_EQ(k.relation(row.a), 1.0f);
  }
  // The 37th entry is the stored one, not the rounded exponential.
  EXPECT_EQ(est_GaussianKernel::tableValue(37.0f / 8), 0.00980365f);
  EXPECT_TRUE(std::isnan(est_GaussianKernel::tableValue(std::numeric_limits<float>::quiet_NaN())));
}

// A caller's negative distance far beyond the int range is read from the
// first cell, as a slightly negative one is: the line through the first two
// table values (minus infinity gives NaN, infinity minus infinity).
TEST_F(KernelTest, GaussTableBeforeItsFirstCell) {
  const float v0 = est_GaussianKernel::tableValue(0.0f);
  const float v1 = est_GaussianKernel::tableValue(1.0f / 8);
  struct Row { const char* name; float distance; } rows[] = {{"-1e20", -1e20f}, {"-2^31", -2147483648.0f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const float t = row.distance * 8.0f;
    const float far = t * v1;
    EXPECT_EQ(static_cast<float>(static_cast<double>(1.0f - t) * v0 + static_cast<double>(far)),
              est_GaussianKernel::tableValue(row.distance));
  }
  EXPECT_TRUE(std::isnan(est_GaussianKernel::tableValue(-std::numeric_limits<float>::infinity())));
}

TEST_F(KernelTest, FermiAndIdentityValues) {
  est_FermiKernel fermi;
  EXPECT_FLOAT_EQ(fermi.relation(vecOf({1, 0}), vecOf({0, 1})), 0.5f);
  EXPECT_NEAR(fermi.relation(vecOf({1}), vecOf({2})), 0.880797f, 1e-6f);
  EXPECT_EQ(fermi.relation(vecOf({5})), 1.0f);  // a constant, not relation( x, x )
  fermi.readFromString("est_FermiKernel 1.00\nthreshold = 0\nfactor = -1\n");
  EXPECT_NEAR(fermi.relation(vecOf({1}), vecOf({2})), 0.119203f, 1e-6f);
  fermi.readFromString("est_FermiKernel 1.00\nthreshold = 0\nfactor = 1000\n");
  EXPECT_EQ(fermi.relation(vecOf({-1000}), vecOf({1})), 0.0f);  // exp beyond the double range

  est_IdentityKernel id;
  EXPECT_EQ(id.relation(vecOf({1, 2}), vecOf({3, 4})), 11.0f);
  EXPECT_EQ(id.relation(vecOf({1, 2})), 5.0f);
  // The kernels' users call the two forms relate.
  EXPECT_EQ(id.relate(vecOf({1, 2}), vecOf({3, 4})), 11.0f);
  EXPECT_EQ(id.relate(vecOf({1, 2})), 5.0f);
  EXPECT_FLOAT_EQ(est_GaussianKernel().relate(vecOf({1, 0}), vecOf({0, 0})), 0.367879f);
  EXPECT_EQ(fermi.relate(vecOf({5})), 1.0f);
  EXPECT_TRUE(id.isLinear());
  EXPECT_FALSE(fermi.isLinear());
  EXPECT_FALSE(est_GaussianKernel().isLinear());
}

// Fermi steps that leave the float range are taken in double: a dot
// product beyond float times a small factor gave 1, and 0 times infinity
// (factor 0 on such a product, an infinite factor at the threshold) NaN.
TEST_F(KernelTest, FermiBeyondTheFloatRange) {
  struct Row {
    const char* name;
    const char* form;
    ets_FloatVec a, b;
    float expected;
  };
  const float big = std::ldexp(1.0f, 64);  // its square 2^128 overflows
  const Row rows[] = {
      {"factor 0", "threshold = 0\nfactor = 0\n", vecOf({big}), vecOf({big}), 0.5f},
      {"infinite factor at the threshold", "threshold = 1\nfactor = inf\n", vecOf({1}), vecOf({1}), 0.5f},
      // 2^-128: the factor that brings 2^128 back to 1.
      {"small factor", "threshold = 0\nfactor = 2.93873588e-39\n", vecOf({big}), vecOf({big}), 0.731059f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    est_FermiKernel k;
    k.readFromString((std::string("est_FermiKernel 1.00\n") + row.form).c_str());
    EXPECT_NEAR(k.relation(row.a, row.b), row.expected, 1e-6f);
  }
}

// A stored parameter that is no number made every value NaN.
TEST_F(KernelTest, NaNParametersAreRefusedOnReading) {
  const char* const forms[] = {
      "est_GaussianKernel 1.00\nsigma = nan\n",
      "est_FermiKernel 1.00\nthreshold = nan\nfactor = 1\n",
      "est_FermiKernel 1.00\nthreshold = 0\nfactor = nan\n",
  };
  for (const char* form : forms) {
    SCOPED_TRACE(form);
    est_GaussianKernel gauss;
    est_FermiKernel fermi;
    ebs_Object& k = std::string(form).find("Gaussian") != std::string::npos ? static_cast<ebs_Object&>(gauss)
                                                                               : static_cast<ebs_Object&>(fermi);
    EXPECT_NE(errorOf([&] { k.readFromString(form); }).find("is not a number"), std::string::npos);
  }
}

TEST_F(KernelTest, ShorterSecondVectorIsRefusedNotReadPast) {
  est_GaussianKernel gauss;
  est_FermiKernel fermi;
  est_IdentityKernel id;
  for (const ets_ScalarRelation* k : {static_cast<const ets_ScalarRelation*>(&gauss),
                                      static_cast<const ets_ScalarRelation*>(&fermi),
                                      static_cast<const ets_ScalarRelation*>(&id)}) {
    SCOPED_TRACE(k->classId().name);
    EXPECT_NE(errorOf([&] { k->relation(vecOf({1, 2, 3}), vecOf({1})); }).find("second vector has 1 elements"),
              std::string::npos);
    EXPECT_NO_THROW(k->relation(vecOf({1}), vecOf({1, 2, 3})));  // the first vector's size governs
  }
}

// The setter refuses sigma 0 (and NaN); the reader does not check 0, and
// the kernel of width 0 is then 1 for equal vectors and 0 for any others.
TEST_F(KernelTest, SigmaZeroIsRefusedBySetterButReadFromAStream) {
  est_GaussianKernel k;
  k.sigma(2);
  EXPECT_EQ(errorOf([&] { k.sigma(0); }),
            "ert_Error void est_GaussianKernel::sigma( float sigmaA ): sigmaA = 0 is not allowed");
  EXPECT_EQ(k.sigma(), 2.0f);
  // Nor a width that is no number, which made every value NaN.
  EXPECT_EQ(errorOf([&] { k.sigma(std::numeric_limits<float>::quiet_NaN()); }),
            "ert_Error void est_GaussianKernel::sigma( float sigmaA ): sigmaA = nan is not allowed");
  EXPECT_EQ(k.sigma(), 2.0f);
  EXPECT_FLOAT_EQ(k.relation(vecOf({2}), vecOf({0})), 0.367879f);
  k.readFromString("est_GaussianKernel 1.00\nsigma = 0\n");
  EXPECT_EQ(k.sigma(), 0.0f);
  EXPECT_EQ(k.relation(vecOf({2, 1}), vecOf({2, 1})), 1.0f);
  EXPECT_EQ(k.relation(vecOf({2, 1}), vecOf({2, 1.5f})), 0.0f);
  est_GaussianKernel copy(k);
  EXPECT_EQ(copy.relation(vecOf({3}), vecOf({3})), 1.0f);
}

TEST_F(KernelTest, ClassChecksAndEquality) {
  est_GaussianKernel gauss;
  est_FermiKernel fermi;
  const char* expected =
      "ert_Error ebs_Object& est_GaussianKernel::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'est_FermiKernel&' into 'est_GaussianKernel&'";
  EXPECT_EQ(errorOf([&] { gauss = static_cast<const ebs_Object&>(fermi); }), expected);
  EXPECT_EQ(errorOf([&] { gauss = static_cast<const ets_ScalarRelation&>(fermi); }), expected);
  est_GaussianKernel wide;
  wide.sigma(2);
  EXPECT_TRUE(gauss == wide);
  EXPECT_TRUE(gauss == fermi);
  EXPECT_TRUE(gauss == est_IdentityKernel());
  EXPECT_FALSE(gauss == static_cast<const ebs_Object&>(ets_FloatVec()));
  gauss = static_cast<const ebs_Object&>(wide);
  EXPECT_FLOAT_EQ(gauss.relation(vecOf({2}), vecOf({0})), 0.367879f);  // 1 / sigma^2 follows the copy
  est_GaussianKernel copy(wide);
  EXPECT_EQ(copy.sigma(), 2.0f);
}

TEST_F(KernelTest, StoredForms) {
  EXPECT_EQ(formOf(est_FermiKernel()), "est_FermiKernel 1.00\nthreshold = 0\nfactor =    1\n");
  est_GaussianKernel gauss;
  gauss.sigma(0.25f);
  EXPECT_EQ(formOf(gauss), "est_GaussianKernel 1.00\nsigma = 0.25\n");
  EXPECT_EQ(formOf(est_IdentityKernel()), "est_IdentityKernel 1.00\n");
  est_FermiKernel fermi;
  fermi.readFromString("est_FermiKernel 1.00 # comment\nthreshold = 1.5\n\nfactor = -3\n");
  EXPECT_EQ(fermi.threshold(), 1.5f);
  EXPECT_EQ(fermi.factor(), -3.0f);
  EXPECT_NE(errorOf([&] { fermi.readFromString("est_FermiKernel 1.01\nthreshold = 1\nfactor = 1\n"); })
                .find("newer"),
            std::string::npos);
}

}  // namespace
