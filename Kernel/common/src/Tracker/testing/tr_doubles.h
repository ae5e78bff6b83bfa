// Counting doubles of the flow, filter and revisor interfaces for the
// tracker and track tests: each answers from a queue (or a fixed value)
// and counts its calls. They are adopted into references directly (never
// cloned: their class records are borrowed from the library's classes).
#ifndef KERNEL_COMMON_SRC_TRACKER_TESTING_TR_DOUBLES_H_
#define KERNEL_COMMON_SRC_TRACKER_TESTING_TR_DOUBLES_H_

#include <deque>
#include <vector>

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

// A track that takes every injection, answers process from a fixed value,
// asks its detector for the patch width on each step and clones itself as
// its own class.
class ScriptedTrack : public vtr_Track {
 public:
  const ebs_ClassId& classId() const override { return vtr_classIdOf(vtr_CID_StdTrack); }
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr p;
    p.adopt(new ScriptedTrack(*this));
    return p;
  }
  const egp_SpatialGraph& graph() const override { return graphE; }
  float confidence() const override { return confE; }
  int32 trackId() const override { return idE; }
  vde_TrackInfo trackInfo() const override {
    vde_TrackInfo info;
    info.graph = graphE;
    info.id = idE;
    info.conf = confE;
    return info;
  }
  void quality(float qualityA) override { qualityE = qualityA; }
  void smoothness(float smoothnessA) override { smoothnessE = smoothnessA; }
  void init(vde_Detector* detectorPtrA, const eim_Image&, const egp_SpatialGraph& graphA, float confidenceA,
            double timeA, int32 idA) override {
    detectorE = detectorPtrA;
    graphE = graphA;
    confE = confidenceA;
    idE = idA;
    times.push_back(timeA);
  }
  float process(const eim_Image&, double timeA) override {
    times.push_back(timeA);
    // A step asks the borrowed detector something, as a revision would: a
    // detector deleted under the track shows here.
    if (detectorE != nullptr) borrowedPatchWidths.push_back(detectorE->patchWidth());
    confE = fixed;
    return confE;
  }
  void inject(const eim_Image&, const egp_SpatialGraph& graphA, float confidenceA, double) override {
    graphE = graphA;
    confE = confidenceA;
    ++injections;
  }
  vde_Detector* detectorE = nullptr;
  egp_SpatialGraph graphE;
  float confE = 0.0f, fixed = 1.0f, qualityE = -1.0f, smoothnessE = -1.0f;
  int32 idE = 0;
  int injections = 0;
  std::vector<double> times;
  std::vector<int32> borrowedPatchWidths;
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
