// egc_APhCue: one amplitude-and-phase Gabor jet, the responses of every
// kernel of its egc_GaborParam at one image point (entry i belongs to kernel
// i). The entries live in the jet's own store or, for a view handed out by a
// jet array, in the array's storage: entriesE then points there and the jet
// never frees it; size() and every assignment point it back at the store.
// Comparisons read the other jet over the shorter of the two lengths at
// most (sim of two jets of different sizes, and disp with a shorter partner,
// raise the size error). Equality compares the class only. One thread at a
// time; a view is valid until its owner's next access.
#ifndef KERNEL_COMMON_SRC_GABORCUE_APHCUE_H_
#define KERNEL_COMMON_SRC_GABORCUE_APHCUE_H_

#include "Kernel/common/src/Basic/abspharr.h"
#include "Kernel/common/src/GaborCue/gaborparam.h"
#include "Kernel/common/src/VisualCue/cue.h"

class egc_APhCue : public evc_Cue {
 public:
  egc_APhCue() {}
  egc_APhCue(const egc_APhCue& cueA);
  explicit egc_APhCue(const ebs_Object& objectA);
  ~egc_APhCue() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  evc_Cue& operator=(const evc_Cue& cueA) override;
  using evc_Cue::sim;
  float sim(const evc_Cue& cueA) const override;
  float disp(const evc_Cue& cueA, ets_Float2DVec& vecA) const override;
  ebs_ObjectPtr trafo(int32 precisionA) const override;

  virtual egc_APhCue& operator=(const egc_APhCue& cueA);

  // Sizes the own store (contents not cleared) and points the jet at it.
  void size(int32 sizeA);
  int32 size() const { return sizeE; }
  // Makes the jet a view of countA entries owned by someone else (none and 0
  // resets it to an empty view).
  void view(ebs_AbsPhase* entriesA, int32 countA) {
    entriesE = entriesA;
    sizeE = countA;
  }
  ebs_AbsPhase& operator[](int32 indexA) { return entriesE[indexA]; }
  const ebs_AbsPhase& operator[](int32 indexA) const { return entriesE[indexA]; }

  float dispFocus(const egc_APhCue& cueA, int32 beginA, int32 countA, ets_Float2DVec& dispA) const;
  float absSim(const egc_APhCue& cueA, int32 beginA, int32 countA) const;
  float absDot(const egc_APhCue& cueA) const;
  float absEnergy() const;
  void normalize();
  void shift(const ets_Float2DVec& dispA);
  float combineByPhaseShift(egc_APhCue cueA);

  egc_GaborParam gaborParamE;
  ebs_AbsPhaseArr storeE;
  ebs_AbsPhase* entriesE = nullptr;
  int32 sizeE = 0;
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_APHCUE_H_
