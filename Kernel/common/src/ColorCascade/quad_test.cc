// The quad atom and the quad feature: corner weights, the threshold and
// activity tables, the response against cell sums taken pixel by pixel, the
// binning against a plain count, the stage loop, the quarter turns and
// mirrors on turned and flipped images, the stored forms and what reading
// refuses.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/ColorCascade/atom_internal.h"
#include "Kernel/common/src/ColorCascade/colorcascadelib.h"
#include "Kernel/common/src/ColorCascade/opinion.h"
#include "Kernel/common/src/ColorCascade/quadfeature.h"
#include "Kernel/common/src/ColorCascade/testing/cc_test_util.h"

namespace {

using fa_test::errorOf;
using fa_test::formOf;

// vcf_init runs once, before the first test of the suite. The tests share no other state; each one
// builds its own quads, features and patches.
class QuadTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { vcf_init(); }
};

ebs_FloatArr floats(std::initializer_list<float> valuesA) {
  ebs_FloatArr arr;
  for (float v : valuesA) arr.pushBack(v);
  return arr;
}

// Each value comes from its index and not from a running sum, so rounding does not build up along
// the array. A step of 0 gives a constant array, which the tests use for blank thresholds and
// entries.
ebs_FloatArr ramp(int32 nA, float startA, float stepA) {
  ebs_FloatArr arr;
  for (int32 i = 0; i < nA; ++i) arr.pushBack(startA + stepA * static_cast<float>(i));
  return arr;
}

// Returns the 25 corner weights of a quad with cells of one pixel. They form a 5 x 5 grid stored
// row by row, because 4 x 4 cells have five corner lines each way.
std::vector<int32> corners(uint16 sigA) {
  vcf_QuadData q;
  q.create(16, 16, 0, 0, 1, 1, sigA, 0);
  return std::vector<int32>(q.cornerArrE, q.cornerArrE + 25);
}

