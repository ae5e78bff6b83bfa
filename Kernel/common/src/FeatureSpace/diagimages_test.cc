// Diagnostic images: vector pixels, histogram bars (clipped, no bars
// without a scale), scatter plots and their grids, bounding rectangles,
// and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/FeatureSpace/diagimages.h"
#include "Kernel/common/src/FeatureSpace/testing/fs_test_util.h"

namespace {

using vfs_test::arrOf;
using vfs_test::errorOf;
using vfs_test::intArrOf;
using vfs_test::vecArrOf;
using vfs_test::vecOf;

class DiagImages : public vfs_test::FeatureSpaceTest {};

std::vector<int32> pixelsOf(const eim_ByteImage& imageA) {
  return std::vector<int32>(imageA.data, imageA.data + imageA.size());
}

// The rows of column xA that are black, as (first, last), or (-1, -1).
std::pair<int32, int32> blackRun(const eim_ByteImage& imageA, int32 xA) {
  int32 first = -1;
  int32 last = -1;
  for (int32 y = 0; y < imageA.height(); ++y) {
    if (imageA.data[y * imageA.width() + xA] == 0) {
      if (first < 0) first = y;
      last = y;
    }
  }
  return {first, last};
}

TEST_F(DiagImages, VectorAndHistogram) {
  const eim_ByteImage vec = vfs_vecImage(arrOf({0, 1, 2, 3, 9}), 2);
  EXPECT_EQ(2, vec.width());
  EXPECT_EQ(2, vec.height());
  EXPECT_EQ(std::vector<int32>({0, 28, 56, 85}), pixelsOf(vec));
  EXPECT_EQ(std::vector<int32>({0, 85, 170, 255}), pixelsOf(vfs_vecImage(arrOf({0, 1, 2, 3}), 2)));
  EXPECT_EQ(std::vector<int32>({0, 0}), pixelsOf(vfs_vecImage(arrOf({4, 4}), 1)));
  EXPECT_EQ(0, vfs_vecImage(ebs_FloatArr(), 3).size());
  EXPECT_NE("(no error)", errorOf([] { vfs_vecImage(arrOf({1}), 0); }));

  const eim_ByteImage bars = vfs_histImage(intArrOf({1, 0, 2, 0}), 4, 100);
  const std::vector<std::pair<int32, int32>> want = {{50, 90}, {90, 90}, {10, 90}, {90, 90}};
  for (int32 x = 0; x < 4; ++x) EXPECT_EQ(want[static_cast<size_t>(x)], blackRun(bars, x)) << x;
  // D = 0 (all zero, or bins x highest count below the width): no bars.
  for (const ebs_IntArr& hist : {intArrOf({0, 0}), intArrOf({1, 1})}) {
    const eim_ByteImage blankBars = vfs_histImage(hist, 3, 20);
    for (int32 x = 0; x < 3; ++x) EXPECT_EQ(std::make_pair(-1, -1), blackRun(blankBars, x));
  }
  // A bar taller than the image and a base line below it are clipped.
  const eim_ByteImage tall = vfs_histImage(intArrOf({-5, 10}), 3, 100);
  EXPECT_EQ(std::make_pair(0, 90), blackRun(tall, 2));
  EXPECT_EQ(std::make_pair(-1, -1), blackRun(tall, 0));
  EXPECT_EQ(std::make_pair(0, 4), blackRun(vfs_histImage(intArrOf({3}), 1, 5), 0));
  EXPECT_EQ(0, vfs_histImage(intArrOf({3}), 0, 5).size());

  // Two components of 2 values, one column: 2 rows of 8 x 20 cells.
  const ets_FloatVecArr vecs = vecArrOf({vecOf({0, 1}), vecOf({1, 1})});
  const eim_ByteImage grid = vfs_histGridImage(vecs, arrOf({0, 1, 0, 2}), 1, 8, 20);
  EXPECT_EQ(8 + 10, grid.width());
  EXPECT_EQ(2 * 25 + 5, grid.height());
  EXPECT_EQ(128, grid.data[0]);
  EXPECT_EQ(255, grid.data[5 * grid.width() + 5]);
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_histGridImage(vecs, arrOf({0, 1}), 1, 8, 20); }).find("2 range"));
  EXPECT_NE("(no error)", errorOf([&] { vfs_histGridImage(vecs, arrOf({0, 1, 0, 1}), 0, 8, 20); }));
  EXPECT_NE("(no error)", errorOf([&] { vfs_histGridImage(ets_FloatVecArr(), ebs_FloatArr(), 1, 8, 20); }));
  EXPECT_NE("(no error)", errorOf([&] { vfs_histGridImage(vecs, arrOf({0, 1, 0, 1}), 1, 40000, 20); }));
  // Cell sides near the smallest int32 give an empty grid (the offsets of
  // the third column or row overflowed int32).
  const ets_FloatVecArr three = vecArrOf({vecOf({0, 1, 2})});
  EXPECT_EQ(0, vfs_histGridImage(three, arrOf({0, 1, 0, 1, 0, 1}), 3, INT32_MIN, 20).size());
  EXPECT_EQ(0, vfs_histGridImage(three, arrOf({0, 1, 0, 1, 0, 1}), 1, 8, INT32_MIN).size());
}

