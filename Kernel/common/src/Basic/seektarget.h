// Where a seek lands, shared by the file and memory streams: the offset taken
// from the start (origin 0), the current position (1) or the end (2). The
// position and the end are asked for only when the origin needs them (a file
// stream's length may cost a system call). False for any other origin.
// An offset taken from stored data may be near the int64 limits: a sum that
// would pass them overflowed (undefined behaviour, in practice a far
// position wrapping to a negative one); it stops at the limit instead, which
// is past every end (eof) or, below 0, clamped to the start by the caller.
#ifndef KERNEL_COMMON_SRC_BASIC_SEEKTARGET_H_
#define KERNEL_COMMON_SRC_BASIC_SEEKTARGET_H_

#include "Kernel/common/src/Basic/types.h"

inline int64 esm_saturatedSum(int64 aA, int64 bA) {
  int64 sum;
  if (__builtin_add_overflow(aA, bA, &sum)) return bA > 0 ? INT64_MAX : INT64_MIN;
  return sum;
}

// A byte count given as an element size times a count: a product past the
// int64 limits overflowed (undefined behaviour) where a caller passed a count
// at the end of its type; it stops at the limit, more than any block holds.
inline int64 esm_saturatedProduct(int64 aA, int64 bA) {
  int64 product;
  if (__builtin_mul_overflow(aA, bA, &product)) return (aA < 0) != (bA < 0) ? INT64_MIN : INT64_MAX;
  return product;
}

template <typename Current, typename End>
inline bool esm_seekTarget(int64 indexA, int32 originA, Current currentA, End endA, int64* targetA) {
  switch (originA) {
    case 0:
      *targetA = indexA;
      return true;
    case 1:
      *targetA = esm_saturatedSum(currentA(), indexA);
      return true;
    case 2:
      *targetA = esm_saturatedSum(endA(), indexA);
      return true;
    default:
      return false;
  }
}

#endif  // KERNEL_COMMON_SRC_BASIC_SEEKTARGET_H_
