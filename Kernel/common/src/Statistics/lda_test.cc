// Linear discriminant analysis: the scatter definitions on small classes,
// the generalised eigen property and normalisation of the directions, the
// one-class and one-dimension cases, the refusals and the stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Statistics/lda.h"
#include "Kernel/common/src/Statistics/stat_test_util.h"
#include "Kernel/common/src/Statistics/statisticslib.h"

namespace {

using fa_test::errorOf;
using fa_test::formOf;
using stat_test::vecOf;

class LdaTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { est_init(); }
};

ebs_ObjectArr classesOf(std::initializer_list<std::initializer_list<ets_FloatVec>> classesA) {
  ebs_ObjectArr arr;
  arr.size(static_cast<int32>(classesA.size()));
  int32 c = 0;
  for (const auto& samples : classesA) {
    ets_FloatVecArr x(static_cast<int32>(samples.size()));
    int32 i = 0;
    for (const ets_FloatVec& v : samples) x[i++] = v;
    arr.set(c++, x);
  }
  return arr;
}

// Sb v = l Sw v and v^T Sw v = 1 for every row, eigenvalues descending.
void expectGeneralisedEigenpairs(const est_LDA& ldaA, float toleranceA) {
  int32 d = ldaA.eigenValueArrE.size();
  for (int32 k = 0; k < d; ++k) {
    SCOPED_TRACE(k);
    const ets_FloatVec& v = ldaA.eigenVectorMatE[k];
    ets_FloatVec sbv = ldaA.sbMatE * v;
    ets_FloatVec swv = ldaA.swMatE * v;
    for (int32 i = 0; i < d; ++i) EXPECT_NEAR(sbv[i], ldaA.eigenValueArrE[k] * swv[i], toleranceA);
    float norm = 0;
    for (int32 i = 0; i < d; ++i) norm += v[i] * swv[i];
    EXPECT_NEAR(norm, 1.0f, toleranceA);
    if (k > 0) {
      EXPECT_GE(ldaA.eigenValueArrE[k - 1], ldaA.eigenValueArrE[k]);
    }
  }
}

TEST_F(LdaTest, ScattersOfUnevenClasses) {
  // Class sizes 1 and 3: the means' mean is their midpoint, not the mean
  // of all four vectors; the single vector adds nothing to Sw.
  ebs_ObjectArr classes = classesOf({{vecOf({4, 0})}, {vecOf({0, 1}), vecOf({0, -1}), vecOf({3, 0})}});
  est_LDA lda;
  EXPECT_TRUE(lda.analyze(classes));
  EXPECT_EQ(lda.sizeArrE[0], 1);
  EXPECT_EQ(lda.sizeArrE[1], 3);
  EXPECT_FLOAT_EQ(lda.avgE[0], 2.5f);
  EXPECT_FLOAT_EQ(lda.avgE[1], 0.0f);
  // Sw: deviations of class 1 from (1, 0): (-1, 1), (-1, -1), (2, 0), over N = 4.
  EXPECT_FLOAT_EQ(lda.swMatE[0][0], 6.0f / 4);
  EXPECT_FLOAT_EQ(lda.swMatE[1][1], 2.0f / 4);
  EXPECT_FLOAT_EQ(lda.swMatE[0][1], 0.0f);
  // Sb: deviations +-1.5 on x, weighted 1/4 and 3/4.
  EXPECT_FLOAT_EQ(lda.sbMatE[0][0], 2.25f);
  EXPECT_FLOAT_EQ(lda.sbMatE[1][1], 0.0f);
  expectGeneralisedEigenpairs(lda, 1e-4f);
  EXPECT_NEAR(lda.eigenValueArrE[0], 2.25f / 1.5f, 1e-5f);
}

TEST_F(LdaTest, RandomClassesSolveTheGeneralisedProblem) {
  std::mt19937 rng(5);
  std::normal_distribution<float> noise(0, 1);
  ebs_ObjectArr classes;
  classes.size(3);
  for (int32 c = 0; c < 3; ++c) {
    ets_FloatVecArr x(10 + 5 * c);
    for (int32 i = 0; i < x.size(); ++i) {
      x[i] = vecOf({noise(rng) + c, noise(rng) * 2, noise(rng) - c, noise(rng) * 0.5f});
    }
    classes.set(c, x);
  }
  est_LDA lda;
  lda.analyze(classes);
  expectGeneralisedEigenpairs(lda, 2e-4f);
}

TEST_F(LdaTest, OneClassAndOneDimension) {
  est_LDA lda;
  lda.analyze(classesOf({{vecOf({1, 0}), vecOf({-1, 0}), vecOf({0, 2}), vecOf({0, -2})}}));
  for (int32 k = 0; k < 2; ++k) EXPECT_NEAR(lda.eigenValueArrE[k], 0.0f, 1e-6f);
  expectGeneralisedEigenpairs(lda, 1e-5f);

  lda.analyze(classesOf({{vecOf({1}), vecOf({3})}, {vecOf({-2}), vecOf({0})}}));
  // Sw = 1, Sb = 2.25: eigenvalue Sb / Sw, direction 1 / sqrt( Sw ).
  EXPECT_FLOAT_EQ(lda.eigenValueArrE[0], 2.25f);
  EXPECT_FLOAT_EQ(std::fabs(lda.eigenVectorMatE[0][0]), 1.0f);
}

