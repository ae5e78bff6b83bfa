/*
 * Turns JSON property values into bounded numbers and points and builds range descriptions, with
 * no state shared between calls.
 */
#include "effects/filters/propertyclamps.h"

#include <algorithm>
#include <cmath>

#include "effects/jsonaccess.h"

namespace effects {

float FloatClamp(double value, float lo, float hi) {
  float f = static_cast<float>(value);
  f = std::min(f, hi);
  // std::min returns a NaN first argument unchanged, so it is replaced here, before the raise to
  // lo.
  if (std::isnan(f)) f = hi;
  return std::max(f, lo);
}

float FloatAtLeast(double value, float lo) {
  const float f = static_cast<float>(value);
  return std::isnan(f) ? lo : std::max(f, lo);
}

int32_t IntClamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool ReadPoint(const Json::Value& properties, const std::string& key, float* point) {
  Json::Value object;
  if (!GetValueFromJsonObject(properties, key, &object)) return false;
  double x = 0, y = 0;
  // Both coordinates land in locals first, so a missing "y" cannot leave point half written.
  if (!GetDoubleFromJsonObject(object, "x", &x) || !GetDoubleFromJsonObject(object, "y", &y)) {
    return false;
  }
  point[0] = static_cast<float>(x);
  point[1] = static_cast<float>(y);
  return true;
}

Json::Value ParamRange(const Json::Value& fallback, const Json::Value& lo, const Json::Value& hi,
                       const Json::Value& interval) {
  Json::Value range(Json::objectValue);
  range["default"] = fallback;
  range["min"] = lo;
  range["max"] = hi;
  range["interval"] = interval;
  return range;
}

bool MakeWindowOdd(int32_t* size) {
  // Even sizes below 1 also leave here with false: -4 becomes 1 unreported, while 4 becomes 5 and
  // returns true.
  if (*size <= 1) {
    *size = 1;
    return false;
  }
  if (*size % 2 == 1) return false;
  *size += 1;
  return true;
}

}  // namespace effects
