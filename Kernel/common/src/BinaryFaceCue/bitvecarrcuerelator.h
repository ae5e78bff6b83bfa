// vfh_BitVecArrCueRelator: compares two packed bit-vector-array templates
// without unpacking them (the first template's weights, the shared center
// and factor), or two cues through the first cue's own sim. The header words
// must agree; each given size must hold the eight header words and, for a
// positive vector count, the weights and the data the counts announce, with
// a sub size > 0 (64-bit), else "inconsistent cue data". Word 0 is compared
// between the arrays only. No fields; any thread.
#ifndef KERNEL_COMMON_SRC_BINARYFACECUE_BITVECARRCUERELATOR_H_
#define KERNEL_COMMON_SRC_BINARYFACECUE_BITVECARRCUERELATOR_H_

#include "Kernel/common/src/BinaryFaceCue/vfh_internal.h"
#include "Kernel/common/src/VisualCue/cue.h"

class vfh_BitVecArrCueRelator : public evc_Relator {
 public:
  vfh_BitVecArrCueRelator() {}
  VFH_COMMON_DECLARATIONS(vfh_BitVecArrCueRelator, evc_Relator);
  ~vfh_BitVecArrCueRelator() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  using evc_Relator::sim;
  float sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const override;
  float sim(const uint32* arr1A, int32 size1A, const uint32* arr2A, int32 size2A) const override;

  virtual vfh_BitVecArrCueRelator& operator=(const vfh_BitVecArrCueRelator&) { return *this; }
};

#endif  // KERNEL_COMMON_SRC_BINARYFACECUE_BITVECARRCUERELATOR_H_
