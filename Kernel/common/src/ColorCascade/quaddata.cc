/*
 * Sets up, evaluates, turns and stores one atom of signed cells. The sign bits are the source and
 * the corner weights are derived from them, so create, read and the transforms rebuild the weights
 * after changing the bits; code that writes sigE directly must call updateCornerArr itself.
 * Evaluation has two steps: response reduces a patch to a contrast-normalised number, and activity
 * turns that number into a table entry. Set-up runs create, thrArr, actArr in that order, because
 * create zeroes both tables and thrArr overwrites the activities.
 */
#include "Kernel/common/src/ColorCascade/quaddata.h"

#include <cmath>
#include <cstring>

#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/ColorCascade/atom_internal.h"
#include "Kernel/common/src/ColorCascade/cc_internal.h"
#include "Kernel/common/src/ColorCascade/patch.h"

namespace {

const char* const kReadSignature = "esm_InStream& vcf_QuadData::read( esm_InStream& inA )";

// (x + 4 w) as the 8-bit position arithmetic of the transforms takes it.
inline uint8 extent8(uint8 startA, uint8 cellA) { return static_cast<uint8>(startA + 4 * cellA); }

}  // namespace

// With w and h at 0 the response returns 0 before it reads the corner weights, which are zeroed
// here rather than derived from sigE.
void vcf_QuadData::clear() {
  xE = yE = wE = hE = 0;
  sigE = 0;
  colorE = 0;
  memset(cornerArrE, 0, sizeof(cornerArrE));
  argWeightE = 0.0f;
  argOffsetE = 0.0f;
  actShiftE = 0;
  memset(thrArrE, 0, sizeof(thrArrE));
  memset(actArrE, 0, sizeof(actArrE));
}

bool vcf_QuadData::create(int32 patchWidthA, int32 patchHeightA, uint8 xA, uint8 yA, uint8 wA, uint8 hA, uint16 sigA,
                          uint8 colorA) {
  // The response reads channel colorA of four interleaved ones, past the
  // integral image for a larger one, and read refuses such a record: a quad
  // the reader would not take back is not made.
  if (colorA > 3) {
    throw ert_Error("%s:\nchannel %u out of range 0..3",
                    "bool vcf_QuadData::create( int32 patchWidthA, int32 patchHeightA, uint8 xA, uint8 yA, uint8 wA, "
                    "uint8 hA, uint16 sigA, uint8 colorA )",
                    colorA);
  }
  xE = xA;
  yE = yA;
  wE = wA;
  hE = hA;
  sigE = sigA;
  colorE = colorA;
  memset(thrArrE, 0, sizeof(thrArrE));
  memset(actArrE, 0, sizeof(actArrE));
  updateCornerArr();
  return fits(patchWidthA, patchHeightA);
}

void vcf_QuadData::thrArr(float minA, float maxA, const ebs_FloatArr& thrArrA) {
  if (thrArrA.size() != 15) {
    throw ert_Error("%s:\nthreshold array has incorrect size",
                    "void vcf_QuadData::thrArr( float minA, float maxA, const ebs_FloatArr& thrArrA )");
  }
  vcf_internal::fitThresholds(minA, maxA, thrArrA, argWeightE, argOffsetE, thrArrE, actArrE, true);
}

void vcf_QuadData::thrArr(const ebs_FloatArr& thrArrA) {
  // Checked here as well as in the three-argument form, because element 14 is read before that
  // form runs.
  if (thrArrA.size() != 15) {
    throw ert_Error("%s:\nthreshold array has incorrect size",
                    "void vcf_QuadData::thrArr( const ebs_FloatArr& thrArrA )");
  }
  thrArr(thrArrA[0], thrArrA[14], thrArrA);
}

void vcf_QuadData::actArr(const ebs_FloatArr& actArrA) {
  vcf_internal::fitActivities(actArrA, actArrE, actShiftE, "void vcf_QuadData::actArr( const ebs_FloatArr& actArrA )");
}

bool vcf_QuadData::fits(int32 patchWidthA, int32 patchHeightA) const {
  // A far edge equal to the patch size still fits: x = 4 with w = 5 ends at 24, which a patch
  // width of 24 accepts.
  return xE + 4 * static_cast<int64>(wE) <= patchWidthA && yE + 4 * static_cast<int64>(hE) <= patchHeightA;
}

void vcf_QuadData::checkIntegrity(int32 patchWidthA, int32 patchHeightA) const {
  if (!fits(patchWidthA, patchHeightA)) {
    throw ert_Error("%s:\nIntegrity test failed",
                    "void vcf_QuadData::checkIntegrity( int32 patchWidthA, int32 patchHeightA ) const");
  }
}

