// The gray and colour rescale's row kernels: every vector form gives the
// portable form's bytes (widths on both sides of each vector step, odd sizes,
// single rows and columns, enlarging and shrinking), and halving straight
// from the source gives what the single halving passes one after the other
// give.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Kernel/common/src/Image/halving.h"
#include "Kernel/common/src/Image/rescalerows.h"
#include "Kernel/common/src/Image/testing/image_test_util.h"

namespace {

class RescaleRowsTest : public eim_test::ImageTest {
 protected:
  void TearDown() override { eim_restrictRescaleSimdTier(2); }
};

// Random bytes with the ends of the range well represented.
template <class Image>
Image noise(int32 widthA, int32 heightA, uint32 seedA) {
  Image image(widthA, heightA);
  std::mt19937 random(seedA);
  uint8* bytes = reinterpret_cast<uint8*>(image.data);
  for (int64 i = 0; i < static_cast<int64>(image.size()) * static_cast<int64>(sizeof(*image.data)); ++i) {
    uint32 r = random();
    bytes[i] = static_cast<uint8>((r & 7) == 0 ? 255 : (r & 7) == 1 ? 0 : (r >> 8));
  }
  return image;
}

template <class Image>
std::vector<uint8> bytesOf(const Image& imageA) {
  const uint8* bytes = reinterpret_cast<const uint8*>(imageA.data);
  return std::vector<uint8>(bytes, bytes + static_cast<int64>(imageA.size()) * static_cast<int64>(sizeof(*imageA.data)));
}

template <class Image>
std::vector<uint8> rescaled(const Image& sourceA, int32 widthA, int32 heightA, int32 tierA) {
  eim_restrictRescaleSimdTier(tierA);
  Image target;
  target.rescale(sourceA, widthA, heightA);
  EXPECT_EQ(target.width(), widthA);
  EXPECT_EQ(target.height(), heightA);
  return bytesOf(target);
}

// Each source size against targets that halve 0..3 times each way and then
// shrink or enlarge by a fraction, every tier against the portable one.
template <class Image>
void expectTiersAgree() {
  const int32 best = eim_rescaleSimdTier();
  ASSERT_GE(best, 1);  // x86 always has SSE2
  for (int32 sw = 1; sw <= 70; ++sw) {
    for (auto [sh, dh] : {std::pair<int32, int32>{1, 1}, {5, 3}, {9, 2}, {3, 7}}) {
      Image source = noise<Image>(sw, sh, static_cast<uint32>(sw * 31 + sh));
      for (int32 dw : {1, 2, 3, sw / 5 + 1, sw / 3 + 1, sw / 2 + 1, sw - 1, sw, sw + 5, 2 * sw + 3}) {
        if (dw < 1) continue;
        SCOPED_TRACE(testing::Message() << sw << "x" << sh << " -> " << dw << "x" << dh);
        std::vector<uint8> portable = rescaled(source, dw, dh, 0);
        for (int32 tier = 1; tier <= best; ++tier) {
          ASSERT_EQ(rescaled(source, dw, dh, tier), portable) << "tier " << tier;
        }
      }
    }
  }
}

TEST_F(RescaleRowsTest, GrayVectorFormsGiveThePortableBytes) { expectTiersAgree<eim_ByteImage>(); }

TEST_F(RescaleRowsTest, ColourVectorFormsGiveThePortableBytes) { expectTiersAgree<eim_RGBByteImage>(); }

// The halving passes made one by one with the halving helpers, then the
// rescale of what they leave (no pass left to make), against the rescale
// that halves straight from the source; a section inside the source too.
template <class Image>
void expectHalvingFromSourceAsPasses(int32 swA, int32 shA, int32 dwA, int32 dhA, const ets_IntRect& sectionA) {
  SCOPED_TRACE(testing::Message() << swA << "x" << shA << " -> " << dwA << "x" << dhA);
  Image source = noise<Image>(swA, shA, static_cast<uint32>(swA + 7 * shA));
  Image passes;
  passes.copy(source, sectionA);
  eim_internal::HalvingPlan plan =
      eim_internal::planHalving(passes.width(), passes.height(), dwA, dhA);
  for (int32 i = 0; i < plan.passesX; ++i) {
    Image half(passes.width() / 2, passes.height());
    eim_halveWidth(passes, half);
    passes = half;
  }
  for (int32 i = 0; i < plan.passesY; ++i) {
    Image half(passes.width(), passes.height() / 2);
    eim_halveHeight(passes, half);
    passes = half;
  }
  Image expected;
  expected.rescale(passes, dwA, dhA);
  Image direct;
  ets_IntRect covered = direct.rescale(source, sectionA, dwA, dhA);
  EXPECT_EQ(bytesOf(direct), bytesOf(expected));
  EXPECT_EQ(covered.vecMax.x, sectionA.vecMax.x - plan.droppedX);
  EXPECT_EQ(covered.vecMax.y, sectionA.vecMax.y - plan.droppedY);
}

template <class Image>
void expectHalvingCases() {
  for (int32 tier : {0, 2}) {
    eim_restrictRescaleSimdTier(tier);
    expectHalvingFromSourceAsPasses<Image>(128, 72, 32, 24, ets_IntRect(0, 0, 128, 72));  // 1280x720 -> 320x240, small
    expectHalvingFromSourceAsPasses<Image>(64, 48, 20, 15, ets_IntRect(0, 0, 64, 48));
    expectHalvingFromSourceAsPasses<Image>(101, 67, 6, 4, ets_IntRect(0, 0, 101, 67));  // odd at every pass
    expectHalvingFromSourceAsPasses<Image>(77, 1, 3, 1, ets_IntRect(0, 0, 77, 1));
    expectHalvingFromSourceAsPasses<Image>(1, 77, 1, 3, ets_IntRect(0, 0, 1, 77));
    expectHalvingFromSourceAsPasses<Image>(90, 60, 5, 30, ets_IntRect(3, 5, 82, 46));  // columns only
    expectHalvingFromSourceAsPasses<Image>(50, 70, 50, 4, ets_IntRect(0, 1, 50, 70));  // rows only, four passes
  }
}

TEST_F(RescaleRowsTest, GrayHalvingFromTheSourceIsThePassesInTurn) { expectHalvingCases<eim_ByteImage>(); }

TEST_F(RescaleRowsTest, ColourHalvingFromTheSourceIsThePassesInTurn) { expectHalvingCases<eim_RGBByteImage>(); }

// Into itself: the source is read before this image changes.
TEST_F(RescaleRowsTest, RescaleIntoItselfReadsTheSourceFirst) {
  eim_ByteImage gray = noise<eim_ByteImage>(37, 23, 5);
  eim_ByteImage expected;
  expected.rescale(gray, 9, 5);
  gray.rescale(gray, 9, 5);
  EXPECT_EQ(bytesOf(gray), bytesOf(expected));
  eim_RGBByteImage colour = noise<eim_RGBByteImage>(37, 23, 6);
  eim_RGBByteImage expectedColour;
  expectedColour.rescale(colour, 9, 5);
  colour.rescale(colour, 9, 5);
  EXPECT_EQ(bytesOf(colour), bytesOf(expectedColour));
}

}  // namespace
