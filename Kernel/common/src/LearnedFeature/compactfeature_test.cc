// The compact quad, rectangle and wave features: the worked examples of
// their evaluation, the decision counts of the cascades, the conversions
// at the edges of int32, mirrors and quarter turns against flipped and
// turned windows, and what reading refuses.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/LearnedFeature/testing/compact_test_util.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_test_util.h"

namespace {

using vlf_test::err;
using vlf_test::errorOf;
using vlf_test::formOf;

class CompactFeatureTest : public vlf_test::LearnedFeatureTest {};

// A window covering a whole image, with its tables.
struct Window {
  explicit Window(const eim_ByteImage& imageA) : image(imageA) { patch.integralImages(image, sum, sqr); }
  eim_ByteImage image;
  ebs_IntArr sum, sqr;
  vlf_Patch patch;
};

eim_ByteImage noise(int32 wA, int32 hA, uint32 seedA) {
  vlf_test::Seeded r(seedA);
  eim_ByteImage image(wA, hA);
  for (int32 i = 0; i < wA * hA; ++i) image.data[i] = static_cast<uint8>(r.below(256));
  return image;
}

// Pixel (x, y) to (W - 1 - x, y), to (x, H - 1 - y), and clockwise to
// (H - 1 - y, x) of an H-wide image.
eim_ByteImage flipped(const eim_ByteImage& aA, int32 howA) {
  const int32 W = aA.width(), H = aA.height();
  eim_ByteImage b(howA == 2 ? H : W, howA == 2 ? W : H);
  for (int32 y = 0; y < H; ++y) {
    for (int32 x = 0; x < W; ++x) {
      const uint8 v = aA.data[y * W + x];
      if (howA == 0) b.data[y * W + W - 1 - x] = v;
      if (howA == 1) b.data[(H - 1 - y) * W + x] = v;
      if (howA == 2) b.data[x * H + H - 1 - y] = v;
    }
  }
  return b;
}

vlf_Opinion opinionOf(const vlf_Feature& fA, const vlf_Patch& pA, float activityA = 0.0f) {
  vlf_Opinion o;
  o.reset();
  o.activityE = activityA;
  fA.evaluate(pA, o);
  return o;
}

TEST_F(CompactFeatureTest, QuadWorkedExample) {
  eim_ByteImage image = vlf_test::grayImage(4, 4, {200, 200, 200, 200, 200, 200, 200, 200, 100, 100, 100, 100, 100,
                                                   100, 100, 100});
  Window win(image);
  vlf_CompactQuadFeature f = vlf_test::quadFeature(4, 4, {1}, {-100.0f}, 1);
  vlf_CompactQuadData& a = f.atomArrE[0];
  a.create(4, 4, 0, 0, 1, 1, 0x00FF);
  a.argOffsetE = 0.0f;
  a.argWeightE = 100.0f;
  for (int32 i = 0; i < 15; ++i) a.thrArrE[i] = static_cast<uint8>(10 * (i + 1));
  a.actArrE[10] = 5;
  a.actShiftE = 8;
  EXPECT_EQ(0.01953125f, f.atomActivity(a, win.patch));
  const vlf_Opinion o = opinionOf(f, win.patch);
  EXPECT_EQ(0.01953125f, o.activityE);
  EXPECT_EQ(100.01953125f, o.confidenceE);
  EXPECT_EQ(1u, o.stageE);
  EXPECT_EQ(1u, o.stagesE);
  EXPECT_EQ(0, o.statusE);
  EXPECT_EQ(0.01953125f, f.activity(win.patch));

  // The shift is taken modulo 32; a value beyond int32 or NaN falls in bin 0.
  a.actShiftE = 40;
  EXPECT_EQ(0.01953125f, f.atomActivity(a, win.patch));
  a.actArrE[0] = -3;
  for (float weight : {NAN, 1e30f, -1e30f}) {
    a.argWeightE = weight;
    EXPECT_EQ(-3 * 256 / 65536.0f, f.atomActivity(a, win.patch)) << weight;
  }
  // A flat block contributes the bin of round(arg offset x arg weight):
  // 2.5 rounds to the even 2, 3.5 to 4 (thresholds 2 and 4 around them).
  a.create(4, 4, 0, 0, 1, 1, 0x00FF);
  a.thrArrE[0] = 1, a.thrArrE[1] = 3;
  for (int32 i = 2; i < 15; ++i) a.thrArrE[i] = static_cast<uint8>(4 + i);
  a.actArrE[1] = 1, a.actArrE[2] = 2, a.actArrE[4] = 4;
  a.actShiftE = 16;
  Window flat(vlf_test::grayImage(4, 4, {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}));
  a.argWeightE = 1.0f;
  a.argOffsetE = 2.5f;
  EXPECT_EQ(1.0f, f.atomActivity(a, flat.patch));  // 2: one threshold (1) not above
  a.argOffsetE = 3.5f;
  EXPECT_EQ(2.0f, f.atomActivity(a, flat.patch));  // 4: thresholds 1 and 3
}

TEST_F(CompactFeatureTest, RectResponsesAndBins) {
  eim_ByteImage image = vlf_test::grayImage(4, 4, {10, 4, 0, 0, 7});
  Window win(image);
  vlf_CompactRectData a;
  a.create(4, 4, 0, 0, 1, 1, 0);
  a.argWeightE = 3;
  EXPECT_EQ(18, vlf_rectResponse(a, win.patch.sumPtrE, win.patch.intWidthE));
  a.create(4, 4, 0, 0, 1, 1, 3);
  a.argWeightE = 3;
  EXPECT_EQ(9, vlf_rectResponse(a, win.patch.sumPtrE, win.patch.intWidthE));  // 3 x (10 - 7)
  a.typeE = 19;
  EXPECT_EQ(0, vlf_rectResponse(a, win.patch.sumPtrE, win.patch.intWidthE));

  // Scale 16384 (inverse deviation 1) and offset 2^27: bin 8 at r = 0, one
  // bin per 1024 of r. The codes give each bin's number as its activity.
  struct Case {
    int32 type, weight, p0, p1;
    float bin;
  };
  const Case cases[] = {
      {18, 1, 0, 0, 8},   {18, 1024, 1, 0, 9}, {0, 1, 0, 1, 7},  {18, 1023, 1, 0, 8},
      {18, 1, 255, 0, 8}, {18, 60000, 255, 0, 15},  // far above: clamped
      {18, 8000, 255, 0, 0},                        // q wraps to a negative value
  };
  for (const Case& c : cases) {
    Window w(vlf_test::grayImage(2, 1, {c.p0, c.p1}));
    vlf_CompactRectFeature f = vlf_test::rectFeature(2, 1, {1}, {-100.0f}, 1);
    vlf_CompactRectData& r = f.atomArrE[0];
    r.create(2, 1, 0, 0, 1, 1, static_cast<uint8>(c.type));
    r.argWeightE = static_cast<uint16>(c.weight);
    r.argOffsetE = 1 << 27;
    for (int32 b = 0; b < 16; ++b) r.actArrE[b] = static_cast<int8>(b);
    r.actShiftE = 16;
    vlf_Opinion o;
    o.reset();
    f.evaluate(w.patch, o, 1.0f);
    EXPECT_EQ(c.bin, o.activityE) << c.type << " " << c.weight;
  }
}

// Every pattern's boxes weigh its corners as the corner table does: two
// boxes for the patterns of one odd cell or block, more for the checkers.
TEST_F(CompactFeatureTest, RectBoxesWeighThePatternsCorners) {
  for (int32 t = 0; t < vlf_CompactRectData::kTypes; ++t) {
    const vlf_CompactRectData::Pattern& p = vlf_CompactRectData::pattern(t);
    std::map<std::pair<int32, int32>, int32> want, got;
    const vlf_internal::RectCorners& corners = vlf_internal::rectCorners(t);
    for (int32 k = 0; k < corners.count; ++k) want[{corners.col[k], corners.row[k]}] += corners.weight[k];
    const vlf_internal::RectBoxes& boxes = vlf_internal::rectBoxes(t);
    for (int32 b = 0; b < boxes.count; ++b) {
      const vlf_internal::RectBox& x = boxes.box[b];
      EXPECT_TRUE(x.col0 >= 0 && x.col0 < x.col1 && x.col1 <= p.cols) << t;
      EXPECT_TRUE(x.row0 >= 0 && x.row0 < x.row1 && x.row1 <= p.rows) << t;
      got[{x.col0, x.row0}] += x.weight;
      got[{x.col1, x.row0}] -= x.weight;
      got[{x.col0, x.row1}] -= x.weight;
      got[{x.col1, x.row1}] += x.weight;
    }
    std::erase_if(got, [](const auto& eA) { return eA.second == 0; });
    EXPECT_EQ(want, got) << t;
    const int32 counts[] = {2, 2, 2, 2, 2, 2, 2, 3, 2, 2, 2, 2, 2, 2, 2, 2, 4, 4, 1};
    EXPECT_EQ(counts[t], boxes.count) << t;
  }
}

TEST_F(CompactFeatureTest, RectTestsTheRunningTotal) {
  // Stage values 0.5 and -0.25 (codes 64 << 9 and -64 << 8 in bin 0).
  vlf_CompactRectFeature f = vlf_test::rectFeature(4, 4, {1, 1}, {0.4f, 0.0f}, 1);
  for (int32 s = 0; s < 2; ++s) {
    vlf_CompactRectData& r = f.atomArrE[s];
    r.argWeightE = 0;
    r.argOffsetE = 0;
    r.actArrE[0] = static_cast<int8>(s == 0 ? 64 : -64);
    r.actShiftE = static_cast<uint8>(s == 0 ? 9 : 8);
  }
  Window win(noise(4, 4, 3));
  vlf_Opinion o;
  o.reset();
  EXPECT_EQ(0, f.evaluate(win.patch, o, 0.5f));
  EXPECT_EQ(0.25f, o.activityE);
  EXPECT_EQ((0.5f - 0.4f) + 0.25f, o.confidenceE);
  EXPECT_EQ(2u, o.stageE);
  f.rejThrArrE[1] = 0.25f;  // equal passes
  EXPECT_EQ(0, f.evaluate(win.patch, 0.5f));
  f.rejThrArrE[1] = 0.2500001f;
  EXPECT_EQ(-1, f.evaluate(win.patch, 0.5f));
  EXPECT_EQ(0.25f, f.activity(win.patch));  // every stage, no thresholds
}

TEST_F(CompactFeatureTest, RectVarianceGateAndScales) {
  vlf_CompactRectFeature f = vlf_test::rectFeature(4, 4, {2}, {-100.0f}, 2);
  Window flat(vlf_test::grayImage(4, 4, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}));
  vlf_Opinion o;
  o.reset();
  o.activityE = 2.0f;
  EXPECT_EQ(-1, f.evaluate(flat.patch, o));
  EXPECT_EQ(2.0f, o.activityE);  // only the status changes
  EXPECT_EQ(0u, o.stagesE);
  EXPECT_EQ(-1, f.evaluate(flat.patch));
  EXPECT_EQ(0, f.evaluate(flat.patch, 1.0f));
  EXPECT_EQ(f.activity(flat.patch), f.activity(flat.patch));  // the floor keeps it defined

