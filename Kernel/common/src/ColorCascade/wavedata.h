// vcf_WaveData, one atom of a wave feature: a cols x cols block of w x h
// cells at (x, y) in the patch, on one channel of the patch's integral
// images. Its response is the energy of the block's cell sums (less their
// mean) against a plane wave of kx, ky 256ths of a period per cell, under a
// separable Gaussian envelope from gStart in steps of gStep, over the
// block's variance; a linear scale and 15 8-bit thresholds bin it into one
// of 16 signed 8-bit activities sharing the exponent actShift (255 stands
// for 2^-17). A plain record: the feature keeps its atoms in one flat array;
// cols, the patch size and the minimum variance are the feature's.
#ifndef KERNEL_COMMON_SRC_COLORCASCADE_WAVEDATA_H_
#define KERNEL_COMMON_SRC_COLORCASCADE_WAVEDATA_H_

#include "Kernel/common/src/Basic/types.h"

class ebs_FloatArr;
class esm_InStream;
class esm_OutStream;
class vcf_Patch;

class vcf_WaveData {
 public:
  vcf_WaveData() { clear(); }
  void clear();

  // The block from a wave number kA (radians a cell), direction angleA
  // (radians, 0 along the rows) and envelope sigmaA (radians, like kA);
  // whether the block lies inside the patch. Raises when the channel is
  // above 3 (before anything changes) or the phase steps or Gaussian
  // indices do not fit their bytes (a parameter that is no number among
  // them).
  bool create(int32 patchWidthA, int32 patchHeightA, uint8 xA, uint8 yA, uint8 wA, uint8 hA, int32 colsA, uint32 colorA,
              float kA, float angleA, float sigmaA);
  void thrArr(float minA, float maxA, const ebs_FloatArr& thrArrA);
  void thrArr(const ebs_FloatArr& thrArrA);
  void actArr(const ebs_FloatArr& actArrA);
  bool fits(int32 patchWidthA, int32 patchHeightA, int32 colsA) const;
  void checkIntegrity(int32 patchWidthA, int32 patchHeightA, int32 colsA) const;
  // The last Gaussian index the block reads lies in the table (0 .. 256).
  bool gaussInRange(int32 colsA) const;

  // 0 when the block's variance does not exceed minVarianceA or is not
  // positive; meanFactorA is 1 / cols^2.
  float response(const vcf_Patch& patchA, int32 colsA, float minVarianceA, float meanFactorA) const;
  float activity(float responseA) const;

  void mirrorX(int32 patchWidthA, int32 colsA);
  void mirrorY(int32 patchHeightA, int32 colsA);
  void rotateRight(int32 patchHeightA, int32 colsA);
  void rotateLeft(int32 patchWidthA, int32 colsA);

  esm_OutStream& write(esm_OutStream& outA) const;
  // Refuses a channel above 3 and an exponent whose shifted entries leave
  // the 32-bit integer (255, the fine exponent, reads).
  esm_InStream& read(esm_InStream& inA);

  static const float* sineTable();
  static const float* gaussTable();

  uint8 xE;
  uint8 yE;
  uint8 wE;
  uint8 hE;
  int8 kxE;
  int8 kyE;
  uint8 gStartE;
  uint8 gStepE;
  float argWeightE;
  float argOffsetE;
  uint8 actShiftE;
  uint8 thrArrE[15];
  int8 actArrE[16];
  uint32 colorE;
};

#endif  // KERNEL_COMMON_SRC_COLORCASCADE_WAVEDATA_H_
