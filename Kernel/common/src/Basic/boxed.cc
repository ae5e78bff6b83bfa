/*
 * Implements the four boxed number classes and the saturating conversions between them. One macro
 * generates what the classes share, including a throwing refuse function for each; the assignments
 * below it are written out because the accepted source classes differ. Reading into a pointer
 * first puts a new object there and then lets that object read itself.
 */
#include "Kernel/common/src/Basic/boxed.h"

#include <cmath>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/fstream.h"

// NaN is tested first because it fails both range comparisons and would reach the cast, where the
// result is undefined. 2147483648.0f is exact, whereas INT32_MAX has no float of its own; the
// largest float below the limit is 2147483520, which the cast can hold.
int32 ebs_truncToInt32(float valueA) {
  if (std::isnan(valueA)) return 0;
  if (valueA >= 2147483648.0f) return INT32_MAX;
  if (valueA <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32>(valueA);
}

// A double can hold fractions next to the limits, so the lower bound is one further out than in
// the float form: -2147483648.5 passes the test and truncates to -2147483648, which still fits.
int32 ebs_truncToInt32(double valueA) {
  if (std::isnan(valueA)) return 0;
  if (valueA >= 2147483648.0) return INT32_MAX;
  if (valueA <= -2147483649.0) return INT32_MIN;
  return static_cast<int32>(valueA);
}

// The limits are plus and minus 2 to the 63rd, both exact as floats. An input of 1e20f yields
// INT64_MAX, and -1e20f yields INT64_MIN.
int64 ebs_truncToInt64(float valueA) {
  if (std::isnan(valueA)) return 0;
  if (valueA >= 9223372036854775808.0f) return INT64_MAX;
  if (valueA <= -9223372036854775808.0f) return INT64_MIN;
  return static_cast<int64>(valueA);
}

namespace {

// The stream may read the block of the object the pointer held (a byte array
// of the stored form): that object is kept until the read is done. Released
// first, it was freed under the stream still reading it.
template <class Boxed>
esm_InStream& readNewBoxed(ebs_ObjectPtr& ptrA, esm_InStream& inA) {
  const ebs_ObjectPtr held(ptrA);
  // The new object is in ptrA before the read begins, so a read that throws leaves the new,
  // perhaps partly read object there and not the old one.
  ptrA.adopt(new Boxed());
  return ptrA->read(inA);
}

template <class Boxed>
void loadNewBoxed(ebs_ObjectPtr& ptrA, const char* fileA) {
  // The stream is built before ptrA is touched: if opening the file throws, the pointer keeps its
  // old object.
  esm_InFStream in(ert_String(fileA), esm_IO_DETECT);
  readNewBoxed<Boxed>(ptrA, in);
}

}  // namespace

// One definition per class of the family; each differs only in its value's
// type, its class number and its own error text.
#define EBS_BOXED_COMMON(Class, Number)                                                              \
  const ebs_ClassId& Class::classId() const { return ebs_basicClassId(Number); }                     \
  bool Class::operator==(const ebs_Object& objectA) const {                                          \
    if (objectA.classId().number != classId().number) return false;                                  \
    return value == static_cast<const Class&>(objectA).value;                                        \
  }                                                                                                  \
  esm_OutStream& Class::write(esm_OutStream& outA) const {                                           \
    ebs_Object::write(outA);                                                                         \
    outA.write(value);                                                                               \
    if (outA.ioType() == esm_IO_ASCII) outA.put(' ');                                                \
    return outA;                                                                                     \
  }                                                                                                  \
  esm_InStream& Class::read(esm_InStream& inA) {                                                     \
    ebs_Object::read(inA);                                                                           \
    inA.read(value);                                                                                 \
    return inA;                                                                                      \
  }                                                                                                  \
  esm_InStream& Class::readNew(ebs_ObjectPtr& ptrA, esm_InStream& inA) {                             \
    return readNewBoxed<Class>(ptrA, inA);                                                           \
  }                                                                                                  \
  void Class::loadNew(ebs_ObjectPtr& ptrA, const char* fileA) { loadNewBoxed<Class>(ptrA, fileA); }  \
  [[noreturn]] static void Class##_refuse(const ebs_Object& objectA) {                               \
    throw ert_Error("ebs_Object& " #Class "::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into '%s&'", \
                    objectA.classId().name, #Class);                                                  \
  }

// These lines must stay above the assignment operators, which call the refuse functions generated
// here. The generated equality wants the same class number, so a boxed int 3 differs from a boxed
// int64 3. In text the blank after the value keeps it apart from whatever is written next.
EBS_BOXED_COMMON(ebs_IntObj, ebs_CID_IntObj)
EBS_BOXED_COMMON(ebs_FloatObj, ebs_CID_FloatObj)
EBS_BOXED_COMMON(ebs_DoubleObj, ebs_CID_DoubleObj)
EBS_BOXED_COMMON(ebs_Int64Obj, ebs_CID_Int64Obj)

#undef EBS_BOXED_COMMON

ebs_IntObj::ebs_IntObj(const ebs_FloatObj& objA) : value(ebs_truncToInt32(objA.value)) {}

// Truncates toward zero: 3.9 becomes 3 and -3.9 becomes -3.
ebs_IntObj& ebs_IntObj::operator=(const ebs_FloatObj& objA) {
  value = ebs_truncToInt32(objA.value);
  return *this;
}

ebs_Object& ebs_IntObj::operator=(const ebs_Object& objectA) {
  // isA also lets derived classes through, unlike the equality. The refuse function does not
  // return, so the cast below sees only accepted objects.
  if (!objectA.classId().isA(classId())) ebs_IntObj_refuse(objectA);
  value = static_cast<const ebs_IntObj&>(objectA).value;
  return *this;
}

// A boxed int that arrives as a plain ebs_Object is refused here; the conversion from int is
// chosen only when the static type is ebs_IntObj.
ebs_Object& ebs_FloatObj::operator=(const ebs_Object& objectA) {
  if (!objectA.classId().isA(classId())) ebs_FloatObj_refuse(objectA);
  value = static_cast<const ebs_FloatObj&>(objectA).value;
  return *this;
}

ebs_Object& ebs_DoubleObj::operator=(const ebs_Object& objectA) {
  if (!objectA.classId().isA(classId())) ebs_DoubleObj_refuse(objectA);
  value = static_cast<const ebs_DoubleObj&>(objectA).value;
  return *this;
}

ebs_Int64Obj::ebs_Int64Obj(const ebs_FloatObj& objA) : value(ebs_truncToInt64(objA.value)) {}

ebs_Int64Obj& ebs_Int64Obj::operator=(const ebs_FloatObj& objA) {
  value = ebs_truncToInt64(objA.value);
  return *this;
}

// Tries its own class, then int, which widens without loss, then float, which truncates and
// saturates. A boxed double matches none of the three and is refused. Each cast must follow its
// own isA test, since the value lies in a different type each time.
ebs_Object& ebs_Int64Obj::operator=(const ebs_Object& objectA) {
  const ebs_ClassId& cid = objectA.classId();
  if (cid.isA(classId())) {
    value = static_cast<const ebs_Int64Obj&>(objectA).value;
  } else if (cid.isA(ebs_basicClassId(ebs_CID_IntObj))) {
    value = static_cast<const ebs_IntObj&>(objectA).value;
  } else if (cid.isA(ebs_basicClassId(ebs_CID_FloatObj))) {
    value = ebs_truncToInt64(static_cast<const ebs_FloatObj&>(objectA).value);
  } else {
    ebs_Int64Obj_refuse(objectA);
  }
  return *this;
}
