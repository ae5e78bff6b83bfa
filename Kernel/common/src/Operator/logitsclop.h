// vop_LogitSclOp: a scaled logistic curve, min out + (max out - min out) /
// (1 + e^-(v * factor + offset)), evaluated through tanh so that the
// exponential's argument is never positive. The learned-feature classifiers
// build one from their confidence factor and offset. map never raises (NaN
// in, NaN out). Const in use.
#ifndef KERNEL_COMMON_SRC_OPERATOR_LOGITSCLOP_H_
#define KERNEL_COMMON_SRC_OPERATOR_LOGITSCLOP_H_

#include "Kernel/common/src/Operator/opcommon.h"
#include "Kernel/common/src/Tensor/scalarmap.h"

class vop_LogitSclOp : public ets_ScalarOperator {
 public:
  vop_LogitSclOp() {}
  vop_LogitSclOp(float factorA, float offsetA, float minOutA, float maxOutA);
  VOP_COMMON_DECLARATIONS(vop_LogitSclOp, ets_ScalarOperator);
  ~vop_LogitSclOp() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  // Each key is optional (in the written order); an absent one keeps its field.
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  float map(float valA) const override;
  virtual vop_LogitSclOp& operator=(const vop_LogitSclOp& opA);

  void reset();
  float factor() const { return factorE; }
  float offset() const { return offsetE; }
  float minOut() const { return minOutE; }
  float maxOut() const { return maxOutE; }

 private:
  float factorE = 1.0f;
  float offsetE = 0.0f;
  float minOutE = 0.0f;
  float maxOutE = 1.0f;
};

#endif  // KERNEL_COMMON_SRC_OPERATOR_LOGITSCLOP_H_
