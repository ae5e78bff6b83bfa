/*
 * Sets up, transforms and streams the quantised record of a weak classifier on a 4 x 4 grid of
 * signed cells. A caller runs create for geometry and signs, then thrArr, then actArr; create
 * clears both tables and thrArr refills the activities, so another order loses values. The two fit
 * functions turn float tables into bytes plus a scale, and check their input before they write any
 * output. The signs in sigE are the source of cornerWeightArrE: create, read and the transforms
 * end in updateCornerWeights, and code that changes sigE directly has to call it too.
 */
#include "Kernel/common/src/LearnedFeature/compactquaddata.h"

#include <cmath>
#include <cstring>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/fieldform.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/LearnedFeature/compactdata_internal.h"
#include "Kernel/common/src/LearnedFeature/configure.h"
#include "Kernel/common/src/LearnedFeature/learnedfeaturelib.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"

namespace vlf_internal {

// Maps minA .. maxA onto 0 .. 256 and stores the thresholds as bytes on that scale. With ends -1
// and 1 the weight is 128 and the offset 1, so a threshold of 0.5 becomes (0.5 + 1) * 128 = 192.
// The evaluation applies the same offset and weight to its value before binning, so the two must
// stay in step.
void fitThresholds(float minA, float maxA, const ebs_FloatArr& thrArrA, const char* signatureA, float& weightA,
                   float& offsetA, uint8* thrA, int8* actA) {
  if (thrArrA.size() != 15) throw ert_Error("%s:\nthreshold array has incorrect size", signatureA);
  bool finite = std::isfinite(minA) && std::isfinite(maxA);
  for (int32 i = 0; i < 15; ++i) finite = finite && std::isfinite(thrArrA[i]);
  if (!finite) throw ert_Error("%s:\nthresholds must be finite", signatureA);
  const float d = maxA - minA;
  // Equal ends give weight 0 instead of a division by zero. The quotient is taken in double and
  // rounded to float before the factor 256; another order could change the last bit of the weight.
  weightA = d > 0.0f ? static_cast<float>(1.0 / static_cast<double>(d)) * 256.0f : 0.0f;
  offsetA = -minA;
  // Finite ends more than the float range apart (-3e38 and 3e38) made the
  // width infinite, the weight 0 and every threshold 0: the range is taken
  // in double there, and so are the shifted thresholds, which pass the float
  // range too. Every narrower range keeps the float arithmetic above.
  const bool wide = std::isinf(d);
  if (wide) weightA = static_cast<float>(256.0 / (static_cast<double>(maxA) - static_cast<double>(minA)));
  for (int32 i = 0; i < 15; ++i) {
    const int32 t = wide ? roundToInt32((static_cast<double>(thrArrA[i]) + static_cast<double>(offsetA)) *
                                        static_cast<double>(weightA))
                         : roundToInt32((thrArrA[i] + offsetA) * weightA);
    // A threshold at maxA lands on 256, one more than a byte holds, and is stored as 255; one
    // below minA is stored as 0.
    thrA[i] = static_cast<uint8>(t < 0 ? 0 : (t > 255 ? 255 : t));
  }
  // Until fitActivities replaces them, each bin's activity code is its own index.
  for (int32 i = 0; i < 16; ++i) actA[i] = static_cast<int8>(i);
}

// Finds a power of two 2^k that makes the largest magnitude fill a signed byte, and stores the
// codes with shift 16 - k. A code c then stands for c * 2^(shift - 16).
void fitActivities(const ebs_FloatArr& actArrA, const char* signatureA, int8* actA, uint8& shiftA) {
  if (actArrA.size() != 16) throw ert_Error("%s:\nactArrA.size() = %i must be 16", signatureA, actArrA.size());
  float m = 0.0f;
  for (int32 i = 0; i < 16; ++i) {
    const float a = actArrA[i];
    if (!std::isfinite(a)) throw ert_Error("%s:\nactivities must be finite", signatureA);
    if (std::fabs(a) > m) m = std::fabs(a);
  }
  // Codes are a * 2^k; the act shift 16 - k is a byte.
  int32 k = 0;
  // The search below would stop at k = 16 for all-zero input; this case takes 17 instead, which
  // leaves the codes 0 and stores the shift -1 as the byte 255.
  if (m == 0.0f) {
    k = 17;
  } else if (m > 127.0f) {
    // Coarser than the table's 2^-16 .. 1: halve until the codes fit a byte.
    while (std::ldexp(m, k) > 127.0f) --k;
    // At k = -15 the shift is 31, so the largest magnitude accepted is 127 * 2^15 = 4161536. A
    // magnitude of 1000 stops at k = -3 with code 125 and shift 19, and 125 * 2^3 is 1000 again.
    if (k < -15) throw ert_Error("%s:\nactivity magnitude %g exceeds what a shift of 31 holds", signatureA, m);
  } else {
    while (k < 16 && !(std::ldexp(m, k) > 63.0f)) ++k;
  }
  shiftA = static_cast<uint8>(16 - k);
  for (int32 i = 0; i < 16; ++i) {
    actA[i] = static_cast<int8>(roundToInt32(std::ldexp(actArrA[i], k)));
  }
}

}  // namespace vlf_internal

