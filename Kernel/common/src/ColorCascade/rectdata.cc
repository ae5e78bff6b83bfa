/*
 * Builds, scores, transforms and stores one atom, with kShapes as the table behind all of it:
 * response() takes the cell weights from it, and the mirrors and quarter turns take the resulting
 * shape and its sign. create() sets geometry and default weight; setWgtOffs() and actArr() then
 * replace weight, offset and activities, the former needing shape and cell size to be in place.
 * The kind byte can hold shapes up to 63 while the table has 19, so each lookup follows a check of
 * the shape.
 */
#include "Kernel/common/src/ColorCascade/rectdata.h"

#include <cstring>

#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/ColorCascade/atom_internal.h"
#include "Kernel/common/src/ColorCascade/cc_internal.h"

namespace {

// Only the first fx * fy weights are read; the rest of the nine are zero.
struct Shape {
  int32 fx, fy;
  int8 weights[9];  // row by row
  // The shape each transform gives, negative (-1 - shape) when it inverts:
  // mirrorX, mirrorY, rotateLeft, rotateRight.
  int8 next[4];
};

// The extra 1 lets shape 0 be marked too: inv(0) is -1 and inv(17) is -18, and -1 - next gives the
// shape back.
constexpr int8 inv(int8 shapeA) { return static_cast<int8>(-1 - shapeA); }

// The row number is the shape number kept in kindE and in stored features, so rows must not be
// reordered. Row 0, {1, -1} side by side: a left turn brings the right cell to the top, giving -1
// over 1, the negative of row 3, hence inv(3); a right turn gives 1 over -1, row 3 itself.
const Shape kShapes[19] = {
    {2, 1, {1, -1}, {inv(0), 0, inv(3), 3}},
    {3, 1, {1, -2, 1}, {1, 1, 4, 4}},
    {4, 1, {1, -1, -1, 1}, {2, 2, 5, 5}},
    {1, 2, {1, -1}, {3, inv(3), 0, inv(0)}},
    {1, 3, {1, -2, 1}, {4, 4, 1, 1}},
    {1, 4, {1, -1, -1, 1}, {5, 5, 2, 2}},
    {3, 3, {1, 1, 1, 1, -8, 1, 1, 1, 1}, {6, 6, 6, 6}},
    {2, 2, {1, -1, -1, 1}, {inv(7), inv(7), inv(7), inv(7)}},
    {2, 2, {1, -3, 1, 1}, {11, 9, 11, 9}},
    {2, 2, {1, 1, 1, -3}, {10, 8, 8, 10}},
    {2, 2, {1, 1, -3, 1}, {9, 11, 9, 11}},
    {2, 2, {-3, 1, 1, 1}, {8, 10, 10, 8}},
    {3, 2, {1, -5, 1, 1, 1, 1}, {12, 13, 15, 14}},
    {3, 2, {1, 1, 1, 1, -5, 1}, {13, 12, 14, 15}},
    {2, 3, {1, 1, 1, -5, 1, 1}, {15, 14, 12, 13}},
    {2, 3, {1, 1, -5, 1, 1, 1}, {14, 15, 13, 12}},
    {3, 2, {1, -1, 1, -1, 1, -1}, {16, inv(16), 17, inv(17)}},
    {2, 3, {1, -1, -1, 1, 1, -1}, {inv(17), 17, inv(16), 16}},
    {1, 1, {1}, {18, 18, 18, 18}},
};

const char* const kReadSignature = "esm_InStream& vcf_RectData::read( esm_InStream& inA )";

}  // namespace

// Zeroing the raw bytes relies on the class staying a plain record; a member with its own
// constructor or a virtual method would be destroyed by it.
void vcf_RectData::clear() { memset(this, 0, sizeof(*this)); }

bool vcf_RectData::create(int32 patchWidthA, int32 patchHeightA, uint8 xA, uint8 yA, uint8 wA, uint8 hA, int32 kindA) {
  // A cell of no pixels would divide the weight by 0.
  if (static_cast<uint32>(kindA) > 75 || wA == 0 || hA == 0) return false;
  // From here on the record is overwritten, so a false from inside() at the end leaves the new
  // atom stored. The caller has to look at the result.
  xE = xA;
  yE = yA;
  wE = wA;
  hE = hA;
  kindE = static_cast<uint8>(kindA);
  const Shape& s = kShapes[shape()];
  // 16384 over the pixels of the whole pattern. One pixel gives 16384, nine cells of 4 x 4 give
  // 113, and a pattern of more than 16384 pixels gives 0, which silences the atom.
  uint32 q = 16384u / static_cast<uint32>(s.fx * s.fy * wA * hA);
  argWeightE = static_cast<uint16>(q > 65535 ? 65535 : q);
  argOffsetE = 0;
  memset(actArrE, 0, sizeof(actArrE));
  return inside(patchWidthA, patchHeightA);
}

