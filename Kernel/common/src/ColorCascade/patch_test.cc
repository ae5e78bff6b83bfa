// The colour patch: integral images of both colour formats (the worked
// pixels, gray pixels, every box of a random image against sums of the
// pixels' own channel values), its refusals, its inverse deviation, and the
// stored form that carries no pointers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/ColorCascade/colorcascadelib.h"
#include "Kernel/common/src/ColorCascade/patch.h"
#include "Kernel/common/src/ColorCascade/patchbuf.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/image.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"

namespace {

using fa_test::errorOf;
using fa_test::formOf;

class ColorPatchTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { vcf_init(); }
};

eim_RGBByteImage picture(int32 wA, int32 hA, std::initializer_list<ebs_RGB> pixelsA) {
  eim_RGBByteImage image(wA, hA);
  int32 i = 0;
  for (const ebs_RGB& p : pixelsA) image.row(i / wA)[i % wA] = p, ++i;
  return image;
}

// The four channels of corner (cxA, cyA) of a buffer built for an image wA
// pixels wide.
std::vector<int32> corner(const ebs_IntArr& arrA, int32 wA, int32 cxA, int32 cyA) {
  int32 at = cyA * 4 * (wA + 1) + 4 * cxA;
  return {arrA[at], arrA[at + 1], arrA[at + 2], arrA[at + 3]};
}

TEST_F(ColorPatchTest, WorkedPixelsInBothFormats) {
  eim_RGBByteImage image = picture(2, 1, {ebs_RGB(255, 0, 0), ebs_RGB(0, 0, 255)});
  vcf_PatchBuf buf;
  vcf_Patch patch;
  patch.xE = 7;
  patch.create(image, vcf_YRGB, buf);
  EXPECT_EQ("vcf_Patch 1.00\nwidth =     2\nheight =    1\nimg width = 2\nimg height = 1\nint width = 12\n"
            "x =         0\ny =         0\n",
            formOf(patch));
  ASSERT_EQ(24, buf.linE.size());
  ASSERT_EQ(24, buf.sqrE.size());
  EXPECT_EQ(buf.linE.data, patch.linE);
  EXPECT_EQ(buf.sqrE.data, patch.sqrE);
  for (int32 cx = 0; cx < 3; ++cx) EXPECT_EQ(std::vector<int32>(4, 0), corner(buf.linE, 2, cx, 0));
  EXPECT_EQ((std::vector<int32>{0, 0, 0, 0}), corner(buf.linE, 2, 0, 1));
  EXPECT_EQ((std::vector<int32>{76, 255, 0, 0}), corner(buf.linE, 2, 1, 1));
  EXPECT_EQ((std::vector<int32>{105, 255, 0, 255}), corner(buf.linE, 2, 2, 1));
  EXPECT_EQ((std::vector<int32>{6617, 65025, 0, 65025}), corner(buf.sqrE, 2, 2, 1));

  patch.create(image, vcf_YUV0, buf);
  // V of pure red is 285 before it is limited to 255.
  EXPECT_EQ((std::vector<int32>{76, 91, 255, 0}), corner(buf.linE, 2, 1, 1));
  EXPECT_EQ((std::vector<int32>{105, 330, 357, 0}), corner(buf.linE, 2, 2, 1));
  EXPECT_EQ((std::vector<int32>{29 * 29 + 76 * 76, 239 * 239 + 91 * 91, 102 * 102 + 255 * 255, 0}),
            corner(buf.sqrE, 2, 2, 1));
}

TEST_F(ColorPatchTest, GrayIsNeutralChroma) {
  eim_RGBByteImage image(256, 1);
  for (int32 v = 0; v < 256; ++v) image.row(0)[v] = ebs_RGB(v, v, v);
  vcf_PatchBuf buf;
  vcf_Patch patch;
  patch.create(image, vcf_YUV0, buf);
  for (int32 v = 0; v < 256; ++v) {
    SCOPED_TRACE(v);
    EXPECT_EQ(v, static_cast<int32>(patch.linSum(v, 0, 1, 1, 0)));
    EXPECT_EQ(128u, patch.linSum(v, 0, 1, 1, 1));
    EXPECT_EQ(128u, patch.linSum(v, 0, 1, 1, 2));
    EXPECT_EQ(0u, patch.linSum(v, 0, 1, 1, 3));
    EXPECT_EQ(static_cast<uint32>(v * v), patch.sqrSum(v, 0, 1, 1, 0));
  }
}

