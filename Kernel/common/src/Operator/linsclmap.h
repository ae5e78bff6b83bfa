// vop_LinSclMap: a vector to one value, the single-precision dot product
// with a weight vector plus an offset. An input whose size differs from the
// weights' raises before anything is read. Stored in braces ("vec", "offs",
// in any order, the later value winning). Const in use.
#ifndef KERNEL_COMMON_SRC_OPERATOR_LINSCLMAP_H_
#define KERNEL_COMMON_SRC_OPERATOR_LINSCLMAP_H_

#include "Kernel/common/src/Operator/opcommon.h"
#include "Kernel/common/src/Tensor/scalarmap.h"

class vop_LinSclMap : public ets_ScalarMap {
 public:
  vop_LinSclMap() {}
  vop_LinSclMap(const ets_FloatVec& vecA, float offsA) : vecE(vecA), offsE(offsA) {}
  VOP_COMMON_DECLARATIONS(vop_LinSclMap, ets_ScalarMap);
  ~vop_LinSclMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  float map(const ets_FloatVec& vecA) const override;
  virtual vop_LinSclMap& operator=(const vop_LinSclMap& mapA);

  const ets_FloatVec& vec() const { return vecE; }
  float offs() const { return offsE; }

 private:
  ets_FloatVec vecE;
  float offsE = 0.0f;
};

#endif  // KERNEL_COMMON_SRC_OPERATOR_LINSCLMAP_H_
