// Helpers shared by the tracking classes: the class check of an assignment
// from an ebs_Object, the family check of a component read into a
// reference, and the keyed fields of the stored forms (those of the
// detection classes).
#ifndef KERNEL_COMMON_SRC_TRACKER_TR_INTERNAL_H_
#define KERNEL_COMMON_SRC_TRACKER_TR_INTERNAL_H_

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/Tracker/trackerlib.h"

namespace vtr_internal {

using vde_internal::isText;
using vde_internal::readField;
using vde_internal::writeField;

[[noreturn]] inline void cannotConvert(const char* ownA, const char* sourceA) {
  throw ert_Error("ebs_Object& %s::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into '%s&'",
                  ownA, sourceA, ownA);
}

// objectA as a Type when its class is classIdA's or derives from it;
// otherwise the conversion error of that class, nothing changed.
template <class Type>
const Type& assignable(const ebs_Object& objectA, uint32 classIdA) {
  const ebs_ClassId& own = vtr_classIdOf(classIdA);
  if (objectA.isA(own)) {
    if (const Type* source = dynamic_cast<const Type*>(&objectA)) return *source;
  }
  cannotConvert(own.name, objectA.classId().name);
}

// A reference read from a stream: empty, or an object of the family of
// familyA (Type is its C++ base); anything else raises that base's
// conversion error and the reference keeps what it held.
template <class Type>
void readComponent(esm_InStream& inA, ebs_ObjectRef& refA, const ebs_ClassId& familyA) {
  ebs_ObjectRef read;
  read.read(inA);
  if (!read.isNull() && (!read.get()->isA(familyA) || dynamic_cast<Type*>(read.get()) == nullptr)) {
    cannotConvert(familyA.name, read.get()->classId().name);
  }
  refA = read.ptr();
}

// xA truncated toward zero and held within the int32 range; NaN gives 0.
inline int32 saturatingInt(double xA) {
  if (!(xA == xA)) return 0;
  if (xA >= 2147483647.0) return 2147483647;
  if (xA <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32>(xA);
}

// The held object of a reference whose family was checked on the way in.
template <class Type>
Type* component(const ebs_ObjectRef& refA) {
  return static_cast<Type*>(refA.get());
}

}  // namespace vtr_internal

#endif  // KERNEL_COMMON_SRC_TRACKER_TR_INTERNAL_H_
