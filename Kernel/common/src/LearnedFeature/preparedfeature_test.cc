// Channels laid out for one table pitch answer exactly what the features
// answer themselves: every opinion field to the bit, for sequences of
// rectangle, quad and wave features, turned and mirrored copies, partial
// active stages and sizes, nested and bare channels, invalid atom types,
// flat windows and extreme inverse deviations; the channel array's
// pre-filter the same with and without a prepared scan; the row kernels,
// the channel array's rows, windows evaluated together and the channel
// array's queue the same as window by window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/LearnedFeature/advanceddetector.h"
#include "Kernel/common/src/LearnedFeature/channelarr.h"
#include "Kernel/common/src/LearnedFeature/compactrectfeature.h"
#include "Kernel/common/src/LearnedFeature/intimages.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/LearnedFeature/preparedfeature.h"
#include "Kernel/common/src/LearnedFeature/rowstage.h"
#include "Kernel/common/src/LearnedFeature/scanengine.h"
#include "Kernel/common/src/LearnedFeature/sequence.h"
#include "Kernel/common/src/LearnedFeature/specs.h"
#include "Kernel/common/src/LearnedFeature/windowlanes.h"
#include "Kernel/common/src/LearnedFeature/testing/compact_test_util.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_test_util.h"

namespace {

class PreparedFeatureTest : public vlf_test::LearnedFeatureTest {};

// Noise, a flat block (no variance), a hard edge and a ramp: windows that
// pass, fail on variance, saturate bins and sit between.
eim_ByteImage preparedScene(int32 wA, int32 hA, uint32 seedA) {
  vlf_test::Seeded r(seedA);
  eim_ByteImage image(wA, hA);
  for (int32 y = 0; y < hA; ++y) {
    for (int32 x = 0; x < wA; ++x) {
      uint8 v = static_cast<uint8>(r.below(256));
      if (x < wA / 4 && y < hA / 3) v = 90;
      if (x >= wA / 2 && x < wA / 2 + 20) v = (y / 6) % 2 == 0 ? 0 : 255;
      if (y >= 2 * hA / 3) v = static_cast<uint8>((x * 3 + y) & 255);
      image.data[y * wA + x] = v;
    }
  }
  return image;
}

// The wA x hA window at (xA, yA) of wholeA's tables.
vlf_Patch preparedWindow(const vlf_Patch& wholeA, int32 xA, int32 yA, int32 wA, int32 hA) {
  vlf_Patch patch(wA, hA, wholeA.imgWidthE, wholeA.imgHeightE, wholeA.intWidthE);
  patch.xE = xA;
  patch.yE = yA;
  patch.sumPtrE = wholeA.sumPtrE + yA * wholeA.intWidthE + xA;
  patch.sqrSumPtrE = wholeA.sqrSumPtrE + yA * wholeA.intWidthE + xA;
  patch.pixelPtrE = wholeA.pixelPtrE + yA * wholeA.imgWidthE + xA;
  return patch;
}

bool sameOpinion(const vlf_Opinion& aA, const vlf_Opinion& bA) {
  auto bits = [](float vA) {
    uint32 u;
    std::memcpy(&u, &vA, sizeof u);
    return u;
  };
  return bits(aA.activityE) == bits(bA.activityE) && aA.stageE == bA.stageE && aA.stagesE == bA.stagesE &&
         aA.statusE == bA.statusE && bits(aA.confidenceE) == bits(bA.confidenceE) && aA.hitE == bA.hitE;
}

std::string opinionText(const vlf_Opinion& oA) {
  return "activity " + std::to_string(oA.activityE) + " stage " + std::to_string(oA.stageE) + "/" +
         std::to_string(oA.stagesE) + " status " + std::to_string(oA.statusE) + " confidence " +
         std::to_string(oA.confidenceE);
}

// The usual channel: rectangles, quads, a wave, over 24 x 24.
vlf_Sequence usualChannel(float rejA, uint32 seedA) {
  vlf_Sequence s;
  s.add(vlf_test::rectFeature(24, 24, {3, 6, 4}, {rejA, rejA, rejA}, seedA));
  s.add(vlf_test::quadFeature(24, 24, {4, 5}, {rejA, rejA}, seedA + 1));
  s.add(vlf_test::waveFeature(24, 24, 4, {2, 3}, {rejA, rejA}, seedA + 2));
  s.add(vlf_test::rectFeature(24, 24, {2, 2}, {rejA, rejA}, seedA + 3));
  return s;
}

TEST_F(PreparedFeatureTest, EveryFormGivesTheFeaturesOwnOpinion) {
  struct Case {
    const char* name;
    std::function<void(vlf_Sequence&)> edit;
  };
  const Case cases[] = {
      {"usual, all stages pass", [](vlf_Sequence& sA) { sA = usualChannel(-1e9f, 3); }},
      {"usual, stages decide", [](vlf_Sequence& sA) { sA = usualChannel(-0.3f, 4); }},
      {"usual, first stage rejects most", [](vlf_Sequence& sA) { sA = usualChannel(0.4f, 5); }},
      {"turned right", [](vlf_Sequence& sA) { sA = usualChannel(-0.3f, 6), sA.roll(90.0f); }},
      {"turned half", [](vlf_Sequence& sA) { sA = usualChannel(-0.3f, 7), sA.roll(180.0f); }},
      {"mirrored", [](vlf_Sequence& sA) { sA = usualChannel(-0.3f, 8), sA.mirror(0.0f); }},
      {"rectangles only, long cascade",
       [](vlf_Sequence& sA) {
         sA = vlf_Sequence();
         sA.add(vlf_test::rectFeature(24, 24, {9, 16, 25, 30}, {-0.5f, -0.8f, -1.0f, -1.2f}, 9));
       }},
      {"active stages cut",
       [](vlf_Sequence& sA) {
         sA = usualChannel(-1e9f, 10);
         sA.activeStages(4);
       }},
      {"active stages 0 and negative",
       [](vlf_Sequence& sA) {
         sA = usualChannel(-0.3f, 11);
         static_cast<vlf_CompactRectFeature&>(sA.member(0)).activeStagesE = 0;
         static_cast<vlf_CompactQuadFeature&>(sA.member(1)).activeStagesE = -2;
       }},
      {"active size 2 of 4",
       [](vlf_Sequence& sA) {
         sA = usualChannel(-1e9f, 12);
         sA.activeStages(5);
       }},
      {"no members", [](vlf_Sequence& sA) { sA = vlf_Sequence(); }},
      {"nested sequence",
       [](vlf_Sequence& sA) {
         sA = vlf_Sequence();
         sA.add(vlf_test::rectFeature(24, 24, {3}, {-0.5f}, 14));
         sA.add(usualChannel(-0.4f, 15));
       }},
      {"atom of no type, arg offsets at the edges",
       [](vlf_Sequence& sA) {
         sA = usualChannel(-0.5f, 16);
         auto& r = static_cast<vlf_CompactRectFeature&>(sA.member(0));
         r.atomArrE[0].typeE = 40;
         r.atomArrE[1].argOffsetE = INT32_MAX;
         r.atomArrE[2].argOffsetE = INT32_MIN;
         r.atomArrE[3].actShiftE = 200;
       }},
      {"thresholds at the float range's end", [](vlf_Sequence& sA) { sA = usualChannel(-3e38f, 18); }},
      {"minimum variance above every window",
       [](vlf_Sequence& sA) {
         sA = usualChannel(-1e9f, 17);
         static_cast<vlf_CompactRectFeature&>(sA.member(0)).minVarianceE = 1e9f;
       }},
  };
  const int32 W = 83, H = 61;
  const eim_ByteImage image = preparedScene(W, H, 21);
  ebs_IntArr sum, sqr;
  vlf_Patch whole;
  whole.integralImages(image, sum, sqr);
  const float invDevs[] = {0.0f, 1e-3f, 1e30f, -5.0f, std::numeric_limits<float>::quiet_NaN()};
  for (const Case& c : cases) {
    vlf_Sequence sequence;
    c.edit(sequence);
    vlf_internal::PreparedFeature prepared;
    prepared.prepare(sequence, whole.intWidthE);
    int32 passedAll = 0, rejected = 0;
    for (int32 y = 0; y + 24 <= H; y += 3) {
      for (int32 x = 0; x + 24 <= W; x += 2) {
        const vlf_Patch patch = preparedWindow(whole, x, y, 24, 24);
        // From a fresh opinion and from one carrying values.
        for (int32 start = 0; start < 2; ++start) {
          vlf_Opinion own, ours;
          own.reset();
          if (start == 1) own.activityE = 0.75f, own.confidenceE = -2.5f, own.stageE = 3, own.stagesE = 7;
          ours = own;
          const int32 a = sequence.evaluate(patch, own);
          const int32 b = prepared.evaluate(patch, ours);
          ASSERT_EQ(a, b) << c.name << " at " << x << "," << y;
          ASSERT_TRUE(sameOpinion(own, ours))
              << c.name << " at " << x << "," << y << ": " << opinionText(own) << " vs " << opinionText(ours);
          passedAll += a == 0 ? 1 : 0;
          rejected += a < 0 ? 1 : 0;
        }
        for (float invDev : invDevs) {
          ASSERT_EQ(sequence.evaluate(patch, invDev), prepared.evaluate(patch, invDev))
              << c.name << " at " << x << "," << y << " inverse deviation " << invDev;
        }
        const float own = patch.invDeviation();
        ASSERT_EQ(sequence.evaluate(patch, own), prepared.evaluate(patch, own)) << c.name << " at " << x << "," << y;
      }
    }
    // The table reaches both outcomes where it means to.
    const std::string name = c.name;
    if (name == "usual, stages decide" || name == "rectangles only, long cascade") {
      EXPECT_GT(passedAll, 0) << name;
      EXPECT_GT(rejected, 0) << name;
    }
  }
}

// Laid out at one pitch, then moved to tables of other widths and back:
// the stages already laid out follow the pitch, and a pitch that comes
// back (its offsets kept) gets those of the stages laid out meanwhile. The
// first pitch is left before anything is laid out; then more pitches than
// are kept, and the first ones again.
TEST_F(PreparedFeatureTest, LayoutsFollowThePitch) {
  const vlf_Sequence sequence = usualChannel(-1e9f, 71);
  vlf_internal::PreparedFeature prepared;
  std::vector<int32> widths = {58, 70, 45, 113, 70, 58};
  for (int32 w = 30; w < 70; ++w) widths.push_back(w);
  widths.push_back(113);
  widths.push_back(45);
  for (size_t k = 0; k < widths.size(); ++k) {
    const int32 width = widths[k];
    const eim_ByteImage image = preparedScene(width, 40, 72 + static_cast<uint32>(width));
    ebs_IntArr sum, sqr;
    vlf_Patch whole;
    whole.integralImages(image, sum, sqr);
    if (k == 0) {
      prepared.prepare(sequence, whole.intWidthE);
      continue;
    }
    prepared.repitch(whole.intWidthE);
    // Every window on the first widths, two on the many.
    const int32 step = k < 6 ? 4 : 40;
    for (int32 y = 0; y + 24 <= 40; y += step) {
      for (int32 x = 0; x + 24 <= width; x += k < 6 ? 5 : width) {
        const vlf_Patch patch = preparedWindow(whole, x, y, 24, 24);
        vlf_Opinion own, ours;
        own.reset();
        ours.reset();
        ASSERT_EQ(sequence.evaluate(patch, own), prepared.evaluate(patch, ours)) << width << " " << x << "," << y;
        ASSERT_TRUE(sameOpinion(own, ours)) << width << " " << x << "," << y;
        ASSERT_EQ(sequence.evaluate(patch, 0.02f), prepared.evaluate(patch, 0.02f)) << width << " " << x << "," << y;
      }
    }
  }
}

TEST_F(PreparedFeatureTest, BareFeatureRunsByItself) {
  const vlf_CompactRectFeature bare = vlf_test::rectFeature(16, 16, {4, 4}, {-0.2f, -0.4f}, 31);
  const eim_ByteImage image = preparedScene(40, 30, 32);
  ebs_IntArr sum, sqr;
  vlf_Patch whole;
  whole.integralImages(image, sum, sqr);
  vlf_internal::PreparedFeature prepared;
  prepared.prepare(bare, whole.intWidthE);
  for (int32 x = 0; x + 16 <= 40; ++x) {
    const vlf_Patch patch = preparedWindow(whole, x, 0, 16, 16);
    vlf_Opinion own, ours;
    own.reset();
    ours.reset();
    EXPECT_EQ(bare.evaluate(patch, own), prepared.evaluate(patch, ours));
    EXPECT_TRUE(sameOpinion(own, ours)) << x;
    EXPECT_EQ(bare.evaluate(patch, 0.05f), prepared.evaluate(patch, 0.05f)) << x;
  }
}

// Eight channels of the usual kind (pan 20: mirrored, quarter turns).
void preparedChannels(vlf_ChannelArr& arrA, float rejA, uint32 seedA) {
  vlf_Sequence channel = usualChannel(rejA, seedA);
  vlf_Specs specs = channel.specs();
  specs.panE = 20.0f;
  channel.specs(specs);
  arrA.featureListE.pushBack(channel);
  arrA.init(-180.0f, 360.0f, 24, 24);
}

TEST_F(PreparedFeatureTest, ChannelPrefilterAlikePreparedOrNot) {
  vlf_ChannelArr arr;
  preparedChannels(arr, -0.3f, 41);
  ASSERT_EQ(arr.channels(), 8);
  const int32 W = 90, H = 70;
  const eim_ByteImage image = preparedScene(W, H, 42);
  ebs_IntArr sum, sqr;
  vlf_Patch whole;
  whole.integralImages(image, sum, sqr);
  int32 someActive = 0;
  for (int32 y = 0; y + 24 <= H; y += 5) {
    for (int32 x = 0; x + 24 <= W; x += 3) {
      const vlf_Patch patch = preparedWindow(whole, x, y, 24, 24);
      arr.releaseScan();
      const int32 plain = arr.prefilter(patch, 1.0f);
      std::vector<int32> plainActive;
      for (int32 k = 0; k < arr.activeSize(); ++k) plainActive.push_back(arr.active(k));
      arr.prepareScan(whole.intWidthE);
      ASSERT_EQ(plain, arr.prefilter(patch, 1.0f)) << x << "," << y;
      std::vector<int32> preparedActive;
      for (int32 k = 0; k < arr.activeSize(); ++k) preparedActive.push_back(arr.active(k));
      ASSERT_EQ(plainActive, preparedActive) << x << "," << y;
      someActive += plain > 0 ? 1 : 0;
    }
  }
  EXPECT_GT(someActive, 0);
}

// Layouts carry over from scan to scan, but not past a change of the
// channels: after clipStages the prepared opinions are the clipped
// features' own, window by window.
TEST_F(PreparedFeatureTest, LayoutsFollowClippedStagesBetweenScans) {
  vlf_ChannelArr arr;
  preparedChannels(arr, -0.3f, 43);
  const int32 W = 60, H = 50;
  const eim_ByteImage image = preparedScene(W, H, 44);
  ebs_IntArr sum, sqr;
  vlf_Patch whole;
  whole.integralImages(image, sum, sqr);
  // Per window the accepting channels, each followed by -1.
  auto opinions = [&](bool preparedA) {
    std::vector<int32> out;
    if (preparedA) arr.prepareScan(whole.intWidthE);
    for (int32 y = 0; y + 24 <= H; y += 3) {
      for (int32 x = 0; x + 24 <= W; x += 2) {
        arr.prefilter(preparedWindow(whole, x, y, 24, 24), 1.0f);
        for (int32 k = 0; k < arr.activeSize(); ++k) out.push_back(arr.active(k));
        out.push_back(-1);
      }
    }
    arr.releaseScan();
    return out;
  };
  const std::vector<int32> whole0 = opinions(true);
  EXPECT_EQ(opinions(false), whole0);
  for (int32 clip : {1, 2}) {
    arr.clipStages(clip);
    const std::vector<int32> want = opinions(false);
    EXPECT_NE(want, whole0) << clip;
    EXPECT_EQ(opinions(true), want) << clip;
    EXPECT_EQ(opinions(true), want) << clip;
  }
}

// The row kernels against the one-window sum: atoms of 0 to 3 boxes,
// windows 1, 2, 3 and 5 entries apart, rows shorter and longer than eight, table entries and
// normalisers across the whole 32-bit range (products wrap) or 0, codes of
// every shift.
TEST_F(PreparedFeatureTest, RowKernelsGiveTheOneWindowSums) {
  vlf_test::Seeded r(51);
  std::vector<uint32> table(4000);
  for (uint32& v : table) v = static_cast<uint32>(r.below(65536)) << 16 | static_cast<uint32>(r.below(65536));
  std::vector<vlf_internal::PreparedCorner> corners;
  std::vector<vlf_internal::PreparedRectAtom> atoms(7);
  for (vlf_internal::PreparedRectAtom& a : atoms) {
    // Boxes (corners in fours weighing w, -w, -w, w) anywhere in the table.
    a.firstCorner = static_cast<int32>(corners.size());
    a.corners = 4 * r.below(4);
    for (int32 k = 0; k < a.corners; k += 4) {
      const uint32 w = static_cast<uint32>(r.below(65536)) * 40503u - 7u;
      for (uint32 weight : {w, 0u - w, 0u - w, w}) corners.push_back({r.below(900), weight});
    }
    a.argOffset = static_cast<uint32>(r.below(65536)) << 16;
    for (int32& code : a.code) code = (r.below(256) - 128) << r.below(24);
  }
  const bool avx2 = vlf_internal::rowStageHasAvx2();
  for (int32 step : {1, 2, 3, 5}) {
    for (int32 count : {0, 1, 7, 8, 9, 15, 16, 17, 33, 37, 64, 70}) {
      std::vector<int32> scale(static_cast<size_t>(count));
      for (size_t i = 0; i < scale.size(); ++i) {
        // Products that wrap in 32 bits, formed without signed overflow.
        const uint32 wide = static_cast<uint32>(r.below(1 << 20) - (1 << 19)) * (i % 3 == 0 ? 4097u : 1u);
        scale[i] = i % 5 == 0 ? INT32_MAX - static_cast<int32>(i) : static_cast<int32>(wide);
        // Longer rows hold runs of windows whose variance test failed
        // (normaliser 0): whole groups of eight and sixteen, sixteens with
        // the first or the last eight failed, a group of eight where one
        // window passed.
        if (count > 16 && (i < 24 || (i >= 40 && i < 48) || (i >= 56 && i < 64 && i != 60))) scale[i] = 0;
      }
      std::vector<int32> want(static_cast<size_t>(count)), portable(want), chosen(want), vector(want);
      for (int32 i = 0; i < count; ++i) {
        want[static_cast<size_t>(i)] = vlf_internal::rectStageSumAt(
            atoms.data(), 7, corners.data(), table.data() + 3 + i * step, scale[static_cast<size_t>(i)]);
      }
      vlf_internal::rectStageRowPortable(atoms.data(), 7, corners.data(), table.data() + 3, step, count,
                                         scale.data(), portable.data());
      vlf_internal::rectStageRow(atoms.data(), 7, corners.data(), table.data() + 3, step, count, scale.data(),
                                 chosen.data());
      EXPECT_EQ(want, portable) << step << " " << count;
      EXPECT_EQ(want, chosen) << step << " " << count;
      if (avx2) {
        vlf_internal::rectStageRowAvx2(atoms.data(), 7, corners.data(), table.data() + 3, step, count, scale.data(),
                                       vector.data());
        EXPECT_EQ(want, vector) << step << " " << count;
      }
      if (vlf_internal::rowStageHasAvx512()) {
        std::vector<int32> wide(want.size());
        vlf_internal::rectStageRowAvx512(atoms.data(), 7, corners.data(), table.data() + 3, step, count,
                                         scale.data(), wide.data());
        EXPECT_EQ(want, wide) << step << " " << count;
      }
    }
  }
}

// The windows through the first stage listed as one by one: sums across
// the int32 range and at the first pass, first passes beyond both ends,
// rows shorter and longer than eight, both kernels.
TEST_F(PreparedFeatureTest, PassingWindowsListedInOrder) {
  vlf_test::Seeded r(91);
  const int64 firstPasses[] = {static_cast<int64>(INT32_MIN) - 7, INT32_MIN, -5, 0, 12345, INT32_MAX,
                               static_cast<int64>(INT32_MAX) + 1};
  const bool avx2 = vlf_internal::rowStageHasAvx2();
  for (int64 firstPass : firstPasses) {
    for (int32 count : {0, 1, 7, 8, 9, 16, 37}) {
      std::vector<int32> sums(static_cast<size_t>(count));
      std::vector<uint8> ok(sums.size());
      for (size_t i = 0; i < sums.size(); ++i) {
        const int32 pick = r.below(4);
        sums[i] = pick == 0 ? static_cast<int32>(std::max<int64>(INT32_MIN, std::min<int64>(INT32_MAX, firstPass)))
                  : pick == 1 ? r.below(65536) << 16 | r.below(65536)
                              : r.below(40000) - 20000;
        ok[i] = static_cast<uint8>(r.below(5) != 0 ? 1 : 0);
      }
      std::vector<int32> want, wantSum;
      for (int32 i = 0; i < count; ++i) {
        if (ok[static_cast<size_t>(i)] != 0 && sums[static_cast<size_t>(i)] >= firstPass) {
          want.push_back(i);
          wantSum.push_back(sums[static_cast<size_t>(i)]);
        }
      }
      auto check = [&](const char* kernelA, auto listA) {
        std::vector<int32> listed(sums.size() + 7, -1), listedSum(listed);
        const int32 n = listA(sums.data(), ok.data(), count, firstPass, listed.data(), listedSum.data());
        listed.resize(static_cast<size_t>(n));
        listedSum.resize(static_cast<size_t>(n));
        EXPECT_EQ(want, listed) << kernelA << " first pass " << firstPass << " count " << count;
        EXPECT_EQ(wantSum, listedSum) << kernelA << " first pass " << firstPass << " count " << count;
      };
      check("portable", vlf_internal::listPassingPortable);
      check("chosen", vlf_internal::listPassing);
      if (avx2) check("avx2", vlf_internal::listPassingAvx2);
    }
  }
}

// A picture's integral tables and tables of random 32-bit entries, both
// wA + 1 entries across and hA + 1 down.
struct KernelTables {
  eim_ByteImage image;
  ebs_IntArr pictureSum, pictureSqr;
  vlf_Patch whole;
  std::vector<uint32> randomSum, randomSqr;
  KernelTables(int32 wA, int32 hA, uint32 seedA, vlf_test::Seeded& rA) : image(preparedScene(wA, hA, seedA)) {
    whole.integralImages(image, pictureSum, pictureSqr);
    randomSum.resize(static_cast<size_t>(wA + 1) * (hA + 1));
    randomSqr.resize(randomSum.size());
    for (size_t i = 0; i < randomSum.size(); ++i) {
      randomSum[i] = static_cast<uint32>(rA.below(65536)) << 16 | static_cast<uint32>(rA.below(65536));
      randomSqr[i] = static_cast<uint32>(rA.below(65536)) << 16 | static_cast<uint32>(rA.below(65536));
    }
  }
  const uint32* sum(bool pictureA) const {
    return pictureA ? reinterpret_cast<const uint32*>(whole.sumPtrE) : randomSum.data();
  }
  const uint32* sqr(bool pictureA) const {
    return pictureA ? reinterpret_cast<const uint32*>(whole.sqrSumPtrE) : randomSqr.data();
  }
};

// The row's variance tests, inverse deviations and normalisers against the
// one-window forms, bit for bit: tables of a picture and of random 32-bit
// entries, minimum variances below, at and above what the windows have (and
// not a number), window areas that overflow, vanish or make the variance
// negative, windows 1, 2, 3 and 5 entries apart, rows shorter and longer
// than eight, every rounding mode.
TEST_F(PreparedFeatureTest, RowInverseDeviationsAsTheOneWindowForms) {
  vlf_test::Seeded r(81);
  const int32 W = 90, H = 40, pitch = W + 1;
  const KernelTables tables(W, H, 82, r);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float minVariances[] = {-1e30f, -1.0f, 0.0f, 25.0f, 1e30f, nan};
  const float invAreas[] = {1.0f / 576.0f, 0.0f, 1e-30f, 3e38f, -1.0f / 576.0f};
  const bool avx2 = vlf_internal::rowStageHasAvx2();
  const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
  const int saved = std::fegetround();
  int32 passed = 0, failed = 0;
  for (int mode : modes) {
    std::fesetround(mode);
    for (bool picture : {true, false}) {
      const uint32* sum = tables.sum(picture);
      const uint32* sqr = tables.sqr(picture);
      for (float minVariance : minVariances) {
        for (float invArea : invAreas) {
          for (int32 step : {1, 2, 3, 5}) {
            for (int32 count : {0, 1, 7, 8, 9, 16, 13, 17, 40}) {
              const int64 w = 24, hp = 24 * pitch;
              const size_t n = static_cast<size_t>(count);
              std::vector<uint8> wantOk(n), ok(n);
              std::vector<float> wantInvDev(n), invDev(n);
              std::vector<int32> wantScale(n), scale(n);
              for (size_t i = 0; i < n; ++i) {
                float d = 0.0f;
                const int64 at = static_cast<int64>(i) * step;
                wantOk[i] = vlf_internal::windowInvDevAt(sum + at, sqr + at, w, hp, invArea, minVariance, d) ? 1 : 0;
                wantInvDev[i] = d;
                wantScale[i] = wantOk[i] != 0 ? vlf_CompactRectFeature::scaleOfInvDev(d) : 0;
                (wantOk[i] != 0 ? passed : failed) += 1;
              }
              auto check = [&](const char* kernelA) {
                SCOPED_TRACE(::testing::Message() << kernelA << " mode " << mode << " picture " << picture
                                                  << " min variance " << minVariance << " inverse area " << invArea
                                                  << " step " << step << " count " << count);
                EXPECT_EQ(wantOk, ok);
                EXPECT_EQ(0, n == 0 ? 0 : std::memcmp(wantInvDev.data(), invDev.data(), n * sizeof(float)));
                EXPECT_EQ(wantScale, scale);
              };
              vlf_internal::rowInvDevPortable(sum, sqr, w, hp, invArea, minVariance, step, count, ok.data(),
                                              invDev.data(), scale.data());
              check("portable");
              vlf_internal::rowInvDev(sum, sqr, w, hp, invArea, minVariance, step, count, ok.data(), invDev.data(),
                                      scale.data());
              check("chosen");
              if (avx2) {
                vlf_internal::rowInvDevAvx2(sum, sqr, w, hp, invArea, minVariance, step, count, ok.data(),
                                            invDev.data(), scale.data());
                check("avx2");
              }
              if (vlf_internal::rowStageHasAvx512()) {
                vlf_internal::rowInvDevAvx512(sum, sqr, w, hp, invArea, minVariance, step, count, ok.data(),
                                              invDev.data(), scale.data());
                check("avx512");
              }
            }
          }
        }
      }
    }
  }
  std::fesetround(saved);
  EXPECT_GT(passed, 1000);
  EXPECT_GT(failed, 1000);
}

// A quad stage's rejections of listed windows, decided early from the
// bins' bounds, against the full sums' (the one-window activities added in
// order): tables of a picture and of random 32-bit entries, boxes whose
// variance passes and fails the floor (and overflows to infinity),
// arguments beyond the int32 range, thresholds in and out of order, stages
// of 1, 3, 9 and 20 atoms (too many to bound), bins that are not numbers
// (the first or only later ones), thresholds at, just beside and between
// the windows' sums, windows 1, 2, 3 and 5 entries apart in rows of 37 to
// 200, every rounding mode. Each atom's activities for windows side by
// side (both kernels) and the lane kernels' stage activities bit for bit
// the one-window activities.
TEST_F(PreparedFeatureTest, QuadStageRejectsAsTheFullSum) {
  vlf_test::Seeded r(71);
  const int32 W = 80, H = 60, pitch = W + 1;
  const KernelTables tables(W, H, 72, r);
  std::vector<vlf_internal::PreparedCorner> corners;
  std::vector<vlf_internal::PreparedQuadAtom> atoms(20);
  const float floors[] = {0.01f, 1.0f, 400.0f, -1.0f, 0.0f};
  for (size_t n = 0; n < atoms.size(); ++n) {
    vlf_internal::PreparedQuadAtom& a = atoms[n];
    int32 w = 1 + r.below(3), h = 1 + r.below(3), x0 = r.below(24 - 4 * w), y0 = r.below(24 - 4 * h);
    // A box in the picture's flat corner: no variance, a floor of 0, the
    // top bin unless the box passes.
    if (n == 4) w = h = 1, x0 = y0 = 0;
    a.boxRow[0] = y0, a.boxRow[1] = y0 + 4 * h, a.boxCol[0] = x0, a.boxCol[1] = x0 + 4 * w;
    a.box[0] = a.boxRow[0] * pitch + a.boxCol[0], a.box[1] = a.boxRow[0] * pitch + a.boxCol[1];
    a.box[2] = a.boxRow[1] * pitch + a.boxCol[0], a.box[3] = a.boxRow[1] * pitch + a.boxCol[1];
    a.n = n == 8 ? 3e38f : static_cast<float>(16 * w * h);
    a.floor = n == 8 ? -a.n * a.n : a.n * a.n * floors[n % 5];
    a.firstCorner = static_cast<int32>(corners.size());
    a.corners = 0;
    for (int32 k = 0; k < 25; ++k) {
      const int32 weight = r.below(9) - 4;
      if (weight == 0) continue;
      corners.push_back({(y0 + k / 5 * h) * pitch + x0 + k % 5 * w, static_cast<uint32>(weight)});
      ++a.corners;
    }
    a.argOffset = n == 4 ? 1.0f : r.between(-1.0f, 1.0f);
    a.argWeight = n == 7 ? 1e12f : r.between(10.0f, 400.0f);
    for (uint8& t : a.thr) t = static_cast<uint8>(r.below(256));
    if (n % 3 != 0) std::sort(a.thr, a.thr + 15);
    // Bins of one atom in eight spread wide.
    for (float& act : a.act) act = r.between(-0.5f, 0.5f) * (n % 8 == 1 ? 40.0f : 1.0f);
  }
  std::vector<vlf_internal::PreparedQuadAtom> withNaN(atoms.begin(), atoms.begin() + 3);
  for (int32 b = 0; b < 16; b += 2) withNaN[1].act[b] = std::numeric_limits<float>::quiet_NaN();
  // Bins past the first that are not numbers, in an atom that runs late.
  std::vector<vlf_internal::PreparedQuadAtom> laterNaN(atoms.begin(), atoms.begin() + 3);
  // Thresholds that send a box's positive arguments to the last bin.
  std::fill(laterNaN[0].thr, laterNaN[0].thr + 16, uint8{0});
  laterNaN[0].argOffset = 0.0f;
  for (int32 b = 1; b < 16; b += 2) laterNaN[0].act[b] = std::numeric_limits<float>::quiet_NaN();
  struct Stage {
    const char* name;
    const vlf_internal::PreparedQuadAtom* atoms;
    int32 count;
  };
  const Stage stages[] = {{"one atom", atoms.data() + 5, 1},
                          {"three atoms", atoms.data(), 3},
                          {"nine atoms", atoms.data(), 9},
                          {"twenty atoms", atoms.data(), 20},
                          {"bins not numbers", withNaN.data(), 3},
                          {"later bins not numbers", laterNaN.data(), 3}};
  const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
  const int saved = std::fegetround();
  int32 rejected = 0, passed = 0;
  for (int mode : modes) {
    std::fesetround(mode);
    for (const Stage& stage : stages) {
      for (bool picture : {true, false}) {
        const uint32* sum = tables.sum(picture);
        const uint32* sqr = tables.sqr(picture);
        // The lane kernels: groups of four windows side by side, two or
        // four groups apart, adjacent or repeated, each lane the sum of
        // its window's one-window activities in order, bit for bit.
        const vlf_internal::LaneKernels here = vlf_internal::laneKernels();
        for (int32 groups : {2, 4}) {
          for (int32 layout = 0; layout < 3 && here != vlf_internal::LaneKernels::kNone; ++layout) {
            vlf_internal::LaneWindows lanes;
            lanes.groups = groups;
            int64 start[4];
            for (int32 g = 0; g < groups; ++g) {
              start[g] = static_cast<int64>(r.below(H - 24 + 1)) * pitch + r.below(W - 24 - 3 + 1);
              // 1: each odd group right of the one before; 2: repeated.
              if (g % 2 == 1 && layout == 1 && start[g - 1] % pitch + 8 <= W - 24 + 1) start[g] = start[g - 1] + 4;
              if (g % 2 == 1 && layout == 2) start[g] = start[g - 1];
              lanes.sum[g] = sum + start[g];
              lanes.sqr[g] = sqr + start[g];
            }
            std::vector<float> want(static_cast<size_t>(4 * groups));
            for (size_t l = 0; l < want.size(); ++l) want[l] = r.between(-2.0f, 2.0f);
            const std::vector<float> in = want;
            for (size_t l = 0; l < want.size(); ++l) {
              const int64 at = start[l / 4] + static_cast<int64>(l % 4);
              for (int32 n = 0; n < stage.count; ++n) {
                want[l] = want[l] + vlf_internal::quadAtomActivityAt(stage.atoms[n], corners.data(), sum + at, sqr + at);
              }
            }
            std::vector<float> got = in;
            vlf_internal::quadStageLanesAvx2(stage.atoms, stage.count, corners.data(), lanes, got.data());
            ASSERT_EQ(0, std::memcmp(want.data(), got.data(), want.size() * sizeof(float)))
                << stage.name << " mode " << mode << " groups " << groups << " layout " << layout << " (AVX2)";
            if (here == vlf_internal::LaneKernels::kAvx512) {
              got = in;
              vlf_internal::quadStageLanesAvx512(stage.atoms, stage.count, corners.data(), lanes, got.data());
              ASSERT_EQ(0, std::memcmp(want.data(), got.data(), want.size() * sizeof(float)))
                  << stage.name << " mode " << mode << " groups " << groups << " layout " << layout << " (AVX-512)";
            }
          }
        }
        // Rows long enough to be taken in several chunks as well.
        for (const auto& [step, count] : {std::pair<int32, int32>{1, 37}, {2, 37}, {3, 150}, {5, 37}, {1, 200}}) {
          std::vector<int32> windows;
          for (int32 k = 0; k < count; ++k) windows.push_back(r.below((W - 24) / step + 1));
          std::vector<float> start(static_cast<size_t>(count)), full(start.size());
          for (float& v : start) v = r.between(-2.0f, 2.0f);
          for (int32 k = 0; k < count; ++k) {
            float a = start[static_cast<size_t>(k)];
            const int32 at = windows[static_cast<size_t>(k)] * step;
            for (int32 n = 0; n < stage.count; ++n) {
              a = a + vlf_internal::quadAtomActivityAt(stage.atoms[n], corners.data(), sum + at, sqr + at);
            }
            full[static_cast<size_t>(k)] = a;
          }
          // Each atom's activities of the windows side by side, bit for
          // bit the one-window ones: runs of every length modulo four.
          std::vector<int64> at;
          for (int32 w : windows) at.push_back(static_cast<int64>(w) * step);
          for (int32 n = 0; n < stage.count; ++n) {
            const vlf_internal::PreparedQuadAtom& a = stage.atoms[n];
            for (int32 length : {count, count - 2, 3, 2, 1}) {
              auto bits = [&](const std::vector<float>& vA) {
                std::vector<uint32> out(vA.size());
                std::memcpy(out.data(), vA.data(), vA.size() * sizeof(float));
                return out;
              };
              std::vector<float> one(static_cast<size_t>(length)), side(one.size());
              for (int32 k = 0; k < length; ++k) {
                const int64 o = at[static_cast<size_t>(k)];
                one[static_cast<size_t>(k)] = vlf_internal::quadAtomActivityAt(a, corners.data(), sum + o, sqr + o);
              }
              std::fill(side.begin(), side.end(), -7.0f);
              vlf_internal::quadAtomActivitiesPortable(a, corners.data(), sum, sqr, at.data(), length, side.data());
              ASSERT_EQ(bits(one), bits(side)) << stage.name << " atom " << n << " mode " << mode << " length " << length;
              if (vlf_internal::rowStageHasAvx2()) {
                std::fill(side.begin(), side.end(), -7.0f);
                vlf_internal::quadAtomActivitiesAvx2(a, corners.data(), sum, sqr, at.data(), length, side.data());
                ASSERT_EQ(bits(one), bits(side)) << stage.name << " atom " << n << " mode " << mode << " length "
                                                 << length << " (AVX2)";
              }
            }
          }
          std::vector<float> thresholds = {-1e30f, 1e30f, std::numeric_limits<float>::quiet_NaN()};
          for (int32 k = 0; k < count; k += 6) {
            const float a = full[static_cast<size_t>(k)];
            thresholds.insert(thresholds.end(), {a, std::nextafter(a, -1e30f), std::nextafter(a, 1e30f), a + 0.3f});
          }
          for (float thr : thresholds) {
            std::vector<uint8> want(start.size()), got(start.size(), 7);
            for (size_t k = 0; k < want.size(); ++k) want[k] = full[k] < thr ? 1 : 0;
            vlf_internal::quadStageRejects(stage.atoms, stage.count, corners.data(), sum, sqr, step, windows.data(),
                                           start.data(), count, thr, got.data());
            ASSERT_EQ(want, got) << stage.name << " mode " << mode << " picture " << picture << " step " << step
                                 << " thr " << thr;
            for (uint8 w : want) (w != 0 ? rejected : passed) += 1;
          }
        }
      }
    }
  }
  std::fesetround(saved);
  EXPECT_GT(rejected, 1000);
  EXPECT_GT(passed, 1000);
}

// A row evaluated at once hands the detector the same candidates, in the
// same order, as window by window; the row pre-filter leaves the same
// active channels. Rows two columns apart also from split tables, from
// even and odd first columns.
TEST_F(PreparedFeatureTest, RowsAlikeWindowByWindow) {
  const int32 W = 97, H = 64;
  const eim_ByteImage image = preparedScene(W, H, 61);
  ebs_IntArr sum, sqr;
  vlf_Patch whole;
  whole.integralImages(image, sum, sqr);
  const int32 pitch = whole.intWidthE;
  std::vector<uint32> splitSum(static_cast<size_t>(pitch) * (H + 1));
  for (int32 r = 0; r <= H; ++r) {
    vlf_splitRow(reinterpret_cast<const uint32*>(whole.sumPtrE) + r * pitch, pitch, splitSum.data() + r * pitch);
  }
  struct RowForm {
    int32 step, first;
    bool split;
  };
  const RowForm forms[] = {{1, 0, false}, {2, 0, false}, {2, 0, true}, {2, 1, true}, {3, 0, false}};
  // Alone or among the others, channels of a pre-filter's kind: one
  // rectangle stage, then quad stages (the row decides the first of them)
  // and a wave.
  for (const bool preOnly : {false, true})
  for (float rej : {-1e9f, -0.3f, 0.0f, 0.2f, 1e30f}) {
    vlf_ChannelArr arr;
    if (!preOnly) {
      preparedChannels(arr, rej, 62);
      // A channel whose first member is no rectangle feature runs as it is.
      vlf_Sequence quadFirst;
      quadFirst.add(vlf_test::quadFeature(24, 24, {2}, {rej}, 63));
      quadFirst.add(vlf_test::rectFeature(24, 24, {3}, {rej}, 64));
      arr.featureListE.pushBack(quadFirst);
    }
    vlf_Sequence preKind;
    // Its rectangle stage lets the windows through to the quad stage, but
    // at the largest threshold.
    preKind.add(vlf_test::rectFeature(24, 24, {2}, {rej > 1e29f ? rej : -1e9f}, 65));
    preKind.add(vlf_test::quadFeature(24, 24, {3, 2}, {rej, rej}, 66));
    preKind.add(vlf_test::waveFeature(24, 24, 4, {1}, {rej}, 67));
    arr.featureListE.pushBack(preKind);
    arr.init(-180.0f, 360.0f, 24, 24);
    arr.prepareScan(whole.intWidthE);
    for (const RowForm& form : forms) {
      const int32 step = form.step, x0 = form.first;
      SCOPED_TRACE(testing::Message() << "first column " << x0 << (form.split ? " split" : ""));
      vlf_AdvancedDetector byWindow, byRow;
      int32 accepted = 0;
      for (int32 y = 0; y + 24 <= H; y += 7) {
        const int32 count = (W - 24 - x0) / step + 1;
        vlf_internal::SplitRow split;
        split.sum = splitSum.data() + y * pitch + x0 / 2;
        split.pitch = pitch;
        split.parity = x0 & 1;
        const vlf_internal::SplitRow* splitRow = form.split ? &split : nullptr;
        arr.evaluateRow(preparedWindow(whole, x0, y, 24, 24), step, count, splitRow);
        for (int32 i = 0; i < count; ++i) {
          arr.evaluateInRow(i, preparedWindow(whole, x0 + i * step, y, 24, 24), byRow);
        }
        for (int32 i = 0; i < count; ++i) arr.evaluate(preparedWindow(whole, x0 + i * step, y, 24, 24), byWindow);
        arr.prefilterRow(preparedWindow(whole, x0, y, 24, 24), step, count, 2.0f, splitRow);
        // The skip to the next window that may find a channel, from every
        // window on.
        for (int32 i = count - 1, next = count; i >= 0; --i) {
          if (arr.rowMayAccept(i)) next = i;
          ASSERT_EQ(next, arr.nextMayAccept(i, count)) << rej << " " << step << " " << i << "," << y;
        }
        for (int32 i = 0; i < count; ++i) {
          const vlf_Patch patch = preparedWindow(whole, x0 + i * step, y, 24, 24);
          const bool mayAccept = arr.rowMayAccept(i);
          const int32 inRow = arr.prefilterInRow(i, patch);
          if (!mayAccept) {
            ASSERT_EQ(inRow, 0) << rej << " " << step << " " << i << "," << y;
          }
          std::vector<int32> rowActive;
          for (int32 k = 0; k < inRow; ++k) rowActive.push_back(arr.active(k));
          ASSERT_EQ(inRow, arr.prefilter(patch, 2.0f)) << rej << " " << step << " " << i << "," << y;
          std::vector<int32> windowActive;
          for (int32 k = 0; k < inRow; ++k) windowActive.push_back(arr.active(k));
          ASSERT_EQ(rowActive, windowActive) << rej << " " << step << " " << i << "," << y;
          accepted += inRow;
        }
      }
      const vde_DetInfoArr& a = byWindow.candidates();
      const vde_DetInfoArr& b = byRow.candidates();
      ASSERT_EQ(a.size(), b.size()) << rej << " " << step;
      for (int32 k = 0; k < a.size(); ++k) {
        EXPECT_TRUE(a[k].uls == b[k].uls && a[k].act == b[k].act && a[k].gdx == b[k].gdx && a[k].hit == b[k].hit)
            << rej << " " << step << " candidate " << k;
      }
      if (rej < -1.0f) {
        EXPECT_GT(accepted, 0);
      }
    }
    arr.releaseScan();
  }
}

// Pre-filter channels of one rectangle feature of several stages (the
// translated cascades' pre tests): the row runs their later stages for the
// windows still running together and leaves the same active channels as
// window by window, at steps 1, 2, 3 and 5. With facingOnly, the channels
// whose pan range does not hold 0 accept nothing, the others as before.
TEST_F(PreparedFeatureTest, RowPrefilterOfRectangleChannelsAlikeWindowByWindow) {
  const int32 W = 97, H = 64;
  const eim_ByteImage image = preparedScene(W, H, 71);
  ebs_IntArr sum, sqr;
  vlf_Patch whole;
  whole.integralImages(image, sum, sqr);
  int32 accepted = 0, rejected = 0, turnedAway = 0;
  for (float rej : {-1e9f, -0.3f, 0.0f, 0.2f}) {
    vlf_ChannelArr arr;
    const float pans[] = {0.0f, 60.0f, -60.0f};
    for (int32 k = 0; k < 3; ++k) {
      vlf_Sequence channel;
      channel.add(vlf_test::rectFeature(24, 24, {2, 3, 1, 4, 2}, {rej, rej, rej, rej, rej}, 72 + static_cast<uint32>(k)));
      vlf_Specs specs = channel.specs();
      specs.panE = pans[k];
      specs.panDevE = 30.0f;
      channel.specs(specs);
      arr.featureListE.pushBack(channel);
    }
    arr.init(-45.0f, 90.0f, 24, 24);
    arr.prepareScan(whole.intWidthE);
    for (const bool facing : {false, true}) {
      arr.facingOnly(facing);
      for (int32 step : {1, 2, 3, 5}) {
        for (int32 y = 0; y + 24 <= H; y += 5) {
          const int32 count = (W - 24) / step + 1;
          arr.prefilterRow(preparedWindow(whole, 0, y, 24, 24), step, count, 2.0f);
          for (int32 i = 0; i < count; ++i) {
            const vlf_Patch patch = preparedWindow(whole, i * step, y, 24, 24);
            const bool mayAccept = arr.rowMayAccept(i);
            const int32 inRow = arr.prefilterInRow(i, patch);
            if (!mayAccept) {
              ASSERT_EQ(inRow, 0) << rej << " " << step << " " << i << "," << y;
            }
            std::vector<int32> rowActive;
            for (int32 a = 0; a < inRow; ++a) rowActive.push_back(arr.active(a));
            ASSERT_EQ(inRow, arr.prefilter(patch, 2.0f)) << rej << " " << step << " " << i << "," << y;
            std::vector<int32> windowActive;
            for (int32 a = 0; a < inRow; ++a) windowActive.push_back(arr.active(a));
            ASSERT_EQ(rowActive, windowActive) << rej << " " << step << " " << i << "," << y;
            for (int32 c : rowActive) {
              if (arr.channel(c).specs().panE != 0.0f) {
                ASSERT_FALSE(facing) << rej << " " << step << " " << i << "," << y;
                ++turnedAway;
              }
            }
            accepted += inRow;
            rejected += arr.channels() - inRow;
          }
        }
      }
    }
    arr.facingOnly(false);
    arr.releaseScan();
  }
  EXPECT_GT(accepted, 0);
  EXPECT_GT(rejected, 0);
  EXPECT_GT(turnedAway, 0);
}

// A wave that decides: odd columns, acceptance within reach, one atom
// without a window, one whose window leaves the table (energy 0), bins in
// no order.
vlf_CompactWaveFeature decidingWave(uint32 seedA) {
  vlf_CompactWaveFeature w = vlf_test::waveFeature(24, 24, 5, {3, 4}, {-0.6f, -0.9f}, seedA);
  w.accThrArrE[0] = 0.25f;
  w.atomArrE[1].gaussStepE = 0;
  w.atomArrE[2].gaussStartE = 250;
  w.atomArrE[2].gaussStepE = 9;
  std::swap(w.atomArrE[3].thrArrE[2], w.atomArrE[3].thrArrE[11]);
  std::swap(w.atomArrE[4].thrArrE[7], w.atomArrE[4].thrArrE[0]);
  return w;
}

// Windows worked out together answer what each answers alone: every
// opinion field to the bit, from fresh opinions and from ones carrying
// values, with the eight-lane kernels (AVX2 and AVX-512 builds) and
// without, for windows in blocks (as around accepted windows), whole rows,
// scattered ones, windows at the image's right edge and images too narrow
// for four windows side by side.
TEST_F(PreparedFeatureTest, WindowsTogetherAnswerAsOneByOne) {
  struct Case {
    const char* name;
    std::function<void(vlf_Sequence&)> edit;
  };
  const Case cases[] = {
      {"usual, all stages pass", [](vlf_Sequence& sA) { sA = usualChannel(-1e9f, 81); }},
      {"usual, stages decide", [](vlf_Sequence& sA) { sA = usualChannel(-0.3f, 82); }},
      {"usual, first stage rejects most", [](vlf_Sequence& sA) { sA = usualChannel(0.4f, 83); }},
      {"turned right, mirrored",
       [](vlf_Sequence& sA) {
         sA = usualChannel(-0.3f, 84);
         sA.roll(90.0f);
         sA.mirror(0.0f);
       }},
      {"waves decide, quads' bins in no order",
       [](vlf_Sequence& sA) {
         sA = vlf_Sequence();
         vlf_CompactQuadFeature q = vlf_test::quadFeature(24, 24, {3, 3}, {-0.7f, -1.0f}, 85);
         std::swap(q.atomArrE[0].thrArrE[1], q.atomArrE[0].thrArrE[13]);
         std::swap(q.atomArrE[4].thrArrE[7], q.atomArrE[4].thrArrE[3]);
         sA.add(q);
         sA.add(decidingWave(86));
         sA.add(vlf_test::rectFeature(24, 24, {4}, {-0.4f}, 87));
       }},
      {"rectangles only, long cascade",
       [](vlf_Sequence& sA) {
         sA = vlf_Sequence();
         sA.add(vlf_test::rectFeature(24, 24, {9, 16, 25, 30}, {-0.5f, -0.8f, -1.0f, -1.2f}, 88));
       }},
      {"active stages 0 and negative",
       [](vlf_Sequence& sA) {
         sA = usualChannel(-0.3f, 89);
         static_cast<vlf_CompactRectFeature&>(sA.member(0)).activeStagesE = 0;
         static_cast<vlf_CompactQuadFeature&>(sA.member(1)).activeStagesE = -2;
         static_cast<vlf_CompactWaveFeature&>(sA.member(2)).activeStagesE = -1;
       }},
      {"nested sequence",
       [](vlf_Sequence& sA) {
         sA = vlf_Sequence();
         sA.add(vlf_test::rectFeature(24, 24, {3}, {-0.5f}, 90));
         sA.add(usualChannel(-0.4f, 91));
         sA.add(decidingWave(92));
       }},
      {"wave cells without pixels, min variance no number",
       [](vlf_Sequence& sA) {
         sA = vlf_Sequence();
         vlf_CompactWaveFeature w = decidingWave(96);
         w.minVarianceE = std::numeric_limits<float>::quiet_NaN();
         // Offsets that put an energy of 0 mid-table, away from the bin of NaN.
         for (int32 i = 0; i < w.atomArrE.size(); ++i) {
           vlf_CompactWaveData& a = w.atomArrE[i];
           (i % 2 == 0 ? a.wE : a.hE) = 0;
           a.argOffsetE = 128.0f / a.argWeightE;
         }
         sA.add(w);
       }},
      {"thresholds at the float range's end", [](vlf_Sequence& sA) { sA = usualChannel(-3e38f, 97); }},
      {"minimum variance above every window",
       [](vlf_Sequence& sA) {
         sA = usualChannel(-1e9f, 93);
         static_cast<vlf_CompactRectFeature&>(sA.member(0)).minVarianceE = 1e9f;
       }},
  };
  // The last picture's tables hold random entries: small sums whose boxes
  // wrap below 0 (unsigned values above 2^31) beside squared sums of every
  // size, so that such windows still pass the variance floors.
  struct Picture {
    int32 w, h;
    bool randomTables;
  };
  const Picture pictures[] = {{83, 61, false}, {26, 40, false}, {50, 40, true}};
  using vlf_internal::LaneKernels;
  const LaneKernels here = vlf_internal::laneKernels();
  for (const Picture& pic : pictures) {
    const eim_ByteImage image = preparedScene(pic.w, pic.h, 94);
    ebs_IntArr sum, sqr;
    vlf_Patch whole;
    whole.integralImages(image, sum, sqr);
    if (pic.randomTables) {
      vlf_test::Seeded t(100);
      for (int32 i = 0; i < sum.size(); ++i) {
        sum[i] = t.below(4096);
        sqr[i] = static_cast<int32>(static_cast<uint32>(t.below(65536)) << 16 | static_cast<uint32>(t.below(65536)));
      }
    }
    const int32 lastX = pic.w - 24, lastY = pic.h - 24;
    // Window sets: 3 x 3 blocks around every other window of some rows
    // (shared columns once), every window of three rows, scattered ones.
    std::vector<std::vector<std::pair<int32, int32>>> sets(3);
    for (int32 y = 1; y < lastY; y += 6) {
      for (int32 x = 1; x < lastX; x += 2) {
        if ((x * 7 + y) % 5 < 2) continue;
        for (int32 dy = -1; dy <= 1; ++dy) {
          for (int32 dx = -1; dx <= 1; ++dx) sets[0].push_back({x + dx, y + dy});
        }
      }
    }
    for (int32 y : {0, lastY / 2, lastY}) {
      for (int32 x = 0; x <= lastX; ++x) sets[1].push_back({x, y});
    }
    vlf_test::Seeded r(95);
    for (int32 k = 0; k < 40; ++k) sets[2].push_back({r.below(lastX + 1), r.below(lastY + 1)});
    for (auto& set : sets) {
      std::sort(set.begin(), set.end());
      set.erase(std::unique(set.begin(), set.end()), set.end());
      // Not in table order: the order of the caller's windows is free.
      std::reverse(set.begin() + static_cast<ptrdiff_t>(set.size() / 3), set.end());
    }
    for (const Case& c : cases) {
      vlf_Sequence sequence;
      c.edit(sequence);
      vlf_internal::PreparedFeature prepared;
      prepared.prepare(sequence, whole.intWidthE);
      for (size_t set = 0; set < sets.size(); ++set) {
        std::vector<vlf_Patch> windows;
        for (const auto& at : sets[set]) windows.push_back(preparedWindow(whole, at.first, at.second, 24, 24));
        std::vector<const vlf_Patch*> pointers;
        for (const vlf_Patch& w : windows) pointers.push_back(&w);
        for (int32 start = 0; start < 2; ++start) {
          vlf_Opinion fresh;
          fresh.reset();
          if (start == 1) fresh.activityE = 0.75f, fresh.confidenceE = -2.5f, fresh.stageE = 3, fresh.stagesE = 7;
          std::vector<vlf_Opinion> want(windows.size(), fresh);
          for (size_t i = 0; i < windows.size(); ++i) sequence.evaluate(windows[i], want[i]);
          for (LaneKernels kernels : {LaneKernels::kAvx512, LaneKernels::kAvx2, LaneKernels::kNone}) {
            if (kernels > here) continue;
            vlf_internal::restrictLaneKernels(kernels);
            std::vector<vlf_Opinion> got(windows.size(), fresh);
            prepared.evaluateWindows(pointers.data(), static_cast<int32>(pointers.size()), got.data());
            vlf_internal::restrictLaneKernels(LaneKernels::kAvx512);
            for (size_t i = 0; i < windows.size(); ++i) {
              ASSERT_TRUE(sameOpinion(want[i], got[i]))
                  << c.name << ", picture " << pic.w << " x " << pic.h << ", set " << set << ", kernels "
                  << static_cast<int>(kernels) << ", window " << windows[i].xE << "," << windows[i].yE << ": "
                  << opinionText(want[i]) << " vs " << opinionText(got[i]);
            }
          }
        }
      }
    }
  }
}

// The same candidates (places, poses, activities) in the same order.
::testing::AssertionResult sameCandidates(const vde_DetInfoArr& aA, const vde_DetInfoArr& bA) {
  if (aA.size() != bA.size()) {
    return ::testing::AssertionFailure() << aA.size() << " candidates vs " << bA.size();
  }
  for (int32 k = 0; k < aA.size(); ++k) {
    const vde_DetInfo& a = aA[k];
    const vde_DetInfo& b = bA[k];
    if (!(a.uls == b.uls && a.act == b.act && a.gdx == b.gdx && a.hit == b.hit && a.tilt == b.tilt &&
          a.pan == b.pan && a.roll == b.roll)) {
      return ::testing::AssertionFailure() << "candidate " << k << " differs";
    }
  }
  return ::testing::AssertionSuccess();
}

// The queue hands the detector what evaluateActive hands it at once: the
// same candidates in the same order (a window of two overlapping blocks
// twice), flushed row by row or once for all rows; outside a prepared scan
// it evaluates at once.
TEST_F(PreparedFeatureTest, QueuedWindowsAsEvaluatedAtOnce) {
  const int32 W = 90, H = 64;
  const eim_ByteImage image = preparedScene(W, H, 96);
  ebs_IntArr sum, sqr;
  vlf_Patch whole;
  whole.integralImages(image, sum, sqr);
  for (float rej : {-1e9f, -0.3f, 0.3f}) {
    vlf_ChannelArr arr;
    preparedChannels(arr, rej, 97);
    vlf_Sequence waves;
    waves.add(decidingWave(98));
    waves.add(vlf_test::quadFeature(24, 24, {2}, {rej}, 99));
    arr.featureListE.pushBack(waves);
    arr.init(-180.0f, 360.0f, 24, 24);
    // 0: prepared, flushed per row; 1: prepared, flushed at the end; 2: not
    // prepared.
    for (int32 mode = 0; mode < 3; ++mode) {
      const bool preparedScan = mode < 2;
      if (preparedScan) arr.prepareScan(whole.intWidthE);
      vlf_AdvancedDetector atOnce, queued;
      int32 blocks = 0;
      for (int32 y = 1; y + 1 + 24 <= H; y += 4) {
        for (int32 x = 1; x + 1 + 24 <= W; x += 2) {
          // Some channels active, changing from block to block.
          if (arr.prefilter(preparedWindow(whole, x, y, 24, 24), 1.0f) <= 0) continue;
          ++blocks;
          for (int32 yy = y - 1; yy <= y + 1; ++yy) {
            for (int32 xx = x - 1; xx <= x + 1; ++xx) {
              arr.evaluateActive(preparedWindow(whole, xx, yy, 24, 24), atOnce);
              arr.queueActive(preparedWindow(whole, xx, yy, 24, 24), queued);
            }
          }
        }
        if (mode == 0) arr.flushActive(queued);
      }
      arr.flushActive(queued);
      arr.releaseScan();
      ASSERT_TRUE(sameCandidates(atOnce.candidates(), queued.candidates())) << rej << " " << mode;
      EXPECT_GT(blocks, 0) << rej;
      if (rej < -1.0f) {
        EXPECT_GT(atOnce.candidates().size(), 0) << mode;
      }
    }
  }
}

// The queue's bookkeeping against evaluateActive: rows that two rows of
// blocks reach (their windows queued out of column order), blocks far
// apart and out of table order (a block twice), and channels whose
// rectangle features disagree on the window's area and variance floor
// beside the usual ones, the odd one first or last in the array (the
// variances worked out once may serve only features of their area).
TEST_F(PreparedFeatureTest, QueuedWindowsOfManyRowsAndAreasAsEvaluatedAtOnce) {
  const int32 W = 70, H = 260;
  const eim_ByteImage image = preparedScene(W, H, 110);
  ebs_IntArr sum, sqr;
  vlf_Patch whole;
  whole.integralImages(image, sum, sqr);
  struct Pattern {
    const char* name;
    std::vector<std::pair<int32, int32>> blocks;
    bool flushPerBlock;
  };
  std::vector<Pattern> patterns = {{"rows two apart", {}, false},
                                   {"far apart, out of order", {{40, 200}, {3, 5}, {41, 200}, {20, 120}, {3, 5}},
                                    false},
                                   {"one block at a time", {{10, 30}, {12, 30}, {10, 32}}, true}};
  for (int32 y = 1; y < 40; y += 2) {
    for (int32 x = 1; x + 25 <= W; x += 2) patterns[0].blocks.push_back({x, y});
  }
  // The odd feature's variance floor: the median variance of some windows.
  vlf_CompactRectFeature odd = vlf_test::rectFeature(24, 24, {3, 4}, {-1e9f, -0.2f}, 111);
  odd.invAreaE = 1.0f / 500.0f;
  std::vector<float> variances;
  for (int32 y = 0; y + 24 <= H; y += 7) variances.push_back(odd.windowVariance(preparedWindow(whole, 10, y, 24, 24)));
  std::nth_element(variances.begin(), variances.begin() + variances.size() / 2, variances.end());
  odd.minVarianceE = variances[variances.size() / 2];
  // A pre-filter that accepts every window and covers every pose: every
  // channel active.
  vlf_ChannelArr all;
  {
    vlf_Sequence any;
    any.add(vlf_test::rectFeature(24, 24, {2}, {-1e9f}, 114));
    vlf_Specs specs = any.specs();
    specs.tiltDevE = specs.panDevE = specs.rollDevE = 1000.0f;
    any.specs(specs);
    all.featureListE.pushBack(any);
    all.init(-180.0f, 360.0f, 24, 24);
  }
  for (bool oddFirst : {true, false}) {
    vlf_ChannelArr arr;
    vlf_Sequence oddChannel;
    oddChannel.add(odd);
    oddChannel.add(vlf_test::quadFeature(24, 24, {2}, {-0.3f}, 112));
    if (oddFirst) arr.featureListE.pushBack(oddChannel);
    preparedChannels(arr, -0.3f, 113);
    if (!oddFirst) arr.featureListE.pushBack(oddChannel);
    arr.init(-180.0f, 360.0f, 24, 24);
    for (const Pattern& p : patterns) {
      arr.prepareScan(whole.intWidthE);
      vlf_AdvancedDetector atOnce, queued;
      for (const auto& [x, y] : p.blocks) {
        ASSERT_GT(all.prefilter(preparedWindow(whole, x, y, 24, 24), -1.0f), 0);
        arr.selectActive(all);
        ASSERT_EQ(arr.activeSize(), arr.channels());
        for (int32 yy = y - 1; yy <= y + 1; ++yy) {
          for (int32 xx = x - 1; xx <= x + 1; ++xx) {
            arr.evaluateActive(preparedWindow(whole, xx, yy, 24, 24), atOnce);
            arr.queueActive(preparedWindow(whole, xx, yy, 24, 24), queued);
          }
        }
        if (p.flushPerBlock) arr.flushActive(queued);
      }
      arr.flushActive(queued);
      arr.releaseScan();
      ASSERT_TRUE(sameCandidates(atOnce.candidates(), queued.candidates())) << p.name << ", odd first " << oddFirst;
      EXPECT_GT(atOnce.candidates().size(), 0) << p.name;
    }
  }
}

// The bins' rounding without the library call: the library's own in every
// rounding mode, at ties, near 2^52 and 2^53, at the extremes, for
// infinities and NaN (a zero may differ in sign only).
TEST_F(PreparedFeatureTest, RoundingAsTheLibraryRounds) {
  const double two52 = 4503599627370496.0;
  const double values[] = {0.0, -0.0, 0.3, -0.3, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994,
                           -0.49999999999999994, 1e-310, -1e-310, 2147483647.5, -2147483648.5, 2147483646.5,
                           two52 - 0.5, -(two52 - 0.5), two52 - 1.5, two52, two52 + 1.0, 2.0 * two52 + 2.0, 1e300,
                           -1e300, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(), 12345.678, -98765.4321};
  const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
  const int saved = std::fegetround();
  for (int mode : modes) {
    std::fesetround(mode);
    for (double v : values) {
      const double want = std::nearbyint(v);
      const double got = vlf_internal::nearbyIntegral(v);
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << mode;
      } else {
        EXPECT_EQ(want, got) << "mode " << mode << " value " << v;
      }
      EXPECT_EQ(std::isnan(v) ? 0 : static_cast<int32>(std::max(-2147483648.0, std::min(2147483647.0, want))),
                vlf_internal::roundToInt32(v))
          << "mode " << mode << " value " << v;
    }
    // Floats (the bins' values) through the processor's conversion: the
    // double form's answer, out-of-range values and NaN included.
    const float floats[] = {0.0f, -0.0f, 0.5f, -0.5f, 1.5f, -1.5f, 2.5f, -2.5f, 0.49999997f, 8388607.5f,
                            -8388607.5f, 2147483520.0f, 2147483648.0f, -2147483648.0f, -2147483904.0f, 1e30f,
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(), 7.25f, -15.75f};
    for (float v : floats) {
      EXPECT_EQ(vlf_internal::roundToInt32OrMin(static_cast<double>(v)), vlf_internal::roundToInt32OrMin(v))
          << "mode " << mode << " value " << v;
    }
  }
  std::fesetround(saved);
}

