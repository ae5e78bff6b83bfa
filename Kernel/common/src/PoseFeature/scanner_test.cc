// The bit-image scanner: its bits and column words against a plain model of
// the scaling (octave halvings, 16.16 bilinear samples) and of the box test
// (zeros outside, O e^2 < I d^2), the walks and regions, the refusals, the
// overlap suppression and the stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kernel/common/src/PoseFeature/scanner.h"
#include "Kernel/common/src/PoseFeature/testing/pf_test_util.h"

namespace {

using vpf_test::err;
using vpf_test::errorOf;
using vpf_test::formOf;

class ScannerTest : public vpf_test::PoseFeatureTest {};

vbf_BitParam radii(int32 outerA, int32 innerA) {
  vbf_BitParam p;
  p.outerRadiusE = outerA;
  p.innerRadiusE = innerA;
  return p;
}

// The bits of the work image at scaleA, written out from the rules: source
// halvings while the scale exceeds 2^(octave + 1), f = trunc(s / 2^octave x
// 65536), the largest sw with sw f < w 65536, bilinear samples, then the
// box sums with zeros outside the scaled image. Returns rows of work pixels.
std::vector<std::vector<int>> modelBits(const eim_ByteImage& imageA, float scaleA, int32 outerA, int32 innerA,
                                        int32 borderWA, int32 borderHA) {
  int32 w = imageA.width(), h = imageA.height();
  std::vector<int> src(imageA.data, imageA.data + w * h);
  int32 octave = 0;
  while (scaleA > std::ldexp(1.0f, octave + 1)) {
    std::vector<int> half(static_cast<size_t>((w / 2) * (h / 2)));
    for (int32 y = 0; y < h / 2; ++y) {
      for (int32 x = 0; x < w / 2; ++x) {
        half[y * (w / 2) + x] = (src[2 * y * w + 2 * x] + src[2 * y * w + 2 * x + 1] + src[(2 * y + 1) * w + 2 * x] +
                                 src[(2 * y + 1) * w + 2 * x + 1] + 2) / 4;
      }
    }
    src = half, w /= 2, h /= 2, ++octave;
  }
  const uint32 f = static_cast<uint32>(scaleA / std::ldexp(1.0f, octave) * 65536.0f);
  int32 sw = 0, sh = 0;
  while (static_cast<uint64>(sw + 1) * f < static_cast<uint64>(w) * 65536) ++sw;
  while (static_cast<uint64>(sh + 1) * f < static_cast<uint64>(h) * 65536) ++sh;
  std::vector<int> scaled(static_cast<size_t>(sw * sh));
  for (int32 k = 0; k < sh; ++k) {
    const uint32 Y = k * f, y0 = Y >> 16, fy = Y & 0xFFFF;
    std::vector<uint32> row(static_cast<size_t>(w));
    for (int32 x = 0; x < w; ++x) row[x] = (src[y0 * w + x] * (65536 - fy) + src[(y0 + 1) * w + x] * fy) >> 10;
    for (int32 c = 0; c < sw; ++c) {
      const uint32 X = c * f, x0 = X >> 16, fx = X & 0xFFFF;
      scaled[k * sw + c] = static_cast<int>((row[x0] * (65536 - fx) + row[x0 + 1] * fx) >> 22);
    }
  }
  auto box = [&](int32 x, int32 y, int32 r) {
    uint32 s = 0;
    for (int32 yy = y - r; yy <= y + r; ++yy) {
      for (int32 xx = x - r; xx <= x + r; ++xx) {
        if (xx >= 0 && yy >= 0 && xx < sw && yy < sh) s += static_cast<uint32>(scaled[yy * sw + xx]);
      }
    }
    return s;
  };
  const uint32 d = 2 * outerA + 1, e = 2 * innerA + 1;
  std::vector<std::vector<int>> bits(static_cast<size_t>(sh + 2 * borderHA),
                                     std::vector<int>(static_cast<size_t>(sw + 2 * borderWA), 0));
  for (int32 y = 0; y < sh; ++y) {
    for (int32 x = 0; x < sw; ++x) bits[y + borderHA][x + borderWA] = box(x, y, outerA) * e * e < box(x, y, innerA) * d * d;
  }
  return bits;
}

// Every word of the scanner's bit image and the column words at rowA.
void expectBits(const vpf_Scanner& sA, const std::vector<std::vector<int>>& bitsA) {
  const int32 hh = static_cast<int32>(bitsA.size()), ww = static_cast<int32>(bitsA[0].size());
  ASSERT_EQ(ww, sA.workWidth());
  ASSERT_EQ(hh, sA.workHeight());
  for (int32 b = 0; b < (hh + 31) / 32; ++b) {
    for (int32 c = 0; c < ww; ++c) {
      uint32 word = 0;
      for (int32 j = 0; j < 32 && 32 * b + j < hh; ++j) word |= static_cast<uint32>(bitsA[32 * b + j][c]) << j;
      ASSERT_EQ(word, sA.bitWord(b, c)) << "word row " << b << " column " << c;
    }
  }
}

uint32 modelWord(const std::vector<std::vector<int>>& bitsA, int32 cA, int32 rowA) {
  uint32 word = 0;
  for (int32 j = 0; j < 32 && rowA + j < static_cast<int32>(bitsA.size()); ++j) {
    word |= static_cast<uint32>(bitsA[rowA + j][cA]) << j;
  }
  return word;
}

TEST_F(ScannerTest, BitsAndWordsFollowTheModel) {
  const eim_ByteImage image = vpf_test::noiseImage(83, 77, 5);
  const struct {
    int32 outer, inner, borderW, borderH;
  } cases[] = {{1, 0, 0, 0}, {2, 1, 3, 5}, {3, 1, 0, 31}, {5, 2, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "radii " << c.outer << "/" << c.inner);
    vpf_Scanner s;
    s.patchWidthE = 10, s.patchHeightE = 12, s.scaleStepE = 1.5f, s.maxScaleE = -1.0f;
    s.borderWidthE = c.borderW, s.borderHeightE = c.borderH;
    s.assign(image, radii(c.outer, c.inner));
    int32 scales = 0;
    do {
      SCOPED_TRACE(s.scale());
      const auto bits = modelBits(image, s.scale(), c.outer, c.inner, c.borderW, c.borderH);
      expectBits(s, bits);
      // Words of a row reached by a jump and by single steps.
      const int32 row = std::min(33, s.workHeight() - s.patchHeightE - 2);
      ASSERT_TRUE(s.goTo(0, row));
      ASSERT_TRUE(s.goTo(0, row + 1));
      for (int32 x = 0; x < s.workWidth(); ++x) EXPECT_EQ(modelWord(bits, x, row + 1), s.columns()[x]) << x;
      ++scales;
    } while (s.nextScale());
    EXPECT_GE(scales, 3);
  }
  // Scale 3: one halving, factor 1.5.
  vpf_Scanner s;
  s.patchWidthE = s.patchHeightE = 8;
  s.minScaleE = 3.0f;
  s.assign(image, radii(1, 0));
  EXPECT_EQ(1, s.octave());
  expectBits(s, modelBits(image, 3.0f, 1, 0, 0, 0));
}

TEST_F(ScannerTest, WalksAndRegions) {
  vpf_Scanner s;
  // A 31 x 31 source gives a 30 x 30 work image at scale 1: x and y 0 to 5.
  s.assign(vpf_test::noiseImage(31, 31, 2), radii(1, 0));
  ASSERT_EQ(30, s.workWidth());
  int32 n = 1;
  while (s.nextPosition(1)) {
    EXPECT_LE(s.x(), 5);
    EXPECT_LE(s.y(), 5);
    ++n;
  }
  EXPECT_EQ(36, n);
  EXPECT_TRUE(s.goTo(6, 0));   // the last column fits
  EXPECT_FALSE(s.goTo(0, 6));  // the last row is refused
  EXPECT_FALSE(s.goTo(-1, 0));
  EXPECT_FALSE(s.goTo(0, -1));
  // A step of 3 from row 30 gives rows 33 to 64.
  const eim_ByteImage tall = vpf_test::noiseImage(27, 101, 4);
  s.assign(tall, radii(1, 0));
  const auto bits = modelBits(tall, 1.0f, 1, 0, 0, 0);
  ASSERT_TRUE(s.goTo(0, 30));
  ASSERT_TRUE(s.nextPosition(3));
  EXPECT_EQ(33, s.y());
  for (int32 x = 0; x < s.workWidth(); ++x) EXPECT_EQ(modelWord(bits, x, 33), s.columns()[x]);
  // Index 1010 on a 100 x 100 work image: region (8, 8) to (38, 38).
  s.assign(vpf_test::noiseImage(101, 101, 3), radii(1, 0));
  s.setScanRegion(1010, 5, 5);
  EXPECT_EQ(ets_IntRect(8, 8, 38, 38), s.scanRegion());
  int32 visited = 1;
  while (s.nextPosition(1)) {
    EXPECT_TRUE(s.x() >= 8 && s.x() <= 13 && s.y() >= 8 && s.y() <= 13);
    ++visited;
  }
  EXPECT_EQ(36, visited);
  EXPECT_EQ(err("void vpf_Scanner::goTo( int32 xA, int32 yA ) const:\nThis function may not be used when a (sub-) "
                "scan region was specified"),
            errorOf([&] { s.goTo(0, 0); }));
  EXPECT_EQ(12 + 3 * 30, s.regionIndex(ets_Float2DVec(20.0f, 11.0f)));
  // Scales: the same one at once, a smaller one refused, beyond the limit.
  EXPECT_TRUE(s.goToScale(1.0f));
  EXPECT_EQ(err("void goToScale( float scaleA ) const:\nscaleA < scaleE: This function can only handle increasing "
                "scales"),
            errorOf([&] { s.goToScale(0.5f); }));
  EXPECT_FALSE(s.goToScale(4.5f));
  // A scale change makes the region whole again.
  ASSERT_TRUE(s.goToScale(1.5f));
  EXPECT_TRUE(s.goTo(0, 0));
  // A position at a scale beyond the limit: the scale stays, the position
  // is still divided by it.
  EXPECT_TRUE(s.goTo(ets_Float3DVec(45.0f, 0.0f, 9.0f)));
  EXPECT_EQ(1.5f, s.scale());
  EXPECT_EQ(5, s.x());
  // Positions are plain integers: column 32790 of a work image 32799 wide.
  vpf_Scanner wide;
  wide.patchWidthE = wide.patchHeightE = 2;
  wide.assign(vpf_test::noiseImage(32800, 8, 5), radii(1, 0));
  ASSERT_EQ(32799, wide.workWidth());
  EXPECT_TRUE(wide.goTo(ets_Float3DVec(32790.0f, 1.0f, 1.0f)));
  EXPECT_EQ(32790, wide.x());
  EXPECT_EQ(32790 + 2 * 32799, wide.regionIndex(ets_Float2DVec(32790.0f, 2.0f)));
}

TEST_F(ScannerTest, Refusals) {
  const eim_ByteImage image = vpf_test::noiseImage(40, 40, 9);
  const std::string assignSig = "void vpf_Scanner::assign( const eim_ByteImage& imageA, const vbf_BitParam& bitParamA ) const:\n";
  // Equal and inverted radii are the bit image's refusal (the inner radius
  // compared unsigned); a negative or too large outer radius is refused on
  // assigning.
  const struct {
    const char* name;
    int32 outer, inner;
    const char* text;
  } badRadii[] = {{"equal", 2, 2, "void vpf_Scanner::createBitImage() const:\n outer radius <= inner radius"},
                  {"inverted", 1, 2, "void vpf_Scanner::createBitImage() const:\n outer radius <= inner radius"},
                  {"negative inner", 2, -1, "void vpf_Scanner::createBitImage() const:\n outer radius <= inner radius"},
                  {"negative outer", -1, 0, "outer radius -1 is outside 0 .. 32"},
                  {"outer beyond 32", 33, 1, "outer radius 33 is outside 0 .. 32"}};
  for (const auto& b : badRadii) {
    vpf_Scanner s;
    const std::string e = errorOf([&] { s.assign(image, radii(b.outer, b.inner)); });
    if (b.outer >= 0 && b.outer <= 32) {
      EXPECT_EQ(err(b.text), e) << b.name;
    } else {
      EXPECT_EQ(0u, e.find(vpf_test::err(assignSig))) << b.name;
      EXPECT_NE(std::string::npos, e.find(b.text)) << b.name;
    }
  }
  // Changing to equal radii at a scale rebuilds the bits and is refused alike.
  vpf_Scanner r;
  r.assign(image, radii(1, 0));
  EXPECT_EQ(err("void vpf_Scanner::createBitImage() const:\n outer radius <= inner radius"),
            errorOf([&] { r.setBitParam(radii(1, 1)); }));
  const struct {
    const char* name;
    float minScale, step, maxScale;
    int32 border;
    int32 patchWidth;
  } badScan[] = {{"step 1", 1.0f, 1.0f, 6.0f, 0, 24},          {"scale under 1", 0.5f, 1.1f, 6.0f, 0, 24},
                 {"NaN scale", NAN, 1.1f, 6.0f, 0, 24},         {"NaN step", 1.0f, NAN, 6.0f, 0, 24},
                 {"negative border", 1.0f, 1.1f, 6.0f, -2, 24}, {"negative patch", 1.0f, 1.1f, 6.0f, 0, -1},
                 {"patch 32768", 1.0f, 1.1f, 6.0f, 0, 32768},
                 // A stored border of 2^24 built 256 MiB of border columns.
                 {"border 1025", 1.0f, 1.1f, 6.0f, 1025, 24},   {"border 2^24", 1.0f, 1.1f, 6.0f, 16777216, 24}};
  for (const auto& b : badScan) {
    vpf_Scanner s;
    s.minScaleE = b.minScale, s.scaleStepE = b.step, s.maxScaleE = b.maxScale, s.borderWidthE = b.border;
    s.patchWidthE = b.patchWidth;
    EXPECT_EQ(0u, errorOf([&] { s.assign(image, radii(1, 0)); }).find(vpf_test::err(assignSig))) << b.name;
  }
  // Taken: a NaN maximum is no cap (40 / 25 from the image), a window of
  // no column reads no word.
  vpf_Scanner uncapped;
  uncapped.maxScaleE = NAN;
  uncapped.assign(image, radii(1, 0));
  EXPECT_EQ(1.6f, uncapped.scaleLimit());
  vpf_Scanner empty;
  empty.patchWidthE = 0;
  empty.assign(image, radii(1, 0));
  EXPECT_EQ(40.0f / 25.0f, empty.scaleLimit());
  // The work image is made first, so its stage refuses the border.
  vpf_Scanner s;
  s.borderHeightE = 32;
  EXPECT_EQ(err("void vpf_Scanner::createWorkImage() const:\n borderHeightE >= 32"),
            errorOf([&] { s.assign(image, radii(1, 0)); }));
  // Scale 1, outer radius 2: 5 rows are too few, 6 pass.
  vpf_Scanner t;
  t.patchWidthE = t.patchHeightE = 2;
  EXPECT_EQ(err("void vpf_Scanner::createBitImage() const:\n scaled image is too small"),
            errorOf([&] { t.assign(vpf_test::noiseImage(20, 5, 1), radii(2, 0)); }));
  t.assign(vpf_test::noiseImage(20, 6, 1), radii(2, 0));
  EXPECT_EQ(5, t.workHeight());
  // Index operations need an image.
  vpf_Scanner fresh;
  ebs_IntArr pos;
  ebs_FloatArr act;
  EXPECT_NE(std::string::npos, errorOf([&] { fresh.setScanRegion(10, 2, 2); }).find("no image assigned"));
  EXPECT_NE(std::string::npos, errorOf([&] { fresh.regionIndex(ets_Float2DVec()); }).find("no image assigned"));
  EXPECT_NE(std::string::npos, errorOf([&] { fresh.suppressOverlaps(pos, act, 0.5f); }).find("no image assigned"));
  EXPECT_EQ(err("void vpf_Scanner::createBitImage() const:\n outer radius <= inner radius"),
            errorOf([&] { fresh.setBitParam(radii(0, 0)); }));
  // Under 5 x 5 the pre filter is skipped.
  const eim_ByteImage small = vpf_test::noiseImage(4, 4, 8);
  vpf_Scanner plain, filtered;
  plain.patchWidthE = plain.patchHeightE = filtered.patchWidthE = filtered.patchHeightE = 1;
  filtered.preFilterE = true;
  plain.assign(small, radii(1, 0));
  filtered.assign(small, radii(1, 0));
  EXPECT_EQ(plain.bitWord(0, 1), filtered.bitWord(0, 1));
}

TEST_F(ScannerTest, OverlapsPatchAndStoredForm) {
  vpf_Scanner s;
  s.patchHeightE = 40;
  s.assign(vpf_test::noiseImage(100, 100, 6), radii(1, 0));
  eim_ByteImage patch;
  s.patch(patch);
  ASSERT_EQ(40, patch.height());
  int32 lower = 0, upper = 0;
  for (int32 r = 0; r < 40; ++r) {
    for (int32 c = 0; c < 24; ++c) (r < 32 ? upper : lower) += patch.row(r)[c];
  }
  EXPECT_EQ(0, lower);
  EXPECT_GT(upper, 0);
  // Two positions one column apart overlap by 23 x 40: only the stronger
  // stays at 0.5; nothing changes at 1.0; equal activities keep the first.
  const struct {
    float overlap, act0, act1;
    int32 kept, first;
  } cases[] = {{1.0f, 1.0f, 2.0f, 2, 10}, {0.5f, 1.0f, 2.0f, 1, 11}, {0.5f, 3.0f, 3.0f, 1, 10},
               {0.5f, NAN, 2.0f, 1, 11}};  // the search starts from the lowest finite float
  for (const auto& c : cases) {
    ebs_IntArr pos;
    pos.size(2);
    ebs_FloatArr act = vpf_test::floats(2);
    pos[0] = 10, pos[1] = 11, act[0] = c.act0, act[1] = c.act1;
    EXPECT_EQ(c.kept, s.suppressOverlaps(pos, act, c.overlap));
    EXPECT_EQ(c.first, pos[0]);
  }
  const std::string text = formOf(s);
  EXPECT_EQ("vpf_Scanner 1.00\npatch width =   24\npatch height =  40\nmin scale =     1\nmax scale =     6\n"
            "scale step =    1.1\nborder width =  0\nborder height = 0\npre filter = false\nmin width =  -1\n"
            "min height = -1\n",
            text);
  vpf_Scanner back;
  std::string newer = text;
  newer.replace(newer.find("1.00"), 4, "1.01");
  EXPECT_NE(std::string::npos, errorOf([&] { vpf_test::readFrom(back, newer); }).find("newer"));
  std::string changed = text;
  changed.replace(changed.find("false"), 5, "true");
  vpf_test::readFrom(back, changed);
  EXPECT_TRUE(back.preFilterE);
  EXPECT_EQ(40, back.patchHeightE);

  // A read during the scan widens the window at the right edge: the window
  // reads the bit image's words and zeros beyond, never past the words.
  ASSERT_TRUE(s.goTo(s.workWidth() - 24, 0));
  std::string wide = text;
  wide.replace(wide.find("24"), 2, "60");
  vpf_test::readFrom(s, wide);
  std::vector<uint32> expected(60, 0u);
  for (int32 c = 0; c < 24; ++c) expected[static_cast<size_t>(c)] = s.bitWord(0, s.workWidth() - 24 + c);
  const uint32* words = s.columns();
  EXPECT_EQ(expected, std::vector<uint32>(words, words + 60));
  s.patch(patch);
  ASSERT_EQ(60, patch.width());
  for (int32 c = 0; c < 60; ++c) ASSERT_EQ(expected[static_cast<size_t>(c)] & 1 ? 255 : 0, patch.row(0)[c]) << c;
}

// The two image stages on their own: the work image takes the borders as
// they stand, and the bits are built only from a work image made for the
// present scale and borders.
TEST_F(ScannerTest, WorkImageStageComesBeforeTheBits) {
  const eim_ByteImage image = vpf_test::noiseImage(40, 30, 4);
  vpf_Scanner s;
  s.patchWidthE = s.patchHeightE = 8;
  s.assign(image, radii(1, 0));
  EXPECT_EQ(39, s.workWidth());  // 40 columns at scale 1 lose the last one
  EXPECT_EQ(29, s.workHeight());
  s.createBitImage();  // the work image of this scale is there

  s.borderWidthE = 3;
  s.borderHeightE = 2;
  EXPECT_EQ(err("void vpf_Scanner::createBitImage() const:\n work image was not created"),
            errorOf([&] { s.createBitImage(); }));
  EXPECT_EQ(err("void vpf_Scanner::createBitImage() const:\n work image was not created"),
            errorOf([&] { s.setBitParam(radii(2, 0)); }));
  s.createWorkImage();
  s.createBitImage();
  EXPECT_EQ(39 + 6, s.workWidth());
  EXPECT_EQ(29 + 4, s.workHeight());
  EXPECT_EQ(45, s.scanRegion().vecMax.x);
  EXPECT_EQ(33, s.scanRegion().vecMax.y);
  s.setBitParam(radii(2, 0));  // now at the same scale and borders
  EXPECT_EQ(2, s.bitParam().outerRadiusE);

  // Each scale change makes its own work image.
  ASSERT_TRUE(s.nextScale());
  s.createBitImage();
  const int32 width = s.workWidth();
  s.borderHeightE = 32;
  EXPECT_EQ(err("void vpf_Scanner::createWorkImage() const:\n borderHeightE >= 32"),
            errorOf([&] { s.createWorkImage(); }));
  EXPECT_EQ(err("void vpf_Scanner::createWorkImage() const:\n borderHeightE >= 32"),
            errorOf([&] { s.nextScale(); }));
  EXPECT_EQ(err("void vpf_Scanner::createBitImage() const:\n borderHeightE >= 32"),
            errorOf([&] { s.createBitImage(); }));
  EXPECT_EQ(width, s.workWidth());
  // The earlier checks of the bit stage come first.
  s.borderHeightE = 2;
  s.borderWidthE = 0;
  EXPECT_EQ(err("void vpf_Scanner::createBitImage() const:\n outer radius <= inner radius"),
            errorOf([&] { s.setBitParam(radii(1, 1)); }));
  vpf_Scanner fresh;
  fresh.createWorkImage();
  EXPECT_EQ(err("void vpf_Scanner::createBitImage() const:\n scaled image is too small"),
            errorOf([&] { fresh.createBitImage(); }));
}

}  // namespace
