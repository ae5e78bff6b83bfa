// Resampling a pyramid level into a colour tile: exact copies at scale 1,
// block means at scale 2, pads and the returned corner, the fading border,
// rectangles that miss the level, the refusals, and no allocation once the
// buffers have grown (this binary's global operator new counts, below).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/ColorCascade/colorcascadelib.h"
#include "Kernel/common/src/ColorCascade/image3c.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/Tensor/rect.h"

namespace {

std::atomic<long> g_allocations{0};

using fa_test::errorOf;

class Image3CCreateTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { vcf_init(); }
};

eim_SegmLCByteImage source(int32 wA, int32 hA) {
  eim_SegmLCByteImage image(wA, hA, 0, false);
  uint32 state = 77;
  for (int32 i = 0; i < wA * hA; ++i) {
    state = state * 1664525u + 1013904223u;
    image.yImage().data[i] = static_cast<uint8>(state >> 24);
    image.uvImage().data[i] = ebs_UV(static_cast<uint8>(state >> 16), static_cast<uint8>(state >> 8));
  }
  return image;
}

int32 channel(const eim_SegmLCByteImage& imageA, int32 xA, int32 yA, int32 cA) {
  int32 i = yA * imageA.width() + xA;
  return cA == 0 ? imageA.yImage().data[i] : cA == 1 ? imageA.uvImage().data[i].u : imageA.uvImage().data[i].v;
}

int32 pixel(const vcf_Image3C& imageA, int32 xA, int32 yA, int32 cA) {
  return imageA.dataE[3 * (yA * imageA.widthE + xA) + cA];
}

TEST_F(Image3CCreateTest, Refusals) {
  vcf_Image3C image;
  ebs_IntArr buf;
  eim_RGBByteImage rgb(4, 4);
  eim_SegmLCByteImage lc = source(4, 4);
  ets_IntRect rect(0, 0, 4, 4);
  const std::string head = "ert_Error void vcf_Image3C::create( .... ):\n";
  EXPECT_EQ(head + "unhandled color format", errorOf([&] { image.create(rgb, 0, 1, 0, 0, 0, rect, vcf_YRGB, buf); }));
  EXPECT_EQ(head + "unhandled image format", errorOf([&] { image.create(rgb, 0, 1, 0, 0, 0, rect, vcf_YUV0, buf); }));
  eim_SegmLCByteImage half(4, 4, 1, false);
  EXPECT_EQ(head + "eim_SegmLCByteImage::log2SizeRatio != 0",
            errorOf([&] { image.create(half, 0, 1, 0, 0, 0, rect, vcf_YUV0, buf); }));
  EXPECT_EQ(vcf_UNDEFINED_FORMAT, image.colorFormatE) << "nothing changed before the tests";
  for (float scale : {0.0f, -1.0f, std::nanf("")}) {
    EXPECT_NE("(no error)", errorOf([&] { image.create(lc, 0, scale, 0, 0, 0, rect, vcf_YUV0, buf); }));
  }
  // Scales so small that each side saturates int32 (three parts of it):
  // width x height x 3 overflowed int64 before the allocation bound.
  for (float scale : {1e-20f, 1e-9f}) {
    EXPECT_NE(std::string::npos, errorOf([&] { image.create(lc, 0, scale, 0, 0, 0, rect, vcf_YUV0, buf); })
                                     .find("Failed to allocate"))
        << scale;
  }
  // Pads of rectangles at the ends of int32 around a block that rounds to
  // no row (or column): the other side passed int32 while the image held no
  // pixel, and the width kept was cut to 32 bits (a negative one). Refused
  // as the allocation of that side, the image as it was.
  for (const ets_IntRect& r : {ets_IntRect(INT32_MIN, 0, INT32_MAX, 1), ets_IntRect(0, INT32_MIN, 1, INT32_MAX)}) {
    SCOPED_TRACE(testing::Message() << r.vecMin.x << ", " << r.vecMin.y);
    vcf_Image3C target;
    EXPECT_NE(std::string::npos, errorOf([&] { target.create(lc, 0, 1.1111112f, 0, 0, 0, r, vcf_YUV0, buf); })
                                     .find("Failed to allocate"));
    EXPECT_EQ(0, target.widthE);
    EXPECT_EQ(0, target.heightE);
  }
  // An infinite scale: 1 / s is 0, every pad and side 0, an empty image.
  for (const ets_IntRect& r : {rect, ets_IntRect(-20, -9, 30, 7)}) {
    ets_Float3DVec at;
    EXPECT_EQ("(no error)", errorOf([&] { at = image.create(lc, 0, INFINITY, 0, 0, 0, r, vcf_YUV0, buf); }));
    EXPECT_EQ(0, image.widthE);
    EXPECT_EQ(0, image.heightE);
    EXPECT_TRUE(std::isinf(at.z));
  }
}

