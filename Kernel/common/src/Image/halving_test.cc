// The single halving passes: the pair means of each pixel type (rounding and
// no wrap at the ends of the range), the stride over an odd source width or
// height, and the destination sizes that are accepted, left alone or refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kernel/common/src/Image/halving.h"
#include "Kernel/common/src/Image/testing/image_test_util.h"

namespace {

using eim_test::errorOf;
using eim_test::filled;
using eim_test::pixelsOf;

class HalvingTest : public eim_test::ImageTest {};

// Each pair (a, b) with its mean, once as neighbouring columns and once as
// neighbouring rows.
template <class Image>
void expectMeans(const std::vector<std::vector<typename Image::Pixel>>& casesA) {
  for (const auto& c : casesA) {
    SCOPED_TRACE(testing::Message() << +c[0] << ", " << +c[1]);
    Image wide = filled<Image>(2, 1, {c[0], c[1]});
    Image narrow(1, 1);
    eim_halveWidth(wide, narrow);
    EXPECT_EQ(pixelsOf(narrow)[0], c[2]);
    Image tall = filled<Image>(1, 2, {c[0], c[1]});
    Image flat(1, 1);
    eim_halveHeight(tall, flat);
    EXPECT_EQ(pixelsOf(flat)[0], c[2]);
  }
}

TEST_F(HalvingTest, PairMeansRoundHalfUpWithoutWrapping) {
  expectMeans<eim_ByteImage>({{0, 1, 1}, {2, 3, 3}, {254, 255, 255}, {255, 255, 255}, {0, 0, 0}});
  expectMeans<eim_ShortImage>(
      {{-1, 0, 0}, {-3, 0, -1}, {-2, -1, -1}, {32767, 32767, 32767}, {-32768, -32768, -32768}, {-32768, 32767, 0}});
  expectMeans<eim_FloatImage>({{1.0f, 2.0f, 1.5f}, {-1.0f, 0.0f, -0.5f}, {3e38f, 3e38f, INFINITY}});
}

// Odd sources: the last column (row) holds a marker that must not reach the
// destination, and every later row must start on its own source row.
template <class Image>
void expectOddSourcesSkipTheirLastLine() {
  Image wide = filled<Image>(5, 2, {0, 2, 4, 6, 99, 10, 12, 14, 16, 99});
  Image narrow(2, 2);
  eim_halveWidth(wide, narrow);
  EXPECT_EQ(pixelsOf(narrow), pixelsOf(filled<Image>(2, 2, {1, 5, 11, 15})));

  Image tall = filled<Image>(3, 5, {0, 2, 4, 10, 12, 14, 20, 22, 24, 30, 32, 34, 99, 99, 99});
  Image flat(3, 2);
  eim_halveHeight(tall, flat);
  EXPECT_EQ(pixelsOf(flat), pixelsOf(filled<Image>(3, 2, {5, 7, 9, 25, 27, 29})));
}

TEST_F(HalvingTest, OddSourcesSkipTheirLastColumnOrRow) {
  expectOddSourcesSkipTheirLastLine<eim_ByteImage>();
  expectOddSourcesSkipTheirLastLine<eim_ShortImage>();
  expectOddSourcesSkipTheirLastLine<eim_FloatImage>();
}

TEST_F(HalvingTest, DestinationSizes) {
  eim_ByteImage src = filled<eim_ByteImage>(4, 4, {0, 2, 4, 6, 10, 12, 14, 16, 20, 22, 24, 26, 30, 32, 34, 36});

  // A shorter destination processes fewer rows.
  eim_ByteImage rows(2, 1);
  eim_halveWidth(src, rows);
  EXPECT_EQ(pixelsOf(rows), (std::vector<uint8>{1, 5}));
  eim_ByteImage halfRows(4, 1);
  eim_halveHeight(src, halfRows);
  EXPECT_EQ(pixelsOf(halfRows), (std::vector<uint8>{5, 7, 9, 11}));

  // Without pixels nothing is read or written, whatever the other side.
  eim_ByteImage none(0, 3), tiny(1, 1);
  eim_halveWidth(src, none);
  eim_halveHeight(tiny, none);
  EXPECT_EQ(none.width(), 0);
  EXPECT_EQ(none.height(), 3);

  // Sizes the pass would overrun the source with (or read it off its rows)
  // are refused before any pixel changes.
  struct Case {
    int32 w, h;
    bool halveWidth;
  } cases[] = {{3, 4, true}, {1, 4, true}, {2, 5, true}, {4, 3, false}, {3, 2, false}, {5, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << (c.halveWidth ? " width" : " height"));
    eim_ByteImage dst(c.w, c.h);
    dst.fill(77);
    std::string error = errorOf([&] {
      if (c.halveWidth) {
        eim_halveWidth(src, dst);
      } else {
        eim_halveHeight(src, dst);
      }
    });
    EXPECT_NE(error.find("eim_ByteImage& dstA ): destination"), std::string::npos) << error;
    EXPECT_EQ(pixelsOf(dst), std::vector<uint8>(static_cast<size_t>(c.w) * c.h, 77));
  }
  eim_FloatImage floats(4, 4), floatsOut(2, 3);
  floatsOut.fill(0.25f);
  EXPECT_THROW(eim_halveHeight(floats, floatsOut), ert_RangeError);
  EXPECT_EQ(errorOf([&] { eim_halveHeight(floats, floatsOut); }),
            "ert_RangeError void eim_halveHeight( const eim_FloatImage& srcA, eim_FloatImage& dstA ): destination 2 x 3 does not "
            "fit source 4 x 4");
}

}  // namespace
