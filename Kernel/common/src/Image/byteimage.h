// eim_ByteImage: the 8-bit gray image (class 0x4005, image type 1), the
// image the rest of the library exchanges. Pixel arithmetic and conversions
// wrap modulo 256 (never saturate); floats become bytes by truncation, NaN
// and values beyond int32 giving 0. Its binary form is the 4x4-patch code by
// default (compressionTypeE), or raw bytes. Sections and pastes repeat the
// source's edge pixels; a paste from an empty image does nothing. Readers
// check every size and count against the data before allocating. Also the
// counted pointer eim_ByteImagePtr. One thread at a time.
#ifndef KERNEL_COMMON_SRC_IMAGE_BYTEIMAGE_H_
#define KERNEL_COMMON_SRC_IMAGE_BYTEIMAGE_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Image/pixelimage.h"
#include "Kernel/common/src/Tensor/pointmap.h"

class eim_FloatImage;
class eim_IntImage;
class eim_RGBByteImage;
class eim_ShortImage;
class eim_SegmLCByteImage;

class eim_ByteImage : public eim_PixelImage<uint8> {
 public:
  eim_ByteImage() : compressionTypeE(eim_4x4_PATCH) {}
  eim_ByteImage(int32 widthA, int32 heightA);
  eim_ByteImage(int32 widthA, int32 heightA, bool fitMemoryA);
  explicit eim_ByteImage(const eim_Image& imageA);
  explicit eim_ByteImage(const ebs_Object& objectA);
  eim_ByteImage(const eim_ByteImage& imageA);
  ~eim_ByteImage() override {}

  eim_ByteImage& operator=(const eim_ByteImage& imageA) {
    operator=(static_cast<const eim_Image&>(imageA));
    return *this;
  }
  ebs_Object& operator=(const ebs_Object& objectA) override;
  eim_Image& operator=(const eim_Image& imageA) override;
  eim_ByteImage& operator=(const eim_SegmLCByteImage& imageA);
  // The bitmap in gray (colours by luminance); pixel types without a gray
  // reading raise ert_NotImplementedError.
  eim_ByteImage& operator=(const egr_Bitmap& bitmapA);
  using eim_Image::operator==;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  bool isSameType(const eim_Image& imageA) const override;
  eim_ImageType imageType() const override { return eim_BYTE_IMAGE; }

  eim_Image& operator+=(const eim_Image& imageA) override;
  eim_Image& operator-=(const eim_Image& imageA) override;
  eim_Image& operator*=(const eim_Image& imageA) override;
  eim_ByteImage operator+(const eim_Image& imageA) const;
  eim_ByteImage operator-(const eim_Image& imageA) const;
  eim_ByteImage operator*(const eim_Image& imageA) const;
  eim_Image& operator+=(uint8 valueA);
  eim_Image& operator*=(float factorA);
  eim_ByteImage operator+(uint8 valueA) const;
  eim_ByteImage operator*(float factorA) const;

  using eim_Image::paint;
  // Draws through a gray bitmap attached to the pixels (no copy); an empty
  // image draws nothing.
  void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA) override;
  void paint(const egr_Graphics& graphicsA, const ets_Int2DVec& posA) override { paint(graphicsA, posA.x, posA.y); }
  void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA) override;
  egr_Bitmap& convertTo(egr_Bitmap& bitmapA) const override;

  using eim_PixelImage<uint8>::copy;
  void copy(const eim_Image& imageA, const ets_IntRect& sectionA) override;
  void copy(int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA) override;
  void copy(ebs_CmplConvType typeA, const eim_Image& imageA);
  // One channel of a colour image (1 blue, 2 green, 3 red, 4 luminance); any
  // other channel sizes this image and writes no pixel.
  void copy(const eim_RGBByteImage& imageA, int32 channelA);
  using eim_PixelImage<uint8>::rescale;
  ets_IntRect rescale(const eim_Image& imageA, const ets_IntRect& sectionA, int32 widthA, int32 heightA) override;
  using eim_PixelImage<uint8>::rotate;
  void rotate(const eim_Image& imageA, float angleA, int32 xA, int32 yA) override;
  eim_Image& warp(const eim_Image& imageA, const ets_Float2DAlt& altA, int32 widthA, int32 heightA) override;
  eim_Image& warpInverse(const eim_Image& imageA, const ets_VectorMap2D& mapA, int32 widthA, int32 heightA);

  // Scaled imports: ( v − minA ) × ( 255 / ( maxA − minA ) ) truncated to a
  // byte, not clamped (values outside [minA, maxA] wrap); minA = maxA gives 0.
  void import(const eim_ShortImage& imageA, float minA, float maxA);
  void import(const eim_FloatImage& imageA, float minA, float maxA);
  eim_ByteImage& import(const eim_Image& imageA, ebs_CmplConvType typeA, float minA, float maxA);

  // 8-connected components of the non-zero pixels, numbered 1 ... K in
  // decreasing raster order of their last pixels; countsA[k] is the size of
  // label k (countsA[0] the background).
  void labelComponents(eim_IntImage& labelsA, ebs_IntArr& countsA) const;

  // The 4x4-patch form: int16 width and height, int32 byte count, blocks.
  // Images wider or taller than 32767 pixels are refused before writing.
  esm_OutStream& writeCompressed(esm_OutStream& outA, eim_CompressionType compressionTypeA) const;
  esm_InStream& readCompressed(esm_InStream& inA);

  eim_CompressionType compressionType() const { return compressionTypeE; }
  void compressionType(eim_CompressionType typeA) { compressionTypeE = typeA; }

  eim_CompressionType compressionTypeE;
};

class eim_ByteImagePtr : public ert_TmplPtr<eim_ByteImage> {
 public:
  eim_ByteImagePtr() {}
  eim_ByteImagePtr(const eim_ByteImagePtr& ptrA) : ert_TmplPtr<eim_ByteImage>(ptrA) {}
  ~eim_ByteImagePtr() override {}
  eim_ByteImagePtr& operator=(const eim_ByteImagePtr& ptrA) {
    take(ptrA.ptr);
    return *this;
  }
  // Null drops the pointee; any class but eim_ByteImage is refused.
  eim_ByteImagePtr& operator=(ebs_Object* objectA);
  esm_InStream& load(esm_InStream& inA);
  void load(const char* fileA);
};

#endif  // KERNEL_COMMON_SRC_IMAGE_BYTEIMAGE_H_
