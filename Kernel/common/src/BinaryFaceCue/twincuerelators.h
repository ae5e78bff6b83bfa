// vfh_TwinCue1Relator and vfh_TwinCue2Relator: compare two twin cues on one
// half, the first or the second, through an optional inner relator (without
// one, the half of the first cue compares itself with the other's). The
// second-half relator gives -1.0 when either second half is missing; the
// first-half relator raises for a missing first half. Arguments that are no
// twin cues raise (the first tested first); reading refuses an inner object
// that is no relator. Packed arrays go to evc_Relator's default, which knows
// no twin cues. Equality compares the class only. sim changes nothing.
#ifndef KERNEL_COMMON_SRC_BINARYFACECUE_TWINCUERELATORS_H_
#define KERNEL_COMMON_SRC_BINARYFACECUE_TWINCUERELATORS_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/VisualCue/cue.h"

class vfh_TwinCue1Relator : public evc_Relator {
 public:
  vfh_TwinCue1Relator() {}
  explicit vfh_TwinCue1Relator(const ebs_Object& objectA);
  vfh_TwinCue1Relator(const vfh_TwinCue1Relator& relatorA);
  ~vfh_TwinCue1Relator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  evc_Relator& operator=(const evc_Relator& relatorA) override;
  using evc_Relator::sim;
  float sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const override;

  virtual vfh_TwinCue1Relator& operator=(const vfh_TwinCue1Relator& relatorA);

  ebs_ObjectRef relatorRefE;
};

class vfh_TwinCue2Relator : public evc_Relator {
 public:
  vfh_TwinCue2Relator() {}
  explicit vfh_TwinCue2Relator(const ebs_Object& objectA);
  vfh_TwinCue2Relator(const vfh_TwinCue2Relator& relatorA);
  ~vfh_TwinCue2Relator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  evc_Relator& operator=(const evc_Relator& relatorA) override;
  using evc_Relator::sim;
  float sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const override;

  virtual vfh_TwinCue2Relator& operator=(const vfh_TwinCue2Relator& relatorA);

  ebs_ObjectRef relatorRefE;
};

#endif  // KERNEL_COMMON_SRC_BINARYFACECUE_TWINCUERELATORS_H_
