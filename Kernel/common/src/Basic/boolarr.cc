/*
 * Implements the flag array over the shared array template. Assignment from a general object
 * checks the class before it casts, and the stream form is the object's own part followed by the
 * array body.
 */
#include "Kernel/common/src/Basic/boolarr.h"

#include "Kernel/common/src/Basic/arrbody_internal.h"
#include "Kernel/common/src/Basic/arrgrow_internal.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/classcheck_internal.h"

ebs_Object& ebs_BoolArr::operator=(const ebs_Object& objectA) {
  ebs_checkAssignable(objectA, ebs_CID_BoolArr, "ebs_Object& ebs_BoolArr::operator=( const ebs_Object& objectA ) ");
  // The cast is valid only after the check above. ebs_Object is the second base, so the cast also
  // shifts the address back to the start of the array object.
  Arr::operator=(static_cast<const ebs_BoolArr&>(objectA));
  return *this;
}

bool ebs_BoolArr::operator==(const ebs_BoolArr& arrA) const {
  // With equal lengths the loop stays inside both arrays; two empty arrays are equal.
  if (sizeE != arrA.sizeE) return false;
  for (int32 i = 0; i < sizeE; ++i) {
    if (data[i] != arrA.data[i]) return false;
  }
  return true;
}

int32 ebs_BoolArr::count(bool valueA) const {
  int32 n = 0;
  for (int32 i = 0; i < sizeE; ++i) n += data[i] == valueA ? 1 : 0;
  return n;
}

void ebs_BoolArr::fill(bool valueA) {
  for (int32 i = 0; i < sizeE; ++i) data[i] = valueA;
}

ebs_BoolArr& ebs_BoolArr::append(bool valueA) {
  ebs_appendValue<bool>(*this, valueA);
  return *this;
}

ebs_BoolArr& ebs_BoolArr::append(const ebs_BoolArr& arrA) {
  // Appending to itself would raise arrA.sizeE with each step and the loop would never reach its
  // end. The copy fixes the length: {true, false} becomes {true, false, true, false}.
  if (&arrA == this) {
    ebs_BoolArr copy(arrA);
    return append(copy);
  }
  for (int32 i = 0; i < arrA.sizeE; ++i) append(arrA.data[i]);
  return *this;
}

const ebs_ClassId& ebs_BoolArr::classId() const { return ebs_basicClassId(ebs_CID_BoolArr); }

esm_OutStream& ebs_BoolArr::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  return ebs_writeArrBody(outA, *this, [](esm_OutStream& out, bool value) { out.write(value); });
}

esm_InStream& ebs_BoolArr::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  // The body reader gives every flag 0 or 1, also when the read fails part
  // way: the binary block arrives as raw bytes, anything but 0 a set flag.
  return ebs_readArrBody(inA, *this, 1, "esm_InStream& ebs_BoolArr::read( esm_InStream& inA )",
                         [](esm_InStream& in, bool& value) { in.read(value); });
}
