// Background tone-down: border band, rectangle and polygon against the
// weights they stand for (f to the distance from the region), the averages
// they blend toward, the refusals, and the stream form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/testing/image_test_util.h"
#include "Kernel/common/src/Image/tonedownbckspp.h"
#include "Kernel/common/src/Tensor/test_util.h"

namespace {

using eim_test::errorOf;

class ToneDownTest : public eim_test::ImageTest {};

// p(x, y) = 10 x + y: every pixel tells where it is.
eim_FloatImage floatRamp(int32 widthA, int32 heightA) {
  eim_FloatImage image(widthA, heightA);
  for (int32 y = 0; y < heightA; ++y) {
    for (int32 x = 0; x < widthA; ++x) image.data[y * widthA + x] = static_cast<float>(10 * x + y);
  }
  return image;
}

eim_ByteImage rampBytes(int32 widthA, int32 heightA) {
  eim_ByteImage image;
  image = floatRamp(widthA, heightA);
  return image;
}

double mean(const eim_FloatImage& imageA, const std::vector<std::pair<int32, int32>>& pointsA) {
  double sum = 0;
  for (const auto& p : pointsA) sum += imageA.data[p.second * imageA.width() + p.first];
  return sum / static_cast<double>(pointsA.size());
}

double outerRingMean(const eim_FloatImage& imageA) {
  int32 w = imageA.width(), h = imageA.height();
  double sum = 0;
  for (int32 x = 0; x < w; ++x) sum += imageA.data[x] + imageA.data[(h - 1) * w + x];
  for (int32 y = 0; y < h; ++y) sum += imageA.data[y * w] + imageA.data[y * w + w - 1];
  return sum / (2.0 * (w + h));
}

// Every pixel is source * m + (1 - m) * g with m = f^weightExponent(x, y);
// exponent 0 means unchanged.
template <class Exponent>
void expectToned(const eim_FloatImage& srcA, const eim_FloatImage& dstA, double fA, double gA, Exponent exponentA,
                 double tolA = 1e-4) {
  ASSERT_EQ(dstA.width(), srcA.width());
  ASSERT_EQ(dstA.height(), srcA.height());
  for (int32 y = 0; y < srcA.height(); ++y) {
    for (int32 x = 0; x < srcA.width(); ++x) {
      double p = srcA.data[y * srcA.width() + x];
      double e = exponentA(x, y);
      double m = std::pow(fA, e);
      double expected = e == 0 ? p : m * p + (1 - m) * gA;
      EXPECT_NEAR(dstA.data[y * srcA.width() + x], expected, tolA) << "at " << x << "," << y;
    }
  }
}

TEST_F(ToneDownTest, BorderBandWeightsFallOutwardFromTheInterior) {
  // 10 x 10, f 0.8, band 3: the average ring lies at distance 3 (the
  // weight's tenth at 7.29 / sqrt 2, capped by the band): rows 3 and 6 at
  // columns 3..5, columns 3 and 6 at row 4 only.
  eim_FloatImage src = floatRamp(10, 10);
  eim_ToneDownBckSpp tone;
  eim_FloatImage dst;
  tone.suppress(src, 3, dst);
  double g = mean(src, {{3, 3}, {4, 3}, {5, 3}, {3, 6}, {4, 6}, {5, 6}, {3, 4}, {6, 4}});
  EXPECT_DOUBLE_EQ(tone.avgGrayValue(), g);
  auto ring = [](int32 x, int32 y) { return std::min({x, y, 9 - x, 9 - y}); };
  expectToned(src, dst, 0.8, g, [&](int32 x, int32 y) { return ring(x, y) < 3 ? 3 - ring(x, y) : 0; });
  EXPECT_EQ(tone.widthE, 10);
  EXPECT_EQ(tone.heightE, 10);

  // In place gives the same pixels, in bytes too.
  eim_FloatImage inPlace = src;
  tone.suppress(inPlace, 3);
  EXPECT_EQ(eim_test::pixelsOf(inPlace), eim_test::pixelsOf(dst));
  eim_ByteImage bytes = rampBytes(10, 10);
  eim_ByteImage bytesOut;
  tone.suppress(bytes, 3, bytesOut);
  tone.suppress(bytes, 3);
  EXPECT_EQ(eim_test::pixelsOf(bytes), eim_test::pixelsOf(bytesOut));
}

TEST_F(ToneDownTest, BorderBandWidthsFactorsAndEmptyRings) {
  const eim_FloatImage src = floatRamp(7, 5);
  struct Case {
    int32 width;
    double factor;
    bool unchanged;
  };
  // No band, or factor 1 (every weight 1): an exact copy.
  for (Case c : {Case{0, 0.8, true}, Case{-4, 0.8, true}, Case{2, 1.0, true}, Case{99, 0.8, false}}) {
    SCOPED_TRACE(c.width);
    eim_ToneDownBckSpp tone;
    tone.toneDecFactor(c.factor);
    eim_FloatImage dst;
    tone.suppress(src, c.width, dst);
    if (c.unchanged) {
      EXPECT_EQ(eim_test::pixelsOf(dst), eim_test::pixelsOf(src));
      continue;
    }
    // Band capped at 2 (half of 5): only the centre row's middle stays.
    auto ring = [](int32 x, int32 y) { return std::min({x, y, 6 - x, 4 - y}); };
    expectToned(src, dst, 0.8, tone.avgGrayValue(),
                [&](int32 x, int32 y) { return ring(x, y) < 2 ? 2 - ring(x, y) : 0; });
  }

  // 4 x 4 with f 0.9: the ring at distance 2 holds no pixel; the outermost
  // ring stands in instead of 0/0.
  eim_FloatImage square = floatRamp(4, 4);
  eim_ToneDownBckSpp tone;
  tone.toneDecFactor(0.9);
  eim_FloatImage dst;
  tone.suppress(square, 2, dst);
  EXPECT_DOUBLE_EQ(tone.avgGrayValue(), outerRingMean(square));
  for (int32 i = 0; i < dst.size(); ++i) EXPECT_TRUE(std::isfinite(dst.data[i]));

  // The public average measures the image it is given, not the last call's.
  eim_FloatImage big = floatRamp(12, 12);
  tone.computeAvgBackgroundGrayValue(big, 1);
  std::vector<std::pair<int32, int32>> ring;
  for (int32 x = 1; x <= 9; ++x) ring.push_back({x, 1}), ring.push_back({x, 10});
  for (int32 y = 2; y <= 8; ++y) ring.push_back({1, y}), ring.push_back({10, y});
  EXPECT_DOUBLE_EQ(tone.avgGrayValue(), mean(big, ring));
}

TEST_F(ToneDownTest, FactorsOutsideTheToneDownRangeAndByteWrapping) {
  // Any stored factor is taken: a negative one alternates the weights' signs,
  // NaN and infinity give weights the blend still stores without fault.
  const eim_FloatImage ramp = floatRamp(6, 6);
  eim_ToneDownBckSpp negative;
  negative.toneDecFactor(-0.5);
  eim_FloatImage toned;
  negative.suppress(ramp, 2, toned);
  auto ring = [](int32 x, int32 y) { return std::min({x, y, 5 - x, 5 - y}); };
  expectToned(ramp, toned, -0.5, negative.avgGrayValue(),
              [&](int32 x, int32 y) { return ring(x, y) < 2 ? 2 - ring(x, y) : 0; });
  eim_ByteImage src = rampBytes(6, 6);
  for (double odd : {std::nan(""), -0.5, HUGE_VAL}) {
    SCOPED_TRACE(odd);
    eim_ToneDownBckSpp tone;
    tone.toneDecFactor(odd);
    eim_ByteImage dst(2, 2);
    EXPECT_EQ(errorOf([&] { tone.suppress(src, 2, dst); }), "(no error)");
    EXPECT_EQ(dst.width(), 6);
    EXPECT_EQ(errorOf([&] { tone.suppress(src, ets_IntRect(1, 1, 4, 4), 1, dst); }), "(no error)");
    EXPECT_EQ(errorOf([&] { tone.suppress(src, ets_IntPolygon(ets_IntRect(1, 1, 4, 4)), dst); }), "(no error)");
  }
  // Factor 0: every toned pixel becomes the average (no 0 * inf).
  eim_ToneDownBckSpp zero;
  zero.toneDecFactor(0);
  eim_FloatImage floats = floatRamp(6, 6);
  eim_FloatImage dst;
  zero.suppress(floats, 2, dst);
  expectToned(floats, dst, 0.0, zero.avgGrayValue(),
              [](int32 x, int32 y) { return std::min({x, y, 5 - x, 5 - y}) < 2 ? 1 : 0; });
  zero.suppress(floats, ets_IntPolygon(ets_IntRect(2, 2, 4, 4)), dst);
  for (int32 i = 0; i < dst.size(); ++i) EXPECT_TRUE(std::isfinite(dst.data[i]));

  // Factor 1e300: the outer ring's weight is infinite and the next one's
  // products overflow; the pixels run to the infinity on their side of the
  // average (or keep it), none is NaN.
  for (double huge : {1e300, -1e300}) {
    SCOPED_TRACE(huge);
    eim_ToneDownBckSpp steep;
    steep.toneDecFactor(huge);
    eim_FloatImage level = floatRamp(6, 6);
    steep.suppress(floatRamp(6, 6), 2, level);
    const double g = steep.avgGrayValue();
    for (int32 i = 0; i < level.size(); ++i) EXPECT_FALSE(std::isnan(level.data[i])) << "at " << i;
    ASSERT_LT(ramp.data[0], g);
    EXPECT_EQ(level.data[0], -HUGE_VALF);
    EXPECT_EQ(level.data[35], HUGE_VALF);
    // The polygon too, a slanted one for the negative factor as well: its
    // fractional powers were NaN weights and NaN pixels (see
    // PolygonWithANegativeFactor).
    steep.suppress(floatRamp(6, 6), ets_test::polygonOf<ets_IntPolygon>({{2, 2}, {4, 3}, {3, 4}}), level);
    for (int32 i = 0; i < level.size(); ++i) EXPECT_FALSE(std::isnan(level.data[i])) << "polygon, at " << i;
  }

  // Factor 2 pushes bytes beyond 0..255: like every conversion of a value
  // to a byte pixel, the result is truncated and keeps its low 8 bits.
  eim_ByteImage contrast(6, 6);
  contrast.fill(250);
  contrast.data[0] = 0;
  eim_ToneDownBckSpp two;
  two.toneDecFactor(2);
  eim_ByteImage out;
  two.suppress(contrast, 2, out);
  const double g = two.avgGrayValue();
  auto wrapped = [](double vA) { return static_cast<uint8>(static_cast<int64>(std::trunc(vA)) & 0xff); };
  ASSERT_LT(4 * 0.0 - 3 * g, 0.0);
  ASSERT_GT(4 * 250.0 - 3 * g, 255.0);
  EXPECT_EQ(out.data[0], wrapped(4 * 0.0 - 3 * g));
  EXPECT_EQ(out.data[1], wrapped(4 * 250.0 - 3 * g));
}

// Weights whose chain of products starts beyond the normal double range:
// the border chain climbs from f^b, a polygon row may run toward its edge
// from far away. The products stayed at 0 or infinity (a pixel next to the
// region went gray, or infinite where its blend is finite), and a subnormal
// factor gave NaN weights. Each pixel here lies one pixel from the region:
// weight f, as a plain power gives it.
TEST_F(ToneDownTest, WeightsWhoseChainStartsBeyondTheDoubleRange) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  const ets_IntRect box(1400, 20, 1450, 40);
  const struct {
    const char* name;
    double f;
    bool bytes;
    int32 width, height, band;  // band 0: outside the polygon box
    int32 x, y;
  } rows[] = {
      {"border, 0.1 over 330", 0.1, false, 660, 660, 330, 329, 330},
      {"border, 0.1 over 330, bytes", 0.1, true, 660, 660, 330, 329, 330},
      {"border, 1e20 over 20", 1e20, false, 64, 64, 20, 19, 32},
      {"border, subnormal factor", tiny, false, 64, 64, 20, 19, 32},
      {"polygon, 0.5 from 1400 away", 0.5, false, 1500, 60, 0, 1399, 30},
      {"polygon, 0.5 from 1400 away, bytes", 0.5, true, 1500, 60, 0, 1399, 30},
      {"polygon, subnormal factor", tiny, false, 1500, 60, 0, 1399, 30},
      {"polygon, -0.5 from 1400 away", -0.5, false, 1500, 60, 0, 1399, 30},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    eim_FloatImage src(row.width, row.height);
    for (int32 i = 0; i < src.size(); ++i) src.data[i] = static_cast<float>((i * 37) % 251);
    const int32 at = row.y * row.width + row.x;
    src.data[at] = 250.0f;
    eim_ToneDownBckSpp tone;
    tone.toneDecFactor(row.f);
    eim_FloatImage dst;
    eim_ByteImage bytes;
    eim_ByteImage srcBytes;
    srcBytes = src;
    eim_Image& out = row.bytes ? static_cast<eim_Image&>(bytes) : static_cast<eim_Image&>(dst);
    const eim_Image& in = row.bytes ? static_cast<const eim_Image&>(srcBytes) : static_cast<const eim_Image&>(src);
    if (row.band > 0) {
      tone.suppress(in, row.band, out);
    } else {
      tone.suppress(in, ets_IntPolygon(box), out);
    }
    const double p = src.data[at];
    const double g = tone.avgGrayValue();
    const double value = row.f * p + (1 - row.f) * g;
    ASSERT_TRUE(std::isfinite(value));
    if (row.f != tiny) {
      ASSERT_GT(std::fabs(value - g), 1.0);  // the pixel is not the average
    }
    if (row.bytes) {
      EXPECT_EQ(static_cast<int32>(std::trunc(value)), bytes.data[at]);
      continue;
    }
    EXPECT_NEAR(value, dst.data[at], 1e-6 * std::fabs(value));
    int32 nans = 0;
    for (int32 i = 0; i < dst.size(); ++i) nans += std::isnan(dst.data[i]) ? 1 : 0;
    EXPECT_EQ(0, nans);
  }
}

