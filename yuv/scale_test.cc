/*
 * Checks the scalers from the bottom up: the filter choice and 16.16 stepping first, then single
 * row kernels, then whole planes, ARGB images and I420 frames, and last the arguments that must be
 * refused. Sources are mostly random bytes from fixed seeds in heap blocks cut to the size the
 * scaler may read, so an address sanitizer sees a stray read. Many tests scale the same source
 * twice, with processor features masked off and with them on, and compare the bytes exactly or
 * within a small rounding tolerance. The feature mask and the scratch allocator outlive a single
 * call, so a test that changes one must put it back before it ends.
 */
#include "yuv/scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "yuv/cpu_id.h"
#include "yuv/scale_internal.h"
#include "yuv/row_scratch.h"
#include "yuv/scale_row.h"
#include "yuv/test_util.h"

namespace yuv {
namespace {

// Restores full processor detection after a test forced a lower tier.
class ScaleCpuTier {
 public:
  // A mask of 0 leaves the plain kernels, and -1, with all bits set, leaves what the processor
  // has. The guard must be a named local: an unnamed temporary would die at the end of its own
  // statement, and the scale below it would run at the full tier.
  explicit ScaleCpuTier(int mask) { RestrictCpuFlags(mask); }
  // Running in a destructor, the reset also happens when a failed ASSERT returns early from the
  // test. It sets -1 rather than the mask found at construction, so guards must not be nested: the
  // inner one would lift the outer one's restriction.
  ~ScaleCpuTier() { RestrictCpuFlags(-1); }
};

// The expectations follow from the ratios. A box over exactly 2x2 pixels (640x480 to 320x240)
// becomes bilinear, as does a box whose width grows (640 to 700), while 4x4 stays a box. An
// unchanged height turns bilinear into linear, an unchanged width turns linear into none, and a
// source one column wide needs no filter. The sign of a mirrored width plays no part.
TEST(ScaleFilterReduceTest, LowersToTheCheapestEquivalentFilter) {
  struct Row {
    int sw, sh, dw, dh;
    FilterMode in, out;
  } rows[] = {
      {1280, 720, 320, 180, kFilterBox, kFilterBox},
      {640, 480, 320, 240, kFilterBox, kFilterBilinear},
      {640, 480, 600, 100, kFilterBox, kFilterBox},
      {640, 480, 320, 480, kFilterBilinear, kFilterLinear},
      {640, 480, 640, 240, kFilterLinear, kFilterNone},
      {1, 480, 10, 20, kFilterBilinear, kFilterNone},
      {-640, 480, 640, 240, kFilterLinear, kFilterNone},
      {640, 480, 700, 100, kFilterBox, kFilterBilinear},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.sw) + "x" + std::to_string(r.sh) + "->" + std::to_string(r.dw) +
                 "x" + std::to_string(r.dh));
    EXPECT_EQ(r.out, ScaleFilterReduce(r.sw, r.sh, r.dw, r.dh, r.in));
  }
}

TEST(ScaleSlopeTest, WorkedValues) {
  struct Row {
    int sw, sh, dw, dh;
    FilterMode f;
    // Start position and step per axis. In the row of 40000 columns sampled to one, a step of
    // 40000 << 16 would not fit an int, so the expected step is 1.0 with the start at 0.5, which
    // samples pixel 0.
    int x, y, dx, dy;
  } rows[] = {
      {640, 480, 320, 240, kFilterNone, 0x10000, 0x10000, 0x20000, 0x20000},
      {640, 480, 320, 240, kFilterBilinear, 0x8000, 0x8000, 0x20000, 0x20000},
      {320, 240, 640, 480, kFilterBilinear, 0, 0, 32716, (240 * 65536 - 65537) / 479},
      {100, 1, 1, 1, kFilterNone, 50 << 16, 0x8000, 100 << 16, 0x10000},
      {40000, 1, 1, 1, kFilterNone, 0x8000, 0x8000, 0x10000, 0x10000},
      {-640, 480, 320, 240, kFilterNone, 0x10000 + 319 * 0x20000, 0x10000, -0x20000, 0x20000},
      {640, 480, 320, 240, kFilterLinear, 0x8000, 0x10000, 0x20000, 0x20000},
      {640, 480, 200, 100, kFilterBox, 0, 0, (640 << 16) / 200, (480 << 16) / 100},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.sw) + "->" + std::to_string(r.dw));
    int x = 0, y = 0, dx = 0, dy = 0;
    // The filter acts per axis: linear expects the half-pixel start of bilinear in x but the
    // whole-pixel start of point sampling in y, and box expects both starts at 0, with steps of
    // 3.2 and 4.8 for 640x480 to 200x100.
    ScaleSlope(r.sw, r.sh, r.dw, r.dh, r.f, &x, &y, &dx, &dy);
    EXPECT_EQ(r.x, x);
    EXPECT_EQ(r.y, y);
    EXPECT_EQ(r.dx, dx);
    EXPECT_EQ(r.dy, dy);
  }
}

TEST(ScaleRowTest, PlainKernelEdgeValues) {
  const uint8_t box[4] = {10, 11, 12, 14};
  uint8_t out[8] = {};
  // The stride of 2 makes the four bytes two rows of two. Their sum is 47, and (47 + 2) >> 2 = 12
  // shows the rounding; plain truncation would give 11.
  ScaleRowDown2Box_C(box, 2, out, 1);
  EXPECT_EQ(12, out[0]);

  uint8_t row[3] = {10, 20, 0};
  ScaleFilterCols_C(out, row, 1, 0x8000, 0);
  EXPECT_EQ(15, out[0]);
  // A fraction of 0xffff lands just under 20, at 19.99, and is cut to 19. The right neighbour is
  // therefore approached but not reached, unlike in a rounding filter.
  ScaleFilterCols_C(out, row, 1, 0xffff, 0);
  EXPECT_EQ(19, out[0]);

  const uint8_t white[8] = {255, 255, 255, 255, 255, 255, 255, 255};
  // The ARGB filter's weights are 127 - f and f, which sum to 127 but are divided by 128. For
  // 0x4000, f is 32 and 255 * 127 >> 7 = 253, so white darkens by two even in the plain kernel.
  ScaleARGBFilterCols_C(out, white, 1, 0x4000, 0);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(253, out[c]);
  const uint8_t ramp[8] = {0, 0, 0, 0, 254, 254, 254, 254};
  // Shifting 64 left by 9 puts it straight into the 7-bit weight, since the kernel takes bits 9 to
  // 15 of the position: (0 * 63 + 254 * 64) >> 7 = 127.
  ScaleARGBFilterCols_C(out, ramp, 1, 64 << 9, 0);
  EXPECT_EQ(127, out[0]);

  std::vector<uint8_t> tall(300, 255);
  uint16_t sum = 0;
  // 300 rows of 255 add up to 76500, more than 16 bits hold. The sum must stick at 65535; wrapping
  // would leave 10964 and turn a bright column dark.
  ScaleAddRows_C(tall.data(), 1, &sum, 1, 300);
  EXPECT_EQ(65535, sum);

  // A zero stride turns the 3/4 box kernels into a horizontal-only filter.
  const uint8_t group[4] = {0, 40, 80, 200};
  // With both rows the same, the vertical blend changes nothing and the 3:1, 1:1 and 1:3
  // horizontal weights remain: 0, 40, 80, 200 give 10, 60 and 170.
  ScaleRowDown34_0_Box_C(group, 0, out, 3);
  EXPECT_EQ((0 * 3 + 40 + 2) >> 2, out[0]);
  EXPECT_EQ((40 + 80 + 1) >> 1, out[1]);
  EXPECT_EQ((80 + 200 * 3 + 2) >> 2, out[2]);

  // A negative step walks the row right to left.
  const uint8_t px[12] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
  // The step counts pixels of four bytes, and the pointer must already stand on the pixel to be
  // read first, here the third. The second output pixel begins at out[4].
  ScaleARGBRowDownStep_C(px + 8, 0, -1, out, 2);
  EXPECT_EQ(3, out[0]);
  EXPECT_EQ(2, out[4]);
}

