// The rectangle atom and the rect feature: every shape's response against
// cell sums taken pixel by pixel, the binning and its inversion, the weight
// and activity tables, the transforms on turned and flipped images, the
// normalisation and stage forms, and what reading refuses.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/ColorCascade/colorcascadelib.h"
#include "Kernel/common/src/ColorCascade/opinion.h"
#include "Kernel/common/src/ColorCascade/rectfeature.h"
#include "Kernel/common/src/ColorCascade/testing/cc_test_util.h"

namespace {

using fa_test::errorOf;
using fa_test::formOf;

// The suite calls vcf_init() once, before its first test, so the test bodies can build patches and
// features without any set-up of their own.
class RectTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { vcf_init(); }
};

// Cells across and down, and the weights row by row, of the 19 shapes.
struct ShapeRef {
  // The index into the table is the shape number, kind >> 2. The weights are spelled out here
  // apart from kShapes in rectdata.cc, so a wrong entry in either table makes the two responses
  // differ. A new shape needs a row in both.
  int32 fx, fy;
  std::vector<int32> weights;
};
const ShapeRef kRef[19] = {{2, 1, {1, -1}},
                           {3, 1, {1, -2, 1}},
                           {4, 1, {1, -1, -1, 1}},
                           {1, 2, {1, -1}},
                           {1, 3, {1, -2, 1}},
                           {1, 4, {1, -1, -1, 1}},
                           {3, 3, {1, 1, 1, 1, -8, 1, 1, 1, 1}},
                           {2, 2, {1, -1, -1, 1}},
                           {2, 2, {1, -3, 1, 1}},
                           {2, 2, {1, 1, 1, -3}},
                           {2, 2, {1, 1, -3, 1}},
                           {2, 2, {-3, 1, 1, 1}},
                           {3, 2, {1, -5, 1, 1, 1, 1}},
                           {3, 2, {1, 1, 1, 1, -5, 1}},
                           {2, 3, {1, 1, 1, -5, 1, 1}},
                           {2, 3, {1, 1, -5, 1, 1, 1}},
                           {3, 2, {1, -1, 1, -1, 1, -1}},
                           {2, 3, {1, -1, -1, 1, 1, -1}},
                           {1, 1, {1}}};

// Adds each cell one pixel at a time through 1 x 1 sums, without the corner arithmetic of
// response(). Shape 1 at x = 2 with w = 3 takes columns 2..4, 5..7 and 8..10 with weights 1, -2,
// 1. The 64-bit result keeps the bits that response() drops.
int64 bruteResponse(const vcf_Patch& pA, const vcf_RectData& rA) {
  const ShapeRef& s = kRef[rA.shape()];
  int64 sum = 0;
  for (int32 j = 0; j < s.fy; ++j) {
    for (int32 i = 0; i < s.fx; ++i) {
      int64 cell = 0;
      for (int32 y = rA.yE + j * rA.hE; y < rA.yE + (j + 1) * rA.hE; ++y) {
        for (int32 x = rA.xE + i * rA.wE; x < rA.xE + (i + 1) * rA.wE; ++x) cell += pA.linSum(x, y, 1, 1, rA.color());
      }
      sum += s.weights[static_cast<size_t>(j * s.fx + i)] * cell;
    }
  }
  return sum * rA.argWeightE;
}

