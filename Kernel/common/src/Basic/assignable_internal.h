// The class check of an assignment from an ebs_Object for a class of any
// library, worded as the library's assignments word it: objectA as a Type
// when its class is ownA or derives from it; otherwise ert_Error
// "ebs_Object& <own>::operator=( const ebs_Object& objectA ) : cannot convert
// class '<source>&' into '<own>&'", nothing changed.
#ifndef KERNEL_COMMON_SRC_BASIC_ASSIGNABLE_INTERNAL_H_
#define KERNEL_COMMON_SRC_BASIC_ASSIGNABLE_INTERNAL_H_

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/object.h"

template <class Type>
const Type& ebs_assignableAs(const ebs_Object& objectA, const ebs_ClassId& ownA) {
  if (objectA.isA(ownA)) {
    if (const Type* source = dynamic_cast<const Type*>(&objectA)) return *source;
  }
  throw ert_Error("ebs_Object& %s::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into '%s&'",
                  ownA.name, objectA.classId().name, ownA.name);
}

#endif  // KERNEL_COMMON_SRC_BASIC_ASSIGNABLE_INTERNAL_H_
