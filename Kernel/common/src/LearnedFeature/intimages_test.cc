#include "Kernel/common/src/LearnedFeature/intimages.h"

#include <gtest/gtest.h>

#include <vector>

#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_test_util.h"

namespace {

using vlf_test::grayImage;

std::vector<int32> entriesOf(const eim_IntImage& imageA) {
  return std::vector<int32>(imageA.data, imageA.data + imageA.width() * imageA.height());
}

TEST(IntImagesTest, SmallImagesGiveTheirTables) {
  struct Row {
    const char* name;
    eim_ByteImage image;
    std::vector<int32> sum, sqr;
  };
  const Row rows[] = {
      {"2 x 2", grayImage(2, 2, {1, 2, 3, 4}), {0, 0, 0, 0, 1, 3, 0, 4, 10}, {0, 0, 0, 0, 1, 5, 0, 10, 30}},
      {"1 x 1 of 255", grayImage(1, 1, {255}), {0, 0, 0, 255}, {0, 0, 0, 65025}},
      {"3 x 2", grayImage(3, 2, {1, 2, 3, 4, 5, 6}), {0, 0, 0, 0, 0, 1, 3, 6, 0, 5, 12, 21},
       {0, 0, 0, 0, 0, 1, 5, 14, 0, 17, 46, 91}},
      {"no columns", grayImage(0, 3), {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"no rows", grayImage(3, 0), {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"empty", grayImage(0, 0), {0}, {0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Earlier contents and sizes of the outputs do not matter.
    eim_IntImage sum(5, 5), sqr(1, 1);
    sum.data[3] = 77;
    vlf_createIntImages(row.image, sum, sqr);
    EXPECT_EQ(sum.width(), row.image.width() + 1);
    EXPECT_EQ(sum.height(), row.image.height() + 1);
    EXPECT_EQ(sqr.width(), row.image.width() + 1);
    EXPECT_EQ(entriesOf(sum), row.sum);
    EXPECT_EQ(entriesOf(sqr), row.sqr);
  }
}

TEST(IntImagesTest, KernelReadsOnlyTheRowsOfAStridedSource) {
  // Two rows of 3 pixels, 5 bytes apart; the bytes between are never read.
  const uint8 pixels[] = {1, 2, 3, 255, 255, 4, 5, 6};
  std::vector<int32> sum(12, -1), sqr(12, -1);
  vlf_integralTables(pixels, 5, 3, 2, sum.data(), sqr.data());
  EXPECT_EQ(sum, (std::vector<int32>{0, 0, 0, 0, 0, 1, 3, 6, 0, 5, 12, 21}));
  EXPECT_EQ(sqr, (std::vector<int32>{0, 0, 0, 0, 0, 1, 5, 14, 0, 17, 46, 91}));
}

TEST(IntImagesTest, SquaredSumsWrapYetRectangleSumsStayExact) {
  eim_ByteImage image(200, 200);
  for (int32 i = 0; i < 200 * 200; ++i) image.data[i] = 255;
  eim_IntImage sum, sqr;
  vlf_createIntImages(image, sum, sqr);
  const uint32 corner = static_cast<uint32>(sqr.data[201 * 201 - 1]);
  EXPECT_EQ(corner, 2601000000u);
  EXPECT_LT(sqr.data[201 * 201 - 1], 0);  // wrapped past the int32 range
  // Any 181 x 181 rectangle: four lookups in wrapping arithmetic.
  for (int32 x : {0, 7, 19}) {
    const int32 y = 19 - x;
    auto at = [&](int32 cA, int32 rA) { return static_cast<uint32>(sqr.data[rA * 201 + cA]); };
    const uint32 s = at(x + 181, y + 181) - at(x + 181, y) - at(x, y + 181) + at(x, y);
    EXPECT_EQ(s, 2130284025u) << x;
    EXPECT_EQ(static_cast<int32>(s), 2130284025);
  }
}

}  // namespace
