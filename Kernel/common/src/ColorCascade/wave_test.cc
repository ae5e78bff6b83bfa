// The wave atom and the wave feature: its tables and construction, the
// response against cell sums taken pixel by pixel, the quarter turns and
// mirrors on turned and flipped images, the stage loop with early
// acceptance, and what reading fills in or refuses.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/ColorCascade/colorcascadelib.h"
#include "Kernel/common/src/ColorCascade/opinion.h"
#include "Kernel/common/src/ColorCascade/testing/cc_test_util.h"
#include "Kernel/common/src/ColorCascade/wavefeature.h"

namespace {

using fa_test::errorOf;
using fa_test::formOf;

// The library's initialisation runs once before the first test of the suite, not before each test.
class WaveTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { vcf_init(); }
};

TEST_F(WaveTest, TablesAndCreate) {
  const float* sine = vcf_WaveData::sineTable();
  const float* gauss = vcf_WaveData::gaussTable();
  // A full turn is 256 entries, so index 64 is a quarter turn (1) and 192 three quarters (-1). The
  // envelope table holds exp(-t * t) for t from -3 to 3, which puts exp(-9) at both ends and 1 at
  // the middle index 128.
  EXPECT_EQ(0.0f, sine[0]);
  EXPECT_EQ(1.0f, sine[64]);
  EXPECT_EQ(-1.0f, sine[192]);
  EXPECT_EQ(1.0f, gauss[128]);
  EXPECT_FLOAT_EQ(std::exp(-9.0f), gauss[0]);
  EXPECT_FLOAT_EQ(std::exp(-9.0f), gauss[256]);
  struct Case {
    int32 cols;
    float kOverSigma;
    int32 gStart, gStep;
  } cases[] = {{3, 1.66391f, 78, 50}, {4, 1.33247f, 68, 40}, {5, 0.0f, 128, 0}};
  // An odd count puts its middle cell on index 128: 1.66391 * 0.7071 * 128 / 3 rounds to a step of
  // 50, so three columns start at 128 - 50 = 78. An even count rounds the half step, here 20, so
  // the step is 40 and four columns start at 128 - 40 - 20 = 68. A ratio of 0 gives step 0, which
  // switches the envelope off.
  for (const Case& c : cases) {
    vcf_WaveData w;
    EXPECT_TRUE(w.create(40, 40, 1, 2, 3, 3, c.cols, 2, c.kOverSigma, 0.0f, 1.0f));
    EXPECT_EQ(c.gStart, w.gStartE) << c.cols;
    EXPECT_EQ(c.gStep, w.gStepE) << c.cols;
    EXPECT_EQ(2u, w.colorE);
    EXPECT_EQ(1.0f, w.argWeightE);
  }
  vcf_WaveData w;
  // k cos(angle) 40.743671 rounding to 128 is refused, -128 accepted.
  EXPECT_EQ("ert_Error bool vcf_WaveData::create( .... ):\nkx (128) out of range",
            errorOf([&] { w.create(40, 40, 0, 0, 1, 1, 3, 0, 128.0f / 40.743671f, 0.0f, 100.0f); }));
  // kx is kept in 8 signed bits, so -128 fits and 128 does not, although both are the same half
  // turn in a table of 256 steps. The angle pi only flips the sign of the wave number refused
  // above.
  EXPECT_EQ("(no error)",
            errorOf([&] { w.create(40, 40, 0, 0, 1, 1, 3, 0, 128.0f / 40.743671f, 3.14159265f, 100.0f); }));
  EXPECT_EQ(-128, w.kxE);
  // k / sigma = 10 gives a step of 302; nine columns put four such steps before index 128, so the
  // start is negative and create throws.
  EXPECT_NE("(no error)", errorOf([&] { w.create(40, 40, 0, 0, 1, 1, 9, 0, 1.0f, 0.0f, 0.1f); }));
  // 2 + 3 * 3 = 11 lies past a width of 10. A block that does not fit is reported by returning
  // false, not by an error.
  EXPECT_FALSE(w.create(10, 40, 2, 0, 3, 1, 3, 0, 1.0f, 0.0f, 1.0f));
  // The ends of the cell count: an empty block with the envelope off
  // (k = 0) centres on index 128, a wave of k = 1 starts past the table.
  struct Ends {
    int32 cols;
    float k;
    const char* error;  // its start
  } ends[] = {{INT32_MIN, 0.0f, "(no error)"},
              {INT32_MAX, 0.0f, "(no error)"},
              {INT32_MIN, 1.0f, "ert_Error bool vcf_WaveData::create( .... ):\ngStart ("}};
  for (const Ends& e : ends) {
    SCOPED_TRACE(e.cols);
    // Each case runs in a child process, so arithmetic that traps fails this one case instead of
    // ending the whole run. The child exits with 0 only if the message begins as expected and,
    // where no error is expected, the envelope starts at index 128.
    EXPECT_EXIT(
        {
          vcf_WaveData v;
          const std::string error = errorOf([&] { v.create(40, 40, 0, 0, 0, 0, e.cols, 0, e.k, 0.0f, 1.0f); });
          std::exit(error.rfind(e.error, 0) == 0 && (error != "(no error)" || v.gStartE == 128) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
  // Parameters that are no number (a NaN k / sigma from 0 / 0 among them)
  // are refused; rounded to 0 they built a flat wave or no envelope.
  const std::string sig = "ert_Error bool vcf_WaveData::create( .... ):\n";
  struct NoNumber {
    const char* name;
    float k, angle, sigma;
    std::string error;
  } noNumbers[] = {{"k", NAN, 0.0f, 1.0f, sig + "kx (-2147483648) out of range"},
                   {"angle", 1.0f, NAN, 1.0f, sig + "kx (-2147483648) out of range"},
                   {"infinite angle", 1.0f, INFINITY, 1.0f, sig + "kx (-2147483648) out of range"},
                   {"sigma", 1.0f, 0.0f, NAN, sig + "gStep (-2147483648) out of range"},
                   {"0 / 0", 0.0f, 0.0f, 0.0f, sig + "gStep (-2147483648) out of range"}};
  // With one column no step is subtracted from 128, so a ratio that is no number passes the checks
  // on the start and is named as gStep. A bad k or angle stops earlier, at kx.
  for (const NoNumber& n : noNumbers) {
    EXPECT_EQ(n.error, errorOf([&] { w.create(40, 40, 0, 0, 1, 1, 1, 0, n.k, n.angle, n.sigma); })) << n.name;
  }
  // The thresholds and activities follow the quad atom's rules.
  ebs_FloatArr zeros;
  for (int32 i = 0; i < 16; ++i) zeros.pushBack(0.0f);
  w.actArr(zeros);
  // An exponent of 255 is far beyond what an int32 can be shifted by; activity must still return 0
  // for it.
  EXPECT_EQ(255, w.actShiftE);
  EXPECT_EQ(0.0f, w.activity(3.0f));
  // Sixteen bins need fifteen thresholds between them, so fourteen are refused.
  zeros.size(14, true);
  EXPECT_NE("(no error)", errorOf([&] { w.thrArr(zeros); }));
}

// The response from cell sums read pixel by pixel, in the formula's order.
float bruteResponse(const vcf_Patch& pA, const vcf_WaveData& wA, int32 colsA, float minVarianceA) {
  // The integer sums are exact, so rounding enters only in the float formula further down. That
  // formula has to keep the order of operations in vcf_WaveData::response: the results are
  // compared with EXPECT_EQ, and a regrouped sum or product could change the last bit.
  int64 s = 0, ss = 0;
  std::vector<int64> cells(static_cast<size_t>(colsA * colsA));
  for (int32 j = 0; j < colsA; ++j) {
    for (int32 i = 0; i < colsA; ++i) {
      int64 cell = 0;
      for (int32 y = wA.yE + j * wA.hE; y < wA.yE + (j + 1) * wA.hE; ++y) {
        for (int32 x = wA.xE + i * wA.wE; x < wA.xE + (i + 1) * wA.wE; ++x) {
          int64 v = pA.linSum(x, y, 1, 1, static_cast<int32>(wA.colorE));
          cell += v;
          // Squares are summed by pixel, not by cell, because the variance is that of the block's
          // pixels.
          ss += v * v;
        }
      }
      cells[static_cast<size_t>(j * colsA + i)] = cell;
      s += cell;
    }
  }
  float n = static_cast<float>(wA.wE * wA.hE * colsA * colsA);
  // This is n * n times the variance, so the minimum is scaled by n * n instead of dividing here.
  // Pixels 1, 1, 3, 3 give 20 * 4 - 8 * 8 = 16, a variance of 1.
  float v = static_cast<float>(ss) * n - static_cast<float>(s) * static_cast<float>(s);
  if (!(v > n * n * minVarianceA)) return 0.0f;
  // The mean of the cell sums, not of the pixels: s spread over colsA * colsA cells.
  float m = static_cast<float>(1.0 / (colsA * colsA)) * static_cast<float>(s);
  const float* sine = vcf_WaveData::sineTable();
  const float* gauss = vcf_WaveData::gaussTable();
  int32 half = colsA / 2, ex = colsA % 2 == 0 ? 1 : 0;
  // The phase is 0 at the centre of the block. For an even count the centre lies between two
  // cells, hence the extra half step: four columns with kx = 10 and ky = 0 start at 5 - 20 = -15
  // and go on with -5, 5 and 15.
  int32 p0 = ex * (wA.kxE >> 1) - half * wA.kxE + ex * (wA.kyE >> 1) - half * wA.kyE;
  float st = 0.0f, ct = 0.0f;
  for (int32 j = 0; j < colsA; ++j) {
    float sr = 0.0f, cr = 0.0f;
    for (int32 i = 0; i < colsA; ++i) {
      // The mask also wraps negative phases: -15 & 255 is 241, the same angle.
      int32 p = (p0 + j * wA.kyE + i * wA.kxE) & 255;
      float val = static_cast<float>(cells[static_cast<size_t>(j * colsA + i)]) - m;
      if (wA.gStepE != 0) val *= gauss[wA.gStartE + i * wA.gStepE];
      sr += val * sine[p];
      cr += val * sine[(p + 64) & 255];
    }
    if (wA.gStepE != 0) {
      sr *= gauss[wA.gStartE + j * wA.gStepE];
      cr *= gauss[wA.gStartE + j * wA.gStepE];
    }
    st += sr;
    ct += cr;
  }
  return (ct * ct + st * st) / v;
}

// Makes a one-stage feature of eight atoms that is the same for the same seed. The stage
// thresholds of -100 and 100 lie far outside what eight activities between -0.5 and 1 can add up
// to.
vcf_WaveFeature randomFeature(int32 wA, int32 hA, int32 colsA, uint32 stateA) {
  vcf_WaveFeature f;
  f.patchWidthE = wA;
  f.patchHeightE = hA;
  f.colsE = colsA;
  f.minVarianceE = 5.0f;
  f.stageSizeArrE.pushBack(8);
  f.rejThrArrE.pushBack(-100.0f);
  f.accThrArrE.pushBack(100.0f);
  f.specsE.panE = 5.0f;
  f.waveDataArrE.size(8);
  ebs_FloatArr thr, acts;
  for (int32 i = 0; i < 15; ++i) thr.pushBack(0.02f * static_cast<float>(i));
  for (int32 i = 0; i < 16; ++i) acts.pushBack(0.1f * static_cast<float>(i - 5));
  for (int32 i = 0; i < 8; ++i) {
    // The generator relies on uint32 arithmetic wrapping; cell size, position and channel are then
    // cut from different bits of the state.
    stateA = stateA * 1664525u + 1013904223u;
    vcf_WaveData& w = f.waveDataArrE[i];
    uint8 cw = static_cast<uint8>(1 + (stateA >> 8) % 3), ch = static_cast<uint8>(1 + (stateA >> 12) % 3);
    // The modulus leaves room for the whole block: width 30 with five cells of 3 pixels allows x
    // from 0 to 15, so create has to return true. Atoms with an even index take sigma 1 and get an
    // envelope; with sigma 100 the step rounds to 0, so response runs both with and without one.
    EXPECT_TRUE(w.create(wA, hA, static_cast<uint8>((stateA >> 16) % (wA - cw * colsA + 1)),
                         static_cast<uint8>((stateA >> 20) % (hA - ch * colsA + 1)), cw, ch, colsA, (stateA >> 4) % 4,
                         0.3f + 0.2f * static_cast<float>(i % 4), 0.4f * static_cast<float>(i),
                         i % 2 == 0 ? 1.0f : 100.0f));
    w.thrArr(thr);
    w.actArr(acts);
  }
  f.resetActiveStages();
  return f;
}

TEST_F(WaveTest, ResponseAgainstPixelSums) {
  vcf_test::PatchOf p(vcf_test::randomImage(30, 26, 7), vcf_YUV0);
  // Even and odd counts are both needed, as they centre phase and envelope differently.
  for (int32 cols : {2, 3, 4, 5}) {
    vcf_WaveFeature f = randomFeature(30, 26, cols, 100u + cols);
    for (int32 i = 0; i < f.atoms(); ++i) {
      const vcf_WaveData& w = f.waveDataArrE[i];
      float mean = static_cast<float>(1.0 / (cols * cols));
      EXPECT_EQ(bruteResponse(p.patch, w, cols, 5.0f), w.response(p.patch, cols, 5.0f, mean)) << cols << " " << i;
    }
  }
  // Channel 3 of the YUV0 layout is all 0: no variance, response 0.
  vcf_WaveData zero;
  zero.create(30, 26, 0, 0, 2, 2, 4, 3, 1.0f, 0.0f, 1.0f);
  EXPECT_EQ(0.0f, zero.response(p.patch, 4, 0.0f, 1.0f / 16.0f));
  // A minimum of -1 lets a variance of 0 pass the first comparison; the separate test for a
  // positive v is what keeps 0 / 0 from giving NaN.
  EXPECT_EQ(0.0f, zero.response(p.patch, 4, -1.0f, 1.0f / 16.0f));
}

TEST_F(WaveTest, TurnsAndMirrorsFollowTheImage) {
  eim_RGBByteImage image = vcf_test::randomImage(24, 18, 5);
  vcf_WaveFeature f = randomFeature(24, 18, 3, 11);
  vcf_test::PatchOf p(image, vcf_YRGB);
  eim_RGBByteImage right = vcf_test::turnedRight(image);
  eim_RGBByteImage half = vcf_test::turnedRight(right);
  // A left turn is three right turns, and it serves both -90 and 270 degrees below.
  eim_RGBByteImage left = vcf_test::turnedRight(half);
  auto expectNear = [&](const vcf_WaveFeature& gA, const eim_RGBByteImage& imageA) {
    vcf_test::PatchOf q(imageA, vcf_YRGB);
    for (int32 i = 0; i < f.atoms(); ++i) {
      float a = f.waveDataArrE[i].response(p.patch, 3, 5.0f, 1.0f / 9.0f);
      float b = gA.waveDataArrE[i].response(q.patch, 3, 5.0f, 1.0f / 9.0f);
      // A turned block adds the same cells in another order, which changes the float rounding, so
      // the responses are near and not equal. The tolerance grows with the response.
      EXPECT_NEAR(a, b, 1e-4f * (1.0f + a)) << i;
    }
  };
  const struct {
    float angle;
    const eim_RGBByteImage* image;
  } turns[] = {{90.0f, &right}, {180.0f, &half}, {-90.0f, &left}, {270.0f, &left}};
  for (const auto& c : turns) {
    SCOPED_TRACE(c.angle);
    vcf_WaveFeature g(f);
    g.roll(c.angle);
    expectNear(g, *c.image);
  }
  for (float angle : {0.0f, 90.0f}) {
    SCOPED_TRACE(angle);
    vcf_WaveFeature g(f);
    g.mirror(angle);
    expectNear(g, vcf_test::flipped(image, angle == 0.0f));
    g.mirror(angle);
    // A second mirroring has to bring back every stored field exactly, which the binary form shows
    // and a comparison of responses would not.
    EXPECT_EQ(formOf(f, esm_IO_BINARY), formOf(g, esm_IO_BINARY));
  }
  vcf_WaveFeature g(f);
  g.roll(90.0f);
  g.roll(-90.0f);
  EXPECT_EQ(formOf(f, esm_IO_BINARY), formOf(g, esm_IO_BINARY));
  // Only quarter turns map the cell grid onto itself, so 45 degrees is refused.
  EXPECT_NE("(no error)", errorOf([&] { g.roll(45.0f); }));
  EXPECT_NE("(no error)", errorOf([&] { g.mirror(180.0f); }));
  // A patch beyond 255 pixels turns with 8-bit positions modulo 256.
  g.patchWidthE += 512;
  vcf_WaveFeature h(g);
  // The left turn stores 536 - x - 3 * w cut to 8 bits as y. The right turn subtracts that from
  // 536 again, so the lost multiple of 256 drops out and x returns.
  h.roll(-90.0f);
  EXPECT_EQ(g.patchWidthE, h.patchHeightE);
  h.roll(90.0f);
  EXPECT_EQ(formOf(g, esm_IO_BINARY), formOf(h, esm_IO_BINARY));
}

// Constant atoms (scale 0: bin 15) of the given activities, one a stage.
vcf_WaveFeature constantWave(std::initializer_list<float> actsA, std::initializer_list<float> rejA,
                             std::initializer_list<float> accA) {
  vcf_WaveFeature f;
  f.patchWidthE = f.patchHeightE = 8;
  f.colsE = 2;
  f.waveDataArrE.size(static_cast<int32>(actsA.size()));
  int32 i = 0;
  for (float a : actsA) {
    vcf_WaveData& w = f.waveDataArrE[i++];
    w.create(8, 8, 0, 0, 1, 1, 2, 0, 0.0f, 0.0f, 1.0f);
    // Scale 0 quantises every response to 0, so the image has no influence and the activity is
    // known in advance.
    w.argWeightE = 0.0f;
    w.actShiftE = 14;
    // With exponent 14 an entry of 4 stands for activity 1, so multiples of 0.25 are exact. Four
    // times the activity must fit in an int8, which allows -32 to 31.75.
    w.actArrE[15] = static_cast<int8>(a * 4.0f);
    f.stageSizeArrE.pushBack(1);
  }
  for (float t : rejA) f.rejThrArrE.pushBack(t);
  for (float t : accA) f.accThrArrE.pushBack(t);
  f.resetActiveStages();
  return f;
}

// Activities add up from stage to stage, and the sum is held against each stage's thresholds.
// Acceptance needs a sum strictly above its threshold: 2 against 1.75 accepts, and the atom of -5
// behind it must not be added, while 1 against 1 goes on.
TEST_F(WaveTest, StageLoopWithEarlyAcceptance) {
  vcf_test::PatchOf p(vcf_test::randomImage(8, 8, 2), vcf_YRGB);
  struct Case {
    const char* name;
    vcf_WaveFeature f;
    int32 active;
    // 1 means accepted early, -1 rejected, and 0 that no stage decided.
    int32 status;
    // The deciding stage, or the number of active stages if none decided; an active count of -1
    // appears as 0xffffffff in both.
    uint32 stage, stages;
    // Confidence is the sum of the margins over the rejection thresholds. In the first case the
    // running activities 1, 1, 2 stand against 0.5, 0.75, 1, which gives 0.5 + 0.25 + 1 = 1.75.
    float activity, confidence;
  } cases[] = {
      {"passes", constantWave({1.0f, 0.0f, 1.0f}, {0.5f, 0.75f, 1.0f}, {9, 9, 9}), 3, 0, 3, 3, 2.0f, 1.75f},
      {"accepted at stage 1", constantWave({1.0f, 1.0f, -5.0f}, {0, 0, 0}, {9, 1.75f, 9}), 3, 1, 1, 3, 2.0f, 3.0f},
      {"equal to acceptance goes on", constantWave({1.0f, 1.0f}, {0, 0}, {1.0f, 2.0f}), 2, 0, 2, 2, 2.0f, 3.0f},
      {"rejected at stage 0", constantWave({-1.0f, 5.0f}, {0, 0}, {9, 9}), 2, -1, 0, 2, -1.0f, 0.0f},
      {"negative active stages", constantWave({-1.0f}, {0}, {9}), -1, 0, 0xffffffffu, 0xffffffffu, 0.0f, 0.0f},
      // Summed past the float range: held to its end, not infinite.
      {"margins past the float range", constantWave({1.0f, 1.0f}, {-3e38f, -3e38f}, {3e38f, 3e38f}), 2, 0, 2, 2,
       2.0f, FLT_MAX},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.f.activeStages(c.active);
    vcf_Opinion o;
    EXPECT_EQ(c.status, c.f.evaluate(p.patch, o));
    EXPECT_EQ(c.stage, o.stageE);
    EXPECT_EQ(c.stages, o.stagesE);
    EXPECT_EQ(c.activity, o.activityE);
    EXPECT_EQ(c.confidence, o.confidenceE);
    // The overload without an opinion must come to the same decision.
    EXPECT_EQ(c.status, c.f.evaluate(p.patch, 0.5f));
  }
}

TEST_F(WaveTest, StoredFormsAndRefusals) {
  vcf_WaveFeature f = randomFeature(24, 18, 3, 8);
  std::string text = formOf(f);
  EXPECT_EQ(0u, text.find("vcf_WaveFeature 1.00\npatch width =    24\npatch height =   18\nmin variance =   5\n"
                          "cols =           3\nstage size arr = "));
  EXPECT_LT(text.find("acc thr arr ="), text.find("rej thr arr ="));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ert_TmplArr<uint8> bytes;
    f.writeToByteArr(bytes, type);
    vcf_WaveFeature back;
    back.readFromByteArr(bytes, type);
    EXPECT_EQ(formOf(f, type), formOf(back, type));
  }
  // Without acceptance thresholds none accepts early.
  vcf_WaveFeature noAcc = f;
  // Reading fills an empty acceptance array with FLT_MAX, which no finite activity exceeds.
  noAcc.accThrArrE.size(0);
  vcf_WaveFeature back;
  back.readFromString(formOf(noAcc).c_str());
  ASSERT_EQ(1, back.accThrArrE.size());
  EXPECT_EQ(FLT_MAX, back.accThrArrE[0]);
  const vcf_WaveData& w0 = f.waveDataArrE[0];
  // Built from the atom's own values so that the replacement below finds its text. The values put
  // in its place reach index 200 + 2 * 40 = 280 with three columns, past the last table index 256.
  std::string gauss = "gauss start = " + std::to_string(w0.gStartE) + " gauss step = " + std::to_string(w0.gStepE);
  ebs_FloatArr two;
  two.pushBack(1.0f);
  two.pushBack(2.0f);
  vcf_WaveFeature shortAcc = f;
  // Two stages of four atoms get two rejection thresholds but keep a single acceptance threshold.
  // Only an empty acceptance array is filled in; one of the wrong length is refused.
  shortAcc.stageSizeArrE[0] = 4;
  shortAcc.stageSizeArrE.pushBack(4);
  shortAcc.rejThrArrE = two;
  vcf_test::expectRefused<vcf_WaveFeature>({
      {"gaussian past 256", vcf_test::replaced(text, gauss, "gauss start = 200 gauss step = 40")},
      {"channel 4", vcf_test::replaced(text, "color = " + std::to_string(w0.colorE), "color = 4")},
      {"negative cols", vcf_test::replaced(text, "cols =           3", "cols =           -1")},
      {"short acceptance", formOf(shortAcc)},
      {"exponent 31", vcf_test::replaced(text, "act shift = " + std::to_string(w0.actShiftE), "act shift = 31")},
  });
  // An exponent above 16 whose shifted entries stay 32-bit integers reads.
  vcf_WaveFeature small = f;
  // 1 shifted by 30 is 1073741824 and fits in an int32, shifted by 31 it would not. The limit thus
  // depends on the entries and not on the exponent alone.
  for (int8& e : small.waveDataArrE[0].actArrE) e = 1;
  small.waveDataArrE[0].actShiftE = 30;
  back.readFromString(formOf(small).c_str());
  EXPECT_EQ(30, back.waveDataArrE[0].actShiftE);
  EXPECT_EQ("ert_Error float vcf_Feature::fpr( int32 stagesA ) const:\nfunction is not available in vcf_WaveFeature",
            errorOf([&] { f.fpr(0); }));
}

}  // namespace
