// Boundary extraction: the wrapping convolution, the traced outline of
// masks, the branch search against a reference that copies the image per
// candidate and recurses, its step budget, and the object's parameter and
// stream form.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Image/boundaryextractor.h"
#include "Kernel/common/src/Image/testing/image_test_util.h"

namespace {

using eim_test::errorOf;

class BoundaryExtractorTest : public eim_test::ImageTest {};

// A dark image with bright (255) rectangles [x0, x1) x [y0, y1).
eim_ByteImage mask(int32 widthA, int32 heightA, std::initializer_list<ets_IntRect> rectsA) {
  eim_ByteImage image(widthA, heightA);
  image.fill(0);
  for (const ets_IntRect& r : rectsA) {
    for (int32 y = r.vecMin.y; y < r.vecMax.y; ++y) {
      for (int32 x = r.vecMin.x; x < r.vecMax.x; ++x) image.data[y * widthA + x] = 255;
    }
  }
  return image;
}

std::vector<std::pair<int32, int32>> pointsOf(const ets_IntPolygon& polygonA) {
  std::vector<std::pair<int32, int32>> points;
  for (int32 i = 0; i < polygonA.size(); ++i) points.push_back({polygonA[i].x, polygonA[i].y});
  return points;
}

TEST_F(BoundaryExtractorTest, ConvolutionWrapsAroundTheBorders) {
  eim_BoundaryExtractor extractor;
  eim_FloatImage response;
  // Bright left column, dark right one: the left column's left neighbours
  // are the right column's dark pixels, so it responds (only its two
  // vertical neighbours are bright).
  eim_ByteImage left = mask(4, 3, {ets_IntRect(0, 0, 1, 3)});
  eim_convolution(left, extractor.kernel, response);
  ASSERT_EQ(response.width(), 4);
  for (int32 y = 0; y < 3; ++y) {
    EXPECT_EQ(response.data[y * 4 + 0], 255 - 0.125f * 2 * 255);
    EXPECT_EQ(response.data[y * 4 + 1], -0.125f * 3 * 255);
    EXPECT_EQ(response.data[y * 4 + 2], 0);
  }
  eim_ByteImage uniform(3, 3);
  uniform.fill(77);
  eim_convolution(uniform, extractor.kernel, response);
  for (int32 i = 0; i < 9; ++i) EXPECT_EQ(response.data[i], 0.0f);
  EXPECT_EQ(errorOf([&] { eim_convolution(eim_ByteImage(2, 5), extractor.kernel, response); }),
            "ert_RangeError eim_convolution: kernel too large for this image");

  // The kernel is mirrored: an asymmetric one shows it.
  eim_FloatImage shift(3, 1);
  shift.fill(0);
  shift.data[0] = 1;  // mirrored, output x takes input x + 1
  eim_ByteImage ramp = eim_test::filled<eim_ByteImage>(4, 1, {10, 20, 30, 40});
  eim_convolution(ramp, shift, response);
  EXPECT_EQ(eim_test::pixelsOf(response), (std::vector<float>{20, 30, 40, 10}));

  // A kernel given as its own result sums as into a separate image (sizing
  // the result reallocated or overwrote the kernel it still read).
  struct SelfRow {
    const char* name;
    eim_ByteImage image;
    eim_FloatImage kernel;
  } selfRows[] = {
      {"3x3 over 4x3", left, extractor.kernel},
      {"3x3 over 5x5", mask(5, 5, {ets_IntRect(1, 1, 3, 3)}), extractor.kernel},
      {"3x1 over 4x1", ramp, shift},
  };
  for (const SelfRow& row : selfRows) {
    SCOPED_TRACE(row.name);
    eim_convolution(row.image, row.kernel, response);
    eim_FloatImage own(row.kernel);
    eim_convolution(row.image, own, own);
    EXPECT_EQ(eim_test::pixelsOf(own), eim_test::pixelsOf(response));
    // A kernel that views the result's block (which has room for the
    // result): unmended, the first sums overwrote the kernel.
    eim_FloatImage block(row.image.width(), row.image.height());
    std::copy(row.kernel.data, row.kernel.data + row.kernel.size(), block.data);
    eim_FloatImage view;
    view.data = block.data;
    view.sizeE = view.ert_TmplArr<float>::allocatedSize = row.kernel.size();
    view.ert_TmplArr<float>::ownData = false;
    view.widthE = row.kernel.width();
    view.heightE = row.kernel.height();
    eim_convolution(row.image, view, block);
    EXPECT_EQ(eim_test::pixelsOf(block), eim_test::pixelsOf(response));
  }
}

TEST_F(BoundaryExtractorTest, OutlinesOfMasks) {
  eim_BoundaryExtractor extractor;
  ets_IntPolygon polygon;
  polygon.size(3);
  extractor.extract(eim_ByteImage(0, 5), polygon);
  EXPECT_EQ(polygon.size(), 0);
  eim_ByteImage uniform(6, 6);
  uniform.fill(200);
  extractor.extract(uniform, polygon);
  EXPECT_EQ(polygon.size(), 0);
  EXPECT_EQ(errorOf([&] { extractor.extract(eim_ByteImage(2, 5), polygon); }),
            "ert_RangeError eim_convolution: kernel too large for this image");

  extractor.extract(mask(7, 6, {ets_IntRect(3, 2, 4, 3)}), polygon);
  EXPECT_EQ(pointsOf(polygon), (std::vector<std::pair<int32, int32>>{{3, 2}}));

  // A 4 x 3 block: its border pixels respond (the inside gives exactly 0),
  // traced down the left side, along the bottom, up the right, back along
  // the top; thinned to its corners.
  eim_ByteImage block = mask(10, 8, {ets_IntRect(2, 3, 6, 6)});
  extractor.maxArcError = -1;  // keep every traced point
  extractor.extract(block, polygon);
  EXPECT_EQ(pointsOf(polygon), (std::vector<std::pair<int32, int32>>{{2, 3},
                                                                     {2, 4},
                                                                     {2, 5},
                                                                     {3, 5},
                                                                     {4, 5},
                                                                     {5, 5},
                                                                     {5, 4},
                                                                     {5, 3},
                                                                     {4, 3},
                                                                     {3, 3}}));
  EXPECT_EQ(extractor.filteredImage.data[4 * 10 + 3], 0.0f);
  extractor.maxArcError = 2;
  extractor.extract(block, polygon);
  EXPECT_EQ(pointsOf(polygon), (std::vector<std::pair<int32, int32>>{{2, 3}, {2, 5}, {5, 5}, {5, 3}}));

  // Two regions: only the one with the first positive pixel in raster order.
  extractor.extract(mask(12, 10, {ets_IntRect(6, 1, 9, 4), ets_IntRect(1, 5, 4, 8)}), polygon);
  EXPECT_EQ(pointsOf(polygon), (std::vector<std::pair<int32, int32>>{{6, 1}, {6, 3}, {8, 3}, {8, 1}}));

  // A float image is converted; the caller's byte image is not held after
  // extract, so an extractor may outlive it.
  eim_BoundaryExtractor outliving;
  {
    eim_ByteImage local = mask(7, 6, {ets_IntRect(3, 2, 4, 3)});
    outliving.extract(local, polygon);
    EXPECT_EQ(local.refCount, 1);
  }
  eim_FloatImage floats;
  floats = mask(7, 6, {ets_IntRect(3, 2, 4, 3)});
  outliving.extract(floats, polygon);
  EXPECT_EQ(polygon.size(), 1);
}

// The search as first written: a copy of the image per candidate, recursion
// at every branch.
void referenceTrace(const ets_IntRect& regionA, eim_FloatImage& imageA, std::vector<ets_Int2DVec>& listA) {
  while (true) {
    ets_Int2DVec p = listA.back();
    imageA.data[p.y * imageA.width() + p.x] = 0;
    std::vector<ets_Int2DVec> candidates;
    for (ets_Int2DVec c : {ets_Int2DVec(p.x, p.y + 1), ets_Int2DVec(p.x + 1, p.y), ets_Int2DVec(p.x, p.y - 1),
                           ets_Int2DVec(p.x - 1, p.y)}) {
      if (regionA.isInside(c.x, c.y) && imageA.data[c.y * imageA.width() + c.x] > 0) candidates.push_back(c);
    }
    if (candidates.empty()) return;
    if (candidates.size() == 1) {
      listA.push_back(candidates[0]);
      continue;
    }
    std::vector<ets_Int2DVec> best;
    eim_FloatImage bestImage;
    for (const ets_Int2DVec& c : candidates) {
      eim_FloatImage scratch(imageA);
      std::vector<ets_Int2DVec> path{c};
      referenceTrace(regionA, scratch, path);
      if (path.size() > best.size()) {
        best = path;
        bestImage = scratch;
      }
    }
    listA.insert(listA.end(), best.begin(), best.end());
    imageA = bestImage;
  }
}

TEST_F(BoundaryExtractorTest, BranchSearchEqualsCopyingPerCandidate) {
  std::mt19937 random(26);
  eim_BoundaryExtractor extractor;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    int32 w = 3 + static_cast<int32>(random() % 5);
    int32 h = 3 + static_cast<int32>(random() % 4);
    eim_FloatImage image(w, h);
    for (int32 i = 0; i < w * h; ++i) image.data[i] = random() % 100 < 55 ? 1.0f + static_cast<float>(i) : -1.0f;
    extractor.region = ets_IntRect(0, 0, w, h);
    int32 start = static_cast<int32>(random() % static_cast<uint32>(w * h));
    image.data[start] = 1;
    eim_FloatImage expectedImage(image);
    std::vector<ets_Int2DVec> expected{ets_Int2DVec(start % w, start / w)};
    referenceTrace(extractor.region, expectedImage, expected);

    ert_TmplList<ets_Int2DVec> list;
    list.append(ets_Int2DVec(start % w, start / w));
    extractor.trace(image, list);
    ASSERT_EQ(list.size(), static_cast<int32>(expected.size()));
    for (int32 i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list.element(i).x, expected[i].x) << i;
      EXPECT_EQ(list.element(i).y, expected[i].y) << i;
    }
    EXPECT_EQ(eim_test::pixelsOf(image), eim_test::pixelsOf(expectedImage));
  }
}

