// egc_AbsCue: an amplitude-only Gabor jet, one float per kernel of its
// egc_GaborParam. Same view rules as egc_APhCue: entriesE points into the
// own store or, for a view, into an owner's storage that the jet never
// frees. It compares with amplitude jets and amplitude-and-phase jets of
// exactly those classes (a plain dot product; jets are normalised when they
// are extracted) and is made from an amplitude-and-phase jet by dropping the
// phases. A partner shorter than this jet raises the size error instead of
// being read past. Equality compares the class only. One thread at a time.
#ifndef KERNEL_COMMON_SRC_GABORCUE_ABSCUE_H_
#define KERNEL_COMMON_SRC_GABORCUE_ABSCUE_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/GaborCue/gaborparam.h"
#include "Kernel/common/src/VisualCue/cue.h"

class egc_APhCue;

class egc_AbsCue : public evc_Cue {
 public:
  egc_AbsCue() {}
  egc_AbsCue(const egc_AbsCue& cueA);
  explicit egc_AbsCue(const ebs_Object& objectA);
  ~egc_AbsCue() override {}

  // Takes amplitude jets, and amplitude-and-phase jets without their phases.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  evc_Cue& operator=(const evc_Cue& cueA) override;
  using evc_Cue::sim;
  float sim(const evc_Cue& cueA) const override;
  ebs_ObjectPtr trafo(int32 precisionA) const override;

  virtual egc_AbsCue& operator=(const egc_AbsCue& cueA);

  // The sizes must agree.
  float sim(const egc_APhCue& cueA) const;
  void size(int32 sizeA);
  int32 size() const { return sizeE; }
  void view(float* entriesA, int32 countA) {
    entriesE = entriesA;
    sizeE = countA;
  }
  float& operator[](int32 indexA) { return entriesE[indexA]; }
  float operator[](int32 indexA) const { return entriesE[indexA]; }
  void normalize();

  egc_GaborParam gaborParamE;
  ebs_FloatArr storeE;
  float* entriesE = nullptr;
  int32 sizeE = 0;
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_ABSCUE_H_
