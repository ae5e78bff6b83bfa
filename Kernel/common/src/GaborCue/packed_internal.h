// Float fields of the packed word arrays: the IEEE 754 single-precision bit
// pattern in one 32-bit word.
#ifndef KERNEL_COMMON_SRC_GABORCUE_PACKED_INTERNAL_H_
#define KERNEL_COMMON_SRC_GABORCUE_PACKED_INTERNAL_H_

#include <cstring>

#include "Kernel/common/src/Basic/types.h"

namespace egc_internal {

inline uint32 floatBits(float vA) {
  uint32 bits = 0;
  std::memcpy(&bits, &vA, 4);
  return bits;
}

inline float bitsFloat(uint32 bitsA) {
  float v = 0;
  std::memcpy(&v, &bitsA, 4);
  return v;
}

}  // namespace egc_internal

#endif  // KERNEL_COMMON_SRC_GABORCUE_PACKED_INTERNAL_H_
