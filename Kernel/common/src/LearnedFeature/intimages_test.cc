/*
 * Checks the integral-image code at three levels: whole tables through vlf_createIntImages and
 * vlf_integralTables, single rows through the row kernels, and the parity split of a row. Small
 * tables are compared with hand-computed literals, rows with a plain scalar loop, and the split
 * with the column mapping of rowstage.h. Random inputs come from fixed seeds, so a failure repeats
 * on the next run. Buffers handed straight to a row function have one extra entry that must keep
 * its value.
 */
#include "Kernel/common/src/LearnedFeature/intimages.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/LearnedFeature/rowstage.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_test_util.h"

namespace {

using vlf_test::grayImage;

// Copies the table row by row into one vector, which loses its shape: a 1 x 4 and a 4 x 1 table of
// zeros compare equal, so width and height need their own checks.
std::vector<int32> entriesOf(const eim_IntImage& imageA) {
  return std::vector<int32>(imageA.data, imageA.data + imageA.width() * imageA.height());
}

TEST(IntImagesTest, SmallImagesGiveTheirTables) {
  struct Row {
    const char* name;
    eim_ByteImage image;
    std::vector<int32> sum, sqr;
  };
  // The last entry is the total over the image: for 2 x 2, 1 + 2 + 3 + 4 = 10 and 1 + 4 + 9 + 16 =
  // 30. An image without columns or rows still has its zero border, so 0 x 3 gives four zeros.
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
  // 12 is (3 + 1) x (2 + 1). Starting from -1 shows that the kernel itself writes the zero row and
  // column.
  std::vector<int32> sum(12, -1), sqr(12, -1);
  vlf_integralTables(pixels, 5, 3, 2, sum.data(), sqr.data());
  EXPECT_EQ(sum, (std::vector<int32>{0, 0, 0, 0, 0, 1, 3, 6, 0, 5, 12, 21}));
  EXPECT_EQ(sqr, (std::vector<int32>{0, 0, 0, 0, 0, 1, 5, 14, 0, 17, 46, 91}));
}

// The total is 40000 x 65025 = 2601000000, above the int32 maximum of 2147483647 but below 2^32. A
// white square of side 181 sums to 32761 x 65025 = 2130284025, which still fits int32; side 182
// would not.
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
    // Keeps both x + 181 and y + 181 within 200, the last table index.
    const int32 y = 19 - x;
    auto at = [&](int32 cA, int32 rA) { return static_cast<uint32>(sqr.data[rA * 201 + cA]); };
    // The differences may pass below zero on the way; unsigned arithmetic makes that wrap well
    // defined.
    const uint32 s = at(x + 181, y + 181) - at(x + 181, y) - at(x, y + 181) + at(x, y);
    EXPECT_EQ(s, 2130284025u) << x;
    EXPECT_EQ(static_cast<int32>(s), 2130284025);
  }
}

// Both row kernels against the running sums one pixel at a time: widths
// around the vector steps (8 and 16 pixels), rows above near 2^32 so that
// every lane wraps, and nothing written past the row.
TEST(IntImagesTest, RowKernelsMatchTheRunningSums) {
  std::mt19937 rng(3);
  using Kernel = void (*)(const uint8*, int32, const uint32*, const uint32*, uint32*, uint32*);
  std::vector<Kernel> kernels = {vlf_integralRowPortable};
  // Running the AVX2 kernel on a processor without it would crash the test.
  if (vlf_internal::rowStageHasAvx2()) kernels.push_back(vlf_integralRowAvx2);
  for (int32 width : {0, 1, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 100}) {
    // -1 stands for random pixels; 0 and 255 fill the row with the extremes.
    for (int32 fill : {-1, 0, 255}) {
      std::vector<uint8> row(static_cast<size_t>(width));
      for (uint8& p : row) p = fill < 0 ? static_cast<uint8>(rng()) : static_cast<uint8>(fill);
      std::vector<uint32> sumAbove(static_cast<size_t>(width) + 1), sqrAbove(sumAbove.size());
      for (size_t i = 0; i < sumAbove.size(); ++i) {
        sumAbove[i] = 0xffffff00u + static_cast<uint32>(rng() % 512);
        sqrAbove[i] = static_cast<uint32>(rng());
      }
      // Entry 0 stays at zero here although the row above starts with a nonzero value, so a kernel
      // that adds the above entry there fails.
      std::vector<uint32> sumWant(sumAbove.size()), sqrWant(sumAbove.size());
      uint32 s = 0, q = 0;
      for (int32 x = 0; x < width; ++x) {
        s += row[x];
        q += static_cast<uint32>(row[x]) * row[x];
        sumWant[x + 1] = s + sumAbove[x + 1];
        sqrWant[x + 1] = q + sqrAbove[x + 1];
      }
      for (size_t k = 0; k < kernels.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "width " << width << " fill " << fill << " kernel " << k);
        std::vector<uint32> sum(sumAbove.size() + 1, 99), sqr(sum);
        kernels[k](row.data(), width, sumAbove.data(), sqrAbove.data(), sum.data(), sqr.data());
        EXPECT_EQ(sum.back(), 99u);
        EXPECT_EQ(sqr.back(), 99u);
        // The guard entry goes before the comparison, since vectors of different length are never
        // equal.
        sum.pop_back();
        sqr.pop_back();
        EXPECT_EQ(sum, sumWant);
        EXPECT_EQ(sqr, sqrWant);
      }
    }
  }
}

// A row split by column parity: every entry where splitColumn places it,
// odd and even pitches around the vector step (four pairs), nothing
// written past the row.
TEST(IntImagesTest, SplitRowPlacesEveryColumn) {
  std::mt19937 rng(5);
  for (int32 pitch : {1, 2, 3, 7, 8, 9, 10, 16, 17, 25, 64, 91}) {
    std::vector<uint32> row(static_cast<size_t>(pitch));
    for (uint32& v : row) v = static_cast<uint32>(rng());
    std::vector<uint32> split(row.size() + 1, 99);
    vlf_splitRow(row.data(), pitch, split.data());
    EXPECT_EQ(split.back(), 99u) << pitch;
    for (int32 c = 0; c < pitch; ++c) {
      // For pitch 7, columns 0, 2, 4, 6 land in entries 0 to 3 and columns 1, 3, 5 in entries 4 to
      // 6.
      EXPECT_EQ(split[static_cast<size_t>(vlf_internal::splitColumn(c, pitch))], row[static_cast<size_t>(c)])
          << pitch << " column " << c;
    }
  }
}

}  // namespace
