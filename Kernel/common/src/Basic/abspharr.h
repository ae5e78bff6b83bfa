// ebs_AbsPhaseArr: growable array of polar values (float abs, 16-bit phase),
// a library object of class 1. The virtual equality compares class ids only;
// operator==( const ebs_AbsPhaseArr& ) compares contents within a relative
// abs tolerance of 1e-4 and 9 phase steps (an infinity or a NaN abs matches
// any abs, as in the float arrays). Stream forms carry no version; counts
// from a stream are checked before anything is allocated.
#ifndef KERNEL_COMMON_SRC_BASIC_ABSPHARR_H_
#define KERNEL_COMMON_SRC_BASIC_ABSPHARR_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/phase.h"
#include "Kernel/common/src/Basic/tmplarr.h"

class ebs_ComplexArr;

// The heap sorts order polar values by abs alone.
inline float ebs_sortKey(const ebs_AbsPhase& valueA) { return valueA.abs; }

class ebs_AbsPhaseArr : public ert_TmplArr<ebs_AbsPhase>, public ebs_Object {
 public:
  typedef ert_TmplArr<ebs_AbsPhase> Arr;

  ebs_AbsPhaseArr() {}
  // Elements are left for the caller to fill.
  explicit ebs_AbsPhaseArr(int32 sizeA) { Arr::size(sizeA); }
  ebs_AbsPhaseArr(const ebs_AbsPhaseArr& arrA) : ert_RefCounted(), Arr(arrA), ebs_Object() {}
  explicit ebs_AbsPhaseArr(const ebs_Object& objectA) { operator=(objectA); }
  explicit ebs_AbsPhaseArr(const ebs_ComplexArr& arrA) { import(arrA); }
  ~ebs_AbsPhaseArr() override {}

  using Arr::operator=;
  using Arr::size;
  using ebs_Object::operator==;
  ebs_AbsPhaseArr& operator=(const ebs_AbsPhaseArr& arrA) {
    Arr::operator=(arrA);
    return *this;
  }
  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_AbsPhaseArr& arrA) const;

  void fill(const ebs_AbsPhase& valueA);
  // abs: the magnitude in double, rounded to float; phase: the angle code.
  ebs_AbsPhaseArr& import(const ebs_ComplexArr& arrA);

  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override { Arr::free(); }
};

#endif  // KERNEL_COMMON_SRC_BASIC_ABSPHARR_H_
