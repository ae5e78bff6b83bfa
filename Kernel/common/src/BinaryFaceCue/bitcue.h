// vfh_BitCue: a vector of size bits, packed 32 to an int32 word least
// significant bit first, made from a float vector by the sign of each value
// (a value not <= 0, so also NaN, sets its bit) and compared with another bit
// cue by the share of equal bits over the shorter size (whole words, so set
// bits of the longer cue past that size in the last word count as
// differences; two empty cues give 0/0, NaN). Reading takes size and words as
// stored (sim compares only the words both cues hold); a failed read leaves
// the cue as it was. Equality compares the class only.
// One thread at a time.
#ifndef KERNEL_COMMON_SRC_BINARYFACECUE_BITCUE_H_
#define KERNEL_COMMON_SRC_BINARYFACECUE_BITCUE_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/VisualCue/cue.h"

class vfh_BitCue : public evc_Cue {
 public:
  vfh_BitCue() {}
  explicit vfh_BitCue(const ebs_Object& objectA);
  vfh_BitCue(const vfh_BitCue& cueA);
  ~vfh_BitCue() override {}

  // A vfh_BitCue (copied) or an ebs_FloatArr (converted by sign).
  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  evc_Cue& operator=(const evc_Cue& cueA) override;
  using evc_Cue::sim;
  // cueA must be a vfh_BitCue; anything else raises.
  float sim(const evc_Cue& cueA) const override;

  virtual vfh_BitCue& operator=(const vfh_BitCue& cueA);

  int32 sizeE = 0;
  ebs_IntArr bitArrE;
};

#endif  // KERNEL_COMMON_SRC_BINARYFACECUE_BITCUE_H_
