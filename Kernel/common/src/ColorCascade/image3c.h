// vcf_Image3C, the library's colour image: three 8-bit channels a pixel,
// interleaved, rows of 3 * width bytes without padding. The precision
// detector refills one for every tile it scans and turns it into the
// linear and squared integral images (four int32 channels a corner, the
// fourth always 0) that the colour features read through a vcf_Patch.
// Reading keeps the pixel array as stored, whatever its size; everything
// that walks the pixels (integral images, patches, saving) first refuses an
// image whose sizes are negative or whose array holds fewer than
// 3 * width * height bytes, and sizes its outputs in 64 bits.
#ifndef KERNEL_COMMON_SRC_COLORCASCADE_IMAGE3C_H_
#define KERNEL_COMMON_SRC_COLORCASCADE_IMAGE3C_H_

#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/ColorCascade/colorobject.h"

class eim_IntImage;
class vcf_Patch;
class vcf_PatchBuf;

class vcf_Image3C : public ebs_Object {
 public:
  vcf_Image3C() {}
  VCF_COMMON_DECLS(vcf_Image3C);
  // Releases the pixel array; sizes 0, the format kept.
  void free() override;
  ~vcf_Image3C() override {}
  virtual vcf_Image3C& operator=(const vcf_Image3C& imageA);

  // Sizes 0 and no format; the pixel array is kept.
  void clear();

  // Linear and squared integral images of the three channels, each
  // 4 * (width + 1) int32 wide and height + 1 high; sums wrap modulo 2^32.
  void integralImages(eim_IntImage& linA, eim_IntImage& sqrA) const;
  // The same sums into bufA's arrays and patchA over the whole image.
  void toPatch(vcf_Patch& patchA, vcf_PatchBuf& bufA) const;
  // Written as a luminance-chrominance image (full-size chroma).
  void saveAsSegmLCImage(const char* fileA, esm_IOType ioTypeA) const;

  int32 widthE = 0;
  int32 heightE = 0;
  ebs_ByteArr dataE;
  int32 colorFormatE = vcf_UNDEFINED_FORMAT;

 private:
  void checkPixels(const char* signatureA) const;
  void fillIntegrals(int32* linA, int32* sqrA) const;
};

#endif  // KERNEL_COMMON_SRC_COLORCASCADE_IMAGE3C_H_
