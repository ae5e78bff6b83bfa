// Scalar distributions: histograms and their edge rules, equalisation and
// lookup, standardisation of sample components, the Gaussian table, the
// Gaussian fit's start values and the per-component normalising map.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/FeatureSpace/sampleset.h"
#include "Kernel/common/src/FeatureSpace/scalardist.h"
#include "Kernel/common/src/FeatureSpace/testing/fs_test_util.h"

namespace {

using vfs_test::arrOf;
using vfs_test::errorOf;
using vfs_test::valuesOf;
using vfs_test::vecArrOf;
using vfs_test::vecOf;

class Distributions : public vfs_test::FeatureSpaceTest {};

TEST_F(Distributions, HistogramsAndTables) {
  const ebs_FloatArr values = arrOf({0.0f, 0.24f, 0.26f, 1.0f, 5.0f, -3.0f});
  EXPECT_EQ(std::vector<float>({2, 2, 0, 2}), valuesOf(vfs_hist(values, 4, 0.0f, 1.0f)));
  EXPECT_EQ(std::vector<float>({1.5f, 3, 0, 0.5f}),
            valuesOf(vfs_hist(values, arrOf({1, 1, 2, 0.5f, 0, 0.5f}), 4, 0.0f, 1.0f)));
  // An empty range puts every value into bin 0; no bins, no histogram.
  EXPECT_EQ(std::vector<float>({6, 0, 0}), valuesOf(vfs_hist(values, 3, 2.0f, 2.0f)));
  EXPECT_TRUE(valuesOf(vfs_hist(values, 0, 0.0f, 1.0f)).empty());
  // A negative bin count or table size meets the array's own refusal.
  const std::string negative = "ert_RangeError void ert_TmplArr<Type>::size( int32 sizeA ): negative size -1";
  EXPECT_EQ(negative, errorOf([&] { vfs_hist(values, -1, 0.0f, 1.0f); }));
  EXPECT_EQ(negative, errorOf([&] { vfs_hist(values, arrOf({1}), -1, 0.0f, 1.0f); }));
  EXPECT_EQ(negative, errorOf([&] { vfs_equalizationTable(values, 4, -1, 0.0f, 1.0f); }));
  EXPECT_EQ(negative, errorOf([&] { vfs_equalizationTable(values, -1, 4, 0.0f, 1.0f); }));
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_hist(values, arrOf({1}), 4, 0.0f, 1.0f); }).find("1 weights for 6"));
  // Weights beyond the last value are taken and not read.
  EXPECT_EQ(std::vector<float>({1.5f, 3, 0, 0.5f}),
            valuesOf(vfs_hist(values, arrOf({1, 1, 2, 0.5f, 0, 0.5f, 9}), 4, 0.0f, 1.0f)));

  const ebs_FloatArr table = arrOf({0.0f, 0.5f});
  EXPECT_EQ(0.25f, vfs_tableMap(table, 0.25f, 0.0f, 1.0f));
  EXPECT_EQ(0.75f, vfs_tableMap(table, 0.75f, 0.0f, 1.0f));
  for (float outside : {-0.5f, 1.0f, 7.0f}) EXPECT_EQ(outside, vfs_tableMap(table, outside, 0.0f, 1.0f));
  EXPECT_EQ(0.3f, vfs_tableMap(table, 0.3f, 1.0f, 1.0f));  // empty range: unchanged
  EXPECT_EQ(std::vector<float>({0.25f, 0.75f, -1.0f}),
            valuesOf(vfs_tableMap(arrOf({0.25f, 0.75f, -1.0f}), table, 0.0f, 1.0f)));

  ebs_FloatArr atMin;
  atMin.size(100);
  atMin.fill(0.0f);
  for (float entry : valuesOf(vfs_equalizationTable(atMin, 4, 4, 0.0f, 1.0f))) EXPECT_FLOAT_EQ(1.0f, entry);
  // Values spread evenly give (nearly) the identity; no values the identity.
  EXPECT_EQ(std::vector<float>({0.0f, 0.25f, 0.5f, 0.75f}),
            valuesOf(vfs_equalizationTable(ebs_FloatArr(), 4, 8, 0.0f, 1.0f)));
  const ebs_FloatArr even = arrOf({0.1f, 0.35f, 0.6f, 0.85f});
  EXPECT_EQ(std::vector<float>({0.25f, 0.5f, 0.75f, 1.0f}), valuesOf(vfs_equalizationTable(even, 4, 4, 0.0f, 1.0f)));
}

