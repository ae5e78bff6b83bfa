// Helpers every binary-face-cue class shares: the class-checked source of an
// assignment from an ebs_Object, the stored-form steps (shared with the
// operator library), the word count of a packed bit row, and the members every
// class declares in the same form.
#ifndef KERNEL_COMMON_SRC_BINARYFACECUE_VFH_INTERNAL_H_
#define KERNEL_COMMON_SRC_BINARYFACECUE_VFH_INTERNAL_H_

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/BinaryFaceCue/binaryfacecuelib.h"
#include "Kernel/common/src/Operator/op_internal.h"

namespace vfh_internal {

// objectA as a Type when its class is classIdA's or derives from it;
// otherwise "<signatureA> : cannot convert class '<source>&' into
// '<target>&'". Nothing has changed when it throws.
template <class Type>
const Type& checkedSource(const ebs_Object& objectA, uint32 classIdA, const char* signatureA) {
  return ebs_checkedSource<Type>(objectA, vfh_classIdOf(classIdA), signatureA);
}

using vop_internal::expectKey;
using vop_internal::isText;
using vop_internal::readHead;
using vop_internal::writeField;
using vop_internal::writeHead;

// Words that hold bitsA bits, 32 to a word (a partial last word counts).
inline int32 wordCount(int32 bitsA) { return (bitsA >> 5) + ((bitsA & 31) != 0 ? 1 : 0); }

}  // namespace vfh_internal

// The members every binary-face-cue class has in the same form: the
// constructors from an object (checked) and from its own class (typed), the
// checked assignment, the base's typed assignment forwarding to it, and
// classId. The class declares them (VFH_COMMON_DECLARATIONS); its typed
// assignment copies its fields.
#define VFH_COMMON_DECLARATIONS(Class, Base)                 \
  explicit Class(const ebs_Object& objectA);                 \
  Class(const Class& otherA);                                \
  ebs_Object& operator=(const ebs_Object& objectA) override; \
  Base& operator=(const Base& otherA) override;              \
  const ebs_ClassId& classId() const override

#define VFH_COMMON_MEMBERS(Class, Base, classIdA) \
  EBS_CHECKED_MEMBERS_WITH_BASE(Class, Base, vfh_classIdOf(classIdA))

#endif  // KERNEL_COMMON_SRC_BINARYFACECUE_VFH_INTERNAL_H_
