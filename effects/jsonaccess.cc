#include "effects/jsonaccess.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace effects {
namespace {

// The C conversions need every character consumed, at least one of them, and
// no overflow; the partial value goes to *out either way. "Every character"
// is the string's length, not the first zero byte: a page string "12\0x"
// once read as 12 while "12x" failed.
template <typename T, typename Convert>
bool ParseNumber(const std::string& text, T* out, Convert convert) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  *out = static_cast<T>(convert(begin, &end));
  return end != begin && end == begin + text.size() && errno == 0;
}

thread_local JsonLookupObserver g_observer = nullptr;
thread_local void* g_observer_context = nullptr;

void Observe(const Json::Value& in, const std::string& key, JsonKind kind) {
  if (g_observer != nullptr) g_observer(g_observer_context, in, key, kind);
}

bool LookUp(const Json::Value& in, const std::string& key, Json::Value* out) {
  if (!in.isObject() || !in.isMember(key)) return false;
  *out = in[key];
  return true;
}

}  // namespace

void SetJsonLookupObserver(JsonLookupObserver observer, void* context) {
  g_observer = observer;
  g_observer_context = context;
}

bool GetValueFromJsonObject(const Json::Value& in, const std::string& key, Json::Value* out) {
  Observe(in, key, JsonKind::kAny);
  return LookUp(in, key, out);
}

bool GetDoubleFromJson(const Json::Value& in, double* out) {
  if (in.isString()) {
    return ParseNumber(in.asString(), out,
                       [](const char* s, char** e) { return std::strtod(s, e); });
  }
  if (!in.isConvertibleTo(Json::realValue)) return false;
  *out = in.asDouble();
  return true;
}

bool GetUIntFromJson(const Json::Value& in, uint32_t* out) {
  if (in.isString()) {
    // strtoul yields an unsigned long; a value past 32 bits is an overflow too.
    unsigned long value = 0;
    bool ok = ParseNumber(in.asString(), &value,
                          [](const char* s, char** e) { return std::strtoul(s, e, 10); });
    // Checked against 32 bits as the module's original platform did: a
    // negated input ("-1") wraps as long as its magnitude fits. The sign is
    // the one strtoul read, after leading white space only: a '-' further on
    // ("1-") leaves the partial value as it is.
    const std::string& text = in.asString();
    const size_t first = text.find_first_not_of(" \t\n\v\f\r");
    const bool negated = first != std::string::npos && text[first] == '-';
    unsigned long magnitude = negated ? 0ul - value : value;
    if (magnitude > 0xFFFFFFFFul) {
      ok = false;
      value = 0xFFFFFFFFul;
    }
    *out = static_cast<uint32_t>(value);
    return ok;
  }
  if (!in.isConvertibleTo(Json::uintValue)) return false;
  *out = in.asUInt();
  return true;
}

bool GetIntFromJson(const Json::Value& in, int32_t* out) {
  if (in.isString()) {
    long value = 0;
    bool ok = ParseNumber(in.asString(), &value,
                          [](const char* s, char** e) { return std::strtol(s, e, 10); });
    if (value > INT32_MAX) {
      ok = false;
      value = INT32_MAX;
    } else if (value < INT32_MIN) {
      ok = false;
      value = INT32_MIN;
    }
    *out = static_cast<int32_t>(value);
    return ok;
  }
  if (!in.isConvertibleTo(Json::intValue)) return false;
  *out = in.asInt();
  return true;
}

bool GetBoolFromJson(const Json::Value& in, bool* out) {
  if (in.isString()) {
    const std::string text = in.asString();
    if (text == "true") {
      *out = true;
      return true;
    }
    if (text == "false") {
      *out = false;
      return true;
    }
    return false;
  }
  if (!in.isConvertibleTo(Json::booleanValue)) return false;
  *out = in.asBool();
  return true;
}

bool GetStringFromJson(const Json::Value& in, std::string* out) {
  if (in.isString()) {
    *out = in.asString();
    return true;
  }
  std::ostringstream text;
  if (in.isBool()) {
    text << (in.asBool() ? "true" : "false");
  } else if (in.isInt()) {
    text << in.asInt();
  } else if (in.isUInt()) {
    text << in.asUInt();
  } else if (in.isDouble()) {
    text << in.asDouble();
  } else {
    return false;
  }
  *out = text.str();
  return true;
}