  EXPECT_EQ(16384, vlf_CompactRectFeature::scaleOfVariance(1.0f));
  EXPECT_EQ(0x7fffffff, vlf_CompactRectFeature::scaleOfVariance(0.0f));
  EXPECT_EQ(0, vlf_CompactRectFeature::scaleOfVariance(-1.0f));  // NaN
  EXPECT_EQ(8192, vlf_CompactRectFeature::scaleOfInvDev(0.5f));
  EXPECT_EQ(0x7fffffff, vlf_CompactRectFeature::scaleOfInvDev(1e30f));
  EXPECT_EQ(-0x7fffffff - 1, vlf_CompactRectFeature::scaleOfInvDev(-INFINITY));
  EXPECT_EQ(0, vlf_CompactRectFeature::scaleOfInvDev(NAN));
}

// Stages without atoms: the running activity is the opinion's, the
// thresholds alone decide.
TEST_F(CompactFeatureTest, DecisionCounts) {
  struct Case {
    const char* name;
    std::vector<float> rej, acc;
    int32 active;
    int32 status;
    uint32 stage, stages;
    float confidence;
  };
  const Case cases[] = {
      {"rejected at stage 2", {0, 0, 2, 0}, {9, 9, 9, 9}, 4, -1, 2, 4, 2.0f},
      {"accepted at stage 3", {0, 0, 0, 0}, {9, 9, 9, 0.5f}, 4, 1, 3, 4, 4.0f},
      {"accepted at once", {0, 0, 0, 0}, {0.5f, 9, 9, 9}, 4, 1, 0, 4, 1.0f},
      {"equal passes", {1, 1, 1, 1}, {1, 1, 1, 1}, 4, 0, 4, 4, 0.0f},
      {"0.999 above rejects", {1.001f, 0, 0, 0}, {9, 9, 9, 9}, 4, -1, 0, 4, 0.0f},
      {"passes all", {0, 0, 0, 0}, {9, 9, 9, 9}, 4, 0, 4, 4, 4.0f},
      {"two active", {0, 0, 5, 5}, {9, 9, 9, 9}, 2, 0, 2, 2, 2.0f},
      {"none active", {5, 5, 5, 5}, {9, 9, 9, 9}, 0, 0, 0, 0, 0.0f},
      {"minus one active", {5, 5, 5, 5}, {9, 9, 9, 9}, -1, 0, 0, 0xffffffffu, 0.0f},
      // Margins of 3e38 over finite thresholds: the float sum was infinite.
      {"margins past the float range", {-3e38f, -3e38f, 0, 0}, {9, 9, 9, 9}, 4, 0, 4, 4, FLT_MAX},
  };
  Window win(noise(8, 8, 1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto expectCounts = [&](vlf_CompactFeature& fA) {
      SCOPED_TRACE(fA.classId().name);
      fA.activeStages(c.active);
      const vlf_Opinion o = opinionOf(fA, win.patch, 1.0f);
      EXPECT_EQ(c.status, o.statusE);
      EXPECT_EQ(c.stage, o.stageE);
      EXPECT_EQ(c.stages, o.stagesE);
      EXPECT_EQ(c.confidence, o.confidenceE);
      EXPECT_EQ(1.0f, o.activityE);
    };
    vlf_CompactWaveFeature w = vlf_test::waveFeature(8, 8, 2, {0, 0, 0, 0}, c.rej, 1);
    for (int32 s = 0; s < 4; ++s) w.accThrArrE[s] = c.acc[s];
    expectCounts(w);
    if (c.status == 1) continue;  // the quad and rectangle features never accept early
    vlf_CompactQuadFeature q = vlf_test::quadFeature(8, 8, {0, 0, 0, 0}, c.rej, 1);
    expectCounts(q);
    vlf_CompactRectFeature r = vlf_test::rectFeature(8, 8, {0, 0, 0, 0}, c.rej, 1);
    expectCounts(r);
  }
}

// Every field of two opinions, bit for bit.
void expectSameOpinion(const vlf_Opinion& aA, const vlf_Opinion& bA) {
  EXPECT_EQ(aA.activityE, bA.activityE);
  EXPECT_EQ(aA.confidenceE, bA.confidenceE);
  EXPECT_EQ(aA.stageE, bA.stageE);
  EXPECT_EQ(aA.stagesE, bA.stagesE);
  EXPECT_EQ(aA.statusE, bA.statusE);
}

template <class Feature>
void checkTransforms(Feature fA, float toleranceA) {
  for (uint32 seed = 1; seed <= 6; ++seed) {
    Window win(noise(fA.patchWidthE, fA.patchHeightE, seed));
    const vlf_Opinion o = opinionOf(fA, win.patch);
    const float act = fA.activity(win.patch);
    for (int32 how = 0; how < 3; ++how) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " transform " << how);
      Feature g = fA;
      if (how == 0) g.mirror(0.0f);
      if (how == 1) g.mirror(90.0f);
      if (how == 2) g.roll(90.0f);
      Window turned(flipped(win.image, how));
      if (toleranceA == 0.0f) {
        expectSameOpinion(o, opinionOf(g, turned.patch));
        EXPECT_EQ(act, g.activity(turned.patch));
      } else {
        EXPECT_NEAR(act, g.activity(turned.patch), toleranceA);
      }
    }
  }
}

