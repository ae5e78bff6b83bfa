// vfh_TwinRelator: compares two twin cues in stages. Relator 1 (or, without
// one, the first halves' own similarity) gives s1; the lower and upper zones
// map s1 alone onto the output scale; between the thresholds relator 2 (or the
// second halves' own similarity) joins with weights, s1 alone when a second
// half is missing (vfh_StagedDecision). The packed form compares two twin
// cue exports and needs both relators; a second half's offset that does not
// lie inside both arrays is "inconsistent cue data". Missing first halves,
// cues of other classes and references holding no relator raise; reading
// refuses references that hold no relator. Equality compares the class
// only. sim changes nothing: any thread once configured.
#ifndef KERNEL_COMMON_SRC_BINARYFACECUE_TWINRELATOR_H_
#define KERNEL_COMMON_SRC_BINARYFACECUE_TWINRELATOR_H_

#include "Kernel/common/src/BinaryFaceCue/vfh_internal.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/BinaryFaceCue/stageddecision.h"
#include "Kernel/common/src/VisualCue/cue.h"

class vfh_TwinRelator : public evc_Relator, public vfh_StagedDecision {
 public:
  vfh_TwinRelator() {}
  VFH_COMMON_DECLARATIONS(vfh_TwinRelator, evc_Relator);
  ~vfh_TwinRelator() override;

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  using evc_Relator::sim;
  float sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const override;
  float sim(const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA) const override;

  virtual vfh_TwinRelator& operator=(const vfh_TwinRelator& relatorA);

  ebs_ObjectRef rel1RefE;
  ebs_ObjectRef rel2RefE;
  // The twelve floats of the decision are the members vfh_StagedDecision
  // gives: ls1BoundE .. wgt2E.
};

#endif  // KERNEL_COMMON_SRC_BINARYFACECUE_TWINRELATOR_H_
