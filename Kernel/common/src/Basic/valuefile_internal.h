// The file forms of the small value types (complex numbers, pixels, polar
// values, times, versions, bit fields, edges): the value alone in a file,
// written with the given io type and read in the form its length and bytes
// show (below). Open, write and read errors of the file streams pass through;
// a null name is the empty name.
#ifndef KERNEL_COMMON_SRC_BASIC_VALUEFILE_INTERNAL_H_
#define KERNEL_COMMON_SRC_BASIC_VALUEFILE_INTERNAL_H_

#include "Kernel/common/src/Basic/fstream.h"

#include <cstring>

template <class Value>
void ebs_saveValue(const Value& valueA, const char* fileA, esm_IOType ioTypeA) {
  esm_SaveFStream out(ert_String(fileA), ioTypeA);
  valueA.write(out);
  out.close();
}

// The form detected from a file's first byte took most binary saves of a
// fixed-size value for text (a complex 0.1 starts with 0xCD, a pixel with its
// own first byte) and refused them, and a name's picture extension took a text
// save for binary: a saved value did not load back. The binary form is exactly
// binarySizeA bytes, which no text form a save writes is (each is longer);
// the text form holds no zero byte. A file of exactly that length reads as
// binary, a file of another length without a zero byte as text; any other
// reads as detected, as before.
inline void ebs_settleValueForm(esm_InFStream& inA, int64 binarySizeA) {
  const int64 length = inA.length();
  if (length == binarySizeA) {
    if (inA.ioType() == esm_IO_ASCII) inA.ioType(esm_IO_BINARY);
    return;
  }
  // A stream that cannot tell its length (not a regular file) reads as detected.
  if (inA.ioType() == esm_IO_ASCII || length < 0) return;
  int64 at = 0;
  uint8 block[4096];
  while (at < length) {
    const int64 want = length - at < static_cast<int64>(sizeof(block)) ? length - at : sizeof(block);
    const int64 n = inA._read(block, want);
    if (n <= 0) break;
    if (memchr(block, 0, static_cast<size_t>(n)) != nullptr) break;
    at += n;
  }
  const bool text = at >= length;
  inA.seek(0, 0);
  if (text) inA.ioType(esm_IO_ASCII);
}

template <class Value>
void ebs_loadFixedValue(Value& valueA, const char* fileA, int64 binarySizeA) {
  esm_InFStream in(ert_String(fileA), esm_IO_DETECT);
  ebs_settleValueForm(in, binarySizeA);
  valueA.read(in);
}

#endif  // KERNEL_COMMON_SRC_BASIC_VALUEFILE_INTERNAL_H_