TEST_F(CompactFeatureTest, MirrorsAndTurnsFollowTheWindow) {
  checkTransforms(vlf_test::quadFeature(20, 24, {4, 8}, {-1.0f, -2.0f}, 11), 0.0f);
  checkTransforms(vlf_test::rectFeature(20, 24, {4, 8}, {-1.0f, -2.0f}, 12), 0.0f);
  checkTransforms(vlf_test::waveFeature(20, 24, 4, {4, 8}, {-1.0f, -2.0f}, 13), 1e-5f);
}

template <class Feature>
void checkAngles(Feature fA, const std::string& classA) {
  const std::string start = formOf(fA, esm_IO_BINARY);
  Feature g = fA;
  g.roll(90.0f);
  EXPECT_EQ(fA.patchHeightE, g.patchWidthE);
  g.roll(-90.0f);
  g.roll(180.0f);
  g.roll(-180.0f);
  EXPECT_EQ(start, formOf(g, esm_IO_BINARY));
  g.roll(270.0f);
  g.roll(-270.0f);
  g.mirror(0.0f);
  g.mirror(0.0f);
  EXPECT_EQ(start, formOf(g, esm_IO_BINARY));
  for (float angle : {45.0f, 360.0f, -360.0f, NAN}) {
    EXPECT_EQ(err("void " + classA +
                  "::roll( float angleA ):\nangleA must be multiple of 90 within range -270, ..., 270"),
              errorOf([&] { g.roll(angle); }));
  }
  EXPECT_EQ(err("void " + classA + "::mirror( float angleA ):\nonly angle values 0, 90 are allowed"),
            errorOf([&] { g.mirror(180.0f); }));
  EXPECT_EQ(start, formOf(g, esm_IO_BINARY));
}