// A within-class scatter with an eigenvalue of 0 made every direction and
// eigenvalue infinite or NaN and reported the analysis as done.
TEST_F(LdaTest, SingularWithinClassScatterReportsFalse) {
  const ebs_ObjectArr rows[] = {
      classesOf({{vecOf({1})}}),                                               // one vector: Sw = 0
      classesOf({{vecOf({1, 2})}, {vecOf({3, -1})}}),                          // classes of one vector
      classesOf({{vecOf({1, 5}), vecOf({3, 5})}, {vecOf({-2, 5}), vecOf({0, 5})}}),  // a constant coordinate
      // finite samples whose scatters pass the float range: NaN eigenvalues
      classesOf({{vecOf({1e20f, 0}), vecOf({-1e20f, 1e20f})}, {vecOf({3e20f, 1}), vecOf({0, -2e20f})}}),
  };
  for (const ebs_ObjectArr& classes : rows) {
    SCOPED_TRACE(&classes - rows);
    est_LDA lda;
    EXPECT_FALSE(lda.analyze(classes));
    EXPECT_EQ(0, lda.eigenValueArrE.size());
    EXPECT_EQ(0, lda.eigenVectorMatE.height());
    EXPECT_EQ(classes.size(), lda.sizeArrE.size());
  }
}

TEST_F(LdaTest, RefusalsChangeNothing) {
  est_LDA lda;
  lda.analyze(classesOf({{vecOf({1}), vecOf({3})}, {vecOf({-2}), vecOf({0})}}));
  std::string before = formOf(lda);
  EXPECT_EQ(errorOf([&] { lda.analyze(ebs_ObjectArr()); }),
            "ert_Error bool est_LDA::analyze( const ebs_ObjectCollection& classArrA ): classArrA is empty");
  ebs_ObjectArr foreign = classesOf({{vecOf({1})}, {vecOf({2})}});
  foreign.set(1, ebs_FloatArr());
  EXPECT_NE(errorOf([&] { lda.analyze(foreign); }).find("element 1 of class 'ebs_FloatArr' is no ets_FloatVecArr"),
            std::string::npos);
  EXPECT_NE(errorOf([&] { lda.analyze(classesOf({{vecOf({1})}, {}})); }).find("class 1 holds no vectors"),
            std::string::npos);
  // Vectors of another size than the first: the size error of the vector
  // sums, before any scatter is summed (a shorter class would be read past).
  const std::string sum = "ert_Error ets_FloatVec& ets_FloatVec::operator+=( const ets_FloatVec& floatVecA ):\n";
  const struct {
    ebs_ObjectArr classes;
    const char* sizes;
  } mixed[] = {
      {classesOf({{vecOf({1, 2}), vecOf({3, 5})}, {vecOf({-2}), vecOf({0})}}), "floatVecA.sizeE (1) != sizeE (2)"},
      {classesOf({{vecOf({1, 2}), vecOf({3, 5})}, {vecOf({}), vecOf({})}}), "floatVecA.sizeE (0) != sizeE (2)"},
      {classesOf({{vecOf({1, 2}), vecOf({})}}), "floatVecA.sizeE (0) != sizeE (2)"},
      {classesOf({{vecOf({1}), vecOf({3})}, {vecOf({-2, 1}), vecOf({0, 1})}}), "floatVecA.sizeE (2) != sizeE (1)"},
  };
  for (const auto& row : mixed) {
    SCOPED_TRACE(row.sizes);
    EXPECT_EQ(errorOf([&] { lda.analyze(row.classes); }), sum + row.sizes);
  }
  EXPECT_EQ(formOf(lda), before);
  EXPECT_EQ(errorOf([&] { lda = static_cast<const ebs_Object&>(ebs_FloatArr()); }),
            "ert_Error ebs_Object& est_LDA::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'ebs_FloatArr&' into 'est_LDA&'");
}

TEST_F(LdaTest, StoredForm) {
  est_LDA lda;
  lda.analyze(classesOf({{vecOf({1, 0}), vecOf({2, 1})}, {vecOf({-2, 0}), vecOf({0, 3})}}));
  std::string text = formOf(lda);
  EXPECT_EQ(text.substr(0, text.find("ebs_IntArr")), "est_LDA 1.00\nsize arr =        ");
  size_t values = text.find("\neigen value arr = ebs_FloatArr");
  size_t vectors = text.find("\neigen vector mat = ets_FloatMat");
  ASSERT_NE(values, std::string::npos);
  ASSERT_NE(vectors, std::string::npos);
  EXPECT_LT(values, vectors);
  est_LDA back;
  back.readFromString(ebs_String(text.c_str()));
  EXPECT_EQ(formOf(back), text);
  EXPECT_EQ(formOf(est_LDA(lda), esm_IO_BINARY), formOf(lda, esm_IO_BINARY));
  back.free();
  EXPECT_EQ(back.eigenVectorMatE.height(), 0);
  EXPECT_TRUE(back == static_cast<const ebs_Object&>(lda));
}

}  // namespace