// Ranges, distances and widths whose float steps leave float while the
// result is finite: the bins, table entries and standardised values they
// stand for.
TEST_F(Distributions, StepsBeyondFloat) {
  auto one = [](float valueA) { return std::vector<float>({valueA}); };
  auto sampleStandardized = [](float xA, float meanA, float widthA) {
    ebs_ObjectArr set;
    ebs_ObjectSet sample;
    sample.add(vfs_FEATURE, vecOf({xA}));
    set.pushBack(sample);
    vfs_standardizeSamples(set, 0, meanA, widthA);
    return std::vector<float>({vfs_sampleVec(vfs_sample(set, 0))[0]});
  };
  auto gaussStart = [](const ebs_FloatArr& histA, float minA, float maxA) {
    float c = -1.0f;
    float w = -1.0f;
    vfs_estimateGauss(histA, &c, &w, minA, maxA);
    return std::vector<float>({c, w});
  };
  const ebs_FloatArr wideValues = arrOf({-2e38f, 0, 2e38f});
  const ebs_FloatArr fiveSeven = arrOf({5, 7});
  const struct {
    const char* name;
    std::vector<float> got, want;
  } rows[] = {
      {"histogram over -3e38 .. 3e38", valuesOf(vfs_hist(wideValues, 4, -3e38f, 3e38f)), {0, 1, 1, 1}},
      {"weighted histogram", valuesOf(vfs_hist(wideValues, arrOf({1, 2, 4}), 4, -3e38f, 3e38f)), {0, 1, 2, 4}},
      {"lookup over a wide range", one(vfs_tableMap(fiveSeven, -1.5e38f, -3e38f, 3e38f)), {6}},
      {"lookups over a wide range", valuesOf(vfs_tableMap(arrOf({0, -1.5e38f}), fiveSeven, -3e38f, 3e38f)), {7, 6}},
      {"distance times size", one(vfs_tableMap(arrOf({0, 1, 2, 3}), -1.5e38f, -3e38f, 0)), {2}},
      {"equalisation over a wide range", valuesOf(vfs_equalizationTable(arrOf({0, 0}), 2, 2, -3e38f, 3e38f)),
       {-3e38f, 3e38f}},
      {"identity table over a wide range", valuesOf(vfs_equalizationTable(ebs_FloatArr(), 2, 2, -3e38f, 3e38f)),
       {-3e38f, 0}},
      {"value less mean", one(vfs_standardize(3e38f, -3e38f, 10)), {6e37f}},
      {"sample less mean", sampleStandardized(3e38f, -3e38f, 10), {6e37f}},
      {"sample at its mean, width 1e-40", sampleStandardized(1e-40f, 1e-40f, 1e-40f), {0}},
      {"median of bins of 1e20", gaussStart(arrOf({1e20f, 2e20f, 4e20f, 2e20f, 1e20f}), 0, 10), {4, 4}},
      {"centre and width over a wide range", gaussStart(arrOf({1, 2, 4, 2, 1}), -3e38f, 3e38f), {-6e37f, 2.4e38f}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(row.want.size(), row.got.size());
    for (size_t i = 0; i < row.want.size(); ++i) {
      EXPECT_NEAR(row.want[i], row.got[i], std::fabs(row.want[i]) * 1e-6f) << i;
    }
  }
}

TEST_F(Distributions, SampleComponents) {
  ebs_ObjectArr set;
  for (float x : {1.0f, 3.0f}) {
    ebs_ObjectSet sample;
    sample.add(vfs_FEATURE, vecOf({x, 10.0f}));
    set.pushBack(sample);
  }
  vfs_standardizeSamples(set, 0, 1.0f, 4.0f);
  EXPECT_EQ(0.0f, vfs_sampleVec(vfs_sample(set, 0))[0]);
  EXPECT_EQ(0.5f, vfs_sampleVec(vfs_sample(set, 1))[0]);
  vfs_tableMapSamples(set, arrOf({0.1f, 0.5f}), 0, 0.0f, 1.0f);
  EXPECT_EQ(0.1f, vfs_sampleVec(vfs_sample(set, 0))[0]);
  EXPECT_EQ(0.5f, vfs_sampleVec(vfs_sample(set, 1))[0]);
  EXPECT_EQ(2.0f, vfs_standardize(5.0f, 1.0f, 2.0f));
  // Indexes outside a vector raise before any sample changes.
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_standardizeSamples(set, 2, 0, 1); }).find("index 2 is outside"));
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_tableMapSamples(set, arrOf({1}), -1, 0, 1); }).find("is outside"));
  EXPECT_EQ(10.0f, vfs_sampleVec(vfs_sample(set, 0))[1]);
  set.pushBack(ebs_ObjectSet());
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_standardizeSamples(set, 0, 0, 1); }).find("is not contained"));
  EXPECT_EQ(0.1f, vfs_sampleVec(vfs_sample(set, 0))[0]);

  // A table that is a sample's own vector is looked up as it was given,
  // not as the first replacement left it.
  ebs_ObjectArr own;
  for (float x : {0.25f, 0.1f}) {
    ebs_ObjectSet sample;
    sample.add(vfs_FEATURE, vecOf({x, 0.5f}));
    own.pushBack(sample);
  }
  const ebs_FloatArr given = arrOf({0.25f, 0.5f});
  vfs_tableMapSamples(own, vfs_sampleVec(vfs_sample(own, 0)), 0, 0.0f, 1.0f);
  EXPECT_EQ(vfs_tableMap(given, 0.25f, 0.0f, 1.0f), vfs_sampleVec(vfs_sample(own, 0))[0]);
  EXPECT_EQ(vfs_tableMap(given, 0.1f, 0.0f, 1.0f), vfs_sampleVec(vfs_sample(own, 1))[0]);
}

