/*
 * Sets up, transforms and streams the record of a rectangle feature whose type selects a small
 * grid of weighted cells from a fixed table. create has to come first, as setWgtOffs derives the
 * integer weight from the type and cell size it stores; actArr fits the activities. Mirrors and
 * rotations move the offsets, then look up the new type, and invert the record where the moved
 * pattern is the negative of a listed one.
 */
#include "Kernel/common/src/LearnedFeature/compactrectdata.h"

#include <cmath>
#include <cstring>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/fieldform.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/LearnedFeature/compactdata_internal.h"
#include "Kernel/common/src/LearnedFeature/configure.h"
#include "Kernel/common/src/LearnedFeature/learnedfeaturelib.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"

namespace {

// Columns, rows, then the cell factors row by row. Records store the index into this table and
// kRetypeArr is indexed alike, so the order of entries must not change. The factors add up to 0,
// so a uniform area cancels, except in the last entry, a single cell.
const vlf_CompactRectData::Pattern kPatternArr[vlf_CompactRectData::kTypes] = {
    {2, 1, {1, -1}},
    {3, 1, {1, -2, 1}},
    {4, 1, {1, -1, -1, 1}},
    {1, 2, {1, -1}},
    {1, 3, {1, -2, 1}},
    {1, 4, {1, -1, -1, 1}},
    {3, 3, {1, 1, 1, 1, -8, 1, 1, 1, 1}},
    {2, 2, {1, -1, -1, 1}},
    {2, 2, {1, -3, 1, 1}},
    {2, 2, {1, 1, 1, -3}},
    {2, 2, {1, 1, -3, 1}},
    {2, 2, {-3, 1, 1, 1}},
    {3, 2, {1, -5, 1, 1, 1, 1}},
    {3, 2, {1, 1, 1, 1, -5, 1}},
    {2, 3, {1, 1, 1, -5, 1, 1}},
    {2, 3, {1, 1, -5, 1, 1, 1}},
    {3, 2, {1, -1, 1, -1, 1, -1}},
    {2, 3, {1, -1, -1, 1, 1, -1}},
    {1, 1, {1}},
};

// What each operation makes of a type: the new type, and whether the moved
// factors are the negation of the new type's (then the record is inverted).
struct Retype {
  uint8 type;
  // Type 0 mirrored in x turns 1, -1 into -1, 1: still type 0, but negated, hence true.
  bool inverted;
};

// Columns: mirrorX, mirrorY, rotateLeft, rotateRight.
const Retype kRetypeArr[vlf_CompactRectData::kTypes][4] = {
    {{0, true}, {0, false}, {3, true}, {3, false}},       {{1, false}, {1, false}, {4, false}, {4, false}},
    {{2, false}, {2, false}, {5, false}, {5, false}},     {{3, false}, {3, true}, {0, false}, {0, true}},
    {{4, false}, {4, false}, {1, false}, {1, false}},     {{5, false}, {5, false}, {2, false}, {2, false}},
    {{6, false}, {6, false}, {6, false}, {6, false}},     {{7, true}, {7, true}, {7, true}, {7, true}},
    {{11, false}, {9, false}, {11, false}, {9, false}},   {{10, false}, {8, false}, {8, false}, {10, false}},
    {{9, false}, {11, false}, {9, false}, {11, false}},   {{8, false}, {10, false}, {10, false}, {8, false}},
    {{12, false}, {13, false}, {15, false}, {14, false}}, {{13, false}, {12, false}, {14, false}, {15, false}},
    {{15, false}, {14, false}, {12, false}, {13, false}}, {{14, false}, {15, false}, {13, false}, {12, false}},
    {{16, false}, {16, true}, {17, false}, {17, true}},    {{17, true}, {17, false}, {16, true}, {16, false}},
    {{18, false}, {18, false}, {18, false}, {18, false}},
};

const char* const kInsideSig = "bool vlf_CompactRectData::inside( int32 patchWidthA, int32 patchHeightA ) const";
const char* const kWgtOffsSig = "void vlf_CompactRectData::setWgtOffs( float wgtA, float offsA )";

// 16384 / (cells w h) for a valid type and a cell of at least one pixel.
uint32 unitWeight(const vlf_CompactRectData& rectA) {
  const vlf_CompactRectData::Pattern& p = kPatternArr[rectA.typeE];
  // The division truncates: type 0 with 3 x 3 cells covers 18 pixels and gives 910. More than
  // 16384 pixels give 0. The result is at most 16384 and fits the 16-bit weight.
  return 16384u / static_cast<uint32>(p.cols * p.rows * rectA.wE * rectA.hE);
}

}  // namespace

