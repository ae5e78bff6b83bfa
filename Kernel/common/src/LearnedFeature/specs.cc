/*
 * Copies a pose range between objects and streams, transforms it, and tests poses and roll
 * intervals against it. Both constructors here go through the assignment operators; the one taking
 * a general object checks the class first, so a wrong class raises with the fields untouched.
 * Writing and reading handle the same eight values in the same order, which has to stay in step.
 * Mirroring and rolling change only the centre angles, since the half-widths are the same for the
 * transformed range.
 */
#include "Kernel/common/src/LearnedFeature/specs.h"

#include <algorithm>
#include <cmath>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Basic/wideangle.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"

using vlf_internal::readField;
using vlf_internal::writeField;

namespace {

const int32 kSpecsVersion = 100;

}  // namespace

vlf_Specs::vlf_Specs(const vlf_Specs& specsA) : ert_RefCounted(), ebs_Object(specsA) { operator=(specsA); }

vlf_Specs::vlf_Specs(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vlf_Specs::operator=(const ebs_Object& objectA) {
  return operator=(vlf_internal::assignable<vlf_Specs>(objectA, vlf_CID_Specs));
}

vlf_Specs& vlf_Specs::operator=(const vlf_Specs& specsA) {
  if (this == &specsA) return *this;
  tiltE = specsA.tiltE;
  panE = specsA.panE;
  rollE = specsA.rollE;
  tiltDevE = specsA.tiltDevE;
  panDevE = specsA.panDevE;
  rollDevE = specsA.rollDevE;
  transDevE = specsA.transDevE;
  scaleDevE = specsA.scaleDevE;
  return *this;
}

bool vlf_Specs::operator==(const ebs_Object& objectA) const { return objectA.isA(vlf_classIdOf(vlf_CID_Specs)); }

const ebs_ClassId& vlf_Specs::classId() const { return vlf_classIdOf(vlf_CID_Specs); }

esm_OutStream& vlf_Specs::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kSpecsVersion, true);
  // The padding inside the key lines up the values in the text form; read names the same key
  // without it.
  writeField(outA, "tilt =      ", tiltE);
  writeField(outA, "pan =       ", panE);
  writeField(outA, "roll =      ", rollE);
  writeField(outA, "tilt dev =  ", tiltDevE);
  writeField(outA, "pan dev =   ", panDevE);
  writeField(outA, "roll dev =  ", rollDevE);
  writeField(outA, "trans dev = ", transDevE);
  writeField(outA, "scale dev = ", scaleDevE);
  return outA;
}

esm_InStream& vlf_Specs::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kSpecsVersion, true);
  readField(inA, "tilt =", tiltE);
  readField(inA, "pan =", panE);
  readField(inA, "roll =", rollE);
  readField(inA, "tilt dev =", tiltDevE);
  readField(inA, "pan dev =", panDevE);
  readField(inA, "roll dev =", rollDevE);
  readField(inA, "trans dev =", transDevE);
  readField(inA, "scale dev =", scaleDevE);
  return inA;
}

void vlf_Specs::mirror(float angleA) {
  if (angleA == 0.0f) {
    mirrorLeftRight();
  } else if (angleA == 90.0f) {
    mirrorUpDown();
  } else {
    throw ert_Error("%s:\nonly angle values 0, 90 are allowed", "void vlf_Specs::mirror( float angleA )");
  }
}

void vlf_Specs::mirrorLeftRight() {
  panE = -panE;
  rollE = -rollE;
}

void vlf_Specs::mirrorUpDown() {
  panE = -panE;
  // The sign test picks the half turn that keeps a roll from -180..180 in that range: 30 gives 180
  // - 30 = 150, -30 gives -180 + 30 = -150, and both ends give 0.
  rollE = (rollE <= 0.0f ? -180.0f : 180.0f) - rollE;
}

void vlf_Specs::roll(float angleA) { rollE = vlf_internal::wrap180(ebs_rollSum(rollE, angleA)); }

float vlf_Specs::rollOverlap(float startA, float widthA) const {
  const float start = vlf_internal::wrap180(startA);
  const float low = vlf_internal::wrap180(rollE - rollDevE);
  // The end is counted on from the wrapped start and not wrapped itself, so it may pass 180: roll
  // 170 with deviation 20 runs from 150 to 190. Against -180..-170 the overlap is then -170 - 150
  // = -320.
  const float high = low + 2.0f * rollDevE;
  const float overlap = std::min(high, start + widthA) - std::max(low, start);
  return ebs_rollOverlapWide(overlap, low, rollE, rollDevE, startA, start, widthA);
}

namespace {

// |valueA - centreA| <= devA + marginA. Finite values whose difference or
// bound passes the float range compared infinity with infinity: a pose 6.4e38
// from a centre with a bound of 6.3e38 was inside. Such a test alone is made
// in double.
bool within(float valueA, float centreA, float devA, float marginA) {
  const float difference = std::fabs(valueA - centreA);
  const float bound = devA + marginA;
  if ((std::isinf(difference) || std::isinf(bound)) && std::isfinite(valueA) && std::isfinite(centreA) &&
      std::isfinite(devA) && std::isfinite(marginA)) {
    return std::fabs(static_cast<double>(valueA) - centreA) <= static_cast<double>(devA) + marginA;
  }
  // A NaN on either side makes this comparison false, so such a pose counts as outside.
  return difference <= bound;
}

}  // namespace

bool vlf_Specs::contains(float tiltA, float panA, float rollA, float marginA) const {
  return within(tiltA, tiltE, tiltDevE, marginA) && within(panA, panE, panDevE, marginA) &&
         within(rollA, rollE, rollDevE, marginA);
}