// A corner's weight is the sign of the cell below right of it, minus the cell below left, minus
// the cell above right, plus the cell above left, with cells outside the quad counting as 0. For
// 0x00FF the two upper rows are + and the two lower rows -, so the left corner of row 2 gets -1 -
// 1 = -2 and the right one 1 + 1 = 2. Where all four neighbours agree the weights cancel to 0, as
// at every inner corner of 0xFFFF.
TEST_F(QuadTest, CornerWeightsOfSignPatterns) {
  struct Case {
    uint16 sig;
    std::vector<int32> weights;
  };
  const Case cases[] = {
      {0xFFFF, {1, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 1}},
      {0x00FF, {1, 0, 0, 0, -1, 0, 0, 0, 0, 0, -2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, -1}},
      {0x0001, {1, -2, 0, 0, 1, -2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, -1}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.weights, corners(c.sig)) << std::hex << c.sig;
  vcf_QuadData cleared;
  EXPECT_EQ(std::vector<int32>(25, 0), std::vector<int32>(cleared.cornerArrE, cleared.cornerArrE + 25));

  // The sign of a cell is bit col + 4 * row, so row 3, column 2 is bit 14. Clearing it again must
  // bring the whole word back to 0.
  uint16 sig = 0;
  vcf_QuadData::setSig(&sig, 3, 2, true);
  EXPECT_EQ(1 << 14, sig);
  EXPECT_TRUE(vcf_QuadData::getSig(&sig, 3, 2));
  vcf_QuadData::setSig(&sig, 3, 2, false);
  EXPECT_EQ(0, sig);
  EXPECT_EQ(
      "ert_Error bool vcf_QuadData::getSig( uint16* sigPtrA, int32 rowA, int32 colA ) const:\nrow or column out "
      "of range",
      errorOf([&] { vcf_QuadData::getSig(&sig, 4, 0); }));
  EXPECT_NE("(no error)", errorOf([&] { vcf_QuadData::setSig(&sig, 0, -1, true); }));
}

TEST_F(QuadTest, ThresholdAndActivityTables) {
  vcf_QuadData q;
  // 99 is an entry value that a threshold call does not produce, so the loop below proves that
  // thrArr rewrites the entries to 0 .. 15.
  for (int8& a : q.actArrE) a = 99;
  // One-argument form: the ends become 0 and 255 (256 clamped).
  q.thrArr(ramp(15, -1.0f, 1.0f / 7.0f));
  EXPECT_EQ(1.0f, q.argOffsetE);
  EXPECT_EQ(0, q.thrArrE[0]);
  EXPECT_EQ(255, q.thrArrE[14]);
  for (int32 i = 0; i < 16; ++i) EXPECT_EQ(i, q.actArrE[i]);
  // Thresholds outside min .. max clamp; max <= min gives weight 0.
  q.thrArr(0.0f, 1.0f, ramp(15, -0.5f, 0.125f));
  // The weight stretches min .. max over 256 steps. Threshold 5 is -0.5 + 5 * 0.125 = 0.125,
  // stored as 32; the first one, -128 after scaling, clamps to 0 and the last one, 1.25 * 256 =
  // 320, to 255.
  EXPECT_EQ(256.0f, q.argWeightE);
  EXPECT_EQ(0, q.thrArrE[0]);
  EXPECT_EQ(32, q.thrArrE[5]);
  EXPECT_EQ(255, q.thrArrE[14]);
  // A rounded threshold that does not convert to an int32 counts as below
  // 0: 2^31 and 3e38 give 0, 2^31 - 128 (the float below) gives 255.
  ebs_FloatArr far = ramp(15, 0.0f, 0.0f);
  // The weight is 256 for the range 0 .. 1, so dividing by 256 first makes the scaled threshold
  // land on the wanted number again.
  far[0] = 2147483648.0f / 256.0f;
  far[1] = 3e38f / 256.0f;
  far[2] = 2147483520.0f / 256.0f;
  q.thrArr(0.0f, 1.0f, far);
  EXPECT_EQ(0, q.thrArrE[0]);
  EXPECT_EQ(0, q.thrArrE[1]);
  EXPECT_EQ(255, q.thrArrE[2]);
  q.thrArr(2.0f, 2.0f, ramp(15, 0.0f, 1.0f));
  EXPECT_EQ(0.0f, q.argWeightE);
  for (uint8 t : q.thrArrE) EXPECT_EQ(0, t);
  q.actShiftE = 10;
  // With weight 0 the scaled response is 0 whatever the input, and all 15 thresholds are 0 and so
  // at or below it. That selects bin 15, whose entry 15 is worth 2^(10 - 16) per unit.
  EXPECT_EQ(15.0f * std::ldexp(1.0f, -6), q.activity(-1000.0f));
  // A refused array must leave the quad as it was, so a copy taken here is compared byte for byte
  // after both failing calls.
  vcf_QuadData before = q;
  EXPECT_EQ(
      "ert_Error void vcf_QuadData::thrArr( float minA, float maxA, const ebs_FloatArr& thrArrA ):\nthreshold "
      "array has incorrect size",
      errorOf([&] { q.thrArr(0.0f, 1.0f, ramp(14, 0.0f, 1.0f)); }));
  EXPECT_NE("(no error)", errorOf([&] { q.thrArr(ramp(16, 0.0f, 1.0f)); }));
  EXPECT_EQ(0, memcmp(&before, &q, sizeof(q)));

  struct Case {
    float magnitude;
    uint8 shift;
    int32 entry;  // of the value -magnitude
  };
  // m * 2^s > 63 picks the exponent; below 63 / 2^16 the fine exponent.
  const Case cases[] = {{1.0f, 10, -64},    {63.0f, 15, -126},   {64.0f, 16, -64},
                        {130.0f, 16, 126}, {40000.0f, 16, -64}, {0.0005f, 255, -66}, {0.0f, 255, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.magnitude);
    ebs_FloatArr acts = ramp(16, 0.0f, 0.0f);
    // The value is stored negative, so the exponent has to be chosen from the magnitude and not
    // from the largest signed value.
    acts[3] = -c.magnitude;
    q.actArr(acts);
    EXPECT_EQ(c.shift, q.actShiftE);
    EXPECT_EQ(c.entry, q.actArrE[3]);
  }
  // Beyond a signed byte only the low 8 bits stay: -130 gives 126, 130
  // gives -126; 100 stays 100.
  q.actArr(floats({-130.0f, 100.0f, 130.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(126, q.actArrE[0]);
  EXPECT_EQ(100, q.actArrE[1]);
  EXPECT_EQ(-126, q.actArrE[2]);
  // The fine exponent counts entries in steps of 2^-17.
  q.actArr(floats({0.0005f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // thrArr resets the entries but keeps the exponent, so the 255 set by actArr still applies to
  // the entry written by hand below. All thresholds clamp to 255, hence a response of -5 falls
  // into bin 0.
  q.thrArr(0.0f, 1.0f, ramp(15, 1.0f, 0.0f));  // resets the entries
  q.actArrE[0] = 66;
  EXPECT_EQ(66.0f * std::ldexp(1.0f, -17), q.activity(-5.0f));
  EXPECT_EQ("ert_Error void vcf_QuadData::actArr( const ebs_FloatArr& actArrA ):\nactArrA.size() = 15 must be 16",
            errorOf([&] { q.actArr(ramp(15, 0.0f, 1.0f)); }));
}

// The entries equal their index and shift 16 makes one unit worth 1.0, so activity returns the bin
// number itself. It can then be compared with a plain count of the thresholds at or below the
// value.
TEST_F(QuadTest, BinningCountsThresholdsAtOrBelow) {
  vcf_QuadData q;
  q.argWeightE = 1.0f;
  q.actShiftE = 16;
  for (int32 i = 0; i < 16; ++i) q.actArrE[i] = static_cast<int8>(i);
  uint32 state = 99;
  for (int32 round = 0; round < 200; ++round) {
    uint8 t = 0;
    for (uint8& thr : q.thrArrE) {
      state = state * 1664525u + 1013904223u;
      // Each step adds 0 to 15, so the 15 thresholds reach at most 225 and the table stays
      // ascending without wrapping at 256. The forced zeros make runs of equal thresholds, where a
      // search that stops at the first match would give too small a bin.
      t = static_cast<uint8>(t + ((state >> 24) % 3 == 0 ? 0 : (state >> 28)));
      thr = t;
    }
    // The values run past both ends of the 8-bit range: -2 lies below every threshold and values
    // from 255 on lie above all of them. The step changes with the round, so different values are
    // hit.
    for (int32 v = -2; v < 260; v += (round % 7) + 1) {
      int32 count = 0;
      for (uint8 thr : q.thrArrE) count += thr <= v ? 1 : 0;
      ASSERT_EQ(static_cast<float>(count), q.activity(static_cast<float>(v))) << round << " " << v;
    }
  }
  // NaN and huge responses land in a bin instead of an undefined conversion.
  q.argWeightE = std::numeric_limits<float>::infinity();
  EXPECT_EQ(15.0f, q.activity(1.0f));
  EXPECT_EQ(0.0f, q.activity(-1.0f));
  q.argWeightE = std::numeric_limits<float>::quiet_NaN();
  // Any bin will do for NaN. The entries are 0 .. 15, so the comparison fails only if the activity
  // is negative or NaN.
  EXPECT_LE(0.0f, q.activity(1.0f));
}

// The response from cell sums read pixel by pixel, in the formula's order.
float bruteResponse(const vcf_Patch& patchA, const vcf_QuadData& qA, float minVarianceA) {
  int64 s = 0, ss = 0, signedSum = 0;
  for (int32 row = 0; row < 4; ++row) {
    for (int32 col = 0; col < 4; ++col) {
      int64 cell = 0;
      for (int32 y = qA.yE + row * qA.hE; y < qA.yE + (row + 1) * qA.hE; ++y) {
        for (int32 x = qA.xE + col * qA.wE; x < qA.xE + (col + 1) * qA.wE; ++x) {
          int64 v = patchA.linSum(x, y, 1, 1, qA.colorE);
          cell += v;
          ss += v * v;
        }
      }
      s += cell;
      signedSum += ((qA.sigE >> (col + 4 * row)) & 1) ? cell : -cell;
    }
  }
  float n = static_cast<float>(16 * qA.wE * qA.hE);
  float v = static_cast<float>(ss) * n - static_cast<float>(s) * static_cast<float>(s);
  // The negated comparisons also send NaN to 0. The second test is needed for a negative minimum
  // variance, which a v of 0 would pass, leaving a division by 0.
  if (!(v > n * n * minVarianceA) || !(v > 0.0f)) return 0.0f;
  return static_cast<float>(static_cast<double>(static_cast<float>(signedSum)) / std::sqrt(static_cast<double>(v)));
}

// Draws a quad that fits into a patch of wA x hA, which must be at least 4 x 4. The cell size is
// drawn first and the position from what is left: in width 23 with cells of 5, x is 0 .. 3. stateA
// is advanced in place, so successive calls give different quads.
vcf_QuadData randomQuad(int32 wA, int32 hA, uint32& stateA) {
  auto next = [&](int32 nA) {
    stateA = stateA * 1664525u + 1013904223u;
    return static_cast<int32>((stateA >> 8) % static_cast<uint32>(nA));
  };
  vcf_QuadData q;
  uint8 w = static_cast<uint8>(1 + next(wA / 4)), h = static_cast<uint8>(1 + next(hA / 4));
  uint8 x = static_cast<uint8>(next(wA - 4 * w + 1)), y = static_cast<uint8>(next(hA - 4 * h + 1));
  EXPECT_TRUE(q.create(wA, hA, x, y, w, h, static_cast<uint16>(next(65536)), static_cast<uint8>(next(4))));
  float lo = -0.5f + 0.01f * static_cast<float>(next(20));
  // The thresholds ascend by construction: the jitter is at most 0.024 while the base step is
  // 0.07.
  ebs_FloatArr thr;
  for (int32 i = 0; i < 15; ++i)
    thr.pushBack(lo + 0.07f * static_cast<float>(i) + 0.003f * static_cast<float>(next(9)));
  q.thrArr(thr);
  ebs_FloatArr acts;
  for (int32 i = 0; i < 16; ++i) acts.pushBack(0.01f * static_cast<float>(next(201) - 100));
  // The entries have to be set after the thresholds, since thrArr overwrites them with 0 .. 15.
  q.actArr(acts);
  return q;
}

// Neither 23 nor 17 is a multiple of 4, so quads of many sizes and offsets occur. The comparison
// is exact, not within a tolerance: a change in the order of the float operations can already make
// it fail.
TEST_F(QuadTest, ResponseEqualsCellSumsOverDeviation) {
  uint32 state = 7;
  for (vcf_ColorFormat format : {vcf_YRGB, vcf_YUV0}) {
    vcf_test::PatchOf p(vcf_test::randomImage(23, 17, 4711u + format), format);
    for (int32 i = 0; i < 60; ++i) {
      vcf_QuadData q = randomQuad(23, 17, state);
      float minVariance = i % 3 == 0 ? 0.0f : 100.0f * static_cast<float>(i % 5);
      ASSERT_EQ(bruteResponse(p.patch, q, minVariance), q.response(p.patch, minVariance)) << i;
    }
  }
  // A uniform quad and a negative minimum variance: 0, not 0 / 0.
  eim_RGBByteImage flat(16, 16);
  for (int32 y = 0; y < 16; ++y) {
    for (int32 x = 0; x < 16; ++x) flat.row(y)[x] = ebs_RGB(9, 9, 9);
  }
  vcf_test::PatchOf p(flat, vcf_YRGB);
  vcf_QuadData q;
  // With 256 pixels of value 9, s = 2304 and ss = 20736, and both products in the variance are
  // 5308416. The difference is exactly 0, which is still above the limit set by a minimum variance
  // of -1.
  q.create(16, 16, 0, 0, 4, 4, 0x0F0F, 1);
  EXPECT_EQ(0.0f, q.response(p.patch, -1.0f));
  vcf_QuadData empty;
  // Cells of size 0 cover no pixel, so the pixel count, the sums and the variance are all 0 and
  // the response must be 0 as well.
  empty.create(16, 16, 3, 3, 0, 0, 0x1234, 2);
  EXPECT_EQ(0.0f, empty.response(p.patch, -1.0f));
}

// Activity adds up over the stages and is compared with the threshold after each one. A passed
// stage adds its margin, activity minus threshold, to the confidence; a failed one ends the loop
// with status -1 and adds none. In "margins" the activity is 1, 1 and 2 after the three stages,
// and the margins 0.5 + 0.25 + 1 give 1.75.
TEST_F(QuadTest, StageLoop) {
  vcf_test::PatchOf p(vcf_test::randomImage(8, 8, 1), vcf_YRGB);
  struct Case {
    const char* name;
    std::vector<std::vector<float>> stages;
    std::vector<float> thr;
    int32 active;
    int32 status, stage, stages_;
    float activity, confidence;
  };
  const Case cases[] = {
      {"margins", {{1.0f}, {0.0f}, {0.5f, 0.5f}}, {0.5f, 0.75f, 1.0f}, 3, 0, 3, 3, 2.0f, 1.75f},
      {"equal passes", {{0.5f}}, {0.5f}, 1, 0, 1, 1, 0.5f, 0.0f},
      {"empty stage keeps its threshold", {{1.0f}, {}}, {0.0f, 1.25f}, 2, -1, 1, 2, 1.0f, 1.0f},
      {"rejected at stage 0", {{-1.0f}, {2.0f}}, {0.0f, 0.0f}, 2, -1, 0, 2, -1.0f, 0.0f},
      {"fewer active stages", {{1.0f}, {-5.0f}}, {0.0f, 0.0f}, 1, 0, 1, 1, 1.0f, 1.0f},
      {"no active stage", {{-1.0f}}, {0.0f}, 0, 0, 0, 0, 0.0f, 0.0f},
      {"negative active stages", {{1.0f}}, {0.0f}, -1, -1, 0, -1, 0.0f, 0.0f},
      // Summed past the float range: held to its end, not infinite.
      {"margins past the float range", {{1.0f}, {1.0f}}, {-3e38f, -3e38f}, 2, 0, 2, 2, 2.0f, FLT_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vcf_QuadFeature f = vcf_test::constantFeature(c.stages, c.thr);
    f.activeStages(c.active);
    vcf_Opinion o;
    EXPECT_EQ(c.status, f.evaluate(p.patch, o));
    EXPECT_EQ(c.status, o.statusE);
    EXPECT_EQ(static_cast<uint32>(c.stage), o.stageE);
    // The opinion's counters are unsigned, so the expected -1 is compared as its uint32 pattern.
    EXPECT_EQ(static_cast<uint32>(c.stages_), o.stagesE);
    EXPECT_EQ(c.activity, o.activityE);
    EXPECT_EQ(c.confidence, o.confidenceE);
    // The other forms end in the same status; activity runs every active
    // stage without thresholds.
    EXPECT_EQ(c.status, f.evaluate(p.patch));
    EXPECT_EQ(c.status, f.evaluate(p.patch, std::numeric_limits<float>::quiet_NaN()));
    float sum = 0.0f;
    // With 0 or -1 active stages this loop does not run, and activity has to return 0 too.
    for (int32 s = 0; s < c.active; ++s) {
      for (float a : c.stages[static_cast<size_t>(s)]) sum += a;
    }
    EXPECT_EQ(sum, f.activity(p.patch));
  }
  // An evaluation continues the opinion's sums.
  vcf_QuadFeature f = vcf_test::constantFeature({{1.0f}}, {0.0f});
  vcf_Opinion o;
  o.activityE = 2.0f;
  o.confidenceE = 0.5f;
  o.stageE = 4;
  o.stagesE = 6;
  EXPECT_EQ(0, f.evaluate(p.patch, o));
  EXPECT_EQ(3.0f, o.activityE);
  // The threshold is applied to the continued activity: 2 + 1 - 0 = 3 is the margin, added to the
  // 0.5 already present.
  EXPECT_EQ(3.5f, o.confidenceE);
  EXPECT_EQ(5u, o.stageE);
  EXPECT_EQ(7u, o.stagesE);
  f.activeStages(1000);
  // A request above the number of stages is cut to that number, here 1.
  EXPECT_EQ(1, f.activeStages());
}

// Builds a feature of two stages with 5 and 7 atoms. The stage sizes must add up to the 12 quads,
// and there is one rejection threshold per stage. The same seed gives the same feature within a
// build.
vcf_QuadFeature randomFeature(int32 wA, int32 hA, uint32 seedA) {
  vcf_QuadFeature f;
  f.patchWidthE = wA;
  f.patchHeightE = hA;
  f.minVarianceE = 20.0f;
  f.stageSizeArrE.pushBack(5);
  f.stageSizeArrE.pushBack(7);
  f.quadDataArrE.size(12);
  for (int32 i = 0; i < 12; ++i) f.quadDataArrE[i] = randomQuad(wA, hA, seedA);
  f.rejThrArrE.pushBack(-0.5f);
  f.rejThrArrE.pushBack(-0.25f);
  f.fprArrE.pushBack(0.5f);
  f.specsE.panE = 20.0f;
  f.specsE.rollE = 10.0f;
  f.specsE.rollDevE = 15.0f;
  f.specsE.transDevE = 1.0f;
  // Comes after the stage sizes are filled, because the number of active stages is taken from
  // them; it becomes 2.
  f.resetActiveStages();
  return f;
}

// Compares atom by atom, so a transform must keep the order of the atoms as well as their
// responses. Each quad of bA must also still fit its own patch, whose sides a quarter turn has
// swapped.
void expectSameResponses(const vcf_QuadFeature& aA, const vcf_Patch& pA, const vcf_QuadFeature& bA,
                         const vcf_Patch& pB) {
  ASSERT_EQ(aA.atoms(), bA.atoms());
  for (int32 i = 0; i < aA.atoms(); ++i) {
    const vcf_QuadData& a = aA.quadDataArrE[i];
    const vcf_QuadData& b = bA.quadDataArrE[i];
    ASSERT_EQ(a.response(pA, aA.minVarianceE), b.response(pB, bA.minVarianceE)) << i;
    ASSERT_TRUE(b.fits(bA.patchWidthE, bA.patchHeightE));
  }
  EXPECT_EQ(aA.activity(pA), bA.activity(pB));
}

TEST_F(QuadTest, TurnsAndMirrorsFollowTheImage) {
  eim_RGBByteImage image = vcf_test::randomImage(24, 16, 31);
  vcf_QuadFeature f = randomFeature(24, 16, 5);
  vcf_test::PatchOf p(image, vcf_YRGB);
  eim_RGBByteImage right = vcf_test::turnedRight(image);
  eim_RGBByteImage half = vcf_test::turnedRight(right);
  // Three right turns make one left turn, so a single helper supplies all the reference images.
  eim_RGBByteImage left = vcf_test::turnedRight(half);
  struct Case {
    float angle;
    const eim_RGBByteImage* image;
    float roll;
  };
  // The feature starts with roll 10, and the sum is brought back into the range around 0: 10 + 180
  // = 190 becomes -170 and 10 + 270 = 280 becomes -80. A turn by -270 must equal one by 90.
  const Case turns[] = {{90.0f, &right, 100.0f},   {-270.0f, &right, 100.0f}, {180.0f, &half, -170.0f},
                        {-180.0f, &half, -170.0f}, {270.0f, &left, -80.0f},   {-90.0f, &left, -80.0f}};
  for (const Case& c : turns) {
    SCOPED_TRACE(c.angle);
    vcf_QuadFeature g(f);
    g.roll(c.angle);
    EXPECT_EQ(c.image->width(), g.patchWidth());
    EXPECT_EQ(c.roll, g.specs().rollE);
    vcf_test::PatchOf q(*c.image, vcf_YRGB);
    expectSameResponses(f, p.patch, g, q.patch);
  }
  for (float angle : {0.0f, 90.0f}) {
    SCOPED_TRACE(angle);
    vcf_QuadFeature g(f);
    g.mirror(angle);
    vcf_test::PatchOf q(vcf_test::flipped(image, angle == 0.0f), vcf_YRGB);
    expectSameResponses(f, p.patch, g, q.patch);
    // Either mirror axis negates the pan, 20 to -20, and a second mirror restores the complete
    // stored form.
    EXPECT_EQ(-20.0f, g.specs().panE);
    g.mirror(angle);
    EXPECT_EQ(formOf(f, esm_IO_BINARY), formOf(g, esm_IO_BINARY));
  }
  vcf_QuadFeature g(f);
  g.roll(90.0f);
  g.roll(-90.0f);
  EXPECT_EQ(formOf(f, esm_IO_BINARY), formOf(g, esm_IO_BINARY));
  g.roll(0.0f);
  EXPECT_EQ(formOf(f, esm_IO_BINARY), formOf(g, esm_IO_BINARY));

  // Taken before the refused angles and compared at the end of the test, so it also shows that a
  // refused roll or mirror changes nothing.
  std::string before = formOf(g, esm_IO_BINARY);
  EXPECT_EQ(
      "ert_Error void vcf_QuadFeature::roll( float angleA ):\nangleA must be multiple of 90 within range -270, "
      "..., 270",
      errorOf([&] { g.roll(45.0f); }));
  EXPECT_EQ("ert_Error void vcf_QuadFeature::mirror( float angleA ):\nonly angle values 0, 90 are allowed",
            errorOf([&] { g.mirror(180.0f); }));
  // Positions are 8-bit on every patch: beyond 255 pixels, and at the int32
  // limits, they wrap modulo 256, and a transform and its inverse restore.
  for (int32 width : {256 + 24, INT32_MIN + 24, INT32_MAX - 231}) {
    SCOPED_TRACE(width);
    g.patchWidthE = width;
    vcf_QuadFeature h(g);
    h.mirror(0.0f);
    for (int32 i = 0; i < g.quadDataArrE.size(); ++i) {
      const vcf_QuadData& q = g.quadDataArrE[i];
      EXPECT_EQ(static_cast<uint8>(24 - q.xE - 4 * q.wE), h.quadDataArrE[i].xE);
    }
    h.mirror(0.0f);
    h.roll(90.0f);
    EXPECT_EQ(width, h.patchHeightE);
    h.roll(-90.0f);
    EXPECT_EQ(formOf(g, esm_IO_BINARY), formOf(h, esm_IO_BINARY));
  }
  g.patchWidthE = 24;
  EXPECT_EQ(before, formOf(g, esm_IO_BINARY));
}

TEST_F(QuadTest, BaseBehaviours) {
  vcf_QuadFeature f = randomFeature(24, 16, 9);
  EXPECT_EQ("ert_Error float vcf_Feature::fpr( int32 stagesA ) const:\nfunction is not available in vcf_QuadFeature",
            errorOf([&] { f.fpr(0); }));
  EXPECT_EQ(2, f.step());
  // The floor of twice the trans dev; beyond int32 (or no number) it has no
  // int32 floor: the step saturates (NaN gives 0) where the conversion was
  // undefined.
  const struct {
    float dev;
    // Floor, not truncation: twice -0.25 is -0.5 and gives -1. The last case is 2^30, whose double
    // 2^31 is just one above the int32 range.
    int32 step;
  } steps[] = {{0.75f, 1},         {0.5f, 1},          {0.0f, 0}, {-0.25f, -1},
               {1e30f, INT32_MAX}, {-1e30f, INT32_MIN}, {NAN, 0},  {1073741824.0f, INT32_MAX}};
  for (const auto& c : steps) {
    f.specsE.transDevE = c.dev;
    EXPECT_EQ(c.step, f.step()) << c.dev;
  }
  // The random feature equals a default one although their contents differ: this operator compares
  // the class only.
  EXPECT_TRUE(f.operator==(vcf_QuadFeature()));
  EXPECT_FALSE(f.operator==(vcf_Specs()));
  vcf_Feature& asFeature = f;
  EXPECT_EQ(
      "ert_Error ebs_Object& vcf_QuadFeature::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'vcf_Specs&' into 'vcf_QuadFeature&'",
      errorOf([&] { asFeature = vcf_Specs(); }));
  vcf_QuadFeature copy;
  // The cast makes the assignment go through the base class interface, where the source's class is
  // checked at run time, rather than through the direct copy of two quad features.
  static_cast<vcf_Feature&>(copy) = asFeature;
  EXPECT_EQ(formOf(f), formOf(copy));
}

TEST_F(QuadTest, StoredForms) {
  vcf_QuadFeature f = randomFeature(24, 16, 3);
  std::string text = formOf(f);
  EXPECT_EQ(0u, text.find("vcf_QuadFeature 1.00\npatch width =    24\npatch height =   16\nmin variance =   20\n"));
  EXPECT_NE(std::string::npos, text.find("\nactive stages = 2\n"));
  EXPECT_NE(std::string::npos, text.find("\ncolor = "));
  std::string binary = formOf(f, esm_IO_BINARY);
  ert_TmplArr<uint8> bytes;
  f.writeToByteArr(bytes, esm_IO_BINARY);
  vcf_QuadFeature back;
  back.readFromByteArr(bytes, esm_IO_BINARY);
  EXPECT_EQ(binary, formOf(back, esm_IO_BINARY));
  // The binary records are 47 bytes each, at the end.
  EXPECT_EQ(0, memcmp(binary.data() + binary.size() - 47, bytes.data + bytes.size() - 47, 47));
  vcf_QuadFeature fromText;
  fromText.readFromString(text.c_str());
  EXPECT_EQ(text, formOf(fromText));
  for (int32 i = 0; i < f.atoms(); ++i) {
    // Equal text only shows that the written values came back. The corner weights are checked
    // directly, since a quad with wrong ones could still write the same text.
    EXPECT_EQ(0, memcmp(f.quadDataArrE[i].cornerArrE, fromText.quadDataArrE[i].cornerArrE, 25));
  }
}

TEST_F(QuadTest, ReadRefusesWhatTheStageLoopCannotRun) {
  vcf_QuadFeature f = randomFeature(24, 16, 3);
  f.quadDataArrE[4].colorE = 2;
  // The channel and exponent are set by hand so that the strings replaced below are certain to
  // occur in the text. The random entries are at most 1.0 in magnitude and give no exponent above
  // 10.
  f.quadDataArrE[4].actShiftE = 7;
  std::string text = formOf(f);
  auto replaced = [&](const std::string& fromA, const std::string& toA) {
    return vcf_test::replaced(text, fromA, toA);
  };

  std::string stageSizes = formOf(f.stageSizeArrE);
  // -1 + 13 is still 12, the number of atoms, so checking the total alone would let this pass.
  ebs_ShortArr negative;
  negative.pushBack(-1);
  negative.pushBack(13);
  ebs_FloatArr oneThr;
  oneThr.pushBack(0.0f);
  vcf_test::expectRefused<vcf_QuadFeature>({
      {"channel 4", replaced("color = 2", "color = 4")},
      {"exponent 31", replaced("act shift = 7", "act shift = 31")},
      {"negative stage", replaced(stageSizes, formOf(negative))},
      {"active above stages", replaced("active stages = 2", "active stages = 3")},
      {"short thresholds", replaced(formOf(f.rejThrArrE), formOf(oneThr))},
      {"outside the patch", replaced("patch width =    24", "patch width =    3")},
  });
  // The fine exponent reads; a count the binary stream cannot hold is refused
  // before the atoms are allocated.
  vcf_QuadFeature g;
  EXPECT_EQ("(no error)", errorOf([&] { g.readFromString(replaced("act shift = 7", "act shift = 255").c_str()); }));
  // Exponents above 16 read while every entry shifted by them stays a 32-bit
  // integer: with entries 127 and -128, 24 reads and 25 is refused.
  vcf_QuadFeature wide = f;
  // The other entries are cleared so that 127 and -128 alone decide. 127 << 24 = 2130706432 and
  // -128 << 24 = -2^31 both fit into 32 bits, while 127 << 25 = 4261412864 does not.
  for (int8& e : wide.quadDataArrE[4].actArrE) e = 0;
  wide.quadDataArrE[4].actArrE[0] = 127;
  wide.quadDataArrE[4].actArrE[1] = -128;
  const std::string wideText = formOf(wide);
  for (int shift : {17, 24, 25}) {
    SCOPED_TRACE(shift);
    const std::string stored = vcf_test::replaced(wideText, "act shift = 7", "act shift = " + std::to_string(shift));
    const std::string error = errorOf([&] { g.readFromString(stored.c_str()); });
    if (shift <= 24) {
      EXPECT_EQ("(no error)", error);
      // The shift is done in int64 so that the expected value cannot overflow; the factor is
      // 2^-16.
      EXPECT_EQ(static_cast<float>(int64(127) << shift) * 1.52587890625e-05f,
                vcf_internal::binActivity(127, g.quadDataArrE[4].actShiftE));
      EXPECT_EQ(stored, formOf(g));
    } else {
      EXPECT_NE(std::string::npos, error.find("act shift 25 leaves the 32-bit activity"));
    }
  }
  // The sizes now claim 30005 atoms, about 1.4 million bytes at 47 each, while the stream holds 12
  // records.
  f.stageSizeArrE[1] = 30000;
  ert_TmplArr<uint8> bytes;
  f.writeToByteArr(bytes, esm_IO_BINARY);
  EXPECT_NE(std::string::npos, errorOf([&] { g.readFromByteArr(bytes, esm_IO_BINARY); }).find("exceeds"));
}

}  // namespace
