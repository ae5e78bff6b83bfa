// Scaled sizes, coordinates and bins that stored models define as "the float
// rounded to the nearest integer (halves to even) and held as a signed
// 16-bit value". Rounds in the current (default, to-nearest-even) mode, then
// saturates to [-32768, 32767]; NaN gives 0. Converting an out-of-range
// float straight to an integer would be undefined, so every such conversion
// goes through here.
#ifndef KERNEL_COMMON_SRC_BASIC_NEARESTINT16_H_
#define KERNEL_COMMON_SRC_BASIC_NEARESTINT16_H_

#include <cmath>

#include "Kernel/common/src/Basic/types.h"

inline int16 ebs_nearestInt16(float valueA) {
  if (std::isnan(valueA)) return 0;
  float rounded = std::nearbyint(valueA);
  if (rounded >= 32767.0f) return 32767;
  if (rounded <= -32768.0f) return -32768;
  return static_cast<int16>(rounded);
}

// The same rounding, then truncated to 16 bits: values beyond
// [-32768, 32767] wrap modulo 2^16 (40000 gives -25536) where a model's
// arithmetic keeps only the low bits. The remainder is taken on the float
// itself (exact), so no conversion leaves the int range; NaN and the
// infinities, which have no low bits, give 0.
inline int16 ebs_wrappedInt16(float valueA) {
  if (!std::isfinite(valueA)) return 0;
  double low = std::fmod(static_cast<double>(std::nearbyint(valueA)), 65536.0);
  if (low >= 32768.0) low -= 65536.0;
  if (low < -32768.0) low += 65536.0;
  return static_cast<int16>(low);
}

// The same rounding held in int32 (saturating, NaN gives 0), for
// coordinates of images that may be wider or higher than 16 bits.
inline int32 ebs_nearestInt32(float valueA) {
  const double r = std::nearbyint(static_cast<double>(valueA));
  if (!(r > -2147483648.0)) return std::isnan(r) ? 0 : INT32_MIN;
  return r >= 2147483647.0 ? INT32_MAX : static_cast<int32>(r);
}

#endif  // KERNEL_COMMON_SRC_BASIC_NEARESTINT16_H_
