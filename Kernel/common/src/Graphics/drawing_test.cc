// Drawing into bitmaps (exact pixels of lines, rectangles and ovals, clipping,
// block moves, refused depths) and the scaled copies between bitmaps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Graphics/bitmap.h"
#include "Kernel/common/src/Graphics/graphicslib.h"

namespace {

using fa_test::errorOf;

std::vector<std::string>* g_warnings = nullptr;

class DrawingTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { egr_init(); }
  void SetUp() override {
    g_warnings = &warnings;
    previous = ert_setWarningHook([](const char* textA) { g_warnings->push_back(textA); });
  }
  void TearDown() override {
    ert_setWarningHook(previous);
    g_warnings = nullptr;
  }
  std::vector<std::string> warnings;
  ert_HookFPtr previous = nullptr;
};

egr_Bitmap blank(egr_PixelType typeA, int32 wA, int32 hA) {
  egr_Bitmap b;
  b.create(typeA, wA, hA, 2);
  memset(b.data, 0, static_cast<size_t>(b.size()));
  return b;
}

// Rows of '#' (pixel 1) and '.' (pixel 0) of a gray bitmap.
std::string picture(const egr_Bitmap& bA) {
  std::string out;
  for (int32 y = 0; y < bA.height; ++y) {
    for (int32 x = 0; x < bA.width; ++x) out += bA.pixel(x, y) != 0 ? '#' : '.';
    out += '\n';
  }
  return out;
}

std::vector<uint32> rowOf(const egr_Bitmap& bA, int32 yA = 0) {
  std::vector<uint32> out;
  for (int32 x = 0; x < bA.width; ++x) out.push_back(bA.pixel(x, yA));
  return out;
}

TEST_F(DrawingTest, LinesRoundTiesToEvenFromEitherEnd) {
  for (bool reversed : {false, true}) {
    egr_Bitmap b = blank(egr_BYTE_GRAY, 6, 4);
    if (reversed) {
      b.drawLine(4, 2, 0, 0, 1);
    } else {
      b.drawLine(0, 0, 4, 2, 1);
    }
    EXPECT_EQ("##....\n..#...\n...##.\n......\n", picture(b));
  }
  egr_Bitmap d = blank(egr_BYTE_GRAY, 4, 4);
  d.drawLine(0, 3, 3, 0, 1);
  EXPECT_EQ("...#\n..#.\n.#..\n#...\n", picture(d));
  egr_Bitmap steep = blank(egr_BYTE_GRAY, 3, 5);
  steep.drawLine(0, 0, 2, 4, 1);  // y-major: 0.5 rounds to 0, 1.5 to 2
  EXPECT_EQ("#..\n#..\n.#.\n..#\n..#\n", picture(steep));
  egr_Bitmap clipped = blank(egr_BYTE_GRAY, 6, 3);
  clipped.setClip(2, 0, 6, 3);
  clipped.drawLine(-100, 1, 100, 1, 1);
  clipped.drawLine(0, 0, 5, 0, 1);
  EXPECT_EQ("..####\n..####\n......\n", picture(clipped));
}

