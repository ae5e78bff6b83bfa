// vlf_Patch: the window a staged feature evaluates, widthE x heightE pixels
// at (xE, yE) inside an imgWidthE x imgHeightE gray image, with borrowed
// pointers at the window's top-left corner into the image and into its two
// integral tables (row pitch intWidthE). The patch owns nothing: the caller
// keeps image and tables alive and unchanged while the patch is used; copies
// address the same buffers; reading clears the pointers. Moves never leave
// the image (a window may touch the right and bottom edges). One thread at a
// time. Any two compare equal (classes only).
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_PATCH_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_PATCH_H_

#include "Kernel/common/src/Basic/object.h"

class ebs_IntArr;
class eim_ByteImage;
class eim_Image;
class eim_IntImage;
class vlf_PatchSize;

class vlf_Patch : public ebs_Object {
 public:
  vlf_Patch() {}
  vlf_Patch(int32 widthA, int32 heightA, int32 imgWidthA, int32 imgHeightA, int32 intWidthA)
      : widthE(widthA), heightE(heightA), imgWidthE(imgWidthA), imgHeightE(imgHeightA), intWidthE(intWidthA) {}
  vlf_Patch(const vlf_Patch& patchA);
  explicit vlf_Patch(const ebs_Object& objectA);
  ~vlf_Patch() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  // Copies every field, the pointers included.
  virtual vlf_Patch& operator=(const vlf_Patch& patchA);

  // Builds both tables of imageA into the arrays (resized) and makes the
  // window cover the whole image at (0, 0). Tables beyond int32 entries
  // raise before anything changes.
  void integralImages(const eim_ByteImage& imageA, ebs_IntArr& sumArrA, ebs_IntArr& sqrSumArrA);
  // Shifts the window when the shifted window lies inside the image;
  // otherwise returns false and changes nothing.
  bool move(int32 dxA, int32 dyA);
  // One column right unless the right edge is already the image's.
  bool shiftRight();
  // The same as move and shiftRight, by the absolute position and by the
  // name the landmark detectors use.
  // The step to the position is formed in 64 bits: from column 1,
  // INT32_MIN is more than 2^31 columns away (and INT32_MAX from a window
  // left of the image, a read or hand-set one).
  bool moveTo(int32 xA, int32 yA) { return moveBy(static_cast<int64>(xA) - xE, static_cast<int64>(yA) - yE); }
  bool next() { return shiftRight(); }
  // The smallest distance of the top-left pixel from an image edge.
  int32 borderDistance() const;
  // 1 / standard deviation of the window's pixels; 0 without variance (or
  // without tables).
  float invDeviation() const;

  // The sum and the squared sum of the window's sub-rectangle of columns
  // a .. b - 1 and rows c .. d - 1, read as uint32 (exact while the true sum
  // fits). The pointers must be set.
  uint32 rectSum(int32 aA, int32 bA, int32 cA, int32 dA) const { return cornerSum(sumPtrE, aA, bA, cA, dA); }
  uint32 rectSqrSum(int32 aA, int32 bA, int32 cA, int32 dA) const {
    return cornerSum(sqrSumPtrE, aA, bA, cA, dA);
  }

  int32 widthE = 0;
  int32 heightE = 0;
  int32 imgWidthE = 0;
  int32 imgHeightE = 0;
  int32 intWidthE = 0;
  int32 xE = 0;
  int32 yE = 0;
  int32 strideE = 1;
  const uint8* pixelPtrE = nullptr;
  const int32* sumPtrE = nullptr;
  const int32* sqrSumPtrE = nullptr;

 private:
  bool moveBy(int64 dxA, int64 dyA);
  uint32 cornerSum(const int32* tableA, int32 aA, int32 bA, int32 cA, int32 dA) const {
    const int64 pitch = intWidthE;
    const uint32 bd = static_cast<uint32>(tableA[dA * pitch + bA]);
    const uint32 bc = static_cast<uint32>(tableA[cA * pitch + bA]);
    const uint32 ad = static_cast<uint32>(tableA[dA * pitch + aA]);
    const uint32 ac = static_cast<uint32>(tableA[cA * pitch + aA]);
    return bd - bc - ad + ac;
  }
};

// For users that build their own tables: the window size from patchSizeA,
// the image size from imageA and the int width from intImageA's width; the
// position, the stride and the pointers stay as they are.
void vlf_setPatchSizes(vlf_Patch& patchA, const vlf_PatchSize& patchSizeA, const eim_Image& imageA,
                       const eim_IntImage& intImageA);

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_PATCH_H_