bool vcf_QuadData::getSig(const uint16* sigPtrA, int32 rowA, int32 colA) {
  if (rowA < 0 || rowA > 3 || colA < 0 || colA > 3) {
    throw ert_Error("%s:\nrow or column out of range",
                    "bool vcf_QuadData::getSig( uint16* sigPtrA, int32 rowA, int32 colA ) const");
  }
  // Bits run row by row, so row 2, column 1 is bit 1 + 4 * 2 = 9.
  return (*sigPtrA >> (colA + 4 * rowA)) & 1;
}

void vcf_QuadData::setSig(uint16* sigPtrA, int32 rowA, int32 colA, bool valA) {
  if (rowA < 0 || rowA > 3 || colA < 0 || colA > 3) {
    throw ert_Error("%s:\nrow or column out of range",
                    "void vcf_QuadData::setSig( uint16* sigPtrA, int32 rowA, int32 colA, bool valA ) const");
  }
  uint16 bit = static_cast<uint16>(1u << (colA + 4 * rowA));
  *sigPtrA = static_cast<uint16>(valA ? (*sigPtrA | bit) : (*sigPtrA & ~bit));
}

int32 vcf_QuadData::sign(int32 rowA, int32 colA) const {
  // Cells outside the grid count as 0 instead of raising, since updateCornerArr asks for rows and
  // columns -1 and 4.
  if (rowA < 0 || rowA > 3 || colA < 0 || colA > 3) return 0;
  return ((sigE >> (colA + 4 * rowA)) & 1) ? 1 : -1;
}

// Each corner is shared by up to four cells. A cell's sum takes its top-left and bottom-right
// corners with plus and the other two with minus, so adding the signs of the neighbours
// accordingly gives one weight per corner, from -4 to 4. If all cells are +1, the inner and edge
// terms cancel and just the four outer corners remain: 1, -1, -1, 1.
void vcf_QuadData::updateCornerArr() {
  for (int32 r = 0; r < 5; ++r) {
    for (int32 c = 0; c < 5; ++c) {
      cornerArrE[5 * r + c] = static_cast<int8>(sign(r, c) - sign(r, c - 1) - sign(r - 1, c) + sign(r - 1, c - 1));
    }
  }
}

// Does no bounds check: the quad must fit the patch and colorE must be at most 3. A quad touching
// the far edge reads the corner at x + 4 w itself, so the integral images need one column and one
// row more than the patch.
float vcf_QuadData::response(const vcf_Patch& patchA, float minVarianceA) const {
  // The stride counts array entries, not pixels, as the row offset is not multiplied by the four
  // channels.
  const int32 stride = patchA.intWidthE;
  auto at = [&](const int32* baseA, int32 pxA, int32 pyA) {
    // Unsigned arithmetic lets the corner differences wrap modulo 2^32 and still give the right
    // sum as long as that sum itself fits.
    return static_cast<uint32>(baseA[static_cast<int64>(pyA) * stride + 4 * static_cast<int64>(pxA) + colorE]);
  };
  const int32 x0 = xE, y0 = yE, x1 = xE + 4 * wE, y1 = yE + 4 * hE;
  float s = static_cast<float>(at(patchA.linE, x0, y0) - at(patchA.linE, x1, y0) - at(patchA.linE, x0, y1) +
                               at(patchA.linE, x1, y1));
  float ss = static_cast<float>(at(patchA.sqrE, x0, y0) - at(patchA.sqrE, x1, y0) - at(patchA.sqrE, x0, y1) +
                                at(patchA.sqrE, x1, y1));
  float n = static_cast<float>(16 * wE * hE);
  // This is n * n times the variance, which avoids dividing by n; the minimum below is scaled by n
  // * n to match. With 16 pixels, half 0 and half 2, s = 16 and ss = 32, so v = 32 * 16 - 16 * 16
  // = 256, a variance of 1.
  float v = ss * n - s * s;
  // Also 0 for an empty quad or a negative minimum: the square root below
  // needs a positive variance.
  if (!(v > n * n * minVarianceA) || !(v > 0.0f)) return 0.0f;
  // Negative weights are added as their modulo 2^32 equivalents; the cast back to int32 at the end
  // restores the sign.
  uint32 r = 0;
  for (int32 row = 0; row < 5; ++row) {
    for (int32 col = 0; col < 5; ++col) {
      int8 weight = cornerArrE[5 * row + col];
      if (weight != 0)
        r += static_cast<uint32>(static_cast<int32>(weight)) * at(patchA.linE, xE + col * wE, yE + row * hE);
    }
  }
  // The root of v is n times the standard deviation. In the example above, with + on the cells of
  // 2 and - on those of 0, the signed sum is 16 and the response 16 / 16 = 1.
  return static_cast<float>(static_cast<double>(static_cast<float>(static_cast<int32>(r))) /
                            std::sqrt(static_cast<double>(v)));
}

