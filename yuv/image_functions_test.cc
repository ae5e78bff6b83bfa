// Whole-image functions: the values and edges their contracts promise, and
// the faults they must not have (reads past the image, divisions by zero,
// writes after a failed scratch request).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "yuv/argb_filters.h"
#include "yuv/argb_functions.h"
#include "yuv/bayer.h"
#include "yuv/convert_argb.h"
#include "yuv/convert_from_argb.h"
#include "yuv/convert_from_i420.h"
#include "yuv/convert_to_i420.h"
#include "yuv/cpu_id.h"
#include "yuv/fourcc.h"
#include "yuv/planar_functions.h"
#include "yuv/rotate.h"
#include "yuv/row.h"
#include "yuv/row_scratch.h"

namespace yuv {
namespace {

using Bytes = std::vector<uint8_t>;

// A buffer of exactly n bytes on the heap, so that ASan reports any read or
// write past its end.
std::unique_ptr<uint8_t[]> Exact(size_t n, uint8_t fill = 0) {
  std::unique_ptr<uint8_t[]> p(new uint8_t[n]);
  std::memset(p.get(), fill, n);
  return p;
}

Bytes Pixel(const uint8_t* argb, int x) { return Bytes(argb + 4 * x, argb + 4 * x + 4); }

TEST(ConvertToArgb, M420OddHeightEndsWithAWholeGroup) {
  // Height 3: Y0, Y1, chroma, Y2, an unread row, chroma: the layout that
  // M420ToI420 reads too.
  const int w = 4, stride = 4;
  auto m420 = Exact(6 * stride);
  for (int i = 0; i < 6 * stride; ++i) m420[i] = static_cast<uint8_t>(40 * (i / stride) + i % stride);
  Bytes argb(4 * w * 3);
  ASSERT_EQ(M420ToARGB(m420.get(), stride, argb.data(), 4 * w, w, 3), 0);
  Bytes expected(4 * w);
  NV12ToARGBRow(m420.get() + 3 * stride, m420.get() + 5 * stride, expected.data(), w);
  EXPECT_EQ(Bytes(argb.begin() + 8 * w, argb.end()), expected);
  // Height 1: Y row 0 with row 2 as chroma.
  ASSERT_EQ(M420ToARGB(m420.get(), stride, argb.data(), 4 * w, w, 1), 0);
  NV12ToARGBRow(m420.get(), m420.get() + 2 * stride, expected.data(), w);
  EXPECT_EQ(Bytes(argb.begin(), argb.begin() + 4 * w), expected);
}

TEST(ConvertToArgb, NV12ChromaRowsAndPlanarTails) {
  // Height 3 uses chroma rows 0, 0, 1: make them differ by V.
  const uint8_t y[3] = {128, 128, 128};
  const uint8_t uv[4] = {128, 20, 128, 240};
  Bytes argb(12);
  ASSERT_EQ(NV12ToARGB(y, 1, uv, 2, argb.data(), 4, 1, 3), 0);
  EXPECT_EQ(argb[2], argb[6]);
  EXPECT_NE(argb[6], argb[10]);
  ASSERT_EQ(NV12ToARGB(y, 1, uv, 2, argb.data(), 4, 1, -3), 0);
  EXPECT_NE(argb[2], argb[6]) << "height -3: bottom row gets image row 0";

  // I422 width 9: the last pixel uses the fifth chroma pair.
  const uint8_t ys[9] = {128, 128, 128, 128, 128, 128, 128, 128, 128};
  const uint8_t us[5] = {128, 128, 128, 128, 128};
  const uint8_t vs[5] = {128, 128, 128, 128, 255};
  Bytes wide(36);
  ASSERT_EQ(I422ToARGB(ys, 9, us, 5, vs, 5, wide.data(), 36, 9, 1), 0);
  EXPECT_EQ(wide[4 * 8 + 2], 255);
  EXPECT_EQ(wide[4 * 7 + 2], 129);
}

TEST(ConvertFromArgb, LumaRangesAndChromaRows) {
  const Bytes bw = {255, 255, 255, 255, 0, 0, 0, 255};
  uint8_t y[2];
  ASSERT_EQ(ARGBToI400(bw.data(), 8, y, 2, 2, 1), 0);
  EXPECT_EQ((Bytes{y[0], y[1]}), (Bytes{255, 0}));
  ASSERT_EQ(ARGBToI400Limited(bw.data(), 8, y, 2, 2, 1), 0);
  EXPECT_EQ((Bytes{y[0], y[1]}), (Bytes{235, 16}));

  // J420 with height 3: chroma row 0 from rows 0 and 1, row 1 from row 2.
  const Bytes rows = {0, 0, 200, 255, 0, 0, 100, 255, 0, 0, 0, 255};
  uint8_t yj[3], u[2], v[2];
  ASSERT_EQ(ARGBToJ420(rows.data(), 4, yj, 1, u, 1, v, 1, 1, 3), 0);
  uint8_t u0, v0, u1, v1;
  ARGBToUVJRow(rows.data(), 4, &u0, &v0, 1);
  ARGBToUVJRow(rows.data() + 8, 0, &u1, &v1, 1);
  EXPECT_EQ((Bytes{v[0], v[1]}), (Bytes{v0, v1}));

  // NV21 writes V, U; NV12 U, V; width 5 gives 3 pairs.
  Bytes five(20, 0);
  for (int x = 0; x < 5; ++x) five[4 * x + 2] = static_cast<uint8_t>(50 * x);
  Bytes y5(5), nv12(7, 0xEE), nv21(7, 0xEE);
  ASSERT_EQ(ARGBToNV12(five.data(), 20, y5.data(), 5, nv12.data(), 6, 5, 1), 0);
  ASSERT_EQ(ARGBToNV21(five.data(), 20, y5.data(), 5, nv21.data(), 6, 5, 1), 0);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(nv12[2 * k], nv21[2 * k + 1]);
    EXPECT_EQ(nv12[2 * k + 1], nv21[2 * k]);
  }
  EXPECT_EQ(nv12[6], 0xEE);

