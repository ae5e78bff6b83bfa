// ebs_FloatArrArr: an array of float arrays held by value (class 8), an
// ert_TmplArr<ebs_FloatArr> first and an ebs_Object second. Copies are deep.
// Growing beyond the block empties every inner array; shrinking keeps them.
// Every inner array is stored as a whole object; the nesting of stored arrays
// is bounded, and stream counts are checked before anything is allocated.
#ifndef KERNEL_COMMON_SRC_BASIC_FLOATARRARR_H_
#define KERNEL_COMMON_SRC_BASIC_FLOATARRARR_H_

#include "Kernel/common/src/Basic/floatarr.h"

class ebs_FloatArrArr : public ert_TmplArr<ebs_FloatArr>, public ebs_Object {
 public:
  ebs_FloatArrArr() {}
  ebs_FloatArrArr(const ebs_FloatArrArr& arrA);
  explicit ebs_FloatArrArr(const ebs_Object& objectA);
  ~ebs_FloatArrArr() override;

  ebs_FloatArrArr& operator=(const ert_TmplArr<ebs_FloatArr>& arrA);
  ebs_FloatArrArr& operator=(const ebs_FloatArrArr& arrA) {
    return operator=(static_cast<const ert_TmplArr<ebs_FloatArr>&>(arrA));
  }
  ebs_Object& operator=(const ebs_Object& objectA) override;
  using ebs_Object::operator==;
  bool operator==(const ebs_FloatArrArr& arrA) const;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  using ert_TmplArr<ebs_FloatArr>::size;
};

#endif  // KERNEL_COMMON_SRC_BASIC_FLOATARRARR_H_
