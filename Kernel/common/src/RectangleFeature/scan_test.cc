// Scans over positions and scales, the fallback entry and its refinement,
// the mirror scan, region scans, the local search and the overlap merges
// (against the properties any correct merge must have), with the refusal of
// ladders that could not advance.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/RectangleFeature/rectfeaturelib.h"
#include "Kernel/common/src/RectangleFeature/scan.h"
#include "Kernel/common/src/RectangleFeature/tree.h"
#include "Kernel/common/src/RectangleFeature/testing/fn_feature.h"

namespace {

using erf_test::FnFeature;
using erf_test::scanParam;
using fa_test::errorOf;

class ScanTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { erf_init(); }
  ets_Float3DVecArr pos;
  ebs_FloatArr act;
};

float zero(int32, int32, float, uint32) { return 0.0f; }

TEST_F(ScanTest, LadderStartsAtThePreferredMinimumAndStopsAtTheRange) {
  FnFeature feature(4, 4, 10.0f, zero);
  feature.preferredE = scanParam(0, 20, 0, 1.25f);
  eim_IntImage image(64, 64);
  EXPECT_EQ(1, erf_scanImage(image, feature, scanParam(100, 30, 100, 7), pos, act, false, 0.25f));
  std::vector<float> scales;
  for (const erf_test::Call& c : feature.calls) {
    EXPECT_EQ(0, c.x);
    EXPECT_EQ(0, c.y);
    scales.push_back(c.scale);
  }
  // 2 and 2.5 lie below the range; 11.92 reaches 10 and is not scanned.
  EXPECT_EQ(std::vector<float>({3.125f, 3.90625f, 4.8828125f, 6.1035156f, 7.6293945f, 9.536743f}), scales);
}

TEST_F(ScanTest, FallbackEntryAndItsRefinement) {
  auto peak = [](int32 x, int32 y, float, uint32) { return -static_cast<float>(std::abs(x - 13) + std::abs(y - 7)); };
  FnFeature feature(4, 4, 10.0f, peak);
  feature.preferredE = scanParam(0, 10, 0, 2);
  eim_IntImage image(40, 40);
  const erf_ScanParam caller = scanParam(0.5f, 10, 15, 0);
  ASSERT_EQ(1, erf_scanImage(image, feature, caller, pos, act, false, 0.25f));
  EXPECT_EQ(15.0f, pos[0].x);  // the grid's first best at stride 5
  EXPECT_EQ(5.0f, pos[0].y);
  EXPECT_EQ(-4.0f, act[0]);
  ASSERT_EQ(1, erf_scanImage(image, feature, caller, pos, act, true, 0.25f));
  EXPECT_EQ(13.0f, pos[0].x);
  EXPECT_EQ(7.0f, pos[0].y);
  EXPECT_EQ(1.0f, pos[0].z);
  EXPECT_EQ(0.0f, act[0]);
  EXPECT_EQ(0, erf_scanImagePositives(image, feature, caller, pos, act, 0.25f));
  float best = 99.0f;
  ets_Float3DVec where = erf_scanBest(image, feature, caller, &best);
  EXPECT_EQ(15.0f, where.x);
  EXPECT_EQ(-4.0f, best);
}

