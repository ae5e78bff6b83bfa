#include "yuv/rotate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "yuv/argb_filters.h"
#include "yuv/argb_functions.h"
#include "yuv/planar_functions.h"
#include "yuv/scale.h"
#include "yuv/test_util.h"

namespace yuv {
namespace {

// Reference: destination (r, c) of a turn, in source coordinates.
uint8_t TurnedSample(const std::vector<uint8_t>& src, int w, int h, int mode, int r, int c) {
  switch (mode) {
    case 90: return src[(h - 1 - c) * w + r];
    case 180: return src[(h - 1 - r) * w + (w - 1 - c)];
    case 270: return src[c * w + (w - 1 - r)];
    default: return src[r * w + c];
  }
}

TEST(RotatePlaneTest, ThreeByTwoExample) {
  const std::vector<uint8_t> src = {'a', 'b', 'c', 'd', 'e', 'f'};
  struct Row {
    int mode;
    const char* expected;
  } rows[] = {{90, "daebfc"}, {270, "cfbead"}, {180, "fedcba"}, {0, "abcdef"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mode);
    std::vector<uint8_t> dst(6);
    const int dst_stride = (r.mode == 90 || r.mode == 270) ? 2 : 3;
    ASSERT_EQ(0, RotatePlane(src.data(), 3, dst.data(), dst_stride, 3, 2,
                             static_cast<RotationMode>(r.mode)));
    EXPECT_EQ(std::string(r.expected), std::string(dst.begin(), dst.end()));
  }
  std::vector<uint8_t> t(6);
  TransposePlane(src.data(), 3, t.data(), 2, 3, 2);
  EXPECT_EQ("adbecf", std::string(t.begin(), t.end()));
}

TEST(RotatePlaneTest, StripsAndRemaindersMatchTheReference) {
  for (int h : {1, 7, 8, 9, 17}) {
    for (int w : {1, 5, 16, 33}) {
      for (int mode : {90, 180, 270}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(mode));
        const std::vector<uint8_t> src = RandomBytes(w * h, w * 31 + h);
        const bool turn = mode != 180;
        const int dw = turn ? h : w, dh = turn ? w : h;
        std::vector<uint8_t> dst(dw * dh);
        ASSERT_EQ(0, RotatePlane(src.data(), w, dst.data(), dw, w, h,
                                 static_cast<RotationMode>(mode)));
        for (int r = 0; r < dh; ++r) {
          for (int c = 0; c < dw; ++c) {
            ASSERT_EQ(TurnedSample(src, w, h, mode, r, c), dst[r * dw + c]) << r << "," << c;
          }
        }
      }
    }
  }
}

TEST(RotateTest, RejectsBadArguments) {
  uint8_t buf[64] = {};
  EXPECT_EQ(-1, RotatePlane(buf, 4, buf, 4, 4, 4, static_cast<RotationMode>(45)));
  EXPECT_EQ(-1, RotatePlane(nullptr, 4, buf, 4, 4, 4, kRotate90));
  EXPECT_EQ(-1, RotatePlane(buf, 4, buf, 4, 0, 4, kRotate90));
  EXPECT_EQ(-1, ARGBRotate(buf, 8, buf, 8, 2, 0, kRotate90));
  EXPECT_EQ(-1, ARGBRotate(buf, 8, buf, 8, 2, 2, static_cast<RotationMode>(45)));
  EXPECT_EQ(-1, I420Rotate(buf, 4, buf, 2, nullptr, 2, buf, 4, buf, 2, buf, 2, 4, 4, kRotate90));
}

TEST(ARGBRotateTest, NegatedHeightAndQuarterTurnIsATranspose) {
  const int w = 5, h = 3;
  const std::vector<uint8_t> src = RandomBytes(w * h * 4, 2);
  std::vector<uint8_t> dst(w * h * 4);
  ASSERT_EQ(0, ARGBRotate(src.data(), w * 4, dst.data(), h * 4, w, -h, kRotate90));
  for (int r = 0; r < w; ++r) {
    for (int c = 0; c < h; ++c) {
      for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(src[(c * w + r) * 4 + k], dst[(r * h + c) * 4 + k]);
      }
    }
  }
}

