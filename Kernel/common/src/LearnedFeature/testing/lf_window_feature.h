// A staged feature for tests whose outcome is set by hand: a sizeE x sizeE
// window whose confidence is scaleE times the pixel probeE columns and rows
// into the window, which passes passedE of its activeE stages and ends with
// statusE. Copies (a classifier or detector holds clones) share one count
// of evaluations. Also: such a feature probing the window's top-left pixel,
// and an object array of features.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_TESTING_LF_WINDOW_FEATURE_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_TESTING_LF_WINDOW_FEATURE_H_

#include <memory>
#include <vector>

#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/LearnedFeature/feature.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/patch.h"

namespace vlf_test {

class WindowFeature : public vlf_Feature {
 public:
  WindowFeature(int32 sizeA, int32 probeA, float scaleA, int32 passedA, int32 activeA, int32 statusA)
      : sizeE(sizeA), probeE(probeA), scaleE(scaleA), passedE(passedA), activeE(activeA), statusE(statusA) {}
  WindowFeature(const WindowFeature& otherA) : ert_RefCounted(), vlf_Feature(otherA) { *this = otherA; }
  WindowFeature& operator=(const WindowFeature&) = default;
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new WindowFeature(*this));
    return copy;
  }
  int32 activeStages() const override { return activeE; }
  int32 patchWidth() const override { return sizeE; }
  int32 patchHeight() const override { return sizeE; }
  float activity(const vlf_Patch&) const override { return 0.0f; }
  using vlf_Feature::evaluate;
  int32 evaluate(const vlf_Patch& patchA, vlf_Opinion& opinionA) const override {
    ++*callsE;
    const uint8 pixel = patchA.pixelPtrE[static_cast<int64>(probeE) * patchA.imgWidthE + probeE];
    opinionA.confidenceE += scaleE * static_cast<float>(pixel);
    opinionA.stageE += static_cast<uint32>(passedE);
    opinionA.statusE = statusE;
    return statusE;
  }
  void roll(float) override {}
  void mirror(float) override {}

  int32 sizeE, probeE;
  float scaleE;
  int32 passedE, activeE, statusE;
  std::shared_ptr<int> callsE = std::make_shared<int>(0);
};

// Confidence scaleA times the window's top-left pixel, stageA stages passed
// of activeA, the status fixed.
inline WindowFeature pixelFeature(float scaleA, int32 statusA, int32 stageA, int32 activeA, int32 sizeA = 2) {
  return WindowFeature(sizeA, 0, scaleA, stageA, activeA, statusA);
}

inline ebs_ObjectArr featureArr(const std::vector<WindowFeature>& featuresA) {
  ebs_ObjectArr arr;
  for (const WindowFeature& f : featuresA) arr.pushBack(f);
  return arr;
}

}  // namespace vlf_test

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_TESTING_LF_WINDOW_FEATURE_H_