// Differential tests of the SIMD kernels against the plain ones (where they
// must agree) or against the pavg model (where they round differently).
int Pavg(int a, int b) { return (a + b + 1) >> 1; }

TEST(ScaleSimdTest, KernelsMatchPlainOrPavgModel) {
  // The kernels are called directly, past the dispatch that would pick them by processor, so the
  // feature test has to come first or the process would stop on an illegal instruction. A
  // processor with SSSE3 also has the SSE2 that the other kernels need.
  if (!TestCpuFlag(kCpuHasSSSE3)) GTEST_SKIP() << "no SSSE3";
  const uint32_t seed = 1234;
  SCOPED_TRACE("seed " + std::to_string(seed));
  const int stride = 2 * 96 + 5;  // odd: the unaligned forms must cope
  std::vector<uint8_t> src = RandomBytes(stride * 4 + 64, seed);
  // Starting at byte 1 makes the first row odd-aligned, and the odd stride of 197 then varies the
  // alignment from row to row. Four rows and 63 spare bytes remain after this point.
  const uint8_t* s = src.data() + 1;
  using RowFn = void (*)(const uint8_t*, ptrdiff_t, uint8_t*, int);
  // These kernels must equal the plain ones byte for byte: they only pick samples, or their
  // arithmetic rounds the same way. Those built from repeated pavg steps are checked further down
  // against a model instead.
  struct Same {
    const char* name;
    RowFn simd, plain;
    // Counted in outputs, pixels for ARGB. It must be a multiple of what a kernel writes per
    // round, 24 for Down34_SSSE3 and 12 for Down38_SSSE3, because those loops write whole rounds
    // and stop only once the width has dropped to 0 or below.
    int width;
    ptrdiff_t kstride;
  } same[] = {
      {"Down2", ScaleRowDown2_Unaligned_SSE2, ScaleRowDown2_C, 48, 0},
      {"Down2Linear", ScaleRowDown2Linear_Unaligned_SSE2, ScaleRowDown2Linear_C, 48, 0},
      {"Down4", ScaleRowDown4_SSE2, ScaleRowDown4_C, 24, 0},
      {"Down34", ScaleRowDown34_SSSE3, ScaleRowDown34_C, 48, 0},
      {"Down38", ScaleRowDown38_SSSE3, ScaleRowDown38_C, 36, 0},
      {"Down38_3", ScaleRowDown38_3_Box_SSSE3, ScaleRowDown38_3_Box_C, 36, stride},
      {"ARGBDown2", ScaleARGBRowDown2_SSE2, ScaleARGBRowDown2_C, 12, 0},
      {"ARGBDown2Linear", ScaleARGBRowDown2Linear_SSE2, ScaleARGBRowDown2Linear_C, 12, 0},
  };
  for (const Same& k : same) {
    SCOPED_TRACE(k.name);
    // Both buffers start as zeros and are compared over their full 256 bytes, well past the widths
    // used, so a nonzero byte written beyond a kernel's width fails the test too.
    std::vector<uint8_t> a(256), b(256);
    k.simd(s, k.kstride, a.data(), k.width);
    k.plain(s, k.kstride, b.data(), k.width);
    EXPECT_EQ(a, b);
  }

  const uint8_t* t = s + stride;
  std::vector<uint8_t> out(64);
  // The order of the averages matters because each pavg rounds up: first down the two rows, then
  // across. Columns (0, 1) and (0, 0) give 1 and 0 and then 1, while the plain form (0 + 1 + 0 + 0
  // + 2) >> 2 gives 0.
  ScaleRowDown2Box_Unaligned_SSE2(s, stride, out.data(), 32);
  for (int i = 0; i < 32; ++i) {
    ASSERT_EQ(Pavg(Pavg(s[2 * i], t[2 * i]), Pavg(s[2 * i + 1], t[2 * i + 1])), out[i]) << i;
  }
  // Each of the four columns is reduced over its four rows first, as two pairs and then their
  // average, and the columns are joined the same way. Another grouping of the same 16 samples can
  // round to a different byte.
  ScaleRowDown4Box_SSE2(s, stride, out.data(), 8);
  for (int i = 0; i < 8; ++i) {
    int m[4];
    for (int c = 0; c < 4; ++c) {
      const int k = 4 * i + c;
      m[c] = Pavg(Pavg(s[k], s[k + stride]), Pavg(s[k + 2 * stride], s[k + 3 * stride]));
    }
    ASSERT_EQ(Pavg(Pavg(m[0], m[1]), Pavg(m[2], m[3])), out[i]) << i;
  }
  ScaleARGBRowDown2Box_SSE2(s, stride, out.data(), 8);
  for (int i = 0; i < 32; ++i) {
    // Maps an output byte to the first of its two source pixels: byte 5 is channel 1 of output
    // pixel 1, so k = 8 + 1 = 9, channel 1 of source pixel 2, and its partner lies four bytes on
    // in pixel 3.
    const int k = (i / 4) * 8 + i % 4;
    ASSERT_EQ(Pavg(Pavg(s[k], t[k]), Pavg(s[k + 4], t[k + 4])), out[i]) << i;
  }
  // A width of 24 is exactly one round: 32 source columns in eight groups of four. Only the
  // vertical blend is a pavg; the horizontal step that follows uses the exact rounded formula, so
  // the model has one pavg per column.
  ScaleRowDown34_1_Box_SSSE3(s, stride, out.data(), 24);
  for (int g = 0; g < 8; ++g) {
    int m[4];
    for (int c = 0; c < 4; ++c) m[c] = Pavg(s[4 * g + c], t[4 * g + c]);
    ASSERT_EQ((3 * m[0] + m[1] + 2) >> 2, out[3 * g]);
    ASSERT_EQ((2 * m[1] + 2 * m[2] + 2) >> 2, out[3 * g + 1]);
    ASSERT_EQ((m[2] + 3 * m[3] + 2) >> 2, out[3 * g + 2]);
  }

  // Column kernels: ARGB filter identical; plane filter uses 7-bit weights.
  std::vector<uint8_t> a(4 * 41), b(4 * 41);
  // The odd width makes the kernel do 20 pairs and then its single-pixel tail. The step of about
  // 1.47 changes the fraction from column to column, and the last one reads pixels 58 and 59.
  ScaleARGBFilterCols_SSSE3(a.data(), s, 41, 0x1234, 0x17777);
  ScaleARGBFilterCols_C(b.data(), s, 41, 0x1234, 0x17777);
  EXPECT_EQ(a, b);
  ScaleARGBCols_SSE2(a.data(), s, 41, 0x1234, 0x17777);
  ScaleARGBCols_C(b.data(), s, 41, 0x1234, 0x17777);
  EXPECT_EQ(a, b);
  // 33 columns are four blocks of eight and one scalar column, and both must follow the same
  // formula. In column 0 the position 0x1234 has index 0 and f = 9, so the output is (s[0] * 118 +
  // s[1] * 9) >> 7.
  ScaleFilterCols_SSSE3(out.data(), s, 33, 0x1234, 0x17777);
  for (int j = 0; j < 33; ++j) {
    const int x = 0x1234 + j * 0x17777;
    const int f = (x >> 9) & 0x7f;
    ASSERT_EQ((s[x >> 16] * (127 - f) + s[(x >> 16) + 1] * f) >> 7, out[j]) << j;
  }
  // Enlarging and reducing steps, every width across the 8-column blocks and
  // the scalar tail, up to the end of the source (the single-load path of an
  // enlarging step must stop 16 bytes before the last sample).
  for (const int step : {0x4000, 0x8000, 0xAAAB, 0xFFFF, 0x17777}) {
    // Varying the width moves the point where the kernel leaves its single 16-byte load. At step
    // 0x4000 and width 90 the last column's index is 22, so blocks starting at bytes 0, 2, 4 and 6
    // use the load (start + 15 <= 22), the next seven gather their pairs one by one, and two
    // columns go to the scalar tail. A step of 0x10000 or more does not take the load at all.
    for (int width = 1; width <= 90; ++width) {
      if (0x1234 + static_cast<int64_t>(width) * step >= (int64_t{stride} * 4 + 60) << 16) break;
      std::vector<uint8_t> cols(width);
      ScaleFilterCols_SSSE3(cols.data(), s, width, 0x1234, step);
      for (int j = 0; j < width; ++j) {
        const int x = 0x1234 + j * step;
        const int f = (x >> 9) & 0x7f;
        ASSERT_EQ((s[x >> 16] * (127 - f) + s[(x >> 16) + 1] * f) >> 7, cols[j])
            << step << " " << width << " " << j;
      }
    }
  }
  const uint8_t white[4] = {255, 255, 255, 255};
  // One column, so the scalar tail does the work: f = 64 and (255 * 63 + 255 * 64) >> 7 = 253, the
  // same loss on white as in the ARGB filter.
  ScaleFilterCols_SSSE3(out.data(), white, 1, 0x8000, 0);
  EXPECT_EQ(253, out[0]);

  std::vector<uint16_t> sa(32), sb(32);
  // Three rows sum to at most 765, far from saturation, so this compares the plain widening and
  // adding; the limit itself is covered by the 300-row case of the plain kernel.
  ScaleAddRows_SSE2(s, stride, sa.data(), 32, 3);
  ScaleAddRows_C(s, stride, sb.data(), 32, 3);
  EXPECT_EQ(sa, sb);
}