TEST_F(Image3CCreateTest, ScaleOneCopiesTheRectangle) {
  eim_SegmLCByteImage lc = source(9, 7);
  vcf_Image3C image;
  ebs_IntArr buf;
  // Level 1: level pixel (i, j) stands for (100 + 2i, 50 + 2j).
  ets_Float3DVec corner = image.create(lc, 1, 2.0f, 100, 50, 0.5f, ets_IntRect(104, 52, 114, 62), vcf_YUV0, buf);
  EXPECT_EQ(vcf_YUV, image.colorFormatE);
  ASSERT_EQ(5, image.widthE);
  ASSERT_EQ(5, image.heightE);
  EXPECT_EQ(104.0f, corner.x);
  EXPECT_EQ(52.0f, corner.y);
  EXPECT_EQ(2.0f, corner.z);
  for (int32 y = 0; y < 5; ++y) {
    for (int32 x = 0; x < 5; ++x) {
      for (int32 c = 0; c < 3; ++c) ASSERT_EQ(channel(lc, 2 + x, 1 + y, c), pixel(image, x, y, c));
    }
  }
}

TEST_F(Image3CCreateTest, ScaleTwoAveragesBlocks) {
  eim_SegmLCByteImage lc = source(16, 12);
  vcf_Image3C image;
  ebs_IntArr buf;
  // Starts 10 pixels left of the image: 5 output pixels of border.
  ets_Float3DVec corner = image.create(lc, 0, 2.0f, 30, 0, 0.0f, ets_IntRect(20, 0, 46, 12), vcf_YUV0, buf);
  ASSERT_EQ(5 + 8, image.widthE);
  ASSERT_EQ(6, image.heightE);
  EXPECT_EQ(20.0f, corner.x);
  EXPECT_EQ(0.0f, corner.y);
  for (int32 y = 0; y < 6; ++y) {
    for (int32 x = 0; x < 5; ++x) ASSERT_EQ(128, pixel(image, x, y, 0)) << "fade 0 gives grey";
    for (int32 x = 0; x < 8; ++x) {
      for (int32 c = 0; c < 3; ++c) {
        double mean = (channel(lc, 2 * x, 2 * y, c) + channel(lc, 2 * x + 1, 2 * y, c) +
                       channel(lc, 2 * x, 2 * y + 1, c) + channel(lc, 2 * x + 1, 2 * y + 1, c)) / 4.0;
        ASSERT_NEAR(mean, pixel(image, 5 + x, y, c), 1.0) << x << "," << y << " channel " << c;
      }
    }
  }
}

TEST_F(Image3CCreateTest, BordersFadeFromTheEdge) {
  eim_SegmLCByteImage lc = source(6, 5);
  vcf_Image3C image;
  ebs_IntArr buf;
  image.create(lc, 0, 1.0f, 0, 0, 1.0f, ets_IntRect(-2, -1, 6, 5), vcf_YUV0, buf);
  ASSERT_EQ(8, image.widthE);
  ASSERT_EQ(6, image.heightE);
  // Fade 1: the row above repeats the edge row, blurred by the [1 0 1]/2
  // mean; its end columns copy; the columns left are made from it likewise.
  for (int32 c = 0; c < 3; ++c) {
    EXPECT_EQ(pixel(image, 2, 1, c), pixel(image, 2, 0, c));
    EXPECT_EQ(pixel(image, 7, 1, c), pixel(image, 7, 0, c));
    for (int32 x = 3; x < 7; ++x) {
      EXPECT_EQ((pixel(image, x - 1, 1, c) + pixel(image, x + 1, 1, c)) / 2, pixel(image, x, 0, c));
    }
    EXPECT_EQ((pixel(image, 2, 1, c) + pixel(image, 2, 3, c)) / 2, pixel(image, 1, 2, c));
    EXPECT_EQ(pixel(image, 1, 0, c), pixel(image, 0, 0, c));
  }
}