TEST_F(ToneDownTest, RectangleRingsGrowFromTheInnerRectangle) {
  // Corners (0, 0) and (w-1, h-1), distance 1: the outline one pixel in
  // gets f, the outermost ring f^2, the rest stays.
  const eim_FloatImage src = floatRamp(8, 6);
  eim_ToneDownBckSpp tone;
  tone.toneDecFactor(0.5);
  eim_FloatImage dst;
  tone.suppress(src, ets_IntRect(0, 0, 7, 5), 1, dst);
  std::vector<std::pair<int32, int32>> ring;  // corners twice
  for (int32 x = 1; x <= 6; ++x) ring.push_back({x, 1}), ring.push_back({x, 4});
  for (int32 y = 1; y <= 4; ++y) ring.push_back({1, y}), ring.push_back({6, y});
  double g = mean(src, ring);
  EXPECT_DOUBLE_EQ(tone.avgGrayValue(), g);
  auto exponent = [](int32 x, int32 y) {
    int32 ringIndex = std::min({x, y, 7 - x, 5 - y});
    return ringIndex == 0 ? 2 : ringIndex == 1 ? 1 : 0;
  };
  expectToned(src, dst, 0.5, g, exponent);
  eim_FloatImage inPlace = src;
  tone.suppress(inPlace, ets_IntRect(0, 0, 7, 5), 1);
  EXPECT_EQ(eim_test::pixelsOf(inPlace), eim_test::pixelsOf(dst));
  tone.suppress(src, ets_IntRect(0, 0, 7, 5), 0, dst);
  EXPECT_EQ(eim_test::pixelsOf(dst), eim_test::pixelsOf(src));

  // An inner rectangle reduced to one column: both side passes blend it.
  eim_FloatImage column;
  tone.suppress(src, ets_IntRect(2, 0, 4, 5), 1, column);  // xa = xb = 3, rows 2..3
  double m = 0.5;
  double g2 = tone.avgGrayValue();
  double once = m * src.data[2 * 8 + 3] + (1 - m) * g2;
  EXPECT_NEAR(column.data[2 * 8 + 3], m * once + (1 - m) * g2, 1e-4);
}