// Column walks prepared once per plane against their own kernels, on source
// buffers of exactly the bytes the kernel reads (ASan sees a longer load):
// enlarging and other steps, widths across the blocks and the columns left
// to the kernel.
TEST(PlaneColumnsTest, PreparedBlocksMatchTheirKernels) {
  struct Kernel {
    const char* name;
    ScaleColsFn cols;
    // Set for a kernel that blends with the right neighbour, which may need one source byte more
    // than point sampling and must not run without SSSE3.
    bool filtered;
  } kernels[] = {{"point", ScaleCols_C, false},
                 {"doubling", ScaleColsUp2_C, false},
                 {"filter", ScaleFilterCols_SSSE3, true}};
  for (int tier : {0, -1}) {
    ScaleCpuTier cpu(tier);
    for (const Kernel& k : kernels) {
      // Asked after the guard has set the tier, so at mask 0 the filter kernel is skipped on each
      // processor and only the two plain walks are compared there.
      if (k.filtered && !TestCpuFlag(kCpuHasSSSE3)) continue;
      for (const int step : {0x1000, 0x4000, 0x5556, 0x8000, 0xAAAB, 0xFFFF, 0x10000, 0x17777}) {
        for (const int x : {0, 0x1234, 0x7fff}) {
          for (int width = 1; width <= 100; ++width) {
            // Position of the last column, the furthest the walk gets, as the steps are positive.
            const int64_t end = int64_t{x} + int64_t{width - 1} * step;
            // Doubling reads one byte per two columns, rounded up, whatever x and step say: 7
            // columns need 4 bytes. The other kernels read up to the index of the last position.
            int64_t bytes = k.cols == ScaleColsUp2_C ? (width + 1) / 2 : (end >> 16) + 1;
            // The neighbour counts only when its weight is not 0. From x = 0 at step 0x8000, three
            // columns end at 0x10000 with f = 0 and need 2 bytes; four end at 0x18000 with f = 64
            // and need 3. A block load that ignored this would leave the buffer.
            if (k.filtered && ((end >> 9) & 0x7f) != 0) ++bytes;
            SCOPED_TRACE(std::string(k.name) + " step " + std::to_string(step) + " x " +
                         std::to_string(x) + " width " + std::to_string(width));
            const std::vector<uint8_t> src = RandomBytes(static_cast<size_t>(bytes), width);
            std::vector<uint8_t> want(width), got(width);
            k.cols(want.data(), src.data(), width, x, step);
            // The walk is prepared from the kernel and its stepping alone, and the source arrives
            // only in Run. What may be loaded must therefore be worked out from the positions, as
            // the length of the source is not passed.
            PlaneColumns(k.cols, width, x, step).Run(got.data(), src.data());
            ASSERT_EQ(want, got);
          }
        }
      }
    }
  }
}

// Point sampling has one result at every tier.
TEST(ScalePlaneTest, PointEnlargingIsExactAtEveryTier) {
  // Source width and height, then destination. The ratios include exact doubling and tripling (37
  // to 74 and 111), a large uneven one (17 to 200) and one that repeats a single column (160 to
  // 161).
  const int sizes[][4] = {{640, 480, 1280, 720}, {320, 240, 1280, 720}, {37, 11, 74, 30},
                          {37, 11, 111, 23},     {17, 9, 200, 13},      {160, 2, 161, 3}};
  for (const auto& z : sizes) {
    SCOPED_TRACE(std::to_string(z[0]) + "x" + std::to_string(z[1]) + "->" + std::to_string(z[2]) +
                 "x" + std::to_string(z[3]));
    const std::vector<uint8_t> src = RandomBytes(static_cast<size_t>(z[0]) * z[1], 3);
    std::vector<uint8_t> out[2];
    for (int tier = 0; tier < 2; ++tier) {
      ScaleCpuTier cpu(tier ? -1 : 0);
      out[tier].assign(static_cast<size_t>(z[2]) * z[3], 0);
      ScalePlane(src.data(), z[0], z[0], z[1], out[tier].data(), z[2], z[2], z[3], kFilterNone);
    }
    // No tolerance is given: point sampling copies bytes without arithmetic, so a difference means
    // that a tier picked another source pixel.
    EXPECT_EQ(out[0], out[1]);
  }
}

// Every path of both scalers, on exact-size heap buffers (so that ASan sees
// any read outside the source), at the portable tier and at the best tier.
struct PathCase {
  const char* path;
  // A negative source width mirrors the image and a negative height flips it. Buffer sizes and
  // strides come from the absolute values, while the signed ones go to the scaler.
  int sw, sh, dw, dh;
  FilterMode filter;
};

