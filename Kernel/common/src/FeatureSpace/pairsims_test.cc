// Pairwise similarity stores of a sample set and the statistics read from
// them: quantisation, store sizes, histograms, error rates, overlap and
// class separability, and the checked inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/FeatureSpace/pairsims.h"
#include "Kernel/common/src/FeatureSpace/sampleset.h"
#include "Kernel/common/src/FeatureSpace/testing/fs_test_util.h"
#include "Kernel/common/src/GaborCue/aphhomcuearr.h"
#include "Kernel/common/src/GaborCue/dispcuearrthrrelator.h"
#include "Kernel/common/src/GaborCue/gaborparam.h"

namespace {

using vfs_test::errorOf;
using vfs_test::intArrOf;
using vfs_test::vecArrOf;
using vfs_test::vecOf;

class PairSims : public vfs_test::FeatureSpaceTest {};

ebs_ObjectArr setOf(const std::vector<std::pair<int32, ets_FloatVec>>& samplesA) {
  ebs_ObjectArr set;
  for (const auto& [id, vec] : samplesA) {
    ebs_ObjectSet sample;
    sample.add(vfs_CLASS_ID, ebs_IntObj(id));
    sample.add(vfs_FEATURE, vec);
    set.pushBack(sample);
  }
  return set;
}

std::vector<int32> storeOf(const ebs_ObjectArr& setA, int32 iA) {
  const ebs_ShortArr& store = static_cast<const ebs_ShortArr&>(vfs_sample(setA, iA).object(vfs_SIM_ARR));
  return std::vector<int32>(store.data, store.data + store.size());
}

// Sets the stores directly: storesA[i] holds the values against the later
// samples.
void putStores(ebs_ObjectArr& setA, const std::vector<std::vector<int16>>& storesA) {
  for (size_t i = 0; i < storesA.size(); ++i) {
    ebs_ShortArr store(static_cast<int32>(storesA[i].size()));
    for (size_t k = 0; k < storesA[i].size(); ++k) store[static_cast<int32>(k)] = storesA[i][k];
    vfs_sample(setA, static_cast<int32>(i)).add(vfs_SIM_ARR, store);
  }
}

TEST_F(PairSims, Stores) {
  EXPECT_EQ(32767, vfs_storedSim(1.0f));
  EXPECT_EQ(-32768, vfs_storedSim(-1.0f));
  EXPECT_EQ(16384, vfs_storedSim(0.5f));
  EXPECT_EQ(0, vfs_storedSim(NAN));

  ebs_ObjectArr set = setOf({{1, vecOf({1, 0})}, {1, vecOf({3, 0, 9})}, {2, vecOf({0, -2})}});
  vfs_storeDotSims(set, 2);
  EXPECT_EQ(std::vector<int32>({32767, 0}), storeOf(set, 0));
  EXPECT_EQ(std::vector<int32>({0}), storeOf(set, 1));
  EXPECT_EQ(std::vector<int32>({}), storeOf(set, 2));
  // Whole vectors: a later vector shorter than an earlier one raises.
  ebs_ObjectArr whole = setOf({{1, vecOf({1, 0})}, {1, vecOf({3, 0, 9})}});
  vfs_storeDotSims(whole, -1);
  EXPECT_EQ(vfs_storedSim(3.0f / std::sqrt(90.0f)), storeOf(whole, 0)[0]);
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_storeDotSims(set, -1); }).find("vectors of 3 and 2"));

  // Blocks of 1: each block is +-1 or 0; the best half of the positive parts.
  ebs_ObjectArr blocks = setOf({{1, vecOf({2, -1})}, {1, vecOf({5, 3})}});
  vfs_storeBlockSims(blocks, 1, 1.0f);
  EXPECT_EQ(std::vector<int32>({16384}), storeOf(blocks, 0));
  EXPECT_NE("(no error)", errorOf([&] { vfs_storeBlockSims(blocks, 0, 1.0f); }));

  // Jet arrays: the displacement relator's similarity, the first cue first.
  egc_GaborParam param;
  param.init(1, 4, 1.5, 0.7, 6.28, 0.5);
  ebs_ObjectArr jets;
  for (int32 s = 0; s < 3; ++s) {
    egc_APhHomCueArr arr;
    arr.size(3, param);
    for (int32 k = 0; k < arr.storeE.size(); ++k) {
      arr.storeE[k].abs = 1.0f + static_cast<float>((k * (s + 2)) % 5);
      arr.storeE[k].phase = ebs_Phase::fromRadians(0.3 * k * (s == 1 ? 1 : 2));
    }
    // Unit-length jets, whose similarities lie in [-1, 1].
    for (int32 j = 0; j < arr.size(); ++j) {
      ebs_AbsPhase* jet = arr.jet(j);
      float norm = 0.0f;
      for (int32 k = 0; k < arr.kernelCount(); ++k) norm += jet[k].abs * jet[k].abs;
      for (int32 k = 0; k < arr.kernelCount(); ++k) jet[k].abs /= std::sqrt(norm);
    }
    ebs_ObjectSet sample;
    sample.add(vfs_FEATURE, arr);
    jets.pushBack(sample);
  }
  vfs_storeCueSims(jets);
  egc_DispCueArrThrRelator relator;
  auto cue = [&](int32 iA) -> const evc_Cue& {
    return static_cast<const evc_Cue&>(vfs_sample(jets, iA).object(vfs_FEATURE));
  };
  EXPECT_EQ(std::vector<int32>({vfs_storedSim(relator.sim(cue(0), cue(1))), vfs_storedSim(relator.sim(cue(0), cue(2)))}),
            storeOf(jets, 0));
  EXPECT_EQ(std::vector<int32>({vfs_storedSim(relator.sim(cue(1), cue(2)))}), storeOf(jets, 1));
  EXPECT_NE(storeOf(jets, 0)[0], storeOf(jets, 0)[1]);
  ebs_ObjectArr twice;
  twice.pushBack(vfs_sample(jets, 0));
  twice.pushBack(vfs_sample(jets, 0));
  vfs_storeCueSims(twice);
  EXPECT_EQ(std::vector<int32>({32767}), storeOf(twice, 0));  // a cue against itself

  ebs_ObjectArr noCue = setOf({{1, vecOf({1})}});
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_storeCueSims(noCue); }).find("holds no cue"));
  ebs_ObjectArr missing = setOf({{1, vecOf({1})}});
  missing.pushBack(ebs_ObjectSet());
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_storeDotSims(missing, -1); }).find("is not contained"));
  EXPECT_FALSE(vfs_sample(missing, 0).contains(vfs_SIM_ARR));
}