TEST_F(DrawingTest, OvalsMatchTheirRowInsets) {
  struct Row {
    const char* name;
    bool filled;
    int32 w, h;
    const char* expected;
  } rows[] = {
      {"fill5", true, 5, 5, ".###.\n#####\n#####\n#####\n.###.\n"},
      {"draw5", false, 5, 5, ".###.\n#...#\n#...#\n#...#\n.###.\n"},
      {"draw4", false, 4, 4, ".##.\n#..#\n#..#\n.##.\n"},
      {"fill4x2", true, 4, 2, ".##.\n####\n"},  // the middle row twice, the second time wider
      {"fill1x0", true, 1, 0, "#....\n"},
      {"fillNegative", true, 3, -2, "....\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    egr_Bitmap b = blank(egr_BYTE_GRAY, row.h > 0 ? row.w : (row.h == 0 ? 5 : 4), row.h > 0 ? row.h : 1);
    if (row.filled) {
      b.fillOval(0, 0, row.w, row.h, 1);
    } else {
      b.drawOval(0, 0, row.w, row.h, 1);
    }
    EXPECT_EQ(row.expected, picture(b));
  }
  // A tall oval seen through a small bitmap: the passes above and below are
  // skipped, and the rows drawn are those the whole scan draws.
  egr_Bitmap whole = blank(egr_BYTE_GRAY, 9, 10008);
  whole.drawOval(0, 0, 9, 10008, 1);
  whole.fillOval(2, 0, 5, 10007, 2);
  egr_Bitmap window = blank(egr_BYTE_GRAY, 9, 8);
  for (int32 top : {-5000, -9, -10004, 3}) {
    SCOPED_TRACE(top);
    memset(window.data, 0, static_cast<size_t>(window.size()));
    window.drawOval(0, top, 9, 10008, 1);
    window.fillOval(2, top, 5, 10007, 2);
    for (int32 y = 0; y < 8; ++y) {
      if (y - top >= 0 && y - top < 10008) {
        EXPECT_EQ(rowOf(whole, y - top), rowOf(window, y)) << y;
      } else {
        EXPECT_EQ(std::vector<uint32>(9, 0), rowOf(window, y)) << y;
      }
    }
  }
  // A huge oval ends without walking its billion rows.
  window.fillOval(-1000000000, -1000000000, 2000000008, 2000000008, 1);
  window.drawOval(-1000000000, -1000000000, 2000000008, 2000000009, 1);
}

// Coordinates past 32767 were reduced to 16 bits: a line 65536 rows below
// the bitmap was drawn across row 5, and an oval 65535 pixels wide filled
// its whole top and bottom rows, which touch the bitmap's columns 0 to 9
// only at the oval's middle rows.
TEST_F(DrawingTest, CoordinatesPast32767StayWhereTheyAre) {
  egr_Bitmap line = blank(egr_BYTE_GRAY, 10, 10);
  line.drawLine(0, 65541, 20, 65542, 1);
  line.drawLine(65541, 0, 65542, 20, 1);
  EXPECT_EQ(picture(blank(egr_BYTE_GRAY, 10, 10)), picture(line));
  egr_Bitmap oval = blank(egr_BYTE_GRAY, 10, 10);
  oval.fillOval(0, 0, 65535, 10, 1);
  std::string rows = picture(oval);
  for (int32 y : {0, 1, 2, 3, 6, 7, 8, 9}) EXPECT_EQ("..........", rows.substr(11 * y, 10)) << y;
  EXPECT_EQ("##########", rows.substr(55, 10));
}

TEST_F(DrawingTest, RectanglesAndClipping) {
  egr_Bitmap b = blank(egr_BYTE_GRAY, 6, 4);
  b.drawRect(1, 0, 4, 3, 1);
  EXPECT_EQ(".####.\n.#..#.\n.####.\n......\n", picture(b));
  egr_Bitmap c = blank(egr_BYTE_GRAY, 6, 4);
  c.setClip(2, 0, 5, 4);
  c.drawRect(6, 0, 3, 3, 1);  // wholly right of the clip
  c.drawRect(0, 1, 4, 3, 1);  // left edge clipped away
  EXPECT_EQ("......\n..##..\n...#..\n..##..\n", picture(c));
  // A clip rectangle beyond the bitmap is held to the bitmap.
  egr_Bitmap d = blank(egr_BYTE_GRAY, 3, 2);
  d.setClip(-10, -10, 100, 100);
  d.fillRect(-5, -5, 50, 50, 1);
  d.drawLine(-7, 1, 40, 1, 2);
  d.drawPixel(3, 0, 9);
  EXPECT_EQ("###\n###\n", picture(d));
  EXPECT_EQ(2u, d.pixel(2, 1));
  // A sloped line entering from left of the bitmap steps from the clip
  // rectangle's own edge: (0, 1) and (1, 1), where a start at column 0 would
  // round (1, 2).
  egr_Bitmap e = blank(egr_BYTE_GRAY, 5, 3);
  e.setClip(-1, 0, 5, 3);
  e.drawLine(-2, 1, 4, 2, 1);
  EXPECT_EQ(".....\n##...\n..###\n", picture(e));
  // A clip edge two billion columns (rows) before the bitmap: stepping over
  // each of them took ten seconds and left the running value stuck where
  // the tiny slope no longer moved it, drawing the line 9 rows off; the line
  // meets the bitmap where it passes, along the last row (column).
  struct Far {
    bool xMajor;
    const char* drawn;
  } fars[] = {
      {true, "..........\n..........\n..........\n..........\n..........\n..........\n..........\n..........\n"
             "..........\n##########\n"},
      {false, ".........#\n.........#\n.........#\n.........#\n.........#\n.........#\n.........#\n.........#\n"
              ".........#\n.........#\n"},
  };
  for (const Far& far : fars) {
    egr_Bitmap f = blank(egr_BYTE_GRAY, 10, 10);
    f.setClip(far.xMajor ? INT32_MIN : 0, far.xMajor ? 0 : INT32_MIN, 10, 10);
    if (far.xMajor) {
      f.drawLine(INT32_MIN, 0, 9, 9, 1);
    } else {
      f.drawLine(0, INT32_MIN, 9, 9, 1);
    }
    EXPECT_EQ(far.drawn, picture(f)) << far.xMajor;
  }
  for (egr_PixelType type : {egr_SHORT_565_RGB, egr_LONG_ARGB}) {
    egr_Bitmap w = blank(type, 3, 1);
    w.fillRect(1, 0, 2, 1, 0xDEADBEEF);
    EXPECT_EQ(0u, w.pixel(0, 0));
    EXPECT_EQ(type == egr_LONG_ARGB ? 0xDEADBEEFu : 0xFFFFBEEFu, w.pixel(2, 0));
  }
}

TEST_F(DrawingTest, MovesCopyOverlappingBlocks) {
  egr_Bitmap b = blank(egr_BYTE_GRAY, 12, 12);
  for (int32 y = 0; y < 12; ++y) {
    for (int32 x = 0; x < 12; ++x) b.setPixel(x, y, static_cast<uint32>(y * 12 + x));
  }
  egr_Bitmap down = b;
  down.move(0, 0, 10, 10, 0, 1);
  EXPECT_EQ(b.pixel(3, 0), down.pixel(3, 0));  // vacated row keeps its values
  EXPECT_EQ(b.pixel(3, 4), down.pixel(3, 5));
  EXPECT_EQ(b.pixel(3, 9), down.pixel(3, 10));
  EXPECT_EQ(b.pixel(3, 11), down.pixel(3, 11));
  egr_Bitmap right = b;
  right.move(0, 0, 10, 10, 3, 0);
  EXPECT_EQ(b.pixel(0, 2), right.pixel(3, 2));
  EXPECT_EQ(b.pixel(8, 2), right.pixel(11, 2));
  EXPECT_EQ(b.pixel(1, 2), right.pixel(1, 2));
  egr_Bitmap up = b;
  up.move(2, 2, 100, 100, -2, -2);  // clipped to the bitmap
  EXPECT_EQ(b.pixel(11, 11), up.pixel(9, 9));
  EXPECT_EQ(b.pixel(11, 11), up.pixel(11, 11));
}

// A create refused for its pixel type keeps the new width and height with
// the old buffer and depth; drawing within a clip rectangle as large as the
// new size then wrote past the old buffer. In a child, as unmended.
TEST_F(DrawingTest, ABitmapWhoseRowsExceedItsBufferDrawsNothing) {
  EXPECT_EXIT(
      {
        egr_Bitmap b = blank(egr_BYTE_GRAY, 2, 2);
        errorOf([&] { b.create(static_cast<egr_PixelType>(9), 100, 100, 2); });
        b.setClip(0, 0, 100, 100);
        b.fillRect(0, 0, 100, 100, 1);
        b.drawLine(0, 0, 99, 99, 1);
        b.drawRect(0, 0, 100, 100, 1);
        b.fillOval(0, 0, 100, 100, 1);
        b.drawPixel(99, 99, 1);
        b.move(0, 0, 100, 100, 1, 1);
        exit(b.data[0] == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(DrawingTest, BitMasksOnlyWarn) {
  egr_Bitmap m = blank(egr_BIT_MASK, 9, 3);
  m.drawPixel(0, 0, 1);
  m.drawLine(0, 0, 5, 2, 1);
  m.drawRect(0, 0, 3, 3, 1);
  m.fillRect(0, 0, 3, 3, 1);
  m.drawOval(0, 0, 3, 3, 1);
  m.fillOval(0, 0, 3, 3, 1);
  m.move(0, 0, 3, 3, 1, 1);
  ASSERT_EQ(7u, warnings.size());
  EXPECT_EQ("void egr_Bitmap::drawPixel( int32 xA, int32 yA ): drawing on 1 bit bitmaps not supported", warnings[0]);
  EXPECT_EQ("void egr_Bitmap::move( int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, int32 deltaXA, int32 "
            "deltaYA ): moving on 1 bit bitmaps not supported",
            warnings[6]);
  for (int32 i = 0; i < m.size(); ++i) EXPECT_EQ(0, m.data[i]);
  // drawLine is silent only for a clip rectangle of no width or height;
  // one off the bitmap still meets the depth check.
  m.setClip(20, 0, 30, 3);
  m.drawLine(0, 0, 5, 2, 1);
  m.setClip(4, 0, 4, 3);
  m.drawLine(0, 0, 5, 2, 1);
  ASSERT_EQ(8u, warnings.size());
  EXPECT_EQ("void egr_Bitmap::drawLine( int32 x1A, int32 y1A, int32 x2A, int32 y2A, uint32 fillA ): drawing on 1 bit "
            "bitmaps not supported",
            warnings[7]);
}

// ---- scaled copies -----------------------------------------------------------

egr_Bitmap grayRow(std::initializer_list<uint32> valuesA) {
  egr_Bitmap b = blank(egr_BYTE_GRAY, static_cast<int32>(valuesA.size()), 1);
  int32 x = 0;
  for (uint32 v : valuesA) b.setPixel(x++, 0, v);
  return b;
}

TEST_F(DrawingTest, StretchCopySamplesTheNearestPixel) {
  egr_Bitmap src = grayRow({10, 20, 30, 40});
  egr_Bitmap wide = blank(egr_BYTE_GRAY, 8, 1);
  wide.stretchCopy(0, 0, 8, 1, src, 0, 0, 4, 1);
  EXPECT_EQ((std::vector<uint32>{10, 10, 20, 20, 30, 30, 40, 40}), rowOf(wide));
  egr_Bitmap narrow = blank(egr_BYTE_GRAY, 2, 1);
  narrow.stretchCopy(0, 0, 2, 1, src, 0, 0, 4, 1);
  EXPECT_EQ((std::vector<uint32>{10, 30}), rowOf(narrow));

  egr_Bitmap rgb = blank(egr_LONG_RGB, 2, 1);
  rgb.setPixel(0, 0, 0x00123456);
  egr_Bitmap argb = blank(egr_LONG_ARGB, 4, 2);
  argb.stretchCopy(0, 0, 4, 2, rgb, 0, 0, 2, 1);
  EXPECT_EQ(0xFF123456u, argb.pixel(1, 1));
  argb.setPixel(0, 0, 0x40ABCDEF);
  egr_Bitmap halfArgb = blank(egr_LONG_ARGB, 2, 1);
  halfArgb.stretchCopy(0, 0, 2, 1, argb, 0, 0, 4, 2);
  EXPECT_EQ(0x40ABCDEFu, halfArgb.pixel(0, 0));

  egr_Bitmap mask = blank(egr_BIT_MASK, 16, 1);
  mask.setPixel(5, 0, 1);
  mask.setPixel(7, 0, 1);
  egr_Bitmap maskOut = blank(egr_BIT_MASK, 16, 1);
  maskOut.stretchCopy(11, 0, 3, 1, mask, 5, 0, 3, 1);  // not unscaled: bit masks always sample
  EXPECT_EQ((std::vector<uint32>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0}), rowOf(maskOut));

  egr_Bitmap gray = blank(egr_BYTE_GRAY, 2, 1);
  EXPECT_EQ("ert_Error Cannot convert from egr_LONG_RGB to egr_BYTE_GRAY",
            errorOf([&] { gray.stretchCopy(0, 0, 2, 1, rgb, 0, 0, 1, 1); }));
  EXPECT_EQ("(no error)", errorOf([&] { gray.stretchCopy(0, 0, 0, 1, rgb, 0, 0, 1, 1); }));
}

// A source rectangle of no width or height is still sampled (its first
// column or row, every step 0), so a refused pair of types raises; only a
// source bitmap without pixels has nothing to sample.
TEST_F(DrawingTest, StretchCopyOfAnEmptySourceRectangle) {
  egr_Bitmap noPixels;
  noPixels.create(egr_LONG_RGB, 0, 0, 2);
  struct Row {
    const char* name;
    egr_Bitmap src;
    int32 srcX, srcY, srcWidth, srcHeight;
    const char* error;
    std::vector<uint32> row;  // the 2 x 1 gray destination afterwards
  };
  const Row rows[] = {
      {"refused pair, width 0", blank(egr_LONG_RGB, 2, 1), 0, 0, 0, 1,
       "ert_Error Cannot convert from egr_LONG_RGB to egr_BYTE_GRAY", {0, 0}},
      {"refused pair, source without pixels", noPixels, 0, 0, 2, 1,
       "ert_Error Cannot convert from egr_LONG_RGB to egr_BYTE_GRAY", {0, 0}},
      {"width 0 samples its column", grayRow({10, 20}), 1, 0, 0, 1, "(no error)", {20, 20}},
      {"height 0 samples its row", grayRow({10, 20}), 0, 0, 2, 0, "(no error)", {10, 20}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    egr_Bitmap dst = blank(egr_BYTE_GRAY, 2, 1);
    EXPECT_EQ(row.error, errorOf([&] {
                dst.stretchCopy(0, 0, 2, 1, row.src, row.srcX, row.srcY, row.srcWidth, row.srcHeight);
              }));
    EXPECT_EQ(row.row, rowOf(dst));
  }
}

// A source wider than 32768 columns: the step's column was reduced to 16
// bits, so every column past 32767 wrapped negative and sampled column 0.
// The source is 0 up to column 32767 and 200 beyond; the copy keeps that
// edge where the scale puts it (about column 31948 of 39000).
TEST_F(DrawingTest, ScaledCopiesOfWideSourcesSampleWhereTheStepsFall) {
  for (egr_PixelType type : {egr_BYTE_GRAY, egr_LONG_RGB}) {
    egr_Bitmap src = blank(type, 40000, 1);
    for (int32 x = 32768; x < 40000; ++x) src.setPixel(x, 0, type == egr_BYTE_GRAY ? 200 : 0xC8C8C8);
    for (bool smooth : {false, true}) {
      SCOPED_TRACE(std::to_string(type) + (smooth ? " smooth" : " nearest"));
      egr_Bitmap dst = blank(type, 39000, 1);
      if (smooth) {
        dst.smoothStretchCopy(0, 0, 39000, 1, src, 0, 0, 40000, 1);
      } else {
        dst.stretchCopy(0, 0, 39000, 1, src, 0, 0, 40000, 1);
      }
      EXPECT_EQ(0u, dst.pixel(31000, 0));
      EXPECT_EQ(src.pixel(39999, 0), dst.pixel(33000, 0));
      EXPECT_EQ(src.pixel(39999, 0), dst.pixel(38999, 0));
    }
  }
}

// Two bitmaps left by a create refused for the same invalid pixel type keep
// the new width and height with their old buffers: the unscaled copy between
// them took them for one type and moved 100 bytes a row into 4-byte rows.
TEST_F(DrawingTest, ScaledCopiesBetweenBitmapsOfAnInvalidTypeCopyNothing) {
  EXPECT_EXIT(
      {
        egr_Bitmap dst = blank(egr_BYTE_GRAY, 2, 2);
        egr_Bitmap src = blank(egr_BYTE_GRAY, 2, 2);
        memset(src.data, 7, static_cast<size_t>(src.size()));
        errorOf([&] { dst.create(static_cast<egr_PixelType>(9), 100, 100, 0); });
        errorOf([&] { src.create(static_cast<egr_PixelType>(9), 100, 100, 0); });
        dst.stretchCopy(0, 0, 100, 100, src, 0, 0, 100, 100);
        dst.smoothStretchCopy(0, 0, 100, 100, src, 0, 0, 100, 100);
        exit(dst.data[0] == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(DrawingTest, StretchCopyKeepsToBothBitmaps) {
  egr_Bitmap src = grayRow({1, 2, 3, 4});
  egr_Bitmap dst = blank(egr_BYTE_GRAY, 3, 1);
  dst.stretchCopy(1, 0, 4, 1, src, 0, 0, 4, 1);  // unscaled, trimmed at the right
  EXPECT_EQ((std::vector<uint32>{0, 1, 2}), rowOf(dst));
  dst.stretchCopy(0, 0, 3, 1, src, 2, 0, 9, 1);  // source runs over: trimmed to 2 pixels
  EXPECT_EQ((std::vector<uint32>{3, 3, 4}), rowOf(dst));
  EXPECT_EQ("ert_RangeError void egr_Bitmap::stretchCopy( int32 xA, int32 yA, int32 widthA, int32 heightA, const "
            "egr_Bitmap& srcA, int32 srcXA, int32 srcYA, int32 srcWidthA, int32 srcHeightA ): negative origin (0, 0) "
            "<- (-1, 0)",
            errorOf([&] { dst.stretchCopy(0, 0, 3, 1, src, -1, 0, 2, 1); }));
  EXPECT_NE("(no error)", errorOf([&] { dst.smoothStretchCopy(-2, 0, 3, 1, src, 0, 0, 2, 1); }));
  // A step within 1e-5 of the rectangle's last column rounds past it: the
  // column beyond is read where the source bitmap has one.
  egr_Bitmap far = blank(egr_BYTE_GRAY, 400000, 1);
  far.stretchCopy(0, 0, 400000, 1, grayRow({0, 0, 9}), 0, 0, 2, 1);
  EXPECT_EQ(0u, far.pixel(399000, 0));
  EXPECT_EQ(9u, far.pixel(399999, 0));
  egr_Bitmap self = grayRow({5, 6, 7, 8});
  self.stretchCopy(0, 0, 4, 1, self, 2, 0, 2, 1);
  EXPECT_EQ((std::vector<uint32>{7, 7, 8, 8}), rowOf(self));
}

TEST_F(DrawingTest, SmoothStretchCopyInterpolates) {
  egr_Bitmap src = blank(egr_BYTE_GRAY, 5, 3);
  for (int32 y = 0; y < 3; ++y) {
    for (int32 x = 0; x < 5; ++x) src.setPixel(x, y, static_cast<uint32>(10 * x + 60 * y));
  }
  egr_Bitmap dst = blank(egr_BYTE_GRAY, 9, 5);
  dst.smoothStretchCopy(0, 0, 9, 5, src, 0, 0, 5, 3);
  EXPECT_EQ(0u, dst.pixel(0, 0));
  EXPECT_EQ(40u, dst.pixel(8, 0));  // corners meet corners
  EXPECT_EQ(5u, dst.pixel(1, 0));
  EXPECT_EQ(30u, dst.pixel(0, 1));
  EXPECT_EQ(125u, dst.pixel(7, 3));
  EXPECT_EQ(160u, dst.pixel(8, 4));
  egr_Bitmap column = blank(egr_BYTE_GRAY, 1, 3);
  column.smoothStretchCopy(0, 0, 1, 3, src, 4, 0, 1, 3);  // one column: step 0, reads stay inside
  EXPECT_EQ((std::vector<uint32>{40, 100, 160}),
            (std::vector<uint32>{column.pixel(0, 0), column.pixel(0, 1), column.pixel(0, 2)}));

  egr_Bitmap rgb = blank(egr_LONG_RGB, 2, 2);
  rgb.setPixel(1, 0, 0x000000FF);
  egr_Bitmap out = blank(egr_LONG_RGB, 2, 1);
  out.smoothStretchCopy(0, 0, 2, 1, rgb, 0, 0, 2, 2);
  EXPECT_EQ(0u, out.pixel(0, 0));
  EXPECT_EQ(0x7Fu, out.pixel(1, 0));
  egr_Bitmap one = blank(egr_LONG_RGB, 3, 3);
  one.smoothStretchCopy(0, 0, 3, 3, rgb, 1, 0, 1, 1);  // a 1x1 source: neighbours clamped to it
  EXPECT_EQ(0xFFu, one.pixel(2, 2));
  // Past the last column of the rectangle by rounding, the column beyond
  // takes a weight of -5.7e-6: 100 becomes 99.
  egr_Bitmap rows = blank(egr_LONG_RGB, 3, 2);
  for (int32 y = 0; y < 2; ++y) {
    rows.setPixel(0, y, 0x646464);
    rows.setPixel(1, y, 0x646464);
    rows.setPixel(2, y, 0xFAFAFA);
  }
  egr_Bitmap stretched = blank(egr_LONG_RGB, 400000, 1);
  stretched.smoothStretchCopy(0, 0, 400000, 1, rows, 0, 0, 2, 2);
  EXPECT_EQ(0x646464u, stretched.pixel(399000, 0));
  EXPECT_EQ(0x636363u, stretched.pixel(399492, 0));

  egr_Bitmap s555 = blank(egr_SHORT_555_RGB, 2, 2);
  egr_Bitmap g = blank(egr_BYTE_GRAY, 3, 3);
  EXPECT_EQ("ert_NotImplementedError import( const egr_Bitmap&, egr_PixelType, int32, bool ): conversion of bitmap "
            "from type 'egr_SHORT_555_RGB' to 'egr_BYTE_GRAY' not implemented",
            errorOf([&] { g.smoothStretchCopy(0, 0, 3, 3, s555, 0, 0, 2, 2); }));
}

}  // namespace
