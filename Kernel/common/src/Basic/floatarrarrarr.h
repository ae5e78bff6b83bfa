// ebs_FloatArrArrArr: an array of ebs_FloatArrArr held by value (class 9),
// an ert_TmplArr<ebs_FloatArrArr> first and an ebs_Object second; the same
// rules as the float array array one level up. ebs_FloatArrArrArrPtr::load
// installs a new array only when it was read whole.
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

typedef ebs_TypedObjectPtr<ebs_FloatArrArrArr, ebs_CID_FloatArrArrArr> ebs_FloatArrArrArrPtr;

#endif  // KERNEL_COMMON_SRC_BASIC_FLOATARRARRARR_H_
