// The scale that brings a jet's amplitudes to unit energy, shared by the jet
// images that normalise their jets in place, and the jets' dot product.
#ifndef KERNEL_COMMON_SRC_GABORCUE_JETSCALE_INTERNAL_H_
#define KERNEL_COMMON_SRC_GABORCUE_JETSCALE_INTERNAL_H_

#include <cmath>

#include "Kernel/common/src/Basic/types.h"

namespace egc_internal {

// 1 / sqrt(sumA) (in double, kept as float) for the float sum sumA of the
// squared amplitudes, 1 for a jet without energy. Amplitudes above about 1e19
// (from a float image of large values) overflow the float sum, and the scale
// 1 / inf zeroed the jet: only there the sum is formed again in double from
// amplitudeA(i), i < countA.
template <class Amplitude>
float unitScale(float sumA, int32 countA, Amplitude amplitudeA) {
  if (std::isinf(sumA)) {
    double wide = 0.0;
    for (int32 i = 0; i < countA; ++i) {
      double a = amplitudeA(i);
      wide += a * a;
    }
    return static_cast<float>(1.0 / std::sqrt(wide));
  }
  return sumA > 0.0f ? static_cast<float>(1.0 / std::sqrt(static_cast<double>(sumA))) : 1.0f;
}

// The float dot product sumA of two jets' amplitudes, or, where it is not
// finite, the sum formed again in double from termA(i), i < countA, and
// rounded to float. Products of amplitudes above about 1e19 overflow, and
// products of both signs (a stored jet may hold negative amplitudes) summed
// inf - inf to NaN; every finite sum keeps its bits.
template <class Term>
float dotOrWide(float sumA, int32 countA, Term termA) {
  if (std::isfinite(sumA)) return sumA;
  double wide = 0.0;
  for (int32 i = 0; i < countA; ++i) wide += termA(i);
  return static_cast<float>(wide);
}

}  // namespace egc_internal

#endif  // KERNEL_COMMON_SRC_GABORCUE_JETSCALE_INTERNAL_H_
