// eim_ComplexImage: the complex-valued image (class 0x4008, image type 3) of
// the Gabor kernels and transforms and of the frequency images. Every pixel
// is an ebs_Complex (float real part, float imaginary part), row-major with
// stride = width; callers write the pixel buffer directly. It converts from
// byte, float, complex and amplitude-phase images, copies sections with edge
// repetition, adds, subtracts and multiplies pixel by pixel (complex
// products) and reports the range of one real value per pixel. It cannot be
// painted, exported as a bitmap, rescaled, rotated, warped or mirrored.
// Equality allows a relative difference of 1e-4 per part. One thread at a
// time.
#ifndef KERNEL_COMMON_SRC_IMAGE_COMPLEXIMAGE_H_
#define KERNEL_COMMON_SRC_IMAGE_COMPLEXIMAGE_H_

#include "Kernel/common/src/Image/pixelimage.h"

class eim_ComplexImage : public eim_PixelImage<ebs_Complex> {
 public:
  eim_ComplexImage() {}
  eim_ComplexImage(int32 widthA, int32 heightA, bool fitMemoryA = false);
  explicit eim_ComplexImage(const eim_Image& imageA) { operator=(imageA); }
  explicit eim_ComplexImage(const ebs_Object& objectA) { operator=(objectA); }
  eim_ComplexImage(const eim_ComplexImage& imageA) : ert_RefCounted(), eim_PixelImage<ebs_Complex>(imageA) {
    operator=(static_cast<const eim_Image&>(imageA));
  }
  ~eim_ComplexImage() override {}

  eim_ComplexImage& operator=(const eim_ComplexImage& imageA) {
    operator=(static_cast<const eim_Image&>(imageA));
    return *this;
  }
  using eim_Image::operator=;
  eim_Image& operator=(const eim_Image& imageA) override;
  using eim_Image::operator==;
  bool operator==(const eim_ComplexImage& imageA) const;
  bool isSameType(const eim_Image& imageA) const override;
  const ebs_ClassId& classId() const override;
  eim_ImageType imageType() const override { return eim_COMPLEX_IMAGE; }
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using eim_PixelImage<ebs_Complex>::copy;
  void copy(const eim_Image& imageA, const ets_IntRect& sectionA) override;
  void copy(int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA) override;

  // Pixel by pixel with a byte, float, complex or amplitude-phase image of
  // the same size; a real source scales or shifts only what it touches
  // (the imaginary part of a sum stays as it is).
  eim_Image& operator+=(const eim_Image& imageA) override;
  eim_Image& operator-=(const eim_Image& imageA) override;
  eim_Image& operator*=(const eim_Image& imageA) override;
  eim_ComplexImage operator+(const eim_Image& imageA) const;
  eim_ComplexImage operator-(const eim_Image& imageA) const;
  eim_ComplexImage operator*(const eim_Image& imageA) const;
  eim_Image& operator+=(const ebs_Complex& complexA);
  eim_Image& operator*=(const ebs_Complex& complexA);
  eim_ComplexImage operator+(const ebs_Complex& complexA) const;
  eim_ComplexImage operator*(const ebs_Complex& complexA) const;
  eim_ComplexImage conjugate() const;

  // The real part (1), imaginary part (2) or magnitude (3) of the pixels.
  // range raises ert_RangeError on an empty image; min and max warn and give
  // 0. An unknown selector warns everywhere (range leaves its arguments).
  void range(ebs_CmplConvType typeA, float& minA, float& maxA) const;
  float min(ebs_CmplConvType typeA) const;
  float max(ebs_CmplConvType typeA) const;
};

#endif  // KERNEL_COMMON_SRC_IMAGE_COMPLEXIMAGE_H_
