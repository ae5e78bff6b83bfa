#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_TESTING_FINDER_FIXTURES_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_TESTING_FINDER_FIXTURES_H_

// What the face finders' tests share: a bit-feature detector and a scan
// feature that answer the brightness of 8 x 8 windows, and a small pyramid
// detector of one pose feature, each small enough to check by hand.

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/BitFeature/bitdetector.h"
#include "Kernel/common/src/DetectionFramework/postprocess.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/PoseFeature/posefeature.h"
#include "Kernel/common/src/PoseFeature/pyramidsatdetector.h"
#include "Kernel/common/src/PoseFeature/pyramidsatfeature.h"
#include "Kernel/common/src/PoseFeature/testing/pf_fixtures.h"
#include "Kernel/common/src/RectangleFeature/scanfeature.h"

namespace vfr_testing {

class BrightDetector : public vbf_Detector {
 public:
  BrightDetector() {
    graph_.numberOfNodes(3);
    const float points[3][3] = {{2, 3, 1}, {6, 3, 1}, {4, 6, 2}};
    const int32 ids[3] = {0, 1, 10};
    for (int32 i = 0; i < 3; ++i) {
      graph_.node(i).id = ids[i];
      graph_.node(i).groupBF = ebs_BitField(i == 2 ? 0u : 0x80000000u);
      graph_.node(i).position = ets_Float3DVec(points[i][0], points[i][1], points[i][2]);
    }
  }
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new BrightDetector(*this));
    return copy;
  }
  int32 patchWidth() const override { return 8; }
  int32 patchHeight() const override { return 8; }
  const egp_SpatialGraph& refGraph() const override { return graph_; }
  void setRange(float minA, float maxA) override {
    range[0] = minA;
    range[1] = maxA;
  }
  using vbf_Detector::process;
  int32 process(const eim_ByteImage& imageA, ets_Float3DVecArr& ulsA, ebs_FloatArr& actA) const override {
    ulsA.size(0);
    actA.size(0);
    for (int32 y = 0; y + 8 <= imageA.height(); ++y) {
      for (int32 x = 0; x + 8 <= imageA.width(); ++x) {
        double sum = 0;
        for (int32 j = 0; j < 8; ++j) {
          for (int32 i = 0; i < 8; ++i) sum += imageA.data[(y + j) * imageA.width() + x + i];
        }
        const float act = static_cast<float>(sum / 64 / 255 - 0.5);
        if (act > 0) {
          ulsA.pushBack(ets_Float3DVec(static_cast<float>(x), static_cast<float>(y), 1.0f));
          actA.pushBack(act);
        }
      }
    }
    return vde_removeOverlaps(8, 8, ulsA, actA, 0.25f);
  }

  float range[2] = {0, 0};

 private:
  egp_SpatialGraph graph_;
};

// An 8 x 8 window with its eyes at (2, 3) and (6, 3): the activity is the
// window's mean brightness over 255 less one half, so it is positive only
// on mostly bright windows and highest on a bright square it covers
// exactly. Scales from 1 in steps of 1.25, grid step 1 at scale 1.
class BrightWindowFeature : public erf_ScanFeature {
 public:
  explicit BrightWindowFeature(int32 refPointsA = 2) {
    const float points[3][2] = {{2, 3}, {6, 3}, {4, 6}};
    for (int32 i = 0; i < refPointsA; ++i) {
      refs_.add(ets_Float2DVec(points[i][0], points[i][1]));
      ids_.pushBack(i == 2 ? 10 : i);
    }
    param_.refGridBaseE = 0.25f;
    param_.minRefDistanceE = 4.0f;
    param_.maxRefDistanceE = 1000.0f;
    param_.scaleStepFactorE = 1.25f;
  }
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new BrightWindowFeature(*this));
    return copy;
  }
  const ege_Cluster2D& refCluster() const override { return refs_; }
  const ebs_IntArr& refIdArr() const override { return ids_; }
  int32 patchWidth() const override { return 8; }
  int32 patchHeight() const override { return 8; }
  const erf_ScanParam& preferredScanParam() const override { return param_; }
  float activity(const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA) const override {
    const int32 side = static_cast<int32>(std::lround(8 * scaleA));
    auto at = [&](int32 x, int32 y) -> double {
      return x < 0 || y < 0 ? 0.0 : static_cast<double>(static_cast<uint32>(imageA.data[y * imageA.width() + x]));
    };
    const int32 x1 = xA + side - 1, y1 = yA + side - 1;
    const double sum = at(x1, y1) - at(xA - 1, y1) - at(x1, yA - 1) + at(xA - 1, yA - 1);
    return static_cast<float>(sum / (side * side) / 255.0 - 0.5);
  }

 private:
  ege_Cluster2D refs_;
  ebs_IntArr ids_;
  erf_ScanParam param_;
};

// One pose feature over a 12 x 12 corner feature in two poses: frontal
// (0, 0) and turned (5, 9), each with a two-node graph.
inline vpf_PyramidSatDetector pyramidDetector(float offsetA = 0.0f) {
  vpf_RectFeature staged = vpf_test::cornerFeature(12, 12, offsetA);
  staged.rejArrE = vpf_test::floats(1);
  staged.rejArrE[0] = -5.0f;
  ebs_ObjectArr pair;
  pair.pushBack(staged);
  pair.pushBack(staged);
  vpf_PyramidSatFeature p;
  p.mainFeatureRefE.assign(pair);
  p.mainPoseListE.pushBack(ets_Float3DVec(0.0f, 0.0f, 0.0f));
  p.mainPoseListE.pushBack(ets_Float3DVec(5.0f, 9.0f, 0.0f));
  p.mainGraphListE.pushBack(vpf_test::graphOf({0, 1}, 0.5f, 1.0f));
  p.mainGraphListE.pushBack(vpf_test::graphOf({0, 1}, 0.5f, 1.0f));
  p.mainWeightArrE = vpf_test::floats(2);
  p.mainWeightArrE.fill(1.0f);
  p.init();
  vpf_PoseFeature f;
  f.pyramidFeatureList.pushBack(p);
  f.refGraphE = vpf_test::graphOf({0, 1}, 2.0f, 3.0f);
  f.refGraphE.node(1).position.x = 22.0f;
  f.hitLimitE = 1;
  vpf_PyramidSatDetector d;
  d.featureE.assign(f);
  d.maxDefScaleE = 1.5f, d.scaleStepE = 1.3f, d.overlapThrE = 0.3f;
  return d;
}

// Whether a detection of the finder on failingA fails and out() then hands
// out no face (not approved, no box): none of the image before may go out.
// Without failingA, an approved frame without an image.
inline bool noFaceAfterAFailedDetection(epi_Module& finderA, const epi_CommonDCR* failingA = nullptr) {
  epi_CommonDCR imageless;
  imageless.setApproved(true);
  bool failed = false;
  try {
    finderA.in(failingA != nullptr ? *failingA : imageless);
  } catch (const ert_Error&) {
    failed = true;
  }
  epi_CommonDCR result = finderA.out();
  return failed && !result.approved() && result.heldObject(epi_TOOLKIT_BOUNDING_BOX) == nullptr;
}

}  // namespace vfr_testing

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_TESTING_FINDER_FIXTURES_H_
