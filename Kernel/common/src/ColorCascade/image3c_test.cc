// The three-channel colour image: assignment from colour and luminance-
// chrominance images, the integral images against sums of the pixels, the
// refusals of images whose pixel array does not cover their sizes, pixels
// borrowed from the arrays the sums go to, saving as a
// luminance-chrominance image, and the stored form kept as stored.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/ColorCascade/colorcascadelib.h"
#include "Kernel/common/src/ColorCascade/image3c.h"
#include "Kernel/common/src/ColorCascade/patch.h"
#include "Kernel/common/src/ColorCascade/patchbuf.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"

namespace {

using fa_test::errorOf;
using fa_test::formOf;

class Image3CTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { vcf_init(); }
};

vcf_Image3C randomImage(int32 wA, int32 hA, uint32 seedA) {
  vcf_Image3C image;
  image.widthE = wA;
  image.heightE = hA;
  for (int32 i = 0; i < 3 * wA * hA; ++i) {
    seedA = seedA * 1664525u + 1013904223u;
    image.dataE.pushBack(static_cast<uint8>(seedA >> 24));
  }
  return image;
}

TEST_F(Image3CTest, AssignmentFromImages) {
  eim_RGBByteImage rgb(2, 1);
  rgb.row(0)[0] = ebs_RGB(1, 2, 3);
  rgb.row(0)[1] = ebs_RGB(250, 251, 252);
  vcf_Image3C image;
  image.colorFormatE = 7;
  image = static_cast<const ebs_Object&>(rgb);
  EXPECT_EQ(2, image.widthE);
  EXPECT_EQ(1, image.heightE);
  EXPECT_EQ(std::string("\x01\x02\x03\xfa\xfb\xfc"), std::string(image.dataE.data, image.dataE.data + 6));
  EXPECT_EQ(7, image.colorFormatE) << "the format is left as it was";

  eim_SegmLCByteImage lc(2, 2, 0, false);
  for (int32 i = 0; i < 4; ++i) {
    lc.yImage().data[i] = static_cast<uint8>(10 + i);
    lc.uvImage().data[i] = ebs_UV(static_cast<uint8>(100 + i), static_cast<uint8>(200 + i));
  }
  image = static_cast<const ebs_Object&>(lc);
  EXPECT_EQ(2, image.heightE);
  ASSERT_EQ(12, image.dataE.size());
  EXPECT_EQ(13, image.dataE[9]);
  EXPECT_EQ(103, image.dataE[10]);
  EXPECT_EQ(203, image.dataE[11]);

  // A subsampled chroma plane is refused before anything changes.
  eim_SegmLCByteImage half(4, 4, 1, false);
  EXPECT_EQ("ert_Error ebs_Object& vcf_Image3C::operator=( const ebs_Object& objectA ):\n"
            "eim_SegmLCByteImage::log2SizeRatio != 0",
            errorOf([&] { image = static_cast<const ebs_Object&>(half); }));
  EXPECT_EQ(2, image.widthE);
  EXPECT_EQ(12, image.dataE.size());
  eim_IntImage other(1, 1);
  EXPECT_EQ("ert_Error ebs_Object& vcf_Image3C::operator=( const ebs_Object& objectA ):\n"
            "cannot convert class 'eim_IntImage&' into 'vcf_Image3C&'",
            errorOf([&] { image = static_cast<const ebs_Object&>(other); }));
  // Equality is by class; clear keeps the pixels, free drops them.
  EXPECT_TRUE(image == static_cast<const ebs_Object&>(vcf_Image3C()));
  image.clear();
  EXPECT_EQ(vcf_UNDEFINED_FORMAT, image.colorFormatE);
  EXPECT_EQ(12, image.dataE.size());
  image.colorFormatE = vcf_YUV;
  image.free();
  EXPECT_EQ(0, image.dataE.size());
  EXPECT_EQ(vcf_YUV, image.colorFormatE);
}

