// YUV to RGB conversion, point sampling and fancy upsampling (plain and SSE2).
#include "webp/dsp/yuv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

#include "webp/dsp/dsp.h"
#include "webp/dsp/upsampling.h"

namespace {

// Gives the expected colour for the sampling tests. They check which samples reach a pixel, while
// the arithmetic itself is pinned by the literal values in KnownConversions.
std::vector<uint8_t> Rgb(int y, int u, int v) {
  std::vector<uint8_t> out(3);
  VP8StoreRGB(y, u, v, out.data());
  return out;
}

// Builds the tables before each test body, so any test can run alone or in any order; calls after
// the first in a process cost nothing.
class YuvTest : public ::testing::Test {
 protected:
  void SetUp() override { VP8InitYuvTables(); }
};

// Pins the conversion to literal colours, including both ends of the byte range. For (81, 90, 240)
// the offsets are 154, -65 and -66, so the luma sums are 235, 16 and 15, which clip to 255, 0 and
// 0. For (0, 0, 0) only green has a positive offset, 132, which scales to 135.
TEST_F(YuvTest, KnownConversions) {
  struct Case {
    int y, u, v;
    std::vector<uint8_t> rgb;
  } cases[] = {
      {16, 128, 128, {0, 0, 0}},     {235, 128, 128, {255, 255, 255}},
      {128, 128, 128, {130, 130, 130}}, {0, 128, 128, {0, 0, 0}},
      {255, 128, 128, {255, 255, 255}}, {81, 90, 240, {255, 0, 0}},
      {145, 54, 34, {0, 255, 1}},    {41, 240, 110, {0, 0, 255}},
      {0, 0, 0, {0, 135, 0}},        {255, 255, 255, {255, 126, 255}},
  };
  for (const Case& c : cases) {
    // Packs the three samples into one number for the failure message: (81, 90, 240) shows as
    // 81090240.
    SCOPED_TRACE(c.y * 1000000 + c.u * 1000 + c.v);
    EXPECT_EQ(Rgb(c.y, c.u, c.v), c.rgb);
  }
  uint8_t p[4];
  VP8StoreRGB565(128, 128, 128, p);
  // Grey 128 converts to 130, or 0x82: red leaves 0x80 and green's top three bits add 4. In the
  // second byte green's next three bits are 0 and blue gives 130 >> 3 = 16.
  EXPECT_EQ(p[0], 0x84);
  EXPECT_EQ(p[1], 0x10);
  VP8StoreRGB565(81, 90, 240, p);
  EXPECT_EQ(p[0], 0xf8);
  EXPECT_EQ(p[1], 0x00);
  VP8StoreRGB565(145, 54, 34, p);
  EXPECT_EQ(p[0], 0x07);
  EXPECT_EQ(p[1], 0xe0);
  VP8StoreRGBA4444(128, 128, 128, p);
  // 130 rounds to (130 + 8) >> 4 = 8 in each colour nibble, and the last nibble is the opaque
  // alpha.
  EXPECT_EQ(p[0], 0x88);
  EXPECT_EQ(p[1], 0x8f);
  VP8StoreRGBA4444(235, 128, 128, p);
  EXPECT_EQ(p[0], 0xff);
  EXPECT_EQ(p[1], 0xff);
  VP8StoreRGBA4444(16, 128, 128, p);
  EXPECT_EQ(p[0], 0x00);
  EXPECT_EQ(p[1], 0x0f);
  VP8StoreARGB(81, 90, 240, p);
  EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{255, 255, 0, 0}));
  VP8StoreBGRA(81, 90, 240, p);
  EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{0, 0, 255, 255}));
  // These are the edges of the clip tables. Sums 16 and 235 are the last to give 0 and the first
  // to give 255. For four bits, 22 scales to 7, the last value that rounds to 0, and 215 scales to
  // 232, the first that rounds to 15.
  EXPECT_EQ(VP8ClipTable8[16 - YUV_RANGE_MIN], 0);
  EXPECT_EQ(VP8ClipTable8[235 - YUV_RANGE_MIN], 255);
  EXPECT_EQ(VP8ClipTable4[22 - YUV_RANGE_MIN], 0);
  EXPECT_EQ(VP8ClipTable4[215 - YUV_RANGE_MIN], 15);
}

