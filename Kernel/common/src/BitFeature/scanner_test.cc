// The multi-scale scanner: scale ladder, halving and bit-image sizes, the
// bits of simple images, the refusals of createBitImage and the hardened
// limits, the window moves against words computed from the bit image,
// position mapping, overlap removal against brute force and the stored form.
// The bits of random images are checked against numpy in
// bitimage_crosscheck_test.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Kernel/common/src/BitFeature/scanner.h"
#include "Kernel/common/src/BitFeature/testing/bf_test_util.h"

namespace {

using vbf_test::err;
using vbf_test::errorOf;
using vbf_test::formOf;
using vbf_test::imageOf;

class ScannerTest : public vbf_test::BitFeatureTest {};

eim_ByteImage noiseImage(std::mt19937& rngA, int32 widthA, int32 heightA) {
  eim_ByteImage image(widthA, heightA);
  for (int32 y = 0; y < heightA; ++y)
    for (int32 x = 0; x < widthA; ++x) image.row(y)[x] = static_cast<uint8>(rngA());
  return image;
}

bool bit(const vbf_Scanner& sA, int32 xA, int32 yA) { return ((sA.bandWord(yA >> 5, xA) >> (yA & 31)) & 1) != 0; }

// The word of row yA of column xA read bit by bit; rows beyond the image 0.
uint32 wordFromBits(const vbf_Scanner& sA, int32 xA, int32 yA) {
  uint32 word = 0;
  for (int32 k = 0; k < 32; ++k) {
    if (yA + k < sA.bitHeightE && bit(sA, xA, yA + k)) word |= 1u << k;
  }
  return word;
}

void expectRegionWords(const vbf_Scanner& sA) {
  for (int32 x = sA.regionE.vecMin.x; x < sA.regionE.vecMax.x; ++x) {
    ASSERT_EQ(wordFromBits(sA, x, sA.yE), sA.columnWord(x)) << "column " << x << " row " << sA.yE;
  }
}

const char* const kCreate = "void vbf_Scanner::createBitImage() const:\n";

TEST_F(ScannerTest, ScaleLadderAndSizes) {
  vbf_Scanner s;
  vbf_BitParam param;
  s.assign(imageOf(100, 100, 9), param);
  EXPECT_EQ(4.0f, s.scaleLimitE);
  EXPECT_EQ(99, s.bitWidthE);
  EXPECT_EQ(99, s.bitHeightE);
  EXPECT_EQ(4, s.bandCount());
  int32 steps = 0;
  while (s.nextScale()) ++steps;
  EXPECT_EQ(14, steps);
  float ladder = 1.0f;
  for (int32 i = 0; i < 14; ++i) ladder = 1.1f * ladder;
  EXPECT_EQ(ladder, s.scaleE);
  EXPECT_NEAR(3.7975f, s.scaleE, 1e-4f);
  EXPECT_FALSE(s.goToScale(4.01f));
  EXPECT_TRUE(s.goToScale(4.0f));
  EXPECT_EQ(err("void goToScale( float scaleA ) const:\nscaleA < scaleE: This function can only handle increasing "
                "scales"),
            errorOf([&] { s.goToScale(3.0f); }));

  // Scale 2 uses the full image, any scale above halves once.
  vbf_Scanner h;
  h.patchWidthE = h.patchHeightE = 4;
  h.minScaleE = 2.0f;
  h.assign(imageOf(101, 75, 1), param);
  EXPECT_EQ(0, h.levelE);
  EXPECT_TRUE(h.goToScale(2.01f));
  EXPECT_EQ(1, h.levelE);
  EXPECT_EQ(50, h.imageWidth());
  EXPECT_EQ(37, h.imageHeight());

  // A step that does not grow the scale ends the ladder instead of looping.
  vbf_Scanner flat;
  flat.scaleStepE = 1.0f;
  flat.assign(imageOf(100, 100, 9), param);
  EXPECT_FALSE(flat.nextScale());
  flat.scaleStepE = std::nanf("");
  EXPECT_FALSE(flat.nextScale());
  // A smaller step asks for a decreasing scale; an unbounded scale is
  // merely beyond the limit.
  flat.scaleStepE = 0.5f;
  EXPECT_EQ(err("void goToScale( float scaleA ) const:\nscaleA < scaleE: This function can only handle increasing "
                "scales"),
            errorOf([&] { flat.nextScale(); }));
  EXPECT_FALSE(flat.goToScale(INFINITY));
  EXPECT_EQ(1.0f, flat.scaleE);

  // Below scale 1 the last column and row repeat.
  vbf_Scanner up;
  up.patchWidthE = up.patchHeightE = 2;
  up.minScaleE = 0.5f;
  up.assign(imageOf(10, 6, 200), param);
  EXPECT_EQ(19, up.bitWidthE);
  EXPECT_EQ(11, up.bitHeightE);
}

TEST_F(ScannerTest, BitsOfSimpleImagesAndBorders) {
  vbf_Scanner s;
  s.patchWidthE = s.patchHeightE = 4;
  s.borderWidthE = 2;
  s.borderHeightE = 3;
  vbf_BitParam param;
  for (uint8 value : {uint8(0), uint8(1), uint8(255)}) {
    s.assign(imageOf(20, 40, value), param);
    ASSERT_EQ(19 + 4, s.bitWidthE);
    ASSERT_EQ(39 + 6, s.bitHeightE);
    for (int32 y = 0; y < s.bitHeightE; ++y) {
      for (int32 x = 0; x < s.bitWidthE; ++x) {
        const int32 sx = x - 2, sy = y - 3;
        const bool inside = sx >= 0 && sx < 19 && sy >= 0 && sy < 39;
        const bool frame = inside && (sx == 0 || sy == 0 || sx == 18 || sy == 38);
        ASSERT_EQ(value != 0 && frame, bit(s, x, y)) << int(value) << " " << x << "," << y;
      }
    }
    // No bit beyond the image in the last band.
    for (int32 x = 0; x < s.bitWidthE; ++x) EXPECT_EQ(0u, s.bandWord(1, x) >> (45 - 32));
  }
  // One bright pixel on black sets its own bit only.
  eim_ByteImage dot = imageOf(12, 12, 0);
  dot.row(5)[6] = 200;
  vbf_Scanner d;
  d.patchWidthE = d.patchHeightE = 4;
  d.assign(dot, param);
  for (int32 y = 0; y < d.bitHeightE; ++y)
    for (int32 x = 0; x < d.bitWidthE; ++x) EXPECT_EQ(x == 6 && y == 5, bit(d, x, y)) << x << "," << y;
}

TEST_F(ScannerTest, RefusalsAndHardenedLimits) {
  struct Case {
    int32 width, height, outer, inner, borderW, borderH;
    float scale;
    std::string error;
  };
  const std::string small = err(std::string(kCreate) + " scaled image is too small");
  const std::string radii = err(std::string(kCreate) + " outer radius <= inner radius");
  const Case kCases[] = {
      {3, 100, 1, 0, 0, 0, 1.0f, small},
      {4, 100, 1, 0, 0, 0, 1.0f, "(no error)"},
      {0, 0, 1, 0, 0, 0, 1.0f, small},
      {50, 50, 2, 2, 0, 0, 1.0f, radii},
      {50, 50, 2, -1, 0, 0, 1.0f, radii},
      {50, 50, -1, 0, 0, 0, 1.0f, small},
      {50, 50, 1, 0, 0, 31, 1.0f, "(no error)"},
      {50, 50, 1, 0, 0, 32, 1.0f, err(std::string(kCreate) + " borderHeightE >= 32")},
      {50, 50, 1, 0, -1, 0, 1.0f, err(std::string(kCreate) + " negative border")},
      {50, 50, 1, 0, 0, -2, 1.0f, err(std::string(kCreate) + " negative border")},
      // A stored border of 2^24 built 256 MiB of border columns.
      {50, 50, 1, 0, 1024, 0, 1.0f, "(no error)"},
      {50, 50, 1, 0, 1025, 0, 1.0f, err(std::string(kCreate) + " borderWidthE > 1024")},
      {50, 50, 1, 0, 16777216, 0, 1.0f, err(std::string(kCreate) + " borderWidthE > 1024")},
      {50, 50, 1, 0, 0, 0, 0.0f,
       err("void vbf_Scanner::assign( const eim_ByteImage& imageA, const vbf_BitParam& bitParamA ) const:\nscale 0 is "
           "not a finite number above 0")},
      {50, 50, 1, 0, 0, 0, INFINITY,
       err("void vbf_Scanner::assign( const eim_ByteImage& imageA, const vbf_BitParam& bitParamA ) const:\nscale inf "
           "is not a finite number above 0")},
      {50, 50, 1, 0, 0, 0, 1e-6f, err(std::string(kCreate) + " scale 1e-06 gives no sampling step")},
      {6, 6, 1, 0, 0, 0, 1.0f, "(no error)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " R " << c.outer << " r " << c.inner);
    vbf_Scanner s;
    s.patchWidthE = s.patchHeightE = 2;
    s.preFilterE = true;  // images under 5 x 5 pass unfiltered
    s.borderWidthE = c.borderW;
    s.borderHeightE = c.borderH;
    s.minScaleE = c.scale;
    vbf_BitParam param;
    param.outerRadiusE = c.outer;
    param.innerRadiusE = c.inner;
    EXPECT_EQ(c.error, errorOf([&] { s.assign(imageOf(c.width, c.height, 3), param); }));
  }
  // A stored patch side below 0 moved the window past the column words:
  // the patch pointer of -2000000000 x 24 ran through 2^31 columns of no
  // words in each row, and a feature read there read past them.
  for (const char* sides : {"-2000000000\npatch height = 24", "24\npatch height = -1"}) {
    SCOPED_TRACE(sides);
    vbf_Scanner stored;
    vbf_test::readFrom(stored, std::string("vbf_Scanner 1.00\npatch width = ") + sides +
                                   "\nmin scale = 1\nmax scale = 6\nscale step = 1.1\n");
    EXPECT_EQ(err(std::string(kCreate) + " negative patch"),
              errorOf([&] { stored.assign(imageOf(50, 50, 3), vbf_BitParam()); }));
  }
  vbf_Scanner three;
  three.patchWidthE = three.patchHeightE = 2;
  three.assign(imageOf(4, 100, 3), vbf_BitParam());
  EXPECT_EQ(3, three.bitWidthE);
  // A scale goTo cannot reach gives false; a NaN scale is refused.
  vbf_Scanner s;
  s.assign(imageOf(100, 100, 9), vbf_BitParam());
  EXPECT_FALSE(s.goTo(ets_Float3DVec(10.0f, 10.0f, 5.0f)));
  EXPECT_EQ(1.0f, s.scaleE);
  EXPECT_NE(std::string::npos, errorOf([&] { s.goToScale(std::nanf("")); }).find("not a finite number above 0"));
  eim_ByteImage patch;
  EXPECT_EQ(err("void vbf_Scanner::bitPatch( eim_ByteImage& imageA ) const:\nno image assigned"),
            errorOf([] {
              eim_ByteImage p;
              vbf_Scanner().bitPatch(p);
            }));
  s.bitPatch(patch);
  EXPECT_EQ(24, patch.width());
  EXPECT_EQ(24, patch.height());
}

TEST_F(ScannerTest, MovesKeepTheRegionWordsOfTheBitImage) {
  std::mt19937 rng(3);
  for (int32 trial = 0; trial < 12; ++trial) {
    vbf_Scanner s;
    s.patchWidthE = 3 + static_cast<int32>(rng() % 6);
    s.patchHeightE = 3 + static_cast<int32>(rng() % 30);
    s.borderWidthE = static_cast<int32>(rng() % 4);
    s.borderHeightE = static_cast<int32>(rng() % 9);
    s.assign(noiseImage(rng, 40 + static_cast<int32>(rng() % 30), 50 + static_cast<int32>(rng() % 60)), vbf_BitParam());
    for (int32 op = 0; op < 200; ++op) {
      const uint32 kind = rng() % 10;
      if (kind < 6) {
        if (!s.advance(1 + static_cast<int32>(rng() % 3))) s.reset();
      } else if (kind < 8) {
        s.scanRegion(ets_IntRect(0, 0, s.bitWidthE, s.bitHeightE));
        const int32 x = static_cast<int32>(rng() % static_cast<uint32>(s.bitWidthE + 2)) - 1;
        const int32 y = rng() % 2 ? s.yE + 1 : static_cast<int32>(rng() % static_cast<uint32>(s.bitHeightE + 2)) - 1;
        const int32 oldX = s.xE, oldY = s.yE;
        const bool ok = s.goTo(x, y);
        const bool expected = x >= 0 && x <= s.bitWidthE - s.patchWidthE &&
                              (y == oldY || (y >= 0 && y < s.bitHeightE - s.patchHeightE));
        ASSERT_EQ(expected, ok) << x << "," << y;
        if (!ok) {
          ASSERT_EQ(oldX, s.xE);
          ASSERT_EQ(oldY, s.yE);
        }
      } else if (kind < 9) {
        s.scanRegion(static_cast<int32>(rng() % static_cast<uint32>(s.bitWidthE * s.bitHeightE)),
                     1 + static_cast<int32>(rng() % 5), 1 + static_cast<int32>(rng() % 5));
      } else {
        // Starts beyond the image are clipped into it; nothing reads past.
        const int32 x1 = static_cast<int32>(rng() % 200) - 50, y1 = static_cast<int32>(rng() % 200) - 50;
        s.scanRegion(ets_IntRect(x1, y1, x1 + static_cast<int32>(rng() % 80), y1 + static_cast<int32>(rng() % 80)));
        ASSERT_LE(s.regionE.vecMin.x, s.bitWidthE);
        ASSERT_LE(s.regionE.vecMin.y, s.bitHeightE);
      }
      expectRegionWords(s);
      volatile uint32 sink = 0;
      for (int32 c = 0; c < s.patchWidthE; ++c) sink = sink + s.patch()[c];
    }
  }
  // A region patchWidthE + 2 wide gives two positions per row; index
  // regions of 1 x 1 and 3 x 3.
  vbf_Scanner s;
  s.patchWidthE = s.patchHeightE = 4;
  s.assign(imageOf(30, 30, 5), vbf_BitParam());
  s.scanRegion(ets_IntRect(0, 0, 6, 5));
  int32 positions = 1;
  while (s.advance(1)) ++positions;
  EXPECT_EQ(2, positions);
  for (int32 size : {1, 3}) {
    s.scanRegion(10 * s.bitWidthE + 10, size, size);
    positions = 1;
    while (s.advance(1)) ++positions;
    EXPECT_EQ(size * size, positions);
  }
  s.scanRegion(0, 3, 3);
  EXPECT_EQ(0, s.regionE.vecMin.x);
  EXPECT_EQ(err("void vbf_Scanner::goTo( int32 xA, int32 yA ) const:\nThis function may not be used when a (sub-) "
                "scan region was specified"),
            errorOf([&] { s.goTo(1, 1); }));
  s.bitParam(vbf_BitParam());  // same radii: the region stays
  EXPECT_EQ(3, s.regionE.vecMax.x - s.regionE.vecMin.x - 3);
  vbf_BitParam wide;
  wide.outerRadiusE = 2;
  s.bitParam(wide);  // new radii: the whole image again
  EXPECT_TRUE(s.goTo(s.bitWidthE - 4, 0));
  EXPECT_FALSE(s.goTo(0, s.bitHeightE - 4));
  EXPECT_FALSE(s.goTo(-1, 0));
  EXPECT_FALSE(s.advance(0));
}

TEST_F(ScannerTest, PositionsAndOverlaps) {
  vbf_Scanner s;
  s.patchWidthE = s.patchHeightE = 4;
  s.borderWidthE = 1;
  s.assign(imageOf(40, 40, 5), vbf_BitParam());
  ASSERT_TRUE(s.goToScale(2.0f));
  EXPECT_EQ(2 + 1 + 4 * s.bitWidthE, s.positionIndex(ets_Float2DVec(5.0f, 8.0f)));   // 2.5 -> 2
  EXPECT_EQ(4 + 1 + 4 * s.bitWidthE, s.positionIndex(ets_Float2DVec(7.0f, 8.0f)));   // 3.5 -> 4
  EXPECT_TRUE(s.goTo(ets_Float3DVec(7.0f, 8.0f, 2.0f)));
  EXPECT_EQ(5, s.xE);
  EXPECT_EQ(4, s.yE);

  std::mt19937 rng(8);
  for (int32 trial = 0; trial < 200; ++trial) {
    const int32 n = static_cast<int32>(rng() % 12);
    ebs_IntArr index;
    ebs_FloatArr act;
    index.size(n);
    act.size(n);
    for (int32 i = 0; i < n; ++i) {
      index[i] = static_cast<int32>(rng() % static_cast<uint32>(s.bitWidthE * 12));
      act[i] = static_cast<float>(rng() % 1000) + 0.001f * static_cast<float>(i);  // no ties
    }
    const float overlap = static_cast<float>(rng() % 5) * 0.25f;
    // Brute force: strongest first (first of equals), drop what overlaps it.
    std::vector<std::pair<int32, float>> left, kept;
    for (int32 i = 0; i < n; ++i) left.push_back({index[i], act[i]});
    const int32 area = static_cast<int32>(16.0f * overlap);
    while (!left.empty() && overlap < 1.0f) {
      size_t best = 0;
      for (size_t j = 1; j < left.size(); ++j)
        if (left[j].second > left[best].second) best = j;
      auto b = left[best];
      kept.push_back(b);
      left.erase(left.begin() + static_cast<long>(best));
      std::vector<std::pair<int32, float>> rest;
      for (auto& e : left) {
        int32 ox = std::max(0, 4 - std::abs(b.first % s.bitWidthE - e.first % s.bitWidthE));
        int32 oy = std::max(0, 4 - std::abs(b.first / s.bitWidthE - e.first / s.bitWidthE));
        if (ox * oy <= area) rest.push_back(e);
      }
      left = rest;
    }
    const int32 remaining = s.removeOverlaps(index, act, overlap);
    if (overlap >= 1.0f) {
      EXPECT_EQ(n, remaining);
      continue;
    }
    ASSERT_EQ(static_cast<int32>(kept.size()), remaining);
    std::multiset<std::pair<int32, float>> a(kept.begin(), kept.end()), b;
    for (int32 i = 0; i < remaining; ++i) b.insert({index[i], act[i]});
    EXPECT_EQ(a, b);
    for (int32 i = 1; i < remaining; ++i) EXPECT_GE(act[i - 1], act[i]);
  }
  // Against the plain double loop, order and ties included: many windows
  // of a few activities, some on the same position.
  for (int32 trial = 0; trial < 30; ++trial) {
    const int32 n = 40 + 13 * trial;
    ebs_IntArr index, plainIndex;
    ebs_FloatArr act, plainAct;
    for (int32 i = 0; i < n; ++i) {
      index.pushBack(static_cast<int32>(rng() % static_cast<uint32>(s.bitWidthE * 30)));
      act.pushBack(trial % 6 == 5 && i == 0 ? NAN : static_cast<float>(rng() % 5));
    }
    plainIndex = index;
    plainAct = act;
    const float overlap = static_cast<float>(trial % 4) * 0.3f;
    const int32 area = static_cast<int32>(16.0f * overlap);
    int32 left = n;
    for (int32 i = 0; left - i > 1; ++i) {
      // From the lowest finite float: a NaN never leads.
      int32 best = i;
      float strongest = -FLT_MAX;
      for (int32 j = i; j < left; ++j) {
        if (plainAct[j] > strongest) {
          best = j;
          strongest = plainAct[j];
        }
      }
      std::swap(plainIndex[i], plainIndex[best]);
      std::swap(plainAct[i], plainAct[best]);
      for (int32 j = left - 1; j > i; --j) {
        int32 ox = std::max(0, 4 - std::abs(plainIndex[i] % s.bitWidthE - plainIndex[j] % s.bitWidthE));
        int32 oy = std::max(0, 4 - std::abs(plainIndex[i] / s.bitWidthE - plainIndex[j] / s.bitWidthE));
        if (ox * oy > area) {
          plainIndex[j] = plainIndex[left - 1];
          plainAct[j] = plainAct[left - 1];
          --left;
        }
      }
    }
    ASSERT_EQ(left, s.removeOverlaps(index, act, overlap)) << trial;
    for (int32 i = 0; i < left; ++i) ASSERT_EQ(plainIndex[i], index[i]) << trial << " " << i;
  }
  // A NaN activity first, all windows overlapping: the finite strongest
  // leads and suppresses the rest, in the greedy (limit 0) and the plain
  // (negative limit) search.
  for (float overlap : {0.0f, -0.5f}) {
    SCOPED_TRACE(overlap);
    ebs_IntArr index;
    ebs_FloatArr act;
    const float values[] = {NAN, 1.0f, 2.0f, -1.0f};
    for (int32 i = 0; i < 4; ++i) {
      index.pushBack(i);
      act.pushBack(values[i]);
    }
    ASSERT_EQ(1, s.removeOverlaps(index, act, overlap));
    EXPECT_EQ(2, index[0]);
    EXPECT_EQ(2.0f, act[0]);
  }
  // Activities beyond the indices are taken and cut with the rest.
  {
    ebs_IntArr index;
    ebs_FloatArr act;
    for (int32 i = 0; i < 3; ++i) index.pushBack(i);
    for (float a : {1.0f, 3.0f, 2.0f, 9.0f}) act.pushBack(a);
    ASSERT_EQ(1, s.removeOverlaps(index, act, 0.0f));
    EXPECT_EQ(1, index[0]);
    EXPECT_EQ(1, act.size());
    EXPECT_EQ(3.0f, act[0]);
  }
  ebs_IntArr two;
  two.size(2);
  EXPECT_NE(std::string::npos, errorOf([&] {
                                 ebs_FloatArr one;
                                 one.size(1);
                                 s.removeOverlaps(two, one, 0.5f);
                               }).find("2 indices for 1 activities"));
}

// Reading a stored form changes the parameters during a scan: a window
// widened at the right edge reads the words of the bit image and zero words
// beyond it, through patch() and bitPatch alike, never past the words.
TEST_F(ScannerTest, AWindowWidenedDuringTheScanReadsZeroWordsBeyondTheImage) {
  std::mt19937 rng(31);
  vbf_Scanner s;
  s.patchWidthE = s.patchHeightE = 4;
  s.assign(noiseImage(rng, 30, 30), vbf_BitParam());
  ASSERT_TRUE(s.goTo(s.bitWidthE - s.patchWidthE, 3));
  vbf_test::readFrom(s, "vbf_Scanner 1.00\npatch width = 40\npatch height = 6\nmin scale = 1\nmax scale = 6\n"
                        "scale step = 1.1\n");
  ASSERT_EQ(40, s.patchWidthE);
  vbf_test::expectWidenedWindow(s, 6, [&](int32 xA) { return wordFromBits(s, xA, 3); });
}

// The patch at the current position: the bit image's words of rows yE on,
// zero words past its right edge.
void expectPatchWords(const vbf_Scanner& sA) {
  const uint32* words = sA.patch();
  for (int32 c = 0; c < sA.patchWidthE; ++c) {
    const int32 x = sA.xE + c;
    ASSERT_EQ(x < sA.bitWidthE ? wordFromBits(sA, x, sA.yE) : 0u, words[c]) << "column " << x << " row " << sA.yE;
  }
}

// Every patch reads the words of its own position. A region narrower than
// the patch (clipped at the left edge, ending left of its start, or an index
// region of width 0) loaded only its own columns, so the patch read the words
// of an earlier row beyond them at every position; a bit image rebuilt by
// createBitImage kept the words of the image before for goTo( x, yE ) and the
// moves within the row.
TEST_F(ScannerTest, EveryPatchReadsTheWordsOfItsPosition) {
  std::mt19937 rng(41);
  const eim_ByteImage image = noiseImage(rng, 40, 60);
  const struct {
    const char* name;
    std::function<void(vbf_Scanner&)> move;
  } cases[] = {
      {"region clipped at the left edge", [](vbf_Scanner& sA) { sA.scanRegion(ets_IntRect(-20, 5, 3, 50)); }},
      {"region ending left of its start", [](vbf_Scanner& sA) { sA.scanRegion(ets_IntRect(10, 5, 4, 50)); }},
      {"index region of width 0", [](vbf_Scanner& sA) { sA.scanRegion(5 * sA.bitWidthE + 6, 0, 4); }},
      {"goTo the same row after a rebuilt bit image",
       [](vbf_Scanner& sA) {
         sA.bitParamE.outerRadiusE = 2;
         sA.createBitImage();
         ASSERT_TRUE(sA.goTo(7, sA.yE));
       }},
      {"moves in the row after a rebuilt bit image",
       [](vbf_Scanner& sA) {
         sA.bitParamE.outerRadiusE = 2;
         sA.createBitImage();
         ASSERT_TRUE(sA.advance(1));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vbf_Scanner s;
    s.patchWidthE = s.patchHeightE = 8;
    s.assign(image, vbf_BitParam());
    ASSERT_TRUE(s.goTo(0, 3));  // every column word loaded for row 3
    c.move(s);
    int32 positions = 0;
    do {
      expectPatchWords(s);
      ++positions;
    } while (s.advance(1) && positions < 100);
    EXPECT_GT(positions, 1);
  }
}

// goTo with a position and scale formed the column and row in int32: a
// border near INT32_MAX, set after assign, overflowed (UBSan, in a child
// process). Such a position lies outside the bit image.
TEST_F(ScannerTest, GoToAPositionPastInt32IsOutsideTheImage) {
  vbf_Scanner s;
  s.patchWidthE = s.patchHeightE = 4;
  s.assign(imageOf(40, 40, 5), vbf_BitParam());
  const struct {
    int32 borderWidth, borderHeight;
    float x, y;
  } cases[] = {{INT32_MAX, 0, 10.0f, 10.0f}, {0, INT32_MAX - 5, 10.0f, 10.0f}, {INT32_MAX, INT32_MAX, 1e9f, 1e9f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.borderWidth << " x " << c.borderHeight);
    auto outside = [&] {
      s.borderWidthE = c.borderWidth;
      s.borderHeightE = c.borderHeight;
      const int32 x = s.xE;
      const int32 y = s.yE;
      return !s.goTo(ets_Float3DVec(c.x, c.y, 1.0f)) && s.xE == x && s.yE == y;
    };
    EXPECT_EXIT(exit(outside() ? 0 : 1), testing::ExitedWithCode(0), "");
  }
}

TEST_F(ScannerTest, StoredForm) {
  vbf_Scanner s;
  s.patchWidthE = 20;
  s.borderHeightE = 8;
  s.preFilterE = true;
  s.minHeightE = 30;
  EXPECT_EQ("vbf_Scanner 1.03\npatch width =   20\npatch height =  24\nmin scale =     1\nmax scale =     6\n"
            "scale step =    1.1\nborder width =  0\nborder height = 8\npre filter = true\nmin width =  -1\n"
            "min height = 30\n",
            formOf(s));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vbf_Scanner back;
    vbf_test::readFrom(back, formOf(s, type), type);
    EXPECT_EQ(formOf(s, type), formOf(back, type));
  }
  vbf_Scanner old;
  old.borderWidthE = 5;
  vbf_test::readFrom(old, "vbf_Scanner 1.00\npatch width = 7\npatch height = 9\nmin scale = 2\nmax scale = -1\n"
                          "scale step = 1.2\n");
  EXPECT_EQ(7, old.patchWidthE);
  EXPECT_EQ(-1.0f, old.maxScaleE);
  EXPECT_EQ(5, old.borderWidthE);
  EXPECT_NE(std::string::npos, errorOf([&] { vbf_test::readFrom(old, "vbf_Scanner 1.04\n"); }).find("newer"));
}

}  // namespace
