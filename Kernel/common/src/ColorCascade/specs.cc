#include "Kernel/common/src/ColorCascade/specs.h"

#include <cmath>
#include <limits>

#include "Kernel/common/src/Basic/wideangle.h"
#include "Kernel/common/src/ColorCascade/cc_internal.h"

using vcf_internal::expectKey;
using vcf_internal::writeField;

namespace {

const int32 kVersion = 100;
const int32 kKeyWidth = 12;

// Angles are read as they stand, non-finite ones too: wrappedDegrees() leaves
// those alone, and they fail every pose test and roll overlap.
void readAngle(esm_InStream& inA, const char* keyA, float& valueA) {
  expectKey(inA, keyA);
  inA.read(valueA);
}

}  // namespace

VCF_COMMON_MEMBERS(vcf_Specs, vcf_CID_Specs)

vcf_Specs& vcf_Specs::operator=(const vcf_Specs& specsA) {
  tiltE = specsA.tiltE;
  panE = specsA.panE;
  rollE = specsA.rollE;
  tiltDevE = specsA.tiltDevE;
  panDevE = specsA.panDevE;
  rollDevE = specsA.rollDevE;
  transDevE = specsA.transDevE;
  scaleDevE = specsA.scaleDevE;
  colorFormatE = specsA.colorFormatE;
  return *this;
}

void vcf_Specs::init() { *this = vcf_Specs(); }

void vcf_Specs::roll(float angleA) { rollE = vcf_internal::wrappedDegrees(ebs_rollSum(rollE, angleA), false); }

void vcf_Specs::mirrorLeftRight() {
  rollE = -rollE;
  panE = -panE;
}

void vcf_Specs::mirrorUpDown() {
  rollE = (rollE <= 0.0f ? -180.0f : 180.0f) - rollE;
  panE = -panE;
}

float vcf_Specs::rollOverlap(float rollStartA, float rollRangeA) const {
  float s = vcf_internal::wrappedDegrees(rollStartA, true);
  float lo = vcf_internal::wrappedDegrees(rollE - rollDevE, true);
  float hi = lo + 2.0f * rollDevE;
  float end = s + rollRangeA;
  // Written so that a NaN start or range gives NaN, which no threshold
  // passes, rather than the other interval's own length.
  const float overlap = (hi < end ? hi : end) - (lo > s ? lo : s);
  // Finite stored values past the float range's reach (a dev of -2e38, a
  // roll of -3e38 with a dev of 3e38) are redone in double there.
  return ebs_rollOverlapWide(overlap, lo, rollE, rollDevE, rollStartA, s, rollRangeA);
}

bool vcf_Specs::contains(float tiltA, float panA, float rollA, float toleranceA) const {
  return std::fabs(tiltA - tiltE) <= tiltDevE + toleranceA && std::fabs(panA - panE) <= panDevE + toleranceA &&
         std::fabs(rollA - rollE) <= rollDevE + toleranceA;
}

esm_OutStream& vcf_Specs::write(esm_OutStream& outA) const {
  vcf_internal::writeHead(*this, outA, kVersion);
  writeField(outA, "tilt =", kKeyWidth, [&] { outA.write(tiltE); });
  writeField(outA, "pan =", kKeyWidth, [&] { outA.write(panE); });
  writeField(outA, "roll =", kKeyWidth, [&] { outA.write(rollE); });
  writeField(outA, "tilt dev =", kKeyWidth, [&] { outA.write(tiltDevE); });
  writeField(outA, "pan dev =", kKeyWidth, [&] { outA.write(panDevE); });
  writeField(outA, "roll dev =", kKeyWidth, [&] { outA.write(rollDevE); });
  writeField(outA, "trans dev =", kKeyWidth, [&] { outA.write(transDevE); });
  writeField(outA, "scale dev =", kKeyWidth, [&] { outA.write(scaleDevE); });
  writeField(outA, "color format = ", 0, [&] { outA.write(colorFormatE); });
  return outA;
}

esm_InStream& vcf_Specs::read(esm_InStream& inA) {
  vcf_internal::readHead(*this, inA, kVersion);
  readAngle(inA, "tilt =", tiltE);
  readAngle(inA, "pan =", panE);
  readAngle(inA, "roll =", rollE);
  readAngle(inA, "tilt dev =", tiltDevE);
  readAngle(inA, "pan dev =", panDevE);
  readAngle(inA, "roll dev =", rollDevE);
  expectKey(inA, "trans dev =");
  inA.read(transDevE);
  expectKey(inA, "scale dev =");
  inA.read(scaleDevE);
  expectKey(inA, "color format =");
  // Hand-written models may name the two scanning formats.
  if (vcf_internal::isText(inA) && inA.match("vcf_YRGB")) {
    colorFormatE = vcf_YRGB;
  } else if (vcf_internal::isText(inA) && inA.match("vcf_YUV0")) {
    colorFormatE = vcf_YUV0;
  } else {
    inA.read(colorFormatE);
  }
  return inA;
}
