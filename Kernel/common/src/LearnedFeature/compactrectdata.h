// vlf_CompactRectData, one weak classifier of the staged rectangle feature:
// one of 19 fixed patterns of equal w x h cells with integer cell factors
// (type, table in the .cc) at (x, y) in the patch, the fixed-point map of
// the pattern's signed sum onto 16 bins of 2^24 units (arg weight, arg
// offset) and 16 signed-byte activities scaled by 2^(act shift - 16).
// Mirrors and quarter turns change the type too and, where the turned
// pattern is the negative of the new type's, invert the record. A plain
// value written inline by its feature, 28 bytes, without tag or version.
// The record carries a table of its operations: it is copied by its
// assignment, never by its bytes.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_COMPACTRECTDATA_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_COMPACTRECTDATA_H_

#include "Kernel/common/src/Basic/types.h"

class ebs_ClassId;
class ebs_FloatArr;
class esm_InStream;
class esm_OutStream;

class vlf_CompactRectData {
 public:
  // The size of the binary form.
  static const int32 kBinaryBytes = 28;

  static const int32 kTypes = 19;

  // A pattern: cols x rows cells, factors row by row from the top.
  struct Pattern {
    int32 cols;
    int32 rows;
    int32 factorArr[9];
  };
  static const Pattern& pattern(int32 typeA);

  vlf_CompactRectData() { init(); }
  vlf_CompactRectData(const vlf_CompactRectData& dataA) {
    init();
    operator=(dataA);
  }
  virtual ~vlf_CompactRectData() {}

  // Copies every field; a record assigned to itself stays as it is.
  virtual vlf_CompactRectData& operator=(const vlf_CompactRectData& dataA);

  void init();
  virtual const ebs_ClassId& classId() const;

  // False, and nothing changed, for a type above 18 or an empty cell;
  // otherwise the pattern with arg weight 16384 / (cells w h), arg offset 0
  // and zero activities (act shift kept), and whether it lies inside.
  bool create(int32 patchWidthA, int32 patchHeightA, uint8 xA, uint8 yA, uint8 wA, uint8 hA, uint8 typeA);
  // arg weight = round(16384 / (cells w h) * wgtA), at most 65535; arg offset
  // = round(offsA * 2^24), saturated. Raises for an invalid type, an empty
  // cell, a negative or NaN weight (negation is invert's job) or a NaN
  // offset.
  void setWgtOffs(float wgtA, float offsA);
  void actArr(const ebs_FloatArr& actArrA);
  // The record for the negated pattern: bin b becomes bin 15 - b.
  void invert();

  bool inside(int32 patchWidthA, int32 patchHeightA) const;
  void checkIntegrity(int32 patchWidthA, int32 patchHeightA) const;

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
  uint8 typeE;
  uint8 actShiftE;
  uint16 argWeightE;
  int8 actArrE[16];
  int32 argOffsetE;

 private:
  // Raises the unhandled-type error with signatureA for a type above 18.
  void checkType(const char* signatureA) const;
  // The new type of operation opA (0 mirrorX, 1 mirrorY, 2 rotateLeft,
  // 3 rotateRight), inverting where the table says so.
  void retype(int32 opA);
};

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_COMPACTRECTDATA_H_
