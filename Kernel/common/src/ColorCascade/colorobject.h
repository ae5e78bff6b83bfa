// The members every value class of the colour-cascade library declares alike:
// the checked and typed copy constructors, the checked assignment from any
// object, equality by class only, classId and the stored form.
#ifndef KERNEL_COMMON_SRC_COLORCASCADE_COLOROBJECT_H_
#define KERNEL_COMMON_SRC_COLORCASCADE_COLOROBJECT_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/ColorCascade/colorcascadelib.h"

#define VCF_COMMON_DECLS(Class)                               \
  Class(const Class& otherA);                                 \
  explicit Class(const ebs_Object& objectA);                  \
  ebs_Object& operator=(const ebs_Object& objectA) override; \
  bool operator==(const ebs_Object& objectA) const override; \
  const ebs_ClassId& classId() const override;               \
  esm_OutStream& write(esm_OutStream& outA) const override;  \
  esm_InStream& read(esm_InStream& inA) override

#endif  // KERNEL_COMMON_SRC_COLORCASCADE_COLOROBJECT_H_