TEST_F(ToneDownTest, RectangleReachingOutsideTheImageIsClipped) {
  // The inner rectangle lies below the image: only the upward pass reaches
  // it, row y with weight f^(11 - y); the average ring misses the image
  // and the outermost ring stands in.
  const eim_FloatImage src = floatRamp(8, 6);
  eim_ToneDownBckSpp tone;
  eim_FloatImage dst;
  tone.suppress(src, ets_IntRect(-20, 8, 20, 28), 2, dst);
  EXPECT_DOUBLE_EQ(tone.avgGrayValue(), outerRingMean(src));
  expectToned(src, dst, 0.8, outerRingMean(src), [](int32, int32 y) { return 11 - y; });

  // Far away: the walk to the image is not pixel by pixel; the weight has
  // long reached 0 and every pixel is the average.
  tone.suppress(src, ets_IntRect(0, 2000000000, 8, 2000000010), 2, dst);
  for (int32 i = 0; i < dst.size(); ++i) EXPECT_NEAR(dst.data[i], outerRingMean(src), 1e-4);
  // A negative distance puts the inner rectangle outside the given one.
  tone.suppress(src, ets_IntRect(3, 2, 5, 4), -1, dst);
  expectToned(src, dst, 0.8, tone.avgGrayValue(), [](int32 x, int32 y) {
    int32 k = std::max({2 - x, x - 6, 1 - y, y - 5, 0});
    return x > 2 && x < 6 && y > 1 && y < 5 ? 0 : k + 1;
  });
}

