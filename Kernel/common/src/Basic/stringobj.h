// ebs_StringObj: one string as a library object (class 27), empty when
// created by class id. Stored as the class tag and the string (quoted in
// text, zero-terminated in binary); a string the form cannot carry is
// refused at write. Equal only to a boxed string of the same class and text.
#ifndef KERNEL_COMMON_SRC_BASIC_STRINGOBJ_H_
#define KERNEL_COMMON_SRC_BASIC_STRINGOBJ_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/string.h"

class ebs_StringObj : public ebs_Object {
 public:
  ebs_StringObj() {}
  ebs_StringObj(const ebs_String& valueA) : value(valueA) {}
  ebs_StringObj(const ebs_StringObj& objA) : ert_RefCounted(), ebs_Object(), value(objA.value) {}
  ~ebs_StringObj() override {}

  ebs_StringObj& operator=(const ebs_StringObj& objA) {
    value = objA.value;
    return *this;
  }
  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override { value = ""; }

  // ptrA holds a new boxed string, which then reads itself from the stream or
  // file; a failed read leaves it as far as it was read (a file that does
  // not open leaves ptrA as it was).
  static esm_InStream& load(ebs_ObjectPtr& ptrA, esm_InStream& inA);
  static void load(ebs_ObjectPtr& ptrA, const char* fileA);

  ebs_String value;
};

#endif  // KERNEL_COMMON_SRC_BASIC_STRINGOBJ_H_