// Indexes the table directly: typeA must be from 0 to kTypes - 1.
const vlf_CompactRectData::Pattern& vlf_CompactRectData::pattern(int32 typeA) { return kPatternArr[typeA]; }

const ebs_ClassId& vlf_CompactRectData::classId() const { return vlf_classIdOf(vlf_CID_CompactRectData); }

vlf_CompactRectData& vlf_CompactRectData::operator=(const vlf_CompactRectData& dataA) {
  if (this == &dataA) return *this;
  xE = dataA.xE;
  yE = dataA.yE;
  wE = dataA.wE;
  hE = dataA.hE;
  typeE = dataA.typeE;
  actShiftE = dataA.actShiftE;
  argWeightE = dataA.argWeightE;
  memcpy(actArrE, dataA.actArrE, sizeof(actArrE));
  argOffsetE = dataA.argOffsetE;
  return *this;
}

void vlf_CompactRectData::init() {
  xE = yE = wE = hE = 0;
  typeE = 0;
  actShiftE = 0;
  argWeightE = 0;
  memset(actArrE, 0, sizeof(actArrE));
  argOffsetE = 0;
}

bool vlf_CompactRectData::create(int32 patchWidthA, int32 patchHeightA, uint8 xA, uint8 yA, uint8 wA, uint8 hA,
                                 uint8 typeA) {
  // Refused before anything is stored, so the old record survives, and unitWeight never divides by
  // zero here. The false returned at the end differs: there the record has been set up but lies
  // outside the patch.
  if (typeA >= kTypes || wA == 0 || hA == 0) return false;
  xE = xA;
  yE = yA;
  wE = wA;
  hE = hA;
  typeE = typeA;
  // unitWeight reads the type and cell size from the record, so they must be stored before this
  // line. The result equals a setWgtOffs weight of 1.
  argWeightE = static_cast<uint16>(unitWeight(*this));
  argOffsetE = 0;
  memset(actArrE, 0, sizeof(actArrE));
  return inside(patchWidthA, patchHeightA);
}

// Every check comes before the first write, so a throw leaves weight and offset as they were. Type
// 0 with 4 x 4 cells has unit weight 512, and wgtA 2.5 stores 1280.
void vlf_CompactRectData::setWgtOffs(float wgtA, float offsA) {
  if (typeE >= kTypes) throw ert_Error("%s:\ninvalid type", kWgtOffsSig);
  if (wE == 0 || hE == 0) throw ert_Error("%s:\ncell of %u x %u pixels", kWgtOffsSig, wE, hE);
  const float product = static_cast<float>(unitWeight(*this)) * wgtA;
  // An infinite product is capped like any other above 65535; NaN has no
  // weight to round to.
  if (!(product >= 0.0f)) throw ert_Error("%s:\nweight %g is negative or not a number", kWgtOffsSig, wgtA);
  // A NaN offset was stored as 0 and the call reported done; an infinite one
  // saturates like any other beyond the int32 range.
  if (std::isnan(offsA)) throw ert_Error("%s:\noffset %g is not a number", kWgtOffsSig, offsA);
  const int32 r = vlf_internal::roundToInt32(product);
  argWeightE = static_cast<uint16>(r < 65535 ? r : 65535);
  // The offset is fixed point with 24 fraction bits: 0.5 is stored as 8388608.
  argOffsetE = vlf_internal::roundToInt32(offsA * 16777216.0f);
}

void vlf_CompactRectData::actArr(const ebs_FloatArr& actArrA) {
  vlf_internal::fitActivities(actArrA, "void vlf_CompactRectData::actArr( const ebs_FloatArr& actArrA )", actArrE,
                              actShiftE);
}

// Makes the record fit the negated factors by reflecting the offset and reversing the activities.
// On the 2^24 scale 0xfffffff is one step below 16, so an offset of 8 (134217728) becomes
// 134217727. The subtraction is unsigned so that it wraps instead of overflowing. Inverting twice
// restores the record.
void vlf_CompactRectData::invert() {
  argOffsetE = static_cast<int32>(0xfffffffu - static_cast<uint32>(argOffsetE));
  for (int32 k = 0; k < 8; ++k) {
    const int8 a = actArrE[k];
    actArrE[k] = actArrE[15 - k];
    actArrE[15 - k] = a;
  }
}

