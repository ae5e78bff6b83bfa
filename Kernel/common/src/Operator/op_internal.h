// Helpers every operator class shares: the class-checked source of an
// assignment from an ebs_Object, the head of the stored forms (class tag,
// then the version on the tag's line or as an int32), and the text fields
// (key, value, line end; binary streams carry the value alone).
#ifndef KERNEL_COMMON_SRC_OPERATOR_OP_INTERNAL_H_
#define KERNEL_COMMON_SRC_OPERATOR_OP_INTERNAL_H_

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Operator/operatorlib.h"

namespace vop_internal {

// objectA as a Type when its class is classIdA's or derives from it;
// otherwise "<signatureA> : cannot convert class '<source>&' into
// '<target>&'". Nothing has changed when it throws.
template <class Type>
const Type& checkedSource(const ebs_Object& objectA, uint32 classIdA, const char* signatureA) {
  return ebs_checkedSource<Type>(objectA, vop_classIdOf(classIdA), signatureA);
}

inline bool isText(const esm_OutStream& outA) { return outA.ioType() == esm_IO_ASCII; }
inline bool isText(const esm_InStream& inA) { return inA.ioType() == esm_IO_ASCII; }

inline void writeHead(const ebs_Object& objectA, esm_OutStream& outA, int32 versionA) {
  objectA.ebs_Object::write(outA);
  ebs_writeVersion(outA, objectA.classId(), versionA, true);
}

// The stored version (at most versionA; newer data raises).
inline int32 readHead(ebs_Object& objectA, esm_InStream& inA, int32 versionA) {
  objectA.ebs_Object::read(inA);
  return ebs_version(inA, objectA.classId(), versionA, true);
}

template <class Write>
void writeField(esm_OutStream& outA, const char* keyA, Write fA) {
  bool text = isText(outA);
  if (text) outA.write(keyA);
  fA();
  if (text) outA.newLine();
}

inline void expectKey(esm_InStream& inA, const char* keyA) {
  if (isText(inA)) inA.expect(keyA);
}

}  // namespace vop_internal

// The members every operator class has in the same form: the constructors
// from an object (checked) and from its own class (typed), the checked
// assignment, the base's assignment forwarding to it, and classId. The
// class declares them; its typed assignment copies its fields.
#define VOP_COMMON_MEMBERS(Class, Base, classIdA) \
  EBS_CHECKED_MEMBERS_WITH_BASE(Class, Base, vop_classIdOf(classIdA))

#endif  // KERNEL_COMMON_SRC_OPERATOR_OP_INTERNAL_H_