TEST_F(ToneDownTest, TypeRefusalsComeFromTheAverage) {
  eim_RGBByteImage rgb(4, 4);
  eim_ToneDownBckSpp tone;
  EXPECT_EQ(errorOf([&] { tone.suppress(rgb, 1); }),
            "ert_Error void eim_ToneDownBckSpp::computeAvgBackgroundGrayValue( const eim_Image& imageA, int32 "
            "borderDistanceA ) const: unsupported image type \"RGBByteImage\"");
  EXPECT_EQ(errorOf([&] { tone.suppress(rgb, ets_IntRect(0, 0, 3, 3), 1); }).find("ert_Error void eim_ToneDownBckSpp::"
                                                                                   "computeAvgBackgroundGrayValue( const "
                                                                                   "eim_Image& imageA, const "
                                                                                   "ets_IntRect& rectA"),
            0u);
  eim_FloatImage floats = floatRamp(4, 4);
  EXPECT_EQ(errorOf([&] { tone.suppress(floats, ets_IntPolygon(ets_IntRect(1, 1, 2, 2))); }),
            "ert_Error eim_ToneDownBckSpp::suppress( eim_Image& imageA, const ets_IntPolygon& polygonA ): image type "
            "\"FloatImage\" not supported");
  EXPECT_EQ(errorOf([&] { tone.suppress(floats, ets_IntPolygon(ets_IntRect(1, 1, 2, 2)), floats); }),
            "ert_Error eim_ToneDownBckSpp::suppress( eim_Image& imageA, const ets_IntPolygon& polygonA ): image type "
            "\"FloatImage\" not supported");
  eim_RGBByteImage rgbOut;
  eim_ByteImage bytes = rampBytes(4, 4);
  EXPECT_EQ(errorOf([&] { tone.suppress(bytes, ets_IntPolygon(ets_IntRect(1, 1, 2, 2)), rgbOut); }),
            "ert_Error eim_ToneDownBckSpp::computeAvgBackgroundGrayValue( const eim_Image&, const ets_IntPolygon& ): "
            "image type \"RGBByteImage\" not supported");
  tone.pixelAvgType(static_cast<eim_PixelAvgType>(7));
  EXPECT_EQ(errorOf([&] { tone.compAvgGrayValue(floats, ets_IntPolygon()); }).find("ert_Error ebs_String& operator<<"),
            0u);
}

