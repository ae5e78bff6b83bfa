// The shared reading rules of the filter effects' property handlers: number
// clamps that give NaN (which a string property can carry) a defined place,
// and the {"x", "y"} point form. Pure functions; any thread.
#ifndef EFFECTS_FILTERS_PROPERTYCLAMPS_H_
#define EFFECTS_FILTERS_PROPERTYCLAMPS_H_

#include <cstdint>
#include <string>

#include <json/json.h>

namespace effects {

// Converted to float, lowered to `hi`, then raised to `lo`: a NaN ends at hi.
float FloatClamp(double value, float lo, float hi);
// Converted to float and raised to `lo`: a NaN ends at lo.
float FloatAtLeast(double value, float lo);
int32_t IntClamp(int32_t v, int32_t lo, int32_t hi);
// An object under `key` whose "x" and "y" both convert; otherwise false and
// `point` untouched.
bool ReadPoint(const Json::Value& properties, const std::string& key, float* point);
// One control of an effect's parameter list: {"default", "min", "max", "interval"}.
Json::Value ParamRange(const Json::Value& fallback, const Json::Value& lo, const Json::Value& hi,
                       const Json::Value& interval);
// 1 or less becomes 1, an even window the next odd one; true when it was even
// (which the kernels log as their own warning).
bool MakeWindowOdd(int32_t* size);

}  // namespace effects

#endif  // EFFECTS_FILTERS_PROPERTYCLAMPS_H_
