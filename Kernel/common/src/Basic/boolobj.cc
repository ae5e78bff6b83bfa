/*
 * Implements the boxed bool: checked assignment, comparison, and a stream form that puts the
 * object's own part before the flag, in the same order for write and read.
 */
#include "Kernel/common/src/Basic/boolobj.h"

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/classcheck_internal.h"
#include "Kernel/common/src/Basic/loadnew_internal.h"

ebs_Object& ebs_BoolObj::operator=(const ebs_Object& objectA) {
  ebs_checkAssignable(objectA, ebs_CID_BoolObj, "ebs_Object& ebs_BoolObj::operator=( const ebs_Object& objectA )");
  value = static_cast<const ebs_BoolObj&>(objectA).value;
  return *this;
}

bool ebs_BoolObj::operator==(const ebs_Object& objectA) const {
  // The class numbers are compared first, and the && stops there on a mismatch, so the cast is
  // reached only for a real ebs_BoolObj. A boxed int 1 is therefore not equal to a boxed true.
  return objectA.classId().number == classId().number && value == static_cast<const ebs_BoolObj&>(objectA).value;
}

const ebs_ClassId& ebs_BoolObj::classId() const { return ebs_basicClassId(ebs_CID_BoolObj); }

esm_OutStream& ebs_BoolObj::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  outA.write(value);
  return outA;
}

esm_InStream& ebs_BoolObj::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  inA.read(value);
  return inA;
}

esm_InStream& ebs_BoolObj::load(ebs_ObjectPtr& ptrA, esm_InStream& inA) { return ebs_loadNew<ebs_BoolObj>(ptrA, inA); }

void ebs_BoolObj::load(ebs_ObjectPtr& ptrA, const char* fileA) { ebs_loadNew<ebs_BoolObj>(ptrA, fileA); }
