// vbf_BitParam: the outer and inner radius with which the scanners turn a
// grey image into the bit image the features rate (a pixel's bit is set when
// the mean of its inner window exceeds that of its outer one). Storage,
// comparison and the stored forms only; nothing checks the radii here, the
// scanners that use them do. Stored as version 1.01; version 1.00 held the
// outer radius alone under "radius =".
#ifndef KERNEL_COMMON_SRC_BITFEATURE_BITPARAM_H_
#define KERNEL_COMMON_SRC_BITFEATURE_BITPARAM_H_

#include "Kernel/common/src/Basic/object.h"

class vbf_BitParam : public ebs_Object {
 public:
  vbf_BitParam() {}
  vbf_BitParam(const vbf_BitParam& paramA) : ert_RefCounted(), ebs_Object() { operator=(paramA); }
  explicit vbf_BitParam(const ebs_Object& objectA) { operator=(objectA); }
  ~vbf_BitParam() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  virtual vbf_BitParam& operator=(const vbf_BitParam& paramA);

  int32 outerRadiusE = 1;
  int32 innerRadiusE = 0;
};

#endif  // KERNEL_COMMON_SRC_BITFEATURE_BITPARAM_H_
