// The lossy kernels: transforms, intra predictors and loop filters on
// hand-worked cases, and every SSE2 kernel against its plain twin over
// random input in the ranges the decoder passes.
#include "webp/dsp/dec_kernels.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "webp/dsp/dsp.h"

namespace {

class DecKernelsTest : public ::testing::Test {
 protected:
  void SetUp() override { VP8DspInit(); }
};

// A work-buffer sized area with the block at row 4, column 8 and borders.
struct Block {
  std::array<uint8_t, BPS * 24> mem{};
  uint8_t* at() { return mem.data() + 4 * BPS + 8; }
  uint8_t px(int x, int y) { return at()[x + y * BPS]; }
};

TEST_F(DecKernelsTest, TransformsOnHandWorkedBlocks) {
  Block b;
  std::memset(b.mem.data(), 100, b.mem.size());
  int16_t zero[64] = {};
  TransformTwo(zero, b.at(), 1);
  TransformUV(zero, b.at());
  TransformDC(zero, b.at());
  for (uint8_t v : b.mem) ASSERT_EQ(v, 100) << "zero coefficients change nothing";

  // DC only: the full transform equals the DC shortcut; the shift floors.
  for (int dc : {-5, -4, 3, 4, 100, -1000, 2000}) {
    SCOPED_TRACE(dc);
    Block full, shortcut;
    full.mem.fill(100);
    shortcut.mem.fill(100);
    int16_t in[16] = {static_cast<int16_t>(dc)};
    TransformOne(in, full.at());
    TransformDC(in, shortcut.at());
    EXPECT_EQ(full.mem, shortcut.mem);
    const int expected = std::min(255, std::max(0, 100 + ((dc + 4) >> 3)));
    EXPECT_EQ(full.px(3, 3), expected);
  }
  // Block 2 of a chroma block with a zero DC is left alone, even with AC.
  Block uv;
  uv.mem.fill(50);
  int16_t coeffs[64] = {};
  coeffs[0] = 80;
  coeffs[2 * 16 + 5] = 300;
  TransformDCUV(coeffs, uv.at());
  EXPECT_EQ(uv.px(0, 0), 60);
  EXPECT_EQ(uv.px(0, 4), 50);
  // WHT of a lone DC spreads (v + 3) >> 3 to all 16 blocks.
  int16_t wht_in[16] = {123};
  int16_t out[256] = {};
  TransformWHT(wht_in, out);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out[16 * i], (123 + 3) >> 3);
  // Extreme coefficients: defined arithmetic (the sanitizers watch).
  int16_t extreme[16];
  for (int i = 0; i < 16; ++i) extreme[i] = (i & 1) ? INT16_MIN : INT16_MAX;
  TransformOne(extreme, b.at());
}

TEST_F(DecKernelsTest, SSE2TransformMatchesPlain) {
  if (!VP8HasSSE2()) GTEST_SKIP() << "no SSE2";
  std::mt19937 rng(11);
  for (int trial = 0; trial < 2000; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    int16_t in[32];
    const int range = trial < 1000 ? 2048 : 64;
    for (int16_t& c : in) c = static_cast<int16_t>(static_cast<int>(rng() % (2 * range)) - range);
    Block plain, sse2;
    for (size_t i = 0; i < plain.mem.size(); ++i) plain.mem[i] = sse2.mem[i] = static_cast<uint8_t>(rng());
    const int do_two = trial & 1;
    TransformTwo(in, plain.at(), do_two);
    TransformSSE2(in, sse2.at(), do_two);
    ASSERT_EQ(plain.mem, sse2.mem);
  }
  // One block touches exactly 4 pixels per row.
  Block b;
  b.mem.fill(7);
  int16_t in[16] = {400};
  TransformSSE2(in, b.at(), 0);
  EXPECT_EQ(b.px(4, 0), 7);
  EXPECT_EQ(b.px(3, 0), 7 + 50);
}

