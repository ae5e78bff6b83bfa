// ebs_BoolArr: growable array of flags (one byte each), a library object of
// class 2. The virtual equality compares class ids; operator==( const
// ebs_BoolArr& ) the flags. Text elements "true"/"false" (also TRUE, FALSE,
// 1, 0 on reading); binary one byte each, where any non-zero byte reads as
// true. Counts and blocks from a stream are checked before use.
#ifndef KERNEL_COMMON_SRC_BASIC_BOOLARR_H_
#define KERNEL_COMMON_SRC_BASIC_BOOLARR_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/tmplarr.h"

class ebs_BoolArr : public ert_TmplArr<bool>, public ebs_Object {
 public:
  typedef ert_TmplArr<bool> Arr;

  ebs_BoolArr() {}
  // Elements are left for the caller to fill.
  explicit ebs_BoolArr(int32 sizeA) { Arr::size(sizeA); }
  ebs_BoolArr(const ebs_BoolArr& arrA) : ert_RefCounted(), Arr(arrA), ebs_Object() {}
  explicit ebs_BoolArr(const ebs_Object& objectA) { operator=(objectA); }
  ~ebs_BoolArr() override {}

  using Arr::operator=;
  using Arr::size;
  using ebs_Object::operator==;
  ebs_BoolArr& operator=(const ebs_BoolArr& arrA) {
    Arr::operator=(arrA);
    return *this;
  }
  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_BoolArr& arrA) const;

  int32 count(bool valueA) const;
  void fill(bool valueA);
  // Grows by doubling, or to exactly one more element under fitMemory.
  ebs_BoolArr& append(bool valueA);
  ebs_BoolArr& append(const ebs_BoolArr& arrA);

  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override { Arr::free(); }
};

#endif  // KERNEL_COMMON_SRC_BASIC_BOOLARR_H_