TEST_F(PairSims, Statistics) {
  ebs_ObjectArr one = setOf({{3, vecOf({1})}, {3, vecOf({1})}, {3, vecOf({1})}});
  putStores(one, {{100, 200}, {300}, {}});
  ebs_IntArr w;
  ebs_IntArr b;
  vfs_storedSimHists(one, w, b);
  ASSERT_EQ(65536, w.size());
  EXPECT_EQ(3, w.sum());
  EXPECT_EQ(0, b.sum());
  EXPECT_EQ(1, w[32768 + 200]);

  // Classes 1 (samples 0, 1) and 2 (samples 2, 3): within values 30000
  // and 20000, between values -100 to 400.
  ebs_ObjectArr two = setOf({{1, vecOf({1})}, {1, vecOf({1})}, {2, vecOf({1})}, {2, vecOf({1})}});
  putStores(two, {{30000, -100, 400}, {0, 100}, {20000}, {}});
  float far = -1.0f;
  float frr = -1.0f;
  vfs_errorRates(two, 1.0f, &far, &frr);
  EXPECT_EQ(0.0f, far);
  EXPECT_EQ(1.0f, frr);
  vfs_errorRates(two, 0.0f, &far, &frr);
  EXPECT_EQ(0.5f, far);  // 400 and 100 above 0
  EXPECT_EQ(0.0f, frr);
  vfs_errorRates(one, 0.0f, &far, nullptr);
  EXPECT_EQ(0.0f, far);  // no between-class pair
  EXPECT_EQ(0.0f, vfs_overlapRate(two));
  putStores(two, {{30000, -100, 400}, {0, 100}, {50}, {}});
  EXPECT_EQ(0.25f, vfs_overlapRate(two));  // sample 3: 50 <= 400
  ebs_ObjectArr single = setOf({{1, vecOf({1})}, {2, vecOf({1})}});
  putStores(single, {{32767}, {}});
  EXPECT_EQ(1.0f, vfs_overlapRate(single));
  putStores(single, {{32766}, {}});
  EXPECT_EQ(0.0f, vfs_overlapRate(single));
  EXPECT_TRUE(std::isnan(vfs_overlapRate(ebs_ObjectArr())));

  putStores(two, {{30000, -100}, {0, 100}, {20000}, {}});  // sample 0's store is short
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_overlapRate(two); }).find("sample 0 holds no similarity store"));
  putStores(two, {{30000, -100, 400}, {0, 100}, {20000}, {}});
  vfs_sample(two, 3).remove(vfs_SIM_ARR);
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_storedSimHists(two, w, b); }).find("is not contained"));
}