ets_IntPolygon polygon(std::initializer_list<ets_Int2DVec> pointsA) { return ets_test::polygonOf<ets_IntPolygon>(pointsA); }

TEST_F(ToneDownTest, PolygonWeightsFollowTheDistanceFromTheNearestEdgeLine) {
  // A square with diagonal bisectors: a pixel's edge distance is its
  // Chebyshev distance from the square; inside and on the edges nothing
  // changes. Either vertex order gives the same pixels.
  const eim_FloatImage src = floatRamp(24, 20);
  eim_ToneDownBckSpp tone;
  tone.toneDecFactor(0.9);
  tone.pixelAvgType(eim_PIXEL_AVG_NODES);
  auto exponent = [](int32 x, int32 y) { return std::max({0, 8 - x, x - 15, 6 - y, y - 12}); };
  eim_FloatImage first;
  tone.suppress(src, polygon({{8, 6}, {15, 6}, {15, 12}, {8, 12}}), first);
  double g = mean(src, {{8, 6}, {15, 6}, {15, 12}, {8, 12}});
  EXPECT_DOUBLE_EQ(tone.avgGrayValue(), g);
  expectToned(src, first, 0.9, g, exponent);
  eim_FloatImage second;
  tone.suppress(src, polygon({{8, 12}, {15, 12}, {15, 6}, {8, 6}}), second);
  EXPECT_EQ(eim_test::pixelsOf(first), eim_test::pixelsOf(second));

  // In place on bytes equals the separate destination.
  eim_ByteImage bytes = rampBytes(24, 20);
  eim_ByteImage bytesOut;
  tone.suppress(bytes, polygon({{8, 6}, {15, 6}, {15, 12}, {8, 12}}), bytesOut);
  tone.suppress(bytes, polygon({{8, 6}, {15, 6}, {15, 12}, {8, 12}}));
  EXPECT_EQ(eim_test::pixelsOf(bytes), eim_test::pixelsOf(bytesOut));
}

