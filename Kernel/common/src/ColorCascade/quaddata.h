// vcf_QuadData, one atom of a quad feature: a 4 x 4 grid of w x h cells at
// (x, y) in the patch, each cell signed by a bit of sig (bit col + 4 row set:
// +1), on one channel of the patch's integral images. Its response is the
// signed cell sum over the quad's standard deviation, taken from the 25
// corner weights of sig; a linear scale and 15 8-bit thresholds bin it into
// one of 16 signed 8-bit activities that share the exponent actShift (an
// entry e stands for e * 2^(actShift - 16); 255 stands for exponent -17).
// A plain record: the feature keeps its atoms in one flat array and the
// stage loop calls no virtual function. What read and create leave in a
// record is checked by them; evaluation trusts it.
#ifndef KERNEL_COMMON_SRC_COLORCASCADE_QUADDATA_H_
#define KERNEL_COMMON_SRC_COLORCASCADE_QUADDATA_H_

#include "Kernel/common/src/Basic/types.h"

class ebs_FloatArr;
class esm_InStream;
class esm_OutStream;
class vcf_Patch;

class vcf_QuadData {
 public:
  vcf_QuadData() { clear(); }

  void clear();
  // Geometry, sign pattern and channel; thresholds and activities zeroed.
  // True when the quad lies inside the patch; a quad outside is kept. A
  // channel above 3 raises before anything changes.
  bool create(int32 patchWidthA, int32 patchHeightA, uint8 xA, uint8 yA, uint8 wA, uint8 hA, uint16 sigA, uint8 colorA);
  // The scale (minA .. maxA onto 0 .. 256) and the 15 thresholds on it; the
  // activities become 0 .. 15. The one-argument form takes the first and
  // the last threshold as the ends.
  void thrArr(float minA, float maxA, const ebs_FloatArr& thrArrA);
  void thrArr(const ebs_FloatArr& thrArrA);
  // The 16 bin activities with the finest exponent that keeps them within a
  // signed byte; entries beyond it saturate.
  void actArr(const ebs_FloatArr& actArrA);
  void checkIntegrity(int32 patchWidthA, int32 patchHeightA) const;
  bool fits(int32 patchWidthA, int32 patchHeightA) const;

  static bool getSig(const uint16* sigPtrA, int32 rowA, int32 colA);
  static void setSig(uint16* sigPtrA, int32 rowA, int32 colA, bool valA);
  int32 sign(int32 rowA, int32 colA) const;
  void updateCornerArr();

  // 0 when the quad's variance does not exceed minVarianceA or is not
  // positive.
  float response(const vcf_Patch& patchA, float minVarianceA) const;
  float activity(float responseA) const;

  // W and H are the patch sizes before the transform; positions are 8-bit
  // and wrap modulo 256 (the feature passes its sizes modulo 256).
  void mirrorX(int32 patchWidthA);
  void mirrorY(int32 patchHeightA);
  void rotateRight(int32 patchHeightA);
  void rotateLeft(int32 patchWidthA);

  esm_OutStream& write(esm_OutStream& outA) const;
  // Refuses a channel above 3 and an exponent whose shifted entries leave
  // the 32-bit integer (255, the fine exponent, reads).
  esm_InStream& read(esm_InStream& inA);

  uint8 xE;
  uint8 yE;
  uint8 wE;
  uint8 hE;
  uint16 sigE;
  uint8 colorE;
  int8 cornerArrE[25];
  float argWeightE;
  float argOffsetE;
  uint8 actShiftE;
  uint8 thrArrE[15];
  int8 actArrE[16];

 private:
  // sig with the cell (row, col) of the old pattern moved to mapA(row, col).
  template <class Map>
  void permute(Map mapA);
};

#endif  // KERNEL_COMMON_SRC_COLORCASCADE_QUADDATA_H_