// Sizes are picked so that the ratio, width and filter lead to the path named. For example, the
// box filter has a table form for source widths that are a multiple of 16, so 64 and 65 columns to
// the same 20x10 take different forms. Changing a size can silently move a case onto another path.
const PathCase kPlaneCases[] = {
    {"copy", 64, 48, 64, 48, kFilterBilinear},
    {"vertical", 64, 48, 64, 20, kFilterBilinear},
    {"vertical up", 64, 48, 64, 100, kFilterNone},
    {"down34", 64, 48, 48, 36, kFilterBilinear},
    {"down34 simd", 128, 32, 96, 24, kFilterBilinear},
    {"down34 linear", 64, 48, 48, 36, kFilterLinear},
    {"down34 point", 64, 48, 48, 36, kFilterNone},
    {"down2 box", 64, 48, 32, 24, kFilterBox},
    {"down2 linear", 64, 48, 32, 24, kFilterLinear},
    {"down2 point", 64, 48, 32, 24, kFilterNone},
    {"down38", 64, 48, 24, 18, kFilterBox},
    {"down38 odd height", 64, 11, 24, 5, kFilterBox},
    {"down38 height 8k+6", 64, 14, 24, 6, kFilterBilinear},
    {"down38 point", 64, 481, 24, 181, kFilterNone},
    {"down4 box", 64, 48, 16, 12, kFilterBox},
    {"down4 point", 64, 48, 16, 12, kFilterNone},
    {"down4 linear", 64, 48, 16, 12, kFilterLinear},
    {"box table", 64, 48, 20, 10, kFilterBox},
    {"box exact", 65, 48, 20, 10, kFilterBox},
    {"bilinear up", 20, 15, 64, 48, kFilterBilinear},
    {"linear up", 20, 15, 64, 48, kFilterLinear},
    {"bilinear up height 1", 20, 1, 64, 5, kFilterBilinear},
    {"bilinear down", 64, 48, 40, 30, kFilterBilinear},
    {"linear down", 64, 48, 40, 30, kFilterLinear},
    {"point", 64, 48, 40, 30, kFilterNone},
    {"point doubling", 20, 15, 40, 30, kFilterNone},
    {"one pixel", 64, 48, 1, 1, kFilterBilinear},
    {"mirror bilinear", -64, 48, 64, 30, kFilterBilinear},
    {"mirror box", -64, 48, 20, 10, kFilterBox},
    {"mirror box exact", -65, 48, 20, 10, kFilterBox},
    {"flip", 64, -48, 40, 30, kFilterBilinear},
};

TEST(ScalePlaneTest, EveryPathStaysInsideTheSource) {
  for (int tier : {0, -1}) {
    ScaleCpuTier cpu(tier);
    for (const PathCase& c : kPlaneCases) {
      SCOPED_TRACE(std::string(c.path) + (tier ? " best tier" : " portable"));
      const int sw = std::abs(c.sw), sh = std::abs(c.sh);
      std::vector<uint8_t> src = RandomBytes(static_cast<size_t>(sw) * sh, 7);
      std::vector<uint8_t> dst(static_cast<size_t>(c.dw) * c.dh, 0xAB);
      ScalePlane(src.data(), sw, c.sw, c.sh, dst.data(), c.dw, c.dw, c.dh, c.filter);
      // Every output lies within the source's range of values.
      const uint8_t lo = *std::min_element(src.begin(), src.end());
      const uint8_t hi = *std::max_element(src.begin(), src.end());
      // A weighted mean cannot leave the range of its inputs, so a value outside it points to a
      // wrapped sum or a foreign byte. The bound says nothing about position, which other tests
      // check.
      for (uint8_t v : dst) ASSERT_TRUE(v >= lo && v <= hi);
    }
  }
}

TEST(ScalePlaneTest, TiersAgreeWithinRounding) {
  for (const PathCase& c : kPlaneCases) {
    SCOPED_TRACE(c.path);
    const int sw = std::abs(c.sw), sh = std::abs(c.sh);
    std::vector<uint8_t> src = RandomBytes(static_cast<size_t>(sw) * sh, 9);
    std::vector<uint8_t> plain(static_cast<size_t>(c.dw) * c.dh);
    std::vector<uint8_t> best(plain.size());
    {
      // The inner block ends the guard's life before the second scale, which then runs with full
      // detection. Without the block both results would come from the plain kernels and agree
      // trivially.
      ScaleCpuTier cpu(0);
      ScalePlane(src.data(), sw, c.sw, c.sh, plain.data(), c.dw, c.dw, c.dh, c.filter);
    }
    ScalePlane(src.data(), sw, c.sw, c.sh, best.data(), c.dw, c.dw, c.dh, c.filter);
    for (size_t i = 0; i < plain.size(); ++i) {
      // The tiers round differently: pavg steps round up at each stage, and the SSSE3 column
      // filter has 7-bit weights that sum to 127 of 128, which alone takes 255 down to 253.
      ASSERT_LE(std::abs(plain[i] - best[i]), 3) << i;
    }
  }
}

TEST(ScalePlaneTest, PointSamplingAndFlip) {
  std::vector<uint8_t> src(640 * 480);
  for (int y = 0; y < 480; ++y) {
    // Neighbours differ by 7 across and 13 down, modulo 256, so sampling one column or row off
    // changes the byte.
    for (int x = 0; x < 640; ++x) src[y * 640 + x] = static_cast<uint8_t>(x * 7 + y * 13);
  }
  std::vector<uint8_t> dst(320 * 240), flipped(320 * 240);
  ScalePlane(src.data(), 640, 640, 480, dst.data(), 320, 320, 240, kFilterNone);
  for (int j = 0; j < 240; ++j) {
    // At 2:1 the walk starts at 1.0 and steps by 2.0 on both axes, so output (i, j) is source (2i
    // + 1, 2j + 1), the lower right pixel of its 2x2 block.
    for (int i = 0; i < 320; ++i) ASSERT_EQ(src[(2 * j + 1) * 640 + 2 * i + 1], dst[j * 320 + i]);
  }
  ScalePlane(src.data(), 640, 640, 480, dst.data(), 320, 320, 240, kFilterBilinear);
  ScalePlane(src.data(), 640, 640, -480, flipped.data(), 320, 320, 240, kFilterBilinear);
  for (int j = 0; j < 240; ++j) {
    // Row j must equal row 239 - j of the flipped result. This can be exact because 480 rows pair
    // up evenly: reading from the bottom groups the same two rows, only in swapped order, and
    // their average does not depend on the order.
    ASSERT_TRUE(std::equal(dst.begin() + j * 320, dst.begin() + (j + 1) * 320,
                           flipped.begin() + (239 - j) * 320));
  }
  // Uniform white: the exact box form keeps 255; the table form may give 254.
  std::vector<uint8_t> white(650 * 480, 255), out(200 * 100);
  // 650 is not a multiple of 16 and takes the exact form. The same white buffer is then read as
  // 640 columns for the table form, where a truncated reciprocal can lose one.
  ScalePlane(white.data(), 650, 650, 480, out.data(), 200, 200, 100, kFilterBox);
  for (uint8_t v : out) ASSERT_EQ(255, v);
  ScalePlane(white.data(), 640, 640, 480, out.data(), 200, 200, 100, kFilterBox);
  for (uint8_t v : out) ASSERT_GE(v, 254);
}

// Whole-number steps have their own cases: 2, 4, 6 and the odd 3 (63x45 to 21x15), one with
// different steps per axis (64x48 to 16x24) and mirrored ones. The rest use fractional ratios or
// keep the width, which leaves only vertical work or mirroring.
const PathCase kARGBCases[] = {
    {"copy", 32, 24, 32, 24, kFilterBilinear},
    {"down2 linear", 64, 48, 32, 24, kFilterLinear},
    {"down2 box", 64, 48, 32, 24, kFilterBox},
    {"down2 point", 64, 48, 32, 24, kFilterNone},
    {"down4 box", 64, 48, 16, 12, kFilterBox},
    {"down4 box, step 2 vertically", 64, 48, 16, 24, kFilterBox},
    {"down step point", 64, 48, 16, 12, kFilterNone},
    {"down step 6", 48, 48, 8, 8, kFilterBilinear},
    {"mirror step", -64, 48, 32, 24, kFilterNone},
    {"mirror step box", -64, 48, 32, 24, kFilterBox},
    {"vertical", 32, 48, 32, 20, kFilterBilinear},
    {"bilinear up", 20, 15, 64, 48, kFilterBilinear},
    {"linear up", 20, 15, 64, 48, kFilterLinear},
    {"bilinear up height 1", 20, 1, 40, 4, kFilterBilinear},
    {"bilinear down", 64, 48, 40, 30, kFilterBilinear},
    {"bilinear down odd", 61, 47, 13, 11, kFilterBilinear},
    {"linear down", 64, 48, 40, 30, kFilterLinear},
    {"mirror same width", -40, 30, 40, 20, kFilterBilinear},
    {"mirror same width up", -40, 30, 40, 50, kFilterBilinear},
    {"point", 64, 48, 40, 30, kFilterNone},
    {"point doubling", 20, 15, 40, 30, kFilterNone},
    {"odd steps", 63, 45, 21, 15, kFilterBilinear},
    {"flip", 64, -48, 40, 30, kFilterBilinear},
};