// Width 3 takes both paths of the sampler: pixels 0 and 1 share chroma sample 0, and the odd last
// pixel takes sample 1.
TEST_F(YuvTest, PointSamplersShareChromaPerPair) {
  const uint8_t y[3] = {81, 145, 41};
  const uint8_t u[2] = {90, 240};
  const uint8_t v[2] = {240, 110};
  uint8_t top[9], bottom[9];
  WebPPointSamplers[0](y, y, u, v, top, bottom, 3);
  EXPECT_EQ(std::vector<uint8_t>(top, top + 3), Rgb(81, 90, 240));
  EXPECT_EQ(std::vector<uint8_t>(top + 3, top + 6), Rgb(145, 90, 240));
  EXPECT_EQ(std::vector<uint8_t>(top + 6, top + 9), Rgb(41, 240, 110));
  EXPECT_EQ(std::vector<uint8_t>(top, top + 9), std::vector<uint8_t>(bottom, bottom + 9));
  // The same row as both rows of the pair.
  uint8_t one[3];
  // Width 1 skips the pair loop and runs only the odd tail, which writes the same three bytes
  // twice.
  WebPPointSampleRGB(y, y, u, v, one, one, 1);
  EXPECT_EQ(std::vector<uint8_t>(one, one + 3), Rgb(81, 90, 240));
  uint8_t full[6];
  // At full resolution pixel 1 has its own chroma, (240, 110), where the point sampler above gave
  // it (90, 240).
  WebPConverters444[0](y, u, v, full, 2);
  EXPECT_EQ(std::vector<uint8_t>(full + 3, full + 6), Rgb(145, 240, 110));
}

// Reference row pair with one division per value, written from the rules.
void ReferencePair(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B, int w,
                   std::vector<int>* top, std::vector<int>* bottom) {
  // Pixel 0 has no chroma sample to its left, so it blends only the two rows, 3 to 1 in favour of
  // the nearer one.
  top->assign(w, 0);
  bottom->assign(w, 0);
  (*top)[0] = (3 * A[0] + B[0] + 2) >> 2;
  (*bottom)[0] = (3 * B[0] + A[0] + 2) >> 2;
  // Each step fills output columns 2x - 1 and 2x between chroma columns x - 1 and x. a and b come
  // from row A, c and d from row B. Averaging a diagonal sum with the nearest sample gives weights
  // 9, 3, 3, 1: (e + a) >> 1 equals (9a + 3b + 3c + d + 8) >> 4. With a = 100 and the others 0, e
  // is 13 and the result 56.
  for (int x = 1; x <= (w - 1) / 2; ++x) {
    const int a = A[x - 1], b = A[x], c = B[x - 1], d = B[x];
    const int e = (a + 3 * b + 3 * c + d + 8) >> 3;
    const int f = (3 * a + b + c + 3 * d + 8) >> 3;
    (*top)[2 * x - 1] = (e + a) >> 1;
    (*top)[2 * x] = (f + b) >> 1;
    (*bottom)[2 * x - 1] = (f + c) >> 1;
    (*bottom)[2 * x] = (e + d) >> 1;
  }
  // With an even width the last pixel lies right of the last chroma sample and is blended from the
  // two rows alone. For w = 4 the loop fills columns 1 and 2, and this fills column 3.
  if (w % 2 == 0) {
    const int a = A[w / 2 - 1], c = B[w / 2 - 1];
    (*top)[w - 1] = (3 * a + c + 2) >> 2;
    (*bottom)[w - 1] = (3 * c + a + 2) >> 2;
  }
}

