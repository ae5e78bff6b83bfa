// vlf_CompactWaveData, one weak classifier of the staged wave feature: a
// cols x cols grid of w x h cells at (x, y) (cols is the feature's), whose
// mean-free cell sums are weighed by a wave of integer vector (kx, ky) in
// 1/256 turns per cell and an optional separable Gaussian window (table
// index gauss start + i * gauss step; step 0: none). The energy of the sine
// and cosine responses over the grid's variance is binned like the quad
// record's value. A plain value written inline by its feature, 48 bytes,
// without tag or version. energy() reads no table entry beyond 256: a record
// whose window would is answered with 0 (the feature refuses it on read).
// The record carries a table of its operations: it is copied by its
// assignment, never by its bytes.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_COMPACTWAVEDATA_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_COMPACTWAVEDATA_H_

#include "Kernel/common/src/Basic/types.h"

class ebs_ClassId;
class ebs_FloatArr;
class esm_InStream;
class esm_OutStream;

class vlf_CompactWaveData {
 public:
  // The size of the binary form.
  static const int32 kBinaryBytes = 48;

  // sin(2 pi i / 256) for i in 0..255 and exp(-(3 (i - 128) / 128)^2) for
  // i in 0..256, each the float nearest the exact value.
  static const float* phaseTable();
  static const float* gaussTable();

  vlf_CompactWaveData() { init(); }
  vlf_CompactWaveData(const vlf_CompactWaveData& dataA) {
    init();
    operator=(dataA);
  }
  virtual ~vlf_CompactWaveData() {}

  // Copies every field; a record assigned to itself stays as it is.
  virtual vlf_CompactWaveData& operator=(const vlf_CompactWaveData& dataA);

  void init();
  virtual const ebs_ClassId& classId() const;

  // A wave advancing kA radians per cell in direction angleA (radians) under
  // a window of about exp(-m^2 k^2 / (2 sigma^2)) for a cell m cells from
  // the centre; arg weight 1, everything else zero. True when the grid fits
  // the patch. Raises for a wave vector beyond a signed byte, a ratio
  // kA / sigmaA that is negative or NaN, or a window whose start or step
  // leaves 0..255 (x, y, w, h, and kx, ky for the window errors, are then
  // already stored).
  bool create(int32 patchWidthA, int32 patchHeightA, int32 xA, int32 yA, int32 wA, int32 hA, int32 colsA, float kA,
              float angleA, float sigmaA);
  void thrArr(float minA, float maxA, const ebs_FloatArr& thrArrA);
  void thrArr(const ebs_FloatArr& thrArrA);
  void actArr(const ebs_FloatArr& actArrA);

  bool inside(int32 patchWidthA, int32 patchHeightA, int32 colsA) const;
  void checkIntegrity(int32 patchWidthA, int32 patchHeightA, int32 colsA) const;
  // Whether the window stays inside the Gaussian table for colsA cells.
  bool windowInTable(int32 colsA) const;

  // The wave energy relative to the grid's variance, 0 when the variance
  // term does not exceed the floor. sumA and sqrA point at the window's
  // top-left entry of the integral and squared integral images (stride
  // strideA entries); meanFactorA is 1 / colsA^2.
  float energy(const uint32* sumA, const uint32* sqrA, int32 strideA, int32 colsA, float minVarianceA,
               float meanFactorA) const;
  // The same in the order the feature passes its values.
  float response(float minVarianceA, float meanFactorA, const uint32* sumA, const uint32* sqrA, int32 strideA,
                 int32 colsA) const {
    return energy(sumA, sqrA, strideA, colsA, minVarianceA, meanFactorA);
  }
  // The floor N^2 * min variance of a grid of nA pixels. A grid of cells 0
  // pixels wide or high has no variance: its floor is 0 whatever the min
  // variance, so it answers 0 as it does for every finite one. A stored min
  // variance that is infinite or no number made the floor NaN, the grid
  // passed it, and its cols^2 empty cells were walked, cols unbounded by
  // the window when w or h is 0: 2^31 cells for each atom and window.
  static float varianceFloor(float nA, float minVarianceA) { return nA == 0.0f ? 0.0f : nA * nA * minVarianceA; }

  // Patch sizes before the transform; positions and wave vector in 8 bits.
  void mirrorX(int32 patchWidthA, int32 colsA);
  void mirrorY(int32 patchHeightA, int32 colsA);
  void rotateLeft(int32 patchWidthA, int32 colsA);
  void rotateRight(int32 patchHeightA, int32 colsA);

  virtual esm_OutStream& write(esm_OutStream& outA) const;
  virtual esm_InStream& read(esm_InStream& inA);

  uint8 xE;
  uint8 yE;
  uint8 wE;
  uint8 hE;
  int8 kxE;
  int8 kyE;
  uint8 gaussStartE;
  uint8 gaussStepE;
  float argWeightE;
  float argOffsetE;
  uint8 actShiftE;
  uint8 thrArrE[15];
  int8 actArrE[16];
};

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_COMPACTWAVEDATA_H_
