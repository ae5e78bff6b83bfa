// Float-to-integer conversions of the tensor classes. A plain cast of NaN or
// of a value outside int32 is undefined; these truncate toward zero, give 0
// for NaN and saturate at the int32 limits, the rule of Basic's
// ebs_truncToInt32 in float and double form.
#ifndef KERNEL_COMMON_SRC_TENSOR_INTCONV_H_
#define KERNEL_COMMON_SRC_TENSOR_INTCONV_H_

#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/types.h"

inline int32 ets_truncToInt32(float valueA) { return ebs_truncToInt32(valueA); }

inline int32 ets_truncToInt32(double valueA) {
  if (valueA != valueA) return 0;
  if (valueA >= 2147483647.0) return INT32_MAX;
  if (valueA <= -2147483648.0) return INT32_MIN;
  return static_cast<int32>(valueA);
}

// int32 sums and products that wrap around instead of overflowing.
inline int32 ets_wrapAdd(int32 aA, int32 bA) {
  return static_cast<int32>(static_cast<uint32>(aA) + static_cast<uint32>(bA));
}
inline int32 ets_wrapSub(int32 aA, int32 bA) {
  return static_cast<int32>(static_cast<uint32>(aA) - static_cast<uint32>(bA));
}
inline int32 ets_wrapMul(int32 aA, int32 bA) {
  return static_cast<int32>(static_cast<uint32>(aA) * static_cast<uint32>(bA));
}

#endif  // KERNEL_COMMON_SRC_TENSOR_INTCONV_H_