TEST(I420RotateTest, PlanesTurnAlikeAndNV12SplitsItsChroma) {
  // 64 x 8 gives chroma rows of 32 aligned pairs, which the vector mirror takes.
  for (const auto& [w, h] : {std::pair{6, 4}, std::pair{64, 8}}) {
    SCOPED_TRACE(w);
    const int hw = (w + 1) / 2, hh = (h + 1) / 2;
    const std::vector<uint8_t> y = RandomBytes(w * h, 3);
    const std::vector<uint8_t> uv = RandomBytes(hw * hh * 2, 4);
    std::vector<uint8_t> u(hw * hh), v(hw * hh);
    for (int i = 0; i < hw * hh; ++i) {
      u[i] = uv[2 * i];
      v[i] = uv[2 * i + 1];
    }
    for (int mode : {0, 90, 180, 270}) {
      SCOPED_TRACE(mode);
      const bool turn = mode == 90 || mode == 270;
      const int dys = turn ? h : w, dcs = turn ? hh : hw;
      std::vector<uint8_t> ay(w * h), au(hw * hh), av(hw * hh);
      std::vector<uint8_t> by(w * h), bu(hw * hh), bv(hw * hh);
      const auto m = static_cast<RotationMode>(mode);
      ASSERT_EQ(0, I420Rotate(y.data(), w, u.data(), hw, v.data(), hw, ay.data(), dys, au.data(),
                              dcs, av.data(), dcs, w, h, m));
      ASSERT_EQ(0, NV12ToI420Rotate(y.data(), w, uv.data(), hw * 2, by.data(), dys, bu.data(), dcs,
                                    bv.data(), dcs, w, h, m));
      EXPECT_EQ(ay, by);
      EXPECT_EQ(au, bu);
      EXPECT_EQ(av, bv);
      for (int r = 0; r < (turn ? hw : hh); ++r) {
        for (int c = 0; c < dcs; ++c) {
          ASSERT_EQ(TurnedSample(u, hw, hh, mode, r, c), au[r * dcs + c]);
        }
      }
    }
  }
}

// The quarter turns walk one image backwards by its negated stride, which
// overflowed an int for a stride of INT_MIN; one row (or column) never
// moves by it, so such images turn like any other.
TEST(RotatePlaneTest, QuarterTurnsTakeAStrideOfIntMin) {
  constexpr int kMin = std::numeric_limits<int>::min();
  const uint8_t src[3] = {1, 2, 3};
  uint8_t dst[3] = {}, a[3] = {}, b[3] = {};
  RotatePlane90(src, kMin, dst, 1, 3, 1);  // a 3 x 1 row becomes a 1 x 3 column
  EXPECT_EQ((std::vector<uint8_t>(dst, dst + 3)), (std::vector<uint8_t>{1, 2, 3}));
  RotatePlane270(src, 3, dst, kMin, 1, 1);
  EXPECT_EQ(dst[0], 1);
  const uint8_t uv[2] = {7, 9};
  RotateUV90(uv, kMin, a, 1, b, 1, 1, 1);
  RotateUV270(uv, 2, a + 1, kMin, b + 1, kMin, 1, 1);
  EXPECT_EQ((std::vector<uint8_t>{a[0], b[0], a[1], b[1]}), (std::vector<uint8_t>{7, 9, 7, 9}));
}