TEST_F(ToneDownTest, PolygonAveragesAndPolygonsReachingOutside) {
  // Background samples 21.85 pixels outside each vertex all clamp onto the
  // image border, here 7 everywhere.
  eim_FloatImage src(24, 20);
  src.fill(100);
  for (int32 x = 0; x < 24; ++x) src.data[x] = src.data[19 * 24 + x] = 7;
  for (int32 y = 0; y < 20; ++y) src.data[y * 24] = src.data[y * 24 + 23] = 7;
  eim_ToneDownBckSpp tone;
  tone.toneDecFactor(0.9);
  ets_IntPolygon square = polygon({{8, 6}, {15, 6}, {15, 12}, {8, 12}});
  tone.computeAvgBackgroundGrayValue(src, tone.orientedPolygon(square));
  EXPECT_DOUBLE_EQ(tone.avgGrayValue(), 7);
  // No vertex: average 0, nothing toned; nodes all outside: 0.
  eim_FloatImage dst;
  tone.suppress(src, ets_IntPolygon(), dst);
  EXPECT_EQ(tone.avgGrayValue(), 0);
  EXPECT_EQ(eim_test::pixelsOf(dst), eim_test::pixelsOf(src));
  tone.pixelAvgType(eim_PIXEL_AVG_NODES);
  tone.computeAvgNodesGrayValue(src, polygon({{-1, 3}, {30, 3}, {5, 25}}));
  EXPECT_EQ(tone.avgGrayValue(), 0);

  // Vertices far outside widen the zone rows beyond the image: they are
  // clamped, and the pixels inside the polygon keep their values (a
  // repeated vertex and factor 1 leave the background samples undefined:
  // they read as inside the image).
  const eim_FloatImage ramped = floatRamp(24, 20);
  struct Case {
    ets_IntPolygon polygon;
    ets_IntRect inside;
  };
  for (const Case& c : {Case{polygon({{4, -50}, {18, -50}, {18, 70}, {4, 70}}), ets_IntRect(5, 0, 18, 20)},
                        Case{polygon({{-30, 5}, {60, 5}, {60, 14}, {-30, 14}}), ets_IntRect(0, 6, 24, 14)},
                        Case{polygon({{3, 3}, {3, 3}, {40, 9}, {3, 16}}), ets_IntRect(4, 9, 5, 10)}}) {
    for (double f : {0.9, 1.0}) {
      tone.toneDecFactor(f);
      tone.pixelAvgType(eim_PIXEL_AVG_BACKGROUND);
      tone.suppress(ramped, c.polygon, dst);
      for (int32 y = 0; y < 20; ++y) {
        for (int32 x = 0; x < 24; ++x) {
          bool inside = x >= c.inside.vecMin.x && x < c.inside.vecMax.x && y >= c.inside.vecMin.y && y < c.inside.vecMax.y;
          if (inside || f == 1.0) {
            ASSERT_NEAR(dst.data[y * 24 + x], ramped.data[y * 24 + x], 1e-3) << x << "," << y << " f " << f;
          }
        }
      }
    }
  }

  // A source that views the destination's block tones as a separate one
  // does: unmended, a zone read the pixels the zones before it had toned.
  tone.toneDecFactor(0.9);
  const ets_IntPolygon diamond = polygon({{12, 2}, {20, 10}, {12, 18}, {4, 10}});
  tone.suppress(ramped, diamond, dst);
  eim_FloatImage block(ramped);
  eim_FloatImage view;
  view.data = block.data;
  view.sizeE = view.ert_TmplArr<float>::allocatedSize = block.sizeE;
  view.ert_TmplArr<float>::ownData = false;
  view.widthE = block.widthE;
  view.heightE = block.heightE;
  tone.suppress(view, diamond, block);
  EXPECT_EQ(eim_test::pixelsOf(block), eim_test::pixelsOf(dst));
}

