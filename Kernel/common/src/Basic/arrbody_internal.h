// The stream body shared by the arrays of plain values: text "size = n ( a, b )"
// on one line, binary an int32 count and the packed elements. Counts from the
// stream are checked against the bytes left before anything is allocated;
// one-byte elements move as one block, and a block that ends early is a parse
// error (a short write an ert_Error), never a half-filled array taken as read.
#ifndef KERNEL_COMMON_SRC_BASIC_ARRBODY_INTERNAL_H_
#define KERNEL_COMMON_SRC_BASIC_ARRBODY_INTERNAL_H_

#include <cstring>
#include <type_traits>

#include "Kernel/common/src/Basic/arrgrow_internal.h"
#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/Basic/tmplarr.h"

// writeElementA(out, element) writes one element in the stream's mode.
template <class Type, class WriteElement>
esm_OutStream& ebs_writeArrBody(esm_OutStream& outA, const ert_TmplArr<Type>& arrA, WriteElement writeElementA) {
  int32 n = arrA.size();
  if (outA.ioType() == esm_IO_ASCII) {
    outA.write("size = ");
    outA.write(n);
    outA.write(" ( ");
    for (int32 i = 0; i < n; ++i) {
      if (i > 0) outA.write(", ");
      writeElementA(outA, arrA[i]);
    }
    outA.write(" )");
    return outA;
  }
  outA.write(n);
  if constexpr (sizeof(Type) == 1) {
    if (n > 0 && outA._write(arrA.data, n) != n) {
      throw ert_Error("esm_OutStream& operator<<( esm_OutStream& outA, const ert_TmplArr<Type>& arrA ): could not write binary block");
    }
  } else {
    for (int32 i = 0; i < n; ++i) writeElementA(outA, arrA[i]);
  }
  return outA;
}

// readElementA(in, element) reads one element in the stream's mode; binary
// one-byte elements are read as a block instead. elementSizeA is the binary
// size of one element; sigA names the reader in errors. The body goes into
// a fresh array that arrA takes once it is whole (ebs_readArrFresh): a
// refused read leaves arrA as it was.
template <class Type, class ReadElement>
esm_InStream& ebs_readArrBody(esm_InStream& inA, ert_TmplArr<Type>& arrA, int64 elementSizeA, const char* sigA,
                              ReadElement readElementA) {
  ebs_readArrFresh(arrA, [&](ert_TmplArr<Type>& freshA) {
    int32 n = 0;
    bool text = inA.ioType() == esm_IO_ASCII;
    if (text) inA.expect("size =");
    inA.read(n);
    inA.checkCount(n, elementSizeA, sigA);
    freshA.size(n);
    if (text) {
      inA.expect("(");
      for (int32 i = 0; i < n; ++i) {
        if (i > 0) inA.expect(",");
        readElementA(inA, freshA[i]);
      }
      inA.expect(")");
      return;
    }
    if constexpr (sizeof(Type) == 1) {
      uint8* bytes = reinterpret_cast<uint8*>(freshA.data);
      const int64 got = n > 0 ? inA.read(bytes, 1, n) : 0;
      if (got != n) inA.parseError("%s: the stream ends inside the block of %i elements", sigA, n);
      // The block arrives as raw bytes: anything but 0 is a set flag (a bool
      // holds nothing but 0 or 1).
      if constexpr (std::is_same_v<Type, bool>) {
        for (int64 i = 0; i < got; ++i) bytes[i] = bytes[i] != 0 ? 1 : 0;
      }
    } else {
      for (int32 i = 0; i < n; ++i) readElementA(inA, freshA[i]);
    }
  });
  return inA;
}

#endif  // KERNEL_COMMON_SRC_BASIC_ARRBODY_INTERNAL_H_
