// vlf_Feature: the abstract staged learned feature every detector reaches
// features through: window size, stage structure, active stages, pose
// specification, staged evaluation of a window into a vlf_Opinion (status 0
// accepted, 1 accepted early, -1 rejected; callers treat any negative status
// as a rejection), activity, and the mirrored and rolled variants. The base
// has no data; what it does not provide raises "function is not available".
// Derived classes that override one evaluate form add
// `using vlf_Feature::evaluate;` to keep the others visible. Equality tests
// the class family only: any two staged features compare equal.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_FEATURE_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_FEATURE_H_

#include "Kernel/common/src/Basic/object.h"

class vlf_Opinion;
class vlf_Patch;
class vlf_Specs;

class vlf_Feature : public ebs_Object {
 public:
  vlf_Feature() {}
  vlf_Feature(const vlf_Feature& featureA) : ert_RefCounted(), ebs_Object(featureA) {}
  explicit vlf_Feature(const ebs_Object& objectA);
  ~vlf_Feature() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;

  // Copies nothing (the base has no data); derived classes forward it to
  // their class-checked assignment.
  virtual vlf_Feature& operator=(const vlf_Feature& featureA);
  // floor( 2 x trans dev of specs() ), in double, saturating (NaN gives 0):
  // the largest scan step the feature's translation tolerance allows.
  virtual int32 translationSpan() const;
  virtual int32 atoms() const;
  virtual int32 stages() const;
  virtual int32 activeStages() const;
  virtual float fpr(int32 stagesA) const;
  virtual const vlf_Specs& specs() const;
  virtual int32 patchWidth() const;
  virtual int32 patchHeight() const;
  // Const: a holder may set the pose specs of a feature it reaches
  // through a const reference (the specs are a setting beside what
  // the feature evaluates). Implementations keep their specs mutable.
  virtual void specs(const vlf_Specs& specsA) const;
  virtual void activeStages(int32 stagesA);
  virtual void resetActiveStages();
  virtual void checkIntegrity() const;
  // The plain sum of the atoms of the active stages, no rejection test.
  virtual float activity(const vlf_Patch& patchA) const = 0;
  // Continues from opinionA (activity and confidence are start values,
  // stage and stages grow, status is overwritten); returns the status.
  virtual int32 evaluate(const vlf_Patch& patchA, vlf_Opinion& opinionA) const = 0;
  // Into a fresh default opinion; only the status is returned.
  virtual int32 evaluate(const vlf_Patch& patchA) const;
  // Forms for callers that know the window's inverse standard deviation;
  // the base ignores it.
  virtual int32 evaluate(const vlf_Patch& patchA, float invDevA) const;
  virtual int32 evaluate(const vlf_Patch& patchA, vlf_Opinion& opinionA, float invDevA) const;
  virtual void roll(float angleA) = 0;
  virtual void mirror(float angleA) = 0;

  // The span under the name the scanning detectors use.
  int32 stepSize() const { return translationSpan(); }
};

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_FEATURE_H_
