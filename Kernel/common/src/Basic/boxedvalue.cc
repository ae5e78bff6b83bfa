#include "Kernel/common/src/Basic/boxedvalue_internal.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boolobj.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/stringobj.h"

namespace {

template <class Int, class Real>
Int truncated(Real valueA, Int lowA, Int highA) {
  if (valueA != valueA) return 0;
  if (valueA <= static_cast<Real>(lowA)) return lowA;
  if (valueA >= static_cast<Real>(highA)) return highA;
  return static_cast<Int>(valueA);
}

bool is(const ebs_Object& objectA, int32 numberA) { return objectA.isA(ebs_basicClassId(numberA)); }

[[noreturn]] void cannot(const ebs_Object& objectA, const char* sigA, const char* typeA) {
  throw ert_Error("%s:\ncannot convert '%s' to %s", sigA, objectA.classId().name, typeA);
}

const int32 kInt32Min = -2147483647 - 1;
const int32 kInt32Max = 2147483647;
const int64 kInt64Min = -9223372036854775807LL - 1;
const int64 kInt64Max = 9223372036854775807LL;

const char* textOf(const ebs_Object& objectA) { return static_cast<const ebs_StringObj&>(objectA).value.cStr(); }

// Leading blanks, a sign and decimal digits up to the first other character;
// beyond the int32 range the nearest limit.
int32 decimalOf(const ebs_Object& objectA) {
  long long v = strtoll(textOf(objectA), nullptr, 10);
  return v < kInt32Min ? kInt32Min : (v > kInt32Max ? kInt32Max : static_cast<int32>(v));
}

// A leading floating-point number. One too large for a double (1e400) is
// refused as not convertible: read, it gave an infinity for a finite text.
double realOf(const ebs_Object& objectA, const char* sigA, const char* typeA) {
  const char* text = textOf(objectA);
  errno = 0;
  double value = strtod(text, nullptr);
  if (errno == ERANGE && std::isinf(value)) cannot(objectA, sigA, typeA);
  return value;
}

// A finite double beyond the float range is refused as not convertible:
// rounded, it gave an infinity.
float narrowed(double valueA, const ebs_Object& objectA, const char* sigA) {
  float value = static_cast<float>(valueA);
  if (std::isinf(value) && !std::isinf(valueA)) cannot(objectA, sigA, "float");
  return value;
}

}  // namespace

int32 ebs_boxedToInt32(const ebs_Object& objectA, const char* sigA) {
  if (is(objectA, ebs_CID_IntObj)) return static_cast<const ebs_IntObj&>(objectA).value;
  if (is(objectA, ebs_CID_Int64Obj)) {
    return static_cast<int32>(static_cast<uint32>(static_cast<const ebs_Int64Obj&>(objectA).value));
  }
  if (is(objectA, ebs_CID_FloatObj)) return truncated(static_cast<const ebs_FloatObj&>(objectA).value, kInt32Min, kInt32Max);
  if (is(objectA, ebs_CID_DoubleObj)) return truncated(static_cast<const ebs_DoubleObj&>(objectA).value, kInt32Min, kInt32Max);
  if (is(objectA, ebs_CID_StringObj)) return decimalOf(objectA);
  cannot(objectA, sigA, "int32");
}

int64 ebs_boxedToInt64(const ebs_Object& objectA, const char* sigA) {
  if (is(objectA, ebs_CID_Int64Obj)) return static_cast<const ebs_Int64Obj&>(objectA).value;
  if (is(objectA, ebs_CID_IntObj)) return static_cast<const ebs_IntObj&>(objectA).value;
  if (is(objectA, ebs_CID_FloatObj)) return truncated(static_cast<const ebs_FloatObj&>(objectA).value, kInt64Min, kInt64Max);
  if (is(objectA, ebs_CID_DoubleObj)) return truncated(static_cast<const ebs_DoubleObj&>(objectA).value, kInt64Min, kInt64Max);
  cannot(objectA, sigA, "int64");
}

float ebs_boxedToFloat(const ebs_Object& objectA, const char* sigA) {
  if (is(objectA, ebs_CID_FloatObj)) return static_cast<const ebs_FloatObj&>(objectA).value;
  if (is(objectA, ebs_CID_DoubleObj)) return narrowed(static_cast<const ebs_DoubleObj&>(objectA).value, objectA, sigA);
  if (is(objectA, ebs_CID_IntObj)) return static_cast<float>(static_cast<const ebs_IntObj&>(objectA).value);
  if (is(objectA, ebs_CID_Int64Obj)) return static_cast<float>(static_cast<const ebs_Int64Obj&>(objectA).value);
  if (is(objectA, ebs_CID_StringObj)) return narrowed(realOf(objectA, sigA, "float"), objectA, sigA);
  cannot(objectA, sigA, "float");
}

double ebs_boxedToDouble(const ebs_Object& objectA, const char* sigA) {
  if (is(objectA, ebs_CID_DoubleObj)) return static_cast<const ebs_DoubleObj&>(objectA).value;
  if (is(objectA, ebs_CID_FloatObj)) return static_cast<const ebs_FloatObj&>(objectA).value;
  if (is(objectA, ebs_CID_IntObj)) return static_cast<const ebs_IntObj&>(objectA).value;
  if (is(objectA, ebs_CID_Int64Obj)) return static_cast<double>(static_cast<const ebs_Int64Obj&>(objectA).value);
  if (is(objectA, ebs_CID_StringObj)) return realOf(objectA, sigA, "double");
  cannot(objectA, sigA, "double");
}

bool ebs_boxedToBool(const ebs_Object& objectA, const char* sigA) {
  if (is(objectA, ebs_CID_BoolObj)) return static_cast<const ebs_BoolObj&>(objectA).value;
  if (is(objectA, ebs_CID_Int64Obj)) return static_cast<const ebs_Int64Obj&>(objectA).value != 0;
  if (is(objectA, ebs_CID_IntObj)) return static_cast<const ebs_IntObj&>(objectA).value != 0;
  cannot(objectA, sigA, "bool");
}

const ebs_String& ebs_boxedToString(const ebs_Object& objectA, const char* sigA) {
  if (is(objectA, ebs_CID_StringObj)) return static_cast<const ebs_StringObj&>(objectA).value;
  cannot(objectA, sigA, "const ebs_String&");
}