// Every box of the integral images, through a patch over them, equals the
// sum of the pixels it covers; both outputs hold the same cells.
TEST_F(Image3CTest, IntegralImagesSumThePixels) {
  const int32 w = 6, h = 4;
  vcf_Image3C image = randomImage(w, h, 99);
  eim_IntImage lin, sqr;
  image.integralImages(lin, sqr);
  ASSERT_EQ(4 * (w + 1), lin.width());
  ASSERT_EQ(h + 1, sqr.height());
  vcf_Patch patch;
  vcf_PatchBuf buf;
  image.toPatch(patch, buf);
  EXPECT_EQ(w, patch.widthE);
  EXPECT_EQ(h, patch.imgHeightE);
  EXPECT_EQ(4 * (w + 1), patch.intWidthE);
  ASSERT_EQ(lin.size(), buf.linE.size());
  EXPECT_EQ(0, std::memcmp(lin.data, buf.linE.data, 4 * lin.size()));
  EXPECT_EQ(0, std::memcmp(sqr.data, buf.sqrE.data, 4 * sqr.size()));
  for (int32 x = 0; x < w; ++x) {
    for (int32 y = 0; y < h; ++y) {
      for (int32 bw = 1; x + bw <= w; ++bw) {
        for (int32 bh = 1; y + bh <= h; ++bh) {
          for (int32 c = 0; c < 3; ++c) {
            uint32 s = 0, q = 0;
            for (int32 yy = y; yy < y + bh; ++yy) {
              for (int32 xx = x; xx < x + bw; ++xx) {
                uint32 v = image.dataE[3 * (yy * w + xx) + c];
                s += v;
                q += v * v;
              }
            }
            ASSERT_EQ(s, patch.linSum(x, y, bw, bh, c));
            ASSERT_EQ(q, patch.sqrSum(x, y, bw, bh, c));
          }
          ASSERT_EQ(0u, patch.linSum(x, y, bw, bh, 3));
        }
      }
    }
  }
  vcf_Image3C empty;
  empty.integralImages(lin, sqr);
  EXPECT_EQ(4, lin.width());
  EXPECT_EQ(1, lin.height());
  for (int32 i = 0; i < 4; ++i) EXPECT_EQ(0, lin.data[i] | sqr.data[i]);
}

