// Integral images: the worked examples, the wrap-around of very large images
// (rectangle sums stay exact), and the rectangle deviation with its clamped
// variance and refused corners. Random sizes against numpy are in
// crosscheck_test.py.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/RectangleFeature/integralimage.h"
#include "Kernel/common/src/RectangleFeature/integralrow_internal.h"
#include "Kernel/common/src/RectangleFeature/rectfeaturelib.h"

namespace {

using fa_test::errorOf;

eim_ByteImage bytes(int32 wA, int32 hA, std::vector<int> valuesA) {
  eim_ByteImage image(wA, hA);
  for (int32 i = 0; i < wA * hA; ++i) image.data[i] = static_cast<uint8>(valuesA[i]);
  return image;
}

std::vector<int32> pixels(const eim_IntImage& imageA) {
  return std::vector<int32>(imageA.data, imageA.data + imageA.width() * imageA.height());
}

class IntegralImageTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { erf_init(); }
};

TEST_F(IntegralImageTest, WorkedExamples) {
  eim_IntImage sums;
  erf_integralImage(bytes(1, 1, {7}), sums);
  EXPECT_EQ(std::vector<int32>({7}), pixels(sums));
  erf_borderIntegralImage(bytes(1, 1, {7}), sums, 1, 1);
  EXPECT_EQ(3, sums.width());
  EXPECT_EQ(std::vector<int32>({7, 14, 21, 14, 28, 42, 21, 42, 63}), pixels(sums));

  erf_integralImage(bytes(2, 2, {1, 2, 3, 4}), sums);
  EXPECT_EQ(std::vector<int32>({1, 3, 4, 10}), pixels(sums));
  eim_ByteImage back;
  erf_inverseIntegralImage(sums, back);
  ASSERT_EQ(2, back.width());
  ASSERT_EQ(2, back.height());
  EXPECT_EQ(std::vector<uint8>({1, 2, 3, 4}), std::vector<uint8>(back.data, back.data + 4));

  // An empty source with borders: a zero image of the bordered size.
  erf_borderIntegralImage(eim_ByteImage(0, 3), sums, 2, 1);
  EXPECT_EQ(4, sums.width());
  EXPECT_EQ(5, sums.height());
  EXPECT_EQ(std::vector<int32>(20, 0), pixels(sums));

  eim_IntImage squares;
  erf_integralImages(bytes(1, 1, {255}), sums, squares);
  EXPECT_EQ(4064, squares.data[0]);
}

