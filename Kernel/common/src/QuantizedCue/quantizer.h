// vqc_Quantizer: turns a float feature vector into a vqc_Cue. The vector
// passes the optional vector map, then output value i takes element idx[i]
// of the mapped vector and finds its level among 2^q by a binary search in
// its own row of 2^q - 1 ascending thresholds (a value equal to a threshold
// takes the level above it, NaN takes level 0); the levels are packed q bits
// each, 32 / q to a word, least significant first. An empty mapped vector
// gives all-zero words without looking at the thresholds. Refused: q outside
// 1..31, too few thresholds, an index outside the mapped vector (a range
// error) and a vec map that is no vector map (when read and when mapping).
// map keeps the mapped vector in the quantiser: one thread at a time.
#ifndef KERNEL_COMMON_SRC_QUANTIZEDCUE_QUANTIZER_H_
#define KERNEL_COMMON_SRC_QUANTIZEDCUE_QUANTIZER_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/QuantizedCue/cue.h"
#include "Kernel/common/src/Tensor/floatvec.h"

class vqc_Quantizer : public ebs_Object {
 public:
  vqc_Quantizer() {}
  VQC_COMMON_DECLARATIONS_NOBASE(vqc_Quantizer);
  ~vqc_Quantizer() override {}

  bool operator==(const ebs_Object& objectA) const override { return objectA.isA(classId()); }
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  virtual vqc_Quantizer& operator=(const vqc_Quantizer& quantizerA);
  virtual void map(const ets_FloatVec& fVecA, vqc_Cue& cueA) const;

  ebs_ObjectRef vecMapE;
  int32 qtmExpE = 0;
  ebs_IntArr idxArrE;
  ebs_FloatArr thrArrE;

 private:
  mutable ets_FloatVec mappedE;
};

#endif  // KERNEL_COMMON_SRC_QUANTIZEDCUE_QUANTIZER_H_
