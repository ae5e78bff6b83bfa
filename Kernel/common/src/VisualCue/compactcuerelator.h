// evc_CompactCueRelator: compares compact cues (objects or packed) under one
// of the similarity maps; both cues must be compact cues. Stored as version
// 1.00 with the map's name in text. Equality compares the class only.
#ifndef KERNEL_COMMON_SRC_VISUALCUE_COMPACTCUERELATOR_H_
#define KERNEL_COMMON_SRC_VISUALCUE_COMPACTCUERELATOR_H_

#include "Kernel/common/src/VisualCue/cue.h"
#include "Kernel/common/src/VisualCue/simmap.h"

class evc_CompactCueRelator : public evc_Relator {
 public:
  evc_CompactCueRelator() {}
  evc_CompactCueRelator(const evc_CompactCueRelator& relatorA);
  ~evc_CompactCueRelator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  evc_Relator& operator=(const evc_Relator& relatorA) override;
  float sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const override;
  float sim(const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA) const override;

  virtual evc_CompactCueRelator& operator=(const evc_CompactCueRelator& relatorA);

  evc_SimMapType simMapE = evc_SM_STD_FERMI_SIM;
};

#endif  // KERNEL_COMMON_SRC_VISUALCUE_COMPACTCUERELATOR_H_
