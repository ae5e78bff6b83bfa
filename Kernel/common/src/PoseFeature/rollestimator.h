// vpf_RollEstimator: n pose features for the rolls j * 90 / n degrees of a
// quarter turn; the other quarters are reached by turning copies of them.
// angDeg tries every step of the circle within half a window of the
// expected roll and answers the angle in [-180, 180) whose feature scores
// the summed-area window highest (-FLT_MAX when nothing is tried). read
// takes any elements: a step refuses an element that is not a pose feature,
// and one of another class than the scratch feature fails in the scratch
// feature's assignment; a turned copy of a non-square feature is refused (it
// would read the window transposed, beyond what the caller checked). The
// scratch feature is written by const calls: one thread per object.
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_ROLLESTIMATOR_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_ROLLESTIMATOR_H_

#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/PoseFeature/feature.h"

class vpf_RollEstimator : public ebs_Object {
 public:
  vpf_RollEstimator() {}
  vpf_RollEstimator(const vpf_RollEstimator& estimatorA) : ert_RefCounted(), ebs_Object() { operator=(estimatorA); }
  explicit vpf_RollEstimator(const ebs_Object& objectA) { operator=(objectA); }
  ~vpf_RollEstimator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  virtual vpf_RollEstimator& operator=(const vpf_RollEstimator& estimatorA);
  virtual float angDeg(const uint32* iPatchA, int32 iWidthA, float invDevA, float rollMidDegA, float rollRangeDegA,
                       float* activityPtrA) const;

  // The feature of step stepA (0 <= stepA < 4n) on the window; 0 outside.
  float stepActivity(int32 stepA, const uint32* iPatchA, int32 iWidthA, float invDevA) const;

  ebs_ObjectArr featureArrE;

 private:
  mutable ebs_ObjectPtr workFeatureE;
};

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_ROLLESTIMATOR_H_
