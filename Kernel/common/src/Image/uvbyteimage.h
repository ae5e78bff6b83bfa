// eim_UVByteImage: the chrominance image (class 0x401a, image type 8), the
// chroma plane of the luminance-chrominance image. Every pixel is an ebs_UV
// (byte u, then byte v), row-major with stride = width; callers read and
// write the pixel buffer directly. It copies only other UV images (no
// conversion from any other type), pastes sections with edge repetition,
// mirrors, fills and has the plain stream form (version 1.00). It cannot be
// painted, exported as a bitmap, rescaled, rotated, warped or combined
// arithmetically. Readers check sizes against the data before allocating.
// Also the counted pointer eim_UVByteImagePtr. One thread at a time.
#ifndef KERNEL_COMMON_SRC_IMAGE_UVBYTEIMAGE_H_
#define KERNEL_COMMON_SRC_IMAGE_UVBYTEIMAGE_H_

#include "Kernel/common/src/Image/pixelimage.h"

class eim_UVByteImage : public eim_PixelImage<ebs_UV> {
 public:
  eim_UVByteImage() {}
  // The flag is set after the allocation: the first block is always exact.
  eim_UVByteImage(int32 widthA, int32 heightA, bool fitMemoryA = false);
  explicit eim_UVByteImage(const eim_Image& imageA) { operator=(imageA); }
  explicit eim_UVByteImage(const ebs_Object& objectA) { operator=(objectA); }
  eim_UVByteImage(const eim_UVByteImage& imageA) : ert_RefCounted(), eim_PixelImage<ebs_UV>(imageA) {
    operator=(static_cast<const eim_Image&>(imageA));
  }
  ~eim_UVByteImage() override {}

  eim_UVByteImage& operator=(const eim_UVByteImage& imageA) {
    operator=(static_cast<const eim_Image&>(imageA));
    return *this;
  }
  // Images through the image assignment, pre-images through their
  // chrominance expansion; anything else is refused.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  // Another UV image only; every other image type is refused unchanged.
  eim_Image& operator=(const eim_Image& imageA) override;
  using eim_Image::operator==;
  bool isSameType(const eim_Image& imageA) const override;
  const ebs_ClassId& classId() const override;
  eim_ImageType imageType() const override { return eim_UV_BYTE_IMAGE; }
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  // The section copy sizes this image to the section first; when the paste
  // then writes nothing (empty source) or refuses the source, the pixels
  // are 0. The paste repeats the source's edge pixels beyond its border,
  // warns and changes nothing when the placed section misses this image,
  // and accepts UV images only.
  using eim_PixelImage<ebs_UV>::copy;
  void copy(const eim_Image& imageA, const ets_IntRect& sectionA) override;
  void copy(int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA) override;
};

class eim_UVByteImagePtr : public ert_TmplPtr<eim_UVByteImage> {
 public:
  eim_UVByteImagePtr() {}
  eim_UVByteImagePtr(const eim_UVByteImagePtr& ptrA) : ert_TmplPtr<eim_UVByteImage>(ptrA) {}
  ~eim_UVByteImagePtr() override {}
  eim_UVByteImagePtr& operator=(const eim_UVByteImagePtr& ptrA) {
    take(ptrA.ptr);
    return *this;
  }
  // A new image takes the pointer's place once it has been read whole (a
  // failed read keeps the image held before).
  esm_InStream& load(esm_InStream& inA);
  // Exactly that file (format detected on opening); no search path.
  void load(const char* fileNameA);
};

#endif  // KERNEL_COMMON_SRC_IMAGE_UVBYTEIMAGE_H_