TEST_F(ScanTest, NothingToScan) {
  FnFeature feature(4, 4, 10.0f, zero);
  feature.preferredE = scanParam(0, 10, 0, 2);
  // No scale fits a 2 x 2 image: the untouched candidate is the entry.
  eim_IntImage small(2, 2);
  ASSERT_EQ(1, erf_scanImage(small, feature, scanParam(1, 10, 100, 0), pos, act, true, 0.25f));
  EXPECT_EQ(1.0f, pos[0].z);
  EXPECT_EQ(-FLT_MAX, act[0]);
  // Coinciding reference points: an empty ladder, the same entry.
  FnFeature flat(4, 4, 0.0f, zero);
  eim_IntImage image(40, 40);
  ASSERT_EQ(1, erf_scanImage(image, flat, scanParam(1, 10, 100, 0), pos, act, false, 0.25f));
  EXPECT_EQ(-FLT_MAX, act[0]);
  EXPECT_TRUE(flat.calls.empty());
  // Fewer than two reference points: nothing at all.
  flat.clusterE.size(1);
  EXPECT_EQ(0, erf_scanImage(image, flat, scanParam(1, 10, 100, 0), pos, act, false, 0.25f));
  EXPECT_EQ(0, pos.size());
  EXPECT_EQ(0, act.size());
  float best = 5.0f;
  erf_scanBest(image, flat, scanParam(1, 10, 100, 0), &best);
  EXPECT_EQ(5.0f, best);
}

// The grid of an image of 2^31 - 1 rows (without columns, so without
// pixels) and a stride of 10000: the last row plus the stride passed int32.
// In a child: undone, the sanitizers end it.
TEST_F(ScanTest, GridOfTheTallestImage) {
  const auto scan = [] {
    FnFeature feature(0, 4, 10.0f, zero);
    feature.preferredE = scanParam(0, 10, 0, 2);
    ets_Float3DVecArr positions;
    ebs_FloatArr activities;
    const int32 n =
        erf_scanImage(eim_IntImage(0, INT32_MAX), feature, scanParam(1000, 10, 15, 0), positions, activities, false, 0.25f);
    return n == 1 && feature.calls.empty();
  };
  EXPECT_EXIT(std::exit(scan() ? 0 : 1), testing::ExitedWithCode(0), "");
}

