// vfh_TwinArrRelator: compares one cue with every element of a collection by
// the staged decision of the twin relator (vfh_StagedDecision): relator 1 (a
// relator per element, or an array relator for the whole collection) gives
// s1, an optional normaliser rewrites those, relator 2 gives s2 for elements
// in the middle zone only (a negative or NaN s2 counting as none), and an
// optional second normaliser rewrites the result. Empty or foreign relators,
// elements that are no cues and an array relator or normaliser that leaves
// another count raise; simArrA then holds what was computed so far. Reading
// refuses normalisers of another family; the relators are tested by sim.
// Equality is that of every array relator. sim writes only simArrA.
#ifndef KERNEL_COMMON_SRC_BINARYFACECUE_TWINARRRELATOR_H_
#define KERNEL_COMMON_SRC_BINARYFACECUE_TWINARRRELATOR_H_

#include "Kernel/common/src/BinaryFaceCue/vfh_internal.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/BinaryFaceCue/stageddecision.h"
#include "Kernel/common/src/VisualCue/relators.h"

class vfh_TwinArrRelator : public evc_ArrRelator, public vfh_StagedDecision {
 public:
  vfh_TwinArrRelator() {}
  VFH_COMMON_DECLARATIONS(vfh_TwinArrRelator, evc_ArrRelator);
  ~vfh_TwinArrRelator() override;

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  void sim(const evc_Cue& cueA, const ebs_ObjectCollection& cueArrA, ebs_FloatArr& simArrA) const override;

  virtual vfh_TwinArrRelator& operator=(const vfh_TwinArrRelator& relatorA);

  ebs_ObjectRef rel1RefE;        // an evc_Relator or an evc_ArrRelator
  ebs_ObjectRef simNormer1RefE;  // a vfs_SimNormer or nothing
  ebs_ObjectRef rel2RefE;        // an evc_Relator
  ebs_ObjectRef simNormer2RefE;  // a vfs_SimNormer or nothing
  // The twelve floats of the decision are the members vfh_StagedDecision
  // gives: ls1BoundE .. wgt2E.
};

#endif  // KERNEL_COMMON_SRC_BINARYFACECUE_TWINARRRELATOR_H_