// A negative factor's power at a fractional distance is not a real number:
// every pixel of a slanted edge's zone took a NaN weight, NaN float pixels
// and 0 bytes. There the weight is the power of the factor's magnitude; at
// whole distances (the zones of an upright rectangle) the power is real and
// its signs alternate as in the band and rectangle tone-downs.
TEST_F(ToneDownTest, PolygonWithANegativeFactor) {
  const eim_FloatImage src = floatRamp(24, 20);
  eim_ByteImage srcBytes = rampBytes(24, 20);
  const ets_IntPolygon diamond = polygon({{12, 2}, {20, 10}, {12, 18}, {4, 10}});
  const ets_IntPolygon square = polygon({{8, 6}, {15, 6}, {15, 12}, {8, 12}});
  auto toned = [](double fA, const eim_Image& srcA, const ets_IntPolygon& polygonA, eim_Image& dstA) {
    eim_ToneDownBckSpp tone;
    tone.toneDecFactor(fA);
    tone.pixelAvgType(eim_PIXEL_AVG_NODES);  // the same average for f and -f
    tone.suppress(srcA, polygonA, dstA);
    return tone.avgGrayValue();
  };
  for (double f : {-0.5, -0.9, -1.0}) {
    SCOPED_TRACE(f);
    // Slanted edges: the pixels of |f|.
    eim_FloatImage negative;
    eim_FloatImage magnitude;
    toned(f, src, diamond, negative);
    toned(-f, src, diamond, magnitude);
    for (int32 i = 0; i < src.size(); ++i) {
      ASSERT_NEAR(negative.data[i], magnitude.data[i], 1e-3) << "at " << i % 24 << "," << i / 24;
    }
    eim_ByteImage negativeBytes;
    eim_ByteImage magnitudeBytes;
    toned(f, srcBytes, diamond, negativeBytes);
    toned(-f, srcBytes, diamond, magnitudeBytes);
    for (int32 i = 0; i < srcBytes.size(); ++i) {
      ASSERT_NEAR(negativeBytes.data[i], magnitudeBytes.data[i], 1) << "at " << i % 24 << "," << i / 24;
    }
    // Upright edges: f itself to the Chebyshev distance, signs alternating.
    eim_FloatImage upright;
    double g = toned(f, src, square, upright);
    expectToned(src, upright, f, g, [](int32 x, int32 y) { return std::max({0, 8 - x, x - 15, 6 - y, y - 12}); });
  }
}

