/*
 * Copies, compares and streams a pair of int32 sizes. Assignment from a general object goes
 * through a class check before the typed copy, and both constructors reuse the assignments. Values
 * pass through without a range check.
 */
#include "Kernel/common/src/LearnedFeature/patchsize.h"

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"

using vlf_internal::readField;
using vlf_internal::writeField;

namespace {

// In hundredths: text output shows 100 as 1.00.
const int32 kPatchSizeVersion = 100;

}  // namespace

vlf_PatchSize::vlf_PatchSize(const vlf_PatchSize& sizeA) : ert_RefCounted(), ebs_Object(sizeA) {
  operator=(sizeA);
}

vlf_PatchSize::vlf_PatchSize(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vlf_PatchSize::operator=(const ebs_Object& objectA) {
  return operator=(vlf_internal::assignable<vlf_PatchSize>(objectA, vlf_CID_PatchSize));
}

vlf_PatchSize& vlf_PatchSize::operator=(const vlf_PatchSize& sizeA) {
  if (this == &sizeA) return *this;
  widthE = sizeA.widthE;
  heightE = sizeA.heightE;
  return *this;
}

bool vlf_PatchSize::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vlf_classIdOf(vlf_CID_PatchSize));
}

const ebs_ClassId& vlf_PatchSize::classId() const { return vlf_classIdOf(vlf_CID_PatchSize); }

esm_OutStream& vlf_PatchSize::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kPatchSizeVersion, true);
  writeField(outA, "width =           ", widthE);
  writeField(outA, "height =          ", heightE);
  return outA;
}

esm_InStream& vlf_PatchSize::read(esm_InStream& inA) {
  // A matched "(" is already consumed, so this branch must finish the short form itself. Otherwise
  // nothing has been taken, and the header of the base class is read first, in the order write()
  // produced it.
  if (vlf_internal::isText(inA) && inA.match("(")) {
    inA.read(widthE);
    inA.expect(",");
    inA.read(heightE);
    inA.expect(")");
    return inA;
  }
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kPatchSizeVersion, true);
  readField(inA, "width =", widthE);
  readField(inA, "height =", heightE);
  return inA;
}
