// Error rates and similarity histograms: the worked examples, the defined
// results of empty and all-zero histograms, and the checked inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/FeatureSpace/errorrates.h"
#include "Kernel/common/src/FeatureSpace/testing/fs_test_util.h"

namespace {

using vfs_test::arrOf;
using vfs_test::errorOf;
using vfs_test::intArrOf;
using vfs_test::valuesOf;
using vfs_test::vecArrOf;
using vfs_test::vecOf;

class ErrorRates : public vfs_test::FeatureSpaceTest {};

TEST_F(ErrorRates, EqualErrorRate) {
  struct Case {
    std::vector<int32> w, b;
    float rate, thr;
  };
  const Case cases[] = {
      {{0, 0, 4, 0}, {0, 4, 0, 0}, 0.0f, -0.5f},
      {{1, 1}, {1, 1}, 0.5f, -1.0f},
      {{0, 0, 1, 3}, {3, 1, 0, 0}, 0.0f, -0.5f},  // separated: crossing at the gap
      {{0, 0, 0, 5}, {0, 0, 0, 5}, 0.0f, 0.5f},   // all mass in the top bin
  };
  for (const Case& c : cases) {
    ebs_IntArr w;
    ebs_IntArr b;
    w.size(static_cast<int32>(c.w.size()));
    b.size(static_cast<int32>(c.b.size()));
    for (int32 i = 0; i < w.size(); ++i) w[i] = c.w[static_cast<size_t>(i)];
    for (int32 i = 0; i < b.size(); ++i) b[i] = c.b[static_cast<size_t>(i)];
    float thr = 9.0f;
    EXPECT_EQ(c.rate, vfs_eer(w, b, &thr));
    EXPECT_EQ(c.thr, thr);
    EXPECT_EQ(c.rate, vfs_eer(w, b, nullptr));
  }
  float thr = 9.0f;
  EXPECT_TRUE(std::isnan(vfs_eer(ebs_IntArr(), ebs_IntArr(), &thr)));
  EXPECT_TRUE(std::isnan(thr));
  // No impostor pairs: no rate, threshold at bin 0.
  EXPECT_TRUE(std::isnan(vfs_eer(intArrOf({1, 1}), intArrOf({0, 0}), &thr)));
  EXPECT_EQ(-1.0f, thr);
  thr = 9.0f;
  EXPECT_EQ("float vfs_eer( const ebs_IntArr& wHistA, const ebs_IntArr& bHistA, float* thrPtrA ): histogram size "
            "mismatch",
            errorOf([&] { vfs_eer(intArrOf({0, 0, 0, 0}), intArrOf({0, 0, 0, 0, 0}), &thr); }));
  EXPECT_EQ(9.0f, thr);
}

TEST_F(ErrorRates, FalseRejectionRate) {
  struct Case {
    std::vector<float> w, b;
    float far, rate, thr;
  };
  const Case cases[] = {
      {{2, 2, 0, 0}, {5, 0, 0, 5}, 0.5f, 1.0f, 0.0f},     // top bin reaches the target
      {{1, 2, 3, 4}, {1, 1, 1, 1}, 0.0f, 1.0f, 0.5f},     // no acceptance: all rejected
      {{1, 2, 3, 4}, {1, 1, 1, 1}, 1.0f, 0.0f, -1.5f},    // bin 0 added: nothing rejected
      {{1, 2, 3, 4}, {1, 1, 1, 1}, 0.5f, 0.3f, -0.5f},    // two bins accepted
      {{1, 2, 3, 4}, {1, 1, 1, 1}, 2.0f, 0.0f, -1.5f},    // target never reached
      {{1, 1}, {}, 0.5f, 0.0f, -2.0f},                    // no bins to add
  };
  for (const Case& c : cases) {
    ebs_IntArr wi;
    ebs_IntArr bi;
    wi.size(static_cast<int32>(c.w.size()));
    bi.size(static_cast<int32>(c.b.size()));
    for (int32 i = 0; i < wi.size(); ++i) wi[i] = static_cast<int32>(c.w[static_cast<size_t>(i)]);
    for (int32 i = 0; i < bi.size(); ++i) bi[i] = static_cast<int32>(c.b[static_cast<size_t>(i)]);
    float thr = 9.0f;
    EXPECT_FLOAT_EQ(c.rate, vfs_frr(wi, bi, c.far, &thr)) << c.far;
    EXPECT_EQ(c.thr, thr) << c.far;
    thr = 9.0f;
    EXPECT_FLOAT_EQ(c.rate, vfs_frr(arrOf(c.w), arrOf(c.b), c.far, &thr)) << c.far;
    EXPECT_EQ(c.thr, thr) << c.far;
  }
  // No within-class pair: no rate (0 / 0), the threshold as ever; also
  // without any bin.
  float thr = 9.0f;
  EXPECT_TRUE(std::isnan(vfs_frr(intArrOf({0, 0, 0}), intArrOf({2, 2, 2}), 0.5f, &thr)));
  EXPECT_EQ(-1.0f, thr);
  thr = 9.0f;
  EXPECT_TRUE(std::isnan(vfs_frr(arrOf({0, 0, 0}), arrOf({2, 2, 2}), 0.5f, &thr)));
  EXPECT_EQ(-1.0f, thr);
  EXPECT_TRUE(std::isnan(vfs_frr(ebs_IntArr(), ebs_IntArr(), 0.5f, nullptr)));
  EXPECT_TRUE(std::isnan(vfs_frr(ebs_FloatArr(), ebs_FloatArr(), 0.5f, nullptr)));
  // A huge or NaN factor saturates the target instead of overflowing it.
  thr = 0.0f;
  EXPECT_EQ(0.0f, vfs_frr(intArrOf({1, 1}), intArrOf({1, 1}), 1e30f, &thr));
  EXPECT_EQ(-2.0f, thr);
  EXPECT_EQ(1.0f, vfs_frr(intArrOf({1, 1}), intArrOf({1, 1}), std::numeric_limits<float>::quiet_NaN(), &thr));
  EXPECT_EQ(0.0f, thr);
  // Counts whose sum passes the int32 range are summed in 64 bits.
  const int32 big = std::numeric_limits<int32>::max();
  EXPECT_FLOAT_EQ(0.5f, vfs_frr(intArrOf({big, big}), intArrOf({big, big}), 0.4f, &thr));
  EXPECT_EQ(-1.0f, thr);
  // On int32 counts the target 10 x 0.05 truncates to 0: everything is
  // rejected; the float form adds the top bin for its target 0.5.
  const ebs_IntArr ones = intArrOf({1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  EXPECT_EQ(1.0f, vfs_frr(ones, ones, 0.05f, &thr));
  EXPECT_EQ(0.8f, thr);
  const ebs_FloatArr floatOnes = arrOf({1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  EXPECT_FLOAT_EQ(0.9f, vfs_frr(floatOnes, floatOnes, 0.05f, &thr));
  EXPECT_FLOAT_EQ(0.6f, thr);
  // A within-class histogram shorter than the between-class one is read
  // only within its bins.
  EXPECT_EQ(1.0f, vfs_frr(intArrOf({3}), intArrOf({1, 1, 1, 1}), 0.0f, &thr));
  EXPECT_EQ(1.0f, vfs_frr(arrOf({3}), arrOf({1, 1, 1, 1}), 0.0f, &thr));
}

TEST_F(ErrorRates, Distributions) {
  EXPECT_EQ(std::vector<float>({0.25f, 0.5f, 1.0f}), valuesOf(vfs_cumDist(intArrOf({1, 1, 2}))));
  EXPECT_EQ(std::vector<float>({1.0f, 0.75f, 0.5f}), valuesOf(vfs_tailDist(intArrOf({1, 1, 2}))));
  EXPECT_EQ(std::vector<float>({0.25f, 0.5f, 1.0f}), valuesOf(vfs_cumDist(arrOf({1, 1, 2}))));
  EXPECT_EQ(std::vector<float>({1.0f, 0.75f, 0.5f}), valuesOf(vfs_tailDist(arrOf({1, 1, 2}))));
  EXPECT_EQ(std::vector<float>({0, 0}), valuesOf(vfs_cumDist(intArrOf({0, 0}))));
  EXPECT_EQ(std::vector<float>({0, 0}), valuesOf(vfs_tailDist(arrOf({0, 0}))));
  EXPECT_EQ(0, vfs_cumDist(ebs_IntArr()).size());
  const int32 big = std::numeric_limits<int32>::max();
  EXPECT_EQ(std::vector<float>({0.5f, 1.0f}), valuesOf(vfs_cumDist(intArrOf({big, big}))));
}

// Float histograms of finite bins whose sums leave float: the shares and
// the rate of the same bins at a smaller scale.
TEST_F(ErrorRates, FloatSumsBeyondFloat) {
  const ebs_FloatArr huge = arrOf({3e38f, 3e38f, 3e38f, 3e38f});
  EXPECT_EQ(std::vector<float>({0.25f, 0.5f, 0.75f, 1}), valuesOf(vfs_cumDist(huge)));
  EXPECT_EQ(std::vector<float>({1, 0.75f, 0.5f, 0.25f}), valuesOf(vfs_tailDist(huge)));
  float thr = 9.0f;
  EXPECT_EQ(0.5f, vfs_frr(huge, huge, 0.5f, &thr));
  EXPECT_EQ(-0.5f, thr);
}

TEST_F(ErrorRates, SimilarityHistograms) {
  ebs_IntArr w;
  ebs_IntArr b;
  ebs_ObjectArr classes;
  classes.pushBack(vecArrOf({vecOf({1, 0})}));
  classes.pushBack(vecArrOf({vecOf({0, 1})}));
  vfs_dotSimHists(classes, w, b);
  ASSERT_EQ(65536, w.size());
  ASSERT_EQ(65536, b.size());
  EXPECT_EQ(0, w.sum());
  EXPECT_EQ(2, b.sum());
  EXPECT_EQ(2, b[32768]);

  // Same class, identical vectors: dot 1 and kernel 1 at the top bin;
  // distant classes: kernel 0 at bin 32768, dot clamped to bin 1.
  classes.size(0);
  classes.pushBack(vecArrOf({vecOf({0.5f, 0}), vecOf({0.5f, 0})}));
  classes.pushBack(vecArrOf({vecOf({-5000, 0})}));
  vfs_kernelSimHists(classes, w, b);
  EXPECT_EQ(2, w[65535]);
  EXPECT_EQ(2, w.sum());
  EXPECT_EQ(4, b[32768]);
  EXPECT_EQ(4, b.sum());
  vfs_dotSimHists(classes, w, b);
  EXPECT_EQ(2, w[32768 + 8192]);  // 0.25 x 32767 rounds to 8192
  EXPECT_EQ(4, b[1]);

  const std::vector<std::pair<float, int32>> bins = {
      {0.0f, 32768}, {1.0f, 65535}, {-1.0f, 1}, {2.0f, 65535}, {-2.0f, 1},
      {std::numeric_limits<float>::quiet_NaN(), 32768}, {0.5f / 32767.0f, 32768}, {1.5f / 32767.0f, 32770}};
  for (const auto& [s, bin] : bins) EXPECT_EQ(bin, vfs_simBin(s)) << s;

  classes.pushBack(ebs_IntArr());
  EXPECT_NE(std::string::npos,
            errorOf([&] { vfs_dotSimHists(classes, w, b); }).find("element 2 holds no ets_FloatVecArr"));
  classes.size(0);
  classes.pushBack(vecArrOf({vecOf({1, 0, 0}), vecOf({1, 0})}));
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_dotSimHists(classes, w, b); }).find("is shorter than"));
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_kernelSimHists(classes, w, b); }).find("is shorter than"));
}

}  // namespace