// A polygon that crosses itself makes its edges' zones overlap, each over
// most of the image: 300 vertices scattered over 4096 x 4096 pixels would
// visit nearly a billion rows and pixels. It is refused before any pixel
// is written; the same vertices around a convex outline are toned.
TEST_F(ToneDownTest, PolygonZonesBeyondTheWorkBoundAreRefused) {
  const int32 side = 4096;
  eim_ByteImage src(side, side);
  src.fill(100);
  ets_IntPolygon scattered;
  ets_IntPolygon outline;
  scattered.size(300);
  outline.size(300);
  uint32 seed = 5;
  for (int32 i = 0; i < 300; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const int32 x = static_cast<int32>((seed >> 16) % side);
    seed = seed * 1664525u + 1013904223u;
    scattered[i] = ets_Int2DVec(x, static_cast<int32>((seed >> 16) % side));
    const double a = 6.283185307179586 * i / 300;
    outline[i] = ets_Int2DVec(static_cast<int32>(side / 2 + side / 3 * std::cos(a)),
                              static_cast<int32>(side / 2 + side / 3 * std::sin(a)));
  }
  eim_ToneDownBckSpp tone;
  eim_ByteImage dst(1, 1);
  dst.fill(9);
  EXPECT_EQ(errorOf([&] { tone.suppress(src, scattered, dst); }),
            "ert_Error eim_ToneDownBckSpp::suppress( const eim_Image& srcImageA, const ets_IntPolygon& polygonA, "
            "eim_Image& dstImageA ): the zones of 300 vertices over 4096 x 4096 pixels are more than 536870912 "
            "steps");
  EXPECT_EQ(dst.width(), 1);
  EXPECT_EQ(dst.data[0], 9);
  EXPECT_EQ(errorOf([&] { tone.suppress(src, outline, dst); }), "(no error)");
  EXPECT_EQ(dst.width(), side);
}

int g_oldFormatWarnings = 0;

TEST_F(ToneDownTest, StreamFormAndClassTable) {
  eim_ToneDownBckSpp tone;
  EXPECT_EQ(fa_test::formOf(tone),
            "eim_ToneDownBckSpp 1.00 tone decrease factor per pixel = 0.8\npixel average type = PixelAvgBackground\n");
  tone.toneDecFactor(0.625);
  tone.pixelAvgType(eim_PIXEL_AVG_NODES);
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    std::string bytes = fa_test::formOf(tone, type);
    esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), type);
    eim_ToneDownBckSpp back;
    back.read(in);
    EXPECT_NEAR(back.toneDecFactor(), 0.625, 1e-12);
    EXPECT_EQ(back.pixelAvgType(), eim_PIXEL_AVG_NODES);
  }
  std::string binary = fa_test::formOf(tone, esm_IO_BINARY);
  EXPECT_EQ(binary.size(), 6u + 4 + 8 + 4);

  // Another class's object: a warning, nothing read, values kept.
  ert_HookFPtr old = ert_setWarningHook([](const char* textA) {
    if (std::string(textA).find("eim_ToneDownBckSpp::read( esm_InStream& inA ): old format detected") != std::string::npos) {
      ++g_oldFormatWarnings;
    }
  });
  eim_ByteImage other(1, 1);
  other.fill(3);
  std::string otherBytes = fa_test::formOf(other);
  esm_InMemStream in(otherBytes.data(), static_cast<int64>(otherBytes.size()), esm_IO_ASCII);
  eim_ToneDownBckSpp kept(tone);
  kept.read(in);
  ert_setWarningHook(old);
  EXPECT_EQ(g_oldFormatWarnings, 1);
  EXPECT_EQ(kept.toneDecFactor(), 0.625);
  eim_ByteImage readBack;
  readBack.read(in);
  EXPECT_TRUE(readBack == other);

  std::string newer = "eim_ToneDownBckSpp 1.01 tone decrease factor per pixel = 0.8\npixel average type = PixelAvgNodes\n";
  esm_InMemStream newerIn(newer.data(), static_cast<int64>(newer.size()), esm_IO_ASCII);
  EXPECT_NE(errorOf([&] { kept.read(newerIn); }).find("Detected data block with higher version number"),
            std::string::npos);

  // Created by class id; the abstract base is refused; assignment from
  // another class is refused with both names.
  ebs_ObjectPtr created;
  created.create(eim_classIdOf(eim_CID_ToneDownBckSpp));
  EXPECT_EQ(static_cast<eim_ToneDownBckSpp&>(*created).toneDecFactor(), 0.8);
  EXPECT_EQ(errorOf([] { delete eim_create(eim_CID_BackgrSuppr); }),
            "ert_Error ebs_Object* eim_create( uint32 classIdA ): creation of class 'eim_BackgrSuppr' is disabled or "
            "not implemented");
  EXPECT_EQ(errorOf([&] { tone = static_cast<const ebs_Object&>(other); }),
            "ert_Error ebs_Object& eim_ToneDownBckSpp::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'eim_ByteImage&' into 'eim_ToneDownBckSpp&'");
}

}  // namespace