// Luma is held at 128, so differences between pixels come from the chroma alone. The small widths
// cover a lone pixel, the first even width and both parities of the loop.
TEST_F(YuvTest, FancyUpsamplingFollowsTheRowPairRules) {
  uint32_t rng = 7;
  for (int w : {1, 2, 3, 4, 7, 16, 33}) {
    SCOPED_TRACE(w);
    const int uv_w = (w + 1) / 2;
    std::vector<uint8_t> y(w, 128), u0(uv_w), v0(uv_w), u1(uv_w), v1(uv_w);
    for (int i = 0; i < uv_w; ++i) {
      rng = rng * 1664525u + 1013904223u;
      u0[i] = rng >> 24;
      v0[i] = rng >> 16;
      u1[i] = rng >> 8;
      v1[i] = rng >> 4;
    }
    std::vector<int> tu, bu, tv, bv;
    ReferencePair(u0, u1, w, &tu, &bu);
    ReferencePair(v0, v1, w, &tv, &bv);
    std::vector<uint8_t> top(3 * w), bottom(3 * w);
    // The chroma rows go in as U and V of the upper row, then U and V of the lower row, which is
    // why the references pair u0 with u1 and v0 with v1.
    WebPFancyUpsampleRGB(y.data(), y.data(), u0.data(), v0.data(), u1.data(), v1.data(),
                         top.data(), bottom.data(), w);
    for (int x = 0; x < w; ++x) {
      ASSERT_EQ(std::vector<uint8_t>(top.begin() + 3 * x, top.begin() + 3 * x + 3), Rgb(128, tu[x], tv[x])) << x;
      ASSERT_EQ(std::vector<uint8_t>(bottom.begin() + 3 * x, bottom.begin() + 3 * x + 3),
                Rgb(128, bu[x], bv[x])) << x;
    }
  }
  // A null luma row leaves its output row untouched.
  const uint8_t yy[2] = {100, 100}, c[1] = {128};
  std::vector<uint8_t> top(6, 0xaa), bottom(6, 0xaa);
  // Luma 100 with neutral chroma converts to 98, which differs from the 0xaa fill (170), so the
  // second check does show that the bottom row was written.
  WebPFancyUpsampleRGB(nullptr, yy, c, c, c, c, top.data(), bottom.data(), 2);
  EXPECT_EQ(top, std::vector<uint8_t>(6, 0xaa));
  EXPECT_NE(bottom, std::vector<uint8_t>(6, 0xaa));
}

// Compares each SSE2 upsampler with its plain form on the same random rows. The widths sit on and
// around multiples of 8, 16, 32 and 64, where block loops hand over to their remainder, and 999
// runs many blocks.
TEST_F(YuvTest, SSE2UpsamplersGiveThePlainBytes) {
  if (!VP8HasSSE2()) GTEST_SKIP() << "no SSE2";
  struct Pair {
    WebPUpsampleLinePairFunc plain, sse2;
    int bpp;
  } pairs[] = {{WebPFancyUpsampleRGB, WebPFancyUpsampleRGB_SSE2, 3},
               {WebPFancyUpsampleRGBA, WebPFancyUpsampleRGBA_SSE2, 4},
               {WebPFancyUpsampleBGR, WebPFancyUpsampleBGR_SSE2, 3},
               {WebPFancyUpsampleBGRA, WebPFancyUpsampleBGRA_SSE2, 4}};
  const uint32_t seed = 20261216;
  uint32_t rng = seed;
  // Takes the top byte of the generator state, as the low bits of such a generator repeat after
  // short periods. The unsigned arithmetic wraps by definition, so the seed fixes the whole
  // sequence.
  auto next = [&rng] {
    rng = rng * 1664525u + 1013904223u;
    return static_cast<uint8_t>(rng >> 24);
  };
  for (int w : {1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33, 34, 63, 64, 65, 66, 999}) {
    for (const Pair& p : pairs) {
      SCOPED_TRACE(testing::Message() << "width " << w << " bpp " << p.bpp << " seed " << seed);
      const int uv_w = (w + 1) / 2;
      // One byte of offset so the rows are misaligned.
      std::vector<uint8_t> buf(1 + 2 * w + 4 * uv_w);
      for (uint8_t& b : buf) b = next();
      const uint8_t* ty = buf.data() + 1;
      const uint8_t* by = ty + w;
      const uint8_t* tu = by + w;
      const uint8_t* tv = tu + uv_w;
      const uint8_t* cu = tv + uv_w;
      const uint8_t* cv = cu + uv_w;
      // 0 passes both luma rows, 1 drops the top one and 2 the bottom one. Vectors of a dropped
      // row are not handed over, so they keep their fill of 1 and compare equal.
      for (int nulls = 0; nulls < 3; ++nulls) {
        const uint8_t* top_y = nulls == 1 ? nullptr : ty;
        const uint8_t* bottom_y = nulls == 2 ? nullptr : by;
        std::vector<uint8_t> a_top(w * p.bpp, 1), a_bot(w * p.bpp, 1);
        std::vector<uint8_t> b_top(w * p.bpp, 1), b_bot(w * p.bpp, 1);
        // A missing row comes with no destination either (the decoder's
        // first and last row pairs); neither may be offset.
        auto dst = [](const uint8_t* row, std::vector<uint8_t>& out) {
          return row != nullptr ? out.data() : nullptr;
        };
        p.plain(top_y, bottom_y, tu, tv, cu, cv, dst(top_y, a_top), dst(bottom_y, a_bot), w);
        p.sse2(top_y, bottom_y, tu, tv, cu, cv, dst(top_y, b_top), dst(bottom_y, b_bot), w);
        ASSERT_EQ(a_top, b_top);
        ASSERT_EQ(a_bot, b_bot);
      }
    }
  }
}

