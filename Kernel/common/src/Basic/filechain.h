// Guards for file references found in stored data. Every file that an object
// stream names (a quoted reference, a written file reference, a list's
// "load") is entered on one chain while it is read: at most kMaxFiles files
// deep, no file twice (a cycle), regular files only (a FIFO or a device would
// block or never end). Refusals are parse errors of the referring stream when
// there is one. ebs_excerpt reads a bounded piece of the data that could not
// be understood, with non-printable bytes escaped, for error messages.
#ifndef KERNEL_COMMON_SRC_BASIC_FILECHAIN_H_
#define KERNEL_COMMON_SRC_BASIC_FILECHAIN_H_

#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/string.h"

class ebs_FileChain {
 public:
  static const int32 kMaxFiles = 16;

  // Raises before anything is opened; fromA may be null.
  ebs_FileChain(const char* pathA, esm_InStream* fromA);
  ~ebs_FileChain();
  ebs_FileChain(const ebs_FileChain&) = delete;
  ebs_FileChain& operator=(const ebs_FileChain&) = delete;

  // The same refusals for a file that is only peeked at (nothing entered).
  static void check(const char* pathA, esm_InStream* fromA);
};

// Up to maxA bytes (stopping before a line feed when lineA), consumed, with
// bytes outside the printable ASCII range written as \xHH; with rawA set
// the bytes stay as they are (a zero byte ends the text, as in a C string).
ert_String ebs_excerpt(esm_InStream& inA, int32 maxA, bool lineA, bool rawA = false);

#endif  // KERNEL_COMMON_SRC_BASIC_FILECHAIN_H_
