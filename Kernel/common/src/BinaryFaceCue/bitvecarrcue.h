// vfh_BitVecArrCue: the compact binary face template: size bit vectors of
// sub size bits (block size words reserved for each, least significant bit
// first), a weight per vector and a logistic map (fermi center and factor)
// of the weighted bit agreement. sim compares with another template of the
// same sub and block size; the packed export (size in bytes, class id,
// format 0, size, sub size, block size, center and factor in 16.16, weights
// in 2.30, the data words, a checksum to 0xFFFFFFFF) is what
// vfh_BitVecArrCueRelator compares. Fixed-point words saturate (NaN 0).
// Reading takes the counts as stored; sim refuses data the counts do not
// cover, fewer weights than the vectors it compares, a sub size <= 0 and
// differing block sizes, and the export fewer weights than vectors. Assignment also converts a
// recognition cue (vfr_SivCue) whose sub-cues are all bit cues.
// Equality compares the class only. One thread at a time.
#ifndef KERNEL_COMMON_SRC_BINARYFACECUE_BITVECARRCUE_H_
#define KERNEL_COMMON_SRC_BINARYFACECUE_BITVECARRCUE_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/VisualCue/cue.h"

class vfh_BitVecArrCue : public evc_Cue {
 public:
  vfh_BitVecArrCue() {}
  explicit vfh_BitVecArrCue(const ebs_Object& objectA);
  vfh_BitVecArrCue(const vfh_BitVecArrCue& cueA);
  ~vfh_BitVecArrCue() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  evc_Cue& operator=(const evc_Cue& cueA) override;
  int32 exportArrSize() const override;
  int32 exportArr(uint32* arrA, int32 arrSizeA) const override;
  using evc_Cue::sim;
  float sim(const evc_Cue& cueA) const override;

  virtual vfh_BitVecArrCue& operator=(const vfh_BitVecArrCue& cueA);

  // The conversion of a recognition cue's parts: every cue a vfh_BitCue of
  // one size and word count, one weight each; refused (with the recognition
  // cue's messages, this cue unchanged) otherwise.
  void fromBitCues(const ebs_ObjectCollection& cuesA, const ebs_FloatArr& weightsA, float fermiCenterA,
                   float fermiFactorA);

  int32 sizeE = 0;
  int32 subSizeE = 0;
  int32 blockSizeE = 0;
  float fermiCenterE = 0.0f;
  float fermiFactorE = 0.0f;
  ebs_FloatArr wgtArrE;
  ebs_IntArr dataE;
};

// The share of equal bits of two vectors of bitsA bits (whole words compared);
// bitsA <= 0 raises.
float vfh_bitVecSim(const uint32* vec1A, const uint32* vec2A, int32 bitsA);

#endif  // KERNEL_COMMON_SRC_BINARYFACECUE_BITVECARRCUE_H_
