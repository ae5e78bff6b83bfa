// Float-to-int conversion for arguments that come from outside (page
// properties, fuzzed inputs): truncates toward zero like a cast, but NaN
// gives 0 and magnitudes beyond 2^30 stop there, so the conversion is never
// undefined and sums and squares of the result still fit 64-bit arithmetic.
#ifndef EFFECTS_TRUNCATE_H_
#define EFFECTS_TRUNCATE_H_

#include <cmath>

namespace effects {

inline int TruncateToInt(float v) {
  constexpr float kLimit = 1073741824.0f;  // 2^30
  if (std::isnan(v)) return 0;
  if (v >= kLimit) return 1 << 30;
  if (v <= -kLimit) return -(1 << 30);
  return static_cast<int>(v);
}

}  // namespace effects

#endif  // EFFECTS_TRUNCATE_H_