// Vectors whose float lengths leave float (elements of 1e20 or 1e-25): the
// terms of the same vectors at length 1.
TEST_F(PairSims, SeparabilityBeyondFloat) {
  const struct {
    float scale;
    int32 id2;
    float within, between;
  } cases[] = {
      {1e20f, 9, 1, 0.5f},
      {1e-25f, 9, 1, 0.5f},
      {1e20f, 5, 0.5f, 1},
      {1e-25f, 5, 0.5f, 1},
  };
  for (const auto& c : cases) {
    float within = 0.0f;
    float between = 0.0f;
    const ets_FloatVecArr vecs = vecArrOf({vecOf({c.scale, 0}), vecOf({0, c.scale})});
    vfs_separability(vecs, intArrOf({5, c.id2}), &within, &between);
    EXPECT_FLOAT_EQ(c.within, within) << c.scale << " " << c.id2;
    EXPECT_FLOAT_EQ(c.between, between) << c.scale << " " << c.id2;
  }
  // A class whose float sum overflows: the direction of its mean.
  float within = 0.0f;
  float between = 0.0f;
  vfs_separability(vecArrOf({vecOf({3e38f, 1e38f}), vecOf({3e38f, 1e38f})}), intArrOf({5, 5}), &within, &between);
  EXPECT_FLOAT_EQ(1, within);
  EXPECT_FLOAT_EQ(1, between);
}

TEST_F(PairSims, Separability) {
  float within = 0.0f;
  float between = 0.0f;
  const ets_FloatVecArr vecs = vecArrOf({vecOf({1, 0}), vecOf({0, 1})});
  EXPECT_EQ(2.0f, vfs_separability(vecs, intArrOf({5, 9}), &within, &between));
  EXPECT_EQ(1.0f, within);
  EXPECT_EQ(0.5f, between);
  // Two vectors at 90 degrees in one class: within (1 + 0 + 0 + 1) / 4.
  EXPECT_FLOAT_EQ(0.5f / 1.0f, vfs_separability(vecs, intArrOf({5, 5}), &within, nullptr));
  EXPECT_FLOAT_EQ(0.5f, within);

  ebs_ObjectArr classes;
  classes.pushBack(vecArrOf({vecOf({2, 0})}));
  classes.pushBack(ets_FloatVecArr());
  // The empty class contributes 0 / 0 to the within term; its empty mean
  // adds nothing between.
  EXPECT_TRUE(std::isnan(vfs_separability(classes, &within, &between)));
  EXPECT_TRUE(std::isnan(within));
  EXPECT_EQ(0.25f, between);
  classes.pushBack(vecArrOf({vecOf({1, 1, 1})}));
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_separability(classes, nullptr, nullptr); }).find("class means"));
  // Vectors of one class that differ in size: the sum's size error.
  ebs_ObjectArr ragged;
  ragged.pushBack(vecArrOf({vecOf({1, 0}), vecOf({1, 0, 0})}));
  EXPECT_EQ("ets_FloatVec ets_FloatVecArr::sum() const\n:vectors differ in size",
            errorOf([&] { vfs_separability(ragged, nullptr, nullptr); }));
  // No classes: both terms are 0 / 0.
  within = 7.0f;
  between = 7.0f;
  EXPECT_TRUE(std::isnan(vfs_separability(ebs_ObjectArr(), &within, &between)));
  EXPECT_TRUE(std::isnan(within));
  EXPECT_TRUE(std::isnan(between));
  classes.pushBack(ebs_IntObj(1));
  EXPECT_NE(std::string::npos,
            errorOf([&] { vfs_separability(classes, nullptr, nullptr); }).find("holds no ets_FloatVecArr"));
}

}  // namespace