// Every box of a random image equals the sum of its pixels' channel values
// (each read from the patch's own 1x1 box), in both buffers and formats;
// then the same image shifted into a larger buffer by moving the window.
TEST_F(ColorPatchTest, EveryBoxSumsItsPixels) {
  const int32 w = 7, h = 5;
  eim_RGBByteImage image(w, h);
  uint32 state = 12345;
  for (int32 y = 0; y < h; ++y) {
    for (int32 x = 0; x < w; ++x) {
      state = state * 1664525u + 1013904223u;
      image.row(y)[x] = ebs_RGB(state >> 24, (state >> 16) & 0xff, (state >> 8) & 0xff);
    }
  }
  for (vcf_ColorFormat format : {vcf_YRGB, vcf_YUV0}) {
    SCOPED_TRACE(format);
    vcf_PatchBuf buf;
    vcf_Patch patch;
    patch.create(image, format, buf);
    for (int32 c = 0; c < 4; ++c) {
      for (int32 y = 0; y < h; ++y) {
        for (int32 x = 0; x < w; ++x) {
          for (int32 bh = 1; y + bh <= h; ++bh) {
            for (int32 bw = 1; x + bw <= w; ++bw) {
              uint32 lin = 0, sqr = 0;
              for (int32 yy = y; yy < y + bh; ++yy) {
                for (int32 xx = x; xx < x + bw; ++xx) {
                  uint32 v = patch.linSum(xx, yy, 1, 1, c);
                  ASSERT_EQ(v * v, patch.sqrSum(xx, yy, 1, 1, c));
                  lin += v;
                  sqr += v * v;
                }
              }
              ASSERT_EQ(lin, patch.linSum(x, y, bw, bh, c)) << x << "," << y << " " << bw << "x" << bh;
              ASSERT_EQ(sqr, patch.sqrSum(x, y, bw, bh, c));
            }
          }
        }
      }
    }
    // A window moved to (2, 1) reads the same boxes relative to itself.
    vcf_Patch moved(patch);
    moved.xE = 2;
    moved.yE = 1;
    moved.widthE = moved.heightE = 3;
    moved.linE = patch.linE + 1 * patch.intWidthE + 4 * 2;
    moved.sqrE = patch.sqrE + 1 * patch.intWidthE + 4 * 2;
    EXPECT_EQ(patch.linSum(2, 1, 3, 3, 2), moved.linSum(0, 0, 3, 3, 2));
    EXPECT_EQ(patch.sqrSum(3, 2, 2, 2, 0), moved.sqrSum(1, 1, 2, 2, 0));
  }
}

// An image that reports sides of INT32_MAX (its pixels are never read).
class HugeImage : public eim_Image {
 public:
  const ebs_ClassId& classId() const override { return eim_classIdOf(eim_CID_ByteImage); }
  void free() override {}
  int32 width() const override { return INT32_MAX; }
  int32 height() const override { return INT32_MAX; }
  bool ownData() const override { return false; }
  bool fitMemory() const override { return false; }
  int32 allocatedSize() const override { return 0; }
  int32 size() const override { return 0; }
  eim_ImageType imageType() const override { return eim_BYTE_IMAGE; }
  void size(int32, int32) override {}
  void fitMemory(bool) override {}
};