TEST_F(DecKernelsTest, Predictors) {
  Block b;
  // First macroblock: no-neighbour DC fills 128.
  b.mem.fill(9);
  VP8PredLuma16[6](b.at());
  EXPECT_EQ(b.px(15, 15), 128);
  EXPECT_EQ(b.px(16, 0), 9);
  // HE4 with the last left pixel 255: row 3 = AVG3(0, 255, 255) = 191.
  b.mem.fill(0);
  b.at()[3 * BPS - 1] = 255;
  VP8PredLuma4[3](b.at());
  EXPECT_EQ(b.px(0, 3), 191);
  EXPECT_EQ(b.px(3, 3), 191);
  // VE4 on the top edge sees 127 everywhere.
  b.mem.fill(127);
  VP8PredLuma4[2](b.at());
  EXPECT_EQ(b.px(2, 2), 127);
  // TrueMotion clamps through the table.
  b.mem.fill(0);
  std::memset(b.at() - BPS, 250, 16);
  for (int y = 0; y < 16; ++y) b.at()[y * BPS - 1] = static_cast<uint8_t>(y < 8 ? 200 : 0);
  b.at()[-BPS - 1] = 100;
  VP8PredLuma16[1](b.at());
  EXPECT_EQ(b.px(0, 0), 255);   // 250 + 200 - 100
  EXPECT_EQ(b.px(0, 15), 150);  // 250 + 0 - 100
  b.at()[-BPS - 1] = 255;
  VP8PredLuma16[1](b.at());
  EXPECT_EQ(b.px(5, 15), 0);  // 250 - 255 < 0
  // VL4's two irregular pixels.
  for (int x = 0; x < 8; ++x) b.at()[x - BPS] = static_cast<uint8_t>(10 * x);
  VP8PredLuma4[7](b.at());
  EXPECT_EQ(b.px(3, 2), (40 + 2 * 50 + 60 + 2) >> 2);
  EXPECT_EQ(b.px(3, 3), (50 + 2 * 60 + 70 + 2) >> 2);
  // Mode 4 is the down-right diagonal: pixel (0, 0) = AVG3(L0, P, T0).
  b.mem.fill(0);
  b.at()[-1] = 40;
  b.at()[-BPS - 1] = 80;
  b.at()[-BPS] = 120;
  VP8PredLuma4[4](b.at());
  EXPECT_EQ(b.px(0, 0), (40 + 160 + 120 + 2) >> 2);
  EXPECT_EQ(b.px(3, 3), (40 + 160 + 120 + 2) >> 2);
  // DC8uv: neighbours summing to 2039 give 127.
  b.mem.fill(0);
  for (int i = 0; i < 8; ++i) {
    b.at()[i - BPS] = 127;
    b.at()[i * BPS - 1] = 128;
  }
  b.at()[-BPS] = 126;  // 7 x 127 + 126 + 8 x 128 = 2039
  VP8PredChroma8[0](b.at());
  EXPECT_EQ(b.px(7, 7), 127);
}

// Eight pixels across one edge, in a column or a row.
std::array<uint8_t, 8> FilterAcrossEdge(VP8LumaFilterFunc f, bool vertical_edge, std::array<uint8_t, 8> px,
                           int thresh, int ithresh, int hev) {
  std::vector<uint8_t> buf(32 * 32, 0);
  uint8_t* const p = buf.data() + 8 * 32 + 8;
  for (int line = 0; line < 16; ++line) {
    for (int k = 0; k < 8; ++k) {
      if (vertical_edge) {
        p[line * 32 + k - 4] = px[k];
      } else {
        p[(k - 4) * 32 + line] = px[k];
      }
    }
  }
  f(p, 32, thresh, ithresh, hev);
  std::array<uint8_t, 8> out;
  for (int k = 0; k < 8; ++k) out[k] = vertical_edge ? p[5 * 32 + k - 4] : p[(k - 4) * 32 + 5];
  return out;
}

