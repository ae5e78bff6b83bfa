// Reading a new object of one class into a counted pointer so that the
// pointer changes only when the whole object was read: on any error it keeps
// what it held and the partly read object is released (releasing the held
// object first would lose it to a half-read one when the stream is bad).
#ifndef KERNEL_COMMON_SRC_BASIC_LOADWHOLE_INTERNAL_H_
#define KERNEL_COMMON_SRC_BASIC_LOADWHOLE_INTERNAL_H_

#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Basic/object.h"

template <class Class>
esm_InStream& ebs_loadWhole(ebs_ObjectPtr& ptrA, esm_InStream& inA) {
  ebs_ObjectPtr fresh;
  fresh.adopt(new Class());
  fresh->read(inA);
  ptrA = fresh;
  return inA;
}

template <class Class>
void ebs_loadWhole(ebs_ObjectPtr& ptrA, const char* fileA) {
  esm_InFStream in(ert_String(fileA), esm_IO_DETECT);
  ebs_loadWhole<Class>(ptrA, in);
}

#endif  // KERNEL_COMMON_SRC_BASIC_LOADWHOLE_INTERNAL_H_
