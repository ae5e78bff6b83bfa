// eim_ShortImage: the signed 16-bit image (class 0x4016, image type 11) of the
// spatial Gabor kernels and the vector operators. Every written value is
// formed as an int32 and keeps its low 16 bits (wraps, never saturates);
// floats are truncated toward zero first (NaN and values beyond int32 give
// 0). The scaled imports map [minA, maxA] onto [−32767, 32767] (minA = maxA
// gives 0). No picture-file form, no bitmap export, no warp; it paints
// through a byte image. One thread at a time.
#ifndef KERNEL_COMMON_SRC_IMAGE_SHORTIMAGE_H_
#define KERNEL_COMMON_SRC_IMAGE_SHORTIMAGE_H_

#include "Kernel/common/src/Image/pixelimage.h"

class eim_ByteImage;
class eim_FloatImage;
class eim_RGBByteImage;
class eim_SegmLCByteImage;

class eim_ShortImage : public eim_PixelImage<int16> {
 public:
  eim_ShortImage() {}
  eim_ShortImage(int32 widthA, int32 heightA, bool fitMemoryA = false);
  explicit eim_ShortImage(const eim_Image& imageA) { operator=(imageA); }
  explicit eim_ShortImage(const ebs_Object& objectA) { operator=(objectA); }
  eim_ShortImage(const eim_ShortImage& imageA) : ert_RefCounted(), eim_PixelImage<int16>(imageA) {
    operator=(static_cast<const eim_Image&>(imageA));
  }
  ~eim_ShortImage() override {}

  eim_ShortImage& operator=(const eim_ShortImage& imageA) {
    operator=(static_cast<const eim_Image&>(imageA));
    return *this;
  }
  using eim_Image::operator=;
  eim_Image& operator=(const eim_Image& imageA) override;
  using eim_Image::operator==;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  bool isSameType(const eim_Image& imageA) const override;
  eim_ImageType imageType() const override { return eim_SHORT_IMAGE; }

  eim_Image& operator+=(const eim_Image& imageA) override;
  eim_Image& operator-=(const eim_Image& imageA) override;
  eim_Image& operator*=(const eim_Image& imageA) override;
  eim_ShortImage operator+(const eim_Image& imageA) const;
  eim_ShortImage operator-(const eim_Image& imageA) const;
  eim_ShortImage operator*(const eim_Image& imageA) const;
  eim_Image& operator+=(int16 valueA);
  eim_Image& operator*=(float factorA);
  eim_ShortImage operator+(int16 valueA) const;
  eim_ShortImage operator*(float factorA) const;

  eim_ShortImage& import(const eim_Image& imageA, ebs_CmplConvType typeA, float minA, float maxA);
  void import(const eim_ByteImage& imageA, float minA, float maxA);
  void import(const eim_FloatImage& imageA, float minA, float maxA);
  void import(const eim_SegmLCByteImage& imageA, float minA, float maxA);
  // One channel or the luminance of a colour image (ebs_ColorType 1 blue, 2
  // green, 3 red, 4 gray), rounded; any other typeA sizes this image and
  // writes no pixel.
  void import(const eim_RGBByteImage& imageA, ebs_ColorType typeA, float minA, float maxA);

  using eim_PixelImage<int16>::copy;
  void copy(ebs_CmplConvType typeA, const eim_Image& imageA);
  void copy(const eim_Image& imageA, const ets_IntRect& sectionA) override;
  void copy(int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA) override;
  using eim_PixelImage<int16>::rescale;
  ets_IntRect rescale(const eim_Image& imageA, const ets_IntRect& sectionA, int32 widthA, int32 heightA) override;
  using eim_PixelImage<int16>::rotate;
  void rotate(const eim_Image& imageA, float angleA, int32 xA, int32 yA) override;

  using eim_Image::paint;
  void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA) override;
  void paint(const egr_Graphics& graphicsA, const ets_Int2DVec& posA) override { paint(graphicsA, posA.x, posA.y); }
  void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA) override;
};

#endif  // KERNEL_COMMON_SRC_IMAGE_SHORTIMAGE_H_
