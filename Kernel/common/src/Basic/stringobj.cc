/*
 * Carries one string through the library's object interface: the base class part of write and read
 * goes first and the string follows it, so both must keep that order. Assignment and comparison
 * take any library object, so each settles the class before it casts.
 */
#include "Kernel/common/src/Basic/stringobj.h"

#include <cstring>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/classcheck_internal.h"
#include "Kernel/common/src/Basic/loadnew_internal.h"
#include "Kernel/common/src/Basic/stringform_internal.h"

ebs_Object& ebs_StringObj::operator=(const ebs_Object& objectA) {
  ebs_checkAssignable(objectA, ebs_CID_StringObj, "ebs_Object& ebs_StringObj::operator=( const ebs_Object& objectA ) ");
  // Relies on the check above to raise an error for a foreign class; self-assignment leaves value
  // untouched.
  if (&objectA != this) value = static_cast<const ebs_StringObj&>(objectA).value;
  return *this;
}

bool ebs_StringObj::operator==(const ebs_Object& objectA) const {
  // && stops at a differing class number, so the cast is reached only for a boxed string.
  return objectA.classId().number == classId().number &&
         strcmp(value.cStr(), static_cast<const ebs_StringObj&>(objectA).value.cStr()) == 0;
}

const ebs_ClassId& ebs_StringObj::classId() const { return ebs_basicClassId(ebs_CID_StringObj); }

esm_OutStream& ebs_StringObj::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  // Text, up to the first zero between double quotes; binary, the characters
  // and a zero byte. What the form cannot carry back is refused.
  return ebs_writeQuotedString(outA, value, "esm_OutStream& ebs_StringObj::write( esm_OutStream& outA ) const");
}

esm_InStream& ebs_StringObj::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  return inA >> value;
}

esm_InStream& ebs_StringObj::load(ebs_ObjectPtr& ptrA, esm_InStream& inA) { return ebs_loadNew<ebs_StringObj>(ptrA, inA); }

void ebs_StringObj::load(ebs_ObjectPtr& ptrA, const char* fileA) { ebs_loadNew<ebs_StringObj>(ptrA, fileA); }
