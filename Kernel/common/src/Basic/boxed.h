// Boxed values: one number as an ebs_Object, for lists, carriers and module
// commands. Stored as the class tag and the value (plus a blank in text); no
// version, no label. Assignment from an ebs_Object accepts its own class
// family only (ebs_Int64Obj also takes ebs_IntObj and ebs_FloatObj).
#ifndef KERNEL_COMMON_SRC_BASIC_BOXED_H_
#define KERNEL_COMMON_SRC_BASIC_BOXED_H_

#include "Kernel/common/src/Basic/object.h"

// ebs_IntObj names ebs_FloatObj before that class is complete, so its conversions from float can
// only be declared here and have their bodies in the source file.
class ebs_FloatObj;
class ebs_IntObj;

// Boxed int32, class 26. It converts from a boxed float by saturating truncation, never by
// wrapping around.
class ebs_IntObj : public ebs_Object {
 public:
  ebs_IntObj() : value(0) {}
  // Not explicit, so a plain number can be passed where a boxed one is expected; the constructors
  // that convert from another boxed class are explicit.
  ebs_IntObj(int32 valueA) : value(valueA) {}
  // Copies the value only. The reference counting base starts fresh, because the references held
  // on objA do not belong to the new object.
  ebs_IntObj(const ebs_IntObj& objA) : ert_RefCounted(), ebs_Object(), value(objA.value) {}
  explicit ebs_IntObj(const ebs_FloatObj& objA);
  ~ebs_IntObj() override {}

  ebs_IntObj& operator=(const ebs_IntObj& objA) {
    value = objA.value;
    return *this;
  }
  ebs_IntObj& operator=(const ebs_FloatObj& objA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  // Nothing to release, as the value lies inside the object; it keeps its value after the call.
  void free() override {}

  // Replaces what ptrA holds with a new object read from inA. The old object stays alive until the
  // read ends, because the stream may be reading from its memory.
  static esm_InStream& readNew(ebs_ObjectPtr& ptrA, esm_InStream& inA);
  static void loadNew(ebs_ObjectPtr& ptrA, const char* fileA);

  int32 value;
};

class ebs_FloatObj : public ebs_Object {
 public:
  ebs_FloatObj() : value(0) {}
  ebs_FloatObj(float valueA) : value(valueA) {}
  ebs_FloatObj(const ebs_FloatObj& objA) : ert_RefCounted(), ebs_Object(), value(objA.value) {}
  // Rounds when the int needs more than 24 bits: 16777217 becomes 16777216.0f. Boxing as a double
  // avoids this.
  explicit ebs_FloatObj(const ebs_IntObj& objA) : value(static_cast<float>(objA.value)) {}
  ~ebs_FloatObj() override {}

  ebs_FloatObj& operator=(const ebs_FloatObj& objA) {
    value = objA.value;
    return *this;
  }
  ebs_FloatObj& operator=(const ebs_IntObj& objA) {
    value = static_cast<float>(objA.value);
    return *this;
  }
  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  static esm_InStream& readNew(ebs_ObjectPtr& ptrA, esm_InStream& inA);
  static void loadNew(ebs_ObjectPtr& ptrA, const char* fileA);

  float value;
};

// Boxed double, class 31. Every int32 is exact as a double, so its conversions from ebs_IntObj
// lose nothing.
class ebs_DoubleObj : public ebs_Object {
 public:
  ebs_DoubleObj() : value(0) {}
  ebs_DoubleObj(double valueA) : value(valueA) {}
  ebs_DoubleObj(const ebs_DoubleObj& objA) : ert_RefCounted(), ebs_Object(), value(objA.value) {}
  explicit ebs_DoubleObj(const ebs_IntObj& objA) : value(objA.value) {}
  ~ebs_DoubleObj() override {}

  ebs_DoubleObj& operator=(const ebs_DoubleObj& objA) {
    value = objA.value;
    return *this;
  }
  ebs_DoubleObj& operator=(const ebs_IntObj& objA) {
    value = objA.value;
    return *this;
  }
  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  static esm_InStream& readNew(ebs_ObjectPtr& ptrA, esm_InStream& inA);
  static void loadNew(ebs_ObjectPtr& ptrA, const char* fileA);

  double value;
};

// Boxed int64, class 37. There is no overload for ebs_IntObj; assigning one goes through the
// ebs_Object overload, which recognises it by class id and widens it.
class ebs_Int64Obj : public ebs_Object {
 public:
  ebs_Int64Obj() : value(0) {}
  ebs_Int64Obj(int64 valueA) : value(valueA) {}
  ebs_Int64Obj(const ebs_Int64Obj& objA) : ert_RefCounted(), ebs_Object(), value(objA.value) {}
  explicit ebs_Int64Obj(const ebs_FloatObj& objA);
  ~ebs_Int64Obj() override {}

  ebs_Int64Obj& operator=(const ebs_Int64Obj& objA) {
    value = objA.value;
    return *this;
  }
  ebs_Int64Obj& operator=(const ebs_FloatObj& objA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  static esm_InStream& readNew(ebs_ObjectPtr& ptrA, esm_InStream& inA);
  static void loadNew(ebs_ObjectPtr& ptrA, const char* fileA);

  int64 value;
};

// Float to integer as the boxed conversions do it: truncation toward zero;
// values outside the target range (and NaN) saturate instead of being
// undefined.
int32 ebs_truncToInt32(float valueA);
// Same rule for double, with the limits applied after truncation: 2147483647.5 gives 2147483647.
int32 ebs_truncToInt32(double valueA);
// The wider target keeps values that the int32 forms cut off: 3e9f gives 3000000000 here and
// 2147483647 there.
int64 ebs_truncToInt64(float valueA);

#endif  // KERNEL_COMMON_SRC_BASIC_BOXED_H_
