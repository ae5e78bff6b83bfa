// vcf_Patch, the window every colour feature evaluates: its size, the size
// of the image it lies in, its position there, and two non-owning pointers
// to the window's corner in that image's linear and squared integral images
// (four int32 channels a corner, intWidth int32 a row; corner (u, v) of the
// window lies at v * intWidth + 4 * u from either pointer). Box sums wrap
// modulo 2^32 and read as unsigned; they are exact below 2^32, i.e. for boxes
// of up to 66,051 pixels in the squared image.
// A patch is made by create (integral images of a small RGB image into a
// vcf_PatchBuf) or by a scanning user that sets the fields itself and moves
// the window. Only the seven integers are stored: a read patch points nowhere
// until its user sets the pointers, and operations that need the sums refuse
// it until then.
#ifndef KERNEL_COMMON_SRC_COLORCASCADE_PATCH_H_
#define KERNEL_COMMON_SRC_COLORCASCADE_PATCH_H_

#include "Kernel/common/src/ColorCascade/colorobject.h"

class eim_Image;
class vcf_PatchBuf;

class vcf_Patch : public ebs_Object {
 public:
  vcf_Patch() {}
  VCF_COMMON_DECLS(vcf_Patch);
  // Nothing to release early: free keeps every field.
  void free() override {}
  ~vcf_Patch() override {}
  virtual vcf_Patch& operator=(const vcf_Patch& patchA);

  void init();
  // The integral images of patchA (an eim_RGBByteImage) in formatA (vcf_YRGB:
  // Y, R, G, B; vcf_YUV0: Y, U, V, 0) into bufA, and this patch over all of
  // it. The sizes and bufA's arrays change before the image class and the
  // format are checked. Pixels that lie in bufA's arrays are read from a
  // copy.
  void create(const eim_Image& patchA, vcf_ColorFormat formatA, vcf_PatchBuf& bufA);
  // Distance in pixels from the window's top-left pixel to the nearest edge.
  int32 borderDistance() const;
  // n / sqrt( n Q - S^2 ) of channel channelA over the whole window, 0 when
  // the variance term is not positive.
  float invDev(int32 channelA) const;

  // Channel channelA summed over the wA x hA box whose top-left pixel lies
  // (xA, yA) from the window's corner, modulo 2^32; from the linear or the
  // squared image. No bounds are checked: the caller keeps the box inside.
  uint32 linSum(int32 xA, int32 yA, int32 wA, int32 hA, int32 channelA) const {
    return boxSum(linE, xA, yA, wA, hA, channelA);
  }
  uint32 sqrSum(int32 xA, int32 yA, int32 wA, int32 hA, int32 channelA) const {
    return boxSum(sqrE, xA, yA, wA, hA, channelA);
  }

  int32 widthE = 0;
  int32 heightE = 0;
  int32 imgWidthE = 0;
  int32 imgHeightE = 0;
  int32 intWidthE = 0;
  int32 xE = 0;
  int32 yE = 0;
  const int32* linE = nullptr;
  const int32* sqrE = nullptr;

 private:
  uint32 boxSum(const int32* baseA, int32 xA, int32 yA, int32 wA, int32 hA, int32 channelA) const {
    const int32* top = baseA + static_cast<int64>(yA) * intWidthE + 4 * static_cast<int64>(xA) + channelA;
    const int32* bottom = top + static_cast<int64>(hA) * intWidthE;
    int64 right = 4 * static_cast<int64>(wA);
    return static_cast<uint32>(top[0]) - static_cast<uint32>(top[right]) - static_cast<uint32>(bottom[0]) +
           static_cast<uint32>(bottom[right]);
  }
};

#endif  // KERNEL_COMMON_SRC_COLORCASCADE_PATCH_H_