TEST_F(RectTest, EveryShapeAgainstPixelSums) {
  vcf_test::PatchOf p(vcf_test::randomImage(24, 20, 13), vcf_YUV0);
  // A fixed seed gives the same atoms on every run, so a failure can be repeated from the traced
  // kind alone.
  uint32 state = 5;
  // 76 kinds are 19 shapes times 4 channels, the channel in the two low bits.
  for (int32 kind = 0; kind < 76; ++kind) {
    SCOPED_TRACE(kind);
    for (int32 round = 0; round < 3; ++round) {
      state = state * 1664525u + 1013904223u;
      const ShapeRef& s = kRef[kind >> 2];
      // The cell size is limited so that the pattern covers at most half the patch, and the
      // position is then drawn from what is left. With 3 cells across, w is 1..4; at w = 4 the
      // pattern is 12 wide and x falls in 0..12, so create() has to return true.
      uint8 w = static_cast<uint8>(1 + (state >> 8) % (24 / (s.fx * 2))),
            h = static_cast<uint8>(1 + (state >> 16) % (20 / (s.fy * 2)));
      vcf_RectData r;
      ASSERT_TRUE(r.create(24, 20, static_cast<uint8>((state >> 4) % (24 - s.fx * w + 1)),
                           static_cast<uint8>((state >> 12) % (20 - s.fy * h + 1)), w, h, kind));
      // The cast reduces the 64-bit sum modulo 2^32, which is how response() wraps.
      EXPECT_EQ(static_cast<int32>(bruteResponse(p.patch, r)), r.response(p.patch.linE, p.patch.intWidthE));
    }
  }
  // The weight of create is setWgtOffs( 1, 0 )'s: 16384 / (cells x cell area).
  vcf_RectData r;
  // Kind 24 is shape 6, 3 x 3 cells of 16 pixels: 16384 / 144 = 113.8, cut to 113 by the integer
  // division.
  ASSERT_TRUE(r.create(24, 20, 0, 0, 4, 4, 6 * 4));
  EXPECT_EQ(113, r.argWeightE);
  // 113 * 1000 is above the 16-bit weight and is held at 65535; half a bin of offset is 2^23 =
  // 8388608.
  r.setWgtOffs(1000.0f, 0.5f);
  EXPECT_EQ(65535, r.argWeightE);
  EXPECT_EQ(8388608, r.argOffsetE);
  r.setWgtOffs(-2.0f, 0.0f);
  EXPECT_EQ(0, r.argWeightE);
  // Kind 76 and cells of no pixels: refused, the record kept.
  vcf_RectData kept = r;
  EXPECT_FALSE(r.create(24, 20, 0, 0, 1, 1, 76));
  EXPECT_FALSE(r.create(24, 20, 0, 0, 0, 3, 1));
  // Comparing raw bytes works because the members fill the 28 bytes of the record without padding.
  EXPECT_EQ(0, memcmp(&kept, &r, sizeof(r)));
  // 75 is the highest kind: shape 18, the single box, on channel 3.
  EXPECT_TRUE(r.create(24, 20, 0, 0, 2, 2, 75));
  EXPECT_EQ(3, r.color());
  // A cleared record is shape 0 with cells of 0 x 0, so the shape test passes and the cell size is
  // what gets refused.
  vcf_RectData empty;
  EXPECT_NE("(no error)", errorOf([&] { empty.setWgtOffs(1.0f, 0.0f); }));
  vcf_RectData bad;
  // Shape 19 is the first one past the table. The weight and the mirror throw on it, while
  // response() returns 0.
  bad.kindE = 19 << 2;
  EXPECT_EQ("ert_Error void vcf_RectData::setWgtOffs( float wgtA, float offsA ):\ninvalid type",
            errorOf([&] { bad.setWgtOffs(1.0f, 0.0f); }));
  // The message prints the whole kind byte, 19 * 4 = 76, and not the shape number.
  EXPECT_EQ("ert_Error void vcf_RectData::mirrorX( int32 patchWidthA ): unhandled type '76'",
            errorOf([&] { bad.mirrorX(10); }));
  EXPECT_EQ(0, bad.response(p.patch.linE, p.patch.intWidthE));
}

