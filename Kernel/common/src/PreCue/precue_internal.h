// The class check the pre-cue library's classes make on an assignment from
// an ebs_Object. Their keyed fields use the detection library's helpers
// (dt_internal.h), which this library builds on.
#ifndef KERNEL_COMMON_SRC_PRECUE_PRECUE_INTERNAL_H_
#define KERNEL_COMMON_SRC_PRECUE_PRECUE_INTERNAL_H_

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/PreCue/precuelib.h"

namespace vpt_internal {

// objectA as a Type when its class is classIdA's or derives from it;
// otherwise "ebs_Object& <class>::operator=( const ebs_Object& objectA ) :
// cannot convert class '<source>&' into '<class>&'", nothing changed.
template <class Type>
const Type& assignable(const ebs_Object& objectA, uint32 classIdA) {
  const ebs_ClassId& own = vpt_classIdOf(classIdA);
  if (objectA.isA(own)) {
    if (const Type* source = dynamic_cast<const Type*>(&objectA)) return *source;
  }
  throw ert_Error("ebs_Object& %s::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into '%s&'",
                  own.name, objectA.classId().name, own.name);
}

}  // namespace vpt_internal

#endif  // KERNEL_COMMON_SRC_PRECUE_PRECUE_INTERNAL_H_
