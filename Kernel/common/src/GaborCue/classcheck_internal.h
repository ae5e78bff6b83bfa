// The class check of the Gabor classes' assignment from an ebs_Object: the
// source must be the class classIdA or derive from it, else ert_Error
// "ebs_Object& <class>::operator=( const ebs_Object& objectA ) : cannot
// convert class '<source>&' into '<class>&'" and nothing changes.
#ifndef KERNEL_COMMON_SRC_GABORCUE_CLASSCHECK_INTERNAL_H_
#define KERNEL_COMMON_SRC_GABORCUE_CLASSCHECK_INTERNAL_H_

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/GaborCue/gaborcuelib.h"

namespace egc_internal {

inline void checkAssignable(const ebs_Object& objectA, uint32 classIdA) {
  ebs_checkAssignableTo(objectA, egc_classIdOf(classIdA));
}

// The key of a nested value in text streams (nothing in binary ones).
inline void writeKey(esm_OutStream& outA, const char* keyA) {
  if (outA.ioType() == esm_IO_ASCII) outA.write(keyA);
}
inline void expectKey(esm_InStream& inA, const char* keyA) {
  if (inA.ioType() == esm_IO_ASCII) inA.expect(keyA);
}
inline void endLine(esm_OutStream& outA) {
  if (outA.ioType() == esm_IO_ASCII) outA.newLine();
}

}  // namespace egc_internal

#endif  // KERNEL_COMMON_SRC_GABORCUE_CLASSCHECK_INTERNAL_H_