// ARGB rows whose 4 x width bytes pass INT_MAX (2^29 pixels on): the copy,
// the blend of two images, the half turn and the scaler hand the row's bytes
// on as an int count, which wrapped, and the mirror's rows overflowed finding
// the row's end; the quarter turns index theirs (rows of the source's height)
// in int; the integral rows, the blur and the Sobel images index them
// in int; the scaler's point, halving and filtered shrinking paths offset
// their pixels by 4 x width in int, the last also blending a source span of
// as many bytes; the portable fill and alpha copies index a pixel's bytes at
// 4 x x in int. Each refuses the width and touches nothing (the planes here
// hold a few pixels).
TEST(RowBytesBeyondIntTest, ArgbRowsPastIntAreRefused) {
  std::vector<uint8_t> a(64, 1), b(64, 2), dst(64, 0xA5);
  std::vector<int32_t> sums(64, 0);
  struct Row {
    const char* name;
    std::function<int(int)> call;  // of the width
  };
  const Row rows[] = {
      {"ARGBCopy", [&](int w) { return ARGBCopy(a.data(), 16, dst.data(), 16, w, 1); }},
      {"ARGBInterpolate",
       [&](int w) { return ARGBInterpolate(a.data(), 16, b.data(), 16, dst.data(), 16, w, 1, 128); }},
      {"ARGBRotate 180", [&](int w) { return ARGBRotate(a.data(), 16, dst.data(), 16, w, 1, kRotate180); }},
      {"ARGBMirror", [&](int w) { return ARGBMirror(a.data(), 16, dst.data(), 16, w, 1); }},
      // A quarter turn's destination rows are the source's height long.
      {"ARGBRotate 90", [&](int h) { return ARGBRotate(a.data(), 16, dst.data(), 16, 1, h, kRotate90); }},
      {"ARGBRotate 270", [&](int h) { return ARGBRotate(a.data(), 16, dst.data(), 16, 1, -h, kRotate270); }},
      {"ARGBRect", [&](int w) { return ARGBRect(dst.data(), 16, 0, 0, w, 1, 0x11223344); }},
      {"ARGBCopyAlpha", [&](int w) { return ARGBCopyAlpha(a.data(), 16, dst.data(), 16, w, 1); }},
      {"ARGBCopyYToAlpha", [&](int w) { return ARGBCopyYToAlpha(a.data(), 16, dst.data(), 16, w, 1); }},
      {"ARGBScale up", [&](int w) {
         return ARGBScale(a.data(), 12, 3, 3, dst.data(), 16, w, 5, kFilterBilinear);
       }},
      {"ARGBScale copy", [&](int w) { return ARGBScale(a.data(), 16, w, 1, dst.data(), 16, w, 1, kFilterNone); }},
      {"ARGBScale vertical", [&](int w) {
         return ARGBScale(a.data(), 16, w, 2, dst.data(), 16, w, 1, kFilterBilinear);
       }},
      {"ARGBScale point sampling", [&](int w) {
         return ARGBScale(a.data(), 12, 3, 3, dst.data(), 16, w, 5, kFilterNone);
       }},
      {"ARGBScale filtered shrinking", [&](int w) {
         return ARGBScale(a.data(), 12, 3, 3, dst.data(), 16, w, 1, kFilterBilinear);
       }},
      {"ARGBScale halving", [&](int w) {
         const int half = std::min(w, (1 << 30) - 1);
         return ARGBScale(a.data(), 16, 2 * half, 2, dst.data(), 16, half, 1, kFilterNone);
       }},
      // The destination row fits; the blended span of the source (2^30
      // pixels and more) does not.
      {"ARGBScale filtered shrinking span", [&](int w) {
         const int sw = std::max(w, 1 << 30);
         return ARGBScale(a.data(), 16, sw, 2, dst.data(), 16, sw / 16384 + 1, 1, kFilterBilinear);
       }},
      {"ARGBBlur", [&](int w) {
         return ARGBBlur(a.data(), 16, dst.data(), 16, sums.data(), std::numeric_limits<int>::max(), w, 2, 1);
       }},
      {"ARGBComputeCumulativeSum",
       [&](int w) { return ARGBComputeCumulativeSum(a.data(), 16, sums.data(), 16, w, 1); }},
      {"ARGBSobel", [&](int w) { return ARGBSobel(a.data(), 16, dst.data(), 16, w, 1); }},
      {"ARGBSobelToPlane", [&](int w) { return ARGBSobelToPlane(a.data(), 16, dst.data(), 16, w, 1); }},
      {"ARGBSobelXY", [&](int w) { return ARGBSobelXY(a.data(), 16, dst.data(), 16, w, 1); }},
  };
  for (const Row& row : rows) {
    for (int width : {1 << 29, std::numeric_limits<int>::max() / 4 + 1, std::numeric_limits<int>::max()}) {
      SCOPED_TRACE(std::string(row.name) + " " + std::to_string(width));
      EXPECT_EQ(row.call(width), -1);
    }
  }
  for (uint8_t v : dst) ASSERT_EQ(v, 0xA5);
}

