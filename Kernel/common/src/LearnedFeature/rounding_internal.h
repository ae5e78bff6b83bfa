// The one float-to-integer conversion of the learned features: nearest
// integer with halves to even (the models were trained with it). What
// happens to a value beyond int32 or to NaN is the caller's choice: the
// binned atoms send it to the smallest int32 (and so to bin 0), every other
// conversion saturates and takes NaN as 0. A float argument widens to double
// exactly, so one function serves both precisions.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_ROUNDING_INTERNAL_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_ROUNDING_INTERNAL_H_

#include <cmath>

#include "Kernel/common/src/Basic/types.h"

namespace vlf_internal {

enum class OutOfRange { kSmallest, kSaturate };

inline int32 nearestInt32(double valueA, OutOfRange modeA) {
  const double r = std::nearbyint(valueA);
  if (r >= -2147483648.0 && r <= 2147483647.0) return static_cast<int32>(r);
  if (modeA == OutOfRange::kSmallest) return -0x7fffffff - 1;
  if (std::isnan(r)) return 0;
  return r > 0.0 ? 0x7fffffff : -0x7fffffff - 1;
}

}  // namespace vlf_internal

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_ROUNDING_INTERNAL_H_
