// ets_DoubleVecArr, an array of double vectors held by value in one
// ert_TmplArr block (sized by its rule: a reallocation keeps no vectors),
// the row store of ets_DoubleMat; and ets_DoubleVecArrPtr, a counted pointer
// that admits only such arrays. The vectors need not be of one size. Stored
// with version 1.00 and one vector a line; a newer version, a negative or
// impossible count and nesting beyond the stream's bound are refused before
// anything is allocated. Indices of select and subArr outside the source
// raise before any change.
#ifndef KERNEL_COMMON_SRC_TENSOR_DOUBLEVECARR_H_
#define KERNEL_COMMON_SRC_TENSOR_DOUBLEVECARR_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Tensor/doublevec.h"

class ets_DoubleVecArr : public ebs_Object, public ert_TmplArr<ets_DoubleVec> {
 public:
  typedef ert_TmplArr<ets_DoubleVec> Arr;

  ets_DoubleVecArr() {}
  explicit ets_DoubleVecArr(int32 sizeA) { Arr::size(sizeA); }
  ets_DoubleVecArr(const ets_DoubleVecArr& arrA);
  explicit ets_DoubleVecArr(const ebs_Object& objectA);
  ~ets_DoubleVecArr() override;

  ets_DoubleVecArr& operator=(const ets_DoubleVecArr& arrA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ets_DoubleVecArr& arrA) const;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  using Arr::size;

  // Element-wise sums under ets_DoubleVec's rules (an empty vector adds
  // nothing, unequal non-empty sizes raise).
  ets_DoubleVec sum() const;
  ets_DoubleVec diffSum(const ets_DoubleVec& vecA) const;
  double sqrDistSum(const ets_DoubleVec& vecA) const;

  ets_DoubleVecArr& subArr(const ets_DoubleVecArr& arrA, int32 positionA, int32 lengthA);
  ets_DoubleVecArr& select(const ets_DoubleVecArr& arrA, const ebs_IntArr& indexArrA);

 protected:
  // The stored body behind tag and version: "size = n (", one vector a
  // line, " )"; also the untagged body the double matrix accepts.
  void writeBody(esm_OutStream& outA) const;
  void readBody(esm_InStream& inA, const char* sigA);
};

class ets_DoubleVecArrPtr : public ebs_ObjectPtr {
 public:
  ets_DoubleVecArrPtr() {}
  ets_DoubleVecArrPtr(const ets_DoubleVecArrPtr& ptrA) : ebs_ObjectPtr(ptrA) {}
  ~ets_DoubleVecArrPtr() override {}

  ets_DoubleVecArrPtr& operator=(const ets_DoubleVecArrPtr& ptrA) {
    take(ptrA.get());
    return *this;
  }
  // Refuses (pointer unchanged) an object that is no double vector array.
  ets_DoubleVecArrPtr& operator=(const ebs_ObjectPtr& objectPtrA);

  // A new empty array is held first and then read: a failed read leaves
  // the pointer on what was read of it.
  ets_DoubleVecArrPtr& load(esm_InStream& inA);
  ets_DoubleVecArrPtr& load(const char* fileA);

  ets_DoubleVecArr* get() const { return static_cast<ets_DoubleVecArr*>(ebs_ObjectPtr::get()); }
  ets_DoubleVecArr* operator->() const { return get(); }
  ets_DoubleVecArr& operator*() const { return *get(); }

 protected:
  // Refuses a foreign object on every way in, the base's too.
  void admit(ebs_Object& objectA) const override;
};

#endif  // KERNEL_COMMON_SRC_TENSOR_DOUBLEVECARR_H_
