/*
 * Places a window in a gray image and keeps its borrowed pointers in step with its position.
 * Building the integral tables sets sizes, position and pointers together; later moves go through
 * one bounds check and shift the pointers by the same step as the coordinates, with a shorter path
 * for a single column. The deviation is then read from the table corners at the window, without
 * visiting the pixels. Code that sets the position by hand must set the pointers to match, since
 * moves only add to them.
 */
#include "Kernel/common/src/LearnedFeature/patch.h"

#include <algorithm>
#include <cmath>

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/LearnedFeature/intimages.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/LearnedFeature/patchsize.h"

using vlf_internal::readField;
using vlf_internal::writeField;

namespace {

const int32 kPatchVersion = 100;

}  // namespace

// ert_RefCounted is a virtual base, so this constructor has to initialize it itself; it starts
// fresh and takes nothing from the source patch.
vlf_Patch::vlf_Patch(const vlf_Patch& patchA) : ert_RefCounted(), ebs_Object(patchA) { operator=(patchA); }

vlf_Patch::vlf_Patch(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vlf_Patch::operator=(const ebs_Object& objectA) {
  return operator=(vlf_internal::assignable<vlf_Patch>(objectA, vlf_CID_Patch));
}

vlf_Patch& vlf_Patch::operator=(const vlf_Patch& patchA) {
  if (this == &patchA) return *this;
  widthE = patchA.widthE;
  heightE = patchA.heightE;
  imgWidthE = patchA.imgWidthE;
  imgHeightE = patchA.imgHeightE;
  intWidthE = patchA.intWidthE;
  xE = patchA.xE;
  yE = patchA.yE;
  strideE = patchA.strideE;
  pixelPtrE = patchA.pixelPtrE;
  sumPtrE = patchA.sumPtrE;
  sqrSumPtrE = patchA.sqrSumPtrE;
  return *this;
}

bool vlf_Patch::operator==(const ebs_Object& objectA) const { return objectA.isA(vlf_classIdOf(vlf_CID_Patch)); }

const ebs_ClassId& vlf_Patch::classId() const { return vlf_classIdOf(vlf_CID_Patch); }

esm_OutStream& vlf_Patch::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kPatchVersion, true);
  writeField(outA, "width =     ", widthE);
  writeField(outA, "height =    ", heightE);
  writeField(outA, "img width = ", imgWidthE);
  writeField(outA, "img height = ", imgHeightE);
  writeField(outA, "int width = ", intWidthE);
  writeField(outA, "x =         ", xE);
  writeField(outA, "y =         ", yE);
  writeField(outA, "stride =    ", strideE);
  return outA;
}

esm_InStream& vlf_Patch::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kPatchVersion, true);
  // The stored form carries no addresses: the patch addresses nothing until
  // its user sets the pointers again (also when the read fails part-way).
  pixelPtrE = nullptr;
  sumPtrE = nullptr;
  sqrSumPtrE = nullptr;
  readField(inA, "width =", widthE);
  readField(inA, "height =", heightE);
  readField(inA, "img width =", imgWidthE);
  readField(inA, "img height =", imgHeightE);
  readField(inA, "int width =", intWidthE);
  readField(inA, "x =", xE);
  readField(inA, "y =", yE);
  readField(inA, "stride =", strideE);
  return inA;
}

void vlf_Patch::integralImages(const eim_ByteImage& imageA, ebs_IntArr& sumArrA, ebs_IntArr& sqrSumArrA) {
  const int32 w = imageA.width();
  const int32 h = imageA.height();
  // The tables have one more row and column than the image, which hold zeros: a 3 x 2 image needs
  // 4 * 3 = 12 entries.
  const int64 cells = (static_cast<int64>(w) + 1) * (static_cast<int64>(h) + 1);
  // One array given for both: the sums and the squared sums were written
  // over each other into a table of neither, reported as done.
  if (&sumArrA == &sqrSumArrA) {
    throw ert_Error("%s:\nthe sum and squared-sum tables are the same object",
                    "void vlf_Patch::integralImages( const eim_ByteImage& imageA, ebs_IntArr& sumArrA, ebs_IntArr& "
                    "sqrSumArrA )");
  }
  if (cells > INT32_MAX) {
    // The sides in 64 bits: an image of 2^31 - 1 columns (and no rows)
    // reaches here with w + 1 past int32.
    throw ert_Error("%s:\nintegral tables of %lli x %lli entries do not fit",
                    "void vlf_Patch::integralImages( const eim_ByteImage& imageA, ebs_IntArr& sumArrA, ebs_IntArr& "
                    "sqrSumArrA )",
                    static_cast<long long>(w) + 1, static_cast<long long>(h) + 1);
  }
  sumArrA.size(static_cast<int32>(cells));
  sqrSumArrA.size(static_cast<int32>(cells));
  // Two arrays over one block (one a view of the other's) once sized: the
  // sums were written over each other as for one object.
  if (sumArrA.holdsPartOf(sqrSumArrA) || sqrSumArrA.holdsPartOf(sumArrA)) {
    throw ert_Error("%s:\nthe sum and squared-sum tables are the same object",
                    "void vlf_Patch::integralImages( const eim_ByteImage& imageA, ebs_IntArr& sumArrA, ebs_IntArr& "
                    "sqrSumArrA )");
  }
  // The patch is changed only from here on, after both refusals, so a caller that catches the
  // error still has its old window. The arrays may already have been resized by then.
  widthE = imgWidthE = w;
  heightE = imgHeightE = h;
  vlf_integralTables(imageA.data, w, w, h, sumArrA.data, sqrSumArrA.data);
  xE = 0;
  yE = 0;
  strideE = 1;
  intWidthE = w + 1;
  pixelPtrE = imageA.data;
  sumPtrE = sumArrA.data;
  sqrSumPtrE = sqrSumArrA.data;
}