TEST(ARGBScaleTest, EveryPathStaysInsideTheSourceAndTiersAgree) {
  for (const PathCase& c : kARGBCases) {
    SCOPED_TRACE(c.path);
    const int sw = std::abs(c.sw), sh = std::abs(c.sh);
    std::vector<uint8_t> src = RandomBytes(static_cast<size_t>(sw) * sh * 4, 11);
    std::vector<uint8_t> plain(static_cast<size_t>(c.dw) * c.dh * 4);
    std::vector<uint8_t> best(plain.size());
    {
      ScaleCpuTier cpu(0);
      ASSERT_EQ(0, ARGBScale(src.data(), sw * 4, c.sw, c.sh, plain.data(), c.dw * 4, c.dw, c.dh,
                             c.filter));
    }
    ASSERT_EQ(0, ARGBScale(src.data(), sw * 4, c.sw, c.sh, best.data(), c.dw * 4, c.dw, c.dh,
                           c.filter));
    // The tolerance is tighter than the plane scaler's 3. The ARGB column filter gives identical
    // bytes in its plain and SSSE3 forms, while the plane filter has finer weights in its plain
    // form.
    for (size_t i = 0; i < plain.size(); ++i) ASSERT_LE(std::abs(plain[i] - best[i]), 2) << i;
  }
}

TEST(ARGBScaleTest, WorkedPaths) {
  std::vector<uint8_t> src = RandomBytes(640 * 480 * 4, 3);
  auto px = [&](int x, int y, int c) { return static_cast<int>(src[(y * 640 + x) * 4 + c]); };
  std::vector<uint8_t> dst(320 * 240 * 4);
  // Stays in force to the end of the test, because the expected bytes below are those of the plain
  // kernels' rounding.
  ScaleCpuTier cpu(0);
  // The effect image's resize: horizontal pairs of the odd source rows.
  ASSERT_EQ(0, ARGBScale(src.data(), 2560, 640, 480, dst.data(), 1280, 320, 240, kFilterLinear));
  for (int j = 0; j < 240; j += 37) {
    for (int i = 0; i < 320; i += 13) {
      for (int c = 0; c < 4; ++c) {
        // Linear filtering blends only across, so the row is the point-sampled one, 2j + 1, while
        // columns 2i and 2i + 1 are averaged with rounding up. The loop strides of 37 and 13
        // merely thin out the checks.
        ASSERT_EQ((px(2 * i, 2 * j + 1, c) + px(2 * i + 1, 2 * j + 1, c) + 1) >> 1,
                  dst[(j * 320 + i) * 4 + c]);
      }
    }
  }
  std::vector<uint8_t> small(160 * 120 * 4);
  ASSERT_EQ(0, ARGBScale(src.data(), 2560, 640, 480, small.data(), 640, 160, 120, kFilterNone));
  for (int j = 0; j < 120; j += 17) {
    for (int i = 0; i < 160; i += 11) {
      // A step of 4.0 starts at its half, 2.0, which gives column 4i + 2 and row 4j + 2.
      ASSERT_EQ(px(4 * i + 2, 4 * j + 2, 1), small[(j * 160 + i) * 4 + 1]);
    }
  }
  // Mirrored point sampling walks the row right to left.
  ASSERT_EQ(0, ARGBScale(src.data(), 2560, -640, 480, dst.data(), 1280, 320, 240, kFilterNone));
  // The walk starts at 639.0 and steps by -2.0. Only the first output row is checked, and it comes
  // from source row 1.
  for (int i = 0; i < 320; i += 7) ASSERT_EQ(px(639 - 2 * i, 1, 0), dst[i * 4]) << i;
}

TEST(ARGBScaleTest, ClipWritesTheSamePixelsAsTheFullScale) {
  std::vector<uint8_t> src = RandomBytes(50 * 40 * 4, 5);
  for (FilterMode f : {kFilterNone, kFilterLinear, kFilterBilinear, kFilterBox}) {
    // A fractional reduction, an exact halving and an enlargement, since a clip's starting
    // position is worked out differently for whole steps and for filtered ones.
    for (auto [dw, dh] : {std::pair{37, 23}, std::pair{25, 20}, std::pair{120, 90}}) {
      SCOPED_TRACE(std::to_string(f) + " " + std::to_string(dw) + "x" + std::to_string(dh));
      std::vector<uint8_t> full(dw * dh * 4), clip(dw * dh * 4, 0);
      ASSERT_EQ(0, ARGBScale(src.data(), 200, 50, 40, full.data(), dw * 4, dw, dh, f));
      // For 37x23 the clip is 18x11 at (3, 5), so it covers columns 3 to 20 and rows 5 to 15 and
      // leaves a margin on each side. An odd corner keeps the clip's start off the multiples of a
      // block.
      const int cx = 3, cy = 5, cw = dw / 2, ch = dh / 2;
      // The destination pointer and stride describe the full image, not the clip, and the scaler
      // finds the clip's corner itself. The caller must therefore not offset the pointer.
      ASSERT_EQ(0, ARGBScaleClip(src.data(), 200, 50, 40, clip.data(), dw * 4, dw, dh, cx, cy, cw,
                                 ch, f));
      for (int y = 0; y < dh; ++y) {
        for (int x = 0; x < dw; ++x) {
          const bool inside = x >= cx && x < cx + cw && y >= cy && y < cy + ch;
          const size_t k = (y * dw + x) * 4;
          ASSERT_EQ(inside ? full[k] : 0, clip[k]) << x << "," << y;
        }
      }
    }
  }
}

