// The affine warps: every gray, RGB and UV warp against the rule written
// out pixel by pixel, the 16.16 bilinear and nearest samples (the worked
// half-pixel example), border holding, the pyramid for strong shrinks,
// black results for empty sources and singular transforms, warps into the
// source itself, far transforms that clamp instead of wrapping, the
// refusals of the chrominance and luminance-chrominance forms, several
// warps of one source at once; and the rectangle helpers and the Gaussian
// kernel.
#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Kernel/common/src/Image/filterwarp.h"
#include "Kernel/common/src/Image/filterwarp_internal.h"
#include "Kernel/common/src/Image/testing/image_test_util.h"

namespace {

using eim_test::errorOf;
using eim_test::corners;
using eim_test::filled;
using eim_test::pixelsOf;

class FilterWarpTest : public eim_test::ImageTest {};

typedef std::vector<uint8> Bytes;

ets_Float2DAlt affine(float xxA, float xyA, float yxA, float yyA, float xA, float yA) {
  return ets_Float2DAlt(ets_Float2DVec(xA, yA), ets_Float2DMat(xxA, xyA, yxA, yyA));
}


TEST_F(FilterWarpTest, SamplesIn16Dot16) {
  eim_ByteImage src = filled<eim_ByteImage>(2, 2, {10, 20, 10, 20}), dst;
  // Destination (0, 0) falls on source (0.5, 0): top = 240, value 15.
  eim_filterWarp(dst, src, affine(1, 0, 0, 1, -0.5f, 0), 1, 1, 0, true);
  EXPECT_EQ(pixelsOf(dst), Bytes{15});
  eim_filterWarp(dst, src, affine(1, 0, 0, 1, -0.5f, 0), 1, 1, 0, false);
  EXPECT_EQ(pixelsOf(dst), Bytes{20});

  // The identity copies; beyond the source its last column and row repeat.
  eim_ByteImage three = filled<eim_ByteImage>(3, 2, {1, 2, 3, 4, 5, 6});
  for (bool interpolate : {true, false}) {
    eim_filterWarp(dst, three, affine(1, 0, 0, 1, 0, 0), 4, 3, 0, interpolate);
    EXPECT_EQ(pixelsOf(dst), (Bytes{1, 2, 3, 3, 4, 5, 6, 6, 4, 5, 6, 6}));
  }
  // Along one axis only at the border: (a (65536 − g) + b g + 32768) >> 16.
  eim_filterWarp(dst, three, affine(1, 0, 0, 1, -0.25f, 5), 2, 1, 0, true);
  EXPECT_EQ(pixelsOf(dst), (Bytes{(1 * 49152 + 2 * 16384 + 32768) >> 16, (2 * 49152 + 3 * 16384 + 32768) >> 16}));

  // Into itself as into another image.
  eim_ByteImage copy(three), other;
  ets_Float2DAlt turn = affine(0.8f, -0.6f, 0.6f, 0.8f, 1.5f, 0.25f);
  eim_filterWarp(other, three, turn, 5, 4, 0, true);
  eim_filterWarp(copy, copy, turn, 5, 4, 0, true);
  EXPECT_TRUE(copy == other);
  // From a view borrowing the destination's block (already of the size, so
  // kept): its pixels were overwritten while still to be read.
  eim_ByteImage owner(5, 4);
  std::memcpy(owner.data, three.data, 6);
  eim_ByteImage view;
  view.data = owner.data;
  view.widthE = 3;
  view.heightE = 2;
  view.sizeE = view.ert_TmplArr<uint8>::allocatedSize = 6;
  view.ert_TmplArr<uint8>::ownData = false;
  eim_filterWarp(owner, view, turn, 5, 4, 0, true);
  EXPECT_TRUE(owner == other);
}

// The gray interior eight pixels at a time against the portable form:
// turns, shrinks and stretches whose samples reach the source's first or
// last column and row, destinations of 1 to 21 columns (a row's last eight
// redone where it has more but not a multiple), pixels 0 and 255 among
// others.
TEST_F(FilterWarpTest, GrayInteriorKernelsAgree) {
  if (!eim_internal::warpHasAvx2()) GTEST_SKIP() << "no AVX2 here";
  uint32 seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  struct Case {
    int32 width, height;
    double degrees, scale;
  };
  const Case cases[] = {{2, 2, 0, 0.1},      {3, 5, 30, 0.7},       {17, 9, -50, 1.3},
                        {64, 48, 10, 0.95},  {640, 480, -25, 1.7},  {33, 200, 90, 0.5}};
  int32 compared = 0;
  for (const Case& c : cases) {
    Bytes src(static_cast<size_t>(c.width) * c.height);
    for (size_t k = 0; k < src.size(); ++k) src[k] = k % 7 == 0 ? 255 : k % 11 == 0 ? 0 : static_cast<uint8>(next());
    const double t = c.degrees * M_PI / 180.0;
    const int64 a = std::llround(std::cos(t) * c.scale * 65536), b = std::llround(-std::sin(t) * c.scale * 65536);
    const int64 cc = std::llround(std::sin(t) * c.scale * 65536), d = std::llround(std::cos(t) * c.scale * 65536);
    for (int32 w = 1; w <= 21; w += 4) {
      for (int32 h : {1, 3, 8}) {
        for (int32 place = 0; place < 3; ++place) {
          SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " " << c.degrees << " deg, " << w << "x"
                                            << h << " place " << place);
          // The offsets that keep every corner's sample inside: the first
          // place hugs the top left, the second the bottom right.
          int64 lo[2] = {INT64_MAX, INT64_MAX}, hi[2] = {INT64_MIN, INT64_MIN};
          for (int64 i : {int64(0), int64(w - 1)}) {
            for (int64 j : {int64(0), int64(h - 1)}) {
              lo[0] = std::min(lo[0], i * a + j * b), hi[0] = std::max(hi[0], i * a + j * b);
              lo[1] = std::min(lo[1], i * cc + j * d), hi[1] = std::max(hi[1], i * cc + j * d);
            }
          }
          const int64 first[2] = {-lo[0], -lo[1]};
          const int64 last[2] = {(c.width - 1) * int64(65536) - 1 - hi[0], (c.height - 1) * int64(65536) - 1 - hi[1]};
          if (first[0] > last[0] || first[1] > last[1]) continue;
          int64 offset[2];
          for (int32 axis = 0; axis < 2; ++axis) {
            const int64 span = last[axis] - first[axis];
            offset[axis] = place == 0 ? first[axis] : place == 1 ? last[axis] : first[axis] + int64(next()) % (span + 1);
          }
          const eim_internal::WarpStep step{a, b, cc, d, offset[0], offset[1]};
          Bytes portable(static_cast<size_t>(w) * h, 1), lanes(static_cast<size_t>(w) * h, 2);
          eim_internal::bilinearInsideGray(src.data(), c.width, step, 0, w, h, portable.data());
          ASSERT_TRUE(
              eim_internal::bilinearInsideGrayAvx2(src.data(), c.width, c.height, c.width, step, w, h, lanes.data()));
          EXPECT_EQ(portable, lanes);
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(compared, 200);
}

// Warps meeting the source's border row by row (the samples at the border
// one by one, the run between on the interior kernel) against pixel by
// pixel: turned, shrunk and stretched windows straddling each side and
// corner, wholly outside and wholly inside, rows of 1 to 37 columns,
// sources of one column or row up to 40 x 30, pixels 0 and 255.
TEST_F(FilterWarpTest, GrayBorderRowsAgreeWithPixelByPixel) {
  uint32 seed = 4242;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  const int32 sizes[][2] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {5, 3}, {40, 30}};
  const double degrees[] = {0, 17, -40, 90, 180};
  const double scales[] = {0.3, 1.0, 2.5};
  // Where the window's centre falls, in fractions of the source.
  const double places[][2] = {{0.5, 0.5}, {0.0, 0.5}, {1.0, 0.5}, {0.5, 0.0}, {0.5, 1.0},
                              {0.0, 0.0}, {1.0, 1.0}, {-2.0, 0.5}, {0.5, 3.0}};
  int32 compared = 0;
  for (const auto& size : sizes) {
    Bytes src(static_cast<size_t>(size[0]) * size[1]);
    for (size_t k = 0; k < src.size(); ++k) src[k] = k % 5 == 0 ? 255 : k % 7 == 0 ? 0 : static_cast<uint8>(next());
    for (double deg : degrees) {
      for (double scale : scales) {
        for (const auto& place : places) {
          const int32 w = 1 + static_cast<int32>(next() % 37), h = 1 + static_cast<int32>(next() % 12);
          const double t = deg * M_PI / 180.0;
          const int64 a = std::llround(std::cos(t) * scale * 65536), b = std::llround(-std::sin(t) * scale * 65536);
          const int64 c = std::llround(std::sin(t) * scale * 65536), d = std::llround(std::cos(t) * scale * 65536);
          // The window's centre sample on the place, plus a fraction.
          const int64 cx = std::llround(place[0] * size[0] * 65536) + next() % 65536;
          const int64 cy = std::llround(place[1] * size[1] * 65536) + next() % 65536;
          const eim_internal::WarpStep step{a, b, c, d, cx - (w / 2) * a - (h / 2) * b, cy - (w / 2) * c - (h / 2) * d};
          SCOPED_TRACE(::testing::Message() << size[0] << "x" << size[1] << " " << deg << " deg x" << scale << ", "
                                            << w << "x" << h << " at " << place[0] << ", " << place[1]);
          Bytes byPixels(static_cast<size_t>(w) * h, 1), byRows(static_cast<size_t>(w) * h, 2);
          eim_internal::bilinearGray(src.data(), size[0], size[1], size[0], step, w, h, byPixels.data(), false);
          eim_internal::bilinearGray(src.data(), size[0], size[1], size[0], step, w, h, byRows.data(), true);
          ASSERT_EQ(byPixels, byRows);
          ++compared;
        }
      }
    }
  }
  EXPECT_EQ(compared, 6 * 5 * 3 * 9);
}

// Gray row pairs halved sixteen means at a time and the rest one by one
// against one by one throughout: rows of 2 to 81 pixels (odd ones drop
// their last), sums that round up and down, 0 and 255, into another row
// (a last sixteen overlapping the groups before once there are sixteen)
// and onto the upper row itself (that last sixteen only where its source is
// still unwritten: 24 means on).
TEST_F(FilterWarpTest, GrayHalvingKernelsAgree) {
  if (!eim_internal::warpHasAvx2()) GTEST_SKIP() << "no AVX2 here";
  uint32 seed = 777;
  for (int32 w = 2; w <= 81; ++w) {
    SCOPED_TRACE(w);
    Bytes r0(static_cast<size_t>(w)), r1(static_cast<size_t>(w));
    for (int32 x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      r0[x] = x % 5 == 0 ? 255 : static_cast<uint8>(seed >> 8);
      r1[x] = x % 7 == 0 ? 0 : x % 3 == 0 ? 255 : static_cast<uint8>(seed >> 20);
    }
    const int32 hw = w >> 1;
    Bytes expected(static_cast<size_t>(hw)), lanes(static_cast<size_t>(hw));
    eim_internal::halveRow<1>(r0.data(), r1.data(), 0, hw, expected.data());
    const int32 first = eim_internal::halveGrayRowAvx2(r0.data(), r1.data(), hw, lanes.data());
    EXPECT_EQ(first, hw < 16 ? 0 : hw);
    eim_internal::halveRow<1>(r0.data(), r1.data(), first, hw, lanes.data());
    EXPECT_EQ(expected, lanes);
    Bytes inPlace = r0;
    const int32 done = eim_internal::halveGrayRowAvx2(inPlace.data(), r1.data(), hw, inPlace.data());
    EXPECT_EQ(done, hw < 24 ? hw - hw % 16 : hw);
    eim_internal::halveRow<1>(inPlace.data(), r1.data(), done, hw, inPlace.data());
    EXPECT_EQ(expected, Bytes(inPlace.begin(), inPlace.begin() + hw));
  }
}

// The warp written out pixel by pixel in 32-bit arithmetic, pyramid
// included, for C-byte pixels: what every warp below must reproduce.
Bytes warpByTheRule(const Bytes& srcA, int32 swA, int32 shA, int32 cA, const ets_Float2DAlt& altA, int32 wA, int32 hA,
                    float stepA, bool interpolateA) {
  ets_Float2DAlt inv(altA);
  inv.invert();
  auto fix = [](float v) { return static_cast<int32>(v * 65536.0f + 0.5f); };
  int32 A = fix(inv.mat.xx), B = fix(inv.mat.xy), C = fix(inv.mat.yx), D = fix(inv.mat.yy), E = fix(inv.vec.x),
        F = fix(inv.vec.y);
  Bytes s(srcA);
  int32 sw = swA, sh = shA;
  if (stepA > 0) {
    const uint32 m = std::min(std::max(static_cast<uint32>(std::abs(A)), static_cast<uint32>(std::abs(C))),
                              std::max(static_cast<uint32>(std::abs(B)), static_cast<uint32>(std::abs(D))));
    const uint32 t = static_cast<uint32>(static_cast<int32>(stepA * 65536));
    int32 k = 0;
    if (m > t) {
      for (k = 1; (m >> k) > t; ++k) {}
      while (k > 0 && (sw >> k) < 2) --k;
      while (k > 0 && (sh >> k) < 2) --k;
    }
    if (k > 0) {
      int32 xs[4], ys[4], n = 0;
      for (int32 j : {0, hA}) {
        for (int32 i : {0, wA}) xs[n] = E + i * A + j * B, ys[n++] = F + i * C + j * D;
      }
      const int32 minX = std::clamp(*std::min_element(xs, xs + 4) >> 16, 0, sw);
      const int32 maxX = std::clamp((*std::max_element(xs, xs + 4) >> 16) + 2, 0, sw);
      const int32 minY = std::clamp(*std::min_element(ys, ys + 4) >> 16, 0, sh);
      const int32 maxY = std::clamp((*std::max_element(ys, ys + 4) >> 16) + 2, 0, sh);
      const int32 rw = maxX - minX, rh = maxY - minY;
      while (k > 0 && (rw >> k) < 2) --k;
      while (k > 0 && (rh >> k) < 2) --k;
      if (k > 0) {
        Bytes level(static_cast<size_t>(rw) * rh * cA);
        for (int32 y = 0; y < rh; ++y) {
          for (int32 x = 0; x < rw * cA; ++x) level[y * rw * cA + x] = s[((minY + y) * sw + minX) * cA + x];
        }
        int32 lw = rw, lh = rh;
        for (int32 l = 0; l < k; ++l) {
          Bytes half(static_cast<size_t>(lw >> 1) * (lh >> 1) * cA);
          auto at = [&](int32 x, int32 y, int32 c) { return level[(y * lw + x) * cA + c]; };
          for (int32 y = 0; y < lh >> 1; ++y) {
            for (int32 x = 0; x < lw >> 1; ++x) {
              for (int32 c = 0; c < cA; ++c) {
                const int32 sum = at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) +
                                  at(2 * x + 1, 2 * y + 1, c);
                half[(y * (lw >> 1) + x) * cA + c] = static_cast<uint8>((sum + 2) >> 2);
              }
            }
          }
          level.swap(half), lw >>= 1, lh >>= 1;
        }
        s.swap(level), sw = lw, sh = lh;
        A >>= k, B >>= k, C >>= k, D >>= k, E = (E - minX * 65536) >> k, F = (F - minY * 65536) >> k;
      }
    }
  }
  Bytes out(static_cast<size_t>(wA) * hA * cA);
  for (int32 j = 0; j < hA; ++j) {
    for (int32 i = 0; i < wA; ++i) {
      const int32 sx = E + i * A + j * B, sy = F + i * C + j * D;
      for (int32 c = 0; c < cA; ++c) {
        auto px = [&](int32 x, int32 y) { return static_cast<int32>(s[(y * sw + x) * cA + c]); };
        int32 v;
        if (!interpolateA) {
          v = px(std::clamp(((sx >> 15) + 1) >> 1, 0, sw - 1), std::clamp(((sy >> 15) + 1) >> 1, 0, sh - 1));
        } else {
          const int32 ix = sx >> 16, iy = sy >> 16, fx = sx & 0xFFFF, fy = sy & 0xFFFF;
          const bool inX = ix >= 0 && ix < sw - 1, inY = iy >= 0 && iy < sh - 1;
          const int32 x = std::clamp(ix, 0, sw - 1), y = std::clamp(iy, 0, sh - 1);
          if (inX && inY) {
            const int32 top = (px(x, y) * (65536 - fx) + px(x + 1, y) * fx + 2048) >> 12;
            const int32 bottom = (px(x, y + 1) * (65536 - fx) + px(x + 1, y + 1) * fx + 2048) >> 12;
            v = (top * (65536 - fy) + bottom * fy + 524288) >> 20;
          } else if (inX) {
            v = (px(x, y) * (65536 - fx) + px(x + 1, y) * fx + 32768) >> 16;
          } else if (inY) {
            v = (px(x, y) * (65536 - fy) + px(x, y + 1) * fy + 32768) >> 16;
          } else {
            v = px(x, y);
          }
        }
        out[(j * wA + i) * cA + c] = static_cast<uint8>(v);
      }
    }
  }
  return out;
}

// Gray, RGB and UV warps against the rule: turns, shrinks (pyramids of
// depth 1 to 3, cut short by small sources or regions) and stretches,
// inside, across and beyond the border, both sampling modes.
TEST_F(FilterWarpTest, WarpsFollowTheRulePixelByPixel) {
  uint32 seed = 777;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  const int32 sizes[][2] = {{1, 1}, {2, 7}, {37, 29}, {96, 80}};
  const float scales[] = {0.09f, 0.3f, 0.7f, 1.0f, 2.6f};
  int32 compared = 0;
  for (const auto& size : sizes) {
    const int32 sw = size[0], sh = size[1];
    Bytes gray(static_cast<size_t>(sw) * sh), rgb(gray.size() * 3), uv(gray.size() * 2);
    for (uint8& b : gray) b = static_cast<uint8>(next());
    for (uint8& b : rgb) b = static_cast<uint8>(next());
    for (uint8& b : uv) b = static_cast<uint8>(next());
    eim_ByteImage grayImage(sw, sh);
    std::copy(gray.begin(), gray.end(), grayImage.data);
    eim_RGBByteImage rgbImage(sw, sh);
    eim_UVByteImage uvImage(sw, sh);
    for (int32 k = 0; k < sw * sh; ++k) {
      rgbImage.data[k] = ebs_RGB(rgb[3 * k], rgb[3 * k + 1], rgb[3 * k + 2]);
      uvImage.data[k] = ebs_UV(uv[2 * k], uv[2 * k + 1]);
    }
    for (float scale : scales) {
      for (float degrees : {0.0f, 17.0f, -105.0f}) {
        const float r = degrees * 0.017453292f, co = std::cos(r) * scale, si = std::sin(r) * scale;
        const float shiftX = static_cast<float>(next() % 2000) / 100.0f - 10;
        const float shiftY = static_cast<float>(next() % 2000) / 100.0f - 10;
        const ets_Float2DAlt alt = affine(co, -si, si, co, shiftX, shiftY);
        const int32 w = 1 + static_cast<int32>(next() % 23), h = 1 + static_cast<int32>(next() % 19);
        for (float step : {0.0f, 1.5f, 3.0f}) {
          for (bool interpolate : {true, false}) {
            SCOPED_TRACE(::testing::Message() << sw << "x" << sh << " scale " << scale << " deg " << degrees << " to "
                                              << w << "x" << h << " step " << step << " interpolate " << interpolate);
            eim_ByteImage grayOut;
            eim_filterWarp(grayOut, grayImage, alt, w, h, step, interpolate);
            EXPECT_EQ(pixelsOf(grayOut), warpByTheRule(gray, sw, sh, 1, alt, w, h, step, interpolate));
            eim_RGBByteImage rgbOut;
            eim_filterWarp(rgbOut, rgbImage, alt, w, h, step, interpolate);
            Bytes rgbBytes;
            for (int32 k = 0; k < rgbOut.size(); ++k) {
              rgbBytes.insert(rgbBytes.end(), {rgbOut.data[k].r, rgbOut.data[k].g, rgbOut.data[k].b});
            }
            EXPECT_EQ(rgbBytes, warpByTheRule(rgb, sw, sh, 3, alt, w, h, step, interpolate));
            if (interpolate) {
              eim_UVByteImage uvOut;
              eim_filterWarp(uvOut, uvImage, alt, w, h, step, true);
              Bytes uvBytes;
              for (int32 k = 0; k < uvOut.size(); ++k) uvBytes.insert(uvBytes.end(), {uvOut.data[k].u, uvOut.data[k].v});
              EXPECT_EQ(uvBytes, warpByTheRule(uv, sw, sh, 2, alt, w, h, step, true));
            }
            ++compared;
          }
        }
      }
    }
  }
  EXPECT_EQ(compared, 4 * 5 * 3 * 3 * 2);
}

TEST_F(FilterWarpTest, EmptySourcesAndSingularTransformsGiveBlack) {
  eim_ByteImage gray(3, 3), dst(1, 1);
  gray.fill(9);
  eim_filterWarp(dst, gray, affine(1, 2, 2, 4, 0, 0), 2, 3, 0, true);
  EXPECT_EQ(pixelsOf(dst), Bytes(6, 0));
  eim_filterWarp(dst, eim_ByteImage(0, 5), affine(1, 0, 0, 1, 0, 0), 2, 2, 0, false);
  EXPECT_EQ(pixelsOf(dst), Bytes(4, 0));
  eim_RGBByteImage colour(2, 2), colourOut;
  eim_filterWarp(colourOut, colour, affine(0, 0, 0, 0, 0, 0), 1, 2, 0, true);
  EXPECT_EQ(colourOut.size(), 2);
  EXPECT_EQ(colourOut.data[1].r + colourOut.data[1].g + colourOut.data[1].b, 0);
  eim_UVByteImage uv(1, 1), uvOut;
  uv.fill(ebs_UV(5, 5));
  eim_filterWarp(uvOut, uv, affine(std::nanf(""), 0, 0, 1, 0, 0), 2, 1, 0, true);
  EXPECT_EQ(pixelsOf(uvOut), (std::vector<ebs_UV>(2, ebs_UV(0, 0))));
}

TEST_F(FilterWarpTest, StrongShrinksGoThroughAPyramid) {
  // Scale 1/8 with step limit 3: depth 2 (8 >> 2 = 2 <= 3). Every output
  // pixel then sits on a sample of the twice halved source.
  eim_ByteImage src(64, 64), dst;
  for (int32 i = 0; i < src.size(); ++i) src.data[i] = static_cast<uint8>((i * 37 + i / 64 * 11) % 256);
  eim_filterWarp(dst, src, affine(0.125f, 0, 0, 0.125f, 0, 0), 8, 8, 3, true);
  auto mean4 = [](int a, int b, int c, int d) { return (a + b + c + d + 2) >> 2; };
  auto half = [&](int x, int y) {
    return mean4(src.at(2 * x, 2 * y), src.at(2 * x + 1, 2 * y), src.at(2 * x, 2 * y + 1), src.at(2 * x + 1, 2 * y + 1));
  };
  for (int32 j = 0; j < 8; ++j) {
    for (int32 i = 0; i < 8; ++i) {
      int x = 4 * i, y = 4 * j;  // level 2 pixel (2i, 2j)
      EXPECT_EQ(dst.at(i, j), mean4(half(x, y), half(x + 1, y), half(x, y + 1), half(x + 1, y + 1)));
    }
  }
  // Without the limit the source is sampled directly.
  eim_filterWarp(dst, src, affine(0.125f, 0, 0, 0.125f, 0, 0), 8, 8, 0, true);
  EXPECT_EQ(dst.at(3, 5), src.at(24, 40));
}

// Several warps of one source at once give each the bytes of its own warp:
// a window turned by five angles about its centre (regions halved 0 to 3
// times, at the middle, near each side, partly and wholly outside), and
// unrelated warps mixed in (other sizes, far apart, a singular one).
TEST_F(FilterWarpTest, WarpsOfOneSourceAsEachAlone) {
  eim_ByteImage src(211, 157);
  uint32 seed = 99;
  for (int32 i = 0; i < src.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    src.data[i] = i % 13 == 0 ? 255 : i % 17 == 0 ? 0 : static_cast<uint8>(seed >> 24);
  }
  const int32 w = 24, h = 20;
  // A window of w x h at (x, y) of scale s turned by the degrees about its
  // centre, as the map from source to window.
  auto turned = [&](float xA, float yA, float sA, float degA) {
    const float r = degA * 0.017453292f, co = std::cos(r), si = std::sin(r);
    const float cx = xA + 0.5f * sA * w, cy = yA + 0.5f * sA * h;
    // window p -> centre + R S (p - half)
    ets_Float2DAlt m = affine(co * sA, -si * sA, si * sA, co * sA, 0, 0);
    m.vec = ets_Float2DVec(cx, cy) - m.mat * ets_Float2DVec(0.5f * w, 0.5f * h);
    m.invert();
    return m;
  };
  const float scales[] = {1.5f, 3.1f, 4.7f, 9.3f};
  const float places[][2] = {{0.45f, 0.4f}, {-0.1f, 0.5f}, {0.9f, 0.3f}, {0.3f, -0.15f}, {0.6f, 0.95f}, {1.4f, 0.5f}};
  ebs_ByteArr buffer;
  for (float s : scales) {
    for (const auto& place : places) {
      for (float step : {11.0f, 4.5f}) {
        SCOPED_TRACE(::testing::Message() << "scale " << s << " at " << place[0] << ", " << place[1] << " step " << step);
        const float x = place[0] * src.width() - 0.5f * s * w, y = place[1] * src.height() - 0.5f * s * h;
        std::vector<ets_Float2DAlt> alts;
        for (float deg : {-2 * step, -step, 0.0f, step, 2 * step}) alts.push_back(turned(x, y, s, deg));
        alts.push_back(turned(5, 7, 2.2f, 30));
        alts.push_back(turned(x + 1, y, s * 1.7f, 3));
        alts.push_back(affine(1, 2, 2, 4, 0, 0));
        const int32 n = static_cast<int32>(alts.size());
        std::vector<eim_ByteImage> together(static_cast<size_t>(n));
        eim_filterWarps(together.data(), src, alts.data(), n, w, h, 2.0f, buffer);
        for (int32 i = 0; i < n; ++i) {
          eim_ByteImage alone;
          eim_filterWarp(alone, src, alts[static_cast<size_t>(i)], w, h, 2.0f, true);
          EXPECT_TRUE(alone == together[static_cast<size_t>(i)]) << "warp " << i;
        }
      }
    }
  }
  const ets_Float2DAlt one = turned(10, 10, 3, 0);
  EXPECT_EQ(errorOf([&] { eim_filterWarps(&src, src, &one, 1, w, h, 2.0f, buffer); }),
            "ert_Error void eim_filterWarps( eim_ByteImage* dstImagesA, const eim_ByteImage& srcImageA, .... ):\nA "
            "destination is the source.");

  // From a source lying in the working buffer or in a destination's block
  // (a view borrowing it; both blocks large enough to be kept): as from a
  // copy. Unmended, the first group's halving, or the first destination,
  // wrote over source pixels the later warps still read.
  eim_ByteImage small(40, 30);
  for (int32 i = 0; i < small.size(); ++i) small.data[i] = static_cast<uint8>(i * 7 + i / 40);
  const ets_Float2DAlt pair[] = {affine(0.25f, 0, 0, 0.25f, 0, 0), affine(0.125f, 0.01f, 0, 0.125f, 0, 0)};
  const ets_Float2DAlt near[] = {affine(1, 0, 0, 1, -1, -1), affine(0.8f, -0.6f, 0.6f, 0.8f, 0.5f, 0.25f)};
  for (bool inBuffer : {true, false}) {
    SCOPED_TRACE(inBuffer ? "in the buffer" : "in a destination");
    const ets_Float2DAlt* alts2 = inBuffer ? pair : near;
    eim_ByteImage expected[2];
    ebs_ByteArr fresh;
    eim_filterWarps(expected, small, alts2, 2, 8, 6, 2.0f, fresh);
    eim_ByteImage dsts[2];
    ebs_ByteArr work;
    work.size(4096);
    dsts[0].size(40, 30);
    uint8* block = inBuffer ? work.data : dsts[0].data;
    std::memcpy(block, small.data, 1200);
    eim_ByteImage view;
    view.data = block;
    view.widthE = 40;
    view.heightE = 30;
    view.sizeE = view.ert_TmplArr<uint8>::allocatedSize = 1200;
    view.ert_TmplArr<uint8>::ownData = false;
    eim_filterWarps(dsts, view, alts2, 2, 8, 6, 2.0f, work);
    view.data = nullptr;
    EXPECT_TRUE(dsts[0] == expected[0]);
    EXPECT_TRUE(dsts[1] == expected[1]);
  }
}

TEST_F(FilterWarpTest, FarTransformsHoldTheBorder) {
  // Positions beyond the 16.16 range saturate and clamp to the last column.
  eim_ByteImage src = filled<eim_ByteImage>(3, 1, {7, 8, 9}), dst;
  eim_filterWarp(dst, src, affine(1, 0, 0, 1, -1.0e9f, 0), 4, 1, 0, true);
  EXPECT_EQ(pixelsOf(dst), Bytes(4, 9));
  eim_filterWarp(dst, src, affine(1.0e-9f, 0, 0, 1, 0, 0), 3, 1, 0, false);
  EXPECT_EQ(pixelsOf(dst), (Bytes{7, 9, 9}));
}

TEST_F(FilterWarpTest, ChromaFormsInterpolateOnly) {
  eim_UVByteImage uv(2, 2), uvOut;
  EXPECT_EQ(errorOf([&] { eim_filterWarp(uvOut, uv, affine(1, 0, 0, 1, 0, 0), 2, 2, 0, false); }),
            "ert_Error void eim_filterWarp( eim_UVByteImage& dstImageA, .... ):\nPixel replication is not implemented "
            "for this image type. Use interpolation.");
  const std::string lc = "ert_Error void eim_filterWarp( eim_SegmLCByteImage& dstImageA, .... ):\n";
  eim_SegmLCByteImage half(4, 4, 1, false), full(4, 4, 0, false), out(6, 6, 1, false);
  EXPECT_EQ(errorOf([&] { eim_filterWarp(out, half, affine(1, 0, 0, 1, 0, 0), 2, 2, 0, true); }),
            lc + "Luminance and crominance images differ in size.");
  EXPECT_EQ(errorOf([&] { eim_filterWarp(out, full, affine(1, 0, 0, 1, 0, 0), 2, 2, 0, false); }),
            lc + "Pixel replication is not implemented for this image type. Use interpolation.");
  for (int32 i = 0; i < 16; ++i) {
    full.yImage().data[i] = static_cast<uint8>(i * 9);
    full.uvImage().data[i] = ebs_UV(static_cast<uint8>(i), static_cast<uint8>(200 - i));
  }
  ets_Float2DAlt shift = affine(1, 0, 0, 1, -0.5f, -1.25f);
  eim_filterWarp(out, full, shift, 3, 3, 0, true);
  EXPECT_EQ(out.log2SizeRatio() + out.uvOffsetX(), 0);
  EXPECT_TRUE(out.isConsistent());
  eim_ByteImage y;
  eim_filterWarp(y, full.yImage(), shift, 3, 3, 0, true);
  EXPECT_TRUE(out.yImage() == y);
  eim_filterWarp(uvOut, full.uvImage(), shift, 3, 3, 0, true);
  EXPECT_TRUE(out.uvImage() == uvOut);
  // A luminance plane lying in the destination's chrominance block (a view
  // borrowing it, the block kept): warped as its pixels were. Unmended, the
  // chrominance warp wrote over it first.
  {
    eim_SegmLCByteImage target(4, 4, 0, false), source(full);
    std::memcpy(target.uvImage().data, full.yImage().data, 16);
    auto& y = static_cast<ert_TmplArr<uint8>&>(source.yImage());
    y.free();
    y.data = reinterpret_cast<uint8*>(target.uvImage().data);
    y.sizeE = y.allocatedSize = 16;
    eim_filterWarp(target, source, shift, 3, 3, 0, true);
    y.data = nullptr;
    y.sizeE = y.allocatedSize = 0;
    EXPECT_TRUE(target.yImage() == out.yImage());
    EXPECT_TRUE(target.uvImage() == out.uvImage());
  }
  full.uvOffsetXE = 1;
  EXPECT_EQ(errorOf([&] { eim_filterWarp(out, full, shift, 2, 2, 0, true); }),
            lc + "Offset between luminance and crominance image.");
}

TEST_F(FilterWarpTest, RegionsOfInterest) {
  EXPECT_EQ(corners(eim_regionOfInterest(ets_FloatRect(0, 0, 10, 20), 2, false)), (std::vector<float>{-5, -10, 15, 30}));
  EXPECT_EQ(corners(eim_regionOfInterest(ets_FloatRect(0, 0, 10, 20), 2, true)), (std::vector<float>{-15, -10, 25, 30}));
  EXPECT_EQ(errorOf([&] { eim_regionOfInterest(ets_FloatRect(0, 0, 1, 1), 0.5, false); }),
            "ert_Error ets_FloatRect eim_regionOfInterest( const ets_FloatRect& boundingBoxA, double expansionFactorA, "
            "bool squareA ): expansionFactorA = 0.500000 < 1");
  EXPECT_NE(errorOf([&] { eim_regionOfInterest(ets_IntRect(0, 0, 1, 1), std::nan(""), false); }), "");
  EXPECT_EQ(corners(eim_regionOfInterest(ets_IntRect(0, 0, 10, 21), 1, true)), (std::vector<int32>{-5, 0, 16, 21}));
  EXPECT_EQ(corners(eim_regionOfInterest(ets_IntRect(0, 0, 10, 20), 1.5, false)), (std::vector<int32>{-2, -5, 12, 25}));

  EXPECT_EQ(corners(eim_subRegion(ets_FloatRect(0, 0, 100, 50), ets_FloatRect(0.25f, 0.5f, 0.75f, 1))),
            (std::vector<float>{25, 25, 75, 50}));
  EXPECT_EQ(corners(eim_subRegion(ets_IntRect(0, 0, 100, 50), ets_FloatRect(0.25f, 0.5f, 0.75f, 1))),
            (std::vector<int32>{25, 25, 75, 50}));
  EXPECT_EQ(eim_fitScale(ets_FloatRect(0, 0, 10, 10), ets_FloatRect(0, 0, 40, 20)), 2.0);
  EXPECT_EQ(eim_fitScale(ets_IntRect(0, 0, 10, 10), ets_IntRect(0, 0, 20, 40)), 2.0);
  EXPECT_EQ(eim_fitScale(ets_FloatRect(3, 3, 3, 9), ets_IntRect(0, 0, 1, 1)), static_cast<double>(3.402823466e+38f));

  ert_TmplArr<float> kernel;
  eim_gaussianKernel(kernel, 1, 3);
  ASSERT_EQ(kernel.size(), 7);
  float sum = 0;
  for (int32 i = 0; i < 7; ++i) sum += kernel.data[i];
  EXPECT_NEAR(sum, 1.0f, 1e-6f);
  EXPECT_EQ(kernel.data[0], kernel.data[6]);
  EXPECT_GT(kernel.data[3], kernel.data[2]);
  eim_gaussianKernel(kernel, 0.05f, 3);
  ASSERT_EQ(kernel.size(), 1);
  EXPECT_EQ(kernel.data[0], 1.0f);
}

// Integer sub-regions whose frame spans more than int32, or whose fractions
// push a corner past it: the saturated terms are added in int64 and the
// corners stop at the int32 ends (each row in a
// child: unmended, the int32 sums overflowed). A sigma near the float limit
// gives the one-tap kernel 1, not infinity.
TEST_F(FilterWarpTest, RegionsAndKernelsAtTheEndsOfTheirTypes) {
  const struct {
    ets_IntRect frame;
    float rel;
    std::vector<int32> corners;
  } rows[] = {
      {ets_IntRect(INT32_MIN, 0, INT32_MAX, 10), 0, {INT32_MIN, 0, INT32_MAX, 10}},
      {ets_IntRect(10, 10, 100, 100), 1e9f, {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}},
      {ets_IntRect(-10, -10, 100, 100), -1e9f, {INT32_MIN, INT32_MIN, INT32_MIN + 100, INT32_MIN + 100}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rel);
    const float r = row.rel;
    const ets_FloatRect rel = r == 0 ? ets_FloatRect(0, 0, 1, 1) : ets_FloatRect(r, r, r, r);
    EXPECT_EXIT(exit(corners(eim_subRegion(row.frame, rel)) == row.corners ? 0 : 1), ::testing::ExitedWithCode(0), "");
  }
  // Float rectangles wider than the float range: sizes in double where the
  // float ones overflow (unmended, NaN corners and scales); a region grown
  // past the float range is refused.
  const ets_FloatRect wide(-3e38f, -3e38f, 3e38f, 3e38f);
  EXPECT_EQ(corners(eim_subRegion(wide, ets_FloatRect(0.25f, 0.25f, 0.75f, 0.75f))),
            (std::vector<float>{-1.5e38f, -1.5e38f, 1.5e38f, 1.5e38f}));
  EXPECT_EQ(corners(eim_regionOfInterest(wide, 1, true)), corners(wide));
  EXPECT_EQ(eim_fitScale(wide, wide), 1.0);
  // Squares about far corners whose sum passes the floats (unmended, the
  // centre was infinite and the square refused as beyond the range).
  const struct {
    ets_FloatRect box;
    std::vector<float> corners;
  } far[] = {
      {ets_FloatRect(2e38f, 0, 3e38f, 10), {2e38f, -5e37f, 3e38f, 5e37f}},
      {ets_FloatRect(0, -3e38f, 10, -2e38f), {-5e37f, -3e38f, 5e37f, -2e38f}},
  };
  for (const auto& row : far) {
    std::vector<float> got;
    std::string error = errorOf([&] { got = corners(eim_regionOfInterest(row.box, 1, true)); });
    EXPECT_EQ(error, "(no error)");
    for (size_t i = 0; i < got.size(); ++i) EXPECT_FLOAT_EQ(got[i], row.corners[i]);
  }
  EXPECT_EQ(errorOf([&] { eim_regionOfInterest(ets_FloatRect(0, 0, 3e38f, 1), 2, false); }),
            "ert_Error ets_FloatRect eim_regionOfInterest( const ets_FloatRect& boundingBoxA, double expansionFactorA, "
            "bool squareA ): expansionFactorA = 2.000000 takes the region beyond the float range");
  // Integer regions grown about their centre: the corner sum, the moved
  // distance and the moved corner wrapped or stopped in int32 (unmended,
  // the first gave 1099999999 ... 1100000000, the widest box came back as
  // one column, the small box inverted, the last 1147483648 ... 1147483647); a
  // corner past int32 stops at its end.
  const struct {
    ets_IntRect box;
    double factor;
    std::vector<int32> corners;
  } grown[] = {
      {ets_IntRect(1000000000, 0, 1200000000, 10), 1.5, {950000000, -2, 1250000000, 12}},
      {ets_IntRect(INT32_MIN, 0, INT32_MAX, 10), 1, {INT32_MIN, 0, INT32_MAX, 10}},
      {ets_IntRect(0, 0, 10, 10), 1e9, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}},
      {ets_IntRect(-2000000000, 0, 0, 10), 2.5, {INT32_MIN, -7, 1500000000, 17}},
  };
  for (const auto& row : grown) {
    SCOPED_TRACE(row.factor);
    EXPECT_EQ(corners(eim_regionOfInterest(row.box, row.factor, false)), row.corners);
  }
  ert_TmplArr<float> kernel;
  eim_gaussianKernel(kernel, 3e38f, 0);
  ASSERT_EQ(kernel.size(), 1);
  EXPECT_EQ(kernel.data[0], 1.0f);
}

}  // namespace