// Ladders that could not advance are refused before anything is evaluated;
// an infinite factor or start ends the ladder at the first infinite scale,
// as the plain rule does.
TEST_F(ScanTest, LaddersThatCannotAdvanceAreRefused) {
  eim_IntImage image(40, 40);
  struct Case {
    const char* name;
    erf_ScanParam preferred;
    const char* message;        // nullptr: scanned
    std::vector<float> scales;  // the scales evaluated
    erf_ScanParam caller = scanParam(100, 10, 100, 0);
  } cases[] = {
      {"factor 1", scanParam(0, 10, 0, 1), "scale step factor 1 must be above 1", {}},
      {"factor NaN", scanParam(0, 10, 0, NAN), "scale step factor nan must be", {}},
      {"start 0", scanParam(0, 0, 0, 2), "start scale 0 must be above 0", {}},
      {"start NaN", scanParam(0, NAN, 0, 2), "start scale nan must be", {}},
      {"start inf", scanParam(0, INFINITY, 0, 2), nullptr, {}},
      {"factor inf", scanParam(0, 20, 0, INFINITY), nullptr, {2.0f}},
      // Just above 1, some 19 million scales from 1 to 10.
      {"factor 1.0000001", scanParam(0, 10, 0, 1.0000001f), "scale step 1.00000012 gives more than 1000 scales",
       {}},
      // 2^-149 x 1.4 rounds back to 2^-149.
      {"start the least subnormal", scanParam(0, std::ldexp(10.0f, -149), 0, 1.4f),
       "scale step factor 1.4 does not raise the start scale 1.4013e-45", {}},
      // A range without a top scans nothing, but the walk from 1 up to its
      // bottom 1000 took some 58 million steps.
      {"factor 1.0000001 below a range without top", scanParam(0, 10, 0, 1.0000001f),
       "scale step 1.00000012 gives more than 1000 scales", {}, scanParam(100, 10000, NAN, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FnFeature feature(4, 4, 10.0f, zero);
    feature.preferredE = c.preferred;
    const auto scan = [&] { erf_scanImage(image, feature, c.caller, pos, act, false, 0.25f); };
    if (c.message != nullptr) {
      EXPECT_NE(std::string::npos, errorOf(scan).find(c.message));
    } else {
      scan();
      ASSERT_EQ(1, pos.size());
    }
    std::vector<float> scales;
    for (const erf_test::Call& call : feature.calls) scales.push_back(call.scale);
    EXPECT_EQ(c.scales, scales);
  }
  FnFeature feature(4, 4, 10.0f, zero);
  const ets_Float3DVec center(20, 20, 1);
  for (float ratio : {-1.0f, -0.0f, INFINITY, 1e38f}) {
    SCOPED_TRACE(ratio);
    EXPECT_NE(std::string::npos,
              errorOf([&] { erf_scanRegion(image, feature, {20, 20, 1e-8f}, {2, 2, ratio}, {1, 1, 2}, pos, act); })
                  .find("leaves no lower scale above 0"));
  }
  EXPECT_NE(std::string::npos,
            errorOf([&] { erf_scanRegion(image, feature, center, {2, 2, 2}, {1, 1, 0.5f}, pos, act); })
                .find("scale step factor 0.5"));
  EXPECT_NE(std::string::npos,
            errorOf([&] { erf_scanRegion(image, feature, {20, 20, -1}, {2, 2, 2}, {1, 1, 2}, pos, act); })
                .find("start scale -1"));
  // Some 11 million scales from 0.5 to 2.
  EXPECT_NE(std::string::npos,
            errorOf([&] { erf_scanRegion(image, feature, center, {2, 2, 2}, {1, 1, 1.0000001f}, pos, act); })
                .find("scale step 1.00000012 gives more than 1000 scales"));
  EXPECT_TRUE(feature.calls.empty());
  // Down from 1e-7 toward 2^-149 the scale stops at 2 x 2^-149 (/ 1.2
  // rounds back), which 1.2 cannot raise either; with 1.5 it comes down to
  // 2^-149 and climbs again until the patch no longer fits.
  EXPECT_NE(std::string::npos,
            errorOf([&] { erf_scanRegion(image, feature, {20, 20, 1e-7f}, {2, 2, 1e38f}, {1, 1, 1.2f}, pos, act); })
                .find("scale step factor 1.2 does not raise the start scale 2.8026e-45"));
  {
    FnFeature low(4, 4, 10.0f, zero);
    erf_scanRegion(image, low, {20, 20, 1e-7f}, {2, 2, 1e38f}, {1, 1, 1.5f}, pos, act);
    ASSERT_FALSE(low.calls.empty());
    EXPECT_LT(10.0f, low.calls.back().scale * 1.5f);
  }
  // A ratio of 0 or NaN bounds nothing: the centre's scale alone.
  for (float ratio : {0.0f, NAN}) {
    SCOPED_TRACE(ratio);
    FnFeature one(4, 4, 10.0f, zero);
    erf_scanRegion(image, one, center, {2, 2, ratio}, {1, 1, 2}, pos, act);
    ASSERT_FALSE(one.calls.empty());
    for (const erf_test::Call& call : one.calls) EXPECT_EQ(1.0f, call.scale);
  }
}

TEST_F(ScanTest, DetectionsMergeAndMirrorCodesTravelWithThem) {
  // Positive on a 3 x 3 block of positions for mirror code 5 only.
  auto blob = [](int32 x, int32 y, float, uint32 m) {
    return m == 5 && x >= 10 && x <= 12 && y >= 20 && y <= 22 ? 1.0f + 0.01f * static_cast<float>(x + y) : -1.0f;
  };
  FnFeature feature(8, 8, 10.0f, blob);
  feature.preferredE = scanParam(0, 10, 0, 2);
  eim_IntImage image(40, 40);
  ebs_IntArr mirrors, codes;
  mirrors.pushBack(0);
  mirrors.pushBack(5);
  const erf_ScanParam caller = scanParam(0.1f, 10, 15, 0);
  ASSERT_EQ(9, erf_scanImageMirror(image, feature, caller, mirrors, pos, act, codes, false, 1.0f));
  EXPECT_EQ(9, codes.size());
  for (int32 k = 0; k < codes.size(); ++k) EXPECT_EQ(5, codes[k]);
  // Merged: the strongest of the block stays alone.
  ASSERT_EQ(1, erf_scanImageMirror(image, feature, caller, mirrors, pos, act, codes, false, 0.25f));
  EXPECT_EQ(12.0f, pos[0].x);
  EXPECT_EQ(22.0f, pos[0].y);
  EXPECT_EQ(5, codes[0]);
  EXPECT_EQ(0, erf_scanImage(image, feature, caller, pos, act, false, 0.25f) - 1);  // code 0: fallback only
  EXPECT_EQ(-1.0f, act[0]);

  // Each code reruns the ladder: 256 codes are scanned, more are refused
  // before the first window.
  for (int32 k = mirrors.size(); k < 256; ++k) mirrors.pushBack(k % 8);
  ASSERT_EQ(1, erf_scanImageMirror(image, feature, caller, mirrors, pos, act, codes, false, 0.25f));
  EXPECT_EQ(5, codes[0]);
  mirrors.pushBack(0);
  feature.calls.clear();
  EXPECT_NE(std::string::npos,
            errorOf([&] { erf_scanImageMirror(image, feature, caller, mirrors, pos, act, codes, false, 0.25f); })
                .find("257 mirror codes: more than 256 scans of one image"));
  EXPECT_TRUE(feature.calls.empty());
}

TEST_F(ScanTest, MergeKeepsTheStrongestAndLeavesNoOverlap) {
  std::mt19937 rng(4711);
  std::uniform_real_distribution<float> coord(0, 60), scale(0.5f, 2.0f);
  std::uniform_int_distribution<int> level(0, 5);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const float threshold = round % 4 == 0 ? 0.0f : 0.1f * static_cast<float>(round % 8);
    ets_Float3DVecArr p;
    ebs_FloatArr a, ext;
    const int32 n = 1 + round % 25;
    for (int32 k = 0; k < n; ++k) {
      p.pushBack(ets_Float3DVec(coord(rng), coord(rng), scale(rng)));
      a.pushBack(static_cast<float>(level(rng)));  // many ties
      ext.pushBack(static_cast<float>(k));
    }
    const ets_Float3DVecArr p0 = p;
    const ebs_FloatArr a0 = a;
    const int32 left = erf_mergeDetectionsExt(10, 8, p, a, ext, threshold);
    ASSERT_EQ(left, p.size());
    ASSERT_EQ(left, ext.size());
    auto overlaps = [&](const ets_Float3DVec& u, const ets_Float3DVec& v) {
      return erf_overlap(u, v, 10, 8) > threshold;
    };
    std::vector<bool> kept(n, false);
    for (int32 k = 0; k < left; ++k) {
      const int32 source = static_cast<int32>(ext[k]);
      ASSERT_FALSE(kept[source]) << "a detection survived twice";
      kept[source] = true;
      EXPECT_EQ(p0[source].x, p[k].x);
      EXPECT_EQ(a0[source], a[k]);
      for (int32 j = k + 1; j < left; ++j) EXPECT_FALSE(overlaps(p[k], p[j])) << k << " and " << j;
    }
    // Moving the last entry into freed places reorders ties, so only the
    // top activity itself must survive.
    float top = a0[0], keptTop = a[0];
    for (int32 k = 1; k < n; ++k) top = std::max(top, a0[k]);
    for (int32 k = 1; k < left; ++k) keptTop = std::max(keptTop, a[k]);
    EXPECT_EQ(top, keptTop);
    for (int32 k = 0; k < n; ++k) {
      if (kept[k]) continue;
      bool covered = false;
      for (int32 j = 0; j < n; ++j) covered = covered || (j != k && a0[j] >= a0[k] && overlaps(p0[k], p0[j]));
      EXPECT_TRUE(covered) << k << " went without a stronger overlapping detection";
    }
  }
}

// The merge as its plain double loop, the form whose every result (order,
// ties, NaN) the merge keeps; the place of each survivor's source travels in
// the third array.
int32 plainMerge(int32 wA, int32 hA, ets_Float3DVecArr& pA, ebs_FloatArr& aA, ebs_FloatArr& sourceA, float tA) {
  int32 n = pA.size();
  auto removeAt = [&](int32 kA) {
    --n;
    pA[kA] = pA[n];
    aA[kA] = aA[n];
    sourceA[kA] = sourceA[n];
  };
  auto overlap = [&](const ets_Float3DVec& uA, const ets_Float3DVec& vA) {
    const float ux1 = uA.x + static_cast<float>(wA) * uA.z, uy1 = uA.y + static_cast<float>(hA) * uA.z;
    const float vx1 = vA.x + static_cast<float>(wA) * vA.z, vy1 = vA.y + static_cast<float>(hA) * vA.z;
    const float x0 = std::max(uA.x, vA.x), y0 = std::max(uA.y, vA.y);
    const float x1 = std::max(std::min(ux1, vx1), x0), y1 = std::max(std::min(uy1, vy1), y0);
    return (x1 - x0) * (y1 - y0) > tA * std::min((ux1 - uA.x) * (uy1 - uA.y), (vx1 - vA.x) * (vy1 - vA.y));
  };
  int32 i = 0;
  while (i < n) {
    bool keep = true;
    for (int32 j = n - 1; j > i; --j) {
      if (!overlap(pA[i], pA[j])) continue;
      if (aA[j] >= aA[i]) {
        keep = false;
      } else {
        removeAt(j);
      }
    }
    if (keep) {
      ++i;
    } else {
      removeAt(i);
    }
  }
  return n;
}

// Sets large enough for the merge's cells (a few hundred detections and
// more): the same survivors in the same order as the plain loop, over grids
// of ties, duplicates, NaN, several size classes and thresholds.
TEST_F(ScanTest, MergeOfManyDetectionsKeepsThePlainLoopsResult) {
  std::mt19937 rng(115);
  for (int32 round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const int32 n = 256 + static_cast<int32>(rng() % 700);
    const float spread = round % 4 == 0 ? 40.0f : (round % 4 == 1 ? 300.0f : 120.0f);
    const float threshold = round % 3 == 0 ? 0.0f : (round % 3 == 1 ? 0.25f : 0.6f);
    ets_Float3DVecArr p;
    ebs_FloatArr a, source;
    for (int32 k = 0; k < n; ++k) {
      // A fifth repeat an earlier position; scales span several classes.
      const bool repeat = k > 0 && rng() % 5 == 0;
      const float z = round % 5 == 4 ? 1.0f : std::pow(1.25f, static_cast<float>(rng() % 12)) * 0.5f;
      p.pushBack(repeat ? p[static_cast<int32>(rng() % static_cast<uint32>(k))]
                        : ets_Float3DVec(static_cast<float>(rng() % 1000) * spread / 1000.0f - 10.0f,
                                         static_cast<float>(rng() % 1000) * spread / 1000.0f, z));
      a.pushBack(rng() % 53 == 0 ? NAN : (round % 5 == 4 ? 1.0f : static_cast<float>(rng() % 6)));
      source.pushBack(static_cast<float>(k));
    }
    ets_Float3DVecArr plainP = p;
    ebs_FloatArr plainA = a, plainSource = source;
    const int32 expected = plainMerge(12, 10, plainP, plainA, plainSource, threshold);
    ASSERT_EQ(expected, erf_mergeDetectionsExt(12, 10, p, a, source, threshold));
    for (int32 k = 0; k < expected; ++k) ASSERT_EQ(plainSource[k], source[k]) << k;
  }
}

// A tree whose root holds no feature answers 1 at every window: a 200 x 150
// image at a grid stride of 1 gives some 300,000 detections of one activity,
// whose plain merge (each pass the whole list, one detection gone) ran for
// most of an hour; 160 x 120 took four and a half minutes.
TEST_F(ScanTest, MergeOfAWholeFrameOfEqualDetections) {
  erf_TreeFeature accepting;
  accepting.refClusterE.add(ets_Float2DVec(0.0f, 0.0f));
  accepting.refClusterE.add(ets_Float2DVec(10.0f, 0.0f));
  accepting.patchWidthE = accepting.patchHeightE = 24;
  accepting.preferredScanParamE = scanParam(0, 10, 0, 1.1f);
  const int32 left = erf_scanImage(eim_IntImage(200, 150), accepting, scanParam(0, 10, 50, 0), pos, act, false, 0.25f);
  ASSERT_EQ(left, pos.size());
  ASSERT_GE(left, 1);
  for (int32 k = 0; k < left; ++k) {
    for (int32 j = k + 1; j < left; ++j) EXPECT_FALSE(erf_overlap(pos[k], pos[j], 24, 24) > 0.25f) << k << " and " << j;
  }
}

TEST_F(ScanTest, MergeRulesAndUnequalArrays) {
  ets_Float3DVecArr p;
  ebs_FloatArr a, ext;
  for (int32 k = 0; k < 2; ++k) {
    p.pushBack(ets_Float3DVec(5, 5, 1));
    a.pushBack(1.0f);
    ext.pushBack(static_cast<float>(10 * k));
  }
  EXPECT_EQ(2, erf_mergeDetectionsExt(4, 4, p, a, ext, 1.0f));  // threshold 1: never merged
  ASSERT_EQ(1, erf_mergeDetectionsExt(4, 4, p, a, ext, 0.5f));
  EXPECT_EQ(10.0f, ext[0]);  // equal activities: the later one stays
  p.pushBack(ets_Float3DVec(0, 0, 1));
  EXPECT_NE(std::string::npos,
            errorOf([&] { erf_mergeDetections(4, 4, p, a, 0.5f); }).find("arrays of unequal length (2 positions, 1"));
  ebs_IntArr codes;
  EXPECT_NE(std::string::npos,
            errorOf([&] { erf_mergeMirrorDetections(4, 4, p, a, codes, 0.5f); }).find("unequal length"));
  EXPECT_EQ(2, p.size());
}

TEST_F(ScanTest, LocalSearchClimbsFromTheCoarseGrid) {
  auto peak = [](int32 x, int32 y, float, uint32) {
    return 0.5f - 0.01f * static_cast<float>(std::abs(x - 17) + std::abs(y - 9));
  };
  FnFeature feature(6, 4, 10.0f, peak);
  eim_IntImage image(60, 40);
  float best = 0;
  // Window x in [11, 27), y in [3, 17) at scale 1; steps 4 miss the peak.
  ets_Float3DVec c = erf_localSearch(image, feature, {22, 12, 1}, {8, 7}, {4, 4}, &best);
  EXPECT_EQ(20.0f, c.x);  // 17 + 3
  EXPECT_EQ(11.0f, c.y);  // 9 + 2
  EXPECT_FLOAT_EQ(0.5f, best);
  // No position inside the image: the centre of (0, 0) and -1.
  c = erf_localSearch(eim_IntImage(4, 4), feature, {22, 12, 2}, {8, 7}, {4, 4}, &best);
  EXPECT_EQ(6.0f, c.x);
  EXPECT_EQ(4.0f, c.y);
  EXPECT_EQ(-1.0f, best);
}

// A finite scale whose half patch passes the floats has no centre to give:
// refused (it was returned as infinite). An infinite scale keeps its
// infinite centre, and the largest scale whose centre fits gives it.
TEST_F(ScanTest, LocalSearchRefusesACentrePastTheFloats) {
  FnFeature feature(6, 4, 10.0f, zero);
  eim_IntImage image(60, 40);
  EXPECT_NE(std::string::npos, errorOf([&] { erf_localSearch(image, feature, {22, 12, 3e38f}, {8, 7}, {4, 4}, nullptr); })
                                   .find("scale 3e+38 puts the patch centre past the float range"));
  EXPECT_TRUE(std::isinf(erf_localSearch(image, feature, {22, 12, INFINITY}, {8, 7}, {4, 4}, nullptr).x));
  EXPECT_FLOAT_EQ(3e38f, erf_localSearch(image, feature, {22, 12, 1e38f}, {8, 7}, {4, 4}, nullptr).x);
}

TEST_F(ScanTest, RegionScanCoversTheWindowAroundTheCentre) {
  FnFeature feature(6, 4, 10.0f, [](int32, int32, float, uint32) { return 1.0f; });
  eim_IntImage image(60, 40);
  // Ratio 1: the centre's scale only; x in [15, 23), y in [5, 15) in steps 2.
  EXPECT_EQ(4 * 5, erf_scanRegion(image, feature, {22, 12, 1}, {4, 5, 1}, {2, 2, 2}, pos, act));
  EXPECT_EQ(15.0f, pos[0].x);
  EXPECT_EQ(5.0f, pos[0].y);
  // Ratio 2 and factor 2: scales 0.5, 1 and 2.
  erf_scanRegion(image, feature, {22, 12, 1}, {4, 5, 2}, {2, 2, 2}, pos, act);
  EXPECT_EQ(0.5f, pos[0].z);
  EXPECT_EQ(2.0f, pos[pos.size() - 1].z);
  // A centre far outside any image: an empty window, not a wrapped one.
  EXPECT_EQ(0, erf_scanRegion(image, feature, {3e9f, -3e9f, 1}, {4, 5, 1}, {2, 2, 2}, pos, act));
}

TEST_F(ScanTest, PositionForms) {
  EXPECT_EQ(1.0f, erf_overlap({3, 4, 1}, {3, 4, 1}, 10, 8));
  EXPECT_EQ(1.0f, erf_overlap({0, 0, 3}, {2, 2, 1}, 10, 8));  // inside the larger one
  EXPECT_EQ(0.0f, erf_overlap({0, 0, 1}, {10, 0, 1}, 10, 8));
  EXPECT_EQ(0.25f, erf_overlap({0, 0, 1}, {5, 4, 1}, 10, 8));
  ets_Float3DVec u = erf_ulsFromCenter({100, 50, 2}, 25, 9);
  EXPECT_EQ(76.0f, u.x);
  EXPECT_EQ(42.0f, u.y);
  ets_Float3DVec c = erf_centerFromUls(u, 25, 9);
  EXPECT_EQ(100.0f, c.x);
  EXPECT_EQ(1.0f, erf_centerOverlap({100, 50, 2}, {100, 50, 2}, 25, 9));
  // A singular map keeps the scale and still subtracts the translation.
  ets_Float3DVec m = erf_mapUls({10, 20, 2}, ets_Float2DAlt({1, 3}, ets_Float2DMat(0, 0, 0, 0)));
  EXPECT_EQ(8.0f, m.x);
  EXPECT_EQ(14.0f, m.y);
  EXPECT_EQ(2.0f, m.z);
  m = erf_mapUls({10, 20, 2}, ets_Float2DAlt({1, 3}, ets_Float2DMat(4, 0, 0, 4)));
  EXPECT_EQ(0.5f, m.z);
  EXPECT_EQ(9.5f, m.x);
}

TEST_F(ScanTest, PatchSamplesAtTheScaledGrid) {
  eim_ByteImage image(8, 8);
  for (int32 i = 0; i < 64; ++i) image.data[i] = static_cast<uint8>(i);
  eim_ByteImage patch = erf_patch(image, {2, 1, 2}, 3, 2);
  ASSERT_EQ(3, patch.width());
  EXPECT_EQ(10, patch.data[0]);  // (2, 1)
  EXPECT_EQ(12, patch.data[1]);  // (4, 1)
  EXPECT_EQ(26, patch.data[3]);  // (2, 3)
}

}  // namespace
