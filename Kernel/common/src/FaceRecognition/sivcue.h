// vfr_SivCue: the recognition cue, one face's sub-vectors (cues, float
// vectors or compact vectors: element 0 decides the kind for every pair),
// one weight per sub-vector and a logistic mapping of the weighted sum of
// the pairwise similarities. Thresholds and status values are carried only.
// Comparisons refuse, before anything is read, cues of other classes or
// formats, fewer weights than compared sub-vectors, empty elements,
// elements of another kind than element 0 and float sub-vectors of
// different sizes.
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_SIVCUE_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_SIVCUE_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/VisualCue/cue.h"

class vfr_SivCue : public evc_Cue {
 public:
  vfr_SivCue() {}
  vfr_SivCue(const vfr_SivCue& cueA) : ert_RefCounted(), evc_Cue() { operator=(cueA); }
  explicit vfr_SivCue(const ebs_Object& objectA) { operator=(objectA); }
  ~vfr_SivCue() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  evc_Cue& operator=(const evc_Cue& cueA) override;
  virtual vfr_SivCue& operator=(const vfr_SivCue& cueA);
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  using evc_Cue::sim;
  float sim(const evc_Cue& cueA) const override;
  // The raw similarity of each compared pair; 0 for elements of no known kind.
  virtual void simArr(const evc_Cue& cueA, ebs_FloatArr& arrA) const;

  int32 idE = 0;
  ebs_ObjectArr vecArrE;
  ebs_FloatArr thrArrE;
  ebs_FloatArr wgtArrE;
  float fermiCenterE = 0.5f;
  float fermiFactorE = 4.0f;
  ebs_FloatArr statusArrE;
};

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_SIVCUE_H_
