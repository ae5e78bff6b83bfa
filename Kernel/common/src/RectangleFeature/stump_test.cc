// Decision stumps: the initial weights, the worked examples and the fault
// cases of the binning (far values, NaN) and of short arrays. The search
// over the bins is checked against a numpy brute force in crosscheck_test.py.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/RectangleFeature/stump.h"

namespace {

using fa_test::errorOf;

ebs_FloatArr floats(std::initializer_list<float> valuesA) {
  ebs_FloatArr arr;
  for (float v : valuesA) arr.pushBack(v);
  return arr;
}

TEST(StumpTest, InitialWeights) {
  ebs_FloatArr weights;
  erf_initWeights(floats({1, -1, 0, 2}), weights);
  EXPECT_EQ(std::vector<float>({0.25f, 0.25f, 0.25f, 0.25f}), std::vector<float>(weights.data, weights.data + 4));
  erf_initWeights(floats({1, 1, 1, 1, 1}), weights);
  EXPECT_EQ(0.1f, weights[4]);
}

TEST(StumpTest, TrainingExamples) {
  erf_Stump stump;
  // Separable: negatives at -0.5, positives at +0.5.
  const ebs_FloatArr labels = floats({-1, -1, 1, 1});
  const ebs_FloatArr weights = floats({0.25f, 0.25f, 0.25f, 0.25f});
  EXPECT_EQ(0.0f, erf_trainStump(labels, floats({-0.5f, -0.5f, 0.5f, 0.5f}), weights, &stump));
  EXPECT_EQ(1.0f, stump.polarity);
  EXPECT_FLOAT_EQ(-0.5f, stump.threshold);
  EXPECT_EQ(0.0f, erf_stumpError(labels, floats({-0.5f, -0.5f, 0.5f, 0.5f}), weights, stump));
  // All weights 0: no bin improves on 0, polarity -1 at threshold 1.
  EXPECT_EQ(0.5f, erf_trainStump(labels, floats({-0.5f, -0.5f, 0.5f, 0.5f}), floats({0, 0, 0, 0}), &stump));
  EXPECT_EQ(-1.0f, stump.polarity);
  EXPECT_EQ(1.0f, stump.threshold);
  // A positive at 10 lands in the last bin, not (wrapped through int16) in the first.
  EXPECT_EQ(0.0f, erf_trainStump(floats({1, -1}), floats({10.0f, 0.9f}), floats({0.5f, 0.5f}), &stump));
  EXPECT_EQ(1.0f, stump.polarity);
  EXPECT_FLOAT_EQ(0.9f, stump.threshold);
  // NaN counts as bin 0: a negative there, a positive at 0 give threshold -1 and no error.
  EXPECT_EQ(0.0f, erf_trainStump(floats({-1, 1}), floats({std::nanf(""), 0.0f}), floats({0.5f, 0.5f}), &stump));
  EXPECT_FLOAT_EQ(-1.0f, stump.threshold);
}

TEST(StumpTest, ShortArraysAreRefused) {
  erf_Stump stump;
  EXPECT_NE(std::string::npos,
            errorOf([&] { erf_trainStump(floats({1, -1}), floats({0.5f}), floats({0.5f, 0.5f}), &stump); })
                .find("2 labels but 1 values and 2 weights"));
  EXPECT_NE(std::string::npos,
            errorOf([&] { erf_stumpError(floats({1, -1}), floats({0.5f, 0}), floats({0.5f}), stump); })
                .find("2 labels but 2 values and 1 weights"));
}

// Finite weights whose sums pass the floats have no float error: refused
// (training gave -inf), the stump untouched. An infinite weight is the
// caller's own and keeps its infinite error.
TEST(StumpTest, WeightsSummingPastTheFloatsAreRefused) {
  const ebs_FloatArr labels = floats({1, -1, 1});
  const ebs_FloatArr values = floats({0.5f, -0.5f, 0.5f});
  erf_Stump stump{0.25f, 0.75f};
  EXPECT_NE(std::string::npos, errorOf([&] { erf_trainStump(labels, values, floats({3e38f, 3e38f, 3e38f}), &stump); })
                                   .find("the weights sum past the float range"));
  EXPECT_EQ(0.25f, stump.polarity);
  EXPECT_EQ(0.75f, stump.threshold);
  // Every sample on the wrong side: the error is the weights' sum.
  const erf_Stump wrong{-1.0f, 0.0f};
  EXPECT_NE(std::string::npos,
            errorOf([&] { erf_stumpError(labels, values, floats({3e38f, 1.0f, 3e38f}), wrong); })
                .find("the weights sum past the float range"));
  EXPECT_TRUE(std::isinf(erf_stumpError(labels, values, floats({INFINITY, 1.0f, 1.0f}), wrong)));
}

}  // namespace
