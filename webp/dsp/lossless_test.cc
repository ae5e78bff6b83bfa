#include "webp/dsp/lossless.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "webp/dec/vp8l.h"

TEST(VP8LPredictorsTest, EdgeRules) {
  const uint32_t top[3] = {0x10203040u, 0x50607080u, 0x90a0b0c0u};  // TL, T, TR
  const uint32_t* t = top + 1;
  const uint32_t left = 0x01020304u;
  EXPECT_EQ(VP8LPredictors[0](left, t), 0xff000000u);
  EXPECT_EQ(VP8LPredictors[14](left, t), 0xff000000u);
  EXPECT_EQ(VP8LPredictors[15](left, t), 0xff000000u);
  EXPECT_EQ(VP8LPredictors[1](left, t), left);
  EXPECT_EQ(VP8LPredictors[2](left, t), top[1]);
  EXPECT_EQ(VP8LPredictors[3](left, t), top[2]);
  EXPECT_EQ(VP8LPredictors[4](left, t), top[0]);
  EXPECT_EQ(VP8LAverage2(0x01ff0003u, 0x03010001u), 0x02800002u);  // per-byte floor

  // Select: equal distances give T.
  const uint32_t sel_top[3] = {0x00000000u, 0x00000010u, 0};
  EXPECT_EQ(VP8LPredictors[11](0x00001000u, sel_top + 1), 0x00000010u);
  EXPECT_EQ(VP8LPredictors[11](0x00002000u, sel_top + 1), 0x00002000u);  // L further from TL
  // Predictor 13: a = 10, c = 13 gives 9; a = 10, c = 7 gives 11 (per channel).
  const uint32_t half_top[3] = {0x0d0d0d07u, 0x0a0a0a0au, 0};
  EXPECT_EQ(VP8LPredictors[13](0x0a0a0a0au, half_top + 1), 0x0909090bu);
  // Predictor 12 clamps per channel.
  const uint32_t full_top[3] = {0x00ff0010u, 0xf0000020u, 0};
  EXPECT_EQ(VP8LPredictors[12](0x20000030u, full_top + 1), 0xff000040u);
}

TEST(VP8LInverseTransformTest, CrossColourDeltaAndPackedPalette) {
  EXPECT_EQ(VP8LColorTransformDelta(static_cast<int8_t>(0x80), static_cast<int8_t>(0xff)), 4);

  // Palette of 2 colours: 8 pixels per input byte; a 9-pixel row takes two
  // input pixels, the second contributing one index.
  uint32_t map[2] = {0x11223344u, 0xaabbccddu};
  VP8LTransform t = {COLOR_INDEXING_TRANSFORM, 3, 9, 1, map};
  const uint32_t in[2] = {0b10110010u << 8, 1u << 8};
  std::vector<uint32_t> out(9);
  VP8LInverseTransform(&t, 0, 1, in, out.data());
  const int expected[9] = {0, 1, 0, 0, 1, 1, 0, 1, 1};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i], map[expected[i]]) << i;
  // The same in place: the packed input is moved out of the way first.
  std::vector<uint32_t> inplace(9, 0);
  inplace[0] = in[0];
  inplace[1] = in[1];
  VP8LInverseTransform(&t, 0, 1, inplace.data(), inplace.data());
  EXPECT_EQ(inplace, out);
  // And on bytes for alpha.
  const uint8_t bytes[2] = {0b10110010, 1};
  uint8_t alpha[9];
  VP8LColorIndexInverseTransformAlpha(&t, 0, 1, bytes, alpha);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(alpha[i], expected[i] ? 0xcc : 0x33) << i;
}

TEST(VP8LInverseTransformTest, PredictorBatchesKeepTheTopRow) {
  // A 1-pixel-wide image: every row is predicted from the pixel above; the
  // batch that ends the image does not touch the top row.
  uint32_t modes[1] = {0xff000000u | (5u << 8)};
  VP8LTransform t = {PREDICTOR_TRANSFORM, 2, 1, 3, modes};
  uint32_t buf[4] = {0xdeadbeefu, 0x01010101u, 0x01010101u, 0x01010101u};
  uint32_t* rows = buf + 1;  // buf[0] is the top row
  VP8LInverseTransform(&t, 0, 2, rows, rows);
  EXPECT_EQ(rows[0], 0x00010101u);  // + black on the first pixel
  EXPECT_EQ(rows[1], 0x01020202u);
  EXPECT_EQ(buf[0], rows[1]);  // the batch's last row became the top row
  rows[0] = 0x01010101u;
  buf[0] = 0x12345678u;
  VP8LInverseTransform(&t, 2, 3, rows, rows);
  EXPECT_EQ(rows[0], 0x13355779u);
  EXPECT_EQ(buf[0], 0x12345678u);
}

// A transform whose width is at the end of its type, run over an empty batch
// of rows: the tile count per row stays defined (it overflowed an int before
// its shift). In a child each, so a sanitizer report ends only it.
TEST(VP8LInverseTransformDeathTest, TileCountOfTheWidestTransformStaysDefined) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const VP8LImageTransformType type : {PREDICTOR_TRANSFORM, CROSS_COLOR_TRANSFORM}) {
    SCOPED_TRACE(type);
    EXPECT_EXIT(
        {
          uint32_t tiles[1] = {0};
          VP8LTransform t = {};
          t.type = type;
          t.bits = 2;
          t.xsize = INT32_MAX;
          t.ysize = 4;  // the batch ends the image: no top row to keep
          t.data = tiles;
          uint32_t pixels[1] = {0};
          VP8LInverseTransform(&t, 4, 4, pixels, pixels);
          std::exit(pixels[0] == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

// Batches of no rows, batches that end before they start and batches from a
// row above the image touch no pixel: an empty batch at the top undid the
// first row it was not given, a reversed predictor batch copied rows from
// before the batch into the top row, a reversed in-place palette expansion
// moved a wrapped byte count, and row -1 read tiles before the sub-image. In
// a child each, as some crashed.
struct EmptyBatchCase {
  const char* name;
  VP8LImageTransformType type;
  int bits, row_start, row_end;
};

bool BatchLeavesPixels(const EmptyBatchCase& c) {
  uint32_t data[16];  // tile modes, factors or palette: each of them changes pixels
  for (uint32_t& d : data) d = 0x00808080u;
  VP8LTransform t = {};
  t.type = c.type;
  t.bits = c.bits;
  t.xsize = 4;
  t.ysize = 4;
  t.data = data;
  std::vector<uint32_t> pixels(64);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0x01020304u * static_cast<uint32_t>(i + 1);
  const std::vector<uint32_t> before = pixels;
  uint32_t* const out = pixels.data() + 16;  // rows, with a top row before them
  VP8LInverseTransform(&t, c.row_start, c.row_end, out, out);
  return pixels == before;
}

TEST(VP8LInverseTransformDeathTest, EmptyAndReversedBatchesTouchNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const EmptyBatchCase cases[] = {
      {"predictor, no rows at the top", PREDICTOR_TRANSFORM, 2, 0, 0},
      {"predictor, reversed", PREDICTOR_TRANSFORM, 2, 2, 1},
      {"palette in place, reversed", COLOR_INDEXING_TRANSFORM, 1, 2, 1},
      {"predictor, from row -1", PREDICTOR_TRANSFORM, 2, -1, 1},
      {"cross colour, from row -1", CROSS_COLOR_TRANSFORM, 2, -1, 1},
  };
  for (const EmptyBatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(std::exit(BatchLeavesPixels(c) ? 0 : 1), testing::ExitedWithCode(0), "");
  }
}