void vcf_RectData::setWgtOffs(float wgtA, float offsA) {
  const char* signature = "void vcf_RectData::setWgtOffs( float wgtA, float offsA )";
  if (shape() > 18) throw ert_Error("%s:\ninvalid type", signature);
  if (wE == 0 || hE == 0) throw ert_Error("%s:\ncell size %u x %u has no pixels", signature, wE, hE);
  const Shape& s = kShapes[shape()];
  // Starts again from the cell size and not from the stored weight, so repeated calls replace each
  // other and do not multiply. The fraction is lost before wgtA is applied: 113 * 2 is 226,
  // although 2 * 16384 / 144 would be 227.6.
  uint32 q = 16384u / static_cast<uint32>(s.fx * s.fy * wE * hE);
  int32 weight = vcf_internal::nearestInt32(static_cast<float>(q) * wgtA);
  // Held to 0 .. 65535: a negative weight stored as its low 16 bits would
  // turn into a large positive one.
  argWeightE = static_cast<uint16>(weight < 0 ? 0 : (weight > 65535 ? 65535 : weight));
  // One bin is 2^24 units, so an offset of 0.25 bins is stored as 4194304.
  argOffsetE = vcf_internal::nearestInt32(offsA * 16777216.0f);
}

void vcf_RectData::actArr(const ebs_FloatArr& actArrA) {
  vcf_internal::fitActivities(actArrA, actArrE, actShiftE, "void vcf_RectData::actArr( const ebs_FloatArr& actArrA )");
}

void vcf_RectData::invert() {
  for (int32 i = 0; i < 8; ++i) {
    int8 t = actArrE[i];
    actArrE[i] = actArrE[15 - i];
    actArrE[15 - i] = t;
  }
  // 268435455 is 16 * 2^24 - 1, the last unit of the last bin. A sum t for the response becomes
  // 268435455 - t for its negative, so bin b turns into 15 - b, matching the reversed table.
  // Unsigned arithmetic lets large offsets wrap without signed overflow.
  argOffsetE = static_cast<int32>(268435455u - static_cast<uint32>(argOffsetE));
}

bool vcf_RectData::inside(int32 patchWidthA, int32 patchHeightA) const {
  if (shape() > 18) {
    throw ert_Error("%s:\ninvalid type", "bool vcf_RectData::inside( int32 patchWidthA, int32 patchHeightA ) const");
  }
  const Shape& s = kShapes[shape()];
  // The far edge is exclusive, so touching the border is allowed: x = 20 with two cells of 2 ends
  // at 24 and fits a patch 24 wide.
  return xE + static_cast<int64>(s.fx) * wE <= patchWidthA && yE + static_cast<int64>(s.fy) * hE <= patchHeightA;
}

void vcf_RectData::checkIntegrity(int32 patchWidthA, int32 patchHeightA) const {
  if (!inside(patchWidthA, patchHeightA)) {
    throw ert_Error("%s:\nIntegrity test failed",
                    "void vcf_RectData::checkIntegrity( int32 patchWidthA, int32 patchHeightA ) const");
  }
}

namespace {

// The shape after transform indexA, and the inversion it asks for.
void reshape(vcf_RectData& rA, int32 indexA) {
  // Looks up the old shape before kindE is replaced and keeps the channel. Position and cell size
  // are left to the caller, which must have finished using the old shape.
  int8 next = kShapes[rA.shape()].next[indexA];
  bool invert = next < 0;
  int32 shape = invert ? -1 - next : next;
  rA.kindE = static_cast<uint8>((shape << 2) | rA.color());
  if (invert) rA.invert();
}

void checkShape(const vcf_RectData& rA, const char* signatureA) {
  if (rA.shape() > 18) throw ert_Error("%s: unhandled type '%i'", signatureA, rA.kindE);
}

}  // namespace

void vcf_RectData::mirrorX(int32 patchWidthA) {
  checkShape(*this, "void vcf_RectData::mirrorX( int32 patchWidthA )");
  // The new left edge is the old distance from the right edge of the pattern to that of the patch:
  // 24 - 5 - 2 * 3 = 13. The result is kept modulo 256.
  xE = static_cast<uint8>(patchWidthA - xE - kShapes[shape()].fx * wE);
  reshape(*this, 0);
}

void vcf_RectData::mirrorY(vcf_RectData& rectA, int32 patchHeightA) {
  checkShape(rectA, "void vcf_RectData::mirrorY( vcf_RFRect& rectA, int32 patchHeightA )");
  rectA.yE = static_cast<uint8>(patchHeightA - rectA.yE - kShapes[rectA.shape()].fy * rectA.hE);
  reshape(rectA, 1);
}