TEST_F(RectTest, BinsAndInversion) {
  vcf_RectData r;
  // Entry i holds i - 3, so at exponent 16 the activity tells the bin that was chosen, and bins
  // 0..2 also cover negative entries.
  for (int32 i = 0; i < 16; ++i) r.actArrE[i] = static_cast<int8>(i - 3);
  r.actShiftE = 16;
  // The top 8 bits of response * norm + offset, taken as signed, give the bin. -1 shifts down to
  // -1 and is held at 0; 2^28 gives 16 and is held at 15; 5 * 2^24 + 4 gives 5; 3 * 2^24 gives 3;
  // 2^30 * 4 is 2^32, which leaves 0 in 32 bits.
  struct Case {
    int32 response, norm, offset, bin;
  } cases[] = {{-1, 1, 0, 0},
               {1, 268435456, 0, 15},
               {1, 1, 5 * 16777216 + 3, 5},
               {3, 16777216, 0, 3},
               {1 << 30, 4, 0, 0}};  // the product wraps below 0
  for (const Case& c : cases) {
    r.argOffsetE = c.offset;
    EXPECT_EQ((c.bin - 3) * 65536, r.activity(c.response, c.norm)) << c.response << " " << c.offset;
    vcf_RectData inv = r;
    inv.invert();
    if (c.response != (1 << 30)) {
      // For response 1 and offset 5 * 2^24 + 3 the sum is 5 * 2^24 + 4, bin 5. Inverted, it
      // becomes 11 * 2^24 - 5, bin 10, where the reversed table holds the old entry 5.
      EXPECT_EQ(r.activity(c.response, c.norm), inv.activity(-c.response, c.norm));
    }
    // A second inversion reverses the table again and subtracts the offset from the same constant,
    // so the record must come back byte for byte.
    inv.invert();
    EXPECT_EQ(0, memcmp(&inv, &r, sizeof(r)));
  }
  // 64 << 10 is 65536, a contribution of 1.0; with the fine exponent the same entry gives 64 >> 1
  // = 32.
  r.actArrE[0] = 64;
  r.actShiftE = 10;
  EXPECT_EQ(65536, r.activity(-5, 1));
  // The fine exponent halves the entry.
  r.actShiftE = 255;
  EXPECT_EQ(32, r.activity(-5, 1));
  ebs_FloatArr acts;
  // One table unit is worth 0.5 at exponent 15 and 1.0 at exponent 16. 63.0 is 126 units of 0.5
  // and stays at 15, while 63.5 already moves the whole table to 16.
  for (int32 i = 0; i < 16; ++i) acts.pushBack(i == 2 ? 63.0f : 0.0f);
  r.actArr(acts);
  EXPECT_EQ(15, r.actShiftE);
  acts[2] = 63.5f;
  r.actArr(acts);
  EXPECT_EQ(16, r.actShiftE);
  // Beyond a signed byte the low 8 bits are stored: 200 gives -56.
  acts[2] = 200.0f;
  r.actArr(acts);
  EXPECT_EQ(-56, r.actArrE[2]);
}

// Builds one stage of 19 atoms, atom i having shape i, so a comparison over the atoms covers the
// whole shape table. The patch must be at least 12 x 12, because four cells of 3 pixels have to
// fit before the positions are drawn.
vcf_RectFeature randomRectFeature(int32 wA, int32 hA, uint32 stateA) {
  vcf_RectFeature f;
  f.patchWidthE = wA;
  f.patchHeightE = hA;
  f.invAreaE = 1.0f / static_cast<float>(wA * hA);
  f.minVarianceE = 10.0f;
  f.stageSizeArrE.pushBack(19);
  f.rejThrArrE.pushBack(-100.0f);
  // A pan other than 0 makes the binary comparisons notice a specs record that was not carried
  // over or not restored.
  f.specsE.panE = 10.0f;
  f.rectDataArrE.size(19);
  ebs_FloatArr acts;
  // The 16 activities run from -0.7 to 0.8 and all differ, so an atom that lands in the wrong bin
  // changes its contribution.
  for (int32 i = 0; i < 16; ++i) acts.pushBack(0.1f * static_cast<float>(i - 7));
  for (int32 shape = 0; shape < 19; ++shape) {
    stateA = stateA * 1664525u + 1013904223u;
    const ShapeRef& s = kRef[shape];
    vcf_RectData& r = f.rectDataArrE[shape];
    uint8 w = static_cast<uint8>(1 + (stateA >> 8) % 3), h = static_cast<uint8>(1 + (stateA >> 16) % 3);
    EXPECT_TRUE(r.create(wA, hA, static_cast<uint8>((stateA >> 4) % (wA - s.fx * w + 1)),
                         static_cast<uint8>((stateA >> 12) % (hA - s.fy * h + 1)), w, h, shape * 4 + shape % 4));
    // The offsets cycle through 0, 0.25, 0.5, 0.75 and 1 bin, so the inverting transforms are also
    // tried on offsets other than 0.
    r.setWgtOffs(0.5f, 0.25f * static_cast<float>(shape % 5));
    r.actArr(acts);
  }
  f.resetActiveStages();
  return f;
}

