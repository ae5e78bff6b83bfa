// Helpers the classifier library's classes share: the class-checked source
// of an assignment from an ebs_Object, and the text fields of the stored
// forms (key padded to the class's column, value, line end; binary streams
// carry the value alone).
#ifndef KERNEL_COMMON_SRC_CLASSIFIER_VCL_INTERNAL_H_
#define KERNEL_COMMON_SRC_CLASSIFIER_VCL_INTERNAL_H_

#include <cstring>

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/objectptr.h"
#include "Kernel/common/src/Classifier/classifierlib.h"

class epi_CommonDCR;

namespace vcl_internal {

// objectA as a Type when its class is classIdA's or derives from it;
// otherwise "<signatureA> : cannot convert class '<source>&' into
// '<target>&'". Nothing has changed when it throws.
template <class Type>
const Type& checkedSource(const ebs_Object& objectA, uint32 classIdA, const char* signatureA) {
  return ebs_checkedSource<Type>(objectA, vcl_classIdOf(classIdA), signatureA);
}

inline bool isText(const esm_OutStream& outA) { return outA.ioType() == esm_IO_ASCII; }
inline bool isText(const esm_InStream& inA) { return inA.ioType() == esm_IO_ASCII; }

// Text: keyA padded with blanks to widthA characters, the value written by
// fA, a line end. Binary: the value alone.
template <class Write>
void writeField(esm_OutStream& outA, const char* keyA, int32 widthA, Write fA) {
  const bool text = isText(outA);
  if (text) {
    outA.write(keyA);
    for (int32 n = static_cast<int32>(strlen(keyA)); n < widthA; ++n) outA.put(' ');
  }
  fA();
  if (text) outA.newLine();
}

inline void expectKey(esm_InStream& inA, const char* keyA) {
  if (isText(inA)) inA.expect(keyA);
}

// vcl_getImageGraph for a module's run, and then a check that the image is
// an eim_Image and the graph an egp_SpatialGraph: carrier entries come from
// callers, so one of the wrong class is refused (with signatureA) rather
// than cast.
void moduleImageGraph(epi_CommonDCR& dcrA, ebs_ObjectPtr& imagePtrA, ebs_ObjectPtr& graphPtrA, bool colorA,
                      const char* signatureA);

}  // namespace vcl_internal

// The members the interfaces share: constructors from an object (checked)
// and from their own class (typed), the checked assignment, equality by
// family (the class itself or derived) and classId.
#define VCL_INTERFACE_MEMBERS(Class, classIdA)                   \
  EBS_CHECKED_MEMBERS(Class, ebs_Object, vcl_classIdOf(classIdA)) \
  bool Class::operator==(const ebs_Object& objectA) const { return objectA.isA(vcl_classIdOf(classIdA)); }

#endif  // KERNEL_COMMON_SRC_CLASSIFIER_VCL_INTERNAL_H_