void vcf_RectData::rotateLeft(int32 patchWidthA) {
  checkShape(*this, "void vcf_RectData::rotateLeft( int32 patchWidthA )");
  // Computed first because it needs the old xE, wE and shape, all replaced below. In a patch 24
  // wide, shape 0 at (5, 2) with 3 x 1 cells moves to (2, 13) with 1 x 3 cells, as shape 3
  // inverted.
  uint8 y = static_cast<uint8>(patchWidthA - xE - kShapes[shape()].fx * wE);
  xE = yE;
  yE = y;
  uint8 w = wE;
  wE = hE;
  hE = w;
  reshape(*this, 2);
}

void vcf_RectData::rotateRight(int32 patchHeightA) {
  checkShape(*this, "void vcf_RectData::rotateRight( int32 patchHeightA )");
  // Needs the height of the patch before the turn, which is its width afterwards.
  uint8 x = static_cast<uint8>(patchHeightA - yE - kShapes[shape()].fy * hE);
  yE = xE;
  xE = x;
  uint8 w = wE;
  wE = hE;
  hE = w;
  reshape(*this, 3);
}

int32 vcf_RectData::response(const int32* linA, int32 intWidthA) const {
  if (shape() > 18) return 0;
  const Shape& s = kShapes[shape()];
  // The integral image holds four interleaved ints per pixel, so x steps by 4 and the channel is
  // added. intWidthA is a row step in ints, not pixels.
  const int32* base = linA + static_cast<int64>(yE) * intWidthA + 4 * static_cast<int64>(xE) + color();
  const int64 down = static_cast<int64>(hE) * intWidthA;
  const int64 right = 4 * static_cast<int64>(wE);
  auto corner = [&](int32 iA, int32 jA) { return static_cast<uint32>(base[jA * down + iA * right]); };
  uint32 sum = 0;
  for (int32 j = 0; j < s.fy; ++j) {
    for (int32 i = 0; i < s.fx; ++i) {
      // Four corners give one cell sum. Patterns reaching the right or bottom border also read the
      // column or row just past the patch, so the integral image must have them.
      uint32 cell = corner(i, j) - corner(i + 1, j) - corner(i, j + 1) + corner(i + 1, j + 1);
      // A negative weight becomes its value modulo 2^32, -1 being 0xffffffff, and the wrapped
      // products still add up to the right low 32 bits.
      sum += static_cast<uint32>(static_cast<int32>(s.weights[j * s.fx + i])) * cell;
    }
  }
  return static_cast<int32>(sum * argWeightE);
}

esm_OutStream& vcf_RectData::write(esm_OutStream& outA) const {
  vcf_internal::AtomWriter out(outA);
  out("x = ", xE)("y = ", yE)("w = ", wE)("h = ", hE);
  // Text spells out shape and channel, while binary stores the kind byte as it is. read() follows
  // the same field order.
  if (vcf_internal::isText(outA)) {
    out("shape = ", shape())("color = ", color());
  } else {
    out("", kindE);
  }
  out.endLine();
  out("arg offset = ", argOffsetE)("arg weight = ", argWeightE).endLine();
  vcf_internal::writeTable(outA, "act arr = (", actArrE, 16);
  out("act shift = ", actShiftE).endLine();
  return outA;
}

esm_InStream& vcf_RectData::read(esm_InStream& inA) {
  vcf_internal::AtomReader in(inA);
  in("x =", xE)("y =", yE)("w =", wE)("h =", hE);
  if (vcf_internal::isText(inA)) {
    int32 shape = 0, color = 0;
    in("shape =", shape)("color =", color);
    if (color < 0 || color > 3) throw ert_Error("%s:\nchannel %i out of range 0..3", kReadSignature, color);
    // The kind byte keeps six bits of the shape: 64 read as shape 0 and -64
    // as 0 too, a valid atom of another shape. Shapes 19..63 keep their
    // value and are refused by the feature's integrity check.
    if (shape < 0 || shape > 63) throw ert_Error("%s:\nshape %i does not fit the kind byte", kReadSignature, shape);
    // Shape 6 on channel 1 is packed as 6 * 4 + 1 = 25.
    kindE = static_cast<uint8>((static_cast<uint32>(shape) << 2) | static_cast<uint32>(color));
  } else {
    inA.read(kindE);
  }
  in("arg offset =", argOffsetE)("arg weight =", argWeightE);
  vcf_internal::readTable(inA, "act arr = (", actArrE, 16);
  in("act shift =", actShiftE);
  // activity() shifts a 32-bit value by this exponent, and a shift of 32 or more is undefined. By
  // now the fields have been overwritten, so a refusal leaves a partly new record.
  if (!vcf_internal::validShift(actShiftE)) {
    throw ert_Error("%s:\nact shift %u out of range 0..16", kReadSignature, actShiftE);
  }
  return inA;
}