namespace {

template <typename T, typename Convert>
bool GetMember(const Json::Value& in, const std::string& key, T* out, Convert convert,
               JsonKind kind) {
  Observe(in, key, kind);
  Json::Value member;
  return LookUp(in, key, &member) && convert(member, out);
}

}  // namespace

bool GetStringFromJsonObject(const Json::Value& in, const std::string& key, std::string* out) {
  return GetMember(in, key, out, GetStringFromJson, JsonKind::kString);
}

bool GetDoubleFromJsonObject(const Json::Value& in, const std::string& key, double* out) {
  return GetMember(in, key, out, GetDoubleFromJson, JsonKind::kNumber);
}

bool GetFiniteFloatFromJsonObject(const Json::Value& in, const std::string& key, float* out) {
  double value = 0.0;
  if (!GetDoubleFromJsonObject(in, key, &value)) return false;
  // Tested after the conversion: a double beyond the float range is finite
  // but becomes an infinity.
  const float narrowed = static_cast<float>(value);
  if (!std::isfinite(narrowed)) return false;
  *out = narrowed;
  return true;
}

bool GetBoolFromJsonObject(const Json::Value& in, const std::string& key, bool* out) {
  return GetMember(in, key, out, GetBoolFromJson, JsonKind::kBool);
}

bool GetUIntFromJsonObject(const Json::Value& in, const std::string& key, uint32_t* out) {
  return GetMember(in, key, out, GetUIntFromJson, JsonKind::kUInt);
}

bool GetIntFromJsonObject(const Json::Value& in, const std::string& key, int32_t* out) {
  return GetMember(in, key, out, GetIntFromJson, JsonKind::kInt);
}

bool GetDoublesFromJsonArray(const Json::Value& in, std::vector<double>* out) {
  out->clear();
  if (!in.isArray()) return false;
  for (Json::ArrayIndex i = 0; i < in.size(); ++i) {
    double value = 0.0;
    if (!GetDoubleFromJson(in[i], &value)) return false;
    out->push_back(value);
  }
  return true;
}

Json::Value ValuesToJsonArray(const std::vector<Json::Value>& values) {
  Json::Value array(Json::arrayValue);
  for (const Json::Value& v : values) array.append(v);
  return array;
}

std::string JsonToCompactText(const Json::Value& value) {
  Json::FastWriter writer;
  std::string text = writer.write(value);
  if (!text.empty()) text.pop_back();
  return text;
}

void AppendJsonQuoted(const char* data, size_t size, std::string* out, size_t piece) {
  // The writer reads a byte of 0x80 or more as the lead of a sequence of up
  // to four bytes, whatever follows it. A piece ends only after four bytes
  // below 0x80, where no sequence runs on into the next piece: each piece is
  // then written as it is within the whole text.
  static constexpr size_t kLongestSequence = 4;
  const auto ends_sequences = [data](size_t at) {
    for (size_t i = at - std::min(at, kLongestSequence); i < at; ++i) {
      if (static_cast<unsigned char>(data[i]) >= 0x80) return false;
    }
    return true;
  };
  out->push_back('"');
  for (size_t start = 0; start < size;) {
    size_t end = start + std::min(size - start, std::max<size_t>(piece, 1));
    while (end < size && !ends_sequences(end)) ++end;
    const std::string quoted = JsonToCompactText(Json::Value(data + start, data + end));
    out->append(quoted, 1, quoted.size() - 2);
    start = end;
  }
  out->push_back('"');
}

size_t JsonQuotedSizeBound(const char* data, size_t size) {
  size_t bound = 2;
  for (size_t i = 0; i < size; ++i) {
    const unsigned char c = static_cast<unsigned char>(data[i]);
    // \uXXXX is the longest form of a byte, whether alone (a control byte,
    // an invalid lead) or within a sequence; \" \\ \b \f \n \r \t take two.
    if (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t') {
      bound += 2;
    } else {
      bound += c < 0x20 || c >= 0x7F ? 6 : 1;
    }
  }
  return bound;
}

}  // namespace effects