  // YUY2 width 3: the last group repeats the last luma.
  Bytes yuy2(8);
  ASSERT_EQ(ARGBToYUY2(five.data(), 20, yuy2.data(), 8, 3, 1), 0);
  EXPECT_EQ(yuy2[4], yuy2[6]);
}

// A conversion to as many bytes a pixel or fewer written over its own source
// gives what another buffer gets, top-down and turned over, on the portable
// and the vector tiers. Before the mend the portable RAW row wrote a pixel's
// red over its blue before reading it, and an image turned over onto itself
// read rows it had already overwritten.
TEST(ConvertFromArgb, OntoItsOwnSourceGivesWhatAnotherBufferGets) {
  using Call = int (*)(const uint8_t*, int, uint8_t*, int, int, int);
  static const struct {
    const char* name;
    Call call;
    int dst_bpp;
  } kRows[] = {
      {"ARGBToRGB565", ARGBToRGB565, 2},     {"ARGBToARGB1555", ARGBToARGB1555, 2},
      {"ARGBToARGB4444", ARGBToARGB4444, 2}, {"ARGBToRGB24", ARGBToRGB24, 3},
      {"ARGBToRAW", ARGBToRAW, 3},           {"ARGBToYUY2", ARGBToYUY2, 2},
      {"ARGBToUYVY", ARGBToUYVY, 2},         {"ARGBToI400", ARGBToI400, 1},
      {"ARGBToI400Limited", ARGBToI400Limited, 1},
  };
  const int kTiers[] = {0, kCpuHasX86 | kCpuHasSSE2 | kCpuHasSSSE3};
  for (const auto& row : kRows) {
    for (int tier : kTiers) {
      RestrictCpuFlags(tier);
      for (int height : {3, -3}) {
        for (int w : {5, 16, 33}) {
          SCOPED_TRACE(::testing::Message() << row.name << ", tier " << tier << ", height "
                                            << height << ", width " << w);
          Bytes image(4 * w * 3);
          for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 37 + 11);
          Bytes elsewhere(image.size());
          ASSERT_EQ(row.call(image.data(), 4 * w, elsewhere.data(), row.dst_bpp * w, w, height), 0);
          ASSERT_EQ(row.call(image.data(), 4 * w, image.data(), row.dst_bpp * w, w, height), 0);
          const size_t n = static_cast<size_t>(row.dst_bpp) * w * 3;
          EXPECT_EQ(Bytes(image.begin(), image.begin() + n),
                    Bytes(elsewhere.begin(), elsewhere.begin() + n));
        }
      }
    }
  }
  InitCpuFlags();
}

TEST(ConvertFromArgb, PackedFourTwoTwoSplitsAndChecks) {
  const uint8_t yuy2[8] = {16, 100, 235, 200, 50, 60, 70, 80};
  uint8_t y[4], u[2], v[2];
  ASSERT_EQ(YUY2ToI422(yuy2, 8, y, 4, u, 2, v, 2, 4, 1), 0);
  EXPECT_EQ((Bytes{y[0], y[1], y[2], y[3], u[0], u[1], v[0], v[1]}),
            (Bytes{16, 235, 50, 70, 100, 60, 200, 80}));
  ASSERT_EQ(UYVYToI422(yuy2, 8, y, 4, u, 2, v, 2, 4, 1), 0);
  EXPECT_EQ((Bytes{y[0], y[1], u[0], v[0]}), (Bytes{100, 200, 16, 235}));
  EXPECT_EQ(UYVYToI422(yuy2, 8, y, 4, u, 2, v, 2, 0, 1), -1);
  EXPECT_EQ(YUY2ToI422(nullptr, 8, y, 4, u, 2, v, 2, 4, 1), -1);
}

void* FailingAllocator(size_t) { return nullptr; }

TEST(Scratch, FailedRequestReturnsMinusOneBeforeWriting) {
  const int w = 8, h = 2;
  Bytes argb(4 * w * h, 77);
  Bytes y(w * h, 0xEE), uv(w, 0xEE), packed(2 * w * h, 0xEE), sobel(4 * w * h, 0xEE);
  SetScratchAllocatorForTesting(FailingAllocator);
  EXPECT_EQ(ARGBToNV12(argb.data(), 4 * w, y.data(), w, uv.data(), w, w, h), -1);
  EXPECT_EQ(ARGBToNV21(argb.data(), 4 * w, y.data(), w, uv.data(), w, w, h), -1);
  EXPECT_EQ(ARGBToYUY2(argb.data(), 4 * w, packed.data(), 2 * w, w, h), -1);
  EXPECT_EQ(ARGBToUYVY(argb.data(), 4 * w, packed.data(), 2 * w, w, h), -1);
  EXPECT_EQ(ARGBSobel(argb.data(), 4 * w, sobel.data(), 4 * w, w, h), -1);
  EXPECT_EQ(ARGBSobelToPlane(argb.data(), 4 * w, y.data(), w, w, h), -1);
  SetScratchAllocatorForTesting(nullptr);
  for (const Bytes* b : {&y, &uv, &packed, &sobel})
    for (uint8_t v : *b) ASSERT_EQ(v, 0xEE);
  EXPECT_EQ(ARGBToNV12(argb.data(), 4 * w, y.data(), w, uv.data(), w, w, h), 0);
}

