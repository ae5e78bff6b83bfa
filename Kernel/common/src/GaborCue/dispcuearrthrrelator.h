// The displacement relators of two amplitude-and-phase jet arrays of equal
// Gabor parameters: jet i of the first against jet i of the second, the
// displacement estimated from the phases and removed, each similarity
// counted when it reaches the threshold, the sum divided by the first
// array's jet count (0 for an array without jets). egc_DispCueArrThrWgtRelator
// first multiplies jet i's similarity by node weight i (jets past the weights
// count fully). Cues that are not jet arrays, a second array with fewer jets
// and arrays whose jets do not hold their parameters' kernel count raise
// ert_Error. Equality compares the class only. Relators are read-only in
// use: any number of threads may compare with one relator.
#ifndef KERNEL_COMMON_SRC_GABORCUE_DISPCUEARRTHRRELATOR_H_
#define KERNEL_COMMON_SRC_GABORCUE_DISPCUEARRTHRRELATOR_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/VisualCue/relators.h"

class egc_DispCueArrThrRelator : public evc_DispSimRelator {
 public:
  egc_DispCueArrThrRelator() {}
  egc_DispCueArrThrRelator(const egc_DispCueArrThrRelator& relatorA);
  explicit egc_DispCueArrThrRelator(const ebs_Object& objectA);
  ~egc_DispCueArrThrRelator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  bool isCompatibleCue1(const ebs_ClassId& classIdA) const override;
  bool isCompatibleCue2(const ebs_ClassId& classIdA) const override;
  using evc_DispSimRelator::sim;
  float sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const override;
  float disp(const evc_Cue& cue1A, const evc_Cue& cue2A, ets_Float2DVec& vecA) const override;
  evc_DispSimRelator& operator=(const evc_DispSimRelator& relatorA) override;

  virtual egc_DispCueArrThrRelator& operator=(const egc_DispCueArrThrRelator& relatorA);

  float thresholdE = 0.0f;
};

class egc_DispCueArrThrWgtRelator : public evc_DispSimRelator {
 public:
  egc_DispCueArrThrWgtRelator() {}
  egc_DispCueArrThrWgtRelator(const egc_DispCueArrThrWgtRelator& relatorA);
  explicit egc_DispCueArrThrWgtRelator(const ebs_Object& objectA);
  ~egc_DispCueArrThrWgtRelator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  bool isCompatibleCue1(const ebs_ClassId& classIdA) const override;
  bool isCompatibleCue2(const ebs_ClassId& classIdA) const override;
  using evc_DispSimRelator::sim;
  float sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const override;
  float disp(const evc_Cue& cue1A, const evc_Cue& cue2A, ets_Float2DVec& vecA) const override;
  evc_DispSimRelator& operator=(const evc_DispSimRelator& relatorA) override;

  virtual egc_DispCueArrThrWgtRelator& operator=(const egc_DispCueArrThrWgtRelator& relatorA);

  // Back to the state of a new relator: threshold 0, no weights.
  void init();

  float thresholdE = 0.0f;
  ebs_FloatArr nodeWeightArrE;
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_DISPCUEARRTHRRELATOR_H_
