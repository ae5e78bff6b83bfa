// Portable row kernels against hand-worked values: the bytes every tier must
// reproduce.
#include "yuv/row.h"

#include <sys/mman.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "yuv/test_util.h"

namespace yuv {
namespace {

using Bytes = std::vector<uint8_t>;

// Arguments follow memory order, blue first, so pure red is written Argb(0, 0, 255, 255).
Bytes Argb(uint8_t b, uint8_t g, uint8_t r, uint8_t a) { return {b, g, r, a}; }

// Widening repeats a field's top bits in the vacated low bits, so that 0 stays 0 and full scale
// reaches 255. A 5-bit v becomes (v << 3) | (v >> 2), a 6-bit v becomes (v << 2) | (v >> 4) and a
// 4-bit v becomes v * 17.
TEST(PackedRows, SixteenBitFieldsWidenByReplication) {
  struct Case {
    const char* name;
    void (*row)(const uint8_t*, uint8_t*, int);
    uint16_t word;
    Bytes expected;
  };
  // The word 0x0821 holds 1 in each field and separates the widths: 5-bit blue and red give 8,
  // 6-bit green gives 4. In 0x1234 the nibbles from the top are A 1, R 2, G 3, B 4, hence 17, 34,
  // 51, 68. The 1555 alpha bit expands to 0 or 255.
  const Case cases[] = {
      {"565 white", RGB565ToARGBRow, 0xFFFF, Argb(255, 255, 255, 255)},
      {"565 red", RGB565ToARGBRow, 0xF800, Argb(0, 0, 255, 255)},
      {"565 green", RGB565ToARGBRow, 0x07E0, Argb(0, 255, 0, 255)},
      {"565 ones", RGB565ToARGBRow, 0x0821, Argb(8, 4, 8, 255)},
      {"1555 no alpha", ARGB1555ToARGBRow, 0x7FFF, Argb(255, 255, 255, 0)},
      {"1555 alpha", ARGB1555ToARGBRow, 0x8000, Argb(0, 0, 0, 255)},
      {"4444", ARGB4444ToARGBRow, 0x1234, Argb(68, 51, 34, 17)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The word is split by hand, low byte first, so the input bytes are the same whatever the
    // host's byte order.
    const uint8_t src[2] = {static_cast<uint8_t>(c.word),
                            static_cast<uint8_t>(c.word >> 8)};
    Bytes dst(4);
    c.row(src, dst.data(), 1);
    EXPECT_EQ(dst, c.expected);
  }
}

TEST(PackedRows, PackingTruncatesAndWritesOnlyItsPixels) {
  // 0x87 >> 3 = 16, widened back to 132.
  const Bytes px = {0x87, 0x40, 0x80, 0xFF, 0x12, 0x34, 0x56, 0x78,
                    0x87, 0x40, 0x80, 0x7F};
  // The 0xEE fill is a sentinel: three 16-bit pixels cover bytes 0 to 5, so byte 6 must still hold
  // it.
  Bytes out(8, 0xEE);
  ARGBToRGB565Row(px.data(), out.data(), 3);
  EXPECT_EQ(out[6], 0xEE) << "3 pixels write exactly 6 bytes";
  Bytes back(12);
  RGB565ToARGBRow(out.data(), back.data(), 3);
  EXPECT_EQ(back[0], 0x84);

  // Starts at the second pixel, 0x12 0x34 0x56 0x78. The high nibbles 1, 3, 5, 7 are kept for B,
  // G, R, A, and with alpha at the top of the word they read 0x7531.
  ARGBToARGB4444Row(px.data() + 4, out.data(), 1);
  EXPECT_EQ(out[0] | (out[1] << 8), 0x7531);
  // The 1555 alpha is bit 15, the top bit of a pixel's second byte, so out[1] belongs to pixel 0
  // and out[5] to pixel 2. Alpha 127 has its own top bit clear and packs to 0.
  ARGBToARGB1555Row(px.data(), out.data(), 3);
  EXPECT_EQ(out[1] >> 7, 1);  // alpha 255
  EXPECT_EQ(out[5] >> 7, 0);  // alpha 127
}

TEST(PackedRows, ShuffleBayerAndAlpha) {
  const Bytes px = {1, 2, 3, 4, 11, 12, 13, 14, 21, 22, 23, 24,
                    31, 32, 33, 34, 41, 42, 43, 44};
  Bytes out(20);
  const uint8_t reverse[4] = {3, 2, 1, 0};
  // Entry i of the shuffle table names the source byte that lands in destination byte i.
  ARGBShuffleRow(px.data(), out.data(), reverse, 1);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{4, 3, 2, 1}));
  Bytes in_place = px;
  // With source and destination the same, a pixel's four bytes must be read before the first is
  // stored. The last pixel shows it: byte 19 must become 41, but byte-by-byte copying would
  // already have overwritten byte 16 with 44.
  ARGBShuffleRow(in_place.data(), in_place.data(), reverse, 5);
  EXPECT_EQ(in_place[19], 41);

  // The selector's two low bytes are offsets from the start of a pixel pair: the low one serves
  // even pixels, the next one odd pixels. Offset 5 is therefore green of the second pixel, 12 and
  // then 32. Width 5 ends on an even pixel, which takes offset 0 and gives 41.
  ARGBToBayerRow(px.data(), out.data(), 0x0500, 5);  // index0 0, index1 5
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 5), (Bytes{1, 12, 21, 32, 41}));
  // The result is green for each of the five pixels although the selector is 0, which in the
  // general row would pick the blue of the even pixels.
  ARGBToBayerGGRow(px.data(), out.data(), 0, 5);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 5), (Bytes{2, 12, 22, 32, 42}));

  // The fill of 9 stands in for existing colour: the two alpha rows may change bytes 3 and 7 and
  // must leave the other six alone.
  Bytes dst(8, 9);
  ARGBCopyAlphaRow(px.data(), dst.data(), 2);
  EXPECT_EQ(dst, (Bytes{9, 9, 9, 4, 9, 9, 9, 14}));
  const uint8_t gray[2] = {100, 200};
  ARGBCopyYToAlphaRow(gray, dst.data(), 2);
  EXPECT_EQ(dst, (Bytes{9, 9, 9, 100, 9, 9, 9, 200}));
}