TEST_F(CompactFeatureTest, AnglesAndTheirErrors) {
  checkAngles(vlf_test::quadFeature(20, 24, {3}, {-1.0f}, 1), "vlf_CompactQuadFeature");
  checkAngles(vlf_test::rectFeature(20, 24, {3}, {-1.0f}, 2), "vlf_CompactRectFeature");
  checkAngles(vlf_test::waveFeature(20, 24, 4, {3}, {-1.0f}, 3), "vlf_CompactWaveFeature");
}

// fA's stored form as the writer lays it out, without the writer's
// refusals: what only a damaged or hand-made file holds.
template <class Feature>
std::string storedForm(const Feature& fA, esm_IOType typeA) {
  struct Unchecked : Feature {
    using vlf_CompactFeature::writeStored;
  } unchecked;
  static_cast<Feature&>(unchecked) = fA;
  esm_OutMemStream out(typeA);
  unchecked.writeStored(out);
  return fa_test::bytesOf(out);
}

// A refused read leaves the feature it reads into as it was: a default
// feature writes after it what it wrote before. What the reader refuses
// the writer refuses too, before it writes anything (it wrote a form no
// read gave back); what the reader takes the writer writes.
template <class Feature>
std::string readError(const Feature& fA, esm_IOType typeA = esm_IO_BINARY) {
  Feature back;
  const std::string before = formOf(back, esm_IO_ASCII);
  const std::string stored = storedForm(fA, typeA);
  const std::string e = errorOf([&] { vlf_test::readFrom(back, stored, typeA); });
  esm_OutMemStream out(typeA);
  const std::string written = errorOf([&] { fA.write(out); });
  if (e != "(no error)") {
    EXPECT_EQ(before, formOf(back, esm_IO_ASCII));
    EXPECT_NE("(no error)", written);
    EXPECT_EQ(0, out.size());
  } else {
    EXPECT_EQ("(no error)", written);
    EXPECT_EQ(stored, fa_test::bytesOf(out));
  }
  return e;
}