TEST_F(ColorPatchTest, Refusals) {
  vcf_PatchBuf buf;
  vcf_Patch patch;
  // 4 x (w + 1) x (h + 1) overflowed int64: refused by the allocation bound.
  EXPECT_NE(std::string::npos, errorOf([&] { patch.create(HugeImage(), vcf_YRGB, buf); }).find("Failed to allocate"));
  eim_ByteImage gray(3, 2);
  EXPECT_EQ("ert_Error void vcf_Patch::create( const eim_Image& patchA, vcf_ColorFormat formatA, vcf_PatchBuf& "
            "bufA ):\nunsupported image type eim_ByteImage",
            errorOf([&] { patch.create(gray, vcf_YRGB, buf); }));
  // The sizes and the arrays have changed, the position not; the pointers
  // are dropped (they pointed into what the arrays may have released).
  EXPECT_EQ(3, patch.widthE);
  EXPECT_EQ(2, patch.imgHeightE);
  EXPECT_EQ(48, buf.linE.size());
  EXPECT_EQ(nullptr, patch.linE);
  eim_RGBByteImage image(2, 2);
  for (vcf_ColorFormat bad : {static_cast<vcf_ColorFormat>(2), vcf_YUV, vcf_UNDEFINED_FORMAT}) {
    EXPECT_EQ("ert_Error void vcf_Patch::create( const eim_Image& patchA, vcf_ColorFormat formatA, vcf_PatchBuf& "
              "bufA ):\nunsupported destination format '" + std::to_string(bad) + "'",
              errorOf([&] { patch.create(image, bad, buf); }));
  }
  // A read patch points nowhere; what needs its sums refuses it.
  patch.create(image, vcf_YRGB, buf);
  ert_TmplArr<uint8> bytes;
  patch.writeToByteArr(bytes, esm_IO_BINARY);
  patch.readFromByteArr(bytes, esm_IO_BINARY);
  EXPECT_EQ(nullptr, patch.linE);
  EXPECT_EQ(nullptr, patch.sqrE);
  EXPECT_EQ(12, patch.intWidthE);
  EXPECT_NE(std::string::npos, errorOf([&] { patch.invDev(0); }).find("no integral images"));
  // Probes that read past the sums run in a child, one for each kind: a
  // channel outside 0 to 3 read corners beside the window's (before the
  // buffer or past its end); a read that failed after the window grew kept
  // the pointers into the sums of the smaller window before it, and a create
  // refused after the buffers grew kept them into the block they released.
  patch.create(image, vcf_YRGB, buf);
  EXPECT_EXIT(
      {
        bool refused = true;
        for (int32 channel : {4, -1, INT32_MIN, INT32_MAX}) {
          refused = refused && errorOf([&] { patch.invDev(channel); })
                                       .find("channel " + std::to_string(channel) + " is not 0 to 3") != std::string::npos;
        }
        exit(refused ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        errorOf([&] { patch.readFromString("vcf_Patch 1.00\nwidth = 1000\nheight = 1000\nimg width = 1000\n"); });
        const bool readLeftNone = errorOf([&] { patch.invDev(0); }).find("no integral images") != std::string::npos;
        patch.create(image, vcf_YRGB, buf);
        errorOf([&] { patch.create(eim_ByteImage(30, 30), vcf_YRGB, buf); });
        const bool createLeftNone = errorOf([&] { patch.invDev(0); }).find("no integral images") != std::string::npos;
        exit(readLeftNone && createLeftNone ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(ColorPatchTest, InvDevAndBorderDistance) {
  // Red channel 0 and 2 (YRGB channel 1): n 2, S 2, Q 4, v 4, result 1.
  eim_RGBByteImage image = picture(2, 1, {ebs_RGB(0, 9, 9), ebs_RGB(2, 9, 9)});
  vcf_PatchBuf buf;
  vcf_Patch patch;
  patch.create(image, vcf_YRGB, buf);
  EXPECT_EQ(1.0f, patch.invDev(1));
  EXPECT_EQ(0.0f, patch.invDev(2)) << "constant channel";
  patch.xE = 3;
  patch.yE = 10;
  patch.imgWidthE = 20;
  patch.imgHeightE = 12;
  EXPECT_EQ(1, patch.borderDistance());
  // Stored sizes and positions at the int32 ends: the distance in 64 bits,
  // held at INT32_MIN below it (img width - 1 - x overflowed).
  const struct {
    int32 x, y, imgWidth, imgHeight, distance;
  } kEnds[] = {
      {0, 0, INT32_MIN, 12, INT32_MIN},
      {INT32_MAX, 0, -1, 12, INT32_MIN},
      {-5, 0, INT32_MAX, 12, -5},
      {0, INT32_MIN, 20, INT32_MAX, INT32_MIN},
  };
  for (const auto& c : kEnds) {
    vcf_Patch ends;
    ends.xE = c.x;
    ends.yE = c.y;
    ends.imgWidthE = c.imgWidth;
    ends.imgHeightE = c.imgHeight;
    EXPECT_EQ(c.distance, ends.borderDistance()) << c.x << " " << c.imgWidth;
  }
  patch.free();
  EXPECT_EQ(3, patch.xE);
  EXPECT_EQ(buf.linE.data, patch.linE);
}

}  // namespace
