// The arguments of a sub-command, one at a time: "--name value" and
// "--name=value" read alike; "-" and words without a leading "--" are plain
// arguments. Numbers are whole and from 0, and one past its bound is refused
// instead of wrapping or saturating. The refusals every program of the host
// words alike are here too. Main thread only.
#ifndef HOST_OPTIONREADER_H_
#define HOST_OPTIONREADER_H_

#include <cstdint>
#include <set>
#include <string>

namespace host {

class OptionReader {
 public:
  // argv[0] is the sub-command itself.
  OptionReader(int argc, char** argv) : argc_(argc), argv_(argv) {}

  // Steps to the next argument; false after the last.
  bool Next();
  // The argument, or its "--name" before an '='.
  const std::string& arg() const { return arg_; }
  // The option's value: the text after its '=', else the next argument;
  // false when there is none.
  [[nodiscard]] bool Value(std::string* value);
  // A value that is a whole number from 0 to `max`; false otherwise, with
  // the reason in error(), which names `least` as the smallest the option
  // takes ("-1 is not a whole number from 1"). A value from 0 below `least`
  // is taken, for the caller to refuse with its own reason.
  [[nodiscard]] bool Number(int64_t* number, int64_t max = INT64_MAX, int64_t least = 0);
  // "--flag=text" of an option that took no value.
  bool value_left() const { return has_inline_ && !inline_taken_; }
  // Whether the argument came before in this command line (a second --out
  // would silently win over the first).
  bool repeated() const { return repeated_; }
  // Why the last Value or Number failed ("12x is not a whole number");
  // empty for a value that is missing, or fine.
  const std::string& error() const { return error_; }

 private:
  int argc_;
  char** argv_;
  int index_ = 0;
  std::string arg_;
  std::string inline_;
  bool has_inline_ = false;
  bool inline_taken_ = false;
  std::string error_;
  std::set<std::string> seen_;
  bool repeated_ = false;
};

// "--out is given an empty value; name a file, or leave --out out": '' (an
// unset shell variable) is a mistake, not "not given". `what` is what the
// option names ("file", "folder").
std::string EmptyValueRefusal(const std::string& name, const std::string& what);
// "--out is given twice; give it once": of an option of one value the last
// would silently win over the first.
std::string RepeatedOptionRefusal(const std::string& name);

}  // namespace host

#endif  // HOST_OPTIONREADER_H_