// A rejection threshold that is no number, or minus infinity, passes every
// window with a margin (activity - threshold) that is no number or
// infinite: each feature's read refuses it in both forms; plus infinity
// rejects every window and reads.
template <class Feature>
void checkNonFiniteThresholds(Feature fA, const std::string& classA) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (esm_IOType type : {esm_IO_BINARY, esm_IO_ASCII}) {
    fA.rejThrArrE[0] = 0.0f;
    fA.rejThrArrE[1] = nan;
    EXPECT_EQ(err("esm_InStream& " + classA + "::read( esm_InStream& inA ):\nrejection threshold 1 is nan"),
              readError(fA, type));
    EXPECT_EQ(err("esm_OutStream& " + classA + "::write( esm_OutStream& outA ) const:\nrejection threshold 1 is nan"),
              errorOf([&] { formOf(fA, type); }));
    fA.rejThrArrE[0] = -inf;
    EXPECT_EQ(err("esm_InStream& " + classA + "::read( esm_InStream& inA ):\nrejection threshold 0 is -inf"),
              readError(fA, type));
    fA.rejThrArrE[0] = inf;
    fA.rejThrArrE[1] = -1e20f;
    EXPECT_EQ("(no error)", readError(fA, type));
  }
}

TEST_F(CompactFeatureTest, ReadingRefusesAThresholdThatPassesEveryWindowWithNoMargin) {
  checkNonFiniteThresholds(vlf_test::quadFeature(16, 16, {2, 3}, {0, 0}, 4), "vlf_CompactQuadFeature");
  checkNonFiniteThresholds(vlf_test::rectFeature(16, 16, {2, 1}, {0, 0}, 5), "vlf_CompactRectFeature");
  checkNonFiniteThresholds(vlf_test::waveFeature(16, 16, 4, {2, 1}, {0, 0}, 6), "vlf_CompactWaveFeature");
}