TEST_F(Distributions, GaussianTableAndFit) {
  EXPECT_EQ(0.0f, vfs_gaussIntegral(0.0f));
  EXPECT_FLOAT_EQ(0.886204f, vfs_gaussIntegral(3.0f));
  EXPECT_FLOAT_EQ(0.886204f, vfs_gaussIntegral(1000.0f));
  EXPECT_FLOAT_EQ(-0.886204f, vfs_gaussIntegral(-3.0f));
  EXPECT_FLOAT_EQ(0.046866f, vfs_gaussIntegral(0.046875f));
  EXPECT_TRUE(std::isnan(vfs_gaussIntegral(NAN)));
  EXPECT_FLOAT_EQ(-0.886204f, vfs_gaussIntegral(-INFINITY));

  float c = -1.0f;
  float w = -1.0f;
  vfs_estimateGauss(arrOf({5.0f}), &c, &w, 0.0f, 1.0f);
  EXPECT_EQ(0.0f, c);
  EXPECT_EQ(1.0f, w);
  // Median bin 2 of 5; the window reaches 0.84273 of the mass at k = 2.
  vfs_estimateGauss(arrOf({1, 2, 4, 2, 1}), &c, &w, 0.0f, 10.0f);
  EXPECT_EQ(4.0f, c);
  EXPECT_EQ(4.0f, w);
  EXPECT_NE("(no error)", errorOf([&] { vfs_estimateGauss(ebs_FloatArr(), &c, &w, 0, 1); }));
  EXPECT_EQ(0.0f, vfs_gaussFitError(ebs_FloatArr(), 0, 1, 0, 1));

  // max = min: one iteration, the start values stay.
  c = 0.5f;
  w = 0.25f;
  vfs_fitGauss(arrOf({1, 2, 1}), &c, &w, 2.0f, 2.0f);
  EXPECT_EQ(0.5f, c);
  EXPECT_EQ(0.25f, w);
  // An all-zero histogram has no misfit to lower: the start values stay.
  vfs_fitGauss(arrOf({0, 0, 0}), &c, &w, 0.0f, 1.0f);
  EXPECT_EQ(0.5f, c);
  // The first step is 0.01 x 10 rounded once to float (0.1f): five steps
  // left from 0 end exactly at -0.5.
  c = 0.0f;
  w = 2.0f;
  vfs_fitGauss(arrOf({0, 0, 0, 1, 2, 2, 1, 0, 0, 0}), &c, &w, -5.0f, 5.0f);
  EXPECT_EQ(-0.5f, c);
  EXPECT_EQ(0x1.743332p+0f, w);
}

