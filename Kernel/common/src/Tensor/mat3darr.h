// ets_Float3DMatArr, the growable array of 3x3 float matrices (the pose
// estimation keeps its rotations in it): matrices by value in the
// ert_TmplArr block, sized by its rule (a reallocation keeps no contents).
// Stored without version: text "size = n" and one matrix a line, binary the
// count and the matrices' raw forms. A negative or impossible stored count is
// refused before anything is allocated. The virtual equality compares class
// numbers; operator==( array ) the matrices within their tolerance.
#ifndef KERNEL_COMMON_SRC_TENSOR_MAT3DARR_H_
#define KERNEL_COMMON_SRC_TENSOR_MAT3DARR_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/tmplarr.h"
#include "Kernel/common/src/Tensor/mat3d.h"

class ets_Float3DMatArr : public ert_TmplArr<ets_Float3DMat>, public ebs_Object {
 public:
  typedef ert_TmplArr<ets_Float3DMat> Arr;

  ets_Float3DMatArr() {}
  ets_Float3DMatArr(const ets_Float3DMatArr& arrA) : ert_RefCounted(), Arr(), ebs_Object() { Arr::operator=(arrA); }
  explicit ets_Float3DMatArr(const ebs_Object& objectA) { operator=(objectA); }
  ~ets_Float3DMatArr() override {}

  ets_Float3DMatArr& operator=(const ets_Float3DMatArr& arrA) {
    Arr::operator=(arrA);
    return *this;
  }
  // Accepts the own class (and derived ones) only.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  using ebs_Object::operator==;
  bool operator==(const ets_Float3DMatArr& arrA) const;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  // Keeps fitMemory.
  void free() override { Arr::free(); }
};

#endif  // KERNEL_COMMON_SRC_TENSOR_MAT3DARR_H_
