// The class check of the cue classes' assignment from an ebs_Object: the
// source must be the class classIdA or derive from it, else ert_Error
// "ebs_Object& <class>::operator=( const ebs_Object& objectA ) : cannot
// convert class '<source>&' into '<class>&'" (the cue library writes a blank
// before the colon) and nothing changes; and the keyed fields of the cue
// classes' stored forms.
#ifndef KERNEL_COMMON_SRC_VISUALCUE_CLASSCHECK_INTERNAL_H_
#define KERNEL_COMMON_SRC_VISUALCUE_CLASSCHECK_INTERNAL_H_

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace evc_internal {

inline void checkAssignable(const ebs_Object& objectA, uint32 classIdA) {
  ebs_checkAssignableTo(objectA, evc_classIdOf(classIdA));
}

// One keyed field of a stored form: "<key> = value" and a line end in text
// (keyA carries the blanks that pad it), the raw value in binary. Reading
// expects the key without its padding.
template <class Type>
void writeField(esm_OutStream& outA, const char* keyA, Type valueA) {
  bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write(keyA);
  outA.write(valueA);
  if (text) outA.newLine();
}

template <class Type>
void readField(esm_InStream& inA, const char* keyA, Type& valueA) {
  if (inA.ioType() == esm_IO_ASCII) inA.expect(keyA);
  inA.read(valueA);
}

}  // namespace evc_internal

#endif  // KERNEL_COMMON_SRC_VISUALCUE_CLASSCHECK_INTERNAL_H_
