// ets_FloatRectObj, the object form of a float rectangle for containers
// that keep their items as objects: one ets_FloatRect held by value, stored
// under both class tags, no version. Its assignment accepts its own class
// only; ets_FloatRect's object assignment accepts this class in turn.
// ets_FloatRectObjPtr holds objects of this class family only.
#ifndef KERNEL_COMMON_SRC_TENSOR_RECTOBJ_H_
#define KERNEL_COMMON_SRC_TENSOR_RECTOBJ_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/objectptr.h"
#include "Kernel/common/src/Tensor/floatvecarr.h"
#include "Kernel/common/src/Tensor/rect.h"

class ets_FloatRectObj : public ebs_Object {
 public:
  ets_FloatRectObj() {}
  ets_FloatRectObj(const ets_FloatRectObj& objA) : ert_RefCounted(), ebs_Object(objA), rect(objA.rect) {}
  ~ets_FloatRectObj() override {}

  ets_FloatRectObj& operator=(const ets_FloatRectObj& objA) {
    rect = objA.rect;
    return *this;
  }
  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  ets_FloatRect rect;
};

typedef ebs_TypedObjectPtr<ets_FloatRectObj, ets_CID_FloatRectObj, ets_tensorClassAt> ets_FloatRectObjPtr;

#endif  // KERNEL_COMMON_SRC_TENSOR_RECTOBJ_H_
