// Histogram equalisation: the mapping's values (one level, the 0/255 pair,
// the darkest level's own share), the rectangle's clipping that leaves out
// the last column and row, rectangles and polygons that cover nothing,
// polygon insides by integer coordinates, in-place use, refusals of other
// image types and the stream form.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/histequalization.h"
#include "Kernel/common/src/Image/testing/image_test_util.h"

namespace {

using eim_test::errorOf;
using eim_test::filled;
using eim_test::pixelsOf;

class HistEqualizationTest : public eim_test::ImageTest {};

typedef std::vector<uint8> Bytes;

ets_FloatPolygon floatPolygon(std::initializer_list<std::pair<float, float>> pointsA) {
  ets_FloatPolygon out;
  out.size(static_cast<int32>(pointsA.size()));
  int32 i = 0;
  for (const auto& p : pointsA) out[i++] = ets_Float2DVec(p.first, p.second);
  return out;
}

TEST_F(HistEqualizationTest, MapsByTheRunningCount) {
  eim_HistEqualization eq;
  struct Case {
    int32 w, h;
    Bytes in, out;
  } cases[] = {{2, 1, {0, 255}, {127, 255}},
               {3, 1, {9, 9, 9}, {255, 255, 255}},
               // The darkest level keeps its share: 1 of 4 -> 63.
               {4, 1, {10, 20, 20, 30}, {63, 191, 191, 255}},
               {0, 0, {}, {}}};
  for (const Case& c : cases) {
    eim_ByteImage src(c.w, c.h), dst(7, 7);
    std::copy(c.in.begin(), c.in.end(), src.data);
    eq.equalize(src, dst);
    EXPECT_EQ(pixelsOf(dst), c.out);
    eq.equalize(src, src);  // in place: the same bytes
    EXPECT_EQ(pixelsOf(src), c.out);
  }
}

TEST_F(HistEqualizationTest, RectanglesLeaveOutTheLastColumnAndRow) {
  eim_HistEqualization eq;
  // The last column and row hold 200; only the 2 x 1 corner counts.
  eim_ByteImage src = filled<eim_ByteImage>(3, 2, {10, 50, 200, 200, 200, 200});
  eim_ByteImage dst;
  eq.equalize(src, ets_IntRect(0, 0, 3, 2), dst);
  EXPECT_EQ(pixelsOf(dst), (Bytes{127, 255, 255, 255, 255, 255}));
  eq.equalize(src, ets_IntRect(-4, -4, 1, 1), dst);  // one pixel: 10
  EXPECT_EQ(pixelsOf(dst), (Bytes{255, 255, 255, 255, 255, 255}));
  // A rectangle on the last column alone counts nothing: everything 0; so
  // does one whose maximum is 0 (clipped, its corners meet at the edge).
  for (const ets_IntRect& rect : {ets_IntRect(2, 0, 3, 2), ets_IntRect(0, -5, 3, 0), ets_IntRect(-3, -3, 0, 2)}) {
    eq.equalize(src, rect, dst);
    EXPECT_EQ(pixelsOf(dst), Bytes(6, 0));
  }
  // Empty, missing and inverted rectangles copy the source.
  for (const ets_IntRect& rect : {ets_IntRect(1, 0, 1, 2), ets_IntRect(5, 0, 9, 2), ets_IntRect(0, -5, 3, -1),
                                  ets_IntRect(2, 2, 0, 0)}) {
    dst.size(1, 1);
    eq.equalize(src, rect, dst);
    EXPECT_TRUE(dst == src);
  }
}

TEST_F(HistEqualizationTest, PolygonsCountIntegerCoordinatesInside) {
  eim_HistEqualization eq;
  eim_ByteImage src(4, 4);
  for (int32 i = 0; i < 16; ++i) src.data[i] = static_cast<uint8>(i * 10);
  eim_ByteImage dst, viaHistogram;
  // The box (0, 0)-(3, 3) is scanned below its maxima: (1, 1) to (2, 2).
  ets_FloatPolygon square = floatPolygon({{0.5f, 0.5f}, {3.5f, 0.5f}, {3.5f, 3.5f}, {0.5f, 3.5f}});
  ebs_IntArr hist;
  eq.histogram(src, square, hist);
  EXPECT_EQ(hist.data[50] + hist.data[60] + hist.data[90] + hist.data[100], 4);
  eq.equalize(src, square, dst);
  eq.applyHistogram(src, hist, viaHistogram);
  EXPECT_TRUE(dst == viaHistogram);
  EXPECT_EQ(pixelsOf(dst), (Bytes{0, 0, 0, 0, 0, 63, 127, 127, 127, 191, 255, 255, 255, 255, 255, 255}));
  // Clockwise: the same inside.
  eim_ByteImage clockwise;
  eq.equalize(src, floatPolygon({{0.5f, 0.5f}, {0.5f, 3.5f}, {3.5f, 3.5f}, {3.5f, 0.5f}}), clockwise);
  EXPECT_TRUE(clockwise == dst);
  // Area 0 copies; an inside without pixel coordinates maps all to 0.
  eq.equalize(src, floatPolygon({{0, 0}, {3, 3}}), dst);
  EXPECT_TRUE(dst == src);
  eq.equalize(src, floatPolygon({{1.2f, 1.2f}, {1.8f, 1.2f}, {1.8f, 1.8f}}), dst);
  EXPECT_EQ(pixelsOf(dst), Bytes(16, 0));
  // A shorter histogram maps the gray values it has bins for; a value
  // beyond its last bin is refused.
  ebs_IntArr shortHist;
  shortHist.size(10);
  std::fill_n(shortHist.data, 10, 0);
  shortHist.data[0] = 1;
  shortHist.data[5] = 1;
  eim_ByteImage low = filled<eim_ByteImage>(3, 1, {0, 5, 9});
  eq.applyHistogram(low, shortHist, dst);
  EXPECT_EQ(pixelsOf(dst), (Bytes{127, 255, 255}));
  EXPECT_EQ(errorOf([&] { eq.applyHistogram(src, shortHist, dst); }),
            "ert_RangeError void eim_HistEqualization::applyHistogram( const eim_ByteImage&, const ebs_IntArr&, "
            "eim_ByteImage& ) const: gray value 150 beyond a histogram of 10 bins");
}

// A source that borrows the first rows of the destination's block (a view,
// as parts of images are made): a fitted destination resized to the
// source's size freed the pixels still to be mapped or copied.
TEST_F(HistEqualizationTest, ASourceThatIsAViewOfTheDestination) {
  eim_HistEqualization eq;
  fa_test::expectEachHoldsInChild({
      {"whole image", [&] {
         eim_ByteImage dst = filled<eim_ByteImage>(2, 3, {0, 255, 9, 9, 9, 9});
         dst.fitMemory(true);
         eim_ByteImage view;
         view.data = dst.data;
         view.sizeE = view.ert_TmplArr<uint8>::allocatedSize = 2;
         view.widthE = 2;
         view.heightE = 1;
         view.ert_TmplArr<uint8>::ownData = false;
         eq.equalize(view, dst);
         return pixelsOf(dst) == Bytes{127, 255};
       }},
      {"empty rectangle", [&] {
         eim_ByteImage dst = filled<eim_ByteImage>(2, 3, {0, 255, 9, 9, 9, 9});
         dst.fitMemory(true);
         eim_ByteImage view;
         view.data = dst.data;
         view.sizeE = view.ert_TmplArr<uint8>::allocatedSize = 2;
         view.widthE = 2;
         view.heightE = 1;
         view.ert_TmplArr<uint8>::ownData = false;
         eq.equalize(view, ets_IntRect(1, 0, 1, 1), dst);
         return pixelsOf(dst) == Bytes{0, 255};
       }},
  });
}

TEST_F(HistEqualizationTest, RefusesOtherImageTypesAndStreamsItsVersion) {
  eim_HistEqualization eq;
  eim_ByteImage gray(2, 2);
  eim_FloatImage floats(2, 2);
  EXPECT_EQ(errorOf([&] { eq.equalize(floats, gray); }),
            "ert_Error eim_HistEqualization::equalize( const eim_Image&, eim_Image& ): image type \"FloatImage\" not "
            "supported");
  EXPECT_EQ(errorOf([&] { eq.equalize(gray, ets_IntRect(0, 0, 1, 1), floats); }),
            "ert_Error eim_HistEqualization::equalize( const eim_Image&, const ets_IntRect&, eim_Image& ): image type "
            "\"FloatImage\" not supported");
  EXPECT_EQ(errorOf([&] { eq.equalize(floats, floatPolygon({{0, 0}, {1, 0}, {1, 1}}), gray); })
                .rfind("ert_Error eim_HistEqualization::equalize( const eim_Image&, const ets_FloatPolygon&, eim_Image& )",
                       0),
            0u);
  EXPECT_EQ(gray.width(), 2);

  EXPECT_EQ(fa_test::formOf(eq, esm_IO_ASCII), "eim_HistEqualization 1.00 ");
  std::string newer = "eim_HistEqualization 1.01 ";
  esm_InMemStream in(newer.data(), static_cast<int64>(newer.size()), esm_IO_ASCII);
  EXPECT_NE(errorOf([&] { eq.read(in); }), "");
}

}  // namespace
