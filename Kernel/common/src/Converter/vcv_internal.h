// The class-checked source of the converter library's assignments from an
// ebs_Object: objectA as a Type when its class is classIdA's or derives from
// it; otherwise "<signatureA> : cannot convert class '<source>&' into
// '<target>&'". Nothing has changed when it throws.
#ifndef KERNEL_COMMON_SRC_CONVERTER_VCV_INTERNAL_H_
#define KERNEL_COMMON_SRC_CONVERTER_VCV_INTERNAL_H_

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Converter/converterlib.h"

namespace vcv_internal {

template <class Type>
const Type& checkedSource(const ebs_Object& objectA, uint32 classIdA, const char* signatureA) {
  return ebs_checkedSource<Type>(objectA, vcv_classIdOf(classIdA), signatureA);
}

}  // namespace vcv_internal

#endif  // KERNEL_COMMON_SRC_CONVERTER_VCV_INTERNAL_H_