// The type decides how many cells the grid has, so an invalid one throws instead of returning
// false. Type 0 at x = 10 with w = 7 ends at 24.
bool vlf_CompactRectData::inside(int32 patchWidthA, int32 patchHeightA) const {
  if (typeE >= kTypes) throw ert_Error("%s:\ninvalid type", kInsideSig);
  const Pattern& p = kPatternArr[typeE];
  return xE + p.cols * wE <= patchWidthA && yE + p.rows * hE <= patchHeightA;
}

void vlf_CompactRectData::checkIntegrity(int32 patchWidthA, int32 patchHeightA) const {
  if (!inside(patchWidthA, patchHeightA)) {
    throw ert_Error("%s:\nIntegrity test failed",
                    "void vlf_CompactRectData::checkIntegrity( int32 patchWidthA, int32 patchHeightA ) const");
  }
}

// The transforms call this before they index the tables with typeE.
void vlf_CompactRectData::checkType(const char* signatureA) const {
  if (typeE >= kTypes) throw ert_Error("%s: unhandled type '%i'", signatureA, static_cast<int32>(typeE));
}

// opA is a column of kRetypeArr, 0 to 3. It must run last in a transform, since the offsets are
// moved with the columns or rows of the old type.
void vlf_CompactRectData::retype(int32 opA) {
  // r refers to the constant table, not to typeE, so r.inverted still belongs to the old type
  // after the assignment below.
  const Retype& r = kRetypeArr[typeE][opA];
  typeE = r.type;
  if (r.inverted) invert();
}

void vlf_CompactRectData::mirrorX(int32 patchWidthA) {
  checkType("void vlf_CompactRectData::mirrorX( int32 patchWidthA )");
  vlf_mirrorOffset(xE, kPatternArr[typeE].cols * wE, patchWidthA);
  retype(0);
}

void vlf_CompactRectData::mirrorY(int32 patchHeightA) {
  checkType("void vlf_CompactRectData::mirrorY( vlf_RFRect& rectA, int32 patchHeightA )");
  vlf_mirrorOffset(yE, kPatternArr[typeE].rows * hE, patchHeightA);
  retype(1);
}

// The width passed on is that of the old grid: type 12 has three columns, but the type 15 it turns
// into has two. Swapping w and h or retyping earlier would shift the rectangle.
void vlf_CompactRectData::rotateLeft(int32 patchWidthA) {
  checkType("void vlf_CompactRectData::rotateLeft( int32 patchWidthA )");
  vlf_rotateOffsetsLeft(xE, yE, kPatternArr[typeE].cols * wE, patchWidthA);
  const uint8 w = wE;
  wE = hE;
  hE = w;
  retype(2);
}

// Mirrors the steps of rotateLeft with the old grid height. Type 0 becomes type 3 without
// inversion here, while rotateLeft inverts it.
void vlf_CompactRectData::rotateRight(int32 patchHeightA) {
  checkType("void vlf_CompactRectData::rotateRight( int32 patchHeightA )");
  vlf_rotateOffsetsRight(xE, yE, kPatternArr[typeE].rows * hE, patchHeightA);
  const uint8 w = wE;
  wE = hE;
  hE = w;
  retype(3);
}

esm_OutStream& vlf_CompactRectData::write(esm_OutStream& outA) const {
  esm_FieldWriter out(outA);
  out("x = ", xE)("y = ", yE)("w = ", wE)("h = ", hE)("type = ", typeE).endLine();
  out("arg offset = ", argOffsetE)("arg weight = ", argWeightE).endLine();
  out.table("act arr = (", actArrE, 16);
  out("act shift = ", actShiftE).endLine();
  return outA;
}

// Takes the fields in the order of write, offset before weight. Nothing has to be derived
// afterwards. An invalid type is not noticed here but by the first call of inside, setWgtOffs or a
// transform.
esm_InStream& vlf_CompactRectData::read(esm_InStream& inA) {
  esm_FieldReader in(inA);
  in("x =", xE)("y =", yE)("w =", wE)("h =", hE)("type =", typeE)("arg offset =", argOffsetE);
  in("arg weight =", argWeightE).table("act arr = (", actArrE, 16)("act shift =", actShiftE);
  return inA;
}
