// eim_RGBByteImage: the 24-bit colour image (class 0x4013, image type 6),
// where colour picture files, luminance-chrominance images and pre-images
// meet. Every pixel is an ebs_RGB (bytes r, g, b), row-major with stride =
// width; callers read and write the pixel buffer directly. Pixel arithmetic
// saturates per channel at 0 and 255. It converts from gray, colour and
// luminance-chrominance images (eim_yuvToRgb) and pre-images, exchanges pixels with
// bitmaps in all six pixel types, pastes sections with edge repetition,
// rescales by halving passes and a bilinear pass through a work image it
// keeps, and warps by an affine transform with edge-clamped bilinear
// samples. Streams: its text and binary forms (version 1.00) and picture
// files through a colour bitmap; readers check sizes against the data before
// allocating. Equality compares pixels. Also the counted pointer
// eim_RGBByteImagePtr. One thread at a time.
#ifndef KERNEL_COMMON_SRC_IMAGE_RGBBYTEIMAGE_H_
#define KERNEL_COMMON_SRC_IMAGE_RGBBYTEIMAGE_H_

#include "Kernel/common/src/Image/byteimage.h"

class eim_SegmLCByteImage;
class eim_UVByteImage;

// The colour of a luminance byte and a chrominance pair, in 16.16 fixed
// point: u = U − 128 and v = V − 128; R = (Y·65536 + 32768 + 74442 v) >> 16,
// G = (… − 25947 u − 37899 v) >> 16, B = (… + 133770 u) >> 16, each clamped
// to 0 … 255. The one rule for every conversion from luminance and
// chrominance to colour.
class eim_YuvTerms {
 public:
  // The chrominance terms of one pair, shared by every pixel it colours.
  eim_YuvTerms(uint8 uA, uint8 vA)
      : redE(74442 * (vA - 128)), greenE(-25947 * (uA - 128) - 37899 * (vA - 128)), blueE(133770 * (uA - 128)) {}

  ebs_RGB rgb(uint8 yA) const {
    int32 base = yA * 65536 + 32768;
    return ebs_RGB(channel(base + redE), channel(base + greenE), channel(base + blueE));
  }

 private:
  static uint8 channel(int32 valueA) {
    int32 c = valueA >> 16;
    return static_cast<uint8>(c <= 0 ? 0 : c > 255 ? 255 : c);
  }

  int32 redE;
  int32 greenE;
  int32 blueE;
};

inline ebs_RGB eim_yuvToRgb(uint8 yA, uint8 uA, uint8 vA) { return eim_YuvTerms(uA, vA).rgb(yA); }

// The value a channel selector (ebs_ColorType) picks from a colour pixel: 1
// blue, 2 green, 3 red, 4 the luminance; any other selector picks nothing.
class eim_ChannelPick {
 public:
  explicit eim_ChannelPick(int32 selectorA) : selectorE(selectorA) {}
  bool valid() const { return selectorE >= ebs_COLOR_BLUE && selectorE <= ebs_COLOR_GRAY; }
  uint8 operator()(const ebs_RGB& pA) const {
    switch (selectorE) {
      case ebs_COLOR_BLUE: return pA.b;
      case ebs_COLOR_GREEN: return pA.g;
      case ebs_COLOR_RED: return pA.r;
      default: return eim_luminance(pA.r, pA.g, pA.b);
    }
  }

 private:
  int32 selectorE;
};

class eim_RGBByteImage : public eim_PixelImage<ebs_RGB> {
 public:
  eim_RGBByteImage() {}
  eim_RGBByteImage(int32 widthA, int32 heightA);
  eim_RGBByteImage(int32 widthA, int32 heightA, bool fitMemoryA);
  explicit eim_RGBByteImage(const eim_Image& imageA) { operator=(imageA); }
  explicit eim_RGBByteImage(const ebs_Object& objectA) { operator=(objectA); }
  eim_RGBByteImage(const eim_RGBByteImage& imageA) : ert_RefCounted(), eim_PixelImage<ebs_RGB>(imageA) {
    operator=(static_cast<const eim_Image&>(imageA));
  }
  ~eim_RGBByteImage() override {}

