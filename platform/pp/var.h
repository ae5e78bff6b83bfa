// stand-in: implements what our callers use, no more.
// pp::Var is a value that crosses between page and module: undefined, null,
// bool, int, double or string. Reading a value as another type gives that
// type's zero value (an empty string for AsString), never a failure.
#ifndef PLATFORM_PP_VAR_H_
#define PLATFORM_PP_VAR_H_

#include <cstdint>
#include <string>
#include <utility>

namespace pp {

class Var {
 public:
  struct Null {};

  Var() = default;
  explicit Var(Null) : type_(kNull) {}
  explicit Var(bool b) : type_(kBool), number_(b ? 1 : 0) {}
  explicit Var(int32_t i) : type_(kInt), number_(i) {}
  explicit Var(double d) : type_(kDouble), number_(d) {}
  Var(const char* s) : type_(kString), string_(s ? s : "") {}  // NOLINT: implicit like the browser's
  Var(const std::string& s) : type_(kString), string_(s) {}    // NOLINT
  // A text that is no longer needed is moved in, not copied (a resource's
  // data URI is tens of megabytes).
  Var(std::string&& s) : type_(kString), string_(std::move(s)) {}  // NOLINT

  bool is_undefined() const { return type_ == kUndefined; }
  bool is_null() const { return type_ == kNull; }
  bool is_bool() const { return type_ == kBool; }
  bool is_int() const { return type_ == kInt; }
  bool is_double() const { return type_ == kDouble; }
  bool is_string() const { return type_ == kString; }

  bool AsBool() const { return is_bool() && number_ != 0; }
  int32_t AsInt() const;
  double AsDouble() const { return (is_int() || is_double()) ? number_ : 0.0; }
  // The text itself, not a copy (only a string holds one: every other type
  // gives ""): a page message of up to 128 MiB was copied by each reader.
  const std::string& AsString() const& { return string_; }
  // A Var that is no longer needed gives its text up.
  std::string AsString() && { return std::move(string_); }

 private:
  enum Type { kUndefined, kNull, kBool, kInt, kDouble, kString };
  Type type_ = kUndefined;
  double number_ = 0.0;
  std::string string_;
};

}  // namespace pp

#endif  // PLATFORM_PP_VAR_H_
