/*
 * Copies, compares and streams the five values of an activity scheme. Assignment and comparison
 * from a general object first deal with its class, then work on the fields. Writing and reading
 * share one field order and one version number, so a field added to the record has to be added to
 * the copy, the comparison, both branches of write, and read.
 */
#include "Kernel/common/src/NeuralNet/activityscheme.h"

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/NeuralNet/classcheck_internal.h"
#include "Kernel/common/src/NeuralNet/nnlib.h"

namespace {

const int32 kSchemeVersion = 100;

}  // namespace

ebs_Object& enn_ActivityScheme::operator=(const ebs_Object& objectA) {
  // Must come before the cast below, which does no checking of its own.
  enn_internal::checkAssignable(objectA, enn_CID_ActivityScheme, true);
  return operator=(static_cast<const enn_ActivityScheme&>(objectA));
}

enn_ActivityScheme& enn_ActivityScheme::operator=(const enn_ActivityScheme& schemeA) {
  if (this == &schemeA) return *this;
  posDistanceE = schemeA.posDistanceE;
  negDistanceE = schemeA.negDistanceE;
  patternTypeE = schemeA.patternTypeE;
  positionsE = schemeA.positionsE;
  borderDistanceE = schemeA.borderDistanceE;
  return *this;
}

bool enn_ActivityScheme::operator==(const ebs_Object& objectA) const {
  if (!objectA.isA(enn_classIdOf(enn_CID_ActivityScheme))) return false;
  const enn_ActivityScheme& other = static_cast<const enn_ActivityScheme&>(objectA);
  // Exact float comparison: a NaN distance makes a scheme unequal even to itself, while 0.0 and
  // -0.0 compare equal.
  return posDistanceE == other.posDistanceE && negDistanceE == other.negDistanceE &&
         patternTypeE == other.patternTypeE && positionsE == other.positionsE &&
         borderDistanceE == other.borderDistanceE;
}

const ebs_ClassId& enn_ActivityScheme::classId() const { return enn_classIdOf(enn_CID_ActivityScheme); }

esm_OutStream& enn_ActivityScheme::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kSchemeVersion, false);
  if (outA.ioType() == esm_IO_ASCII) {
    outA.write("pos distance =    ");
    outA.write(posDistanceE);
    outA.newLine();
    outA.write("neg distance =    ");
    outA.write(negDistanceE);
    outA.newLine();
    outA.write("pattern type =    ");
    outA.write(patternTypeE);
    outA.newLine();
    outA.write("positions =        ");
    outA.write(positionsE);
    outA.newLine();
    outA.write("border distance = ");
    outA.write(borderDistanceE);
    outA.newLine();
    return outA;
  }
  // Without labels, position alone tells the values apart, so this order must match read.
  outA.write(posDistanceE);
  outA.write(negDistanceE);
  outA.write(patternTypeE);
  outA.write(positionsE);
  outA.write(borderDistanceE);
  return outA;
}

// Fields are overwritten one by one: a throw midway leaves earlier ones new and later ones old.
esm_InStream& enn_ActivityScheme::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kSchemeVersion, false);
  bool text = inA.ioType() == esm_IO_ASCII;
  // Labels are expected without the padding spaces that write puts after the equals sign.
  if (text) inA.expect("pos distance =");
  inA.read(posDistanceE);
  if (text) inA.expect("neg distance =");
  inA.read(negDistanceE);
  if (text) inA.expect("pattern type =");
  inA.read(patternTypeE);
  if (text) inA.expect("positions =");
  inA.read(positionsE);
  if (text) inA.expect("border distance =");
  inA.read(borderDistanceE);
  return inA;
}
