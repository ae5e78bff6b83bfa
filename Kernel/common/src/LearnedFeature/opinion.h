// vlf_Opinion: the running result of a staged evaluation of one window:
// activity (running classifier sum), stage (stages passed), stages (stages
// examined), status (0 accepted, 1 accepted early, -1 rejected), confidence
// (sum of the margins of the stages passed) and hit (never touched by an
// evaluation). Features add to it; callers reset it before each window. A
// working value: one evaluation at a time. Any two compare equal (classes).
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_OPINION_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_OPINION_H_

#include "Kernel/common/src/Basic/object.h"

// tanh( tA / 2 ) without overflow of the exponential: (1 - e) / (1 + e) with
// e = exp( -tA ) for tA > 0, else (e - 1) / (e + 1) with e = exp( tA ) (NaN
// goes the second way). The one squashing of the library: scores, reported
// activities and class outputs all go through it.
double vlf_halfTanh(double tA);

class vlf_Opinion : public ebs_Object {
 public:
  vlf_Opinion() {}
  vlf_Opinion(const vlf_Opinion& opinionA);
  explicit vlf_Opinion(const ebs_Object& objectA);
  ~vlf_Opinion() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  virtual vlf_Opinion& operator=(const vlf_Opinion& opinionA);

  // Rejected until evaluated: activity, stage, stages, confidence 0, status
  // -1; hit keeps its value.
  void reset() {
    activityE = 0.0f;
    stageE = 0;
    stagesE = 0;
    statusE = -1;
    confidenceE = 0.0f;
  }

  // base + 1 / (1 + exp( -0.001 confidence )), base = stages when accepted
  // early (status > 0), else stage: more stages always score higher.
  double score() const;
  double rating() const { return score(); }

  float activityE = 0.0f;
  uint32 stageE = 0;
  uint32 stagesE = 0;
  int32 statusE = 0;
  float confidenceE = 0.0f;
  int32 hitE = 1;
};

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_OPINION_H_
