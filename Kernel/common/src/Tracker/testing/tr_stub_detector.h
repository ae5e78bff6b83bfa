// A stub face detector for the revisor and tracker tests: it records the
// ranges and windows it is given and answers each scan with the records
// queued for it (or, when none are queued, with nothing); createGraph gives
// the record's graph (a copy of a set graph moved to the record's position)
// and confidence.
#ifndef KERNEL_COMMON_SRC_TRACKER_TESTING_TR_STUB_DETECTOR_H_
#define KERNEL_COMMON_SRC_TRACKER_TESTING_TR_STUB_DETECTOR_H_

#include <deque>
#include <vector>

#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/DetectionFramework/detector.h"

namespace vtr_test {

class StubDetector : public vde_Detector {
 public:
  const ebs_ClassId& classId() const override { return vde_classIdOf(vde_CID_Detector); }
  int32 patchWidth() const override { return 24; }
  int32 patchHeight() const override { return 24; }
  using vde_Detector::process;
  int32 process(const eim_Image&, const ets_IntRect& regionA, vde_DetInfoArr& infoArrA) const override {
    windows.push_back(regionA);
    infoArrA.size(0);
    if (!queue.empty()) {
      for (const vde_DetInfo& info : queue.front()) infoArrA.pushBack(info);
      queue.pop_front();
    }
    return infoArrA.size();
  }
  bool setScaleRange(float minA, float maxA) override {
    scaleRanges.push_back({minA, maxA});
    return true;
  }
  bool setRollRange(float startA, float widthA) override {
    rollRanges.push_back({startA, widthA});
    return true;
  }
  bool setPanRange(float startA, float widthA) override {
    panRanges.push_back({startA, widthA});
    return true;
  }
  bool createGraph(const vde_DetInfo& infoA, const eim_Image&, egp_SpatialGraph& graphA,
                   float* confPtrA) const override {
    created.push_back(infoA.act);
    if (!makesGraphs) return false;
    graphA = graph;
    graphA.translate(ets_Float3DVec(infoA.uls.x, infoA.uls.y, 0.0f));
    if (confPtrA != nullptr) *confPtrA = infoA.act;
    return true;
  }

  bool clearObjects() override {
    ++clears;
    return blindable;
  }
  bool addObject(const ebs_Object& objectA) override {
    if (const ets_IntRect* rect = dynamic_cast<const ets_IntRect*>(&objectA)) left.push_back(*rect);
    return blindable;
  }

  // One scan's answer: records of the given activities at the given
  // shifts (uls.x, uls.y).
  void queueScan(std::vector<vde_DetInfo> infosA) { queue.push_back(std::move(infosA)); }
  static vde_DetInfo info(float actA, float xA = 0, float yA = 0) {
    vde_DetInfo i;
    i.act = actA;
    i.uls = ets_Float3DVec(xA, yA, 1.0f);
    return i;
  }

  struct Pair {
    float a, b;
  };
  egp_SpatialGraph graph;
  bool makesGraphs = true;
  bool blindable = false;
  int clears = 0;
  std::vector<ets_IntRect> left;
  mutable std::deque<std::vector<vde_DetInfo>> queue;
  mutable std::vector<ets_IntRect> windows;
  mutable std::vector<float> created;
  std::vector<Pair> scaleRanges, rollRanges, panRanges;
};

}  // namespace vtr_test

#endif  // KERNEL_COMMON_SRC_TRACKER_TESTING_TR_STUB_DETECTOR_H_