// Each atom's contribution equal on the two patches (responses may differ in
// sign where the transform inverted the atom).
void expectSameContributions(const vcf_RectFeature& aA, const vcf_Patch& pA, const vcf_RectFeature& bA,
                             const vcf_Patch& pB) {
  // Atom i of one feature is compared with atom i of the other: the transforms change atoms in
  // place and keep their order. Equal counts are needed before both arrays are indexed.
  ASSERT_EQ(aA.atoms(), bA.atoms());
  for (int32 i = 0; i < aA.atoms(); ++i) {
    const vcf_RectData& a = aA.rectDataArrE[i];
    const vcf_RectData& b = bA.rectDataArrE[i];
    // The same norm, 37, serves both sides, so this compares the atoms alone; the patch variance
    // enters only in the final comparison of the whole activity.
    int32 ra = a.response(pA.linE, pA.intWidthE), rb = b.response(pB.linE, pB.intWidthE);
    ASSERT_EQ(std::abs(ra), std::abs(rb)) << i;
    ASSERT_EQ(a.activity(ra, 37), b.activity(rb, 37)) << i;
    ASSERT_TRUE(b.inside(bA.patchWidthE, bA.patchHeightE));
  }
  EXPECT_EQ(aA.activity(pA), bA.activity(pB));
}

TEST_F(RectTest, TurnsAndMirrorsFollowTheImage) {
  eim_RGBByteImage image = vcf_test::randomImage(24, 16, 3);
  vcf_RectFeature f = randomRectFeature(24, 16, 9);
  vcf_test::PatchOf p(image, vcf_YRGB);
  // Repeated right turns give the 180 and 270 degree images, so one image helper serves every
  // angle in the table.
  eim_RGBByteImage right = vcf_test::turnedRight(image);
  eim_RGBByteImage half = vcf_test::turnedRight(right);
  eim_RGBByteImage left = vcf_test::turnedRight(half);
  // Positive angles turn to the right. -90 must match 270 and -270 must match 90, so each of those
  // pairs shares one image.
  const struct {
    float angle;
    const eim_RGBByteImage* image;
  } turns[] = {{90.0f, &right}, {180.0f, &half}, {270.0f, &left}, {-90.0f, &left}, {-270.0f, &right}};
  for (const auto& c : turns) {
    SCOPED_TRACE(c.angle);
    vcf_RectFeature g(f);
    g.roll(c.angle);
    vcf_test::PatchOf q(*c.image, vcf_YRGB);
    expectSameContributions(f, p.patch, g, q.patch);
  }
  for (float angle : {0.0f, 90.0f}) {
    SCOPED_TRACE(angle);
    vcf_RectFeature g(f);
    g.mirror(angle);
    vcf_test::PatchOf q(vcf_test::flipped(image, angle == 0.0f), vcf_YRGB);
    expectSameContributions(f, p.patch, g, q.patch);
    // Mirroring twice has to restore every byte, including the offset and table of atoms that were
    // inverted on the way.
    g.mirror(angle);
    EXPECT_EQ(formOf(f, esm_IO_BINARY), formOf(g, esm_IO_BINARY));
  }
  vcf_RectFeature g(f);
  g.roll(90.0f);
  // The 24 x 16 patch turned by a quarter is 16 wide, since the sides change places.
  EXPECT_EQ(16, g.patchWidth());
  g.roll(-90.0f);
  EXPECT_EQ(formOf(f, esm_IO_BINARY), formOf(g, esm_IO_BINARY));
  EXPECT_NE("(no error)", errorOf([&] { g.roll(45.0f); }));
  EXPECT_NE("(no error)", errorOf([&] { g.mirror(180.0f); }));
  // A patch beyond 255 pixels turns with 8-bit positions modulo 256.
  g.patchHeightE = 300;
  vcf_RectFeature h(g);
  h.roll(90.0f);
  EXPECT_EQ(300, h.patchWidthE);
  for (int32 i = 0; i < g.rectDataArrE.size(); ++i) {
    // A right turn copies the old x into y unchanged; only the new x is computed from the patch
    // height and can wrap.
    EXPECT_EQ(g.rectDataArrE[i].xE, h.rectDataArrE[i].yE);
  }
  // The wrap undoes itself. An atom at y = 2 whose pattern is 3 high goes to 300 - 2 - 3 = 295,
  // stored as 39; turning back gives 300 - 39 - 3 = 258, stored as 2.
  h.roll(-90.0f);
  EXPECT_EQ(formOf(g, esm_IO_BINARY), formOf(h, esm_IO_BINARY));
  EXPECT_EQ(
      "ert_Error void vcf_RectFeature::roll( float angleA ):\nangleA must be multiple of 90 within range -270, "
      "..., 270",
      errorOf([&] { g.roll(45.0f); }));
  // A refused angle has to leave the feature unturned.
  EXPECT_EQ(300, g.patchHeightE);
}

