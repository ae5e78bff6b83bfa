// vlf_CompactQuadData, one weak classifier of the staged quad feature: a
// 4 x 4 grid of w x h cells at (x, y) in the feature's patch, a sign per
// cell (bit 4 row + col of sig set: +1), and the quantiser that bins the
// grid's contrast-normalised signed sum (arg weight, arg offset, 15 byte
// thresholds) into 16 signed-byte activities scaled by 2^(act shift - 16).
// The 25 corner weights are derived from sig and recomputed after every read,
// create and transform, so that the feature gets the signed sum from 25
// integral-image reads. A plain value: the feature keeps its records in one
// array and writes them inline, 46 bytes each, without tag or version.
// The record carries a table of its operations: it is copied by its
// assignment, never by its bytes.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_COMPACTQUADDATA_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_COMPACTQUADDATA_H_

#include "Kernel/common/src/Basic/types.h"

class ebs_ClassId;
class ebs_FloatArr;
class esm_InStream;
class esm_OutStream;

class vlf_CompactQuadData {
 public:
  // The size of the binary form.
  static const int32 kBinaryBytes = 46;

  vlf_CompactQuadData() { init(); }
  vlf_CompactQuadData(const vlf_CompactQuadData& dataA) {
    init();
    operator=(dataA);
  }
  virtual ~vlf_CompactQuadData() {}

  // Copies every field, the corner weights included; a record assigned to
  // itself stays as it is.
  virtual vlf_CompactQuadData& operator=(const vlf_CompactQuadData& dataA);

  void init();
  virtual const ebs_ClassId& classId() const;

  // Geometry and signs; thresholds and activities zeroed, arg weight, arg
  // offset and act shift kept. True when the grid lies inside the patch
  // (the record is set up either way).
  bool create(int32 patchWidthA, int32 patchHeightA, uint8 xA, uint8 yA, uint8 wA, uint8 hA, uint16 sigA);
  // The scale putting minA .. maxA onto 0 .. 256 and the 15 thresholds on
  // it; the activities become 0 .. 15. The one-argument form takes the first
  // and the last threshold as the ends.
  void thrArr(float minA, float maxA, const ebs_FloatArr& thrArrA);
  void thrArr(const ebs_FloatArr& thrArrA);
  void actArr(const ebs_FloatArr& actArrA);

  bool inside(int32 patchWidthA, int32 patchHeightA) const;
  void checkIntegrity(int32 patchWidthA, int32 patchHeightA) const;

  // Bit rowA * 4 + colA of the signature passed in (not the record's own).
  bool getSig(uint16* sigPtrA, int32 rowA, int32 colA) const;
  void setSig(uint16* sigPtrA, int32 rowA, int32 colA, bool valA) const;
  // +1 or -1 for a cell of the grid, 0 outside it.
  int32 cellSign(int32 rowA, int32 colA) const;
  void updateCornerWeights();

  // Patch sizes before the transform; positions in 8 bits.
  void mirrorX(int32 patchWidthA);
  void mirrorY(int32 patchHeightA);
  void rotateLeft(int32 patchWidthA);
  void rotateRight(int32 patchHeightA);

  virtual esm_OutStream& write(esm_OutStream& outA) const;
  virtual esm_InStream& read(esm_InStream& inA);

  uint8 xE;
  uint8 yE;
  uint8 wE;
  uint8 hE;
  uint16 sigE;
  // Entry 5 q + c weighs the integral image at (x + c w, y + q h).
  int8 cornerWeightArrE[25];
  float argWeightE;
  float argOffsetE;
  uint8 actShiftE;
  uint8 thrArrE[15];
  int8 actArrE[16];

 private:
  // sig with the old cell (row, col) moved to mapA(row, col).
  template <class Map>
  void moveCells(Map mapA);
};

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_COMPACTQUADDATA_H_