// Only a negative left/right border that would place a row's pixels before
// the row is refused; a negative top/bottom border drops rows, and a size
// that comes out negative meets the image's own size check.
TEST_F(IntegralImageTest, NegativeBorders) {
  const eim_ByteImage source = bytes(2, 4, {1, 2, 3, 4, 5, 6, 7, 8});
  struct Case {
    const char* name;
    int32 w, h, borderX, borderY;
    const char* error;  // nullptr: built
    int32 width, height;
    std::vector<int32> sums;
  } cases[] = {
      {"rows 1 and 2 of four", 2, 4, 0, -1, nullptr, 2, 2, {3, 7, 8, 18}},
      {"every row dropped", 2, 4, 0, -2, nullptr, 2, 0, {}},
      {"empty source", 2, 0, -1, 0, nullptr, 0, 0, {}},
      {"columns before the row", 2, 4, -1, 0, "negative border -1, 0", 0, 0, {}},
      {"both sides, negative height", 4, 1, -1, -1, "eim_IntImage::size", 0, 0, {}},
      {"negative width", 1, 1, -1, 0, "eim_IntImage::size", 0, 0, {}},
      {"wraps in int32", 2, 4, INT32_MIN, 0, "bordered size does not fit", 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eim_ByteImage image(c.w, c.h);
    for (int32 i = 0; i < c.w * c.h; ++i) image.data[i] = source.data[i];
    eim_IntImage sums;
    if (c.error != nullptr) {
      EXPECT_NE(std::string::npos,
                errorOf([&] { erf_borderIntegralImage(image, sums, c.borderX, c.borderY); }).find(c.error));
      continue;
    }
    erf_borderIntegralImage(image, sums, c.borderX, c.borderY);
    EXPECT_EQ(c.width, sums.width());
    EXPECT_EQ(c.height, sums.height());
    EXPECT_EQ(c.sums, pixels(sums));
  }
}

// Past 8,421,504 pixels of 255 the entries wrap, but four-corner differences
// in uint32 still give every rectangle's exact sum.
TEST_F(IntegralImageTest, RectangleSumsStayExactWhenEntriesWrap) {
  const int32 w = 4100, h = 2100;
  eim_ByteImage white(w, h);
  white.fill(255);
  eim_IntImage sums, squares;
  erf_integralImages(white, sums, squares);
  auto rect = [&](int32 x1, int32 y1, int32 x2, int32 y2) {
    return erf_cornerSum(static_cast<uint32>(sums.at(x1, y1)), static_cast<uint32>(sums.at(x2, y1)),
                         static_cast<uint32>(sums.at(x1, y2)), static_cast<uint32>(sums.at(x2, y2)));
  };
  EXPECT_EQ(255u * 100 * 50, rect(w - 101, h - 51, w - 1, h - 1));
  EXPECT_EQ(255u * 4000 * 2000, rect(50, 50, 4050, 2050));  // above 2^31: fits only unsigned
  // The squares wrap as well; 255 everywhere gives the clamped -1 estimate.
  EXPECT_FLOAT_EQ(0.001f, erf_rectDeviation(sums, squares, w - 101, h - 51, w - 1, h - 1));
}

TEST_F(IntegralImageTest, RectDeviation) {
  eim_IntImage sums, squares;
  erf_integralImages(bytes(3, 3, {16, 16, 16, 16, 16, 16, 16, 16, 16}), sums, squares);
  EXPECT_FLOAT_EQ(0.001f, erf_rectDeviation(sums, squares, 0, 0, 2, 2));
  EXPECT_EQ(0.0f, erf_rectDeviation(sums, squares, 1, 0, 1, 2));
  EXPECT_EQ(0.0f, erf_rectDeviation(sums, squares, 2, 0, 0, 2));  // one axis swapped: empty
  // Constant 1: every square term rounds to 0 and the estimate is -1, which
  // counts as no variance.
  erf_integralImages(bytes(3, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1}), sums, squares);
  EXPECT_FLOAT_EQ(0.001f, erf_rectDeviation(sums, squares, 0, 0, 2, 2));
  // Pixels 0 and 8 in the rectangle x in (0, 2], y in (0, 1]: mean 4, the
  // squares 0 and (64 + 8) >> 4 = 4, so 16 * 4 / 2 - 16 = 16 and sd 4.
  erf_integralImages(bytes(3, 2, {9, 9, 9, 9, 0, 8}), sums, squares);
  EXPECT_FLOAT_EQ(4.001f, erf_rectDeviation(sums, squares, 0, 0, 2, 1));
  EXPECT_FLOAT_EQ(4.001f, erf_rectDeviation(sums, squares, 2, 1, 0, 0));  // both corners swapped
  // An empty rectangle reads nothing: 0 wherever its corners lie.
  // Spans of opposite signs are empty too, even where their product would
  // pass int64.
  for (auto corner : {std::vector<int32>{5, -1, 5, 9}, std::vector<int32>{-7, 0, 9, 0},
                      std::vector<int32>{INT32_MIN, 0, INT32_MAX, 0},
                      std::vector<int32>{INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN}}) {
    EXPECT_EQ(0.0f, erf_rectDeviation(sums, squares, corner[0], corner[1], corner[2], corner[3]));
  }
  // Corners far outside in both axes are refused before their spans are
  // multiplied.
  for (auto corner : {std::vector<int32>{-1, 0, 2, 1}, std::vector<int32>{0, 0, 3, 1}, std::vector<int32>{0, 0, 2, 2},
                      std::vector<int32>{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
                      std::vector<int32>{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}}) {
    EXPECT_NE(std::string::npos,
              errorOf([&] { erf_rectDeviation(sums, squares, corner[0], corner[1], corner[2], corner[3]); })
                  .find("outside the 3 x 2 image"));
  }
}

// The SSE2 row against the portable one: widths around the 16-byte step,
// misaligned rows, with and without a row above, carries near the wrap.
TEST(IntegralRowTest, SimdRowsMatchPortable) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "no SIMD rows in this build";
#else
  const uint32_t seed = 1217;
  std::mt19937 rng(seed);
  for (int32 width : {1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 64, 1001}) {
    for (int32 shift = 0; shift < 4; ++shift) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " width " << width << " shift " << shift);
      std::vector<uint8_t> bytes(static_cast<size_t>(width + shift));
      for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng() % 4 == 0 ? 255 : rng());
      std::vector<int32_t> above(static_cast<size_t>(width + shift));
      for (int32_t& a : above) a = static_cast<int32_t>(rng());
      const uint32_t carry = shift == 3 ? 0xffffff00u : rng() % 1000;
      const int32_t* rows[2] = {nullptr, above.data() + shift};
      for (const int32_t* row : rows) {
        std::vector<int32_t> portable(static_cast<size_t>(width)), sse2(static_cast<size_t>(width));
        const uint32_t endPortable = erf_integralRowPortable(bytes.data() + shift, width, carry, row, portable.data());
        const uint32_t endSse2 = erf_integralRowSse2(bytes.data() + shift, width, carry, row, sse2.data());
        EXPECT_EQ(endPortable, endSse2);
        EXPECT_EQ(portable, sse2);
        if (!erf_hasAvx2()) continue;
        std::vector<int32_t> avx2(static_cast<size_t>(width));
        EXPECT_EQ(endPortable, erf_integralRowAvx2(bytes.data() + shift, width, carry, row, avx2.data()));
        EXPECT_EQ(portable, avx2);
      }
    }
  }
#endif
}

// Whole images alike on every tier the processor offers (the bordered form
// runs the row between its repeated edges).
TEST(IntegralRowTest, ImagesAlikeOnEveryTier) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "one tier only";
#else
  std::mt19937 rng(99);
  eim_ByteImage image(77, 9);
  for (int32 i = 0; i < image.size(); ++i) image.data[i] = static_cast<uint8>(rng());
  eim_IntImage wide, narrow, wideBorder, narrowBorder;
  erf_integralImage(image, wide);
  erf_borderIntegralImage(image, wideBorder, 3, 2);
  erf_allowIntegralRowAvx2(false);
  erf_integralImage(image, narrow);
  erf_borderIntegralImage(image, narrowBorder, 3, 2);
  erf_allowIntegralRowAvx2(true);
  EXPECT_EQ(pixels(wide), pixels(narrow));
  EXPECT_EQ(pixels(wideBorder), pixels(narrowBorder));
#endif
}

}  // namespace
