/*
 * Walks argv with one index that Next and Value share: Next splits off an inline value, and Value
 * hands that out or consumes the following argument, which Next then never sees. Ask for a value
 * once per Next, since a second call on the spaced form would swallow another argument.
 */
#include "host/optionreader.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace host {

bool OptionReader::Next() {
  if (index_ + 1 >= argc_) return false;
  arg_ = argv_[++index_];
  inline_.clear();
  has_inline_ = inline_taken_ = false;
  error_.clear();
  const size_t eq = arg_.find('=');
  // The first '=' splits: "--out=a=b" gives "--out" and "a=b"; "--=x" stays whole.
  if (arg_.rfind("--", 0) == 0 && eq != std::string::npos && eq > 2) {
    inline_ = arg_.substr(eq + 1);
    arg_.resize(eq);
    has_inline_ = true;
  }
  // After the split, so "--out=a" and "--out b" count as the same option.
  repeated_ = !seen_.insert(arg_).second;
  return true;
}

bool OptionReader::Value(std::string* value) {
  if (has_inline_) {
    if (inline_taken_) return false;
    inline_taken_ = true;
    *value = inline_;
    return true;
  }
  if (index_ + 1 >= argc_) return false;
  *value = argv_[++index_];
  return true;
}

bool OptionReader::Number(int64_t* number, int64_t max, int64_t least) {
  std::string text;
  if (!Value(&text)) return false;
  // Not "from 0" for an option that takes 1 and up (--frames -1).
  const std::string not_whole =
      (text.empty() ? std::string("an empty value") : text) + " is not a whole number from " + std::to_string(least);
  // strtoll alone takes "-3" and " 3", and saturates what does not fit.
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) {
    error_ = not_whole;
    return false;
  }
  char* end = nullptr;
  // strtoll does not clear errno, and with the default `max` only ERANGE reveals a saturated
  // value.
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (*end != '\0') {
    error_ = not_whole;
    return false;
  }
  if (errno == ERANGE || v > max) {
    error_ = text + " is too large (at most " + std::to_string(max) + ")";
    return false;
  }
  *number = v;
  return true;
}

// `what` follows the article "a", so it must be a word that fits it.
std::string EmptyValueRefusal(const std::string& name, const std::string& what) {
  return name + " is given an empty value; name a " + what + ", or leave " + name + " out";
}

std::string RepeatedOptionRefusal(const std::string& name) { return name + " is given twice; give it once"; }

}  // namespace host