// A feature in use (read and evaluated) that a form is refused into stays
// as it was: it writes what it wrote before and rates a window as before.
// It kept the fields read before the refusal (active stages above the
// stage count, which it then wrote and could not read back, or another
// feature's stages over its own atoms).
template <class Feature>
void checkRefusedReadKeeps(const Feature& goodA, Feature otherA) {
  Feature used;
  vlf_test::readFrom(used, formOf(goodA, esm_IO_BINARY), esm_IO_BINARY);
  Window win(noise(goodA.patchWidthE, goodA.patchHeightE, 7));
  const vlf_Opinion rated = opinionOf(used, win.patch);
  const std::string before = formOf(used, esm_IO_ASCII);
  otherA.activeStagesE = otherA.stages() + 1;
  const std::string tooMany = storedForm(otherA, esm_IO_ASCII);
  otherA.activeStagesE = otherA.stages();
  std::string cut = formOf(otherA, esm_IO_ASCII);
  cut.resize(cut.size() - 8);
  for (const std::string& form : {tooMany, cut}) {
    SCOPED_TRACE(form);
    EXPECT_NE("(no error)", errorOf([&] { vlf_test::readFrom(used, form, esm_IO_ASCII); }));
    EXPECT_EQ(before, formOf(used, esm_IO_ASCII));
    expectSameOpinion(rated, opinionOf(used, win.patch));
  }
}

TEST_F(CompactFeatureTest, RefusedReadLeavesAFeatureInUseAsItWas) {
  checkRefusedReadKeeps(vlf_test::quadFeature(20, 24, {4, 8}, {-1.0f, -2.0f}, 11),
                        vlf_test::quadFeature(16, 16, {2, 3, 1}, {0, 0, 0}, 4));
  checkRefusedReadKeeps(vlf_test::rectFeature(20, 24, {4, 8}, {-1.0f, -2.0f}, 12),
                        vlf_test::rectFeature(16, 16, {2, 1, 1}, {0, 0, 0}, 5));
  checkRefusedReadKeeps(vlf_test::waveFeature(20, 24, 4, {4, 8}, {-1.0f, -2.0f}, 13),
                        vlf_test::waveFeature(16, 16, 4, {2, 1, 1}, {0, 0, 0}, 6));
}

