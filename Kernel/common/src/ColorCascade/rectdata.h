// vcf_RectData, one atom of a rect feature: one of 19 patterns of equal
// w x h cells (pairs, triples, quads, centre-surround, checkerboards, odd
// quadrants, a single box) at (x, y) in the patch, on one channel of the
// patch's linear integral image. Its response is the weighted cell sum times
// a 16-bit weight; with the patch's integer norm and an offset it falls
// into one of 16 bins of 2^24 units, whose signed 8-bit activity, shifted
// by actShift, is the atom's contribution in units of 2^-16 (the fine shift
// 255 halves the entry instead). Integer arithmetic only, wrapping modulo
// 2^32. Mirrors and quarter turns also change the shape, and invert the
// atom where the turned pattern is the negative of the new shape's.
// A plain record: the feature keeps its atoms in one flat array.
#ifndef KERNEL_COMMON_SRC_COLORCASCADE_RECTDATA_H_
#define KERNEL_COMMON_SRC_COLORCASCADE_RECTDATA_H_

#include "Kernel/common/src/Basic/types.h"

class ebs_FloatArr;
class esm_InStream;
class esm_OutStream;

class vcf_RectData {
 public:
  vcf_RectData() { clear(); }
  void clear();

  int32 shape() const { return kindE >> 2; }
  int32 color() const { return kindE & 3; }

  // False, and nothing changed, for a kind above 75 or a cell of no pixels;
  // otherwise the atom with weight 1, offset 0 and zero activities, and
  // whether it lies inside the patch.
  bool create(int32 patchWidthA, int32 patchHeightA, uint8 xA, uint8 yA, uint8 wA, uint8 hA, int32 kindA);
  // The weight maps the cell-mean response over the deviation onto wgtA x 16
  // bins (a negative wgtA counts as 0), shifted by offsA bins.
  void setWgtOffs(float wgtA, float offsA);
  void actArr(const ebs_FloatArr& actArrA);
  // For the negated response, what the atom gave for the response.
  void invert();

  bool inside(int32 patchWidthA, int32 patchHeightA) const;
  void checkIntegrity(int32 patchWidthA, int32 patchHeightA) const;
  void mirrorX(int32 patchWidthA);
  static void mirrorY(vcf_RectData& rectA, int32 patchHeightA);
  void rotateLeft(int32 patchWidthA);
  void rotateRight(int32 patchHeightA);

  int32 response(const int32* linA, int32 intWidthA) const;
  int32 activity(int32 responseA, int32 normA) const {
    uint32 t = static_cast<uint32>(responseA) * static_cast<uint32>(normA) + static_cast<uint32>(argOffsetE);
    int32 bin = static_cast<int32>(t) >> 24;
    bin = bin < 0 ? 0 : (bin > 15 ? 15 : bin);
    if (actShiftE == 255) return actArrE[bin] >> 1;
    return static_cast<int32>(static_cast<uint32>(static_cast<int32>(actArrE[bin])) << actShiftE);
  }

  esm_OutStream& write(esm_OutStream& outA) const;
  // Refuses an exponent above 16 other than 255 and, in text, a channel
  // above 3 (it would spill into the shape bits).
  esm_InStream& read(esm_InStream& inA);

  uint8 xE;
  uint8 yE;
  uint8 wE;
  uint8 hE;
  uint8 kindE;
  uint8 actShiftE;
  uint16 argWeightE;
  int8 actArrE[16];
  int32 argOffsetE;
};

typedef vcf_RectData vcf_RFRect;

#endif  // KERNEL_COMMON_SRC_COLORCASCADE_RECTDATA_H_
