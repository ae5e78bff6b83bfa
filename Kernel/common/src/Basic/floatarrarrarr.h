// ebs_FloatArrArrArr: an array of ebs_FloatArrArr held by value (class 9),
// an ert_TmplArr<ebs_FloatArrArr> first and an ebs_Object second; the same
// rules as the float array array one level up. ebs_FloatArrArrArrPtr::load
// gives the pointer a new array and then reads it, so a read that fails part
// way leaves the pointer holding the new, partly read array.
#ifndef KERNEL_COMMON_SRC_BASIC_FLOATARRARRARR_H_
#define KERNEL_COMMON_SRC_BASIC_FLOATARRARRARR_H_

#include "Kernel/common/src/Basic/floatarrarr.h"
#include "Kernel/common/src/Basic/objectptr.h"

class ebs_FloatArrArrArr : public ert_TmplArr<ebs_FloatArrArr>, public ebs_Object {
 public:
  ebs_FloatArrArrArr() {}
  ebs_FloatArrArrArr(const ebs_FloatArrArrArr& arrA);
  explicit ebs_FloatArrArrArr(const ebs_Object& objectA);
  ~ebs_FloatArrArrArr() override;

  ebs_FloatArrArrArr& operator=(const ert_TmplArr<ebs_FloatArrArr>& arrA);
  ebs_FloatArrArrArr& operator=(const ebs_FloatArrArrArr& arrA) {
    return operator=(static_cast<const ert_TmplArr<ebs_FloatArrArr>&>(arrA));
  }
  ebs_Object& operator=(const ebs_Object& objectA) override;
  using ebs_Object::operator==;
  bool operator==(const ebs_FloatArrArrArr& arrA) const;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  using ert_TmplArr<ebs_FloatArrArr>::size;
};

class ebs_FloatArrArrArrPtr : public ebs_TypedObjectPtr<ebs_FloatArrArrArr, ebs_CID_FloatArrArrArr> {
 public:
  typedef ebs_TypedObjectPtr<ebs_FloatArrArrArr, ebs_CID_FloatArrArrArr> Base;
  ebs_FloatArrArrArrPtr() {}
  ebs_FloatArrArrArrPtr(const ebs_FloatArrArrArrPtr& ptrA) : Base(ptrA) {}
  explicit ebs_FloatArrArrArrPtr(const ebs_ObjectPtr& ptrA) : Base(ptrA) {}
  ~ebs_FloatArrArrArrPtr() override {}

  ebs_FloatArrArrArrPtr& operator=(const ebs_FloatArrArrArrPtr& ptrA) {
    Base::operator=(ptrA);
    return *this;
  }
  ebs_FloatArrArrArrPtr& operator=(const ebs_ObjectPtr& ptrA) {
    Base::operator=(ptrA);
    return *this;
  }

  // A new empty array replaces the one held (released), then reads itself
  // from inA; returns inA.
  esm_InStream& load(esm_InStream& inA);
  // The file as named, its form detected; a file that cannot be opened
  // leaves the pointer as it was.
  void load(const char* fileA);
};

#endif  // KERNEL_COMMON_SRC_BASIC_FLOATARRARRARR_H_
