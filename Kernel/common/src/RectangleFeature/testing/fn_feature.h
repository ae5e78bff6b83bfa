// A scan feature for tests whose activity is a function of the position,
// scale and mirror code, and which records every evaluation; reference points
// (0, 0) and (refDistance, 0). Poses as erf_ScanFeature.
#ifndef KERNEL_COMMON_SRC_RECTANGLEFEATURE_TESTING_FN_FEATURE_H_
#define KERNEL_COMMON_SRC_RECTANGLEFEATURE_TESTING_FN_FEATURE_H_

#include <functional>
#include <vector>

#include "Kernel/common/src/RectangleFeature/scanfeature.h"

namespace erf_test {

// One evaluation as FnFeature logs it, in call order; mirror is 0 when the caller took the
// overload without a mirror code.
struct Call {
  int32 x, y;
  float scale;
  uint32 mirror;
};

class FnFeature : public erf_ScanFeature {
 public:
  FnFeature(int32 widthA, int32 heightA, float refDistanceA, std::function<float(int32, int32, float, uint32)> fnA)
      : widthE(widthA), heightE(heightA), fnE(std::move(fnA)) {
    clusterE.add(ets_Float2DVec(0.0f, 0.0f));
    clusterE.add(ets_Float2DVec(refDistanceA, 0.0f));
  }
  using erf_ScanFeature::operator=;
  const ege_Cluster2D& refCluster() const override { return clusterE; }
  int32 patchWidth() const override { return widthE; }
  int32 patchHeight() const override { return heightE; }
  const erf_ScanParam& preferredScanParam() const override { return preferredE; }
  // The image is not looked at, so even an empty one will do and the position need not lie inside
  // it. The call is logged before fnE runs, so it stays on record if fnE throws.
  float activity(const eim_IntImage&, int32 xA, int32 yA, float scaleA, uint32 mirrorA) const override {
    calls.push_back({xA, yA, scaleA, mirrorA});
    return fnE(xA, yA, scaleA, mirrorA);
  }
  // Goes through the overload above, so a call without a mirror code is logged once, with mirror
  // 0.
  float activity(const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA) const override {
    return activity(imageA, xA, yA, scaleA, 0u);
  }
  using erf_ScanFeature::activity;

  int32 widthE, heightE;
  std::function<float(int32, int32, float, uint32)> fnE;
  ege_Cluster2D clusterE;
  erf_ScanParam preferredE;
  // Mutable because activity() is const. Appending takes no lock, so one feature must not be
  // evaluated from several threads at once.
  mutable std::vector<Call> calls;
};

// Fields of erf_ScanParam not named here keep their default values.
inline erf_ScanParam scanParam(float gridA, float minA, float maxA, float stepA) {
  erf_ScanParam p;
  p.refGridBaseE = gridA;
  p.minRefDistanceE = minA;
  p.maxRefDistanceE = maxA;
  p.scaleStepFactorE = stepA;
  return p;
}

}  // namespace erf_test

#endif  // KERNEL_COMMON_SRC_RECTANGLEFEATURE_TESTING_FN_FEATURE_H_