// A 4:2:x image of width INT_MAX: the chroma width (width + 1) / 2 was formed
// in int and overflowed; it is 2^30, and the call does its work. Each row runs
// in a child (the overflow ended the process) on planes in aliased windows:
// Y at 0, U at 2^31 and V at 2^31 + 2^30 bytes, one window for the sources
// and one for the destinations. I420Mirror halves its sides the same way; its
// row would mirror INT_MAX luma bytes one at a time, too slow for the suite.
TEST(SidesAtIntMaxTest, ChromaHalfOfTheWidestSide) {
  constexpr int kWidth = std::numeric_limits<int>::max();
  constexpr size_t kU = size_t{1} << 31, kV = kU + (size_t{1} << 30), kBytes = kV + (size_t{1} << 30);
  struct Row {
    const char* name;
    std::function<int(uint8_t*, uint8_t*)> call;  // of the two windows
  };
  const Row rows[] = {
      {"I422Copy", [](uint8_t* s, uint8_t* d) {
         return I422Copy(s, 0, s + kU, 0, s + kV, 0, d, 0, d + kU, 0, d + kV, 0, kWidth, 1);
       }},
      {"I420Rect", [](uint8_t* s, uint8_t*) {
         return I420Rect(s, 0, s + kU, 0, s + kV, 0, 0, 0, kWidth, 1, 16, 128, 128);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(
        {
          uint8_t* src = AliasedWindow(kBytes);
          uint8_t* dst = AliasedWindow(kBytes);
          std::exit(src && dst && row.call(src, dst) == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace yuv

namespace yuv {
namespace {

// A turn onto its own source gives what a turn into another buffer gives:
// the quarter turns wrote destination rows over source rows not read yet.
TEST(RotateOntoItsSourceTest, GivesWhatAnotherBufferGets) {
  const int n = 6;  // square, so the turned image fits the same rows
  for (int bpp : {1, 4}) {
    for (RotationMode mode : {kRotate0, kRotate90, kRotate180, kRotate270}) {
      SCOPED_TRACE(testing::Message() << "bpp " << bpp << " mode " << static_cast<int>(mode));
      const int stride = n * bpp;
      std::vector<uint8_t> src(static_cast<size_t>(stride) * n);
      for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7 + 1);
      std::vector<uint8_t> want(src.size()), self = src;
      auto turn = [&](const uint8_t* from, uint8_t* to) {
        return bpp == 1 ? RotatePlane(from, stride, to, stride, n, n, mode)
                        : ARGBRotate(from, stride, to, stride, n, n, mode);
      };
      ASSERT_EQ(0, turn(src.data(), want.data()));
      ASSERT_EQ(0, turn(self.data(), self.data()));
      EXPECT_EQ(want, self);
    }
  }
  // The three planes of an I420 image, each turned onto itself.
  for (RotationMode mode : {kRotate90, kRotate270}) {
    SCOPED_TRACE(testing::Message() << "I420 mode " << static_cast<int>(mode));
    std::vector<uint8_t> src(n * n + 2 * (n / 2) * (n / 2));
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 5 + 3);
    std::vector<uint8_t> want(src.size()), self = src;
    auto turn = [&](const uint8_t* from, uint8_t* to) {
      const int h = n / 2;
      return I420Rotate(from, n, from + n * n, h, from + n * n + h * h, h, to, n, to + n * n, h,
                        to + n * n + h * h, h, n, n, mode);
    };
    ASSERT_EQ(0, turn(src.data(), want.data()));
    ASSERT_EQ(0, turn(self.data(), self.data()));
    EXPECT_EQ(want, self);
  }
}

}  // namespace
}  // namespace yuv