// Pixels that lie in the arrays an operation fills (an image whose pixels
// borrow their block) are read as they were before the filling began.
// Unmended, the sums or the interleaved pixels overwrote them while still
// to be read (and a resize to a larger block freed them first).
TEST_F(Image3CTest, PixelsInTheArraysTheyFill) {
  const vcf_Image3C image = randomImage(4, 3, 5);
  eim_RGBByteImage rgb(4, 3);
  eim_SegmLCByteImage lc(4, 3, 0, false);
  for (int32 i = 0; i < 12; ++i) {
    rgb.data[i] = ebs_RGB(image.dataE[3 * i], image.dataE[3 * i + 1], image.dataE[3 * i + 2]);
    lc.yImage().data[i] = image.dataE[3 * i];
    lc.uvImage().data[i] = ebs_UV(image.dataE[3 * i + 1], image.dataE[3 * i + 2]);
  }
  vcf_Patch patch;
  vcf_PatchBuf expected, expectedYrgb;
  image.toPatch(patch, expected);
  patch.create(rgb, vcf_YRGB, expectedYrgb);
  // Every row fills arrays already of the right size (no new block): the
  // pixels are copied to the start of blockA and borrowed from there.
  auto borrowing = [](auto& storeA, void* blockA, const void* pixelsA, int32 bytesA) {
    std::memcpy(blockA, pixelsA, static_cast<size_t>(bytesA));
    storeA.free();
    storeA.data = static_cast<decltype(storeA.data)>(blockA);
    storeA.sizeE = bytesA / static_cast<int32>(sizeof(*storeA.data));
    storeA.allocatedSize = storeA.sizeE;
    storeA.ownData = false;
  };
  // True when the sums into a copy of expectedA's buffer equal expectedA's.
  auto intoBuf = [&](const vcf_PatchBuf& expectedA, const std::function<void(vcf_PatchBuf&)>& fillA) {
    vcf_PatchBuf buf = expectedA;
    fillA(buf);
    return buf.linE == expectedA.linE && buf.sqrE == expectedA.sqrE;
  };
  auto createFrom = [&](bool sqrA) {
    return intoBuf(expectedYrgb, [&](vcf_PatchBuf& bufA) {
      eim_RGBByteImage view;
      borrowing(static_cast<ert_TmplArr<ebs_RGB>&>(view), (sqrA ? bufA.sqrE : bufA.linE).data, rgb.data, 36);
      view.widthE = 4;
      view.heightE = 3;
      patch.create(view, vcf_YRGB, bufA);
    });
  };
  auto toPatchFrom = [&](bool sqrA) {
    return intoBuf(expected, [&](vcf_PatchBuf& bufA) {
      vcf_Image3C view;
      borrowing(view.dataE, (sqrA ? bufA.sqrE : bufA.linE).data, image.dataE.data, 36);
      view.widthE = 4;
      view.heightE = 3;
      view.toPatch(patch, bufA);
    });
  };
  auto integralFrom = [&](bool sqrA) {
    eim_IntImage lin(20, 4), sqr(20, 4);
    vcf_Image3C view;
    borrowing(view.dataE, (sqrA ? sqr : lin).data, image.dataE.data, 36);
    view.widthE = 4;
    view.heightE = 3;
    view.integralImages(lin, sqr);
    return std::memcmp(lin.data, expected.linE.data, 320) == 0 && std::memcmp(sqr.data, expected.sqrE.data, 320) == 0;
  };
  // A luminance-chrominance image with one plane in the target's pixels.
  auto assignedFrom = [&](bool uvA) {
    vcf_Image3C target = image;
    eim_SegmLCByteImage view(lc);
    if (uvA) {
      borrowing(static_cast<ert_TmplArr<ebs_UV>&>(view.uvImage()), target.dataE.data, lc.uvImage().data, 24);
    } else {
      borrowing(static_cast<ert_TmplArr<uint8>&>(view.yImage()), target.dataE.data, lc.yImage().data, 12);
    }
    target = static_cast<const ebs_Object&>(view);
    return target.dataE == image.dataE;
  };
  const struct {
    const char* name;
    std::function<bool()> holds;
  } cases[] = {
      {"vcf_Patch::create, pixels in lin", [&] { return createFrom(false); }},
      {"vcf_Patch::create, pixels in sqr", [&] { return createFrom(true); }},
      {"vcf_Image3C::toPatch, pixels in lin", [&] { return toPatchFrom(false); }},
      {"vcf_Image3C::toPatch, pixels in sqr", [&] { return toPatchFrom(true); }},
      {"vcf_Image3C::integralImages, pixels in lin", [&] { return integralFrom(false); }},
      {"vcf_Image3C::integralImages, pixels in sqr", [&] { return integralFrom(true); }},
      {"vcf_Image3C = eim_SegmLCByteImage, luminance in the target", [&] { return assignedFrom(false); }},
      {"vcf_Image3C = eim_SegmLCByteImage, chrominance in the target", [&] { return assignedFrom(true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.holds());
  }
}

TEST_F(Image3CTest, PixelArrayMustCoverTheSizes) {
  vcf_Image3C image = randomImage(3, 2, 1);
  image.heightE = 3;  // as a stored image may claim
  ert_TmplArr<uint8> bytes;
  image.writeToByteArr(bytes, esm_IO_BINARY);
  vcf_Image3C read;
  read.readFromByteArr(bytes, esm_IO_BINARY);
  EXPECT_EQ(3, read.heightE);
  EXPECT_EQ(18, read.dataE.size()) << "read keeps what was stored";
  eim_IntImage lin, sqr;
  vcf_Patch patch;
  vcf_PatchBuf buf;
  const std::string holds = ":\nimage of 3 x 3 pixels holds 18 bytes";
  EXPECT_NE(std::string::npos, errorOf([&] { read.integralImages(lin, sqr); }).find(holds));
  EXPECT_NE(std::string::npos, errorOf([&] { read.toPatch(patch, buf); }).find(holds));
  EXPECT_NE(std::string::npos, errorOf([&] { read.saveAsSegmLCImage("/nonexistent/x", esm_IO_BINARY); }).find(holds));
  read.widthE = -1;
  read.heightE = 2;
  EXPECT_NE(std::string::npos, errorOf([&] { read.toPatch(patch, buf); }).find("image of -1 x 2"));
  EXPECT_EQ(nullptr, patch.linE);
}

// An image without pixels has integral images its other side sizes alone: a
// stored image of no rows 2^24 wide built 256 MiB of zeros. Such a side is
// held to 65536, read from both stored forms as stored.
TEST_F(Image3CTest, IntegralImagesOfAnImageWithoutPixelsAreBounded) {
  const struct {
    int32 width, height;
    bool built;
  } cases[] = {
      {65536, 0, true}, {0, 65536, true}, {65537, 0, false}, {0, 65537, false}, {1 << 24, 0, false}, {0, INT32_MAX, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      vcf_Image3C image;
      image.widthE = c.width;
      image.heightE = c.height;
      ert_TmplArr<uint8> bytes;
      image.writeToByteArr(bytes, type);
      vcf_Image3C read;
      read.readFromByteArr(bytes, type);
      ASSERT_EQ(c.width, read.widthE);
      eim_IntImage lin, sqr;
      vcf_Patch patch;
      vcf_PatchBuf buf;
      const std::string beyond = ":\nimage of " + std::to_string(c.width) + " x " + std::to_string(c.height) +
                                 " pixels has an extent without pixels beyond 65536";
      const std::string integral = errorOf([&] { read.integralImages(lin, sqr); });
      const std::string patched = errorOf([&] { read.toPatch(patch, buf); });
      if (c.built) {
        EXPECT_EQ("(no error)", integral);
        EXPECT_EQ("(no error)", patched);
        EXPECT_EQ(4 * (c.width + 1), lin.width());
        EXPECT_EQ(c.height + 1, lin.height());
      } else {
        EXPECT_NE(std::string::npos, integral.find(beyond)) << integral;
        EXPECT_NE(std::string::npos, patched.find(beyond)) << patched;
        EXPECT_EQ(0, lin.width());
        EXPECT_EQ(nullptr, patch.linE);
      }
    }
  }
}

TEST_F(Image3CTest, SavedAsLuminanceChrominance) {
  vcf_Image3C image = randomImage(3, 2, 5);
  std::string file = testing::TempDir() + "image3c_" + std::to_string(getpid()) + ".bin";
  image.saveAsSegmLCImage(file.c_str(), esm_IO_BINARY);
  eim_SegmLCByteImage back;
  back.load(file.c_str());
  std::remove(file.c_str());
  ASSERT_EQ(3, back.width());
  ASSERT_EQ(2, back.height());
  EXPECT_EQ(0, back.log2SizeRatio());
  vcf_Image3C again;
  again = static_cast<const ebs_Object&>(back);
  EXPECT_TRUE(again.dataE == image.dataE);
}

TEST_F(Image3CTest, StoredForm) {
  vcf_Image3C image = randomImage(1, 1, 3);
  image.dataE[0] = 1;
  image.dataE[1] = 2;
  image.dataE[2] = 3;
  EXPECT_EQ("vcf_Image3C 1.00\nwidth =  1\nheight = 1\ndata =   " + formOf(image.dataE) +
                "\ncolor format = 1000\n",
            formOf(image));
}

}  // namespace
