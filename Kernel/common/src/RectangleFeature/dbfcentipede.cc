/*
 * Copies, streams and extends a centipede, whose two threshold arrays run parallel to the
 * coefficients in the shared box state. Assignment, streaming and adding each handle the box state
 * first, then the thresholds. Evaluation sits in the base template, which refuses arrays of
 * unequal length.
 */
#include "Kernel/common/src/RectangleFeature/dbfcentipede.h"

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/RectangleFeature/rf_internal.h"

using erf_internal::checkedSource;
using erf_internal::DoubleBoxes;
using erf_internal::expectLabel;
using erf_internal::writeField;

// The base copy constructor leaves the box state at its defaults, so this assignment brings in the
// boxes and coefficients too.
erf_DbfCentipede::erf_DbfCentipede(const erf_DbfCentipede& featureA) : ert_RefCounted(), DbfFeature(featureA) {
  operator=(featureA);
}

erf_DbfCentipede::erf_DbfCentipede(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& erf_DbfCentipede::operator=(const ebs_Object& objectA) {
  return operator=(checkedSource<erf_DbfCentipede>(
      objectA, erf_CID_DbfCentipede, "ebs_Object& erf_DbfCentipede::operator=( const ebs_Object& objectA )"));
}

erf_DbfCentipede& erf_DbfCentipede::operator=(const erf_DbfCentipede& featureA) {
  if (this == &featureA) return *this;
  boxesE().copyContent(featureA.boxesE());
  uthArrE = featureA.uthArrE;
  lthArrE = featureA.lthArrE;
  return *this;
}

const ebs_ClassId& erf_DbfCentipede::classId() const { return erf_classIdOf(erf_CID_DbfCentipede); }

esm_OutStream& erf_DbfCentipede::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), 100, false);
  boxesE().writeContent(outA);
  writeField(outA, "uth arr =", 10, [&] { uthArrE.write(outA); });
  writeField(outA, "lth arr =", 10, [&] { lthArrE.write(outA); });
  return outA;
}

esm_InStream& erf_DbfCentipede::read(esm_InStream& inA) {
  // Cleared before reading, so the record of tables built from the old boxes is gone even if a
  // later field throws.
  boxesE().markStale();
  ebs_Object::read(inA);
  ebs_version(inA, classId(), 100, false);
  // Read in place: what was read before a failure stays. Every evaluation
  // refuses a state whose arrays do not form features, so a half-read or
  // refused centipede is never read past.
  boxesE().readContent(inA);
  expectLabel(inA, "uth arr =");
  uthArrE.read(inA);
  expectLabel(inA, "lth arr =");
  lthArrE.read(inA);
  boxesE().checkRead({uthArrE.size(), lthArrE.size()}, "esm_InStream& erf_DbfCentipede::read( esm_InStream& inA )");
  return inA;
}

// A lone feature votes 1, 0 or -1; neither strict threshold test fires, giving 0.5, 0 or -0.5.
void erf_DbfCentipede::add(const ebs_IntArr& rctArrA) { add(rctArrA, 1.0f, 1.0f, -1.0f); }

void erf_DbfCentipede::add(const ebs_IntArr& rctArrA, float ffcA, float uthA, float lthA) {
  // Runs first because it can throw, before either threshold array grows. It renormalises every
  // coefficient (raw 1 and 3 become 0.25 and 0.75), while thresholds stay as given.
  boxesE().add(rctArrA, ffcA, "void erf_DbfCentipede::add( const ebs_ObjectArr& featureA, float ffcA )");
  uthArrE.pushBack(uthA);
  lthArrE.pushBack(lthA);
}