TEST_F(Distributions, GaussNormAlt) {
  // Component 0 spread symmetrically around 2, component 1 constant.
  ets_FloatVecArr vecs(201);
  for (int32 i = 0; i < vecs.size(); ++i) {
    const float u = (static_cast<float>(i) - 100.0f) / 40.0f;
    vecs[i] = vecOf({2.0f + std::copysign(1.0f, u) * std::sqrt(-std::log(1.0f - std::fabs(u) / 2.6f)), 7.0f});
  }
  const ets_SparseAlt alt = vfs_gaussNormAlt(vecs, nullptr);
  const ets_FloatVec mapped = static_cast<const ets_VectorMap&>(alt).map(vecOf({2.0f, 7.0f}));
  ASSERT_EQ(2, mapped.size());
  EXPECT_NEAR(0.0f, mapped[0], 0.15f);  // symmetric values: the centre near their middle
  EXPECT_EQ(7.0f, mapped[1]);  // width 0: scale 1, offset 0
  ebs_FloatArr weights;
  weights.size(vecs.size());
  weights.fill(1.0f);
  EXPECT_NEAR(mapped[0], static_cast<const ets_VectorMap&>(vfs_gaussNormAlt(vecs, &weights)).map(vecOf({2.0f, 7.0f}))[0], 1e-6f);

  EXPECT_NE(std::string::npos, errorOf([&] { vfs_gaussNormAlt(ets_FloatVecArr(), nullptr); }).find("empty"));
  EXPECT_NE(std::string::npos,
            errorOf([&] { vfs_gaussNormAlt(vecArrOf({vecOf({1, 2}), vecOf({1})}), nullptr); }).find("vector 1 has"));
  ebs_FloatArr few = arrOf({1, 1});
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_gaussNormAlt(vecs, &few); }).find("2 weights for 201"));
  // Vectors longer than the first and weights beyond the last vector are
  // taken: only the first vector's components and one weight per vector
  // are read.
  ets_FloatVecArr longer(vecs);
  longer[5] = vecOf({longer[5][0], 7.0f, 1e6f});
  weights.size(vecs.size() + 1);
  weights.fill(1.0f);
  weights[vecs.size()] = 1e6f;
  const ets_FloatVec taken = static_cast<const ets_VectorMap&>(vfs_gaussNormAlt(longer, &weights)).map(vecOf({2.0f, 7.0f}));
  ASSERT_EQ(2, taken.size());
  EXPECT_NEAR(mapped[0], taken[0], 1e-6f);
  EXPECT_EQ(7.0f, taken[1]);
}

}  // namespace
