// The declarations every operator class has in the same form (their
// definitions are VOP_COMMON_MEMBERS in op_internal.h): the constructor from
// any object through the checked assignment, the copy constructor through
// the typed one, the checked assignment (a source of another class raises
// "cannot convert class" and changes nothing), the base's typed assignment
// forwarding to it, and the class's record in the library's table.
#ifndef KERNEL_COMMON_SRC_OPERATOR_OPCOMMON_H_
#define KERNEL_COMMON_SRC_OPERATOR_OPCOMMON_H_

#include "Kernel/common/src/Basic/object.h"

#define VOP_COMMON_DECLARATIONS(Class, Base)              \
  explicit Class(const ebs_Object& objectA);              \
  Class(const Class& otherA);                             \
  ebs_Object& operator=(const ebs_Object& objectA) override; \
  Base& operator=(const Base& otherA) override;           \
  const ebs_ClassId& classId() const override

#endif  // KERNEL_COMMON_SRC_OPERATOR_OPCOMMON_H_