TEST(Copies, ShufflesAndByteOrders) {
  const Bytes px = {10, 20, 30, 40};
  Bytes out(4), back(4);
  ASSERT_EQ(ABGRToARGB(px.data(), 4, out.data(), 4, 1, 1), 0);
  EXPECT_EQ(out, (Bytes{30, 20, 10, 40}));
  ASSERT_EQ(ARGBToRGBA(px.data(), 4, out.data(), 4, 1, 1), 0);
  EXPECT_EQ(out, (Bytes{40, 10, 20, 30}));
  ASSERT_EQ(RGBAToARGB(out.data(), 4, back.data(), 4, 1, 1), 0);
  EXPECT_EQ(back, px);
  ASSERT_EQ(BGRAToARGB(px.data(), 4, out.data(), 4, 1, 1), 0);
  EXPECT_EQ(out, (Bytes{40, 30, 20, 10}));
  ASSERT_EQ(BGRAToARGB(out.data(), 4, back.data(), 4, 1, 1), 0);
  EXPECT_EQ(back, px);
  // A row long enough for the wide shuffle and a tail: each pixel reversed.
  Bytes row(4 * 19), reversed(4 * 19);
  for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 7 + 1);
  ASSERT_EQ(BGRAToARGB(row.data(), 4 * 19, reversed.data(), 4 * 19, 19, 1), 0);
  for (size_t i = 0; i < row.size(); ++i) ASSERT_EQ(reversed[i], row[(i & ~size_t{3}) + 3 - (i & 3)]) << i;
  EXPECT_EQ(ARGBShuffle(px.data(), 4, out.data(), 4, nullptr, 1, 1), -1);
  // A shuffler at an odd address works like any other.
  alignas(16) uint8_t storage[17] = {0, 2, 1, 0, 3};
  ASSERT_EQ(ARGBShuffle(px.data(), 4, out.data(), 4, storage + 1, 1, 1), 0);
  EXPECT_EQ(out, (Bytes{30, 20, 10, 40}));
}

