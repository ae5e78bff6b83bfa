// Helpers every quantised-cue class shares: the class-checked source of an
// assignment from an ebs_Object, the stored-form steps (shared with the
// operator library), and the members every class declares in the same form.
#ifndef KERNEL_COMMON_SRC_QUANTIZEDCUE_VQC_INTERNAL_H_
#define KERNEL_COMMON_SRC_QUANTIZEDCUE_VQC_INTERNAL_H_

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Operator/op_internal.h"
#include "Kernel/common/src/QuantizedCue/quantizedcuelib.h"

namespace vqc_internal {

// objectA as a Type when its class is classIdA's or derives from it;
// otherwise "<signatureA> : cannot convert class '<source>&' into
// '<target>&'". Nothing has changed when it throws.
template <class Type>
const Type& checkedSource(const ebs_Object& objectA, uint32 classIdA, const char* signatureA) {
  return ebs_checkedSource<Type>(objectA, vqc_classIdOf(classIdA), signatureA);
}

using vop_internal::expectKey;
using vop_internal::isText;
using vop_internal::readHead;
using vop_internal::writeField;
using vop_internal::writeHead;

}  // namespace vqc_internal

// The members every quantised-cue class has in the same form: the
// constructors from an object (checked) and from its own class (typed), the
// checked assignment, the base's typed assignment forwarding to it, and
// classId. The class declares them (VQC_COMMON_DECLARATIONS); its typed
// assignment copies its fields.
#define VQC_COMMON_DECLARATIONS(Class, Base)                 \
  explicit Class(const ebs_Object& objectA);                 \
  Class(const Class& otherA);                                \
  ebs_Object& operator=(const ebs_Object& objectA) override; \
  Base& operator=(const Base& otherA) override;              \
  const ebs_ClassId& classId() const override

// The same for a class directly below ebs_Object (no typed base assignment).
#define VQC_COMMON_DECLARATIONS_NOBASE(Class)                \
  explicit Class(const ebs_Object& objectA);                 \
  Class(const Class& otherA);                                \
  ebs_Object& operator=(const ebs_Object& objectA) override; \
  const ebs_ClassId& classId() const override

#define VQC_COMMON_MEMBERS_NOBASE(Class, classIdA) EBS_CHECKED_MEMBERS(Class, ebs_Object, vqc_classIdOf(classIdA))

#define VQC_COMMON_MEMBERS(Class, Base, classIdA) \
  EBS_CHECKED_MEMBERS_WITH_BASE(Class, Base, vqc_classIdOf(classIdA))

#endif  // KERNEL_COMMON_SRC_QUANTIZEDCUE_VQC_INTERNAL_H_