float vcf_QuadData::activity(float responseA) const {
  // The offset is added before scaling, so it is in units of the response, while q is on the scale
  // of the thresholds.
  int32 q = vcf_internal::nearestInt32((responseA + argOffsetE) * argWeightE);
  return vcf_internal::binActivity(actArrE[vcf_internal::binOf(q, thrArrE)], actShiftE);
}

// Clear bits need no move because the new pattern starts empty. mapA must send the 16 cells to 16
// different cells, or set bits would merge.
template <class Map>
void vcf_QuadData::permute(Map mapA) {
  uint16 sig = 0;
  for (int32 row = 0; row < 4; ++row) {
    for (int32 col = 0; col < 4; ++col) {
      if ((sigE >> (col + 4 * row)) & 1) {
        int32 r, c;
        mapA(row, col, r, c);
        sig = static_cast<uint16>(sig | (1u << (c + 4 * r)));
      }
    }
  }
  sigE = sig;
  updateCornerArr();
}

// The old right edge becomes the new left edge: for width 24, x = 2 and w = 3, the edge is 14 and
// the new x is 10. Wrapping does no harm to a result below 256: for width 300, x = 250 and w = 10,
// the edge 290 wraps to 34, and 300 - 34 = 266 wraps to 10.
void vcf_QuadData::mirrorX(int32 patchWidthA) {
  xE = static_cast<uint8>(patchWidthA - extent8(xE, wE));
  permute([](int32 rA, int32 cA, int32& r, int32& c) {
    r = rA;
    c = 3 - cA;
  });
}

void vcf_QuadData::mirrorY(int32 patchHeightA) {
  yE = static_cast<uint8>(patchHeightA - extent8(yE, hE));
  permute([](int32 rA, int32 cA, int32& r, int32& c) {
    r = 3 - rA;
    c = cA;
  });
}

void vcf_QuadData::rotateRight(int32 patchHeightA) {
  // Computed before yE is overwritten, because the new x depends on the old y and h. For height
  // 20, y = 4 and h = 3 it is 20 - 16 = 4.
  uint8 x = static_cast<uint8>(patchHeightA - extent8(yE, hE));
  yE = xE;
  xE = x;
  uint8 w = wE;
  wE = hE;
  hE = w;
  permute([](int32 rA, int32 cA, int32& r, int32& c) {
    r = cA;
    c = 3 - rA;
  });
}

// Undoes rotateRight when given the patch width that the right turn produced, which is the height
// passed to it. Cell (0, 1) goes to (2, 0) here, and rotateRight takes (2, 0) back to (0, 1).
void vcf_QuadData::rotateLeft(int32 patchWidthA) {
  uint8 y = static_cast<uint8>(patchWidthA - extent8(xE, wE));
  xE = yE;
  yE = y;
  uint8 w = wE;
  wE = hE;
  hE = w;
  permute([](int32 rA, int32 cA, int32& r, int32& c) {
    r = 3 - cA;
    c = rA;
  });
}

// The corner weights are not stored, as read rebuilds them from sig. Fields must keep the order in
// which read asks for them.
esm_OutStream& vcf_QuadData::write(esm_OutStream& outA) const {
  vcf_internal::AtomWriter out(outA);
  out("x = ", xE)("y = ", yE)("w = ", wE)("h = ", hE)("sig = ", sigE).endLine();
  out("color = ", colorE).endLine();
  out("arg weight = ", argWeightE)("arg offset = ", argOffsetE).endLine();
  vcf_internal::writeTable(outA, "thr arr = (", thrArrE, 15);
  vcf_internal::writeTable(outA, "act arr = (", actArrE, 16);
  out("act shift = ", actShiftE).endLine();
  return outA;
}

esm_InStream& vcf_QuadData::read(esm_InStream& inA) {
  vcf_internal::AtomReader in(inA);
  in("x =", xE)("y =", yE)("w =", wE)("h =", hE)("sig =", sigE)("color =", colorE);
  in("arg weight =", argWeightE)("arg offset =", argOffsetE);
  vcf_internal::readTable(inA, "thr arr = (", thrArrE, 15);
  vcf_internal::readTable(inA, "act arr = (", actArrE, 16);
  in("act shift =", actShiftE);
  updateCornerArr();
  // The response reads channel color of four interleaved ones, and the
  // activity shifts by actShift: neither may leave its range.
  if (colorE > 3) throw ert_Error("%s:\nchannel %u out of range 0..3", kReadSignature, colorE);
  // Needs both the exponent and the activities, so it follows their reading. A refusal here or
  // above comes after the fields have been overwritten. Whether the quad fits the patch is left to
  // checkIntegrity, since the patch size is not known here.
  if (!vcf_internal::fitsShift(actShiftE, actArrE)) {
    throw ert_Error("%s:\nact shift %u leaves the 32-bit activity", kReadSignature, actShiftE);
  }
  return inA;
}