// Plain Y, U, V use the studio range, so black to white is 16 to 235; the J variants use the full
// range, 0 to 255. Neutral colours give chroma 128 in both.
TEST(LumaChromaRows, PrimaryColours) {
  struct Case {
    const char* name;
    Bytes pixel;
    int y, u, v, yj, uj, vj;
  };
  const Case cases[] = {
      {"white", Argb(255, 255, 255, 255), 235, 128, 128, 255, 128, 128},
      {"black", Argb(0, 0, 0, 255), 16, 128, 128, 0, 128, 128},
      {"blue", Argb(255, 0, 0, 255), 41, 240, 110, 30, 255, 108},
      {"red", Argb(0, 0, 255, 255), 82, 90, 240, 76, 85, 255},
      {"green", Argb(0, 255, 0, 255), 144, 54, 34, 149, 44, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t y, u, v, yj, uj, vj;
    ARGBToYRow(c.pixel.data(), &y, 1);
    // Width 1 takes the odd-column path, and stride 0 makes the second row the same row. The
    // average is then the pixel itself, so the expected values are those of one colour.
    ARGBToUVRow(c.pixel.data(), 0, &u, &v, 1);
    ARGBToYJRow(c.pixel.data(), &yj, 1);
    ARGBToUVJRow(c.pixel.data(), 0, &uj, &vj, 1);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(u, c.u);
    EXPECT_EQ(v, c.v);
    EXPECT_EQ(yj, c.yj);
    EXPECT_EQ(uj, c.uj);
    EXPECT_EQ(vj, c.vj);
  }
}

TEST(LumaChromaRows, ByteOrdersGiveTheSameLumaAndChroma) {
  // One pixel (B 10, G 120, R 230) in each 4- and 3-byte layout.
  const Bytes argb = {10, 120, 230, 255}, bgra = {255, 230, 120, 10},
              abgr = {230, 120, 10, 255}, rgba = {255, 10, 120, 230},
              rgb24 = {10, 120, 230}, raw = {230, 120, 10};
  // Slot 0 holds the ARGB result and slots 1 to 5 the other layouts, so the loop below compares
  // them with slot 0 rather than with literal values.
  uint8_t y[6], u[6], v[6];
  ARGBToYRow(argb.data(), &y[0], 1);
  BGRAToYRow(bgra.data(), &y[1], 1);
  ABGRToYRow(abgr.data(), &y[2], 1);
  RGBAToYRow(rgba.data(), &y[3], 1);
  RGB24ToYRow(rgb24.data(), &y[4], 1);
  RAWToYRow(raw.data(), &y[5], 1);
  ARGBToUVRow(argb.data(), 0, &u[0], &v[0], 1);
  BGRAToUVRow(bgra.data(), 0, &u[1], &v[1], 1);
  ABGRToUVRow(abgr.data(), 0, &u[2], &v[2], 1);
  RGBAToUVRow(rgba.data(), 0, &u[3], &v[3], 1);
  RGB24ToUVRow(rgb24.data(), 0, &u[4], &v[4], 1);
  RAWToUVRow(raw.data(), 0, &u[5], &v[5], 1);
  for (int i = 1; i < 6; ++i) {
    EXPECT_EQ(y[i], y[0]) << i;
    EXPECT_EQ(u[i], u[0]) << i;
    EXPECT_EQ(v[i], v[0]) << i;
  }
}

TEST(LumaChromaRows, AveragesTruncateOrRoundByKind) {
  // 2x2 block with B 0, 1 / 1, 1: truncated average 0, rounded average 1.
  const Bytes rows = {0, 0, 0, 255, 1, 0, 0, 255, 1, 0, 0, 255, 1, 0, 0, 255};
  uint8_t u, v, uj, vj, u0, v0, uj0, vj0;
  // Stride 8 is two 4-byte pixels, which makes the 16 bytes a 2x2 block. The references further
  // down come from single pixels passed with width 1 and stride 0.
  ARGBToUVRow(rows.data(), 8, &u, &v, 2);
  ARGBToUVJRow(rows.data(), 8, &uj, &vj, 2);
  const Bytes zero = {0, 0, 0, 255}, one = {1, 0, 0, 255};
  ARGBToUVRow(zero.data(), 0, &u0, &v0, 1);
  ARGBToUVJRow(one.data(), 0, &uj0, &vj0, 1);
  EXPECT_EQ(u, u0);
  EXPECT_EQ(uj, uj0);

  // Width 5 writes 3 bytes, the third from the 2x1 column of pixel 4.
  Bytes five(40);
  // Two rows of five pixels, 20 bytes apart. The multiples of 7 wrap at 256, which gives varied
  // bytes without a table.
  for (size_t i = 0; i < five.size(); ++i) five[i] = static_cast<uint8_t>(i * 7);
  Bytes us(4, 0xEE), vs(4, 0xEE);
  ARGBToUVRow(five.data(), 20, us.data(), vs.data(), 5);
  EXPECT_EQ(us[3], 0xEE);
  EXPECT_EQ(vs[3], 0xEE);

  // ARGBToUV411Row with width 7: pixels 0-3, then 4-6 divided by 3.
  Bytes seven(28, 0);
  // Blue alone varies, 0, 30, up to 180, so an average over the wrong pixels or with the wrong
  // divisor shows in U.
  for (int x = 0; x < 7; ++x) seven[4 * x] = static_cast<uint8_t>(30 * x);
  uint8_t u411[3] = {0xEE, 0xEE, 0xEE}, v411[3];
  ARGBToUV411Row(seven.data(), u411, v411, 7);
  const Bytes avg0 = {static_cast<uint8_t>((0 + 30 + 60 + 90) >> 2), 0, 0, 255};
  const Bytes avg1 = {static_cast<uint8_t>((120 + 150 + 180) / 3), 0, 0, 255};
  uint8_t e0, e1, ev;
  // The 4:4:4 row converts a pixel without averaging, so feeding it the hand-made averages 45 and
  // 150 yields the U values expected from the two groups. Seven pixels make two samples, and the
  // third byte keeps its sentinel.
  ARGBToUV444Row(avg0.data(), &e0, &ev, 1);
  ARGBToUV444Row(avg1.data(), &e1, &ev, 1);
  EXPECT_EQ(u411[0], e0);
  EXPECT_EQ(u411[1], e1);
  EXPECT_EQ(u411[2], 0xEE);
}

// The direct 16-bit luma row must match the two-step path byte for byte: widen to ARGB, then take
// Y. Any difference in how fields are widened before weighting would break the equality.
TEST(LumaChromaRows, SixteenBitLumaWidensFirst) {
  struct Case {
    const char* name;
    void (*luma)(const uint8_t*, uint8_t*, int);
    void (*widen)(const uint8_t*, uint8_t*, int);
  };
  const Case cases[] = {
      {"565", RGB565ToYRow, RGB565ToARGBRow},
      {"1555", ARGB1555ToYRow, ARGB1555ToARGBRow},
      {"4444", ARGB4444ToYRow, ARGB4444ToARGBRow},
  };
  Bytes words(2 * 256);
  // Because 97 is odd, i * 97 modulo 256 visits each low-byte value once, while the high byte
  // counts up. The 256 words therefore cover each value of both bytes, though not each pairing.
  for (int i = 0; i < 256; ++i) {
    words[2 * i] = static_cast<uint8_t>(i * 97);
    words[2 * i + 1] = static_cast<uint8_t>(i);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes direct(256), argb(4 * 256), via_argb(256);
    c.luma(words.data(), direct.data(), 256);
    c.widen(words.data(), argb.data(), 256);
    ARGBToYRow(argb.data(), via_argb.data(), 256);
    EXPECT_EQ(direct, via_argb);
  }
}

// The fields of a block are added first and the sum is widened as one number. For RGB565 white,
// four 5-bit fields give 4 * 31 = 124, seven bits, widened to 249; four greens give 4 * 63 = 252,
// already eight bits. The odd column adds two samples: 62 becomes 251 and 126 becomes 253.
TEST(LumaChromaRows, SixteenBitChromaSumsBeforeWidening) {
  struct Case {
    const char* name;
    void (*row)(const uint8_t*, int, uint8_t*, uint8_t*, int);
    uint16_t white;
    int u_block, u_odd;
  };
  // White RGB565 widens to B 249, G 252, R 249 (U = V = 127); the odd column
  // to 251, 253, 251 (127). ARGB1555 and ARGB4444 whites give 128.
  const Case cases[] = {
      {"565", RGB565ToUVRow, 0xFFFF, 127, 127},
      {"1555", ARGB1555ToUVRow, 0xFFFF, 128, 128},
      {"4444", ARGB4444ToUVRow, 0xFFFF, 128, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t row[6];
    for (int i = 0; i < 3; ++i) {
      row[2 * i] = static_cast<uint8_t>(c.white);
      row[2 * i + 1] = static_cast<uint8_t>(c.white >> 8);
    }
    uint8_t u[2], v[2];
    // Width 3 gives one full block and one odd column, and stride 0 counts the row twice, as its
    // own second row.
    c.row(row, 0, u, v, 3);
    EXPECT_EQ(u[0], c.u_block);
    EXPECT_EQ(v[0], c.u_block);
    EXPECT_EQ(u[1], c.u_odd);
    EXPECT_EQ(v[1], c.u_odd);
  }
}

TEST(YuvLayoutRows, PackedAndInterleaved) {
  // The same four bytes are read both ways: as Y U Y V the luma is 16 and 235, as U Y V Y it is
  // 100 and 200.
  const Bytes group = {16, 100, 235, 200};
  uint8_t y[2], u, v;
  YUY2ToYRow(group.data(), y, 2);
  YUY2ToUV422Row(group.data(), &u, &v, 2);
  EXPECT_EQ((Bytes{y[0], y[1], u, v}), (Bytes{16, 235, 100, 200}));
  UYVYToYRow(group.data(), y, 2);
  UYVYToUV422Row(group.data(), &u, &v, 2);
  EXPECT_EQ((Bytes{y[0], y[1], u, v}), (Bytes{100, 200, 16, 235}));

  const Bytes two = {10, 11, 12, 13, 14, 15, 16, 17};
  uint8_t y3[3];
  // An odd width still takes luma from every second byte, so the third pixel is byte 4, value 14,
  // and no fourth luma is written.
  YUY2ToYRow(two.data(), y3, 3);
  EXPECT_EQ((Bytes{y3[0], y3[1], y3[2]}), (Bytes{10, 12, 14}));

  const Bytes rows = {0, 1, 0, 1, 0, 2, 0, 1};  // U 1 then 2; V 1 then 1
  // Stride 4 makes the second half the next row. The vertical average rounds up: U is (1 + 2 + 1)
  // >> 1 = 2.
  YUY2ToUVRow(rows.data(), 4, &u, &v, 2);
  EXPECT_EQ(u, 2);
  EXPECT_EQ(v, 1);

  const uint8_t ys[3] = {10, 20, 30}, us[2] = {1, 2}, vs[2] = {3, 4};
  Bytes out(8);
  // Width 3 still writes two whole groups, 8 bytes. The missing fourth luma is a repeat of the
  // last one, so 30 appears twice, and the destination must have room for it.
  I422ToYUY2Row(ys, us, vs, out.data(), 3);
  EXPECT_EQ(out, (Bytes{10, 1, 20, 3, 30, 2, 30, 4}));
  I422ToUYVYRow(ys, us, vs, out.data(), 3);
  EXPECT_EQ(out, (Bytes{1, 10, 3, 20, 2, 30, 4, 30}));

  uint8_t merged[4];
  MergeUVRow(vs, us, merged, 2);  // V first gives NV21 order
  EXPECT_EQ(Bytes(merged, merged + 4), (Bytes{3, 1, 4, 2}));
  uint8_t su[2], sv[2];
  // Splitting sends the first byte of each pair to the first output, so with V-first input su
  // receives the V values 3 and 4.
  SplitUVRow(merged, su, sv, 2);
  EXPECT_EQ((Bytes{su[0], su[1], sv[0], sv[1]}), (Bytes{3, 4, 1, 2}));

  const uint8_t half[2] = {0, 255};
  uint8_t h;
  // Stride 1 makes the two bytes two rows of one pixel; (0 + 255 + 1) >> 1 = 128 shows the average
  // rounds up.
  HalfRow(half, 1, &h, 1);
  EXPECT_EQ(h, 128);
}

TEST(YuvToRgbRows, YuvPixelValues) {
  struct Case {
    uint8_t y, u, v, b, g, r;
  };
  // Luma 16 is black and anything lower clamps to 0. Studio white 235 reaches 253, not 255, while
  // luma 255 overshoots and clamps. The rows with strong chroma push channels past both ends.
  const Case cases[] = {
      {16, 128, 128, 0, 0, 0},      {235, 128, 128, 253, 253, 253},
      {128, 128, 128, 129, 129, 129}, {255, 128, 128, 255, 255, 255},
      {10, 128, 128, 0, 0, 0},      {82, 90, 240, 0, 0, 254},
      {128, 0, 255, 0, 76, 255},    {128, 255, 0, 255, 183, 0},
  };
  for (const Case& c : cases) {
    // The casts to int make the trace print numbers; a uint8_t would be streamed as a character.
    SCOPED_TRACE(::testing::Message() << int{c.y} << "," << int{c.u} << ","
                                      << int{c.v});
    uint8_t b, g, r;
    YuvPixel(c.y, c.u, c.v, &b, &g, &r);
    EXPECT_EQ((Bytes{b, g, r}), (Bytes{c.b, c.g, c.r}));
  }
}

TEST(YuvToRgbRows, SixteenBitStores) {
  struct Case {
    const char* name;
    void (*row)(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, int);
    uint8_t y, u, v;
    uint16_t word;
  };
  // The words are the colours of YuvPixelValues, truncated to their fields. 128, 255, 0 gives B
  // 255, G 183, R 0, so 31 | (45 << 5) = 0x05BF. Red 254 fills its field in each format, and the
  // 1555 and 4444 words also carry full alpha: 0x7C00 becomes 0xFC00, 0x0F00 becomes 0xFF00.
  const Case cases[] = {
      {"565 blueish", I422ToRGB565Row, 128, 255, 0, 0x05BF},
      {"565 red", I422ToRGB565Row, 82, 90, 240, 0xF800},
      {"1555 red", I422ToARGB1555Row, 82, 90, 240, 0xFC00},
      {"4444 red", I422ToARGB4444Row, 82, 90, 240, 0xFF00},
      {"565 orange", I422ToRGB565Row, 128, 0, 255, 0xFA60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint8_t ys[3] = {c.y, c.y, c.y}, us[2] = {c.u, c.u},
                  vs[2] = {c.v, c.v};
    Bytes out(8, 0xEE);
    c.row(ys, us, vs, out.data(), 3);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(out[2 * i] | (out[2 * i + 1] << 8), c.word) << i;
    EXPECT_EQ(out[6], 0xEE) << "odd width writes one 16-bit word last";
  }
}

TEST(YuvToRgbRows, ChromaSharingByLayout) {
  // Chroma sample k distinguished by V (red channel); Y fixed.
  const uint8_t y[8] = {128, 128, 128, 128, 128, 128, 128, 128};
  const uint8_t u[8] = {128, 128, 128, 128, 128, 128, 128, 128};
  const uint8_t v[8] = {60, 120, 180, 240, 250, 250, 250, 250};
  auto red = [](const Bytes& argb, int x) { return argb[4 * x + 2]; };
  // The expected red comes from YuvPixel itself, so this test checks which chroma sample a pixel
  // uses and leaves the colour arithmetic to YuvPixelValues.
  auto red_of = [&](uint8_t vv) {
    uint8_t b, g, r;
    YuvPixel(128, 128, vv, &b, &g, &r);
    return r;
  };
  Bytes out(32);
  // Width 7 ends inside a group for 4:1:1 and 4:2:2. Pixel 6 must use V sample 6 / 4 = 1, then 6 /
  // 2 = 3, and in 4:4:4 its own sample 6.
  I411ToARGBRow(y, u, v, out.data(), 7);
  for (int x = 0; x < 7; ++x) EXPECT_EQ(red(out, x), red_of(v[x / 4])) << x;
  I422ToARGBRow(y, u, v, out.data(), 7);
  for (int x = 0; x < 7; ++x) EXPECT_EQ(red(out, x), red_of(v[x / 2])) << x;
  I444ToARGBRow(y, u, v, out.data(), 7);
  for (int x = 0; x < 7; ++x) EXPECT_EQ(red(out, x), red_of(v[x])) << x;

  // NV12 and NV21 read the same bytes with U and V exchanged.
  const uint8_t uv[4] = {40, 200, 90, 160};
  // In V-first order the bytes 40, 200, 90, 160 mean V 40 and 90, U 200 and 160; the planar row
  // gets those as separate planes.
  const uint8_t vu_as_u[2] = {200, 160}, vu_as_v[2] = {40, 90};
  Bytes nv21(12), i422(12);
  NV21ToARGBRow(y, uv, nv21.data(), 3);
  I422ToARGBRow(y, vu_as_u, vu_as_v, i422.data(), 3);
  EXPECT_EQ(nv21, i422);

  // YUY2 width 3: the third pixel reads Y at 4, U at 5, V at 7.
  const uint8_t yuy2[8] = {50, 60, 70, 80, 90, 100, 110, 120};
  const uint8_t py[3] = {50, 70, 90}, pu[2] = {60, 100}, pv[2] = {80, 120};
  Bytes from_yuy2(12), from_planes(12);
  YUY2ToARGBRow(yuy2, from_yuy2.data(), 3);
  I422ToARGBRow(py, pu, pv, from_planes.data(), 3);
  EXPECT_EQ(from_yuy2, from_planes);
}

// Both rows make gray with alpha 255. YToARGBRow stretches studio luma, so 16 becomes 0 and 235
// becomes 253 as in YuvPixelValues, while I400ToARGBRow copies the byte unchanged.
TEST(YuvToRgbRows, LumaOnlyAndGray) {
  const uint8_t y[3] = {16, 235, 255};
  Bytes out(12);
  YToARGBRow(y, out.data(), 3);
  EXPECT_EQ(out, (Bytes{0, 0, 0, 255, 253, 253, 253, 255, 255, 255, 255, 255}));
  I400ToARGBRow(y, out.data(), 3);
  EXPECT_EQ(out, (Bytes{16, 16, 16, 255, 235, 235, 235, 255, 255, 255, 255, 255}));
}

TEST(ByteRows, InterpolateCopyAndSet) {
  struct Case {
    int fraction;
    uint8_t a, b, expected;
  };
  // The fraction is the second row's weight in 256ths: (200 * 192 + 100 * 64) >> 8 = 175. Exactly
  // 128 is a rounding average, so 10 and 13 give 12. Other fractions truncate: at 129 the sum is
  // 2947, and 2947 >> 8 = 11.
  const Case cases[] = {{64, 200, 100, 175}, {128, 10, 13, 12},
                        {127, 10, 13, 11},   {129, 10, 13, 11},
                        {128, 0, 1, 1},      {127, 0, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fraction);
    const uint8_t rows[2] = {c.a, c.b};
    uint8_t out = 0;
    InterpolateRow(&out, rows, 1, 1, c.fraction);
    EXPECT_EQ(out, c.expected);
  }
  // Fraction 0 never reads row 1 (ASan would report the huge stride).
  const uint8_t row0[3] = {1, 2, 3};
  uint8_t out[3];
  InterpolateRow(out, row0, std::numeric_limits<int>::max(), 3, 0);
  EXPECT_EQ(Bytes(out, out + 3), (Bytes{1, 2, 3}));

  Bytes fill(6, 0);
  // The count is in bytes and need not be a multiple of 4: five are set and the sixth stays 0. A
  // count of 0 leaves the buffer as it was.
  SetRow(fill.data(), 0x7F7F7F7F, 5);
  EXPECT_EQ(fill, (Bytes{0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0}));
  SetRow(fill.data(), 0, 0);
  EXPECT_EQ(fill[0], 0x7F);
}

TEST(ColourRows, GraySepiaMatrix) {
  Bytes px = {255, 255, 255, 9, 255, 0, 0, 7, 0, 0, 255, 128, 0, 255, 0, 1};
  Bytes gray(16);
  // The gray levels equal the full-range YJ values in PrimaryColours: 255, 30, 76 and 149. Alpha
  // passes through.
  ARGBGrayRow(px.data(), gray.data(), 4);
  EXPECT_EQ(gray, (Bytes{255, 255, 255, 9, 30, 30, 30, 7, 76, 76, 76, 128,
                         149, 149, 149, 1}));

  Bytes sepia = {255, 255, 255, 3, 128, 128, 128, 4};
  // Works in place and keeps alpha. Gray 128 gives 120, 155, 172; scaled to white, blue is 255 *
  // 120 / 128 = 239, while green, 308, and red exceed 255 and clamp.
  ARGBSepiaRow(sepia.data(), 2);
  EXPECT_EQ(sepia, (Bytes{239, 255, 255, 3, 120, 155, 172, 4}));

  // A coefficient of 64 stands for 1.0, and each group of four builds one output channel from B,
  // G, R, A. The last group makes alpha, so alpha survives here because the matrix says so.
  const int8_t identity[16] = {64, 0, 0, 0, 0, 64, 0, 0, 0, 0, 64, 0, 0, 0, 0, 64};
  Bytes copy(16);
  ARGBColorMatrixRow(px.data(), copy.data(), identity, 4);
  EXPECT_EQ(copy, px);
  // The first group gives blue = -(255 + 255) = -510 for the white pixel.
  const int8_t negative[16] = {-64, -64, 0, 0, 0, 64, 0, 0,
                               0, 0, 64, 0, 0, 0, 0, 64};
  ARGBColorMatrixRow(px.data(), copy.data(), negative, 1);
  EXPECT_EQ(copy[0], 0) << "a negative sum clamps to 0, never wraps";
}

TEST(ColourRows, TablesQuantizeShadeLuma) {
  Bytes table(1024);
  // A table entry is four bytes, one per channel, so value v of a channel sits at 4 * v + channel.
  // With this fill it maps to 255 - v: 10 becomes 245. The RGB variant leaves alpha at 30, the
  // ARGB variant maps it to 225.
  for (int i = 0; i < 1024; ++i) table[i] = static_cast<uint8_t>(255 - i / 4);
  Bytes px = {0, 10, 20, 30};
  Bytes rgb = px, all = px;
  RGBColorTableRow(rgb.data(), table.data(), 1);
  ARGBColorTableRow(all.data(), table.data(), 1);
  EXPECT_EQ(rgb, (Bytes{255, 245, 235, 30}));
  EXPECT_EQ(all, (Bytes{255, 245, 235, 225}));

  Bytes q = {200, 0, 100, 77};
  // Scale 1024 over 65536 divides by 64: 200 falls in interval 3, and 3 * 64 + 32 = 224. Alpha is
  // left at 77.
  ARGBQuantizeRow(q.data(), 1024, 64, 32, 1);
  EXPECT_EQ(q, (Bytes{224, 32, 96, 77}));
  // A result above 255 keeps its low 8 bits (only the vector kernel
  // saturates); a negative one too.
  Bytes wrap = {255, 250, 10, 5};
  // Scale 65536 with interval size 1 keeps the value, so the offset alone acts: 255 + 40 = 295,
  // stored as 39. The next call works on that result: 39 - 50 = -11, stored as 245.
  ARGBQuantizeRow(wrap.data(), 65536, 1, 40, 1);
  EXPECT_EQ(wrap, (Bytes{39, 34, 50, 5}));
  ARGBQuantizeRow(wrap.data(), 65536, 1, -50, 1);
  EXPECT_EQ(wrap, (Bytes{245, 240, 0, 5}));

  Bytes shade(4);
  const Bytes src = {255, 100, 7, 200};
  ARGBShadeRow(src.data(), shade.data(), 1, 0xFFFFFFFF);
  EXPECT_EQ(shade, src);
  // The shade colour is a fraction of 255 per channel, so 0x80 roughly halves: 255 becomes 128 and
  // 100 becomes 50.
  ARGBShadeRow(src.data(), shade.data(), 1, 0x80808080);
  EXPECT_EQ(shade[0], 128);
  EXPECT_EQ(shade[1], 50);

  Bytes luma(32768);
  // The 32 KB are 128 tables of 256 bytes, each filled with its own number, so an output byte
  // tells which table the pixel's luma chose.
  for (int i = 0; i < 32768; ++i) luma[i] = static_cast<uint8_t>(i >> 8);
  const Bytes bw = {255, 255, 255, 1, 0, 0, 0, 2, 255, 255, 255, 3};
  Bytes out(12);
  // The packed weights are 15, 75 and 38 for B, G and R, which sum to 128. White gives 255 * 128 =
  // 32640, whose high byte selects table 127; black selects table 0.
  ARGBLumaColorTableRow(bw.data(), out.data(), 3, luma.data(), 0x00264B0F);
  EXPECT_EQ(out, (Bytes{127, 127, 127, 1, 0, 0, 0, 2, 127, 127, 127, 3}));
  // Weights that sum past 128 must still stay inside the 32 KB table.
  ARGBLumaColorTableRow(bw.data(), out.data(), 3, luma.data(), 0x00FFFFFF);
  for (int i = 0; i < 3; ++i) EXPECT_LT(out[4 * i], 128);
}

TEST(ColourRows, PolynomialClampsInFloat) {
  struct Case {
    const char* name;
    float c0, c1;
    uint8_t expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"identity", 0.f, 1.f, 100},   {"300.7", 300.7f, 0.f, 255},
      {"-0.5", -0.5f, 0.f, 0},       {"NaN", nan, 0.f, 0},
      {"+inf", inf, 0.f, 255},       {"-inf", -inf, 0.f, 0},
      {"huge", 1e20f, 0.f, 255},     {"12.9", 12.9f, 0.f, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float poly[16] = {};
    // Coefficients are grouped by power, four channels at a time: entries 0 to 3 are the
    // constants, 4 to 7 the linear terms. The square and cubic terms stay 0.
    for (int ch = 0; ch < 4; ++ch) {
      poly[ch] = c.c0;
      poly[4 + ch] = c.c1;
    }
    const Bytes src = {100, 100, 100, 100};
    Bytes dst(4);
    ARGBPolynomialRow(src.data(), dst.data(), poly, 1);
    EXPECT_EQ(dst, (Bytes(4, c.expected)));
  }
}

TEST(ArithmeticRows, ChannelArithmeticAndBlend) {
  const Bytes a = {255, 128, 200, 100}, b = {255, 255, 100, 200};
  Bytes out(4);
  // The product truncates, so multiplying by 255 is not an identity: 255 gives 254 and 128 gives
  // 127. In all three rows alpha is treated like a colour channel, and add and subtract clamp at
  // 255 and 0.
  ARGBMultiplyRow(a.data(), b.data(), out.data(), 1);
  EXPECT_EQ(out, (Bytes{254, 127, 78, 78}));
  ARGBAddRow(a.data(), b.data(), out.data(), 1);
  EXPECT_EQ(out, (Bytes{255, 255, 255, 255}));
  ARGBSubtractRow(a.data(), b.data(), out.data(), 1);
  EXPECT_EQ(out, (Bytes{0, 0, 100, 0}));

  const Bytes clear = {0, 0, 0, 0}, opaque = {10, 20, 30, 255},
              half = {128, 128, 128, 128}, bg = {255, 255, 255, 0},
              straight = {200, 200, 200, 100};
  // The foreground is expected premultiplied: result = foreground + ((background * (256 - alpha))
  // >> 8). Alpha 0 keeps the background, alpha 255 replaces it, and 128 gives 128 + 127 = 255. The
  // output alpha is 255 although the background's is 0.
  ARGBBlendRow(clear.data(), bg.data(), out.data(), 1);
  EXPECT_EQ(out, (Bytes{255, 255, 255, 255}));
  ARGBBlendRow(opaque.data(), bg.data(), out.data(), 1);
  EXPECT_EQ(out, (Bytes{10, 20, 30, 255}));
  ARGBBlendRow(half.data(), bg.data(), out.data(), 1);
  EXPECT_EQ(out, (Bytes{255, 255, 255, 255}));
  // A straight foreground passes 255: the sum keeps its low 8 bits,
  // 200 + ((255 * 156) >> 8) = 355.
  ARGBBlendRow(straight.data(), bg.data(), out.data(), 1);
  EXPECT_EQ(out, (Bytes{99, 99, 99, 255}));
}

TEST(ArithmeticRows, AttenuateAndUnattenuate) {
  // The low half is the reciprocal of alpha with 256 as 1.0: 65536 / 3 = 21845, 65536 / 128 = 512.
  // The ends are special: alpha 0 holds 0, alpha 1 holds 65535 because 65536 needs 17 bits, and
  // alpha 255 holds exactly 256 so opaque pixels are unchanged. The high half, 256, is the factor
  // that leaves alpha as it is.
  EXPECT_EQ(AlphaReciprocalTable[0] & 0xFFFF, 0u);
  EXPECT_EQ(AlphaReciprocalTable[1] & 0xFFFF, 65535u);
  EXPECT_EQ(AlphaReciprocalTable[3] & 0xFFFF, 21845u);
  EXPECT_EQ(AlphaReciprocalTable[128] & 0xFFFF, 512u);
  EXPECT_EQ(AlphaReciprocalTable[255] & 0xFFFF, 256u);
  EXPECT_EQ(AlphaReciprocalTable[77] >> 16, 256u);

  const Bytes px = {255, 200, 0, 128, 9, 9, 9, 0, 200, 100, 50, 255};
  Bytes att(12);
  // Attenuation scales by alpha / 255: 200 at alpha 128 gives 100, alpha 0 clears the colours and
  // alpha 255 keeps them.
  ARGBAttenuateRow(px.data(), att.data(), 3);
  EXPECT_EQ(att, (Bytes{128, 100, 0, 128, 0, 0, 0, 0, 200, 100, 50, 255}));
  Bytes back(12);
  ARGBUnattenuateRow(att.data(), back.data(), 3);
  EXPECT_EQ(back[1], 200) << "restores 200 at alpha 128";

  const Bytes un = {100, 64, 63, 64, 1, 7, 9, 1, 50, 60, 70, 0};
  Bytes out(12);
  // At alpha 1 the factor 65535 turns even 1 into 65535 >> 8 = 255. At alpha 0 the factor 0 clears
  // the colours instead of dividing by zero.
  ARGBUnattenuateRow(un.data(), out.data(), 3);
  // 100 at alpha 64 clamps; 64 and 63 at alpha 64 give 255 and 252.
  EXPECT_EQ(out, (Bytes{255, 255, 252, 64, 255, 255, 255, 1, 0, 0, 0, 0}));
}

TEST(SobelRows, EdgesAndOutputs) {
  // Rows are passed one byte before the first pixel: 0, 0, 255, 255, 255.
  const uint8_t step[5] = {0, 0, 255, 255, 255};
  uint8_t x[3], y[3];
  // Output i compares columns i and i + 2 of the three rows, so width 3 reads five bytes per row.
  // Pixels 0 and 1 straddle the step and clamp to 255; pixel 2 sees 255 on both sides and gives 0.
  // Identical rows give no vertical edge.
  SobelXRow(step, step, step, x, 3);
  SobelYRow(step, step, y, 3);
  EXPECT_EQ((Bytes{x[0], x[1], x[2]}), (Bytes{255, 255, 0}));
  EXPECT_EQ((Bytes{y[0], y[1], y[2]}), (Bytes{0, 0, 0}));

  const uint8_t above[3] = {255, 255, 255}, below[3] = {0, 0, 0};
  SobelYRow(above, below, y, 1);
  SobelXRow(above, above, above, x, 1);
  EXPECT_EQ(y[0], 255);
  EXPECT_EQ(x[0], 0);
  const uint8_t centre[3] = {5, 0, 4};
  const uint8_t flat[3] = {0, 0, 0};
  // The middle row counts twice: 2 * (5 - 4) = 2. The outer rows are flat and add nothing.
  SobelXRow(flat, centre, flat, x, 1);
  EXPECT_EQ(x[0], 2);

  const uint8_t sx[2] = {200, 10}, sy[2] = {100, 20};
  Bytes argb(8);
  // The two edge strengths add with saturation, 200 + 100 to 255 and 10 + 20 to 30. SobelXYRow
  // keeps them apart instead, with the vertical result in blue, the sum in green and the
  // horizontal result in red.
  SobelRow(sx, sy, argb.data(), 2);
  EXPECT_EQ(argb, (Bytes{255, 255, 255, 255, 30, 30, 30, 255}));
  SobelXYRow(sx, sy, argb.data(), 2);
  EXPECT_EQ(Bytes(argb.begin() + 4, argb.end()), (Bytes{20, 30, 10, 255}));
  uint8_t plane[2];
  SobelToPlaneRow(sx, sy, plane, 2);
  EXPECT_EQ((Bytes{plane[0], plane[1]}), (Bytes{255, 30}));
}

TEST(GeometryRows, MirrorFillSumSample) {
  const uint8_t bytes[3] = {1, 2, 3};
  uint8_t m[3];
  MirrorRow(bytes, m, 3);
  EXPECT_EQ(Bytes(m, m + 3), (Bytes{3, 2, 1}));
  const uint8_t uv[6] = {10, 20, 11, 21, 12, 22};
  uint8_t u[3], v[3];
  MirrorUVRow(uv, u, v, 3);
  EXPECT_EQ((Bytes{u[0], u[1], u[2], v[0], v[1], v[2]}),
            (Bytes{12, 11, 10, 22, 21, 20}));
  const Bytes px = {1, 2, 3, 4, 5, 6, 7, 8};
  Bytes mirrored(8);
  // Pixels swap places but the four bytes inside a pixel keep their order.
  ARGBMirrorRow(px.data(), mirrored.data(), 2);
  EXPECT_EQ(mirrored, (Bytes{5, 6, 7, 8, 1, 2, 3, 4}));

  Bytes rect(32, 0);
  // Three pixels fill 12 bytes of each 16-byte row, and the remaining 4 must stay 0. The colour
  // has no zero byte, so a nonzero byte means it was written.
  ARGBSetRows(rect.data(), 0x01020304, 3, 16, 2);
  for (int i = 0; i < 32; ++i) {
    const bool inside = (i % 16) < 12;
    EXPECT_EQ(rect[i] != 0, inside) << i;
  }
  EXPECT_EQ(rect[0], 4);  // little-endian word

  // One channel 1, 2, 3 over a previous row of 10s gives 11, 13, 16.
  const Bytes row = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
  // Sums are kept per channel, four int32 per pixel, so one channel appears at indexes 0, 4 and 8.
  std::vector<int32_t> prev(12, 10), sum(12);
  ComputeCumulativeSumRow(row.data(), sum.data(), prev.data(), 3);
  EXPECT_EQ(sum[0], 11);
  EXPECT_EQ(sum[4], 13);
  EXPECT_EQ(sum[8], 16);

  // Box sums: area 4 with sum 7 gives 1; 9 pixels of 255 give 255.
  const int32_t top[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  const int32_t bottom[8] = {0, 0, 0, 0, 7, 2295, 0, 0};
  uint8_t avg[4];
  // The box sum is the difference of the bottom row across the box minus that of the top row. The
  // third argument is the box width in int32 entries, one pixel here, so the right edge starts at
  // index 4. Area 4 truncates 7 / 4 to 1.
  CumulativeSumToAverageRow(top, bottom, 4, 4, avg, 1);
  EXPECT_EQ(avg[0], 1);
  CumulativeSumToAverageRow(top, bottom, 4, 9, avg, 1);
  EXPECT_EQ(avg[1], 255);

  Bytes image(16);
  for (int i = 0; i < 16; ++i) image[i] = static_cast<uint8_t>(i / 4);
  // The four floats are the start x and y, then the step in x and y per output pixel. Here x runs
  // 0.9, 1.4, 1.9, 2.4 and is truncated, not rounded, to pixels 0, 1, 1, 2.
  const float line[4] = {0.9f, 0.f, 0.5f, 0.f};
  Bytes sampled(16);
  ARGBAffineRow(image.data(), 16, sampled.data(), line, 4);
  EXPECT_EQ((Bytes{sampled[0], sampled[4], sampled[8], sampled[12]}),
            (Bytes{0, 1, 1, 2}));
}

// A count of 0 or less writes nothing, down to INT_MIN: the rows that step
// in pairs (or fours) tested x < width - 1, and the two-image rows counted
// 4 x width bytes in int, which overflowed for INT_MIN.
// One row per loop that had the test; each leaves its outputs untouched.
TEST(RowCounts, IntMinWritesNothing) {
  constexpr int kMin = std::numeric_limits<int>::min();
  // These are static so that the lambdas can use them without capturing; a lambda with a capture
  // would not convert to the plain function pointer in Row.
  static const uint8_t src[64] = {};
  static uint8_t u[64], v[64], dst[64];
  struct Row {
    const char* name;
    void (*call)();
  } rows[] = {
      {"ARGBToUVRow", [] { ARGBToUVRow(src, 16, u, v, kMin); }},
      {"RGB565ToUVRow", [] { RGB565ToUVRow(src, 16, u, v, kMin); }},
      {"ARGBToUVJRow", [] { ARGBToUVJRow(src, 16, u, v, kMin); }},
      {"ARGBToUV422Row", [] { ARGBToUV422Row(src, u, v, kMin); }},
      {"ARGBToUV411Row", [] { ARGBToUV411Row(src, u, v, kMin); }},
      {"I422ToARGBRow", [] { I422ToARGBRow(src, src, src, dst, kMin); }},
      {"I422ToRGB565Row", [] { I422ToRGB565Row(src, src, src, dst, kMin); }},
      {"ARGBToRGB565Row", [] { ARGBToRGB565Row(src, dst, kMin); }},
      {"ARGBToBayerRow", [] { ARGBToBayerRow(src, dst, 0x0501, kMin); }},
      {"YUY2ToYRow", [] { YUY2ToYRow(src, dst, kMin); }},
      {"I422ToYUY2Row", [] { I422ToYUY2Row(src, src, src, dst, kMin); }},
      {"ARGBMultiplyRow", [] { ARGBMultiplyRow(src, src, dst, kMin); }},
      {"ARGBAddRow", [] { ARGBAddRow(src, src, dst, kMin); }},
      {"ARGBSubtractRow", [] { ARGBSubtractRow(src, src, dst, kMin); }},
  };
  for (const Row& row : rows) {
    // The buffers are refilled before each call, so a stray write is reported for the row that
    // made it and cannot spill into the next check.
    std::memset(u, 0xA5, sizeof u);
    std::memset(v, 0xA5, sizeof v);
    std::memset(dst, 0xA5, sizeof dst);
    row.call();
    EXPECT_EQ(Bytes(u, u + 64), Bytes(64, 0xA5)) << row.name;
    EXPECT_EQ(Bytes(v, v + 64), Bytes(64, 0xA5)) << row.name;
    EXPECT_EQ(Bytes(dst, dst + 64), Bytes(64, 0xA5)) << row.name;
  }
}

// The second row of HalfRow lies src_stride bytes on; with a stride of
// INT_MAX the index i + stride overflowed int from the second byte on. The
// two rows are the ends of a reserved 2 GiB span (untouched pages cost
// nothing).
TEST(ByteRows, HalfRowReachesARowIntMaxBytesOn) {
  constexpr int kStride = std::numeric_limits<int>::max();
  // Row 1 ends at 2^31 - 1 + 4 bytes, so 2^32 bytes hold both rows with room to spare.
  const size_t span = size_t{1} << 32;
  void* base = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(base, MAP_FAILED);
  uint8_t* row0 = static_cast<uint8_t*>(base);
  const uint8_t a[4] = {0, 10, 200, 255}, b[4] = {1, 13, 100, 255};
  std::memcpy(row0, a, 4);
  std::memcpy(row0 + kStride, b, 4);
  uint8_t out[4];
  // The averages round up: 10 and 13 give 12. The check below is an EXPECT, so a mismatch still
  // reaches munmap.
  HalfRow(row0, kStride, out, 4);
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{1, 12, 150, 255}));
  munmap(base, span);
}

// Packed 4:2:2 rows of 2^29 groups and more (2^30 pixels): the portable rows
// indexed group k's bytes at 4 x k in int, which overflowed. The row runs in a
// child (the overflow ended the process) on aliased windows, the source in
// one and U and V in the other. The two-row chroma and the ARGB rows index
// their groups the same way; walking 2^29 groups of them takes too long under
// the sanitizers for the suite.
TEST(ByteRows, Packed422RowsPastTwoTo29Groups) {
  // The odd width rounds up to 2^29 + 1 groups. The last one starts at byte 4 * 2^29 = 2^31, one
  // more than an int can hold, so this is the smallest width of that kind to cross the limit with
  // a half-filled group.
  constexpr int kWidth = (1 << 30) + 1;
  constexpr size_t kGiB = size_t{1} << 30;
  // The source needs 2^31 + 4 bytes, inside the 3 GiB window. U and V take 2^29 + 1 bytes each, so
  // V can start 1 GiB into the destination without meeting U. A null window exits with 1 and fails
  // the test rather than passing unrun.
  EXPECT_EXIT(
      {
        const uint8_t* src = AliasedWindow(3 * kGiB);
        uint8_t* dst = AliasedWindow(2 * kGiB);
        if (!src || !dst) std::exit(1);
        YUY2ToUV422Row(src, dst, dst + kGiB, kWidth);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

// ARGB rows of 2^29 pixels and more: the green and alpha rows indexed byte
// 4 x x + c in int, which overflowed at pixel 2^29. Each row runs in a child
// (the overflow ended the process) on aliased windows.
TEST(ByteRows, GreenAndAlphaRowsPastTwoTo29Pixels) {
  constexpr int kWidth = (1 << 29) + 1;
  // Computed in size_t because the product, 2^31 + 4, does not fit an int. Both windows use this
  // size, though the green row writes and the Y-to-alpha row reads just one byte per pixel.
  constexpr size_t kArgbBytes = size_t{4} * kWidth;
  struct Row {
    const char* name;
    void (*call)(const uint8_t* src, uint8_t* dst);
  } rows[] = {
      {"ARGBToBayerGGRow", [](const uint8_t* src, uint8_t* dst) { ARGBToBayerGGRow(src, dst, 0, kWidth); }},
      {"ARGBCopyAlphaRow", [](const uint8_t* src, uint8_t* dst) { ARGBCopyAlphaRow(src, dst, kWidth); }},
      {"ARGBCopyYToAlphaRow", [](const uint8_t* src, uint8_t* dst) { ARGBCopyYToAlphaRow(src, dst, kWidth); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(
        {
          const uint8_t* src = AliasedWindow(kArgbBytes);
          uint8_t* dst = AliasedWindow(kArgbBytes);
          if (!src || !dst) std::exit(1);
          row.call(src, dst);
          std::exit(0);
        },
        testing::ExitedWithCode(0), "");
  }
}

// The portable mirrors of a pair row past 2^30 pairs and an ARGB row past
// 2^29 pixels: the byte index of the row's end overflowed int on the first
// pixel. RotateUV180 hands any width to the pair mirror.
TEST(ByteRows, MirrorRowsPastTheIntByteIndex) {
  // Two bytes per pair put the last pair at byte 2 * 2^30 = 2^31, and four per pixel put the last
  // pixel at 4 * 2^29, the same offset.
  constexpr int kPairs = (1 << 30) + 1;
  constexpr int kPixels = (1 << 29) + 1;
  // The size serves both rows: the pair row reads 2^31 + 2 bytes and writes U and V back to back,
  // 2^30 + 1 bytes each, which fits in 2^31 + 4.
  constexpr size_t kBytes = size_t{4} * kPixels;
  struct Row {
    const char* name;
    void (*call)(const uint8_t* src, uint8_t* dst);
  } rows[] = {
      {"MirrorUVRow", [](const uint8_t* src, uint8_t* dst) { MirrorUVRow(src, dst, dst + kPairs, kPairs); }},
      {"ARGBMirrorRow", [](const uint8_t* src, uint8_t* dst) { ARGBMirrorRow(src, dst, kPixels); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(
        {
          const uint8_t* src = AliasedWindow(kBytes);
          uint8_t* dst = AliasedWindow(kBytes);
          if (!src || !dst) std::exit(1);
          row.call(src, dst);
          std::exit(0);
        },
        testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace yuv