// Clips near the source's edges, each scaled alone into an exact-size
// source in a child process (a read past the source trips ASan there), then
// compared with the full scale. The filtered paths bounded a clip's source
// from the point its offset moved src to: the shrinking path's span ran past
// the row's end (or, mirrored, before its start), the enlarging path's rows
// past the last. Pixel doubling was chosen for a clip as wide as twice the
// source whatever the scale's ratio.
TEST(ARGBScaleTest, ClipsNearTheSourceEdgesStayInsideIt) {
  struct Row {
    const char* name;
    int sw, sh, dw, dh, cx, cy, cw, ch;
    FilterMode filter;
    int max_difference;  // the paths' kernels may round differently
  } rows[] = {
      {"shrinking span, right end", 6, -11, 21, 4, 17, 0, 1, 1, kFilterBilinear, 2},
      {"shrinking span, mirrored", -40, 12, 30, 6, 20, 0, 9, 6, kFilterBilinear, 2},
      {"enlarging rows, bottom", 120, 10, 30, 35, 14, 21, 14, 14, kFilterLinear, 2},
      {"enlarging ring, last row first", 32, 3, 29, 5, 22, 3, 5, 1, kFilterLinear, 2},
      {"doubling a clip of another ratio", 2, 40, 7, 9, 0, 4, 4, 2, kFilterNone, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int sw = std::abs(row.sw), sh = std::abs(row.sh);
    const std::vector<uint8_t> src = RandomBytes(static_cast<size_t>(sw) * sh * 4, 31);
    // 0: inside the source and within rounding of the full scale; 2: refused;
    // 3: pixels apart (a sanitizer's report ends the child with 1).
    auto clip_and_compare = [&] {
      std::vector<uint8_t> full(static_cast<size_t>(row.dw) * row.dh * 4);
      std::vector<uint8_t> clip = full;
      if (ARGBScaleClip(src.data(), sw * 4, row.sw, row.sh, clip.data(), row.dw * 4, row.dw,
                        row.dh, row.cx, row.cy, row.cw, row.ch, row.filter) != 0 ||
          ARGBScale(src.data(), sw * 4, row.sw, row.sh, full.data(), row.dw * 4, row.dw, row.dh,
                    row.filter) != 0) {
        return 2;
      }
      // Only the clip's rectangle is compared, channel by channel, with cx and cw turned into
      // bytes. The two buffers differ outside it, as the clip leaves its zeros there.
      for (int y = row.cy; y < row.cy + row.ch; ++y) {
        for (int k = row.cx * 4; k < (row.cx + row.cw) * 4; ++k) {
          const size_t i = static_cast<size_t>(y) * row.dw * 4 + k;
          if (std::abs(full[i] - clip[i]) > row.max_difference) return 3;
        }
      }
      return 0;
    };
    // The child must end by itself, so the result of the comparison becomes its exit status. A
    // sanitizer stop in one row then fails that row alone, and the loop goes on with the next.
    EXPECT_EXIT(std::exit(clip_and_compare()), testing::ExitedWithCode(0), "");
  }
}

void* NoScratch(size_t) { return nullptr; }

// The paths that need scratch rows write nothing when those cannot be had;
// the scale then fails (it returned 0 with the destination untouched).
TEST(ScaleScratchTest, AScaleWithoutItsScratchRowsFails) {
  // One block serves as the ARGB source and as all three I420 planes, which is enough because only
  // success or an untouched destination is checked, not the picture.
  const std::vector<uint8_t> src = RandomBytes(40 * 30 * 4, 3);
  struct Row {
    const char* name;
    int (*scale)(const std::vector<uint8_t>& src, std::vector<uint8_t>* dst);
  } rows[] = {
      {"ARGB filtered enlarging", [](const std::vector<uint8_t>& s, std::vector<uint8_t>* d) {
         return ARGBScale(s.data(), 160, 40, 30, d->data(), 240, 60, 45, kFilterBilinear);
       }},
      {"ARGB filtered shrinking", [](const std::vector<uint8_t>& s, std::vector<uint8_t>* d) {
         return ARGBScale(s.data(), 160, 40, 30, d->data(), 100, 25, 20, kFilterBilinear);
       }},
      {"I420 box", [](const std::vector<uint8_t>& s, std::vector<uint8_t>* d) {
         uint8_t* p = d->data();
         // A width of a multiple of 16 takes the box filter's table form.
         return I420Scale(s.data(), 48, s.data(), 24, s.data(), 24, 48, 30, p, 12, p, 6, p, 6,
                          12, 9, kFilterBox);
       }},
      {"I420 filtered shrinking", [](const std::vector<uint8_t>& s, std::vector<uint8_t>* d) {
         uint8_t* p = d->data();
         return I420Scale(s.data(), 40, s.data(), 20, s.data(), 20, 40, 30, p, 25, p, 13, p, 13,
                          25, 20, kFilterBilinear);
       }},
      {"I420 filtered enlarging", [](const std::vector<uint8_t>& s, std::vector<uint8_t>* d) {
         uint8_t* p = d->data();
         return I420Scale(s.data(), 40, s.data(), 20, s.data(), 20, 40, 30, p, 60, p, 30, p, 30,
                          60, 45, kFilterBilinear);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<uint8_t> dst(60 * 45 * 4, 0x5A);
    // The replacement must be in place only around the one call. It is removed before the
    // expectations, and nothing between the two can return early and leave later tests without
    // scratch memory.
    SetScratchAllocatorForTesting(NoScratch);
    const int failed = row.scale(src, &dst);
    SetScratchAllocatorForTesting(nullptr);
    EXPECT_EQ(-1, failed);
    EXPECT_EQ(std::vector<uint8_t>(dst.size(), 0x5A), dst);
    // Repeating the call with the normal allocator shows that -1 came from the refused memory and
    // not from the arguments.
    EXPECT_EQ(0, row.scale(src, &dst));
  }
}

// A clip rectangle of negative width or height is taken, as an empty one is:
// the call succeeds and writes nothing, on every path of the scaler and at
// every tier (exact-size buffers under ASan).
TEST(ARGBScaleTest, NegativeClipSizeSucceedsAndWritesNothing) {
  struct Row {
    const char* name;
    int sw, sh, dw, dh, cx, cy, cw, ch;
    FilterMode filter;
  } rows[] = {
      {"copy, negative height at the bottom", 16, 16, 16, 16, 0, 12, 16, -4, kFilterNone},
      {"copy, negative width", 16, 16, 16, 16, 12, 0, -4, 16, kFilterNone},
      {"step 2", 32, 32, 16, 16, 2, 14, 8, -6, kFilterBilinear},
      {"step 4 box, negative width", 64, 64, 16, 16, 10, 0, -8, 16, kFilterBox},
      {"even step", 96, 96, 16, 16, 14, 0, -3, 5, kFilterNone},
      {"vertical only", 16, 32, 16, 16, 0, 15, 16, -9, kFilterBilinear},
      {"filtered enlarging, negative width", 8, 8, 16, 16, 15, 0, -12, 16, kFilterBilinear},
      {"filtered enlarging, negative height", 8, 8, 16, 16, 0, 15, 16, -12, kFilterBilinear},
      {"filtered shrinking, negative width", 24, 24, 16, 16, 15, 0, -15, 16, kFilterBilinear},
      {"filtered shrinking, negative height", 24, 24, 16, 16, 0, 15, 16, -15, kFilterBox},
      {"point sampling", 24, 24, 16, 16, 15, 15, -7, -7, kFilterNone},
      {"mirrored", -24, 24, 16, 16, 15, 0, -15, 16, kFilterNone},
  };
  for (int mask : {0, -1}) {
    ScaleCpuTier tier(mask);
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (mask ? ", SIMD" : ", plain"));
      // Only the width needs its absolute value, since the rows hold mirrored sources but no
      // flipped ones. A negative height added to the table would give a wrong size here.
      std::vector<uint8_t> src = RandomBytes(std::abs(row.sw) * row.sh * 4, 9);
      std::vector<uint8_t> dst(row.dw * row.dh * 4, 0x5A);
      // Each clip starts inside the destination and has at least one negative side. A loop that
      // tests its count only after the first round, as the SSSE3 row kernels do, would write a
      // block for such a width, so the call must return before reaching them.
      EXPECT_EQ(0, ARGBScaleClip(src.data(), std::abs(row.sw) * 4, row.sw, row.sh, dst.data(),
                                 row.dw * 4, row.dw, row.dh, row.cx, row.cy, row.cw, row.ch,
                                 row.filter));
      EXPECT_EQ(std::vector<uint8_t>(dst.size(), 0x5A), dst);
    }
  }
}

// Random sizes, filters, mirrors, flips and padded strides: no read outside
// the source (exact-size buffers under ASan), no write outside the
// destination rows, and the tiers agree within rounding.
TEST(ScaleSweepTest, RandomGeometries) {
  // The fixed seed replays the same 1500 geometries in each run. The draws are taken in order from
  // one generator, so adding or moving one changes the cases that follow it.
  std::mt19937 rng(424242);
  SCOPED_TRACE("seed 424242");
  // Gives 1 to hi, never 0, because a side of 0 is refused and would fail the expected result.
  auto dim = [&](int hi) { return 1 + static_cast<int>(rng() % hi); };
  for (int iter = 0; iter < 1500; ++iter) {
    const int sw = dim(70), sh = dim(50), dw = dim(90), dh = dim(60);
    const auto filter = static_cast<FilterMode>(rng() % 4);
    // About half of the sources are mirrored and a quarter flipped, independently of each other.
    const int msw = (rng() & 1) ? -sw : sw, msh = (rng() & 3) == 0 ? -sh : sh;
    const int bpp = (rng() & 1) ? 4 : 1;
    const int src_stride = sw * bpp + static_cast<int>(rng() % 3) * 16;
    // The 16 bytes after each row belong to no pixel and must keep their 0xEE; a kernel that
    // rounds its width up to a whole block would show there.
    const int dst_stride = dw * bpp + 16;
    SCOPED_TRACE(std::to_string(msw) + "x" + std::to_string(msh) + "->" + std::to_string(dw) + "x" +
                 std::to_string(dh) + " f" + std::to_string(filter) + " bpp" + std::to_string(bpp));
    const std::vector<uint8_t> src = RandomBytes(static_cast<size_t>(src_stride) * sh, iter);
    std::vector<uint8_t> out[2];
    for (int tier = 0; tier < 2; ++tier) {
      ScaleCpuTier cpu(tier ? -1 : 0);
      out[tier].assign(static_cast<size_t>(dst_stride) * dh, 0xEE);
      if (bpp == 4) {
        ASSERT_EQ(0, ARGBScale(src.data(), src_stride, msw, msh, out[tier].data(), dst_stride, dw,
                               dh, filter));
      } else {
        ScalePlane(src.data(), src_stride, msw, msh, out[tier].data(), dst_stride, dw, dh, filter);
      }
      for (int r = 0; r < dh; ++r) {
        for (int k = dw * bpp; k < dst_stride; ++k) {
          ASSERT_EQ(0xEE, out[tier][r * dst_stride + k]) << "padding written, row " << r;
        }
      }
    }
    // The padding is compared as well, harmlessly, as both buffers hold 0xEE there.
    for (size_t i = 0; i < out[0].size(); ++i) {
      ASSERT_LE(std::abs(out[0][i] - out[1][i]), 3) << i;
    }
  }
}

TEST(ScaleArgumentsTest, RejectsWhatWouldCrashOrOverflow) {
  std::vector<uint8_t> buf(64 * 64 * 4);
  uint8_t* p = buf.data();
  EXPECT_EQ(-1, ARGBScale(nullptr, 4, 1, 1, p, 4, 1, 1, kFilterNone));
  EXPECT_EQ(-1, ARGBScale(p, 4, 0, 1, p, 4, 1, 1, kFilterNone));
  EXPECT_EQ(-1, ARGBScale(p, 4, 1, 1, p, 4, 0, 1, kFilterNone));
  EXPECT_EQ(-1, ARGBScale(p, 4, 1, 0, p, 4, 1, 1, kFilterNone));
  // Columns 10 to 16 would need 17 in an image of 16, so the clip is refused as a whole, not
  // trimmed to fit.
  EXPECT_EQ(-1, ARGBScaleClip(p, 64, 16, 16, p, 64, 16, 16, 10, 0, 7, 16, kFilterNone));
  EXPECT_EQ(-1, ARGBScaleClip(p, 64, 16, 16, p, 64, 16, 16, -1, 0, 4, 4, kFilterNone));
  // An empty clip inside the destination succeeds and writes nothing.
  std::fill(buf.begin(), buf.end(), uint8_t{0x5A});
  std::vector<uint8_t> src(16 * 16 * 4, 0x11);
  EXPECT_EQ(0, ARGBScaleClip(src.data(), 64, 16, 16, p, 64, 16, 16, 4, 4, 0, 8, kFilterBilinear));
  // An empty clip may start at (16, 16), one past the last pixel: the corner plus the size still
  // does not exceed the image.
  EXPECT_EQ(0, ARGBScaleClip(src.data(), 64, 16, 16, p, 64, 16, 16, 16, 16, 0, 0, kFilterNone));
  EXPECT_EQ(std::vector<uint8_t>(buf.size(), 0x5A), buf);
  EXPECT_EQ(-1, I420Scale(p, 8, p, 4, p, 4, 8, 8, p, 8, p, 4, nullptr, 4, 8, 8, kFilterBox));
  EXPECT_EQ(-1, I420Scale(p, 8, p, 4, p, 4, 8, 0, p, 8, p, 4, p, 4, 8, 8, kFilterBox));
  // Sides at the ends of an int are refused; their halves overflowed on the way.
  for (int side : {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
    EXPECT_EQ(-1, I420Scale(p, 8, p, 4, p, 4, side, 8, p, 8, p, 4, p, 4, 8, 8, kFilterBox));
    EXPECT_EQ(-1, I420Scale(p, 8, p, 4, p, 4, 8, side, p, 8, p, 4, p, 4, 8, 8, kFilterBox));
  }
  EXPECT_EQ(-1, ScaleOffset(p, std::numeric_limits<int>::max(), 8, p, 8, 8, 0, true));
  // Steps of 32768 source pixels per destination pixel do not fit 16.16.
  EXPECT_FALSE(ScaleStepsFit(65536, 4, 2, 4, kFilterNone));
  EXPECT_FALSE(ScaleStepsFit(4, 70000, 4, 2, kFilterBilinear));
  // The same 40000 columns to one pixel pass unmirrored on the next line, where point sampling
  // replaces the huge step by 1.0. Mirrored, that does not apply.
  EXPECT_FALSE(ScaleStepsFit(-40000, 4, 1, 4, kFilterNone));
  EXPECT_TRUE(ScaleStepsFit(40000, 4, 1, 4, kFilterNone));
  // The largest step that fits: 65534 / 2 = 32767, and 32767 << 16 is still below 2^31.
  EXPECT_TRUE(ScaleStepsFit(65534, 4, 2, 4, kFilterNone));
  EXPECT_EQ(-1, ScaleOffset(p, 8, 8, p, 8, 8, 8, true));
  EXPECT_EQ(-1, ScaleOffset(p, 8, 8, p, 8, 8, -2, true));
  // A letterbox of more than half the height leaves no rows; twice an offset
  // past 2^30 overflowed on the way.
  EXPECT_EQ(-1, ScaleOffset(p, 8, 8, p, 8, std::numeric_limits<int>::max(),
                            std::numeric_limits<int>::max() - 1, true));
  EXPECT_EQ(-1, ScaleOffset(p, 8, 8, p, 8, 8, 6, true));
}

// A filter value outside the four modes is point sampling, the mode the
// stepping already took it for, in every scaler: the filtering paths it
// passed to with point-sampling positions read a pixel past the row.
TEST(ScaleArgumentsTest, AnUnknownFilterValueSamplesPoints) {
  const int32_t unknown[] = {4, 7, -1, std::numeric_limits<int32_t>::min()};
  struct Geometry {
    int sw, sh, dw, dh;
  } geometries[] = {{13, 7, 29, 17}, {29, 17, 13, 7}, {30, 18, 10, 6}, {13, 7, 29, 7}, {-13, 7, 5, 3}};
  for (const Geometry& g : geometries) {
    const int aw = std::abs(g.sw);
    // Each source is its own block, so a read past its last row is caught.
    const std::vector<uint8_t> plane = RandomBytes(static_cast<size_t>(aw) * g.sh, 3);
    const std::vector<uint8_t> argb = RandomBytes(static_cast<size_t>(aw) * g.sh * 4, 5);
    // Chroma sides are halved rounding up, so 13x7 has planes of 7x4 and an odd last column or row
    // keeps its own sample.
    const int chroma_w = (aw + 1) / 2, chroma_h = (g.sh + 1) / 2;
    const std::vector<uint8_t> u = RandomBytes(static_cast<size_t>(chroma_w) * chroma_h, 7);
    const std::vector<uint8_t> v = RandomBytes(static_cast<size_t>(chroma_w) * chroma_h, 9);
    const int dcw = (g.dw + 1) / 2, dch = (g.dh + 1) / 2;
    auto scale = [&](FilterMode f) {
      // Ten bytes per destination pixel: one for the plane, one for the I420 luma and four each
      // for the whole and the clipped ARGB image, plus two chroma planes. The pointer moves
      // through these parts in the order of the calls, so a new call needs its share added here.
      std::vector<uint8_t> out(static_cast<size_t>(g.dw) * g.dh * 10 + 2 * dcw * dch, 0x5A);
      uint8_t* p = out.data();
      ScalePlane(plane.data(), aw, g.sw, g.sh, p, g.dw, g.dw, g.dh, f);
      p += g.dw * g.dh;
      uint8_t* y = p;
      uint8_t* du = y + g.dw * g.dh;
      uint8_t* dv = du + dcw * dch;
      const int i420 = I420Scale(plane.data(), aw, u.data(), chroma_w, v.data(), chroma_w, g.sw, g.sh, y, g.dw,
                                 du, dcw, dv, dcw, g.dw, g.dh, f);
      p = dv + dcw * dch;
      const int whole = ARGBScale(argb.data(), aw * 4, g.sw, g.sh, p, g.dw * 4, g.dw, g.dh, f);
      p += g.dw * g.dh * 4;
      const int clip = ARGBScaleClip(argb.data(), aw * 4, g.sw, g.sh, p, g.dw * 4, g.dw, g.dh, 1, 1, g.dw - 1,
                                     g.dh - 1, f);
      return std::make_pair(std::vector<int>{i420, whole, clip}, out);
    };
    const auto want = scale(kFilterNone);
    // The reference must have succeeded. Otherwise scalers that refuse both filters would return
    // equal pairs and the comparison would prove nothing.
    EXPECT_EQ((std::vector<int>{0, 0, 0}), want.first);
    for (int32_t f : unknown) {
      SCOPED_TRACE(testing::Message() << g.sw << "x" << g.sh << "->" << g.dw << "x" << g.dh << " filter " << f);
      EXPECT_EQ(kFilterNone, ScaleFilterReduce(g.sw, g.sh, g.dw, g.dh, static_cast<FilterMode>(f)));
      // Compares the status codes and the whole output at once, including the row and column
      // outside the clip that still hold 0x5A.
      EXPECT_EQ(want, scale(static_cast<FilterMode>(f)));
    }
  }
}

// The plane scaler leaves a plane it cannot step through as it was: a
// mirrored source of INT_MIN columns was negated, and a side of 0 divided by
// zero.
TEST(ScaleArgumentsTest, APlaneItCannotStepThroughIsLeftUntouched) {
  struct Row {
    int src_width, src_height, dst_width, dst_height;
    FilterMode filtering;
  } rows[] = {
      {std::numeric_limits<int>::min(), 1, 1, 1, kFilterBilinear},
      {std::numeric_limits<int>::min(), 1, 1, 1, kFilterNone},
      {1, std::numeric_limits<int>::min(), 1, 1, kFilterBox},
      {0, 4, 2, 2, kFilterBilinear},
      {4, 0, 2, 2, kFilterBox},
  };
  std::vector<uint8_t> src(4096, 0x11);
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.src_width << "x" << r.src_height);
    std::vector<uint8_t> dst(16, 0x5A);
    ScalePlane(src.data(), 4, r.src_width, r.src_height, dst.data(), 4, r.dst_width,
               r.dst_height, r.filtering);
    // The plane scaler is not asked for a status here, so a refusal shows only in the bytes that
    // stay as they were.
    EXPECT_EQ(std::vector<uint8_t>(16, 0x5A), dst);
  }
}

