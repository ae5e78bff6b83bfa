// The class check the libraries above Basic make when an ebs_Object is
// assigned to one of their classes, and the members their classes define in
// the same form around it.
#ifndef KERNEL_COMMON_SRC_BASIC_CHECKEDSOURCE_H_
#define KERNEL_COMMON_SRC_BASIC_CHECKEDSOURCE_H_

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/objectref.h"

// objectA as a Type when its class is ownA or derives from it; otherwise
// "<signatureA> : cannot convert class '<source>&' into '<target>&'".
// Nothing has changed when it throws.
template <class Type>
const Type& ebs_checkedSource(const ebs_Object& objectA, const ebs_ClassId& ownA, const char* signatureA) {
  if (objectA.isA(ownA)) {
    if (const Type* source = dynamic_cast<const Type*>(&objectA)) return *source;
  }
  throw ert_Error("%s : cannot convert class '%s&' into '%s&'", signatureA, objectA.classId().name, ownA.name);
}

// The refusal of <ownA>'s assignment from an object of class sourceA:
// "ebs_Object& <ownA>::operator=( const ebs_Object& objectA ) : cannot
// convert class '<sourceA>&' into '<ownA>&'".
[[noreturn]] inline void ebs_refuseAssignment(const char* ownA, const char* sourceA) {
  throw ert_Error("ebs_Object& %s::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into '%s&'",
                  ownA, sourceA, ownA);
}

// The check of ebs_checkedSource worded as the assignment of the class ownA
// names (for libraries that look a class up by its number).
template <class Type>
const Type& ebs_assignableAs(const ebs_Object& objectA, const ebs_ClassId& ownA) {
  if (objectA.isA(ownA)) {
    if (const Type* source = dynamic_cast<const Type*>(&objectA)) return *source;
  }
  ebs_refuseAssignment(ownA.name, objectA.classId().name);
}

// The same when nothing but the class matters.
inline void ebs_checkAssignableTo(const ebs_Object& objectA, const ebs_ClassId& ownA) {
  if (!objectA.isA(ownA)) ebs_refuseAssignment(ownA.name, objectA.classId().name);
}

// The constructors from an object (checked) and from the class itself, the
// checked assignment and classId. ownIdA is an expression naming the class's
// ebs_ClassId; the class's typed assignment copies its fields.
#define EBS_CHECKED_MEMBERS(Class, Base, ownIdA)                                                                      \
  Class::Class(const ebs_Object& objectA) { operator=(objectA); }                                                     \
  Class::Class(const Class& otherA) : ert_RefCounted(), Base(otherA) { operator=(otherA); }                           \
  ebs_Object& Class::operator=(const ebs_Object& objectA) {                                                           \
    return operator=(                                                                                                 \
        ebs_checkedSource<Class>(objectA, ownIdA, "ebs_Object& " #Class "::operator=( const ebs_Object& objectA )")); \
  }                                                                                                                   \
  const ebs_ClassId& Class::classId() const { return ownIdA; }

// The same and the base's typed assignment, forwarding to the checked one.
#define EBS_CHECKED_MEMBERS_WITH_BASE(Class, Base, ownIdA) \
  EBS_CHECKED_MEMBERS(Class, Base, ownIdA)                 \
  Base& Class::operator=(const Base& otherA) {             \
    operator=(static_cast<const ebs_Object&>(otherA));     \
    return *this;                                          \
  }

namespace ebs_internal {

// The object a reference holds when its class is classIdA's or derives from
// it and is the C++ type Type; null for an empty or foreign reference.
template <class Type>
const Type* heldAs(const ebs_ObjectRef& refA, const ebs_ClassId& classIdA) {
  const ebs_Object* held = refA.get();
  if (held == nullptr || !held->isA(classIdA)) return nullptr;
  return dynamic_cast<const Type*>(held);
}

}  // namespace ebs_internal

#endif  // KERNEL_COMMON_SRC_BASIC_CHECKEDSOURCE_H_
