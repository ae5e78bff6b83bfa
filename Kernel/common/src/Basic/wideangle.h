// Roll angles whose float steps pass the float range, redone in double for
// those values alone (every other value keeps its float bits): the sum of a
// roll and a turn, and the overlap of a pose's roll range with a range of
// rolls. Pure; any thread.
#ifndef KERNEL_COMMON_SRC_BASIC_WIDEANGLE_H_
#define KERNEL_COMMON_SRC_BASIC_WIDEANGLE_H_

#include <algorithm>
#include <cmath>
#include <limits>

// An angle in double brought into -180..180 (180 and -180 stay).
inline double ebs_wrap180Wide(double angleA) {
  angleA = std::fmod(angleA, 360.0);
  if (angleA > 180.0) angleA -= 360.0;
  if (angleA < -180.0) angleA += 360.0;
  return angleA;
}

// rollA + angleA in float. Two finite angles whose float sum is infinite
// gave an infinite roll, which no wrap brings back: that sum alone is formed
// in double and brought into -180..180.
inline float ebs_rollSum(float rollA, float angleA) {
  const float sum = rollA + angleA;
  if (!std::isinf(sum) || !std::isfinite(rollA) || !std::isfinite(angleA)) return sum;
  return static_cast<float>(ebs_wrap180Wide(static_cast<double>(rollA) + static_cast<double>(angleA)));
}

// overlapA, the float overlap of the roll range from lowA (roll - dev,
// wrapped) to lowA + 2 dev with the range from startA (wrappedStartA once
// wrapped) to wrappedStartA + widthA. Finite values whose float steps pass
// the float range broke it: a roll of -3e38 with a dev of 3e38 made lowA
// -inf and the overlap NaN, or the whole second range; a dev of -2e38 made
// the overlap -inf. For such values alone the ends are formed in double, and
// an overlap beyond the float range is held at its end.
inline float ebs_rollOverlapWide(float overlapA, float lowA, float rollA, float devA, float startA,
                                 float wrappedStartA, float widthA) {
  if ((std::isfinite(overlapA) && std::isfinite(lowA)) || !std::isfinite(rollA) || !std::isfinite(devA) ||
      !std::isfinite(startA) || !std::isfinite(widthA)) {
    return overlapA;
  }
  const double low = ebs_wrap180Wide(static_cast<double>(rollA) - static_cast<double>(devA));
  const double high = low + 2.0 * static_cast<double>(devA);
  const double start = static_cast<double>(wrappedStartA);
  const double overlap = std::min(high, start + static_cast<double>(widthA)) - std::max(low, start);
  const double top = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(overlap, -top, top));
}

#endif  // KERNEL_COMMON_SRC_BASIC_WIDEANGLE_H_
