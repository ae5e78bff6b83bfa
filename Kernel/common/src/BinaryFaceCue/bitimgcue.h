// vfh_BitImgCue: a binarised gray image, one bit per pixel (set where the
// pixel is brighter than the mean of the (2r+1) x (2r+1) square around it,
// the square taken whole, pixels outside the image counting as 0), W int32
// words per row least significant bit first, H rows; plus the reference graph
// the face was normalised to, when a converter stores it. The bit image
// relators cut 16 x 16 and 32 x 32 patches out of it and search the best
// match by Hamming distance; the patch, error and search operations are
// bounded by whole words and rows, and refuse positions outside with the
// library's "xA (..) is out of range" errors. The cue has no similarity of
// its own. Reading takes the width as stored (the view is at most as wide
// as the bits the words hold); the box sums are 64-bit, so any radius >= 0 works.
// Equality compares the class only. One thread at a time.
#ifndef KERNEL_COMMON_SRC_BINARYFACECUE_BITIMGCUE_H_
#define KERNEL_COMMON_SRC_BINARYFACECUE_BITIMGCUE_H_

#include "Kernel/common/src/BinaryFaceCue/vfh_internal.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/VisualCue/cue.h"

class vfh_BitImgCue : public evc_Cue {
 public:
  vfh_BitImgCue() {}
  VFH_COMMON_DECLARATIONS(vfh_BitImgCue, evc_Cue);
  ~vfh_BitImgCue() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  // Keeps everything: the words stay readable.
  void free() override {}

  virtual vfh_BitImgCue& operator=(const vfh_BitImgCue& cueA);

  // Rebuilds the words and the width from imageA; the reference graph stays.
  // radiusA < 0 raises.
  void binarize(const eim_ByteImage& imageA, int32 radiusA);
  // The 16 x 16 bits at (xA, yA) in 8 words, two rows a word (row 2j in the
  // low half, 2j + 1 in the high half); 0 <= yA <= H - 16, 0 <= xA <= 32W - 16.
  void getPatch16(int32 xA, int32 yA, uint32* arrA) const;
  // The 32 x 32 bits at (xA, yA), a row a word; 0 <= yA <= H - 32,
  // 0 <= xA <= 32(W - 1).
  void getPatch32(int32 xA, int32 yA, uint32* arrA) const;
  uint32 err32(int32 xA, int32 yA, const uint32* patchA) const;
  uint32 err16(int32 xA, int32 yA, const uint32* patchA) const;
  // The smallest error over widthA x heightA start positions (the count taken
  // from the unclipped start, positions stopping one short of the last one
  // the patches accept) and where it first occurs; 0xFFFFFFFF and the
  // position untouched when the window holds none.
  uint32 minErr32(int32 xA, int32 yA, int32 widthA, int32 heightA, const uint32* patchA, int32& bestXA,
                  int32& bestYA) const;
  uint32 minErr16(int32 xA, int32 yA, int32 widthA, int32 heightA, const uint32* patchA, int32& bestXA,
                  int32& bestYA) const;
  // The names some callers use for the two searches.
  uint32 search32(int32 xA, int32 yA, int32 widthA, int32 heightA, const uint32* patchA, int32& bestXA,
                  int32& bestYA) const {
    return minErr32(xA, yA, widthA, heightA, patchA, bestXA, bestYA);
  }
  uint32 search16(int32 xA, int32 yA, int32 widthA, int32 heightA, const uint32* patchA, int32& bestXA,
                  int32& bestYA) const {
    return minErr16(xA, yA, widthA, heightA, patchA, bestXA, bestYA);
  }
  // min(width, 32 W) x H bytes, 255 where a bit is set: the view holds only
  // the bits the words hold.
  void toByteImage(eim_ByteImage& imageA) const;

  int32 widthE = 0;
  eim_IntImage imageE;
  ebs_ObjectRef refGraphE;
};

#endif  // KERNEL_COMMON_SRC_BINARYFACECUE_BITIMGCUE_H_
