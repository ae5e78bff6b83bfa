// eim_FloatImage: the single-precision image (class 0x4009, image type 2) of
// filter responses and intermediate results. Values are plain IEEE floats
// and never clamped; only paint turns them into bytes (contrast-stretched).
// It converts from byte, float, complex, amplitude-phase and int images,
// takes one component of complex-valued images, rotates periodically and
// warps with edge clamping; it has no picture-file form and no bitmap export.
// One thread at a time.
#ifndef KERNEL_COMMON_SRC_IMAGE_FLOATIMAGE_H_
#define KERNEL_COMMON_SRC_IMAGE_FLOATIMAGE_H_

#include "Kernel/common/src/Image/pixelimage.h"
#include "Kernel/common/src/Tensor/pointmap.h"

class eim_FloatImage : public eim_PixelImage<float> {
 public:
  eim_FloatImage() {}
  eim_FloatImage(int32 widthA, int32 heightA, bool fitMemoryA = false);
  explicit eim_FloatImage(const eim_Image& imageA) { operator=(imageA); }
  explicit eim_FloatImage(const ebs_Object& objectA) { operator=(objectA); }
  eim_FloatImage(const eim_FloatImage& imageA) : ert_RefCounted(), eim_PixelImage<float>(imageA) {
    operator=(static_cast<const eim_Image&>(imageA));
  }
  ~eim_FloatImage() override {}

  eim_FloatImage& operator=(const eim_FloatImage& imageA) {
    operator=(static_cast<const eim_Image&>(imageA));
    return *this;
  }
  using eim_Image::operator=;
  eim_Image& operator=(const eim_Image& imageA) override;
  using eim_Image::operator==;
  bool operator==(const eim_FloatImage& imageA) const;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  bool isSameType(const eim_Image& imageA) const override;
  eim_ImageType imageType() const override { return eim_FLOAT_IMAGE; }

  eim_Image& operator+=(const eim_Image& imageA) override;
  eim_Image& operator-=(const eim_Image& imageA) override;
  eim_Image& operator*=(const eim_Image& imageA) override;
  eim_FloatImage operator+(const eim_Image& imageA) const;
  eim_FloatImage operator-(const eim_Image& imageA) const;
  eim_FloatImage operator*(const eim_Image& imageA) const;
  eim_Image& operator+=(float valueA);
  eim_Image& operator*=(float valueA);
  eim_FloatImage operator+(float valueA) const;
  eim_FloatImage operator*(float valueA) const;
  // this = aA − bA; this image may be one of the operands.
  void difference(const eim_FloatImage& aA, const eim_FloatImage& bA);

  eim_FloatImage& import(const eim_Image& imageA, ebs_CmplConvType typeA);
  using eim_PixelImage<float>::copy;
  void copy(ebs_CmplConvType typeA, const eim_Image& imageA);
  void copy(const eim_Image& imageA, const ets_IntRect& sectionA) override;
  void copy(int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA) override;
  using eim_PixelImage<float>::rescale;
  ets_IntRect rescale(const eim_Image& imageA, const ets_IntRect& sectionA, int32 widthA, int32 heightA) override;
  using eim_PixelImage<float>::rotate;
  void rotate(const eim_Image& imageA, float angleA, int32 xA, int32 yA) override;
  eim_Image& warp(const eim_Image& imageA, const ets_Float2DAlt& altA, int32 widthA, int32 heightA) override;
  eim_Image& warpInverse(const eim_Image& imageA, const ets_VectorMap2D& mapA, int32 widthA, int32 heightA);

  using eim_Image::paint;
  // Paints a byte image stretched from [min, max] onto [0, 255].
  void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA) override;
  void paint(const egr_Graphics& graphicsA, const ets_Int2DVec& posA) override { paint(graphicsA, posA.x, posA.y); }
  void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA) override;
};

#endif  // KERNEL_COMMON_SRC_IMAGE_FLOATIMAGE_H_
