// Forgiving access to JSON values from the page: members and scalars of
// messages, effect commands, effect properties and resource descriptors.
// A member that is missing or cannot be converted makes a getter return false;
// numbers may arrive as strings and strings as numbers. Nothing here logs,
// throws or asserts, whatever the input. Any thread.
#ifndef EFFECTS_JSONACCESS_H_
#define EFFECTS_JSONACCESS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <json/json.h>

namespace effects {

// True when `in` is an object holding `key` (a null member counts); `*out`
// receives a copy. Otherwise `*out` is untouched.
[[nodiscard]] bool GetValueFromJsonObject(const Json::Value& in, const std::string& key,
                                          Json::Value* out);

// Conversions of one value. On the string path of the numeric ones the
// partial result of the C conversion is written even when they fail; on
// every other path `*out` is written only on success.
[[nodiscard]] bool GetDoubleFromJson(const Json::Value& in, double* out);
[[nodiscard]] bool GetUIntFromJson(const Json::Value& in, uint32_t* out);
[[nodiscard]] bool GetIntFromJson(const Json::Value& in, int32_t* out);
[[nodiscard]] bool GetBoolFromJson(const Json::Value& in, bool* out);
[[nodiscard]] bool GetStringFromJson(const Json::Value& in, std::string* out);

// Member lookup followed by the matching conversion.
[[nodiscard]] bool GetStringFromJsonObject(const Json::Value& in, const std::string& key,
                                           std::string* out);
[[nodiscard]] bool GetDoubleFromJsonObject(const Json::Value& in, const std::string& key,
                                           double* out);
// GetDoubleFromJsonObject converted to float, refusing what is not a finite
// float ("nan", "inf", "1e999", and 1e300, finite as a double but infinite
// once converted): the readers of placements and face effects, where one such
// value would stay in a smoothed state for good.
[[nodiscard]] bool GetFiniteFloatFromJsonObject(const Json::Value& in, const std::string& key,
                                                float* out);
[[nodiscard]] bool GetBoolFromJsonObject(const Json::Value& in, const std::string& key, bool* out);
[[nodiscard]] bool GetUIntFromJsonObject(const Json::Value& in, const std::string& key,
                                         uint32_t* out);
[[nodiscard]] bool GetIntFromJsonObject(const Json::Value& in, const std::string& key,
                                        int32_t* out);

// Clears `*out`, then appends the elements converted as doubles; false when
// `in` is not an array or at the first element that fails (those before it stay).
[[nodiscard]] bool GetDoublesFromJsonArray(const Json::Value& in, std::vector<double>* out);

// What an effect reads of its properties, for a host that lists them or
// checks a user's keys: while an observer is set on a thread, every member
// lookup on that thread reports the object, the key and the kind of value
// asked for (kAny: the member as it is). The getters' results do not change.
enum class JsonKind { kAny, kString, kNumber, kBool, kUInt, kInt };
using JsonLookupObserver = void (*)(void* context, const Json::Value& object,
                                    const std::string& key, JsonKind kind);
// Null stops it. The calling thread only.
void SetJsonLookupObserver(JsonLookupObserver observer, void* context);

Json::Value ValuesToJsonArray(const std::vector<Json::Value>& values);

// Compact JSON text (keys sorted, no spaces) without the writer's line feed.
std::string JsonToCompactText(const Json::Value& value);

// Appends the `size` bytes at `data` to `*out` as the quoted JSON string
// JsonToCompactText writes for them, written a piece of about `piece` bytes
// at a time: nothing but `*out` holds the whole text (a log line that echoes
// a page message of up to 128 MiB was copied into a value, and the writer
// held it twice more).
void AppendJsonQuoted(const char* data, size_t size, std::string* out, size_t piece = size_t{1} << 16);
// At least the bytes AppendJsonQuoted appends for the same text (the exact
// count for text below 0x7F), for a caller that reserves them.
size_t JsonQuotedSizeBound(const char* data, size_t size);

}  // namespace effects

#endif  // EFFECTS_JSONACCESS_H_