namespace {

const char* const kThr3Sig = "void vlf_CompactQuadData::thrArr( float minA, float maxA, const ebs_FloatArr& thrArrA )";
const char* const kThr1Sig = "void vlf_CompactQuadData::thrArr( const ebs_FloatArr& thrArrA )";

// getSig and setSig throw on a cell that fails this test, while cellSign answers 0 for it.
bool validCell(int32 rowA, int32 colA) { return rowA >= 0 && rowA < 4 && colA >= 0 && colA < 4; }

}  // namespace

const ebs_ClassId& vlf_CompactQuadData::classId() const { return vlf_classIdOf(vlf_CID_CompactQuadData); }

vlf_CompactQuadData& vlf_CompactQuadData::operator=(const vlf_CompactQuadData& dataA) {
  // memcpy must not get overlapping ranges, so a self-assignment leaves before the copies.
  if (this == &dataA) return *this;
  xE = dataA.xE;
  yE = dataA.yE;
  wE = dataA.wE;
  hE = dataA.hE;
  sigE = dataA.sigE;
  memcpy(cornerWeightArrE, dataA.cornerWeightArrE, sizeof(cornerWeightArrE));
  argWeightE = dataA.argWeightE;
  argOffsetE = dataA.argOffsetE;
  actShiftE = dataA.actShiftE;
  memcpy(thrArrE, dataA.thrArrE, sizeof(thrArrE));
  memcpy(actArrE, dataA.actArrE, sizeof(actArrE));
  return *this;
}

// The corner weights become 0 here, which is not what updateCornerWeights makes of sig 0, where
// each cell counts -1. They match the signs only after create, read or a transform.
void vlf_CompactQuadData::init() {
  xE = yE = wE = hE = 0;
  sigE = 0;
  memset(cornerWeightArrE, 0, sizeof(cornerWeightArrE));
  argWeightE = 0.0f;
  argOffsetE = 0.0f;
  actShiftE = 0;
  memset(thrArrE, 0, sizeof(thrArrE));
  memset(actArrE, 0, sizeof(actArrE));
}

bool vlf_CompactQuadData::create(int32 patchWidthA, int32 patchHeightA, uint8 xA, uint8 yA, uint8 wA, uint8 hA,
                                 uint16 sigA) {
  xE = xA;
  yE = yA;
  wE = wA;
  hE = hA;
  sigE = sigA;
  memset(thrArrE, 0, sizeof(thrArrE));
  memset(actArrE, 0, sizeof(actArrE));
  // Reads sigE, so it has to follow the assignment above.
  updateCornerWeights();
  return inside(patchWidthA, patchHeightA);
}