// The pixel writers take int samples; one outside 0..255 indexed the tables
// out of range. Each is taken as its low byte. Rows run in a child, as the
// reads past the tables tripped the address checker.
TEST_F(YuvTest, WritersTakeTheLowByteOfEachSample) {
  using Store = void (*)(int, int, int, uint8_t*);
  const Store writers[] = {VP8StoreRGB,  VP8StoreBGR,      VP8StoreRGBA,  VP8StoreBGRA,
                           VP8StoreARGB, VP8StoreRGBA4444, VP8StoreRGB565};
  // The shifted samples have the low bytes of the plain ones: 337 gives 81, -166 gives 90 and 1264
  // gives 240. Both arrays start as zeros, so bytes beyond a two- or three-byte pixel match too.
  // The child exits with 0 only when all four bytes agree.
  for (size_t i = 0; i < std::size(writers); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EXIT(
        {
          uint8_t a[4] = {};
          uint8_t b[4] = {};
          writers[i](81, 90, 240, a);
          writers[i](81 + 256, 90 - 256, 240 + 1024, b);
          std::exit(std::equal(a, a + 4, b) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// An empty or negative width writes nothing: the plain upsamplers wrote
// pixels 0 and -1, the SSE2 forms a last block of 31 pixels before the row,
// the point samplers pixel -2 for a width of -1. The rows lie inside one
// buffer, so stray writes show in it.
TEST_F(YuvTest, SamplersAndUpsamplersWriteNothingForAnEmptyRow) {
  std::vector<WebPUpsampleLinePairFunc> upsamplers = {
      WebPFancyUpsampleRGB,  WebPFancyUpsampleRGBA,     WebPFancyUpsampleBGR,
      WebPFancyUpsampleBGRA, WebPFancyUpsampleARGB,     WebPFancyUpsampleRGBA4444,
      WebPFancyUpsampleRGB565};
  if (VP8HasSSE2()) {
    upsamplers.insert(upsamplers.end(), {WebPFancyUpsampleRGB_SSE2, WebPFancyUpsampleRGBA_SSE2,
                                         WebPFancyUpsampleBGR_SSE2, WebPFancyUpsampleBGRA_SSE2});
  }
  const std::vector<uint8_t> in(64, 100);
  // Starts in the middle of the input, so a read just before or after the row stays inside the
  // vector and the check is about writes alone.
  const uint8_t* const row = in.data() + 32;
  for (size_t i = 0; i < upsamplers.size(); ++i) {
    for (int w : {0, -1}) {
      SCOPED_TRACE(testing::Message() << "upsampler " << i << " width " << w);
      // The output rows start at 160 and 384, leaving room on both sides for a stray block to land
      // in the buffer, where the comparison of all 512 bytes finds it.
      std::vector<uint8_t> out(512, 0xa5);
      upsamplers[i](row, row, row, row, row, row, out.data() + 160, out.data() + 384, w);
      EXPECT_EQ(out, std::vector<uint8_t>(512, 0xa5));
    }
  }
  for (int mode = 0; mode < 11; ++mode) {
    // -1 and -3 are odd, so len & 1 is set for them and only the len > 0 test keeps the sampler's
    // tail from writing.
    for (int w : {0, -1, -3}) {
      SCOPED_TRACE(testing::Message() << "point sampler " << mode << " width " << w);
      std::vector<uint8_t> out(512, 0xa5);
      WebPPointSamplers[mode](row, row, row, row, out.data() + 160, out.data() + 384, w);
      EXPECT_EQ(out, std::vector<uint8_t>(512, 0xa5));
    }
  }
}

// The four-byte layouts at every width across two 32-pixel blocks, random
// rows, both output rows.
TEST_F(YuvTest, SSE2FourByteUpsamplersAtEveryWidth) {
  if (!VP8HasSSE2()) GTEST_SKIP() << "no SSE2";
  const std::pair<WebPUpsampleLinePairFunc, WebPUpsampleLinePairFunc> pairs[] = {
      {WebPFancyUpsampleRGBA, WebPFancyUpsampleRGBA_SSE2},
      {WebPFancyUpsampleBGRA, WebPFancyUpsampleBGRA_SSE2}};
  uint32_t rng = 77;
  auto next = [&rng] {
    rng = rng * 1664525u + 1013904223u;
    return static_cast<uint8_t>(rng >> 24);
  };
  // 100 goes past three blocks of 32, so each remainder from 0 to 31 occurs after at least two
  // whole blocks.
  for (int w = 1; w <= 100; ++w) {
    const int uv_w = (w + 1) / 2;
    std::vector<uint8_t> in(2 * w + 4 * uv_w);
    for (uint8_t& b : in) b = next();
    const uint8_t* ty = in.data();
    const uint8_t* by = ty + w;
    const uint8_t* tu = by + w;
    const uint8_t* tv = tu + uv_w;
    const uint8_t* cu = tv + uv_w;
    const uint8_t* cv = cu + uv_w;
    for (const auto& p : pairs) {
      std::vector<uint8_t> a_top(4 * w), a_bot(4 * w), b_top(4 * w), b_bot(4 * w);
      p.first(ty, by, tu, tv, cu, cv, a_top.data(), a_bot.data(), w);
      p.second(ty, by, tu, tv, cu, cv, b_top.data(), b_bot.data(), w);
      ASSERT_EQ(a_top, b_top) << "width " << w;
      ASSERT_EQ(a_bot, b_bot) << "width " << w;
    }
  }
}

// The four-byte layouts convert in vector lanes: every (y, u, v) against the
// plain writer, chroma held flat along a row so each pixel sees one pair (the
// RGBA order differs only in the store, which the widths above cover).
TEST_F(YuvTest, SSE2FourByteConversionCoversEveryColour) {
  if (!VP8HasSSE2()) GTEST_SKIP() << "no SSE2";
  struct Pair {
    WebPUpsampleLinePairFunc plain, sse2;
  } pairs[] = {{WebPFancyUpsampleBGRA, WebPFancyUpsampleBGRA_SSE2}};
  // 256 luma pixels need 128 chroma samples per row. Luma is a ramp, so one call converts all 256
  // luma values for one chroma pair.
  std::vector<uint8_t> y(256), u(128), v(128), want(256 * 4), got(256 * 4);
  for (int i = 0; i < 256; ++i) y[i] = static_cast<uint8_t>(i);
  for (const Pair& p : pairs) {
    // Flat chroma passes the interpolation unchanged: with all four samples equal to a, the
    // diagonal sum gives a + 1, and (a + 1 + a) >> 1 is a again. The 65536 calls per pair thus
    // cover all 16777216 colours.
    for (int cu = 0; cu < 256; ++cu) {
      for (int cv = 0; cv < 256; ++cv) {
        std::fill(u.begin(), u.end(), static_cast<uint8_t>(cu));
        std::fill(v.begin(), v.end(), static_cast<uint8_t>(cv));
        p.plain(y.data(), nullptr, u.data(), v.data(), u.data(), v.data(), want.data(), nullptr, 256);
        p.sse2(y.data(), nullptr, u.data(), v.data(), u.data(), v.data(), got.data(), nullptr, 256);
        ASSERT_EQ(want, got) << "u " << cu << " v " << cv;
      }
    }
  }
}

}  // namespace
