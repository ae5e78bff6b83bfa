// vfh_BitVecArrCueRelator: compares two packed bit-vector-array templates
// without unpacking them (the first template's weights, the shared center
// and factor), or two cues through the first cue's own sim. The header words
// must agree; word 0 / 4 must lie within each given size and hold the nine
// header and checksum words, the weights and the data the counts announce,
// with a vector count >= 0 and a sub size > 0 (64-bit), else "inconsistent
// cue data". No fields; any thread.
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
