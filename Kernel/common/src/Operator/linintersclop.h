// vop_LinInterpSclOp: a scalar operator through a table of sample points,
// linear between neighbours and holding the end values outside. The inputs
// must ascend (sort() orders a table that does not); two inputs of one value
// make a step. Both arrays always have one length: the two-array
// constructor and the readers refuse arrays of different lengths (and a
// negative count) with ert_Error and leave the operator as it was. map
// never raises: an empty table gives 0, NaN the first output. Const in use.
#ifndef KERNEL_COMMON_SRC_OPERATOR_LININTERPSCLOP_H_
#define KERNEL_COMMON_SRC_OPERATOR_LININTERPSCLOP_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Operator/opcommon.h"
#include "Kernel/common/src/Tensor/scalarmap.h"

class vop_LinInterpSclOp : public ets_ScalarOperator {
 public:
  vop_LinInterpSclOp() {}
  vop_LinInterpSclOp(const ebs_FloatArr& inArrA, const ebs_FloatArr& outArrA);
  VOP_COMMON_DECLARATIONS(vop_LinInterpSclOp, ets_ScalarOperator);
  ~vop_LinInterpSclOp() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  float map(float valA) const override;
  virtual vop_LinInterpSclOp& operator=(const vop_LinInterpSclOp& opA);

  // Orders the points by ascending input, outputs carried along.
  void sort();
  const ebs_FloatArr& inArr() const { return inArrE; }
  const ebs_FloatArr& outArr() const { return outArrE; }

 private:
  ebs_FloatArr inArrE;
  ebs_FloatArr outArrE;
};

#endif  // KERNEL_COMMON_SRC_OPERATOR_LININTERPSCLOP_H_