// Ranges whose width or inverse width leaves float: the pixels of the same
// positions within them.
TEST_F(DiagImages, ScalesBeyondFloat) {
  EXPECT_EQ(std::vector<int32>({0, 127, 255, 191}), pixelsOf(vfs_vecImage(arrOf({-3e38f, 0, 3e38f, 1.5e38f}), 2)));
  const struct {
    ets_FloatRect rect;
    float x, y;
    int32 column, row;
  } cases[] = {
      {ets_FloatRect(-3e38f, -3e38f, 3e38f, 3e38f), 0, 1.5e38f, 6, 8},  // 5.5 and 8.25 rounded
      {ets_FloatRect(0, 0, 1e-40f, 1e-40f), 1e-40f, 0, 10, 0},
  };
  for (const auto& c : cases) {
    const eim_ByteImage plot = vfs_scatterImage(vecArrOf({vecOf({c.x, c.y})}), c.rect, 0, 1, 11, 11, 100);
    std::vector<int32> want(121, 255);
    want[static_cast<size_t>(c.row * 11 + c.column)] = 155;
    EXPECT_EQ(want, pixelsOf(plot)) << c.x << " " << c.y;
  }
}

TEST_F(DiagImages, ScatterPlots) {
  const ets_FloatVecArr same = vecArrOf({vecOf({0.5f, 0.5f}), vecOf({0.5f, 0.5f}), vecOf({0.5f, 0.5f})});
  const ets_FloatRect unit(0, 0, 1, 1);
  const eim_ByteImage three = vfs_scatterImage(same, unit, 0, 1, 10, 10, 100);
  EXPECT_EQ(0, three.data[5 * 10 + 5]);
  const eim_ByteImage one = vfs_scatterImage(vecArrOf({vecOf({0.5f, 0.5f})}), unit, 0, 1, 10, 10, 100);
  EXPECT_EQ(155, one.data[5 * 10 + 5]);
  // Outside the rectangle: on the border. Zero-size rectangles draw nothing.
  const eim_ByteImage border = vfs_scatterImage(vecArrOf({vecOf({-4.0f, 9.0f})}), unit, 0, 1, 10, 10, 1);
  EXPECT_EQ(254, border.data[9 * 10 + 0]);
  for (const ets_FloatRect& flat : {ets_FloatRect(0, 0, 0, 1), ets_FloatRect(0, 1, 1, 1)}) {
    for (int32 p : pixelsOf(vfs_scatterImage(same, flat, 0, 1, 10, 10, 100))) EXPECT_EQ(255, p);
  }
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_scatterImage(same, unit, 0, 2, 10, 10, 1); }).find("index 2"));

  EXPECT_EQ(ets_FloatRect(1, 2, 3, 5), vfs_boundingRect(vecArrOf({vecOf({1, 5}), vecOf({3, 2})}), 0, 1));
  const ets_FloatRect none = vfs_boundingRect(ets_FloatVecArr(), 0, 1);
  EXPECT_EQ(3.402823e+38f, none.vecMin.x);
  EXPECT_EQ(-3.402823e+38f, none.vecMax.y);

  // 6 components in groups of 3: rectangles per group and per pair.
  const ets_FloatVecArr vecs = vecArrOf({vecOf({0, 1, 2, 3, 4, 5}), vecOf({1, 2, 3, 4, 5, 6})});
  const ebs_ObjectArr groupRects = vfs_groupRects(vecs, 3, 0, 1);
  ASSERT_EQ(2, groupRects.size());
  EXPECT_EQ(ets_FloatRect(3, 4, 4, 5), static_cast<const ets_FloatRect&>(groupRects.object(1)));
  const ebs_ObjectArr pairRects = vfs_groupPairRects(vecs, 3, 0, 2);
  ASSERT_EQ(2, pairRects.size());
  const ebs_ObjectArr& second = static_cast<const ebs_ObjectArr&>(pairRects.object(1));
  ASSERT_EQ(2, second.size());
  EXPECT_EQ(ets_FloatRect(4, 5, 5, 6), static_cast<const ets_FloatRect&>(second.object(1)));
  EXPECT_NE("(no error)", errorOf([&] { vfs_groupRects(vecs, 0, 0, 1); }));
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_groupPairRects(vecs, 3, 1, 2); }).find("index 6"));
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_groupRects(ets_FloatVecArr(), 3, 0, 1); }).find("empty"));

  // 5 plots: 2 columns, 3 rows; gap 100 / 40 = 2, cells 47 x 30.
  ebs_ObjectArr rects;
  for (int32 p = 0; p < 5; ++p) rects.pushBack(vfs_boundingRect(vecs, p, p + 1));
  const eim_ByteImage grid = vfs_scatterGridImage(vecs, rects, 0, 5, 100, 100, 50);
  auto at = [&](int32 x, int32 y) { return static_cast<int32>(grid.data[y * 100 + x]); };
  EXPECT_EQ(128, at(0, 0));
  EXPECT_EQ(255, at(2 + 10, 2 + 10));  // plot 0, white
  EXPECT_EQ(255, at(2 + 49 + 10, 2 + 32 + 10));      // plot 3: row 1, column 1
  EXPECT_EQ(128, at(2 + 49 + 10, 2 + 2 * 32 + 10));  // row 2, column 1 holds no plot
  EXPECT_EQ(205, at(2, 2));  // plot 0's first point at its top left corner
  EXPECT_NE(std::string::npos,
            errorOf([&] { vfs_scatterGridImage(vecs, rects, 0, 6, 100, 100, 50); }).find("rectangle 5 is missing"));
  for (int32 p : pixelsOf(vfs_scatterGridImage(vecs, rects, 0, 0, 20, 20, 50))) EXPECT_EQ(128, p);

  const eim_ByteImage groups = vfs_scatterGroupsImage(vecs, 3, groupRects, 0, 1, 60, 60, 255);
  EXPECT_EQ(60, groups.width());
  EXPECT_EQ(0, groups.data[6 * 60 + 6]);  // gap 60 / 10 = 6: group 0's first point
  const eim_ByteImage groupGrids = vfs_scatterGroupGridsImage(vecs, 3, pairRects, 0, 2, 200, 200, 255);
  EXPECT_EQ(200, groupGrids.height());
  ebs_ObjectArr wrong;
  wrong.pushBack(ebs_IntObj(1));
  EXPECT_NE("(no error)", errorOf([&] { vfs_scatterGroupsImage(vecs, 3, wrong, 0, 1, 60, 60, 1); }));
  EXPECT_NE("(no error)", errorOf([&] { vfs_scatterGroupGridsImage(vecs, 3, wrong, 0, 2, 60, 60, 1); }));
}

}  // namespace
