// Loading a new object of one class through a counted pointer: the pointer
// holds the new object (the one it held loses a reference) before it is
// read, so after a failed read it holds the object as far as it was read.
// The file form opens the file first: a file that does not open leaves the
// pointer as it was.
#ifndef KERNEL_COMMON_SRC_BASIC_LOADNEW_INTERNAL_H_
#define KERNEL_COMMON_SRC_BASIC_LOADNEW_INTERNAL_H_

#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Basic/object.h"

// The object held before is let go only once the read is done: the stream may
// read its block (released first, it was freed under the stream reading it).
template <class Class>
esm_InStream& ebs_loadNew(ebs_ObjectPtr& ptrA, esm_InStream& inA) {
  const ebs_ObjectPtr held(ptrA);
  ptrA.adopt(new Class());
  ptrA->read(inA);
  return inA;
}

template <class Class>
void ebs_loadNew(ebs_ObjectPtr& ptrA, const char* fileA) {
  esm_InFStream in(ert_String(fileA), esm_IO_DETECT);
  ebs_loadNew<Class>(ptrA, in);
}

#endif  // KERNEL_COMMON_SRC_BASIC_LOADNEW_INTERNAL_H_
