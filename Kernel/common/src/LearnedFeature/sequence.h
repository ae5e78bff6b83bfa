// vlf_Sequence: staged features chained into one longer cascade. A window
// runs through the members in order with one opinion carried along, and the
// first member that rejects (or accepts early) ends the run. Only the first
// active-size members run: reading refuses a stored active size above the
// member count; -1 counts every member for activeStages() but runs none (as
// 0 and below do). Window and step size come from the first
// member, the pose specification from the last; counts are sums; mirror,
// roll and the pose-settings setter go to every member.
// Every member is a vlf_Feature no larger than the first member's window:
// reading, both add forms and checkIntegrity refuse anything else, so a run
// never reads outside the window the detectors place for the first member.
// The evaluate forms without an opinion write a work opinion: one call at a
// time per sequence. Copies are deep; the work opinion is never copied.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_SEQUENCE_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_SEQUENCE_H_

#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/LearnedFeature/feature.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"

class vlf_Sequence : public vlf_Feature {
 public:
  vlf_Sequence() {}
  vlf_Sequence(const vlf_Sequence& sequenceA);
  explicit vlf_Sequence(const ebs_Object& objectA);
  ~vlf_Sequence() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  // Forwards to the class-checked assignment.
  vlf_Feature& operator=(const vlf_Feature& featureA) override;

  int32 translationSpan() const override;
  int32 atoms() const override;
  int32 stages() const override;
  int32 activeStages() const override;
  const vlf_Specs& specs() const override;
  int32 patchWidth() const override;
  int32 patchHeight() const override;
  void specs(const vlf_Specs& specsA) const override;
  // The first members fully active up to stagesA stages, the member that
  // holds the stagesA-th stage cut there; stagesA <= 0 raises.
  void activeStages(int32 stagesA) override;
  void resetActiveStages() override;
  void checkIntegrity() const override;
  float activity(const vlf_Patch& patchA) const override;
  using vlf_Feature::evaluate;
  int32 evaluate(const vlf_Patch& patchA, vlf_Opinion& opinionA) const override;
  int32 evaluate(const vlf_Patch& patchA) const override;
  int32 evaluate(const vlf_Patch& patchA, float invDevA) const override;
  int32 evaluate(const vlf_Patch& patchA, vlf_Opinion& opinionA, float invDevA) const override;
  void roll(float angleA) override;
  void mirror(float angleA) override;
  virtual vlf_Sequence& operator=(const vlf_Sequence& sequenceA);

  // Appends a clone of featureA (or a new default object of class cidA,
  // which must be a staged feature) and makes every member active.
  void add(const vlf_Feature& featureA);
  void add(const ebs_ClassId& cidA);

  int32 size() const { return arrE.size(); }
  // The stored active size (see above for how it counts).
  int32 activeSize() const { return activeSizeE; }
  // Member indexA; an index outside 0 .. size() - 1 raises a range error.
  const vlf_Feature& member(int32 indexA) const;
  vlf_Feature& member(int32 indexA);
  // The work opinion of the last evaluate form without an opinion.
  const vlf_Opinion& opinion() const { return opinionE; }

 private:
  // How many leading members the evaluations run.
  int32 runCount() const { return activeSizeE < arrE.size() ? activeSizeE : arrE.size(); }
  const vlf_Feature& at(int32 indexA) const { return static_cast<const vlf_Feature&>(*arrE[indexA].get()); }
  vlf_Feature& at(int32 indexA) { return static_cast<vlf_Feature&>(*arrE[indexA].get()); }
  // Raises (with sigA) unless every member is a staged feature no larger
  // than the first.
  void checkMembers(const char* sigA) const;
  template <class Run>
  int32 run(vlf_Opinion& opinionA, Run runA) const;

  ebs_ObjectArr arrE;
  int32 activeSizeE = 0;
  mutable vlf_Opinion opinionE;
};

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_SEQUENCE_H_