TEST_F(CompactFeatureTest, ReadingRefusesWhatEvaluationCouldOverrun) {
  const std::string quad = "void vlf_CompactQuadFeature::checkIntegrity() const:\n";
  vlf_CompactQuadFeature q = vlf_test::quadFeature(16, 16, {2, 3}, {0, 0}, 4);
  q.activeStagesE = 3;
  EXPECT_EQ(err(quad + "activeStagesE > stageSizeArrE.size()"), readError(q, esm_IO_ASCII));
  q.activeStagesE = 2;
  q.rejThrArrE.size(1);
  EXPECT_EQ(err(quad + "1 rejection thresholds for 2 stages"), readError(q));
  q.activeStagesE = 3;  // the active stages are checked before the tables
  EXPECT_EQ(err(quad + "activeStagesE > stageSizeArrE.size()"), readError(q));
  q.activeStagesE = 2;
  q.rejThrArrE.size(2);
  q.atomArrE[4].xE = 1;
  q.atomArrE[4].wE = 4;
  EXPECT_EQ(err("void vlf_CompactQuadData::checkIntegrity( int32 patchWidthA, int32 patchHeightA ) const:\n"
                "Integrity test failed"),
            readError(q));
  q.stageSizeArrE[1] = -3;
  q.atomArrE.size(2);
  EXPECT_EQ(err("esm_InStream& vlf_CompactQuadFeature::read( esm_InStream& inA ):\nstage 1 has negative size -3"),
            readError(q));
  q.stageSizeArrE[1] = 30000;  // more atoms than bytes
  EXPECT_NE(std::string::npos, readError(q).find("exceeds the"));

  vlf_CompactRectFeature r = vlf_test::rectFeature(16, 16, {2}, {0}, 5);
  r.activeStagesE = 3;  // refused, and evaluation caps it at the one stage
  EXPECT_NE("(no error)", readError(r, esm_IO_ASCII));
  r.minVarianceE = 0.0f;
  Window noisy(noise(16, 16, 4));
  const vlf_Opinion capped = opinionOf(r, noisy.patch);
  EXPECT_EQ(1u, capped.stagesE);
  r.activeStagesE = 1;
  EXPECT_EQ(opinionOf(r, noisy.patch).activityE, capped.activityE);
  r.atomArrE[1].typeE = 19;  // evaluated as 0
  EXPECT_EQ(err("bool vlf_CompactRectData::inside( int32 patchWidthA, int32 patchHeightA ) const:\ninvalid type"),
            readError(r, esm_IO_BINARY));
  r.atomArrE[0].xE = 15;  // and outside the window as well
  EXPECT_EQ(err("void vlf_CompactRectData::checkIntegrity( int32 patchWidthA, int32 patchHeightA ) const:\n"
                "Integrity test failed"),
            readError(r));

  const std::string wave = "void vlf_CompactWaveFeature::checkIntegrity() const:\n";
  vlf_CompactWaveFeature w = vlf_test::waveFeature(16, 16, 4, {2, 1}, {0, 0}, 6);
  w.accThrArrE.size(1);
  EXPECT_EQ(err(wave + "1 acceptance thresholds for 2 stages"), readError(w));
  w.activeStagesE = 3;
  EXPECT_EQ(err(wave + "activeStagesE > stageSizeArrE.size()"), readError(w));  // one threshold short
  w.activeStagesE = 2;
  w.accThrArrE.size(0);  // filled on reading: never accepts early
  vlf_CompactWaveFeature back;
  vlf_test::readFrom(back, formOf(w, esm_IO_BINARY), esm_IO_BINARY);
  ASSERT_EQ(2, back.accThrArrE.size());
  EXPECT_EQ(FLT_MAX, back.accThrArrE[1]);
  w.accThrArrE = back.accThrArrE;
  w.activeStagesE = 3;  // with every table complete
  EXPECT_EQ(err(wave + "activeStagesE > stageSizeArrE.size()"), readError(w, esm_IO_BINARY));
  w.activeStagesE = 2;
  w.atomArrE[2].gaussStartE = 250;
  w.atomArrE[2].gaussStepE = 3;  // 250 + 3 x 3 = 259: the energy answers 0 for it
  EXPECT_EQ("(no error)", readError(w));
  w.colsE = -2;  // no cells: the same
  EXPECT_EQ("(no error)", readError(w));
  w.colsE = 46341;  // the grid's cell count would overflow
  EXPECT_EQ(err(wave + "cols 46341 out of range"), readError(w));
  // A grid without cells reads: each atom answers the bin of its offset
  // alone (arg offset 0.5 x arg weight 100 is 50, five thresholds not above).
  w.colsE = 0;
  w.atomArrE[2].gaussStepE = 0;
  EXPECT_EQ("(no error)", readError(w));
  vlf_CompactWaveFeature noCells;
  vlf_test::readFrom(noCells, formOf(w, esm_IO_BINARY), esm_IO_BINARY);
  vlf_CompactWaveData& cell = noCells.atomArrE[0];
  cell.argOffsetE = 0.5f;
  cell.argWeightE = 100.0f;
  for (int32 i = 0; i < 15; ++i) cell.thrArrE[i] = static_cast<uint8>(10 * (i + 1));
  for (int32 i = 0; i < 16; ++i) cell.actArrE[i] = static_cast<int8>(i == 5 ? 7 : -1);
  cell.actShiftE = 8;
  Window win(noise(16, 16, 9));
  EXPECT_EQ(7 * 256 / 65536.0f, noCells.atomActivity(cell, win.patch, noCells.meanFactor()));
  w.atomArrE.size(0);
  w.stageSizeArrE[0] = w.stageSizeArrE[1] = 0;
  EXPECT_EQ("(no error)", readError(w));  // no atoms: cols unused

  // No stages at all: no atoms and the stage array's warning.
  fa_test::WarningLog log;
  vlf_CompactQuadFeature empty;
  EXPECT_EQ("(no error)", readError(empty, esm_IO_ASCII));
  EXPECT_EQ(std::vector<std::string>{"int32 ebs_ShortArr::sum() const: array is empty"}, log.texts);
}