// A one-row source of a width near the int limit point-sampled to one pixel
// reads its first pixel only; twice its width overflowed an int on the way.
TEST(ScaleArgumentsTest, TheWidestSourceSampledToOnePixel) {
  const int widths[] = {std::numeric_limits<int>::max(), (1 << 30) + 1};
  for (int width : widths) {
    SCOPED_TRACE(width);
    const uint8_t src[4] = {0x42, 0x43, 0x44, 0x45};
    uint8_t dst[1] = {0};
    // At such a ratio the step is taken as 1.0 and the start as 0.5, so only index 0 is read and
    // four source bytes are enough. The stride can be 0 because there is a single row.
    ScalePlane(src, 0, width, 1, dst, 1, 1, 1, kFilterNone);
    EXPECT_EQ(0x42, dst[0]);
    uint8_t y[1] = {0}, u[1] = {0}, v[1] = {0};
    const uint8_t su[1] = {0x10}, sv[1] = {0x20};
    // The chroma planes are about half as wide, still far beyond 32767 columns, so the same rule
    // holds and one byte each is enough.
    ASSERT_EQ(0, I420Scale(src, 0, su, 0, sv, 0, width, 1, y, 1, u, 1, v, 1, 1, 1, kFilterNone));
    EXPECT_EQ(0x42, y[0]);
    EXPECT_EQ(0x10, u[0]);
    EXPECT_EQ(0x20, v[0]);
  }
}

