// Where a seek lands, shared by the file and memory streams: the offset taken
// from the start (origin 0), the current position (1) or the end (2). The
// position and the end are asked for only when the origin needs them (a file
// stream's length may cost a system call). False for any other origin.
#ifndef KERNEL_COMMON_SRC_BASIC_SEEKTARGET_H_
#define KERNEL_COMMON_SRC_BASIC_SEEKTARGET_H_

#include "Kernel/common/src/Basic/types.h"

template <typename Current, typename End>
inline bool esm_seekTarget(int64 indexA, int32 originA, Current currentA, End endA, int64* targetA) {
  switch (originA) {
    case 0:
      *targetA = indexA;
      return true;
    case 1:
      *targetA = currentA() + indexA;
      return true;
    case 2:
      *targetA = endA() + indexA;
      return true;
    default:
      return false;
  }
}

#endif  // KERNEL_COMMON_SRC_BASIC_SEEKTARGET_H_
