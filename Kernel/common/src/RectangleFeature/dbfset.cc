#include "Kernel/common/src/RectangleFeature/dbfset.h"

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/RectangleFeature/rf_internal.h"

using erf_internal::checkedSource;

erf_DbfSet::erf_DbfSet(const erf_DbfSet& featureA) : ert_RefCounted(), DbfFeature(featureA) { operator=(featureA); }

erf_DbfSet::erf_DbfSet(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& erf_DbfSet::operator=(const ebs_Object& objectA) {
  return operator=(
      checkedSource<erf_DbfSet>(objectA, erf_CID_DbfSet, "ebs_Object& erf_DbfSet::operator=( const ebs_Object& objectA )"));
}

erf_DbfSet& erf_DbfSet::operator=(const erf_DbfSet& featureA) {
  if (this == &featureA) return *this;
  boxesE().copyContent(featureA.boxesE());
  return *this;
}

const ebs_ClassId& erf_DbfSet::classId() const { return erf_classIdOf(erf_CID_DbfSet); }

esm_OutStream& erf_DbfSet::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), 100, false);
  boxesE().writeContent(outA);
  return outA;
}

esm_InStream& erf_DbfSet::read(esm_InStream& inA) {
  boxesE().markStale();
  ebs_Object::read(inA);
  ebs_version(inA, classId(), 100, false);
  // Read in place: what was read before a failure stays. Every evaluation
  // refuses a state whose arrays do not form features, so a half-read or
  // refused set is never read past.
  boxesE().readContent(inA);
  boxesE().checkRead({}, "esm_InStream& erf_DbfSet::read( esm_InStream& inA )");
  return inA;
}

void erf_DbfSet::add(const ebs_IntArr& rctArrA) { add(rctArrA, 1.0f); }

void erf_DbfSet::add(const ebs_IntArr& rctArrA, float ffcA) {
  boxesE().add(rctArrA, ffcA, "void erf_DbfSet::add( const ebs_ObjectArr& featureA, float ffcA )");
}