// The roll refiner evaluates through kept layouts: each turned window's
// opinion is the feature's own on the warped window, for features taken in
// turn, and after forgetLayouts (or under a new stamp of their owner) also
// for a feature changed in place.
TEST_F(PreparedFeatureTest, RollRefinerAnswersAsTheFeatureOnTheWarpedWindow) {
  const eim_ByteImage image = preparedScene(160, 120, 41);
  vlf_Sequence a = usualChannel(-1e9f, 5);
  vlf_Sequence b = usualChannel(-0.2f, 17);
  vlf_internal::RollRefiner refiner;
  refiner.patchWidth = 24;
  refiner.patchHeight = 24;
  const ets_Float3DVec places[] = {{10.0f, 8.0f, 1.0f}, {60.5f, 40.25f, 1.7f}, {30.0f, 70.0f, 0.8f}};
  const float angles[] = {-12.0f, -3.5f, 0.0f, 7.0f, 30.0f};
  auto checkAll = [&](const char* whenA) {
    for (const ets_Float3DVec& uls : places) {
      for (float angle : angles) {
        for (const vlf_Sequence* f : {&a, &b}) {
          const vlf_Opinion got = refiner.evaluateRotated(image, *f, uls, angle);
          ebs_IntArr sum, sqr;
          vlf_Patch patch;
          patch.integralImages(refiner.warpImage, sum, sqr);
          vlf_Opinion want;
          f->evaluate(patch, want);
          EXPECT_TRUE(sameOpinion(want, got)) << whenA << " angle " << angle << " at " << uls.x << ", " << uls.y
                                              << ": " << opinionText(want) << " vs " << opinionText(got);
        }
      }
    }
  };
  refiner.forgetLayouts();
  checkAll("fresh");
  a = usualChannel(-0.6f, 23);
  a.activeStages(2);
  refiner.forgetLayouts();
  checkAll("changed in place");
  // Layouts kept by their owner's stamp: forgotten when it changes.
  refiner.keepLayoutsFor(7);
  checkAll("stamped");
  refiner.keepLayoutsFor(7);
  EXPECT_EQ(refiner.preparedUsed, 2u);
  b = usualChannel(-0.4f, 29);
  refiner.keepLayoutsFor(8);
  checkAll("changed under a new stamp");
  // refineRoll's turns, warped together and evaluated side by side in one
  // strip, give each turn's own opinion and choose the roll that the turns
  // evaluated one by one choose (the first best).
  for (float rollDev : {2.0f, 10.0f, 25.0f}) {
    vlf_Specs specs(b.specs());
    specs.rollDevE = rollDev;
    b.specs(specs);
    for (const ets_Float3DVec& uls : places) {
      vde_DetInfo info;
      info.uls = uls;
      info.roll = 4.0f;
      const vlf_Opinion* together = refiner.turnOpinions;
      const float roll = refiner.refineRoll(image, b, info).roll;
      const float d = static_cast<float>(0.4 * static_cast<double>(rollDev));
      const float offsets[] = {-2.0f * d, -d, 0.0f, d, 2.0f * d};
      float best = -3.4028235e38f, want = info.roll;
      for (int32 k = 0; k < vlf_internal::RollRefiner::kTurns; ++k) {
        const vlf_Opinion alone = refiner.evaluateRotated(image, b, uls, offsets[k]);
        EXPECT_TRUE(sameOpinion(alone, together[k]))
            << rollDev << " turn " << k << " at " << uls.x << ", " << uls.y << ": " << opinionText(alone) << " vs "
            << opinionText(together[k]);
        const float v = static_cast<float>(alone.score());
        if (v > best) best = v, want = info.roll + offsets[k];
      }
      EXPECT_EQ(roll, want) << rollDev << " at " << uls.x << ", " << uls.y;
    }
  }
}

}  // namespace
