// Phase arithmetic of the Gabor jets: radians to 16-bit phase units (65536 a
// turn), rounded to nearest with ties to even and wrapped modulo 65536, and a
// 16-bit difference back to radians. A non-finite angle gives 0 units rather
// than an undefined conversion.
#ifndef KERNEL_COMMON_SRC_GABORCUE_PHASE_INTERNAL_H_
#define KERNEL_COMMON_SRC_GABORCUE_PHASE_INTERNAL_H_

#include <cmath>

#include "Kernel/common/src/Basic/types.h"

namespace egc_internal {

const double kUnitsPerRadian = 10430.378350470453;   // 65536 / (2 pi)
const double kRadiansPerUnit = 9.587379924285257e-05;  // 2 pi / 65536

// round(radiansA * 65536 / (2 pi)) modulo 65536; the product in double.
inline uint16 phaseUnits(double radiansA) {
  double r = std::nearbyint(radiansA * kUnitsPerRadian);
  if (!std::isfinite(r)) return 0;
  r = std::fmod(r, 65536.0);  // exact for integers
  if (r < 0) r += 65536.0;
  return static_cast<uint16>(static_cast<int32>(r));
}

// A 16-bit phase difference read as a signed number, in radians (float).
inline float unitsToRadians(uint16 unitsA) {
  return static_cast<float>(static_cast<int16>(unitsA) * kRadiansPerUnit);
}

// A read position rounded to the nearest pixel (ties to even) and kept as a
// signed 16-bit value, as the jet images always did; fmod keeps huge values
// from an undefined conversion.
inline int32 nearestPixel16(float vA) {
  double r = std::fmod(std::nearbyint(static_cast<double>(vA)), 65536.0);
  if (r < 0) r += 65536.0;
  return static_cast<int16>(static_cast<uint16>(static_cast<int32>(r)));
}

}  // namespace egc_internal

#endif  // KERNEL_COMMON_SRC_GABORCUE_PHASE_INTERNAL_H_
