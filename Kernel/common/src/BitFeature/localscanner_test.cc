// The local scanner: offsets and reduced sizes, region derivation, the
// position grid and its index mapping, window moves against words computed
// from the bit image, the bits of simple images, weighted positions, the
// refusals and the stored form.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Kernel/common/src/BitFeature/localscanner.h"
#include "Kernel/common/src/BitFeature/testing/bf_test_util.h"

namespace {

using vbf_test::err;
using vbf_test::errorOf;
using vbf_test::formOf;
using vbf_test::imageOf;

class LocalScannerTest : public vbf_test::BitFeatureTest {};

bool bit(const vbf_LocalScanner& sA, int32 xA, int32 yA) {
  return ((sA.bandWord(yA >> 5, xA) >> (yA & 31)) & 1) != 0;
}

// The word of row yA of column xA read bit by bit; rows beyond the image 0.
uint32 wordFromBits(const vbf_LocalScanner& sA, int32 xA, int32 yA) {
  uint32 word = 0;
  for (int32 k = 0; k < 32; ++k)
    if (yA + k < sA.bitHeightE && bit(sA, xA, yA + k)) word |= 1u << k;
  return word;
}

void expectRegionWords(const vbf_LocalScanner& sA) {
  for (int32 x = sA.regionE.vecMin.x; x < sA.regionE.vecMax.x; ++x) {
    ASSERT_EQ(wordFromBits(sA, x, sA.yE), sA.columnWord(x)) << x << " row " << sA.yE;
  }
}

const std::string kGoTo = "void vbf_LocalScanner::goTo( int32 xA, int32 yA ) const:\n";

TEST_F(LocalScannerTest, OffsetsRegionsAndPositions) {
  vbf_LocalScanner s;
  s.patchWidthE = s.patchHeightE = 2;
  s.scaleExpE = 0;
  s.assign(imageOf(10, 9, 4), vbf_BitParam());
  EXPECT_EQ(10, s.bitWidthE);
  EXPECT_FALSE(s.nextOffset());
  EXPECT_EQ(3.0f, s.position(3).x);

  s.scaleExpE = 1;
  s.assign(imageOf(10, 9, 4), vbf_BitParam());
  const int32 kSizes[4][4] = {{0, 0, 5, 4}, {1, 0, 4, 4}, {0, 1, 5, 4}, {1, 1, 4, 4}};
  for (int32 i = 0; i < 4; ++i) {
    if (i > 0) {
      ASSERT_TRUE(s.nextOffset());
    }
    EXPECT_EQ(kSizes[i][0], s.offsetXE);
    EXPECT_EQ(kSizes[i][1], s.offsetYE);
    EXPECT_EQ(kSizes[i][2], s.bitWidthE);
    EXPECT_EQ(kSizes[i][3], s.bitHeightE);
  }
  EXPECT_FALSE(s.nextOffset());
  EXPECT_FALSE(s.nextOffset());

  s.scaleExpE = 2;
  s.assign(imageOf(40, 40, 4), vbf_BitParam());
  s.scanRegion(ets_IntRect(4, 8, 100, 100));
  for (int32 i = 0; i < 7; ++i) ASSERT_TRUE(s.nextOffset());
  EXPECT_EQ(3, s.offsetXE);
  EXPECT_EQ(1, s.offsetYE);
  EXPECT_EQ(1, s.regionE.vecMin.x);  // the region holds for every offset
  EXPECT_EQ(7.0f, s.position(0).x);
  EXPECT_EQ(9.0f, s.position(0).y);

  // The reduction's steps one by one: the first halving from the offset
  // (3, 1) of the 40 x 40 image, then halvings in place.
  s.halveOffsetImage();
  s.createBitImage();
  EXPECT_EQ(18, s.bitWidthE);
  EXPECT_EQ(19, s.bitHeightE);
  s.halveImage();
  s.createBitImage();
  EXPECT_EQ(9, s.bitWidthE);
  EXPECT_EQ(9, s.bitHeightE);
  s.regionE = ets_IntRect(2, 3, 5, 9);
  s.yE = 3;
  s.loadColumns();
  for (int32 x = 2; x < 5; ++x) EXPECT_EQ(s.bandWord(0, x) >> 3, s.columnWord(x)) << x;

  s.assign(imageOf(120, 120, 4), vbf_BitParam());
  s.scanRegion(ets_IntRect(-7, 9, 100, 101));
  EXPECT_EQ(ets_IntRect(0, 2, 25, 25), s.regionE);
  EXPECT_EQ(0, s.xE);
  EXPECT_EQ(2, s.yE);

  vbf_LocalScanner p;
  p.assign(imageOf(30, 30, 4), vbf_BitParam());
  int32 positions = 1;
  while (p.advance()) ++positions;
  EXPECT_EQ(36, positions);
  EXPECT_EQ(5, p.xE);
  EXPECT_EQ(5, p.yE);
  EXPECT_FALSE(p.advance());
  EXPECT_EQ(5, p.xE);
  p.goToIndex(7);
  EXPECT_EQ(1, p.xE);
  EXPECT_EQ(1, p.yE);
  EXPECT_EQ(err(kGoTo + "xA out of range"), errorOf([&] { p.goTo(6, 0); }));
  EXPECT_EQ(err(kGoTo + "yA out of range"), errorOf([&] { p.goTo(0, 6); }));
  p.goTo(5, 0);
  ASSERT_TRUE(p.advance());
  EXPECT_EQ(0, p.xE);
  EXPECT_EQ(1, p.yE);
  // A region without positions raises instead of dividing by 0.
  p.scanRegion(ets_IntRect(0, 0, 24, 30));
  EXPECT_EQ(err(kGoTo + "xA out of range"), errorOf([&] { p.position(0); }));
  EXPECT_EQ(err(kGoTo + "xA out of range"), errorOf([&] { p.goToIndex(0); }));
  // Inverted and empty regions load nothing and have no further position.
  p.scanRegion(ets_IntRect(50, 60, 10, 10));
  EXPECT_EQ(30, p.regionE.vecMin.x);
  EXPECT_FALSE(p.advance());
}

// A stored form read during a scan widens the window at the right edge:
// patch() and bitPatch read the words of the bit image and zero words
// beyond it, never past the words.
TEST_F(LocalScannerTest, AWindowWidenedDuringTheScanReadsZeroWordsBeyondTheImage) {
  std::mt19937 rng(32);
  eim_ByteImage noise(30, 30);
  for (int32 y = 0; y < 30; ++y)
    for (int32 x = 0; x < 30; ++x) noise.row(y)[x] = static_cast<uint8>(rng());
  vbf_LocalScanner s;
  s.patchWidthE = s.patchHeightE = 4;
  s.assign(noise, vbf_BitParam());
  s.goTo(s.bitWidthE - s.patchWidthE - 1, 3);
  vbf_test::readFrom(s, "vbf_LocalScanner 1.00\npatch width = 40\npatch height = 6\nscale exp = 0\n");
  ASSERT_EQ(40, s.patchWidthE);
  vbf_test::expectWidenedWindow(s, 6, [&](int32 xA) { return wordFromBits(s, xA, 3); });
}

// The patch at the current position: the bit image's words of rows yE on,
// zero words past its right edge.
void expectPatchWords(const vbf_LocalScanner& sA) {
  const uint32* words = sA.patch();
  for (int32 k = 0; k < sA.patchWidthE; ++k) {
    const int32 x = sA.xE + k;
    ASSERT_EQ(x < sA.bitWidthE ? wordFromBits(sA, x, sA.yE) : 0u, words[k]) << "column " << x << " row " << sA.yE;
  }
}

// Every patch reads the words of its own position: a region narrower than
// the patch loaded only its own columns (the patch read the words of an
// earlier row beyond them), and a bit image rebuilt by createBitImage kept
// the words of the image before for goTo( x, yE ) and the moves in the row.
TEST_F(LocalScannerTest, EveryPatchReadsTheWordsOfItsPosition) {
  std::mt19937 rng(42);
  eim_ByteImage noise(40, 60);
  for (int32 y = 0; y < 60; ++y)
    for (int32 x = 0; x < 40; ++x) noise.row(y)[x] = static_cast<uint8>(rng());
  const struct {
    const char* name;
    std::function<void(vbf_LocalScanner&)> move;
  } cases[] = {
      {"region clipped at the left edge", [](vbf_LocalScanner& sA) { sA.scanRegion(ets_IntRect(-20, 5, 3, 50)); }},
      {"region ending left of its start", [](vbf_LocalScanner& sA) { sA.scanRegion(ets_IntRect(10, 5, 4, 50)); }},
      {"goTo the same row after a rebuilt bit image",
       [](vbf_LocalScanner& sA) {
         sA.bitParamE.outerRadiusE = 2;
         sA.createBitImage();
         sA.goTo(7, sA.yE);
       }},
      {"moves in the row after a rebuilt bit image",
       [](vbf_LocalScanner& sA) {
         sA.bitParamE.outerRadiusE = 2;
         sA.createBitImage();
         ASSERT_TRUE(sA.advance());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vbf_LocalScanner s;
    s.patchWidthE = s.patchHeightE = 8;
    s.scaleExpE = 0;
    s.assign(noise, vbf_BitParam());
    s.goTo(0, 3);  // every column word loaded for row 3
    c.move(s);
    int32 positions = 0;
    do {
      expectPatchWords(s);
      ++positions;
    } while (s.advance() && positions < 100);
    EXPECT_GT(positions, 1);
  }
}

TEST_F(LocalScannerTest, BitsMovesAndWeightedPositions) {
  vbf_LocalScanner s;
  s.patchWidthE = s.patchHeightE = 4;
  s.assign(imageOf(12, 40, 9), vbf_BitParam());
  for (int32 y = 0; y < 40; ++y)
    for (int32 x = 0; x < 12; ++x) ASSERT_EQ(x == 0 || y == 0 || x == 11 || y == 39, bit(s, x, y));
  eim_ByteImage dot = imageOf(12, 12, 0);
  dot.row(5)[6] = 200;
  s.assign(dot, vbf_BitParam());
  for (int32 y = 0; y < 12; ++y)
    for (int32 x = 0; x < 12; ++x) ASSERT_EQ(x == 6 && y == 5, bit(s, x, y));

  std::mt19937 rng(106);
  eim_ByteImage noise(50, 70);
  for (int32 y = 0; y < 70; ++y)
    for (int32 x = 0; x < 50; ++x) noise.row(y)[x] = static_cast<uint8>(rng());
  vbf_BitParam p21;
  p21.outerRadiusE = 2;
  p21.innerRadiusE = 1;
  s.patchHeightE = 20;
  s.assign(noise, p21);
  for (int32 op = 0; op < 300; ++op) {
    const uint32 kind = rng() % 4;
    if (kind == 0) {
      const int32 x1 = static_cast<int32>(rng() % 60) - 5, y1 = static_cast<int32>(rng() % 80) - 5;
      s.scanRegion(ets_IntRect(x1, y1, x1 + 6 + static_cast<int32>(rng() % 40), y1 + 22 + static_cast<int32>(rng() % 40)));
    } else if (kind == 1 && s.rowPositions() > 0 && s.regionE.vecMax.y - s.regionE.vecMin.y - s.patchHeightE > 0) {
      const int32 y = s.yE + 1 < s.regionE.vecMax.y - s.patchHeightE ? s.yE + 1 : s.regionE.vecMin.y;
      s.goTo(s.regionE.vecMin.x, y);
    } else if (!s.advance()) {
      s.reset();
    }
    expectRegionWords(s);
  }

  vbf_LocalScanner w;
  w.patchWidthE = w.patchHeightE = 4;
  w.scaleExpE = 1;
  w.assign(imageOf(40, 40, 3), vbf_BitParam());
  ebs_IntArr index;
  ebs_FloatArr act;
  index.pushBack(0);
  index.pushBack(17);  // (1, 1) in rows of 16 positions
  act.pushBack(0.5f);
  act.pushBack(0.5f);
  ets_Float2DVec pos;
  EXPECT_EQ(0.75f, w.weightedPosition(index, act, pos));
  EXPECT_EQ(1.0f + 4.0f, pos.x);
  EXPECT_EQ(1.0f + 4.0f, pos.y);
  act[0] = act[1] = 0.0f;
  EXPECT_EQ(0.0f, w.weightedPosition(index, act, pos));
  EXPECT_EQ(0.0f, pos.x);
  EXPECT_EQ(0.0f, w.weightedPosition(ebs_IntArr(), act, pos));
  act.size(1);
  EXPECT_NE(std::string::npos, errorOf([&] { w.weightedPosition(index, act, pos); }).find("1 activities for 2 indices"));
  eim_ByteImage patch;
  w.bitPatch(patch);
  EXPECT_EQ(4, patch.width());
  EXPECT_EQ(255, patch.row(0)[0]);
  EXPECT_EQ(0, patch.row(1)[1]);
}

// Finite activities far above 1: the float sums of the weighted mean or the
// product of (1 - a) passed the float range, and the position or the score
// came out NaN or infinite.
TEST_F(LocalScannerTest, WeightedPositionOfActivitiesBeyondTheFloatRange) {
  vbf_LocalScanner w;
  w.patchWidthE = w.patchHeightE = 4;
  w.scaleExpE = 1;
  w.assign(imageOf(40, 40, 3), vbf_BitParam());
  const float most = std::numeric_limits<float>::max();
  const struct {
    std::vector<int32> index;  // 0 is (0, 0), 17 is (1, 1): corners (0, 0) and (2, 2)
    std::vector<float> act;
    float score, x;
  } kCases[] = {
      {{0, 17}, {3e38f, 3e38f}, -most, 1.0f + 4.0f},
      {{0, 17}, {1e20f, 1e20f}, -most, 1.0f + 4.0f},
      {{0, 17, 17}, {1e20f, 1e20f, 1.0f}, 1.0f, 1.0f + 4.0f},
      // A subnormal sum has no float inverse: one candidate of activity
      // 1e-45 was placed at infinity.
      {{17}, {1e-45f}, 0.0f, 2.0f + 4.0f},
      // Margins that cancel to a sum of 1e-38: the mean, beyond the float
      // range, is held at its end.
      {{17, 0, 0}, {3e38f, -3e38f, 1e-38f}, most, most},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.act[0] << " on " << c.act.size());
    ets_Float2DVec pos;
    const float score = w.weightedPosition(vbf_test::arrOf<ebs_IntArr>(c.index), vbf_test::arrOf<ebs_FloatArr>(c.act), pos);
    EXPECT_EQ(c.score, score);
    EXPECT_EQ(c.x, pos.x);
    EXPECT_EQ(c.x, pos.y);
  }
}

TEST_F(LocalScannerTest, RefusalsAndStoredForm) {
  const std::string create = "void vbf_LocalScanner::createBitImage() const:\n";
  vbf_LocalScanner s;
  vbf_BitParam same;
  same.innerRadiusE = 1;
  EXPECT_EQ(err(create + " outer radius <= inner radius"), errorOf([&] { s.assign(imageOf(30, 30, 1), same); }));
  EXPECT_EQ(err(create + " image is too small"), errorOf([&] { s.assign(imageOf(3, 30, 1), vbf_BitParam()); }));
  for (int32 e : {-1, 31}) {
    s.scaleExpE = e;
    EXPECT_NE(std::string::npos, errorOf([&] { s.assign(imageOf(30, 30, 1), vbf_BitParam()); }).find("outside 0 to 30"));
  }
  // Exponents that halve the image to nothing are taken: too small.
  for (int32 e : {16, 30}) {
    s.scaleExpE = e;
    EXPECT_EQ(err(create + " image is too small"), errorOf([&] { s.assign(imageOf(100, 100, 1), vbf_BitParam()); }));
  }
  // A scan reduces the image again at each of its 4^e offsets: at most 2^31
  // pixels read in all (4096 x 724 x 724 is 2^31 - 2^20). An exponent that
  // leaves too few pixels is still too small.
  const struct {
    int32 exp, width, height;
    const char* error;  // nullptr: taken
  } kOffsetWork[] = {
      {6, 724, 724, nullptr},
      {6, 725, 724, "scaleExpE 6: 4096 offsets of a 725 x 724 image read more than 2147483648 pixels"},
      {7, 512, 512, "scaleExpE 7: 16384 offsets of a 512 x 512 image read more than 2147483648 pixels"},
      {7, 511, 512, " image is too small"},
  };
  for (const auto& c : kOffsetWork) {
    SCOPED_TRACE(testing::Message() << c.exp << ", " << c.width << " x " << c.height);
    vbf_LocalScanner o;
    o.scaleExpE = c.exp;
    o.patchWidthE = o.patchHeightE = 1;
    const std::string error = errorOf([&] { o.assign(imageOf(c.width, c.height, 1), vbf_BitParam()); });
    if (c.error == nullptr) {
      EXPECT_EQ("(no error)", error);
      EXPECT_TRUE(o.nextOffset());
    } else {
      EXPECT_NE(std::string::npos, error.find(c.error)) << error;
    }
  }
  // An offset beyond the image reduces to nothing: too small, not negative.
  s.scaleExpE = 3;
  s.patchWidthE = s.patchHeightE = 1;
  EXPECT_EQ(err(create + " image is too small"), errorOf([&] { s.assign(imageOf(5, 200, 1), vbf_BitParam()); }));
  EXPECT_EQ(err("void vbf_LocalScanner::bitPatch( eim_ByteImage& imageA ) const:\nno image assigned"), errorOf([] {
              eim_ByteImage p;
              vbf_LocalScanner().bitPatch(p);
            }));
  vbf_LocalScanner f;
  f.patchWidthE = 12;
  f.scaleExpE = 2;
  EXPECT_EQ("vbf_LocalScanner 1.00\npatch width =  12\npatch height = 24\nscale exp =    2\n", formOf(f));
  vbf_LocalScanner back;
  vbf_test::readFrom(back, "vbf_LocalScanner 1.00\npatch width = 12\npatch height = 24\nscale exp = 2\n");
  EXPECT_EQ(formOf(f), formOf(back));
  EXPECT_TRUE(back == f);
}


// What a call leaves for the next: a second assign, or offsets the owner
// stepped itself, are met by the next nextOffset.
TEST_F(LocalScannerTest, NextOffsetAfterEarlierCalls) {
  const struct {
    const char* name;
    std::function<void(vbf_LocalScanner&)> setUp;  // after the assign of a 40 x 40 image with exponent 1
    const char* error;                              // of the nextOffset that follows; nullptr: none
    int32 offsetX, offsetY;
  } kCases[] = {
      // An image assigned unreduced left the one reduced before in place,
      // and a raised exponent scanned that earlier image as the current one.
      {"unreduced assign after a reduced one",
       [](vbf_LocalScanner& sA) {
         sA.scaleExpE = 0;
         sA.assign(imageOf(12, 12, 0), vbf_BitParam());
         sA.scaleExpE = 1;
       },
       "image is too small", 1, 0},
      // Stepped first, an offset at INT32_MAX overflowed.
      {"offset at INT32_MAX", [](vbf_LocalScanner& sA) { sA.offsetXE = INT32_MAX; }, nullptr, 0, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          vbf_LocalScanner s;
          s.patchWidthE = s.patchHeightE = 2;
          s.scaleExpE = 1;
          s.assign(imageOf(40, 40, 200), vbf_BitParam());
          c.setUp(s);
          const std::string error = errorOf([&] { s.nextOffset(); });
          const bool errorAsExpected = c.error == nullptr ? error == "(no error)" : error.find(c.error) != std::string::npos;
          exit(errorAsExpected && s.offsetXE == c.offsetX && s.offsetYE == c.offsetY ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

}  // namespace