// The specs setter is const: holders reach their features through const references.
TEST_F(CompactFeatureTest, SpecsAreSetThroughConstFeatures) {
  const vlf_CompactQuadFeature q = vlf_test::quadFeature(16, 16, {1}, {0}, 1);
  const vlf_CompactRectFeature r = vlf_test::rectFeature(16, 16, {1}, {0}, 2);
  const vlf_CompactWaveFeature w = vlf_test::waveFeature(16, 16, 4, {1}, {0}, 3);
  vlf_Specs turned;
  turned.panE = 30.0f;
  for (const vlf_Feature* f : std::vector<const vlf_Feature*>{&q, &r, &w}) {
    f->specs(turned);
    EXPECT_EQ(30.0f, f->specs().panE) << f->classId().name;
  }
}

// init clears the window, the variance floor, cols and the active stages,
// and keeps the tables, the atoms and the pose.
TEST_F(CompactFeatureTest, WaveInitKeepsTheTables) {
  vlf_CompactWaveFeature w = vlf_test::waveFeature(16, 16, 4, {2, 1}, {0.5f, 1.5f}, 6);
  w.specsE.panE = 30.0f;
  const vlf_CompactWaveFeature before(w);
  w.init();
  EXPECT_EQ(0, w.patchWidthE);
  EXPECT_EQ(0, w.patchHeightE);
  EXPECT_EQ(0.0f, w.minVarianceE);
  EXPECT_EQ(0, w.colsE);
  EXPECT_EQ(0, w.activeStagesE);
  EXPECT_EQ(formOf(before.stageSizeArrE), formOf(w.stageSizeArrE));
  EXPECT_EQ(formOf(before.rejThrArrE), formOf(w.rejThrArrE));
  EXPECT_EQ(formOf(before.accThrArrE), formOf(w.accThrArrE));
  EXPECT_EQ(formOf(before.specsE), formOf(w.specsE));
  ASSERT_EQ(3, w.atoms());
  EXPECT_EQ(formOf(before.atomArrE[2]), formOf(w.atomArrE[2]));
}

TEST_F(CompactFeatureTest, BinaryFormsHoldTheRecordsInline) {
  vlf_CompactWaveFeature w = vlf_test::waveFeature(28, 28, 6, {40, 60}, {0, 0}, 7);
  const std::string bytes = formOf(w, esm_IO_BINARY);
  std::string records;
  for (int32 i = 0; i < w.atoms(); ++i) records += formOf(w.atomArrE[i], esm_IO_BINARY);
  ASSERT_EQ(4800u, records.size());
  EXPECT_EQ(records, bytes.substr(bytes.size() - 4800));
  // The acceptance thresholds are stored before the rejection thresholds.
  const std::string text = formOf(w);
  EXPECT_LT(text.find("acc thr arr =    "), text.find("rej thr arr =    "));
  EXPECT_NE(std::string::npos, text.find("\nfpr arr = "));
  EXPECT_NE(std::string::npos, formOf(vlf_test::quadFeature(16, 16, {1}, {0}, 1)).find("\nspecs =          "));
}

}  // namespace