TEST_F(Image3CCreateTest, RectanglesMissingTheLevelGiveGrey) {
  eim_SegmLCByteImage lc = source(6, 5);
  vcf_Image3C image;
  ebs_IntArr buf;
  struct Case {
    ets_IntRect rect;
    int32 w, h;
    float x;
  } cases[] = {
      {ets_IntRect(-30, 0, -20, 4), 10, 4, -30.0f},  // wholly left: the pads once went negative
      {ets_IntRect(0, -9, 6, -2), 6, 7, 0.0f},      // wholly above
      {ets_IntRect(8, 0, 12, 5), 4, 5, 8.0f},       // wholly right
      {ets_IntRect(5, 0, 6, 5), 1, 5, 5.0f},        // a clip one pixel wide
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    ets_Float3DVec corner = image.create(lc, 0, 1.0f, 0, 0, 0.75f, c.rect, vcf_YUV0, buf);
    ASSERT_EQ(c.w, image.widthE);
    ASSERT_EQ(c.h, image.heightE);
    EXPECT_EQ(c.x, corner.x);
    for (int32 i = 0; i < image.dataE.size(); ++i) {
      if (c.w == 1) break;  // the one-pixel clip keeps its own pixels
      ASSERT_EQ(128, image.dataE[i]);
    }
  }
  EXPECT_NE("(no error)", errorOf([&] { image.fillBorder(-1, 0, 0, 0, 0.5f); }));
  EXPECT_NE("(no error)", errorOf([&] { image.fillBorder(3, 3, 0, 0, 0.5f); }));
}

// Levels, scales and rectangles across every edge: the reads stay inside
// the level (the sanitizers watch), the pixel array matches the sizes, and a
// uniform level stays uniform.
TEST_F(Image3CCreateTest, SweepStaysInsideTheSource) {
  eim_SegmLCByteImage lc = source(13, 11);
  eim_SegmLCByteImage flat(13, 11, 0, false);
  flat.fill(77, ebs_UV(90, 200));
  vcf_Image3C image;
  ebs_IntArr buf;
  for (int32 level = 0; level <= 2; ++level) {
    for (float scale : {0.5f, 0.7f, 1.0f, 1.5f, 3.3f, 6.0f}) {
      for (int32 x1 : {-20, -3, 0, 9, 30}) {
        for (int32 y1 : {-9, 0, 7}) {
          SCOPED_TRACE(testing::Message() << level << " " << scale << " " << x1 << "," << y1);
          ets_IntRect rect(x1 << level, y1 << level, (x1 + 17) << level, (y1 + 13) << level);
          image.create(lc, level, scale, 0, 0, 0.5f, rect, vcf_YUV0, buf);
          ASSERT_EQ(3 * image.widthE * image.heightE, image.dataE.size());
          image.create(flat, level, scale, 0, 0, 1.0f, rect, vcf_YUV0, buf);
          // Fade 1 repeats a uniform block exactly; only a block thinner
          // than 2 pixels (or none) leaves grey.
          for (int32 i = 0; i < image.dataE.size(); i += 3) {
            bool grey = image.dataE[i] == 128 && image.dataE[i + 1] == 128 && image.dataE[i + 2] == 128;
            // Fractional scales weigh a block by 16.16 shares: within 1.
            bool block = std::abs(image.dataE[i] - 77) <= 1 && std::abs(image.dataE[i + 1] - 90) <= 1 &&
                         std::abs(image.dataE[i + 2] - 200) <= 1;
            ASSERT_TRUE(grey || block) << i << ": " << int(image.dataE[i]) << " " << int(image.dataE[i + 1]) << " "
                                       << int(image.dataE[i + 2]);
          }
        }
      }
    }
  }
}