TEST_F(DecKernelsTest, LoopFiltersOnHandWorkedEdges) {
  using A = std::array<uint8_t, 8>;
  const A step = {100, 100, 100, 100, 110, 110, 110, 110};
  const A flat = {90, 90, 90, 90, 90, 90, 90, 90};
  auto simple_v = [](uint8_t* p, int s, int t, int, int) { SimpleVFilter16(p, s, t); };
  auto simple_h = [](uint8_t* p, int s, int t, int, int) { SimpleHFilter16(p, s, t); };
  EXPECT_EQ(FilterAcrossEdge(simple_v, false, step, 25, 0, 0), (A{100, 100, 100, 102, 107, 110, 110, 110}));
  EXPECT_EQ(FilterAcrossEdge(simple_h, true, step, 25, 0, 0), (A{100, 100, 100, 102, 107, 110, 110, 110}));
  EXPECT_EQ(FilterAcrossEdge(simple_v, false, step, 24, 0, 0), step);
  EXPECT_EQ(FilterAcrossEdge(simple_v, false, A{110, 110, 110, 110, 100, 100, 100, 100}, 25, 0, 0),
            (A{110, 110, 110, 107, 102, 100, 100, 100}));
  EXPECT_EQ(FilterAcrossEdge(VFilter16, false, step, 25, 0, 0), (A{100, 101, 103, 104, 106, 107, 109, 110}));
  EXPECT_EQ(FilterAcrossEdge(HFilter16, true, step, 40, 10, 3), (A{100, 101, 103, 104, 106, 107, 109, 110}));
  EXPECT_EQ(FilterAcrossEdge(VFilter16, false, flat, 200, 63, 3), flat);
  // High edge variance: only p0 and q0 move.
  const A hev = {100, 100, 90, 100, 110, 110, 110, 110};
  const A hev_out = FilterAcrossEdge(VFilter16, false, hev, 100, 20, 5);
  EXPECT_EQ(hev_out[1], 100);
  EXPECT_EQ(hev_out[2], 90);
  EXPECT_NE(hev_out[3], 100);
  // One interior difference above ithresh leaves the position alone.
  EXPECT_EQ(FilterAcrossEdge(VFilter16, false, A{80, 100, 100, 100, 110, 110, 110, 110}, 100, 10, 3),
            (A{80, 100, 100, 100, 110, 110, 110, 110}));
  // Inner edges (at row/column 4 of the block): p1..q1 = 102, 104, 106, 108.
  std::vector<uint8_t> buf(32 * 32);
  uint8_t* const p = buf.data() + 8 * 32 + 8;
  for (int y = -4; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) p[y * 32 + x] = y < 4 ? 100 : 110;
  }
  VFilter16i(p, 32, 25, 10, 0);
  EXPECT_EQ(p[2 * 32], 102);
  EXPECT_EQ(p[3 * 32], 104);
  EXPECT_EQ(p[4 * 32], 106);
  EXPECT_EQ(p[5 * 32], 108);
}