// Overwrites the activities with 0 .. 15 but leaves actShiftE alone; call actArr afterwards to set
// both.
void vlf_CompactQuadData::thrArr(float minA, float maxA, const ebs_FloatArr& thrArrA) {
  vlf_internal::fitThresholds(minA, maxA, thrArrA, kThr3Sig, argWeightE, argOffsetE, thrArrE, actArrE);
}

void vlf_CompactQuadData::thrArr(const ebs_FloatArr& thrArrA) {
  // Tested here as well as in fitThresholds, because elements 0 and 14 are read before that call.
  if (thrArrA.size() != 15) throw ert_Error("%s:\nthreshold array has incorrect size", kThr1Sig);
  vlf_internal::fitThresholds(thrArrA[0], thrArrA[14], thrArrA, kThr1Sig, argWeightE, argOffsetE, thrArrE, actArrE);
}

void vlf_CompactQuadData::actArr(const ebs_FloatArr& actArrA) {
  vlf_internal::fitActivities(actArrA, "void vlf_CompactQuadData::actArr( const ebs_FloatArr& actArrA )", actArrE,
                              actShiftE);
}

// The bytes are widened to int before the arithmetic, so the sums do not wrap at 256. The far edge
// may touch the border: x = 4 and w = 5 end at 24 and fit a patch 24 wide.
bool vlf_CompactQuadData::inside(int32 patchWidthA, int32 patchHeightA) const {
  return xE + 4 * wE <= patchWidthA && yE + 4 * hE <= patchHeightA;
}

void vlf_CompactQuadData::checkIntegrity(int32 patchWidthA, int32 patchHeightA) const {
  if (!inside(patchWidthA, patchHeightA)) {
    throw ert_Error("%s:\nIntegrity test failed",
                    "void vlf_CompactQuadData::checkIntegrity( int32 patchWidthA, int32 patchHeightA ) const");
  }
}

bool vlf_CompactQuadData::getSig(uint16* sigPtrA, int32 rowA, int32 colA) const {
  if (!validCell(rowA, colA)) {
    throw ert_Error("%s:\nrow or column out of range",
                    "bool vlf_CompactQuadData::getSig( uint16* sigPtrA, int32 rowA, int32 colA ) const");
  }
  return (*sigPtrA >> (rowA * 4 + colA)) & 1;
}

// Changes only the word passed in. If that word is sigE, updateCornerWeights must follow. Row 2,
// column 1 is bit 9.
void vlf_CompactQuadData::setSig(uint16* sigPtrA, int32 rowA, int32 colA, bool valA) const {
  if (!validCell(rowA, colA)) {
    throw ert_Error("%s:\nrow or column out of range",
                    "void vlf_CompactQuadData::setSig( uint16* sigPtrA, int32 rowA, int32 colA, bool valA ) const");
  }
  const uint16 bit = static_cast<uint16>(1u << (rowA * 4 + colA));
  *sigPtrA = static_cast<uint16>(valA ? (*sigPtrA | bit) : (*sigPtrA & ~bit));
}

// The 0 outside the grid lets updateCornerWeights treat border corners like inner ones.
int32 vlf_CompactQuadData::cellSign(int32 rowA, int32 colA) const {
  if (!validCell(rowA, colA)) return 0;
  return ((sigE >> (rowA * 4 + colA)) & 1) ? 1 : -1;
}

// A corner of the grid is shared by up to four cells, and a cell's box sum takes its top-left and
// bottom-right corners with plus, the other two with minus. Adding up the signs gives weights from
// -4 to 4. With every cell +1 the inner and edge weights cancel to 0 and only the four outer
// corners remain, 1, -1, -1 and 1, which is the plain box sum.
void vlf_CompactQuadData::updateCornerWeights() {
  for (int32 q = 0; q < 5; ++q) {
    for (int32 c = 0; c < 5; ++c) {
      cornerWeightArrE[q * 5 + c] =
          static_cast<int8>(cellSign(q, c) - cellSign(q, c - 1) - cellSign(q - 1, c) + cellSign(q - 1, c - 1));
    }
  }
}

