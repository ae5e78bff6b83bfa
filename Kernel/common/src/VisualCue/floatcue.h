// evc_FloatCue: a vector of float values with the id of their data format
// and the centre and factor of the Fermi map that turns the correlation of
// two such vectors into a similarity in (0, 1). It compares only with float
// cues of the same format id; vectors of different lengths compare over the
// common length, the longer one renormalised there. Equality compares the
// class only. Stored as version 1.02 (older versions read, missing fields
// kept). One thread at a time.
#ifndef KERNEL_COMMON_SRC_VISUALCUE_FLOATCUE_H_
#define KERNEL_COMMON_SRC_VISUALCUE_FLOATCUE_H_

#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/VisualCue/cue.h"

class evc_FloatCue : public evc_Cue {
 public:
  evc_FloatCue() {}
  explicit evc_FloatCue(const ebs_Object& objectA);
  evc_FloatCue(const evc_FloatCue& cueA);
  ~evc_FloatCue() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  evc_Cue& operator=(const evc_Cue& cueA) override;
  int32 formatId() const override;
  using evc_Cue::sim;
  float sim(const evc_Cue& cueA) const override;
  void vec(const evc_Cue& cueA, ets_FloatVec& vecA) const override;

  virtual evc_FloatCue& operator=(const evc_FloatCue& cueA);

  int32 formatIdE = 0;
  float fermiCenterE = 0.0f;
  float fermiFactorE = 20.0f;
  ets_FloatVec vecE;
};

#endif  // KERNEL_COMMON_SRC_VISUALCUE_FLOATCUE_H_