// A level whose plane lies in the tile's pixels or in the working buffer
// (a plane borrowing their block) is resampled as it was before the tile
// was made. Unmended, the tile and the working sums overwrote the plane
// while still to be read (and a resize to a larger block freed it first).
TEST_F(Image3CCreateTest, PlanesInTheArraysItFills) {
  const eim_SegmLCByteImage lc = source(16, 12);
  const ets_IntRect rect(0, 0, 16, 12);
  const struct {
    const char* name;
    float scale;
    bool uv, inBuf;
  } cases[] = {
      {"bilinear, luminance in the tile", 0.75f, false, false},
      {"bilinear, chrominance in the tile", 0.75f, true, false},
      {"bilinear, luminance in the buffer", 0.75f, false, true},
      {"bilinear, chrominance in the buffer", 0.75f, true, true},
      {"area average, luminance in the buffer", 2.5f, false, true},
      {"area average, chrominance in the buffer", 2.5f, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vcf_Image3C expected, image;
    ebs_IntArr expectedBuf, buf;
    expected.create(lc, 0, c.scale, 0, 0, 0.5f, rect, vcf_YUV0, expectedBuf);
    image.create(lc, 0, c.scale, 0, 0, 0.5f, rect, vcf_YUV0, buf);  // both arrays at their size
    eim_SegmLCByteImage view(lc);
    void* block = c.inBuf ? static_cast<void*>(buf.data) : static_cast<void*>(image.dataE.data);
    auto borrow = [&](auto& storeA) {
      const int32 bytes = storeA.size() * static_cast<int32>(sizeof(*storeA.data));
      ASSERT_LE(bytes, c.inBuf ? 4 * buf.size() : image.dataE.size());
      const int32 count = storeA.size();
      std::memcpy(block, storeA.data, static_cast<size_t>(bytes));
      storeA.free();
      storeA.data = static_cast<decltype(storeA.data)>(block);
      storeA.sizeE = storeA.allocatedSize = count;
      storeA.ownData = false;
    };
    if (c.uv) {
      borrow(static_cast<ert_TmplArr<ebs_UV>&>(view.uvImage()));
    } else {
      borrow(static_cast<ert_TmplArr<uint8>&>(view.yImage()));
    }
    image.create(view, 0, c.scale, 0, 0, 0.5f, rect, vcf_YUV0, buf);
    EXPECT_EQ(expected.widthE, image.widthE);
    EXPECT_TRUE(expected.dataE == image.dataE);
  }
}

TEST_F(Image3CCreateTest, RepeatedTilesAllocateNothing) {
  const eim_SegmLCByteImage lc = source(40, 30);
  vcf_Image3C image;
  ebs_IntArr buf;
  // Area average, padded bilinear and plain bilinear tiles: once a round
  // has grown the buffers, the next allocates nothing.
  auto tiles = [&] {
    image.create(lc, 0, 2.5f, 0, 0, 0.5f, ets_IntRect(0, 0, 40, 30), vcf_YUV0, buf);
    image.create(lc, 1, 1.0f, 0, 0, 0.5f, ets_IntRect(-6, -4, 30, 20), vcf_YUV0, buf);
    image.create(lc, 0, 0.75f, 0, 0, 0.0f, ets_IntRect(4, 2, 34, 26), vcf_YUV0, buf);
  };
  tiles();
  tiles();
  const long before = g_allocations.load();
  tiles();
  EXPECT_EQ(0, g_allocations.load() - before);
}

}  // namespace

// Counted for the test of repeated tiles; everything else is unaffected.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t sizeA) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(sizeA == 0 ? 1 : sizeA)) return p;
  throw std::bad_alloc();
}
void operator delete(void* pA) noexcept { std::free(pA); }
void operator delete(void* pA, std::size_t) noexcept { std::free(pA); }
