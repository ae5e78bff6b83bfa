// The file forms of the small value types (complex numbers, pixels, polar
// values, commands): the value alone in a file, written with the given io
// type and read with the type detected from the file. Open, write and read
// errors of the file streams pass through; a null name is the empty name.
#ifndef KERNEL_COMMON_SRC_BASIC_VALUEFILE_INTERNAL_H_
#define KERNEL_COMMON_SRC_BASIC_VALUEFILE_INTERNAL_H_

#include "Kernel/common/src/Basic/fstream.h"

template <class Value>
void ebs_saveValue(const Value& valueA, const char* fileA, esm_IOType ioTypeA) {
  esm_SaveFStream out(ert_String(fileA), ioTypeA);
  valueA.write(out);
  out.close();
}

template <class Value>
void ebs_loadValue(Value& valueA, const char* fileA) {
  esm_InFStream in(ert_String(fileA), esm_IO_DETECT);
  valueA.read(in);
}

#endif  // KERNEL_COMMON_SRC_BASIC_VALUEFILE_INTERNAL_H_