TEST_F(RectTest, NormalisationAndStageForms) {
  vcf_test::PatchOf busy(vcf_test::randomImage(8, 8, 21), vcf_YRGB);
  // Equal pixels give a variance of exactly 0, because the inverse area 1/64 is exact in a float.
  eim_RGBByteImage flatImage(8, 8);
  for (int32 y = 0; y < 8; ++y) {
    for (int32 x = 0; x < 8; ++x) flatImage.row(y)[x] = ebs_RGB(40, 40, 40);
  }
  vcf_test::PatchOf flat(flatImage, vcf_YRGB);
  // Single boxes of weight 0: contributions are the bin of the offset alone.
  vcf_RectFeature f;
  f.patchWidthE = f.patchHeightE = 8;
  f.invAreaE = 1.0f / 64.0f;
  auto addStage = [&](std::initializer_list<float> actsA, float thrA) {
    f.stageSizeArrE.pushBack(static_cast<int16>(actsA.size()));
    for (float a : actsA) {
      vcf_RectData r;
      r.create(8, 8, 0, 0, 1, 1, 18 * 4);
      // With weight 0 the response is 0 for any image, so the offset 0 selects bin 0 and
      // actArrE[0] alone decides the contribution.
      r.argWeightE = 0;
      // At exponent 14 one unit is worth 0.25, hence the factor 4: 0.5 is stored as 2, and 2 << 14
      // = 32768 is 0.5 again.
      r.actShiftE = 14;
      r.actArrE[0] = static_cast<int8>(a * 4.0f);
      // New atoms go to the end because the stages share one flat array and find their atoms by
      // walking it in stage order.
      ert_TmplArr<vcf_RectData> grown;
      grown.size(f.rectDataArrE.size() + 1);
      for (int32 i = 0; i < f.rectDataArrE.size(); ++i) grown[i] = f.rectDataArrE[i];
      grown[f.rectDataArrE.size()] = r;
      f.rectDataArrE = grown;
    }
    f.rejThrArrE.pushBack(thrA);
  };
  addStage({1.0f}, 0.5f);
  addStage({0.0f}, 0.75f);
  addStage({0.5f, 0.5f}, 1.0f);
  f.resetActiveStages();
  vcf_Opinion o;
  // The running sums are 1, 1 and 2 against thresholds 0.5, 0.75 and 1, so the margins 0.5 + 0.25
  // + 1 make a confidence of 1.75.
  EXPECT_EQ(0, f.evaluate(busy.patch, o));
  EXPECT_EQ(1.75f, o.confidenceE);
  EXPECT_EQ(3u, o.stageE);
  EXPECT_EQ(2.0f, o.activityE);
  // The variance test: a flat window is rejected by the forms that make it
  // (only the status of the opinion changes), passed by those given a norm.
  f.minVarianceE = 1.0f;
  vcf_Opinion flatOpinion;
  // The 9 is a marker: it must survive the rejection, which happens before any stage touches the
  // opinion.
  flatOpinion.activityE = 9.0f;
  EXPECT_EQ(-1, f.evaluate(flat.patch, flatOpinion));
  EXPECT_EQ(-1, flatOpinion.statusE);
  EXPECT_EQ(9.0f, flatOpinion.activityE);
  EXPECT_EQ(0u, flatOpinion.stagesE);
  EXPECT_EQ(-1, f.evaluate(flat.patch));
  // The atoms' responses are 0, so whatever integer the infinite norm turns into is multiplied
  // away.
  EXPECT_EQ(0, f.evaluate(flat.patch, std::numeric_limits<float>::infinity()));
  // activity() raises a low variance to the minimum where evaluate() rejects, so the flat window
  // still gets its full sum.
  EXPECT_EQ(2.0f, f.activity(flat.patch));
  // Equal to the minimum passes.
  f.minVarianceE = 0.0f;
  EXPECT_EQ(0, f.evaluate(flat.patch));
  // Negative active stages: the forms without an opinion accept, those with
  // one reject; activity runs every stage.
  f.activeStages(-1);
  EXPECT_EQ(0, f.evaluate(busy.patch));
  EXPECT_EQ(0, f.evaluate(busy.patch, 0.5f));
  vcf_Opinion neg;
  // No stage runs, and 0 stages passed is not equal to -1, so the opinion is a rejection. Added as
  // unsigned, -1 makes stagesE 0xffffffff.
  EXPECT_EQ(-1, f.evaluate(busy.patch, neg));
  EXPECT_EQ(0xffffffffu, neg.stagesE);
  EXPECT_EQ(2.0f, f.activity(busy.patch));
  // Rejected at stage 1 (1 < 1.25); equal passes.
  f.resetActiveStages();
  f.rejThrArrE[1] = 1.25f;
  vcf_Opinion rej;
  EXPECT_EQ(-1, f.evaluate(busy.patch, rej, 0.01f));
  // stageE counts the stages passed and stagesE those that were due. The confidence holds only the
  // margin of stage 0, 1 - 0.5.
  EXPECT_EQ(1u, rej.stageE);
  EXPECT_EQ(3u, rej.stagesE);
  EXPECT_EQ(0.5f, rej.confidenceE);
  f.rejThrArrE[1] = 1.0f;
  EXPECT_EQ(0, f.evaluate(busy.patch));
  // Margins summed past the float range are held to its end, not infinite.
  ebs_FloatArr thresholds = f.rejThrArrE;
  for (int32 s = 0; s < 3; ++s) f.rejThrArrE[s] = -3e38f;
  vcf_Opinion far;
  EXPECT_EQ(0, f.evaluate(busy.patch, far));
  EXPECT_EQ(FLT_MAX, far.confidenceE);
  f.rejThrArrE = thresholds;
  EXPECT_EQ("ert_Error float vcf_Feature::fpr( int32 stagesA ) const:\nfunction is not available in vcf_RectFeature",
            errorOf([&] { f.fpr(0); }));
}

