#include "webp/utils/rescaler.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Runs a one-channel rescale of a whole plane with the usual ratio arguments
// (source extents as add, destination extents as sub).
std::vector<uint8_t> Rescale(const std::vector<uint8_t>& src, int sw, int sh, int dw, int dh,
                             int* rows_exported = nullptr) {
  std::vector<uint8_t> dst(static_cast<size_t>(dw) * dh, 0xaa);
  std::vector<int32_t> work(2 * static_cast<size_t>(dw), 0);
  WebPRescaler r;
  WebPRescalerInit(&r, sw, sh, dst.data(), dw, dh, dw, 1, sw, dw, sh, dh, work.data());
  int y = 0, exported = 0;
  while (y < sh) {
    y += WebPRescalerImport(&r, sh - y, src.data() + static_cast<size_t>(y) * sw, sw);
    exported += WebPRescalerExport(&r);
  }
  if (rows_exported != nullptr) *rows_exported = exported;
  return dst;
}

}  // namespace

TEST(WebPRescalerTest, KnownRows) {
  struct Case {
    const char* name;
    std::vector<uint8_t> src;
    int sw, sh, dw, dh;
    std::vector<uint8_t> expected;
  } cases[] = {
      {"shrink row 4->2", {10, 20, 30, 40}, 4, 1, 2, 1, {15, 35}},
      {"identity 3x3", {1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, 3, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"4 rows of 100 to 3", {100, 100, 100, 100}, 1, 4, 1, 3, {100, 101, 100}},
      {"expand (0,100) to 5", {0, 100}, 2, 1, 5, 1, {0, 20, 40, 60, 80}},
      {"expand one row to 3", {100}, 1, 1, 1, 3, {99, 102, 99}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int exported = 0;
    EXPECT_EQ(Rescale(c.src, c.sw, c.sh, c.dw, c.dh, &exported), c.expected);
    EXPECT_EQ(exported, c.dh);
  }
}

TEST(WebPRescalerTest, UniformExpansionLosesOneLevelAndShrinkingTenRowsEndsOnTheLast) {
  const std::vector<uint8_t> white(2, 255);
  for (uint8_t v : Rescale(white, 2, 1, 256, 1)) ASSERT_EQ(v, 254);

  std::vector<uint8_t> column(10, 50);
  std::vector<uint8_t> dst(3);
  std::vector<int32_t> work(2, 0);
  WebPRescaler r;
  WebPRescalerInit(&r, 1, 10, dst.data(), 1, 3, 1, 1, 1, 1, 10, 3, work.data());
  int exported = 0;
  for (int y = 0; y < 10; ++y) {
    ASSERT_EQ(WebPRescalerImport(&r, 1, &column[y], 1), 1) << "row " << y;
    exported += WebPRescalerExport(&r);
    if (y < 9) {
      EXPECT_LT(exported, 3) << "row " << y;
    }
  }
  EXPECT_EQ(exported, 3);
  EXPECT_EQ(WebPRescalerExportRow(&r), nullptr);
}

TEST(WebPRescalerTest, FourChannelsStayApartAndOutOfRangeValuesClamp) {
  // Two BGRA pixels shrunk to one: each channel is averaged on its own.
  const std::vector<uint8_t> src = {0, 10, 200, 255, 100, 30, 0, 255};
  std::vector<uint8_t> dst(4);
  std::vector<int32_t> work(8, 0);
  WebPRescaler r;
  WebPRescalerInit(&r, 2, 1, dst.data(), 1, 1, 4, 4, 2, 1, 1, 1, work.data());
  ASSERT_EQ(WebPRescalerImport(&r, 1, src.data(), 8), 1);
  ASSERT_EQ(WebPRescalerExport(&r), 1);
  EXPECT_EQ(dst, (std::vector<uint8_t>{50, 20, 100, 255}));

  // An accumulator driven negative or far above 255 clamps instead of wrapping.
  uint8_t out = 7;
  std::vector<int32_t> w2(2, 0);
  WebPRescalerInit(&r, 1, 1, &out, 1, 1, 0, 1, 1, 1, 1, 1, w2.data());
  r.y_accum = 0;
  r.irow[0] = -5;
  r.frow[0] = 0;
  WebPRescalerExportRow(&r);
  EXPECT_EQ(out, 0);
  r.y_accum = 0;
  r.irow[0] = 100000;
  WebPRescalerExportRow(&r);
  EXPECT_EQ(out, 255);
}

// Ratio terms that are no extents: a zero destination extent divided by zero
// at the set-up, a zero source extent left a row pending for ever, negative
// terms overflowed or read past the row. Such a rescaler takes every row it
// is given and has none to export, so an import-and-export loop ends with
// nothing written. In a child each, so a sanitizer report ends only it (the
// exports are counted up to a bound: the pending row never ended).
TEST(WebPRescalerDeathTest, RatioTermsThatAreNoExtentsRescaleNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    int x_add, x_sub, y_add, y_sub;
  } cases[] = {
      {"no destination columns", 4, 0, 3, 2},
      {"no destination rows", 4, 2, 3, 0},
      {"no source rows", 4, 2, 0, 2},
      {"a negative x sub", 4, -1, 3, 2},
      {"x add at INT32_MIN", INT32_MIN, 2, 3, 2},
      {"y sub at INT32_MIN", 4, 2, 3, INT32_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          const std::vector<uint8_t> src(4 * 3, 100);
          std::vector<uint8_t> dst(16, 0xaa);
          std::vector<int32_t> work(16, 0);
          WebPRescaler r;
          WebPRescalerInit(&r, 4, 3, dst.data(), 2, 2, 4, 1, c.x_add, c.x_sub, c.y_add, c.y_sub,
                           work.data());
          const int taken = WebPRescalerImport(&r, 3, src.data(), 4);
          int exported = 0;
          while (exported < 100 && WebPRescalerExportRow(&r) != nullptr) ++exported;
          const bool ok = taken == 3 && exported == 0 && !WebPRescalerHasPendingOutput(&r) &&
                          dst == std::vector<uint8_t>(16, 0xaa);
          std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}
