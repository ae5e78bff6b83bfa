// ebs_BoolObj: one bool as a library object (class 29), false when created by
// class id. Stored as the class tag and "true"/"false" (text) or one byte
// (binary; any non-zero byte is true). Equal only to a boxed bool of the
// very same class holding the same value.
#ifndef KERNEL_COMMON_SRC_BASIC_BOOLOBJ_H_
#define KERNEL_COMMON_SRC_BASIC_BOOLOBJ_H_

#include "Kernel/common/src/Basic/object.h"

class ebs_BoolObj : public ebs_Object {
 public:
  ebs_BoolObj() : value(false) {}
  ebs_BoolObj(bool valueA) : value(valueA) {}
  ebs_BoolObj(const ebs_BoolObj& objA) : ert_RefCounted(), ebs_Object(), value(objA.value) {}
  ~ebs_BoolObj() override {}

  ebs_BoolObj& operator=(const ebs_BoolObj& objA) {
    value = objA.value;
    return *this;
  }
  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  // ptrA holds a new boxed bool, which then reads itself from the stream or
  // file; a failed read leaves it as far as it was read (a file that does
  // not open leaves ptrA as it was).
  static esm_InStream& load(ebs_ObjectPtr& ptrA, esm_InStream& inA);
  static void load(ebs_ObjectPtr& ptrA, const char* fileA);

  bool value;
};

#endif  // KERNEL_COMMON_SRC_BASIC_BOOLOBJ_H_
