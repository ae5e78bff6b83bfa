// vcf_Image3C, the library's colour image: three 8-bit channels a pixel,
// interleaved, rows of 3 * width bytes without padding. The precision
// detector refills one for every tile it scans and turns it into the
// linear and squared integral images (four int32 channels a corner, the
// fourth always 0) that the colour features read through a vcf_Patch.
// Reading keeps the pixel array as stored, whatever its size; everything
// that walks the pixels (integral images, patches, saving) first refuses an
// image whose sizes are negative or whose array holds fewer than
// 3 * width * height bytes, and sizes its outputs in 64 bits; the integral
// images refuse an image without pixels whose other side passes 65536. Source pixels
// that lie in the arrays an operation fills (a view borrowing their block)
// are read from a copy.
#ifndef KERNEL_COMMON_SRC_COLORCASCADE_IMAGE3C_H_
#define KERNEL_COMMON_SRC_COLORCASCADE_IMAGE3C_H_


#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/ColorCascade/colorobject.h"
#include "Kernel/common/src/Tensor/vec3d.h"

class eim_Image;
class eim_IntImage;
class ets_IntRect;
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

  // The rectangle rectA (full-resolution pixels, max exclusive) of a
  // luminance-chrominance pyramid level imageA (pixel (i, j) at (xOffsA +
  // i * 2^levelA, yOffsA + j * 2^levelA)) resampled to output pixels of
  // scaleA full-resolution pixels, as Y, U, V bytes: an area average when an
  // output pixel covers more than one source pixel, else bilinear, in 16.16
  // fixed point. The part outside the level is filled by fillBorder with
  // fadeA. Returns the full-resolution corner of pixel (0, 0) and scaleA.
  // Only vcf_YUV0 and full-resolution chroma are handled; a rectangle that
  // misses the level gives a grey image of the rectangle's size.
  ets_Float3DVec create(const eim_Image& imageA, int32 levelA, float scaleA, int32 xOffsA, int32 yOffsA, float fadeA,
                        const ets_IntRect& rectA, vcf_ColorFormat formatA, ebs_IntArr& bufA);
  // Fills the border of the given widths around the inner block: grey 128
  // when fadeA is 0 or the block is thinner than 2 pixels, else line by line
  // outwards, each line the [1 0 1]/2 mean of the one inside it faded by
  // fadeA towards 128.
  void fillBorder(int32 leftA, int32 rightA, int32 topA, int32 bottomA, float fadeA);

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
  // Refuses an image without pixels whose other side passes 65536.
  void checkExtent(const char* signatureA) const;
  // Whether the pixels walked (after checkPixels) lie in arrA's block.
  bool pixelsIn(const ert_TmplArr<int32>& arrA) const;
  void fillIntegrals(int32* linA, int32* sqrA) const;
};

#endif  // KERNEL_COMMON_SRC_COLORCASCADE_IMAGE3C_H_
