// eim_AbsPhaseImage (class 0x4001, image type 4): the complex image kept in
// polar form, as the Gabor amplitude-and-phase transforms produce it. Every
// pixel is an ebs_AbsPhase (float magnitude, 16-bit phase code with 65536
// steps to the turn, two bytes of padding that are never stored), row-major
// with stride = width. It converts from byte, float, complex and
// amplitude-phase images (a negative float becomes its magnitude with phase
// 0), multiplies in polar form (magnitudes multiplied, phases added modulo
// the turn), copies sections with edge repetition, compares with a tolerance
// (1e-4 relative on magnitudes, 9 codes on phases) and reports the range of
// one real value per pixel. Its stream form stores 6 bytes a pixel in
// binary and "abs exp( vPI i )" in text; the reader refuses sizes that are
// negative, overflow or exceed the bytes left before it allocates. One
// thread at a time.
#ifndef KERNEL_COMMON_SRC_IMAGE_ABSPHASEIMAGE_H_
#define KERNEL_COMMON_SRC_IMAGE_ABSPHASEIMAGE_H_

#include "Kernel/common/src/Image/pixelimage.h"

class eim_AbsPhaseImage : public eim_PixelImage<ebs_AbsPhase> {
 public:
  eim_AbsPhaseImage() {}
  eim_AbsPhaseImage(int32 widthA, int32 heightA, bool fitMemoryA = false);
  explicit eim_AbsPhaseImage(const eim_Image& imageA) { operator=(imageA); }
  explicit eim_AbsPhaseImage(const ebs_Object& objectA) { operator=(objectA); }
  // The copy does not take over fitMemory.
  eim_AbsPhaseImage(const eim_AbsPhaseImage& imageA) : ert_RefCounted(), eim_PixelImage<ebs_AbsPhase>(imageA) {
    operator=(static_cast<const eim_Image&>(imageA));
  }
  ~eim_AbsPhaseImage() override {}

  eim_AbsPhaseImage& operator=(const eim_AbsPhaseImage& imageA) {
    operator=(static_cast<const eim_Image&>(imageA));
    return *this;
  }
  using eim_Image::operator=;
  eim_Image& operator=(const eim_Image& imageA) override;
  using eim_Image::operator==;
  bool operator==(const eim_AbsPhaseImage& imageA) const;
  bool isSameType(const eim_Image& imageA) const override;
  const ebs_ClassId& classId() const override;
  eim_ImageType imageType() const override { return eim_ABS_PHASE_IMAGE; }
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using eim_PixelImage<ebs_AbsPhase>::copy;
  void copy(const eim_Image& imageA, const ets_IntRect& sectionA) override;
  // A placement that shares no pixel with this image warns and copies
  // nothing.
  void copy(int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA) override;

  // Pixel by pixel with a byte, float, complex or amplitude-phase image of
  // the same size; real sources scale the magnitudes only.
  eim_Image& operator*=(const eim_Image& imageA) override;
  eim_AbsPhaseImage operator*(const eim_Image& imageA) const;
  eim_Image& operator*=(const ebs_AbsPhase& valueA);
  eim_AbsPhaseImage operator*(const ebs_AbsPhase& valueA) const;

  // The real part (1), imaginary part (2) or magnitude (3) of the pixels.
  // An empty image warns (range sets both to 0); an unknown selector warns
  // (range leaves its arguments, min and max give 0).
  void range(ebs_CmplConvType typeA, float& minA, float& maxA) const;
  float min(ebs_CmplConvType typeA) const;
  float max(ebs_CmplConvType typeA) const;
};

#endif  // KERNEL_COMMON_SRC_IMAGE_ABSPHASEIMAGE_H_
