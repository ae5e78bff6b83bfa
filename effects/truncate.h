// Float-to-int conversion for arguments that come from outside (page
// properties, fuzzed inputs): truncates toward zero like a cast, but NaN
// gives 0 and magnitudes beyond 2^30 stop there, so the conversion is never
// undefined and sums and squares of the result still fit 64-bit arithmetic.
#ifndef EFFECTS_TRUNCATE_H_
#define EFFECTS_TRUNCATE_H_

#include <cmath>
#include <cstdint>

namespace effects {

inline int TruncateToInt(float v) {
  constexpr float kLimit = 1073741824.0f;  // 2^30
  if (std::isnan(v)) return 0;
  if (v >= kLimit) return 1 << 30;
  if (v <= -kLimit) return -(1 << 30);
  return static_cast<int>(v);
}

// The same truncation into 64 bits, for the steps whose factor is the low 32
// bits of a 64-bit conversion. NaN and magnitudes of 2^63 or more give
// INT64_MIN, the value the processor's own conversion gives them (so its low
// 32 bits are 0), rather than an undefined conversion.
inline int64_t TruncateToInt64(float v) {
  constexpr float kLimit = 9223372036854775808.0f;  // 2^63
  if (!(std::fabs(v) < kLimit)) return INT64_MIN;
  return static_cast<int64_t>(v);
}

}  // namespace effects

#endif  // EFFECTS_TRUNCATE_H_
