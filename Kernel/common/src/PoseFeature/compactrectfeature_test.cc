// The compact feature: the packing of a converted rectangle feature, its
// decisions beside the rectangle feature's on random windows, the cascade's
// rejections and mean margin, turns that commute with conversion, the
// conversion's refusals and the layout checks of read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Kernel/common/src/PoseFeature/compactrectfeature.h"
#include "Kernel/common/src/PoseFeature/rectfeature.h"
#include "Kernel/common/src/PoseFeature/testing/pf_test_util.h"

namespace {

using vpf_test::err;
using vpf_test::errorOf;
using vpf_test::floats;
using vpf_test::formOf;

class CompactRectFeatureTest : public vpf_test::PoseFeatureTest {};

ebs_ShortArr shorts(std::initializer_list<int16> valuesA) {
  ebs_ShortArr arr;
  for (int16 v : valuesA) arr.append(v);
  return arr;
}

ebs_FloatArr floatsOf(std::initializer_list<float> valuesA) {
  ebs_FloatArr arr;
  for (float v : valuesA) arr.append(v);
  return arr;
}

// A 6 x 4 patch: one stage of one term with two rectangles, T = 4.
vpf_RectFeature oneTerm() {
  vpf_RectFeature f;
  f.setup(6, 4, 4);
  // (1, 0) 2 x 3 and (0, 2) 6 x 2 in a grid of 7 columns.
  f.add(2, shorts({1, 3, 22, 24, 14, 20, 28, 34}), floatsOf({0.5f, -0.25f}), floatsOf({-1.0f, 0.0f, 1.0f, 3.0f}),
        1.0f);
  f.rejArrE = floatsOf({-0.5f});
  return f;
}

TEST_F(CompactRectFeatureTest, ConversionPacksTheCascade) {
  vpf_CompactRectFeature c(oneTerm());
  // Table values shifted by the stage margin (+0.5), scaled to 32000 / 3.5.
  const float as = 32000.0f / 3.5f;
  const int16 expected[19] = {16384, 1, 1, 2, 1, 0, 2, 3, 512, 0, 2, 6, 2, -256, 512,
                              static_cast<int16>(std::nearbyint(-0.5f * as)), static_cast<int16>(std::nearbyint(0.5f * as)),
                              static_cast<int16>(std::nearbyint(1.5f * as)), 32000};
  ASSERT_EQ(19, c.dataE.size());
  for (int32 i = 0; i < 19; ++i) EXPECT_EQ(expected[i], c.dataE[i]) << i;
  EXPECT_EQ(1.0f / as, c.actAdjustE);
  EXPECT_EQ(6, c.patchWidth());
  // Without terms: no stages at all.
  vpf_RectFeature none;
  none.setup(3, 3, 2);
  vpf_CompactRectFeature empty(none);
  EXPECT_EQ(2, empty.dataE.size());
  uint32 table[16] = {};
  EXPECT_EQ(0.0f, empty.activity(table, 4, 1.0f));
}

TEST_F(CompactRectFeatureTest, DecisionsFollowTheRectangleFeature) {
  std::mt19937 rng(11);
  vpf_RectFeature f;
  f.setup(8, 8, 8);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (int32 t = 0; t < 6; ++t) {
    ebs_ShortArr idx;
    ebs_FloatArr wgt;
    for (int32 r = 0; r < 2; ++r) {
      const int32 x1 = static_cast<int32>(rng() % 7), y1 = static_cast<int32>(rng() % 7);
      const int32 x2 = x1 + 1 + static_cast<int32>(rng() % (8 - x1)), y2 = y1 + 1 + static_cast<int32>(rng() % (8 - y1));
      for (int32 v : {y1 * 9 + x1, y1 * 9 + x2, y2 * 9 + x1, y2 * 9 + x2}) idx.append(static_cast<int16>(v));
      wgt.append(unit(rng) * 4.0f / static_cast<float>((x2 - x1) * (y2 - y1)));
    }
    ebs_FloatArr act;
    for (int32 i = 0; i < 8; ++i) act.append(unit(rng));
    f.add(2, idx, wgt, act, unit(rng) * 2.0f + 3.5f);
  }
  f.rejArrE = floatsOf({-1e30f, -0.4f, -1e30f, -0.6f, -1e30f, -0.8f});
  vpf_CompactRectFeature c(f);
  int agree = 0, accepted = 0;
  const int kWindows = 200;
  for (int trial = 0; trial < kWindows; ++trial) {
    std::vector<uint8> patch(64);
    for (uint8& v : patch) v = static_cast<uint8>(rng() % 256);
    std::vector<uint32> table(81);
    vpf_integralPatch(patch.data(), 8, 8, 8, table.data());
    const float invDev = 0.01f + static_cast<float>(rng() % 30) / 1000.0f;
    const float a = f.activity(table.data(), 9, invDev);
    const float b = c.activity(table.data(), 9, invDev);
    agree += (a < 0.0f) == (b < 0.0f) && (a >= 0.0f || a == b);
    accepted += a >= 0.0f;
  }
  // Both outcomes occur, so agreement is not a matter of course.
  EXPECT_GT(accepted, kWindows / 10);
  EXPECT_LT(accepted, kWindows * 9 / 10);
  // Only windows whose response sits on a cell boundary or margin may differ.
  EXPECT_GE(agree, kWindows * 9 / 10);
}

TEST_F(CompactRectFeatureTest, CascadeRejectsByStageAndAveragesMargins) {
  // Three stages of one term without rectangles (index 0 always), T = 1.
  const struct {
    int16 values[3];
    float result;
  } kCases[] = {{{-1, 9, 9}, -1.0f}, {{5, -10, 9}, -0.5f}, {{5, 1, -10}, -1.0f / 3.0f}, {{5, 1, 1}, 6.0f * 0.5f}};
  for (const auto& c : kCases) {
    vpf_CompactRectFeature f;
    f.patchWidthE = f.patchHeightE = 1;
    f.tblSizeE = 1;
    f.actAdjustE = 0.5f;
    f.dataE = shorts({16384, 3, 1, 0, 0, c.values[0], 1, 0, 0, c.values[1], 1, 0, 0, c.values[2]});
    vpf_CompactRectFeature back;
    vpf_test::readFrom(back, formOf(f));
    uint32 table[4] = {};
    EXPECT_EQ(c.result, back.activity(table, 2, 1.0f));
  }
}

// A mean margin of 0 is 0 whatever the stored act adjust: one of inf made it
// 0 x inf, NaN, in every way of evaluating.
TEST_F(CompactRectFeatureTest, AMarginOf0AdjustsToNothing) {
  for (const float adjust : {INFINITY, -INFINITY}) {
    vpf_CompactRectFeature f;
    f.patchWidthE = f.patchHeightE = 1;
    f.tblSizeE = 1;
    f.actAdjustE = adjust;
    f.dataE = shorts({16384, 2, 1, 0, 0, 0, 1, 0, 0, 0});
    const uint32 table[16] = {};
    const vpf_CompactRectFeature::Prepared prepared(f, 2);
    float invDevs[8] = {1, 1, 1, 1, 1, 1, 1, 1}, run[8] = {};
    prepared.activityRun(table, invDevs, 255u, 8, run);
    float pair[2] = {};
    prepared.activityPair(table, 1.0f, 1.0f, pair[0], pair[1]);
    const struct {
      const char* name;
      float act;
    } kWays[] = {{"feature", f.activity(table, 2, 1.0f)},
                 {"prepared", prepared.activity(table, 1.0f)},
                 {"pair", pair[1]},
                 {"run", run[7]}};
    for (const auto& w : kWays) EXPECT_EQ(0.0f, w.act) << w.name << " " << adjust;
  }
}

// The packed cascade evaluated with exact (128-bit) products and sums, the
// term's cell floor((v s - 16384 thr) / 2^24) clamped to the table: the
// integer evaluation, on the packed layout and prepared for a row width,
// must agree bit for bit, saturated products included.
float exactActivity(const vpf_CompactRectFeature& fA, const uint32* tableA, int32 rowA, float invDevA) {
  const int16* d = fA.dataE.data;
  if (fA.dataE.size() < 2 || d[1] <= 0) return 0.0f;
  const float scaled = std::nearbyint(static_cast<float>(d[0]) * invDevA);
  const __int128 s = std::isnan(scaled)                ? 0
                     : scaled >= 2147483647.0f         ? 2147483647
                     : scaled <= -2147483648.0f        ? -2147483648LL
                                                       : static_cast<__int128>(static_cast<int64>(scaled));
  const int32 stages = d[1];
  int32 at = 2;
  __int128 acc = 0, total = 0;
  for (int32 k = 0; k < stages; ++k) {
    const int32 terms = d[at++];
    for (int32 t = 0; t < terms; ++t) {
      const int32 rects = d[at++];
      __int128 v = 0;
      for (int32 r = 0; r < rects; ++r, at += 5) {
        const uint32* top = tableA + d[at + 1] * rowA + d[at];
        const uint32* bottom = top + d[at + 3] * rowA;
        v += static_cast<__int128>(d[at + 4]) * static_cast<int32>(top[0] - top[d[at + 2]] - bottom[0] + bottom[d[at + 2]]);
      }
      __int128 cell = v * s - static_cast<__int128>(d[at++]) * 16384;
      cell = cell >= 0 ? cell / (1 << 24) : -((-cell + (1 << 24) - 1) / (1 << 24));
      cell = std::clamp<__int128>(cell, 0, fA.tblSizeE - 1);
      acc += d[at + static_cast<int32>(cell)];
      at += fA.tblSizeE;
    }
    if (terms > 0 && acc < 0) return static_cast<float>(-1.0 / (k + 1));
    total += acc;
  }
  return static_cast<float>(static_cast<int64>(total / stages)) * fA.actAdjustE;
}

uint32 bitsOf(float valueA) {
  uint32 bits = 0;
  std::memcpy(&bits, &valueA, sizeof bits);
  return bits;
}

// A random packed cascade: patch up to 12 x 12, tables of 1 to maxTblA
// entries, 1 to 4 stages of 0 to 3 terms of 0 to maxRectsA rectangles.
// Large weights, scales and thresholds when largeA, so that products and
// sums leave 32 and 64 bits.
template <class Pick>
vpf_CompactRectFeature randomCascade(Pick& pickA, bool largeA, int32 maxTblA, int32 maxRectsA) {
  vpf_CompactRectFeature f;
  f.patchWidthE = pickA(1, 12);
  f.patchHeightE = pickA(1, 12);
  f.tblSizeE = pickA(1, maxTblA);
  f.actAdjustE = 0.25f;
  f.dataE.append(static_cast<int16>(largeA ? 32767 : pickA(1, 20000)));
  const int32 stages = pickA(1, 4);
  f.dataE.append(static_cast<int16>(stages));
  for (int32 k = 0; k < stages; ++k) {
    const int32 terms = pickA(0, 3);
    f.dataE.append(static_cast<int16>(terms));
    for (int32 t = 0; t < terms; ++t) {
      const int32 rects = pickA(0, maxRectsA);
      f.dataE.append(static_cast<int16>(rects));
      for (int32 r = 0; r < rects; ++r) {
        const int32 w = pickA(0, f.patchWidthE), h = pickA(0, f.patchHeightE);
        f.dataE.append(static_cast<int16>(pickA(0, f.patchWidthE - w)));
        f.dataE.append(static_cast<int16>(pickA(0, f.patchHeightE - h)));
        f.dataE.append(static_cast<int16>(w));
        f.dataE.append(static_cast<int16>(h));
        f.dataE.append(static_cast<int16>(largeA ? (pickA(0, 1) ? 32767 : -32767) : pickA(-2000, 2000)));
      }
      f.dataE.append(static_cast<int16>(largeA ? pickA(-32767, 32767) : pickA(-600, 600)));
      for (int32 i = 0; i < f.tblSizeE; ++i) f.dataE.append(static_cast<int16>(pickA(-300, 2000)));
    }
  }
  return f;
}

TEST_F(CompactRectFeatureTest, IntegerEvaluationIsExact) {
  std::mt19937 rng(5);
  auto pick = [&](int32 loA, int32 hiA) { return loA + static_cast<int32>(rng() % static_cast<uint32>(hiA - loA + 1)); };
  const float kInvDevs[] = {0.0f, 1e-4f, 0.02f, 0.7f, 1.0f, 3.3f, 1e3f, 1e6f, 1e12f, -0.5f, NAN};
  int rejected = 0, accepted = 0, extreme = 0;
  for (int trial = 0; trial < 60; ++trial) {
    const bool large = trial % 3 == 0;
    const vpf_CompactRectFeature f = randomCascade(pick, large, 9, 6);
    const int32 row = f.patchWidthE + 1 + pick(0, 3);
    const vpf_CompactRectFeature::Prepared prepared(f, row);
    // One cell more for the right neighbour of the pair.
    std::vector<uint32> table(static_cast<size_t>(row) * (f.patchHeightE + 1) + 1);
    for (int window = 0; window < 8; ++window) {
      // Random cells (sums that wrap) or a growing table of small sums.
      for (size_t i = 0; i < table.size(); ++i) table[i] = window % 2 ? rng() : static_cast<uint32>(i * pick(0, 255));
      for (const float& invDev : kInvDevs) {
        const float want = exactActivity(f, table.data(), row, invDev);
        ASSERT_EQ(bitsOf(want), bitsOf(f.activity(table.data(), row, invDev)))
            << "trial " << trial << " window " << window << " invDev " << invDev;
        ASSERT_EQ(bitsOf(want), bitsOf(prepared.activity(table.data(), invDev))) << "prepared, trial " << trial;
        // The pair: this window and its right neighbour at another scale.
        const float invDev1 = kInvDevs[(&invDev - kInvDevs + window + 1) % std::size(kInvDevs)];
        float pair0 = 0.0f, pair1 = 0.0f;
        prepared.activityPair(table.data(), invDev, invDev1, pair0, pair1);
        ASSERT_EQ(bitsOf(want), bitsOf(pair0)) << "pair, trial " << trial;
        ASSERT_EQ(bitsOf(exactActivity(f, table.data() + 1, row, invDev1)), bitsOf(pair1)) << "pair, trial " << trial;
        rejected += want < 0.0f;
        accepted += want > 0.0f;
        extreme += large && std::fabs(invDev) >= 1e6f;
      }
    }
  }
  EXPECT_GT(rejected, 100);
  EXPECT_GT(accepted, 100);
  EXPECT_GT(extreme, 100);
}

// Runs of up to eight neighbouring windows, each with its own scale and
// only those asked for, must give the exact evaluation's bits: tables
// picked from one or two registers or gathered (sizes up to 24), lanes
// rejected at different stages, scales outside the side-by-side range and
// terms of more than three rectangles (the single-window way) mixed in.
TEST_F(CompactRectFeatureTest, WindowRunsAreExact) {
  std::mt19937 rng(17);
  auto pick = [&](int32 loA, int32 hiA) { return loA + static_cast<int32>(rng() % static_cast<uint32>(hiA - loA + 1)); };
  const float kInvDevs[] = {0.0f, 1e-4f, 0.02f, 0.3f, 0.7f, 1.0f, 0.05f, 0.5f, 3.3f, 1e6f, -0.5f, NAN};
  int rejected = 0, accepted = 0;
  for (int trial = 0; trial < 90; ++trial) {
    const vpf_CompactRectFeature f = randomCascade(pick, trial % 3 == 0, 24, trial % 4 == 3 ? 6 : 3);
    const int32 row = f.patchWidthE + 1 + pick(0, 3);
    const vpf_CompactRectFeature::Prepared prepared(f, row);
    // Seven cells more for the last neighbour.
    std::vector<uint32> table(static_cast<size_t>(row) * (f.patchHeightE + 1) + 7);
    for (int run = 0; run < 12; ++run) {
      for (size_t i = 0; i < table.size(); ++i) table[i] = run % 2 ? rng() : static_cast<uint32>(i * pick(0, 255));
      const int32 count = run % 3 == 2 ? pick(1, 8) : 8;
      const uint32 mask = run % 4 == 1 ? static_cast<uint32>(pick(0, 255)) : 255u;
      float invDev[8], got[8];
      for (int32 i = 0; i < 8; ++i) {
        // Mostly scales the side-by-side form takes.
        invDev[i] = kInvDevs[pick(0, 39) < 38 ? pick(0, 7) : pick(8, 11)];
        got[i] = 99.0f;
      }
      prepared.activityRun(table.data(), invDev, mask, count, got);
      for (int32 i = 0; i < 8; ++i) {
        if (i >= count || (mask >> i & 1u) == 0) {
          EXPECT_EQ(99.0f, got[i]) << "window " << i << " not asked for, trial " << trial;
          continue;
        }
        const float want = exactActivity(f, table.data() + i, row, invDev[i]);
        ASSERT_EQ(bitsOf(want), bitsOf(got[i])) << "trial " << trial << " run " << run << " window " << i;
        rejected += want < 0.0f;
        accepted += want > 0.0f;
      }
    }
  }
  EXPECT_GT(rejected, 300);
  EXPECT_GT(accepted, 300);
}

// The sum of a rectangle is the unsigned difference of its corners: a
// 3000 x 3000 rectangle of pixels 250 sums to 2.25e9, which int32 read as
// -2.04e9, so the window (cell 1 of [-1, 1], passed) was rejected. Every
// evaluation of a patch whose sums pass int32 reads them so.
TEST_F(CompactRectFeatureTest, LargeRectangleSumsAreUnsigned) {
  vpf_CompactRectFeature f;
  vpf_test::readFrom(f, "vpf_CompactRectFeature 1.01\npatch width = 3000\npatch height = 3000\ntbl size = 2\n"
                        "data = ebs_ShortArr size = 12 ( 16384, 1, 1, 1, 0, 0, 3000, 3000, 1, 0, -1, 1 )\n"
                        "act adjust = 1\n");
  const int32 row = 3001;
  // The corners of eight neighbouring windows: all zero but the bottom right.
  std::vector<uint32> table(static_cast<size_t>(row) * row + 8, 0u);
  for (int32 i = 0; i < 8; ++i) table[static_cast<size_t>(3000) * row + 3000 + i] = 2250000000u;
  const float invDev = 1.0f / 16384.0f;
  const vpf_CompactRectFeature::Prepared prepared(f, row);
  float invDevs[8], run[8];
  std::fill(std::begin(invDevs), std::end(invDevs), invDev);
  prepared.activityRun(table.data(), invDevs, 255u, 8, run);
  float pair[2] = {};
  prepared.activityPair(table.data(), invDev, invDev, pair[0], pair[1]);
  const struct {
    const char* name;
    float act;
  } kWays[] = {{"feature", f.activity(table.data(), row, invDev)},
               {"prepared", prepared.activity(table.data(), invDev)},
               {"pair", pair[1]},
               {"run", run[7]}};
  for (const auto& w : kWays) EXPECT_EQ(1.0f, w.act) << w.name;
}

// Patch sizes at the end of int32: a stored feature's unit window on a
// patch of 2^31 - 1 squared is evaluated, and a termless rectangle feature
// of any stored size converts. Each in a child: the size arithmetic
// overflowed int64 and int32 respectively.
TEST_F(CompactRectFeatureTest, PatchSizesAtTheEndOfInt32) {
  const struct {
    const char* name;
    std::function<bool()> run;
  } kCases[] = {
      {"stored unit window on the largest patch",
       [] {
         vpf_CompactRectFeature f;
         vpf_test::readFrom(f, "vpf_CompactRectFeature 1.01\npatch width = 2147483647\npatch height = 2147483647\n"
                               "tbl size = 2\ndata = ebs_ShortArr size = 12 ( 16384, 1, 1, 1, 0, 0, 1, 1, 1, -1024, -1, 1 )\n"
                               "act adjust = 1\n");
         // One pixel of 255 and a threshold of -1: the table's second entry.
         const uint32 table[4] = {0, 0, 0, 255};
         return f.activity(table, 2, 1.0f / 255.0f) == 1.0f;
       }},
      {"termless rectangle feature of the widest size",
       [] {
         vpf_RectFeature r;
         r.setup(INT32_MAX, INT32_MAX, 1);
         const vpf_CompactRectFeature c(r);
         return c.patchWidth() == INT32_MAX && c.patchHeight() == INT32_MAX && c.dataE.size() == 2;
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(exit(c.run() ? 0 : 1), testing::ExitedWithCode(0), "");
  }
}

TEST_F(CompactRectFeatureTest, TurnsCommuteWithConversion) {
  for (int op = 0; op < 4; ++op) {
    SCOPED_TRACE(op);
    vpf_RectFeature f = oneTerm();
    vpf_CompactRectFeature c(f);
    const std::string before = formOf(c);
    auto apply = [op](vpf_Feature& featureA) {
      if (op == 0) featureA.mirrorX();
      if (op == 1) featureA.mirrorY();
      if (op == 2) featureA.rotateLeft90();
      if (op == 3) featureA.rotateRight90();
    };
    apply(f);
    apply(c);
    EXPECT_EQ(formOf(vpf_CompactRectFeature(f)), formOf(c));
    apply(c);
    if (op >= 2) {
      apply(c);
      apply(c);
    }
    EXPECT_EQ(before, formOf(c));
  }
}

TEST_F(CompactRectFeatureTest, Refusals) {
  const std::string convert =
      "vpf_CompactRectFeature& vpf_CompactRectFeature::operator=( const vpf_RectFeature& rectFeatureA ):";
  vpf_CompactRectFeature c(oneTerm());
  const std::string held = formOf(c);
  vpf_RectFeature hot = oneTerm();
  hot.thrArrE[0] = 32.5f;
  EXPECT_EQ(err(convert + "threshold (32768.000000) out of range"), errorOf([&] { c = hot; }));
  vpf_RectFeature heavy = oneTerm();
  heavy.wgtArrE[0] = 62.0f;
  EXPECT_EQ(err(convert + "weight scale (32768.000000) out of range"), errorOf([&] { c = heavy; }));
  vpf_RectFeature flat = oneTerm();
  flat.actArrE = floatsOf({0.5f, 0.5f, 0.5f, 0.5f});
  flat.rejArrE[0] = 0.5f;
  EXPECT_NE(std::string::npos, errorOf([&] { c = flat; }).find(convert + "activity ("));
  EXPECT_EQ(held, formOf(c));
  // Stage and term counts are 16-bit entries: a stage of 32768 terms, or
  // 32768 stages of one, is refused (packed as -32768, the cascade skipped
  // the stage and its form was refused on reading).
  for (const bool oneStage : {true, false}) {
    vpf_RectFeature many;
    many.setup(1, 1, 1);
    const int32 n = 32768;
    many.cntArrE.size(n);
    many.cntArrE.fill(0);
    many.thrArrE = floats(n);
    many.actArrE = floats(n);
    many.actArrE.fill(1.0f);
    many.rejArrE = floats(n);
    if (oneStage) many.rejArrE.fill(-1e30f);
    many.rejArrE[n - 1] = 0.0f;
    EXPECT_EQ(err(convert + (oneStage ? "stage size (32768) out of range" : "stage count (32768) out of range")),
              errorOf([&] { c = many; }));
  }
  EXPECT_EQ(held, formOf(c));
  // Without any stage end no term belongs to a stage: a feature of zero
  // stages, q0 and the stage count alone.
  vpf_RectFeature open = oneTerm();
  open.rejArrE.fill(-1e30f);
  vpf_CompactRectFeature none(open);
  ASSERT_EQ(2, none.dataE.size());
  EXPECT_EQ(16384, none.dataE[0]);
  EXPECT_EQ(0, none.dataE[1]);

  uint8 pixel = 0;
  EXPECT_EQ(err("float vpf_CompactRectFeature::activity( const uint8* patchA,\tint32 imageWidthA, float avgA, float "
                "invDevA ) const:\nfunction is not available"),
            errorOf([&] { c.activity(&pixel, 1, 0.0f, 0.0f); }));
  vpf_CompactRectFeature empty;
  EXPECT_EQ(err("void vpf_CompactRectFeature::rotateLeft90():\nFeature is empty"), errorOf([&] { empty.rotateLeft90(); }));
  // A patch wider or higher than 16 bits hold: a rectangle at its left (top)
  // edge moves to a place no int16 holds. Refused, the feature unchanged (the
  // place was stored wrapped, at x = -25537 here, and read before the table).
  vpf_CompactRectFeature wide;
  vpf_test::readFrom(wide, "vpf_CompactRectFeature 1.01\npatch width = 40000\npatch height = 40000\ntbl size = 1\n"
                           "data = ebs_ShortArr size = 11 ( 16384, 1, 1, 1, 0, 0, 1, 1, 1024, 0, 100 )\n"
                           "act adjust = 1\n");
  const std::string wideForm = formOf(wide);
  const struct {
    const char* name;
    void (vpf_Feature::*turn)();
  } kWide[] = {{"mirrorX", &vpf_Feature::mirrorX},
               {"mirrorY", &vpf_Feature::mirrorY},
               {"rotateLeft90", &vpf_Feature::rotateLeft90},
               {"rotateRight90", &vpf_Feature::rotateRight90}};
  for (const auto& t : kWide) {
    EXPECT_EQ(err(std::string("void vpf_CompactRectFeature::") + t.name +
                  "():\nrectangle (0, 0) 1 x 1 turned out of the 16-bit range of the 40000 x 40000 patch"),
              errorOf([&] { (wide.*t.turn)(); }));
    EXPECT_EQ(wideForm, formOf(wide)) << t.name;
  }
  EXPECT_EQ(err("ebs_Object& vpf_CompactRectFeature::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'ebs_ShortArr&' into 'vpf_CompactRectFeature&'"),
            errorOf([&] { c = static_cast<const ebs_Object&>(shorts({1})); }));
}

TEST_F(CompactRectFeatureTest, ReadWalksTheLayout) {
  vpf_CompactRectFeature c(oneTerm());
  const std::string held = formOf(c);
  EXPECT_EQ(0u, held.find("vpf_CompactRectFeature 1.01\npatch width =  6\npatch height = 4\ntbl size =     4\n"
                          "data =         ebs_ShortArr size = 19 ( 16384, 1, 1, 2, 1, 0, 2, 3, 512, "));
  const struct {
    const char* name;
    const char* from;
    const char* to;
  } kBroken[] = {
      {"rectangle beyond the patch", "( 16384, 1, 1, 2, 1, 0, 2, 3,", "( 16384, 1, 1, 2, 1, 0, 6, 3,"},
      {"negative width", "( 16384, 1, 1, 2, 1, 0, 2, 3,", "( 16384, 1, 1, 2, 1, 0, -2, 3,"},
      {"negative stage count", "( 16384, 1, 1, 2,", "( 16384, -1, 1, 2,"},
      {"more stages than data", "( 16384, 1, 1, 2,", "( 16384, 2, 1, 2,"},
      {"more rectangles than data", "( 16384, 1, 1, 2,", "( 16384, 1, 1, 3,"},
      {"no table", "tbl size =     4", "tbl size =     0"},
  };
  vpf_CompactRectFeature back;
  const std::string before = formOf(back);
  for (const auto& b : kBroken) {
    SCOPED_TRACE(b.name);
    std::string broken = held;
    ASSERT_NE(std::string::npos, broken.find(b.from));
    broken.replace(broken.find(b.from), std::string(b.from).size(), b.to);
    EXPECT_NE(std::string::npos, errorOf([&] { vpf_test::readFrom(back, broken); })
                                     .find("esm_InStream& vpf_CompactRectFeature::read( esm_InStream& inA ):\n"));
    EXPECT_EQ(before, formOf(back));
  }
  // The writer refuses such a cascade, held in the public members, before
  // it writes anything (it wrote a feature no read gave back).
  vpf_CompactRectFeature beyond(c);
  beyond.dataE[6] = 6;
  vpf_CompactRectFeature noTable(c);
  noTable.tblSizeE = 0;
  for (const vpf_CompactRectFeature* broken : {&beyond, &noTable}) {
    esm_OutMemStream out(esm_IO_BINARY);
    EXPECT_NE(std::string::npos, errorOf([&] { broken->write(out); })
                                     .find("esm_OutStream& vpf_CompactRectFeature::write( esm_OutStream& outA ) "
                                           "const:\n"));
    EXPECT_EQ(0, out.size());
  }
  // Values after the cascade are taken as stored and never read: a value
  // appended, or a stage of fewer terms than the data holds.
  const uint32 table[35] = {};
  std::string appended = held;
  appended.replace(appended.find(" )", appended.find("data =")), 2, ", 7 )");
  appended.replace(appended.find("size = 19"), 9, "size = 20");
  vpf_test::readFrom(back, appended);
  EXPECT_EQ(appended, formOf(back));
  EXPECT_EQ(c.activity(table, 7, 1.0f), back.activity(table, 7, 1.0f));
  std::string fewerTerms = held;
  fewerTerms.replace(fewerTerms.find("( 16384, 1, 1, 2,"), 17, "( 16384, 1, 0, 2,");
  vpf_test::readFrom(back, fewerTerms);
  EXPECT_EQ(fewerTerms, formOf(back));
  back.activity(table, 7, 1.0f);
}

}  // namespace