bool vlf_Patch::move(int32 dxA, int32 dyA) { return moveBy(dxA, dyA); }

bool vlf_Patch::moveBy(int64 dxA, int64 dyA) {
  // In 64 bits: no step, however large, wraps back inside.
  const int64 x = static_cast<int64>(xE) + dxA;
  const int64 y = static_cast<int64>(yE) + dyA;
  // An edge may be touched but not crossed: a window 4 wide in an image 10 wide can stand at x =
  // 6, where 6 + 4 = 10, but not at 7.
  if (x < 0 || x + widthE > imgWidthE || y < 0 || y + heightE > imgHeightE) return false;
  xE = static_cast<int32>(x);
  yE = static_cast<int32>(y);
  // A patch without pointers may still be positioned.
  const int64 cellStep = static_cast<int64>(dyA) * intWidthE + dxA;
  if (pixelPtrE != nullptr) pixelPtrE += static_cast<int64>(dyA) * imgWidthE + dxA;
  if (sumPtrE != nullptr) sumPtrE += cellStep;
  if (sqrSumPtrE != nullptr) sqrSumPtrE += cellStep;
  return true;
}

bool vlf_Patch::shiftRight() {
  // The row is not looked at, since a step to the right cannot change it. The sum is formed in 64
  // bits so that a large xE does not overflow.
  if (static_cast<int64>(xE) + widthE >= imgWidthE) return false;
  ++xE;
  if (pixelPtrE != nullptr) ++pixelPtrE;
  if (sumPtrE != nullptr) ++sumPtrE;
  if (sqrSumPtrE != nullptr) ++sqrSumPtrE;
  return true;
}

// Only the corner pixel counts, not the window's size: at (3, 2) in a 10 x 8 image the distances
// are 3, 2, 6 and 5, so the result is 2. It is negative when the corner lies outside the image.
int32 vlf_Patch::borderDistance() const {
  const int64 right = static_cast<int64>(imgWidthE) - 1 - xE;
  const int64 bottom = static_cast<int64>(imgHeightE) - 1 - yE;
  const int64 d = std::min(std::min(static_cast<int64>(xE), static_cast<int64>(yE)), std::min(right, bottom));
  // Only the lower end needs a clamp, because the minimum is never above xE, which is an int32
  // itself.
  return static_cast<int32>(std::max<int64>(d, INT32_MIN));
}

float vlf_Patch::invDeviation() const {
  if (sumPtrE == nullptr || sqrSumPtrE == nullptr) return 0.0f;
  const float n = static_cast<float>(static_cast<int64>(widthE) * heightE);
  const float s1 = static_cast<float>(rectSum(0, widthE, 0, heightE));
  const float s2 = static_cast<float>(rectSqrSum(0, widthE, 0, heightE));
  // This is n * n times the variance, so n / sqrt( d ) is the inverse deviation with a single
  // division. Pixels 0 and 4 give n = 2, s1 = 4, s2 = 16, d = 32 - 16 = 16 and the result 2 / 4 =
  // 0.5.
  const float d = n * s2 - s1 * s1;
  // Written as a negation so that NaN is caught too, along with a d that rounding in float has
  // pushed below zero.
  if (!(d > 0.0f)) return 0.0f;
  return static_cast<float>(static_cast<double>(n) / std::sqrt(static_cast<double>(d)));
}

void vlf_setPatchSizes(vlf_Patch& patchA, const vlf_PatchSize& patchSizeA, const eim_Image& imageA,
                       const eim_IntImage& intImageA) {
  patchA.widthE = patchSizeA.widthE;
  patchA.heightE = patchSizeA.heightE;
  patchA.imgWidthE = imageA.width();
  patchA.imgHeightE = imageA.height();
  patchA.intWidthE = intImageA.width();
}