TEST_F(BoundaryExtractorTest, ThickRegionsExceedTheStepBudget) {
  eim_BoundaryExtractor extractor;
  extractor.region = ets_IntRect(0, 0, 8, 8);
  eim_FloatImage thick(8, 8);
  thick.fill(1.0f);
  extractor.maxTraceSteps = 5000;
  ert_TmplList<ets_Int2DVec> list;
  list.append(ets_Int2DVec(0, 0));
  EXPECT_EQ(errorOf([&] { extractor.trace(thick, list); }).find("ert_Error bool eim_BoundaryExtractor::traceStep("), 0u);
  // The refused search leaves the image as at the branch: only the start
  // is marked, and the list holds the start alone.
  EXPECT_EQ(list.size(), 1);
  int32 marked = 0;
  for (int32 i = 0; i < 64; ++i) marked += thick.data[i] == 0.0f;
  EXPECT_EQ(marked, 1);
}

// A caller's trace whose last point lies on an int32 end has no neighbour
// to take (forming one overflowed): the trace ends at that point. Each row
// runs in a child, where a sanitizer report ends only that row.
TEST_F(BoundaryExtractorTest, TracesFromPointsAtTheInt32Ends) {
  const std::pair<int32, int32> points[] = {{INT32_MAX, 0}, {INT32_MIN, 0}, {0, INT32_MAX}, {0, INT32_MIN}};
  for (const auto& point : points) {
    SCOPED_TRACE(std::to_string(point.first) + ", " + std::to_string(point.second));
    auto ends = [&] {
      eim_BoundaryExtractor extractor;
      extractor.region = ets_IntRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
      eim_FloatImage image(3, 3);
      image.fill(1.0f);
      ert_TmplList<ets_Int2DVec> list;
      list.append(ets_Int2DVec(point.first, point.second));
      extractor.trace(image, list);
      return list.size() == 1 && !extractor.traceStep(image, list);
    };
    EXPECT_EXIT(exit(ends() ? 0 : 1), ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(BoundaryExtractorTest, ParameterCopiesAndStreamForm) {
  eim_BoundaryExtractor extractor;
  EXPECT_EQ(fa_test::formOf(extractor), "eim_BoundaryExtractor eim_BoundaryExtractor version = 1.00 \nmax arc error = 2\n");
  extractor.maxArcError = 3.5f;
  ets_IntPolygon polygon;
  extractor.extract(mask(7, 6, {ets_IntRect(3, 2, 4, 3)}), polygon);
  eim_BoundaryExtractor copy(extractor);
  EXPECT_EQ(copy.maxArcError, 3.5f);
  EXPECT_TRUE(copy.imagePtr.isNull());
  EXPECT_EQ(copy.filteredImage.size(), 0);
  EXPECT_TRUE(copy == extractor);
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    std::string bytes = fa_test::formOf(extractor, type);
    esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), type);
    eim_BoundaryExtractor back;
    back.read(in);
    EXPECT_EQ(back.maxArcError, 3.5f);
  }
  EXPECT_EQ(fa_test::formOf(extractor, esm_IO_BINARY).size(), 6u + 4 + 4);
  std::string newer = "eim_BoundaryExtractor eim_BoundaryExtractor version = 1.01 \nmax arc error = 2\n";
  esm_InMemStream newerIn(newer.data(), static_cast<int64>(newer.size()), esm_IO_ASCII);
  EXPECT_NE(errorOf([&] { copy.read(newerIn); }).find("higher version number"), std::string::npos);
  eim_ByteImage image;
  EXPECT_EQ(errorOf([&] { copy = static_cast<const ebs_Object&>(image); }),
            "ert_Error ebs_Object& eim_BoundaryExtractor::operator=( const ebs_Object& objectA ): cannot convert class "
            "'eim_ByteImage&' into 'eim_BoundaryExtractor&'");
}

}  // namespace