TEST_F(RectTest, StoredFormsAndRefusals) {
  vcf_RectFeature f = randomRectFeature(24, 16, 4);
  std::string text = formOf(f);
  EXPECT_EQ(0u, text.find("vcf_RectFeature 1.00\npatch width =    24\npatch height =   16\ninv area =       "));
  EXPECT_NE(std::string::npos, text.find("\nfpr arr = "));
  EXPECT_NE(std::string::npos, text.find("\nspecs =   vcf_Specs"));
  // Each form is written, read into a fresh feature and written again, so a field lost in either
  // direction shows up.
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ert_TmplArr<uint8> bytes;
    f.writeToByteArr(bytes, type);
    vcf_RectFeature back;
    back.readFromByteArr(bytes, type);
    EXPECT_EQ(formOf(f, type), formOf(back, type));
  }
  // 28 bytes an atom after the feature's fields.
  vcf_RectFeature none = f;
  // Setting the size to 0 keeps the array at one element, so the two binary forms differ only by
  // the 19 atom records, 532 bytes.
  none.stageSizeArrE[0] = 0;
  none.rectDataArrE.size(0);
  none.activeStagesE = 1;
  EXPECT_EQ(formOf(none, esm_IO_BINARY).size() + 19 * 28, formOf(f, esm_IO_BINARY).size());
  const vcf_RectData& r0 = f.rectDataArrE[0];
  // Rebuilt from the first atom's own channel so that the replacements below find the text that
  // was really written.
  std::string line = "shape = 0 color = " + std::to_string(r0.color());
  // Each case spoils one value of a valid text. Shape 19 fits the kind byte and is caught only by
  // the integrity check; the narrow patch is refused because a row of four cells cannot fit into 2
  // pixels.
  vcf_test::expectRefused<vcf_RectFeature>({
      {"shape 19", vcf_test::replaced(text, line, "shape = 19 color = 0")},
      // Cut to the kind byte's six bits, these read as shape 0.
      {"shape 64", vcf_test::replaced(text, line, "shape = 64 color = 0")},
      {"shape -64", vcf_test::replaced(text, line, "shape = -64 color = 0")},
      {"channel 4", vcf_test::replaced(text, line, "shape = 0 color = 4")},
      {"exponent 20", vcf_test::replaced(text, "act shift = " + std::to_string(r0.actShiftE), "act shift = 20")},
      {"outside", vcf_test::replaced(text, "patch width =    24", "patch width =    2")},
      {"active above stages", vcf_test::replaced(text, "active stages = 1", "active stages = 2")},
  });
}

}  // namespace