  eim_RGBByteImage& operator=(const eim_RGBByteImage& imageA) {
    operator=(static_cast<const eim_Image&>(imageA));
    return *this;
  }
  // Images through the image assignment, pre-images through
  // getRGBByteImage, bitmap objects through their bitmap; anything else is
  // refused.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  // Colour images are copied, gray ones replicated into the three channels,
  // luminance-chrominance ones converted by eim_yuvToRgb; any other type is
  // refused before this image changes.
  eim_Image& operator=(const eim_Image& imageA) override;
  // Size and pixels of the bitmap in any of its six pixel types.
  eim_RGBByteImage& operator=(const egr_Bitmap& bitmapA);
  using eim_Image::operator==;
  bool operator==(const eim_RGBByteImage& imageA) const;
  // Same type, size and pixels.
  bool isSameType(const eim_Image& imageA) const override;
  const ebs_ClassId& classId() const override;
  eim_ImageType imageType() const override { return eim_RGB_BYTE_IMAGE; }
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  // The three planes become red, green and blue; sizes must agree.
  eim_RGBByteImage& import(const eim_ByteImage& redA, const eim_ByteImage& greenA, const eim_ByteImage& blueA);
  // A luminance plane and a chrominance plane of the same size, by
  // eim_yuvToRgb.
  eim_RGBByteImage& import(const eim_ByteImage& yA, const eim_UVByteImage& uvA);
  // One plane into the channel colourA selects (1 blue, 2 green, 3 red, 4
  // all three; other values write nothing). An empty image is first sized to
  // the plane and made black; otherwise the sizes must agree.
  eim_RGBByteImage& import(ebs_ColorType colourA, const eim_ByteImage& imageA);

  // Per channel, saturating at 255; the scale truncates the float product
  // and clamps it to 0 … 255 (NaN gives 0).
  eim_Image& operator+=(const ebs_RGB& colourA);
  eim_Image& operator*=(float factorA);
  eim_RGBByteImage operator+(const ebs_RGB& colourA) const;
  eim_RGBByteImage operator*(float factorA) const;
  // With another colour image of the same size (the size is checked before
  // the type), per byte saturating at 255 or at 0; an image may be combined
  // with itself.
  eim_Image& operator+=(const eim_Image& imageA) override;
  eim_Image& operator-=(const eim_Image& imageA) override;
  eim_RGBByteImage operator+(const eim_Image& imageA) const;
  eim_RGBByteImage operator-(const eim_Image& imageA) const;

  using eim_Image::paint;
  // Draws through a colour bitmap; an empty image draws nothing.
  void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA) override;
  // Virtual in this class: a derived image that paints itself differently
  // at the origin is reached through an eim_RGBByteImage reference too.
  virtual void paint(const egr_Graphics& graphicsA) { paint(graphicsA, 0, 0); }
  void paint(const egr_Graphics& graphicsA, const ets_Int2DVec& posA) override { paint(graphicsA, posA.x, posA.y); }
  void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA) override;
  // Into the bitmap's own pixel type (re-created at this size when its size
  // differs); a bit mask is refused.
  egr_Bitmap& convertTo(egr_Bitmap& bitmapA) const override;

  // The section copy sizes this image to the section first; when the paste
  // then writes nothing (empty source) or refuses the source, the pixels
  // are 0. The paste repeats the source's edge pixels beyond its border,
  // warns and changes nothing when the placed section misses this image,
  // and accepts colour images only.
  using eim_PixelImage<ebs_RGB>::copy;
  void copy(const eim_Image& imageA, const ets_IntRect& sectionA) override;
  void copy(int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA) override;

  // Halving passes (per channel (a + b + 1) >> 1) while the section is at
  // least twice the target, then a bilinear pass with integer row values;
  // returns the part of the section sampled. An empty section or target
  // gives 0 x 0; negative targets and inverted sections are refused.
  using eim_PixelImage<ebs_RGB>::rescale;
  ets_IntRect rescale(const eim_Image& imageA, const ets_IntRect& sectionA, int32 widthA, int32 heightA) override;
  // Destination pixel p samples imageA (colour, or gray made colour) at
  // altA⁻¹(p); warpInverse samples a colour image at altA(p). Positions
  // outside the source take its nearest edge; a source without pixels gives
  // black.
  eim_Image& warp(const eim_Image& imageA, const ets_Float2DAlt& altA, int32 widthA, int32 heightA) override;
  eim_Image& warpInverse(const eim_Image& imageA, const ets_Float2DAlt& altA, int32 widthA, int32 heightA);

 private:
  void assignLuminanceChrominance(const eim_SegmLCByteImage& imageA);
};

class eim_RGBByteImagePtr : public ert_TmplPtr<eim_RGBByteImage> {
 public:
  eim_RGBByteImagePtr() {}
  eim_RGBByteImagePtr(const eim_RGBByteImagePtr& ptrA) : ert_TmplPtr<eim_RGBByteImage>(ptrA) {}
  ~eim_RGBByteImagePtr() override {}
  eim_RGBByteImagePtr& operator=(const eim_RGBByteImagePtr& ptrA) {
    take(ptrA.ptr);
    return *this;
  }
  // A new image read from the stream (io type 1 files detect their form).
  esm_InStream& load(esm_InStream& inA);
  void load(const char* fileA);
};

#endif  // KERNEL_COMMON_SRC_IMAGE_RGBBYTEIMAGE_H_