// mapA must be one-to-one within 0 .. 3, or two cells would fall on one bit. The new word is built
// apart from sigE, since a target bit may belong to a cell not yet visited.
template <class Map>
void vlf_CompactQuadData::moveCells(Map mapA) {
  uint16 sig = 0;
  for (int32 r = 0; r < 4; ++r) {
    for (int32 c = 0; c < 4; ++c) {
      if ((sigE >> (r * 4 + c)) & 1) {
        int32 row = 0, col = 0;
        mapA(r, c, row, col);
        sig = static_cast<uint16>(sig | (1u << (row * 4 + col)));
      }
    }
  }
  sigE = sig;
  updateCornerWeights();
}

void vlf_CompactQuadData::mirrorX(int32 patchWidthA) {
  vlf_mirrorOffset(xE, 4 * wE, patchWidthA);
  moveCells([](int32 rA, int32 cA, int32& r, int32& c) { r = rA, c = 3 - cA; });
}

// Row 0 becomes row 3, so bit 0 moves to bit 12; the offset moves by the height of the whole grid,
// not of one cell.
void vlf_CompactQuadData::mirrorY(int32 patchHeightA) {
  vlf_mirrorOffset(yE, 4 * hE, patchHeightA);
  moveCells([](int32 rA, int32 cA, int32& r, int32& c) { r = 3 - rA, c = cA; });
}

// The offsets are moved first because they need the grid width from before w and h change places.
// The top-right cell (0, 3) goes to (0, 0).
void vlf_CompactQuadData::rotateLeft(int32 patchWidthA) {
  vlf_rotateOffsetsLeft(xE, yE, 4 * wE, patchWidthA);
  const uint8 w = wE;
  wE = hE;
  hE = w;
  moveCells([](int32 rA, int32 cA, int32& r, int32& c) { r = 3 - cA, c = rA; });
}

// Undoes the cell map of rotateLeft: (0, 0) goes to (0, 3) here, and rotateLeft takes (0, 3) back
// to (0, 0). The offsets need the old grid height, hence the swap after them.
void vlf_CompactQuadData::rotateRight(int32 patchHeightA) {
  vlf_rotateOffsetsRight(xE, yE, 4 * hE, patchHeightA);
  const uint8 w = wE;
  wE = hE;
  hE = w;
  moveCells([](int32 rA, int32 cA, int32& r, int32& c) { r = cA, c = 3 - rA; });
}

// The corner weights are left out because read derives them from sig. Field order and table
// lengths must match read.
esm_OutStream& vlf_CompactQuadData::write(esm_OutStream& outA) const {
  esm_FieldWriter out(outA);
  out("x = ", xE)("y = ", yE)("w = ", wE)("h = ", hE)("sig = ", sigE).endLine();
  out("arg weight = ", argWeightE)("arg offset = ", argOffsetE).endLine();
  out.table("thr arr = (", thrArrE, 15).table("act arr = (", actArrE, 16);
  out("act shift = ", actShiftE).endLine();
  return outA;
}

// Does not test the grid against a patch; vlf_CompactQuadFeature::checkTables does that for its
// atoms.
esm_InStream& vlf_CompactQuadData::read(esm_InStream& inA) {
  esm_FieldReader in(inA);
  in("x =", xE)("y =", yE)("w =", wE)("h =", hE)("sig =", sigE)("arg weight =", argWeightE)("arg offset =", argOffsetE);
  in.table("thr arr = (", thrArrE, 15).table("act arr = (", actArrE, 16)("act shift =", actShiftE);
  updateCornerWeights();
  return inA;
}
