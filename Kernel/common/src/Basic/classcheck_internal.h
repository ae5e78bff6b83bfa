// The class check of assignment from an ebs_Object: the source must be the
// Basic class classNumberA or derive from it, else ert_Error "<signature>:
// cannot convert class '<source>&' into '<target>&'" and nothing changes.
// Signatures that the library writes with a blank before the colon carry it.
#ifndef KERNEL_COMMON_SRC_BASIC_CLASSCHECK_INTERNAL_H_
#define KERNEL_COMMON_SRC_BASIC_CLASSCHECK_INTERNAL_H_

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/object.h"

inline void ebs_checkAssignable(const ebs_Object& objectA, int32 classNumberA, const char* signatureA) {
  const ebs_ClassId& target = ebs_basicClassId(classNumberA);
  if (objectA.classId().isA(target)) return;
  throw ert_Error("%s: cannot convert class '%s&' into '%s&'", signatureA, objectA.classId().name, target.name);
}

#endif  // KERNEL_COMMON_SRC_BASIC_CLASSCHECK_INTERNAL_H_