// A mask may pick any byte of a four-pixel block; the row's last pixels,
// which the plain row takes, read past the source (exact-size rows, in a
// child so that a read past them under ASan fails only this test).
// A shuffle over its own source a pixel on, of a row wider than an int
// counts in bytes: the copy it needs cannot be had, and the call fails
// without writing. In a child process, since before the mend the row's bytes
// overflowed an int.
TEST(CopiesDeathTest, ShuffleOfARowPastAnIntOfBytes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  alignas(16) static const uint8_t kMask[16] = {3,  2,  1, 0,  7,  6,  5,  4,
                                                11, 10, 9, 8, 15, 14, 13, 12};
  EXPECT_EXIT(
      {
        Bytes image(16, 7);
        const uint8_t* mask = kMask;
        const int r = ARGBShuffle(image.data(), 0, image.data() + 4, 0, mask,
                                  (1 << 29) + 1, 1);
        exit(r == -1 && image == Bytes(16, 7) ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(Copies, ShuffleMaskPicksStayInsideTheRow) {
  alignas(16) static const uint8_t kBlockMask[16] = {15, 14, 13, 12, 11, 10, 9, 8,
                                                     7,  6,  5,  4,  3,  2,  1, 0};
  auto shuffle = [] {
    for (int width : {1, 3, 9, 21}) {
      Bytes src(4 * width, 7), dst(4 * width);
      if (ARGBShuffle(src.data(), 4 * width, dst.data(), 4 * width, kBlockMask, width, 1) != 0 ||
          dst != src) {
        return 1;
      }
    }
    return 0;
  };
  EXPECT_EXIT(std::exit(shuffle()), testing::ExitedWithCode(0), "");
}

TEST(Copies, MirrorsRectsAndPlanes) {
  const Bytes px = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
  Bytes out(20);
  ASSERT_EQ(ARGBMirror(px.data(), 20, out.data(), 20, 5, 1), 0);
  EXPECT_EQ(Pixel(out.data(), 2), Pixel(px.data(), 2));
  EXPECT_EQ(Pixel(out.data(), 0), Pixel(px.data(), 4));

  // I420Mirror 5x3 mirrors 3x2 chroma planes.
  Bytes y(15), u = {1, 2, 3, 4, 5, 6}, v = u, dy(15), du(6), dv(6);
  ASSERT_EQ(I420Mirror(y.data(), 5, u.data(), 3, v.data(), 3, dy.data(), 5,
                       du.data(), 3, dv.data(), 3, 5, 3), 0);
  EXPECT_EQ(du, (Bytes{3, 2, 1, 6, 5, 4}));

  // ARGBRect at (1, 2), 2x2, on an image of stride 16 (4 pixels a row).
  Bytes image(16 * 5, 0);
  ASSERT_EQ(ARGBRect(image.data(), 16, 1, 2, 2, 2, 0xAABBCCDDu), 0);
  for (int yy = 0; yy < 5; ++yy)
    for (int x = 0; x < 4; ++x) {
      const bool inside = x >= 1 && x <= 2 && yy >= 2 && yy <= 3;
      EXPECT_EQ(image[16 * yy + 4 * x], inside ? 0xDD : 0) << x << "," << yy;
    }
  EXPECT_EQ(ARGBRect(image.data(), 16, -1, 0, 1, 1, 0), -1);

  Bytes planes(4 * 4 + 2 * 2 * 2, 0);
  EXPECT_EQ(I420Rect(planes.data(), 4, planes.data() + 16, 2, planes.data() + 20,
                     2, 0, 0, 4, 4, 256, 0, 0), -1);
  ASSERT_EQ(I420Rect(planes.data(), 4, planes.data() + 16, 2, planes.data() + 20,
                     2, 0, 0, 4, 4, 16, 128, 129), 0);
  EXPECT_EQ(planes[15], 16);
  EXPECT_EQ(planes[19], 128);
  EXPECT_EQ(planes[23], 129);

  // Height 0 or -1 copies nothing through CopyPlane.
  Bytes dst(4, 9);
  CopyPlane(px.data(), 4, dst.data(), 4, 4, 0);
  CopyPlane(px.data(), 4, dst.data(), 4, 4, -1);
  EXPECT_EQ(dst, Bytes(4, 9));
}

// An image turned over, mirrored or moved onto itself (the destination is the
// source) gives what the same call gives into another buffer, on the
// portable and on the vector tiers. Before the mend the rows were visited in
// one order and a mirror row read its end while writing its start, so the
// result was half turned and half doubled.
TEST(Copies, AnImageOntoItselfGivesWhatAnotherBufferGets) {
  using Call = int (*)(uint8_t* src, uint8_t* dst, int w, int h);
  static const struct {
    const char* name;
    Call call;
  } kRows[] = {
      {"ARGBCopy turned over",
       [](uint8_t* s, uint8_t* d, int w, int h) { return ARGBCopy(s, 4 * w, d, 4 * w, w, -h); }},
      {"I400Copy turned over",
       [](uint8_t* s, uint8_t* d, int w, int h) { return I400Copy(s, w, d, w, w, -h); }},
      {"I444Copy turned over",
       [](uint8_t* s, uint8_t* d, int w, int h) {
         const int n = w * h;
         return I444Copy(s, w, s + n, w, s + 2 * n, w, d, w, d + n, w, d + 2 * n, w, w, -h);
       }},
      {"BGRAToARGB turned over",
       [](uint8_t* s, uint8_t* d, int w, int h) { return BGRAToARGB(s, 4 * w, d, 4 * w, w, -h); }},
      {"ARGBCopyAlpha turned over",
       [](uint8_t* s, uint8_t* d, int w, int h) { return ARGBCopyAlpha(s, 4 * w, d, 4 * w, w, -h); }},
      {"ARGBMirror",
       [](uint8_t* s, uint8_t* d, int w, int h) { return ARGBMirror(s, 4 * w, d, 4 * w, w, h); }},
      {"ARGBMirror turned over",
       [](uint8_t* s, uint8_t* d, int w, int h) { return ARGBMirror(s, 4 * w, d, 4 * w, w, -h); }},
      {"I400Mirror",
       [](uint8_t* s, uint8_t* d, int w, int h) { return I400Mirror(s, w, d, w, w, h); }},
      {"I420ToNV12",
       [](uint8_t* s, uint8_t* d, int w, int h) {
         const int n = w * h, c = (w + 1) / 2, ch = (h + 1) / 2;
         return I420ToNV12(s, w, s + n, c, s + n + c * ch, c, d, w, d + n, 2 * c, w, h);
       }},
      {"I420ToNV12 turned over",
       [](uint8_t* s, uint8_t* d, int w, int h) {
         const int n = w * h, c = (w + 1) / 2, ch = (h + 1) / 2;
         return I420ToNV12(s, w, s + n, c, s + n + c * ch, c, d, w, d + n, 2 * c, w, -h);
       }},
      {"I420ToI444",
       [](uint8_t* s, uint8_t* d, int w, int h) {
         const int n = w * h, c = (w + 1) / 2, ch = (h + 1) / 2;
         return I420ToI444(s, w, s + n, c, s + n + c * ch, c, d, w, d + n, w, d + 2 * n, w, w, h);
       }},
      {"I420ToI444 turned over",
       [](uint8_t* s, uint8_t* d, int w, int h) {
         const int n = w * h, c = (w + 1) / 2, ch = (h + 1) / 2;
         return I420ToI444(s, w, s + n, c, s + n + c * ch, c, d, w, d + n, w, d + 2 * n, w, w, -h);
       }},
      {"I420ToI422 turned over",
       [](uint8_t* s, uint8_t* d, int w, int h) {
         const int n = w * h, c = (w + 1) / 2, ch = (h + 1) / 2;
         return I420ToI422(s, w, s + n, c, s + n + c * ch, c, d, w, d + n, c, d + n + c * h, c,
                           w, -h);
       }},
      {"I420Mirror",
       [](uint8_t* s, uint8_t* d, int w, int h) {
         const int n = w * h, c = (w + 1) / 2, ch = (h + 1) / 2;
         return I420Mirror(s, w, s + n, c, s + n + c * ch, c, d, w, d + n, c, d + n + c * ch, c,
                           w, h);
       }},
  };
  const int kTiers[] = {0, kCpuHasX86 | kCpuHasSSE2 | kCpuHasSSSE3 | kCpuHasERMS};
  for (const auto& row : kRows) {
    for (int tier : kTiers) {
      RestrictCpuFlags(tier);
      for (int w : {5, 16, 33}) {
        SCOPED_TRACE(::testing::Message() << row.name << ", tier " << tier << ", width " << w);
        const int h = 3;
        Bytes image(4 * 3 * w * h);  // room for every layout above
        for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 37 + 11);
        Bytes elsewhere = image;
        ASSERT_EQ(row.call(image.data(), elsewhere.data(), w, h), 0);
        Bytes itself = image;
        ASSERT_EQ(row.call(itself.data(), itself.data(), w, h), 0);
        EXPECT_EQ(itself, elsewhere);
      }
    }
  }
  InitCpuFlags();
}

TEST(Colour, OperationsOnRectanglesAndChecks) {
  Bytes image = {0, 0, 255, 128, 0, 0, 255, 128};
  ASSERT_EQ(ARGBGray(image.data(), 8, 1, 0, 1, 1), 0);
  EXPECT_EQ(Pixel(image.data(), 0), (Bytes{0, 0, 255, 128}));
  EXPECT_EQ(Pixel(image.data(), 1), (Bytes{76, 76, 76, 128}));

  // Sepia on rows 1.. of a contiguous image leaves row 0 alone.
  Bytes sepia = {128, 128, 128, 1, 128, 128, 128, 2};
  ASSERT_EQ(ARGBSepia(sepia.data(), 4, 0, 1, 1, 1), 0);
  EXPECT_EQ(sepia, (Bytes{128, 128, 128, 1, 120, 155, 172, 2}));

  const int8_t diagonal[12] = {-128, 0, 0, 0, 0, -128, 0, 0, 0, 0, -128, 0};
  Bytes neg = {10, 20, 30, 40};
  ASSERT_EQ(RGBColorMatrix(neg.data(), 4, diagonal, 0, 0, 1, 1), 0);
  EXPECT_EQ(neg, (Bytes{0, 0, 0, 40}));
  int8_t identity[12] = {};
  identity[0] = identity[5] = identity[10] = 127;
  Bytes same = {10, 20, 30, 40};
  ASSERT_EQ(RGBColorMatrix(same.data(), 4, identity, 0, 0, 1, 1), 0);
  EXPECT_EQ(same, (Bytes{9, 19, 29, 40})) << "127 halves to 63 of 64";

  Bytes q(4, 100);
  EXPECT_EQ(ARGBQuantize(q.data(), 4, 1, 0, 0, 0, 0, 1, 1), -1);
  EXPECT_EQ(ARGBQuantize(q.data(), 4, 1, 256, 0, 0, 0, 1, 1), -1);
  Bytes out(4);
  EXPECT_EQ(ARGBMultiply(q.data(), 4, out.data(), 4, 1, 1, 0), -1);
  ASSERT_EQ(ARGBMultiply(q.data(), 4, out.data(), 4, 1, 1, 0xFFFFFFFF), 0);
  EXPECT_EQ(out, q);

  const Bytes clear = {50, 60, 70, 0};
  ASSERT_EQ(ARGBAttenuate(clear.data(), 4, out.data(), 4, 1, 1), 0);
  EXPECT_EQ(out, (Bytes{0, 0, 0, 0}));
  ASSERT_EQ(ARGBUnattenuate(clear.data(), 4, out.data(), 4, 1, 1), 0);
  EXPECT_EQ(out, (Bytes{0, 0, 0, 0}));

  // The luma table is read only inside its 32 KB.
  auto luma = Exact(32768, 3);
  const Bytes white = {255, 255, 255, 9};
  ASSERT_EQ(ARGBLumaColorTable(white.data(), 4, out.data(), 4, luma.get(), 1, 1), 0);
  EXPECT_EQ(out, (Bytes{3, 3, 3, 9}));

  // Coefficients at an odd address; NaN clamps to 0.
  alignas(16) float storage[17] = {};
  float* poly = storage + 1;
  poly[0] = std::numeric_limits<float>::quiet_NaN();
  poly[5] = poly[6] = poly[7] = 1.f;
  ASSERT_EQ(ARGBPolynomial(white.data(), 4, out.data(), 4, poly, 1, 1), 0);
  EXPECT_EQ(out, (Bytes{0, 255, 255, 9}));
}

// A lookup table laid in the very rectangle it rewrites maps every pixel by
// the table as it was on entry, as a copy of it elsewhere does, on the
// portable and the vector tiers. Before the mend the entries the first
// pixels rewrote were looked up again by later ones.
TEST(Colour, TablesLaidInTheirOwnImageMapByTheirEntryBytes) {
  struct Case {
    const char* name;
    int width, height;  // the image, its rows contiguous
    int (*call)(uint8_t* image, const uint8_t* table, int width, int height);
    size_t table_bytes;
  } cases[] = {
      {"ARGBColorTable", 256, 2,
       [](uint8_t* image, const uint8_t* table, int w, int h) {
         return ARGBColorTable(image, 4 * w, table, 0, 0, w, h);
       },
       1024},
      {"ARGBColorTableWithAlpha", 256, 2,
       [](uint8_t* image, const uint8_t* table, int w, int h) {
         return ARGBColorTableWithAlpha(image, 4 * w, table, 0, 0, w, h);
       },
       1024},
      {"ARGBLumaColorTable", 256, 33,
       [](uint8_t* image, const uint8_t* table, int w, int h) {
         return ARGBLumaColorTable(image, 4 * w, image, 4 * w, table, w, h);
       },
       32768},
  };
  const int kTiers[] = {0, kCpuHasX86 | kCpuHasSSE2 | kCpuHasSSSE3 | kCpuHasERMS};
  for (const Case& c : cases) {
    for (int tier : kTiers) {
      SCOPED_TRACE(::testing::Message() << c.name << ", tier " << tier);
      RestrictCpuFlags(tier);
      Bytes image(size_t{4} * c.width * c.height);
      for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 37 + 11);
      Bytes expected = image;
      const Bytes table(image.begin(), image.begin() + c.table_bytes);
      ASSERT_EQ(c.call(expected.data(), table.data(), c.width, c.height), 0);
      ASSERT_EQ(c.call(image.data(), image.data(), c.width, c.height), 0);
      EXPECT_EQ(image, expected);
    }
  }
  InitCpuFlags();
}

TEST(Blend, KernelAndTwoImageOperations) {
  RestrictCpuFlags(0);
  EXPECT_EQ(GetARGBBlend(), &ARGBBlendRow);
  InitCpuFlags();
  ASSERT_NE(GetARGBBlend(), nullptr);

  const Bytes a = {0, 100, 200, 255, 10, 10, 10, 10};
  const Bytes b = {255, 0, 100, 255, 20, 20, 20, 20};
  Bytes out(8);
  ASSERT_EQ(ARGBInterpolate(a.data(), 8, b.data(), 8, out.data(), 8, 2, 1, 0), 0);
  EXPECT_EQ(out, a);
  ASSERT_EQ(ARGBInterpolate(a.data(), 8, b.data(), 8, out.data(), 8, 2, 1, 128), 0);
  EXPECT_EQ(Pixel(out.data(), 0), (Bytes{128, 50, 150, 255}));

  // Different strides: row y of the first with row y of the second.
  const Bytes first = {0, 0, 0, 0, 200, 200, 200, 200};         // stride 4
  const Bytes second = {100, 100, 100, 100, 9, 9, 9, 9,
                        50, 50, 50, 50, 9, 9, 9, 9};             // stride 8
  Bytes two(8);
  ASSERT_EQ(ARGBInterpolate(first.data(), 4, second.data(), 8, two.data(), 4,
                            1, 2, 128), 0);
  EXPECT_EQ(two, (Bytes{50, 50, 50, 50, 125, 125, 125, 125}));
  // Interpolations at the ends of an int (the text keeps them to 0..255)
  // overflowed the portable kernel's products, and strides of opposite signs
  // the step of the distance between the two images: defined, whatever
  // bytes they give.
  for (int f : {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 1 << 24}) {
    EXPECT_EQ(ARGBInterpolate(a.data(), 8, b.data(), 8, out.data(), 8, 1, 1, f), 0) << f;
  }
  // The same on the SSE2 tier (rows of 16 bytes reach it), whose weight
  // 256 f + 128 - f was formed in int.
  if (TestCpuFlag(kCpuHasSSE2)) {
    RestrictCpuFlags(kCpuHasX86 | kCpuHasSSE2);
    alignas(16) uint8_t rows[3][16] = {};
    for (int f : {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 1 << 24}) {
      EXPECT_EQ(ARGBInterpolate(rows[0], 16, rows[1], 16, rows[2], 16, 4, 1, f), 0) << f;
    }
    InitCpuFlags();
  }
  ASSERT_EQ(ARGBInterpolate(first.data(), -2000000000, second.data(), 2000000000, two.data(), 4,
                            1, 1, 128), 0);
  EXPECT_EQ(Pixel(two.data(), 0), (Bytes{50, 50, 50, 50}));

  const Bytes fg = {200, 200, 200, 100};  // straight, not premultiplied
  const Bytes bg = {255, 255, 255, 255};
  ASSERT_EQ(ARGBBlend(fg.data(), 4, bg.data(), 4, out.data(), 4, 1, 1), 0);
  EXPECT_EQ(Pixel(out.data(), 0), (Bytes{255, 255, 255, 255})) << "saturates";

  const Bytes x = {200, 100, 128, 0}, y = {100, 200, 255, 7};
  ASSERT_EQ(ARGBAddImages(x.data(), 4, y.data(), 4, out.data(), 4, 1, 1), 0);
  EXPECT_EQ(Pixel(out.data(), 0), (Bytes{255, 255, 255, 7}));
  ASSERT_EQ(ARGBSubtractImages(x.data(), 4, y.data(), 4, out.data(), 4, 1, 1), 0);
  EXPECT_EQ(Pixel(out.data(), 0), (Bytes{100, 0, 0, 0}));
  ASSERT_EQ(ARGBMultiplyImages(x.data(), 4, y.data(), 4, out.data(), 4, 1, 1), 0);
  EXPECT_EQ(Pixel(out.data(), 0), (Bytes{78, 78, 127, 0}));
}

// Two images combined into one of them turned over (height < 0 walks the
// destination upward) give what another buffer gets. Before the mend the
// rows written first were read again as source rows.
TEST(Blend, IntoOneOfItsSourcesTurnedOver) {
  using Call = int (*)(const uint8_t* a, const uint8_t* b, uint8_t* d, int w, int h);
  static const struct {
    const char* name;
    Call call;
  } kRows[] = {
      {"ARGBBlend",
       [](const uint8_t* a, const uint8_t* b, uint8_t* d, int w, int h) {
         return ARGBBlend(a, 4 * w, b, 4 * w, d, 4 * w, w, h);
       }},
      {"ARGBInterpolate",
       [](const uint8_t* a, const uint8_t* b, uint8_t* d, int w, int h) {
         return ARGBInterpolate(a, 4 * w, b, 4 * w, d, 4 * w, w, h, 77);
       }},
      {"ARGBAddImages",
       [](const uint8_t* a, const uint8_t* b, uint8_t* d, int w, int h) {
         return ARGBAddImages(a, 4 * w, b, 4 * w, d, 4 * w, w, h);
       }},
      {"ARGBSubtractImages",
       [](const uint8_t* a, const uint8_t* b, uint8_t* d, int w, int h) {
         return ARGBSubtractImages(a, 4 * w, b, 4 * w, d, 4 * w, w, h);
       }},
      {"ARGBMultiplyImages",
       [](const uint8_t* a, const uint8_t* b, uint8_t* d, int w, int h) {
         return ARGBMultiplyImages(a, 4 * w, b, 4 * w, d, 4 * w, w, h);
       }},
  };
  const int kTiers[] = {0, kCpuHasX86 | kCpuHasSSE2 | kCpuHasSSSE3};
  for (const auto& row : kRows) {
    for (int tier : kTiers) {
      RestrictCpuFlags(tier);
      for (int w : {5, 16}) {
        for (bool into_first : {false, true}) {
          SCOPED_TRACE(::testing::Message() << row.name << ", tier " << tier << ", width " << w
                                            << (into_first ? ", into the first" : ", into the second"));
          const int h = 3;
          Bytes a(4 * w * h), b(4 * w * h);
          for (size_t i = 0; i < a.size(); ++i) {
            a[i] = static_cast<uint8_t>(i * 37 + 11);
            b[i] = static_cast<uint8_t>(i * 91 + 3);
          }
          Bytes elsewhere(a.size());
          ASSERT_EQ(row.call(a.data(), b.data(), elsewhere.data(), w, -h), 0);
          uint8_t* itself = into_first ? a.data() : b.data();
          ASSERT_EQ(row.call(a.data(), b.data(), itself, w, -h), 0);
          EXPECT_EQ(Bytes(itself, itself + a.size()), elsewhere);
        }
      }
    }
  }
  InitCpuFlags();
}

TEST(Blur, RadiusClampsAndBoxesExcludeTheFirstRowAndColumn) {
  // 2x2 with every channel 1: integral rows (1, 2) and (2, 4).
  const Bytes ones(16, 1);
  std::vector<int32_t> sums(16);
  ASSERT_EQ(ARGBComputeCumulativeSum(ones.data(), 8, sums.data(), 8, 2, 2), 0);
  EXPECT_EQ((std::vector<int32_t>{sums[0], sums[4], sums[8], sums[12]}),
            (std::vector<int32_t>{1, 2, 2, 4}));
  EXPECT_EQ(ARGBComputeCumulativeSum(ones.data(), 8, nullptr, 8, 2, 2), -1);

  std::vector<int32_t> ring(64 * 16);
  Bytes src(4 * 4 * 4), dst(4 * 4 * 4);
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 4; ++c) src[4 * i + c] = static_cast<uint8_t>(10 * i);
  // Width 3 clamps every radius to 0.
  EXPECT_EQ(ARGBBlur(src.data(), 12, dst.data(), 12, ring.data(), 16, 3, 4, 5), -1);
  // Without a buffer the blur has nowhere to sum (it wrote through null).
  EXPECT_EQ(ARGBBlur(src.data(), 16, dst.data(), 16, nullptr, 16, 4, 4, 1), -1);
  EXPECT_EQ(dst, Bytes(dst.size(), 0));
  // 4x4, radius 1: (2, 2) averages columns 1..3 of rows 1..3; (0, 0) is
  // source pixel (1, 1) alone.
  ASSERT_EQ(ARGBBlur(src.data(), 16, dst.data(), 16, ring.data(), 16, 4, 4, 1), 0);
  int sum = 0;
  for (int yy = 1; yy <= 3; ++yy)
    for (int x = 1; x <= 3; ++x) sum += src[4 * (4 * yy + x)];
  EXPECT_EQ(dst[4 * (4 * 2 + 2)], sum / 9);
  EXPECT_EQ(dst[0], src[4 * 5]);

  // Height 1: the box has no rows; the row is copied, never divided by 0.
  Bytes row(4 * 6), out(4 * 6, 0);
  for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(ARGBBlur(row.data(), 24, out.data(), 24, ring.data(), 32, 6, 1, 3), 0);
  EXPECT_EQ(out, row);
}

// Integral rows closer than 4 x width values overlap: each new row
// overwrote the sums of the row above before reading them, and the blur's
// last ring row ran past a buffer of 2 x radius + 2 such rows.
TEST(Blur, RowsThatWouldOverlapAreRefused) {
  const Bytes src(4 * 8 * 8, 50);
  Bytes dst(src.size(), 0xA5);
  const int short_stride = 4 * 8 - 4;
  std::vector<int32_t> ring(6 * short_stride);  // radius 2
  struct Row {
    const char* name;
    int result;
  } rows[] = {
      {"ARGBBlur", ARGBBlur(src.data(), 32, dst.data(), 32, ring.data(), short_stride, 8, 8, 2)},
      {"ARGBComputeCumulativeSum",
       ARGBComputeCumulativeSum(src.data(), 32, ring.data(), short_stride, 8, 2)},
      {"ARGBComputeCumulativeSum upward",
       ARGBComputeCumulativeSum(src.data(), 32, ring.data() + short_stride, -short_stride, 8, 2)},
  };
  for (const Row& row : rows) EXPECT_EQ(row.result, -1) << row.name;
  EXPECT_EQ(dst, Bytes(src.size(), 0xA5));
}

// A box sum is the difference of wrapping 32-bit sums read as signed, exact
// below 2^31: a box of more than 2^31 / 255 pixels of 255 read as negative.
// A white 2904 x 2904 image at radius 1451 (largest box 2903 x 2903) came
// out with black pixels; the blur is refused, the image left as it was. The
// ring is left unwritten, so the refusal costs no more than the image.
TEST(Blur, BoxesWhoseSumsPassTheSignedRangeAreRefused) {
  const int n = 2904, radius = 1451;
  const size_t bytes = size_t{4} * n * n;
  std::unique_ptr<uint8_t[]> image(new uint8_t[bytes]);
  std::memset(image.get(), 255, bytes);
  std::unique_ptr<int32_t[]> ring(new int32_t[size_t{4} * n * (2 * radius + 2)]);
  EXPECT_EQ(ARGBBlur(image.get(), 4 * n, image.get(), 4 * n, ring.get(), 4 * n, n, n, radius), -1);
  const Bytes white(4 * n, 255);
  int changed_rows = 0;
  for (size_t y = 0; y < size_t{n}; ++y)
    changed_rows += std::memcmp(image.get() + y * 4 * n, white.data(), white.size()) != 0;
  EXPECT_EQ(changed_rows, 0);
}

TEST(Sobel, EdgesOfSimpleImages) {
  const int w = 6, h = 3;
  Bytes uniform(4 * w * h, 90), out(4 * w * h);
  ASSERT_EQ(ARGBSobel(uniform.data(), 4 * w, out.data(), 4 * w, w, h), 0);
  for (int i = 0; i < w * h; ++i) EXPECT_EQ(Pixel(out.data(), i), (Bytes{0, 0, 0, 255}));

  // Vertical step in green (columns 0..2 = 0, 3..5 = 255); B, R, A random.
  Bytes step(4 * w * h);
  for (int i = 0; i < w * h; ++i) {
    step[4 * i] = static_cast<uint8_t>(i * 37);
    step[4 * i + 1] = (i % w) < 3 ? 0 : 255;
    step[4 * i + 2] = static_cast<uint8_t>(i * 91);
    step[4 * i + 3] = static_cast<uint8_t>(i);
  }
  ASSERT_EQ(ARGBSobelXY(step.data(), 4 * w, out.data(), 4 * w, w, h), 0);
  EXPECT_EQ(Pixel(out.data(), w + 2), (Bytes{0, 255, 255, 255}));
  EXPECT_EQ(Pixel(out.data(), w + 3), (Bytes{0, 255, 255, 255}));
  EXPECT_EQ(Pixel(out.data(), w + 0), (Bytes{0, 0, 0, 255}));

  // Height 1: vertical edge 0, horizontal min(4 |p(x-1) - p(x+1)|, 255).
  Bytes line(4 * 4, 0);
  const uint8_t greens[4] = {10, 20, 40, 41};
  for (int x = 0; x < 4; ++x) line[4 * x + 1] = greens[x];
  uint8_t plane[4];
  ASSERT_EQ(ARGBSobelToPlane(line.data(), 16, plane, 4, 4, 1), 0);
  EXPECT_EQ((Bytes{plane[0], plane[1], plane[2], plane[3]}),
            (Bytes{40, 120, 84, 4}));
  // Width 1: both neighbours are the pixel itself, so no horizontal edge.
  Bytes column(4 * 3);
  ASSERT_EQ(ARGBSobelXY(line.data() + 4, 4, column.data(), 4, 1, 3), 0);
  for (int yy = 0; yy < 3; ++yy) EXPECT_EQ(column[4 * yy + 2], 0) << yy;
}

// A negative height turns the image over; INT_MIN has no magnitude an int
// holds, and negating it overflowed. The functions of the geometry table are
// tried there; here one call of every other shape that negates a height,
// refused with its error before anything is written.
TEST(WholeImageTest, AHeightOfIntMinIsRefusedUntouched) {
  constexpr int kMin = std::numeric_limits<int>::min();
  static uint8_t buf[256];
  static int32_t sums[256];
#define P buf, 16
  struct Row {
    const char* name;
    int (*call)(int height);
  } rows[] = {
      {"ARGBComputeCumulativeSum", [](int h) { return ARGBComputeCumulativeSum(P, sums, 16, 2, h); }},
      {"BayerToARGB", [](int h) { return BayerToARGB(P, P, 2, h, kFourCCRGGB); }},
      {"BayerToI420", [](int h) { return BayerToI420(P, P, P, P, 2, h, kFourCCRGGB); }},
      {"ARGBToBayer", [](int h) { return ARGBToBayer(P, P, 2, h, kFourCCRGGB); }},
      {"I420ToBayer", [](int h) { return I420ToBayer(P, P, P, P, 2, h, kFourCCRGGB); }},
      {"ARGBToI420", [](int h) { return ARGBToI420(P, P, P, P, 2, h); }},
      {"J420ToARGB", [](int h) { return J420ToARGB(P, P, P, P, 2, h); }},
      {"I420ToARGB", [](int h) { return I420ToARGB(P, P, P, P, 2, h); }},
      {"I422ToYUY2", [](int h) { return I422ToYUY2(P, P, P, P, 2, h); }},
      {"I420ToNV12", [](int h) { return I420ToNV12(P, P, P, P, P, 2, h); }},
      {"I422ToI420", [](int h) { return I422ToI420(P, P, P, P, P, P, 2, h); }},
      {"NV12ToI420", [](int h) { return NV12ToI420(P, P, P, P, P, 2, h); }},
      {"I420Copy", [](int h) { return I420Copy(P, P, P, P, P, P, 2, h); }},
      {"I400ToI420", [](int h) { return I400ToI420(P, P, P, P, 2, h); }},
      {"YUY2ToI420", [](int h) { return YUY2ToI420(P, P, P, P, 2, h); }},
      {"RGB24ToI420", [](int h) { return RGB24ToI420(P, P, P, P, 2, h); }},
      {"Q420ToI420", [](int h) { return Q420ToI420(P, P, P, P, P, 2, h); }},
      {"RotatePlane", [](int h) { return RotatePlane(P, P, 2, h, kRotate90); }},
      {"I420Rotate", [](int h) { return I420Rotate(P, P, P, P, P, P, 2, h, kRotate90); }},
      {"NV12ToI420Rotate", [](int h) { return NV12ToI420Rotate(P, P, P, P, P, 2, h, kRotate90); }},
      {"ARGBRotate", [](int h) { return ARGBRotate(P, P, 2, h, kRotate90); }},
  };
  // 4:2:2 to 4:2:0 takes a negative width too, as a mirror.
  std::memset(buf, 7, sizeof(buf));
  EXPECT_EQ(-1, I422ToI420(P, P, P, P, P, P, kMin, 2));
  EXPECT_EQ(Bytes(sizeof(buf), 7), Bytes(buf, buf + sizeof(buf)));
  // The plane mirror, copy and fill check nothing and return nothing: they
  // touch no rows (the copy and fill on contiguous rows, which they would
  // take as one).
  MirrorPlane(P, P, 2, kMin);
  CopyPlane(buf, 2, buf + 128, 2, 2, kMin);
  SetPlane(buf, 2, 2, kMin, 0);
  // Nor does a negative width with strides equal to it.
  CopyPlane(buf, -2, buf + 128, -2, -2, (1 << 30) + 1);
  SetPlane(buf, -2, -2, (1 << 30) + 1, 0);
  EXPECT_EQ(Bytes(sizeof(buf), 7), Bytes(buf, buf + sizeof(buf)));
#undef P
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::memset(buf, 7, sizeof(buf));
    std::fill(std::begin(sums), std::end(sums), 7);
    EXPECT_EQ(-1, row.call(kMin));
    EXPECT_EQ(Bytes(sizeof(buf), 7), Bytes(buf, buf + sizeof(buf)));
    EXPECT_EQ(7, sums[0]);
  }
}

}  // namespace
}  // namespace yuv
