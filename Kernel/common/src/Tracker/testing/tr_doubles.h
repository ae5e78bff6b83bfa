// Counting doubles of the flow, filter and revisor interfaces for the
// tracker and track tests: each answers from a queue (or a fixed value)
// and counts its calls. They are adopted into references directly (never
// cloned: their class records are borrowed from the library's classes).
#ifndef KERNEL_COMMON_SRC_TRACKER_TESTING_TR_DOUBLES_H_
#define KERNEL_COMMON_SRC_TRACKER_TESTING_TR_DOUBLES_H_

#include <deque>

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Tracker/interfaces.h"
#include "Kernel/common/src/Tracker/trackerlib.h"

namespace vtr_test {

class CountingFlow : public vtr_Flow {
 public:
  const ebs_ClassId& classId() const override { return vtr_classIdOf(vtr_CID_GaborFlow); }
  void init(const eim_Image&, const egp_SpatialGraph&) const override { ++inits; }
  float process(const eim_Image&, egp_SpatialGraph&) const override {
    ++steps;
    if (answers.empty()) return fixed;
    float a = answers.front();
    answers.pop_front();
    return a;
  }
  float fixed = 1.0f;
  mutable std::deque<float> answers;
  mutable int inits = 0, steps = 0;
};

class CountingFilter : public vtr_Filter {
 public:
  const ebs_ClassId& classId() const override { return vtr_classIdOf(vtr_CID_RigidFilter); }
  void reset() override { ++resets; }
  void smoothness(float smoothnessA) override { lastSmoothness = smoothnessA; }
  float process(float confidenceA, double, const egp_SpatialGraph& inGraphA,
                egp_SpatialGraph& outGraphA) const override {
    ++steps;
    outGraphA = inGraphA;
    outGraphA.translate(ets_Float3DVec(shift, 0.0f, 0.0f));
    return confidenceA;
  }
  float predict(double, egp_SpatialGraph&) const override { return 0.0f; }
  float shift = 0.0f;
  float lastSmoothness = -1.0f;
  mutable int resets = 0, steps = 0;
};

class CountingRevisor : public vtr_Revisor {
 public:
  const ebs_ClassId& classId() const override { return vtr_classIdOf(vtr_CID_ScanRevisor); }
  bool usesDetector() override { return true; }
  vde_Detector* detector() override { return detectorE; }
  void detector(vde_Detector* detectorPtrA) override { detectorE = detectorPtrA; }
  float process(const eim_Image&, const egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA) const override {
    ++steps;
    float a = fixed;
    if (!answers.empty()) {
      a = answers.front();
      answers.pop_front();
    }
    if (a > 0.0f) {
      outGraphA = inGraphA;
      outGraphA.translate(ets_Float3DVec(shift, 0.0f, 0.0f));
    }
    return a;
  }
  vde_Detector* detectorE = nullptr;
  float fixed = 0.0f;
  float shift = 0.0f;
  mutable std::deque<float> answers;
  mutable int steps = 0;
};

// Adopts a new double into refA and returns it.
template <class Double>
Double& attach(ebs_ObjectRef& refA) {
  Double* d = new Double;
  refA.ptr().adopt(d);
  return *d;
}

}  // namespace vtr_test

#endif  // KERNEL_COMMON_SRC_TRACKER_TESTING_TR_DOUBLES_H_
