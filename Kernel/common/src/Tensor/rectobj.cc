/*
 * Gives ets_FloatRectObj its class identity, its assignment from a general object and its
 * streaming. write and read both handle the base part before the rectangle; the two orders must
 * stay alike, or stored objects no longer load.
 */
#include "Kernel/common/src/Tensor/rectobj.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

ebs_Object& ets_FloatRectObj::operator=(const ebs_Object& objectA) {
  if (objectA.isA(ets_classIdOf(ets_CID_FloatRectObj))) {
    // A failed cast falls through to the throw, leaving rect as it was.
    if (const ets_FloatRectObj* obj = dynamic_cast<const ets_FloatRectObj*>(&objectA)) return operator=(*obj);
  }
  throw ert_Error("ebs_Object& ets_FloatRectObj::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into '%s&'",
                  objectA.classId().name, "ets_FloatRectObj");
}

const ebs_ClassId& ets_FloatRectObj::classId() const { return ets_classIdOf(ets_CID_FloatRectObj); }

esm_OutStream& ets_FloatRectObj::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  return rect.write(outA);
}

esm_InStream& ets_FloatRectObj::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  return rect.read(inA);
}
