// eim_IntImage: the 32-bit integer image (class 0x4010, image type 10), the
// integral image and accumulation buffer of the detectors. Sums and products
// wrap modulo 2^32; floats are truncated toward zero (NaN and values beyond
// int32 give INT32_MIN). It converts from byte, float and int images, has no
// picture-file form and can be neither painted, converted to a bitmap nor
// warped (eim_Image's refusals). One thread at a time.
#ifndef KERNEL_COMMON_SRC_IMAGE_INTIMAGE_H_
#define KERNEL_COMMON_SRC_IMAGE_INTIMAGE_H_

#include "Kernel/common/src/Image/pixelimage.h"

class eim_IntImage : public eim_PixelImage<int32> {
 public:
  eim_IntImage() {}
  eim_IntImage(int32 widthA, int32 heightA, bool fitMemoryA = false);
  explicit eim_IntImage(const eim_Image& imageA) { operator=(imageA); }
  explicit eim_IntImage(const ebs_Object& objectA) { operator=(objectA); }
  eim_IntImage(const eim_IntImage& imageA) : ert_RefCounted(), eim_PixelImage<int32>(imageA) {
    operator=(static_cast<const eim_Image&>(imageA));
  }
  ~eim_IntImage() override {}

  eim_IntImage& operator=(const eim_IntImage& imageA) {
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
  eim_ImageType imageType() const override { return eim_INT_IMAGE; }

  eim_Image& operator+=(const eim_Image& imageA) override;
  eim_Image& operator-=(const eim_Image& imageA) override;
  eim_Image& operator*=(const eim_Image& imageA) override;
  eim_IntImage operator+(const eim_Image& imageA) const;
  eim_IntImage operator-(const eim_Image& imageA) const;
  eim_IntImage operator*(const eim_Image& imageA) const;
  eim_Image& operator+=(int32 valueA);
  eim_Image& operator*=(float factorA);
  eim_IntImage operator+(int32 valueA) const;
  eim_IntImage operator*(float factorA) const;

  using eim_PixelImage<int32>::copy;
  void copy(const eim_Image& imageA, const ets_IntRect& sectionA) override;
  void copy(int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA) override;
  void copy(ebs_CmplConvType typeA, const eim_Image& imageA);
  using eim_PixelImage<int32>::rescale;
  ets_IntRect rescale(const eim_Image& imageA, const ets_IntRect& sectionA, int32 widthA, int32 heightA) override;
  using eim_PixelImage<int32>::rotate;
  void rotate(const eim_Image& imageA, float angleA, int32 xA, int32 yA) override;
};

#endif  // KERNEL_COMMON_SRC_IMAGE_INTIMAGE_H_
