/*
 * Copies, compares and stores a vtr_Range. Assignment from a general object checks the class first
 * and then hands over to the typed assignment, which both constructors also end in. Writing and
 * reading go through the same keys in the same order, min before max.
 */
#include "Kernel/common/src/Tracker/range.h"

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Tracker/tr_internal.h"

namespace {

// Hundredths: 100 is written as "1.00" in text, and a stored 1.01 is refused as newer.
const int32 kRangeVersion = 100;

}  // namespace

vtr_Range::vtr_Range(const vtr_Range& rangeA) : ert_RefCounted(), ebs_Object(rangeA) { operator=(rangeA); }

vtr_Range::vtr_Range(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vtr_Range::operator=(const ebs_Object& objectA) {
  return operator=(vtr_internal::assignable<vtr_Range>(objectA, vtr_CID_Range));
}

vtr_Range& vtr_Range::operator=(const vtr_Range& rangeA) {
  if (this == &rangeA) return *this;
  min = rangeA.min;
  max = rangeA.max;
  return *this;
}

bool vtr_Range::operator==(const ebs_Object& objectA) const { return objectA.isA(vtr_classIdOf(vtr_CID_Range)); }

const ebs_ClassId& vtr_Range::classId() const { return vtr_classIdOf(vtr_CID_Range); }

esm_OutStream& vtr_Range::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kRangeVersion, true);
  vtr_internal::writeField(outA, "min = ", min);
  vtr_internal::writeField(outA, "max = ", max);
  return outA;
}

esm_InStream& vtr_Range::read(esm_InStream& inA) {
  // The bracket form carries neither class name nor version, so it has to be tried before the base
  // class reads its header. Binary input skips this test.
  if (vtr_internal::isText(inA) && inA.match("[")) {
    // Read straight into the member: if the comma or bracket is then missing, min has already
    // changed.
    inA.read(min);
    inA.expect(",");
    inA.read(max);
    inA.expect("]");
    return inA;
  }
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kRangeVersion, true);
  vtr_internal::readField(inA, "min =", min);
  vtr_internal::readField(inA, "max =", max);
  return inA;
}
