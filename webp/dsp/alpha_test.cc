// Premultiplication and the alpha-plane unfilters.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "webp/dsp/alpha_filters.h"
#include "webp/dsp/alpha_processing.h"

TEST(WebPPremultiplyTest, EightBitAndFourBit) {
  struct Case {
    uint8_t color, alpha, expected;
  } cases[] = {{255, 128, 128}, {1, 128, 0}, {200, 0, 0}, {77, 255, 77}};
  for (const Case& c : cases) {
    uint8_t last[4] = {c.color, c.color, c.color, c.alpha};
    WebPPremultiplyAlpha(last, 0, 1, 1, 4);
    EXPECT_EQ(last[0], c.expected);
    EXPECT_EQ(last[2], c.expected);
    EXPECT_EQ(last[3], c.alpha);
    uint8_t first[4] = {c.alpha, c.color, c.color, c.color};
    WebPPremultiplyAlpha(first, 1, 1, 1, 4);
    EXPECT_EQ(first[3], c.expected);
    EXPECT_EQ(first[0], c.alpha);
  }
  // Truncation for every colour and alpha.
  for (int a = 0; a < 256; ++a) {
    for (int c = 0; c < 256; ++c) {
      uint8_t p[4] = {static_cast<uint8_t>(c), 0, 0, static_cast<uint8_t>(a)};
      WebPPremultiplyAlphaRows(p, 0, 1, 1, 4);
      ASSERT_EQ(p[0], c * a / 255) << c << " " << a;
    }
  }
  uint8_t p4444[6] = {0xff, 0xf8, 0x84, 0x2f, 0x9a, 0xb0};
  WebPPremultiplyAlpha4444(p4444, 3, 1, 6);
  EXPECT_EQ(p4444[0], 0x88);
  EXPECT_EQ(p4444[1], 0x88);
  EXPECT_EQ(p4444[2], 0x84);  // alpha 15: unchanged
  EXPECT_EQ(p4444[3], 0x2f);
  EXPECT_EQ(p4444[4], 0x00);  // alpha 0: all gone
  EXPECT_EQ(p4444[5], 0x00);
  // Rows and stride; nothing for a zero width.
  uint8_t rows[2][8] = {{10, 10, 10, 0, 9, 9, 9, 9}, {10, 10, 10, 0, 9, 9, 9, 9}};
  WebPPremultiplyAlpha(&rows[0][0], 0, 1, 2, 8);
  EXPECT_EQ(rows[1][0], 0);
  EXPECT_EQ(rows[1][4], 9);
  WebPPremultiplyAlpha(&rows[0][4], 0, 0, 2, 8);
  EXPECT_EQ(rows[0][4], 9);
}

TEST(WebPAlphaFiltersTest, UnfilterEdgeRules) {
  struct Case {
    int method;
    std::vector<uint8_t> expected;
  } cases[] = {{WEBP_FILTER_HORIZONTAL, {10, 30, 40, 80}},
               {WEBP_FILTER_VERTICAL, {10, 30, 40, 70}},
               {WEBP_FILTER_GRADIENT, {10, 30, 40, 100}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    std::vector<uint8_t> plane = {10, 20, 30, 40};
    WebPAlphaUnfilters[c.method](2, 2, 2, plane.data());
    EXPECT_EQ(plane, c.expected);
    // Width 1: a running sum from the top; height 1: from the left.
    std::vector<uint8_t> column = {1, 2, 3};
    WebPAlphaUnfilters[c.method](1, 3, 1, column.data());
    EXPECT_EQ(column, (std::vector<uint8_t>{1, 3, 6}));
    std::vector<uint8_t> row = {100, 200, 5};
    WebPAlphaUnfilters[c.method](3, 1, 3, row.data());
    EXPECT_EQ(row, (std::vector<uint8_t>{100, 44, 49}));  // 300 wraps to 44
  }
  EXPECT_EQ(WebPAlphaUnfilters[WEBP_FILTER_NONE], nullptr);
  EXPECT_EQ(WebPGradientPredict(250, 250, 0), 255);
  EXPECT_EQ(WebPGradientPredict(0, 0, 200), 0);
}

TEST(WebPAlphaFiltersTest, FilterThenUnfilterIsIdentityAndEstimatorPicksTheFit) {
  const int w = 23, h = 17, stride = 25;
  std::vector<uint8_t> src(stride * h);
  uint32_t rng = 3;
  for (uint8_t& b : src) {
    rng = rng * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(rng >> 24);
  }
  for (int method = 1; method <= 3; ++method) {
    SCOPED_TRACE(method);
    std::vector<uint8_t> filtered(src.size(), 0);
    WebPAlphaFilters[method](src.data(), w, h, stride, filtered.data());
    WebPAlphaUnfilters[method](w, h, stride, filtered.data());
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) ASSERT_EQ(filtered[y * stride + x], src[y * stride + x]);
    }
    // The same with the plane as its own destination.
    std::vector<uint8_t> in_place = src;
    WebPAlphaFilters[method](in_place.data(), w, h, stride, in_place.data());
    WebPAlphaUnfilters[method](w, h, stride, in_place.data());
    EXPECT_EQ(in_place, src);
  }
  // A plane that rises slowly to the right and steeply downwards: the left
  // neighbour (and the gradient) predict exactly, the running mean lags and
  // the row above is 16 away; on the tie the lower method wins.
  std::vector<uint8_t> ramp(12 * 12);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) ramp[y * 12 + x] = static_cast<uint8_t>(6 * x + 16 * y);
  }
  EXPECT_EQ(WebPEstimateAlphaFilter(ramp.data(), 12, 12, 12), WEBP_FILTER_HORIZONTAL);
  const std::vector<uint8_t> flat(32 * 32, 9);
  EXPECT_EQ(WebPEstimateAlphaFilter(flat.data(), 32, 32, 32), WEBP_FILTER_NONE);
}

// Sizes at the end of their type give a plane with nothing to sample (height
// - 1 and width - 1 overflowed for the smallest int). In a child, as the
// overflowed bound walked far past the plane.
TEST(WebPAlphaFiltersDeathTest, EstimatorAtTheEndsOfItsSizes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::vector<uint8_t> plane(4 * 4, 9);
        const int a = WebPEstimateAlphaFilter(plane.data(), 4, INT_MIN, 4);
        const int b = WebPEstimateAlphaFilter(plane.data(), INT_MIN, 4, 4);
        std::exit(a == WEBP_FILTER_NONE && b == WEBP_FILTER_NONE ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