// Random pixels (near-flat so that filters fire, and noisy) through every
// SSE2 loop filter and its plain twin, with thresholds the decoder passes.
TEST_F(DecKernelsTest, SSE2LoopFiltersMatchPlain) {
  if (!VP8HasSSE2()) GTEST_SKIP() << "no SSE2";
  struct Pair {
    const char* name;
    void (*plain)(uint8_t*, uint8_t*, int, int, int, int);
    void (*sse2)(uint8_t*, uint8_t*, int, int, int, int);
  };
#define LUMA(F) {#F, [](uint8_t* y, uint8_t*, int s, int t, int i, int h) { F(y, s, t, i, h); }, \
                  [](uint8_t* y, uint8_t*, int s, int t, int i, int h) { F##SSE2(y, s, t, i, h); }}
#define SIMPLE(F) {#F, [](uint8_t* y, uint8_t*, int s, int t, int, int) { F(y, s, t); }, \
                    [](uint8_t* y, uint8_t*, int s, int t, int, int) { F##SSE2(y, s, t); }}
#define CHROMA(F) {#F, [](uint8_t* u, uint8_t* v, int s, int t, int i, int h) { F(u, v, s, t, i, h); }, \
                    [](uint8_t* u, uint8_t* v, int s, int t, int i, int h) { F##SSE2(u, v, s, t, i, h); }}
  const Pair pairs[] = {SIMPLE(SimpleVFilter16), SIMPLE(SimpleHFilter16), SIMPLE(SimpleVFilter16i),
                        SIMPLE(SimpleHFilter16i), LUMA(VFilter16),         LUMA(HFilter16),
                        LUMA(VFilter16i),         LUMA(HFilter16i),        CHROMA(VFilter8),
                        CHROMA(HFilter8),         CHROMA(VFilter8i),       CHROMA(HFilter8i)};
#undef LUMA
#undef SIMPLE
#undef CHROMA
  std::mt19937 rng(3);
  const int stride = 40;
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.name);
    for (int trial = 0; trial < 1500; ++trial) {
      std::vector<uint8_t> a(stride * 40), b;
      const int base = static_cast<int>(rng() % 256);
      const int spread = trial % 3 == 0 ? 256 : 1 + static_cast<int>(rng() % 24);
      for (uint8_t& v : a) {
        v = static_cast<uint8_t>(std::min(255, std::max(0, base + static_cast<int>(rng() % spread) - spread / 2)));
      }
      b = a;
      const int level = 1 + static_cast<int>(rng() % 63);
      const int ilevel = 1 + static_cast<int>(rng() % 63);
      const int thresh = 2 * level + ilevel + (rng() % 2 ? 4 : 0);
      const int hev = static_cast<int>(rng() % 4);
      const int off = 8 * stride + 8, off_v = 8 * stride + 24;
      pair.plain(a.data() + off, a.data() + off_v, stride, thresh, ilevel, hev);
      pair.sse2(b.data() + off, b.data() + off_v, stride, thresh, ilevel, hev);
      ASSERT_EQ(a, b) << "trial " << trial << " thresh " << thresh << " ilevel " << ilevel
                      << " hev " << hev;
    }
  }
}

int NoSSE2(VP8CPUFeature) { return 0; }

// Each initialisation binds for the processor query as it answers then.
TEST_F(DecKernelsTest, SlotBinding) {
  const VP8CPUInfo saved = VP8GetCPUInfo;
  for (VP8CPUInfo plain_query : {static_cast<VP8CPUInfo>(nullptr), &NoSSE2}) {
    VP8GetCPUInfo = plain_query;
    VP8DspInit();
    EXPECT_EQ(VP8Transform, TransformTwo);
    EXPECT_EQ(VP8TransformUV, TransformUV);
    EXPECT_EQ(VP8TransformDC, TransformDC);
    EXPECT_EQ(VP8TransformDCUV, TransformDCUV);
    EXPECT_EQ(VP8SimpleVFilter16, SimpleVFilter16);
    EXPECT_EQ(VP8HFilter8i, HFilter8i);
  }
  VP8GetCPUInfo = saved;
  VP8DspInit();
  EXPECT_EQ(VP8TransformWHT, TransformWHT);
  if (VP8HasSSE2()) {
    EXPECT_EQ(VP8Transform, TransformSSE2);
    EXPECT_EQ(VP8SimpleVFilter16, SimpleVFilter16SSE2);
    EXPECT_EQ(VP8HFilter8i, HFilter8iSSE2);
    // These three have no SSE2 form of their own.
    EXPECT_EQ(VP8TransformUV, TransformUV);
    EXPECT_EQ(VP8TransformDC, TransformDC);
    EXPECT_EQ(VP8TransformDCUV, TransformDCUV);
  }
  VP8DspInit();  // a second call with the same answer changes nothing
  EXPECT_EQ(VP8Transform, VP8HasSSE2() ? TransformSSE2 : TransformTwo);
}

}  // namespace