TEST(I420ScaleTest, ScalesThreePlanesAndLetterboxes) {
  const int sw = 33, sh = 21, dw = 17, dh = 12;
  std::vector<uint8_t> src = RandomBytes(sw * sh + 2 * 17 * 11, 13);
  const uint8_t* u = src.data() + sw * sh;
  const uint8_t* v = u + 17 * 11;
  std::vector<uint8_t> y1(dw * dh), u1(9 * 6), v1(9 * 6);
  ASSERT_EQ(0, I420Scale(src.data(), sw, u, 17, v, 17, sw, sh, y1.data(), dw, u1.data(), 9,
                         v1.data(), 9, dw, dh, kFilterBilinear));
  std::vector<uint8_t> y2(dw * dh), u2(9 * 6);
  ScalePlane(src.data(), sw, sw, sh, y2.data(), dw, dw, dh, kFilterBilinear);
  // Chroma is scaled between its own rounded-up sizes, 17x11 to 9x6, and must match a separate
  // plane scale with the same filter.
  ScalePlane(u, 17, 17, 11, u2.data(), 9, 9, 6, kFilterBilinear);
  EXPECT_EQ(y1, y2);
  EXPECT_EQ(u1, u2);

  // ScaleOffset: 2 rows of letterbox (rounded down from 3) above and below.
  std::vector<uint8_t> dst(dw * 16 + 2 * 9 * 8, 0x55);
  // The offset is made even because two luma rows share one chroma row. With 2 rows above and
  // below, the picture fills rows 2 to 13 of 16, which is 12 rows, and the chroma starts one row
  // down in its plane.
  ASSERT_EQ(0, ScaleOffset(src.data(), sw, sh, dst.data(), dw, 16, 3, true));
  for (int i = 0; i < 2 * dw; ++i) EXPECT_EQ(0x55, dst[i]);
  for (int i = 14 * dw; i < 16 * dw; ++i) EXPECT_EQ(0x55, dst[i]);
  EXPECT_EQ(0x55, dst[dw * 16]);  // first chroma row of U stays free
}

}  // namespace
}  // namespace yuv
