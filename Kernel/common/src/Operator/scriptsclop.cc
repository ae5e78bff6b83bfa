#include "Kernel/common/src/Operator/scriptsclop.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/stringform_internal.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/Operator/op_internal.h"

using vop_internal::isText;
using vop_internal::readHead;
using vop_internal::writeHead;

namespace {

const int32 kVersion = 100;

const char kHighSig[] = "double vop_ScriptSclOp::parseHigh( const char** sA, double xA )";
const char kLowSig[] = "double vop_ScriptSclOp::parseLow( const char** sA, double xA )";
const char kBlockSig[] = "double vop_ScriptSclOp::parseBlock( const char** sA, double xA )";
const char kVecSig[] = "ets_DoubleVec vop_ScriptSclOp::parseVec( const char** sA, double xA )";


// The product rule recurses once per sign, "*", "/" and parenthesis; the
// depth is per thread, since map may run on several at once.
thread_local int32 t_depth = 0;

class DepthGuard {
 public:
  explicit DepthGuard(const char* restA) {
    if (++t_depth > vop_ScriptSclOp::kMaxNesting) {
      --t_depth;
      throw ert_Error("%s:\nexpression nested too deeply at position '%s'", kLowSig, restA);
    }
  }
  ~DepthGuard() { --t_depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

bool isBlank(char cA) { return cA == ' ' || cA == '\t' || cA == '\n' || cA == '\r'; }
bool isDigit(char cA) { return cA >= '0' && cA <= '9'; }

void skipBlanks(const char** sA) {
  while (isBlank(**sA)) ++*sA;
}

// A run of digits as one whole number (in double), and how many there were.
// With stopA, digits that would take the number past the largest double are
// stepped over without counting: a fraction's digits over their full count
// would be inf times a tiny or zero scale, giving inf or NaN for a value
// below 1. Without it the number becomes inf (1e400 is infinite).
double readDigits(const char** sA, int32* countA, bool stopA) {
  double value = 0.0;
  int32 count = 0;
  bool stopped = false;
  while (isDigit(**sA)) {
    double next = value * 10.0 + static_cast<double>(**sA - '0');
    if (stopA && std::isinf(next)) stopped = true;
    if (!stopped && count < INT32_MAX) {
      value = next;
      ++count;
    }
    ++*sA;
  }
  if (countA != nullptr) *countA = count;
  return value;
}

// The literal from startA to endA read in one correctly rounded step, or
// stepA where its value lies outside the double range (1e400 stays infinite,
// 1e-400 zero).
double wholeLiteral(const char* startA, const char* endA, double stepA) {
  double value = stepA;
  std::from_chars_result got = std::from_chars(startA, endA, value);
  return got.ec == std::errc() ? value : stepA;
}

double parseNumber(const char** sA) {
  const char* start = *sA;
  double value = readDigits(sA, nullptr, false);
  if (**sA == '.') {
    ++*sA;
    int32 n = 0;
    double f = readDigits(sA, &n, true);
    value += f * std::pow(10.0, -static_cast<double>(n));
  }
  if (**sA == 'e' || **sA == 'E') {
    ++*sA;
    double sign = 1.0;
    if (**sA == '+') {
      ++*sA;
    } else if (**sA == '-') {
      ++*sA;
      sign = -1.0;
    }
    double k = readDigits(sA, nullptr, false);
    // 0 stays 0 under any exponent (0 * 10^400 would be 0 * inf = NaN).
    if (value != 0.0) value *= std::pow(10.0, sign * k);
  }
  // Digits past the double range with an exponent that brings the literal
  // back into it (1 and 400 zeros, then e-400) made inf times 0, NaN; a
  // fraction scaled below the range before its exponent (0., 400 zeros, 5,
  // then e401) made 0. Only such literals are read again in one step.
  bool nonZero = std::find_if(start, *sA, [](char cA) { return cA >= '1' && cA <= '9'; }) != *sA;
  if (!std::isfinite(value) || (value == 0.0 && nonZero)) value = wholeLiteral(start, *sA, value);
  return value;
}

bool startsWith(const char* sA, const char* nameA) { return strncmp(sA, nameA, strlen(nameA)) == 0; }

[[noreturn]] void parseError(const char* restA) {
  throw ert_Error("%s:\nparse error at position '%s'", kLowSig, restA);
}

// A function name (or PI) at *sA and its value; the first letter chooses
// the candidates, tried in order.
double parseName(const char** sA, double xA) {
  typedef double (*Unary)(double);
  struct Name {
    const char* name;
    Unary f;
  };
  static const Name kUnary[] = {
      {"abs", [](double v) { return std::fabs(v); }},  {"asin", [](double v) { return std::asin(v); }},
      {"acos", [](double v) { return std::acos(v); }}, {"atan", [](double v) { return std::atan(v); }},
      {"sin", [](double v) { return std::sin(v); }},   {"sqrt", [](double v) { return std::sqrt(v); }},
      {"cos", [](double v) { return std::cos(v); }},   {"tan", [](double v) { return std::tan(v); }},
      {"exp", [](double v) { return std::exp(v); }},   {"log", [](double v) { return std::log(v); }},
  };
  const char* start = *sA;
  for (const Name& candidate : kUnary) {
    if (startsWith(start, candidate.name)) {
      *sA += strlen(candidate.name);
      return candidate.f(vop_ScriptSclOp::parseBlock(sA, xA));
    }
  }
  if (startsWith(start, "pow")) {
    *sA += 3;
    ets_DoubleVec args = vop_ScriptSclOp::parseVec(sA, xA);
    if (args.size() != 2) {
      throw ert_Error("%s:\nparse error at position '%s'\npow requires two arguments\n", kLowSig, *sA);
    }
    return std::pow(args[0], args[1]);
  }
  if (startsWith(start, "max")) {
    *sA += 3;
    return vop_ScriptSclOp::parseVec(sA, xA).max();
  }
  if (startsWith(start, "min")) {
    *sA += 3;
    return vop_ScriptSclOp::parseVec(sA, xA).min();
  }
  if (startsWith(start, "PI")) {
    *sA += 2;
    return 3.141592653589793;
  }
  parseError(start);
}

// The text is kept as a string ending at its first zero byte: a script
// read or given with one inside ("x<0>+1") was cut there without an error
// and mapped as "x".
bool holdsZero(const ebs_String& textA) {
  return memchr(textA.cStr(), 0, static_cast<size_t>(textA.length)) != nullptr;
}

const char kReadSig[] = "esm_InStream& vop_ScriptSclOp::read( esm_InStream& inA )";

}  // namespace

vop_ScriptSclOp::vop_ScriptSclOp(const ebs_Object& objectA) { operator=(objectA); }

vop_ScriptSclOp::vop_ScriptSclOp(const vop_ScriptSclOp& opA) : ert_RefCounted(), ets_ScalarOperator(opA) {
  operator=(opA);
}

ebs_Object& vop_ScriptSclOp::operator=(const ebs_Object& objectA) {
  if (objectA.isA(ebs_basicClassId(ebs_CID_StringObj))) {
    if (const ebs_StringObj* text = dynamic_cast<const ebs_StringObj*>(&objectA)) {
      if (holdsZero(text->value)) {
        throw ert_Error("ebs_Object& vop_ScriptSclOp::operator=( const ebs_Object& objectA ):\nthe boxed text '%s' "
                        "holds a zero byte",
                        text->value.cStr());
      }
      stringE = text->value;
      return *this;
    }
  }
  return operator=(vop_internal::checkedSource<vop_ScriptSclOp>(
      objectA, vop_CID_ScriptSclOp, "ebs_Object& vop_ScriptSclOp::operator=( const ebs_Object& objectA )"));
}

ets_ScalarOperator& vop_ScriptSclOp::operator=(const ets_ScalarOperator& opA) {
  operator=(static_cast<const ebs_Object&>(opA));
  return *this;
}

vop_ScriptSclOp& vop_ScriptSclOp::operator=(const vop_ScriptSclOp& opA) {
  if (this == &opA) return *this;
  ets_ScalarOperator::operator=(static_cast<const ets_ScalarOperator&>(opA));
  stringE = opA.stringE;
  return *this;
}

const ebs_ClassId& vop_ScriptSclOp::classId() const { return vop_classIdOf(vop_CID_ScriptSclOp); }

esm_OutStream& vop_ScriptSclOp::write(esm_OutStream& outA) const {
  static const char* const kSignature = "esm_OutStream& vop_ScriptSclOp::write( esm_OutStream& outA ) const";
  writeHead(*this, outA, kVersion);
  if (!isText(outA)) return ebs_writeStoredString(outA, stringE, kSignature);
  outA.write("{");
  outA.newLine();
  outA.indent();
  outA.write("string = ");
  ebs_writeStoredString(outA, stringE, kSignature);
  outA.newLine();
  outA.unindent();
  outA.write("}");
  outA.newLine();
  return outA;
}

esm_InStream& vop_ScriptSclOp::read(esm_InStream& inA) {
  readHead(*this, inA, kVersion);
  ebs_String text;
  if (!isText(inA)) {
    inA >> text;
    stringE = text;
    return inA;
  }
  inA.expect("{");
  if (inA.match("string")) {
    inA.expect("=");
    inA >> text;
    if (holdsZero(text)) inA.parseError("%s:\nthe script holds a zero byte", kReadSig);
    inA.expect("}");
    stringE = text;
    return inA;
  }
  // The unquoted form: everything up to "}", without blanks and comments.
  for (;;) {
    if (inA.eof()) {
      inA.parseError("%s:\nend of data before '}'", kReadSig);
    }
    char c = static_cast<char>(inA.get());
    if (c == '}') break;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    if (c == '#') {
      while (!inA.eof() && inA.get() != '\n') {
      }
      continue;
    }
    if (c == 0 && !inA.eof()) inA.parseError("%s:\nthe script holds a zero byte", kReadSig);
    text += c;
  }
  stringE = text;
  return inA;
}

float vop_ScriptSclOp::map(float valA) const {
  const char* s = stringE.cStr();
  if (s == nullptr) s = "";
  const char* rest = s;
  double value = parseHigh(&rest, static_cast<double>(valA));
  if (*rest != 0) {
    throw ert_Error("%s:\nPremature completion of expression '%s' at '%s'.\nPossibly a closing bracket is missing.",
                    "float vop_ScriptSclOp::map( float valA ) const", s, rest);
  }
  return static_cast<float>(value);
}

double vop_ScriptSclOp::parseHigh(const char** sA, double xA) {
  skipBlanks(sA);
  double value = parseLow(sA, xA);
  for (;;) {
    char c = **sA;
    if (c == '+') {
      ++*sA;
      value += parseLow(sA, xA);
    } else if (c == '-') {
      ++*sA;
      value -= parseLow(sA, xA);
    } else if (c == 0 || c == ')' || c == ',') {
      return value;
    } else {
      throw ert_Error("%s:\ninvalid termination at position '%s'", kHighSig, *sA);
    }
  }
}

double vop_ScriptSclOp::parseLow(const char** sA, double xA) {
  skipBlanks(sA);
  DepthGuard depth(*sA);
  double value;
  char c = **sA;
  if (c == 'x') {
    ++*sA;
    value = xA;
  } else if (isDigit(c)) {
    value = parseNumber(sA);
  } else if (c == '-') {
    ++*sA;
    value = -parseLow(sA, xA);
  } else if (c == '+') {
    ++*sA;
    value = parseLow(sA, xA);
  } else if (c == '(') {
    value = parseBlock(sA, xA);
  } else if (c != 0 && strchr("acelmpstP", c) != nullptr) {
    value = parseName(sA, xA);
  } else {
    parseError(*sA);  // also the end of the text, where an operand is due
  }
  skipBlanks(sA);
  if (**sA == '*') {
    ++*sA;
    value = value * parseLow(sA, xA);
  } else if (**sA == '/') {
    ++*sA;
    value = value / parseLow(sA, xA);
  }
  return value;
}

double vop_ScriptSclOp::parseBlock(const char** sA, double xA) {
  skipBlanks(sA);
  if (**sA != '(') throw ert_Error("%s:\nparse error at position '%s'\n'(' expected\n", kBlockSig, *sA);
  ++*sA;
  double value = parseHigh(sA, xA);
  if (**sA != ')') throw ert_Error("%s:\nparse error at position '%s'\n')' expected\n", kBlockSig, *sA);
  ++*sA;
  return value;
}

ets_DoubleVec vop_ScriptSclOp::parseVec(const char** sA, double xA) {
  skipBlanks(sA);
  if (**sA != '(') throw ert_Error("%s:\nparse error at position '%s'\n'(' expected\n", kVecSig, *sA);
  ++*sA;
  ets_DoubleVec values;
  values.append(parseHigh(sA, xA));
  while (**sA == ',') {
    ++*sA;
    values.append(parseHigh(sA, xA));
  }
  if (**sA != ')') throw ert_Error("%s:\nparse error at position '%s'\n')' expected\n", kVecSig, *sA);
  ++*sA;
  return values;
}
