// Test features for the learned-feature library's detectors: a staged
// feature whose answer per window the test sets, one that answers where the
// middle of its window is dark, a compact quad feature made with the atom
// builders that finds dark spots, and gray images with dark discs at the
// nodes of a graph (a synthetic face for landmark detectors).
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_TESTING_LF_PROBE_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_TESTING_LF_PROBE_H_

#include <cmath>
#include <functional>
#include <utility>

#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/LearnedFeature/compactquadfeature.h"
#include "Kernel/common/src/LearnedFeature/feature.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/LearnedFeature/specs.h"

namespace vlf_test {

// How a probe answers one window: the stage reached and the confidence.
struct Answer {
  uint32 stage;
  float confidence;
};
typedef std::function<Answer(const vlf_Patch&)> Response;

// A staged feature whose answer per window is set by the test; mirroring
// flips its specification and counts.
class ProbeFeature : public vlf_Feature {
 public:
  ProbeFeature(int32 sizeA, int32 activeA, Response responseA)
      : sizeE(sizeA), activeE(activeA), responseE(std::move(responseA)) {}
  ProbeFeature(const ProbeFeature& otherA) : ert_RefCounted(), vlf_Feature(otherA) { *this = otherA; }
  ProbeFeature& operator=(const ProbeFeature&) = default;
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new ProbeFeature(*this));
    return copy;
  }
  int32 activeStages() const override { return activeE; }
  const vlf_Specs& specs() const override { return specsE; }
  int32 patchWidth() const override { return sizeE; }
  int32 patchHeight() const override { return sizeE; }
  float activity(const vlf_Patch&) const override { return 0.0f; }
  using vlf_Feature::evaluate;
  int32 evaluate(const vlf_Patch& patchA, vlf_Opinion& opinionA) const override {
    const Answer a = responseE(patchA);
    opinionA.stageE += a.stage;
    opinionA.stagesE += static_cast<uint32>(activeE);
    opinionA.confidenceE += a.confidence;
    opinionA.statusE = a.stage >= static_cast<uint32>(activeE) ? 0 : -1;
    return opinionA.statusE;
  }
  void roll(float) override {}
  void mirror(float angleA) override {
    specsE.mirror(angleA);
    ++mirroredE;
  }

  int32 sizeE, activeE;
  Response responseE;
  vlf_Specs specsE;
  int mirroredE = 0;
};

// A feature that answers where its window's middle 3 x 3 pixels are darker
// than the window by more than 20 grey values: every stage passed, the
// contrast as confidence.
inline ProbeFeature darkCentre() {
  return ProbeFeature(9, 2, [](const vlf_Patch& pA) {
    const float window = static_cast<float>(pA.rectSum(0, 9, 0, 9)) / 81.0f;
    const float centre = static_cast<float>(pA.rectSum(3, 6, 3, 6)) / 9.0f;
    const float contrast = window - centre;
    return contrast > 20.0f ? Answer{2, contrast} : Answer{0, 0.0f};
  });
}

// A compact quad feature of one stage and one atom that accepts a 16 x 16
// window whose middle holds a dark spot: an 8 x 8 block of 2 x 2 cells at
// (4, 4), the middle four cells and the four corners counting negatively
// (a balanced pattern, so that only the spot's place moves the value). Its
// normalised value is binned by thresholds 0.05 .. 0.75; windows above 0.2
// pass, the confidence growing with the value.
inline vlf_CompactQuadFeature darkSpotQuad() {
  vlf_CompactQuadFeature f;
  f.patchWidthE = f.patchHeightE = 16;
  f.minVarianceE = 0.01f;
  f.stageSizeArrE.pushBack(1);
  f.rejThrArrE.pushBack(0.0f);
  f.fprArrE.pushBack(0.5f);
  f.activeStagesE = 1;
  f.atomArrE.size(1);
  // Bit 4 r + c set: cell (r, c) counts positively.
  const uint16 positive = 0xFFFF & ~((1 << 0) | (1 << 3) | (1 << 5) | (1 << 6) | (1 << 9) | (1 << 10) | (1 << 12) |
                                    (1 << 15));
  vlf_CompactQuadData& atom = f.atomArrE[0];
  atom.create(16, 16, 4, 4, 2, 2, positive);
  ebs_FloatArr thresholds, activities;
  for (int32 k = 0; k < 15; ++k) thresholds.pushBack(0.05f * static_cast<float>(k + 1));
  for (int32 b = 0; b < 16; ++b) activities.pushBack(0.1f * static_cast<float>(b) - 0.35f);
  atom.thrArr(0.0f, 0.8f, thresholds);
  atom.actArr(activities);
  f.checkIntegrity();
  return f;
}

// Five face nodes, ids 10 to 14 (eyes 40 apart, nose, mouth corners), in
// the plane z = 0.
inline egp_SpatialGraph faceGraph() {
  const float pos[5][2] = {{-20, 0}, {20, 0}, {0, 20}, {-15, 40}, {15, 40}};
  egp_SpatialGraph g;
  g.numberOfNodes(5);
  for (int32 k = 0; k < 5; ++k) {
    g.node(k).id = 10 + k;
    g.node(k).position = ets_Float3DVec(pos[k][0], pos[k][1], 0.0f);
  }
  return g;
}

// graphA's nodes at scaleA, turned by rollA degrees, shifted.
inline egp_SpatialGraph placed(const egp_SpatialGraph& graphA, float scaleA, float rollA, float dxA, float dyA) {
  egp_SpatialGraph g = graphA;
  const double r = rollA * M_PI / 180.0;
  for (int32 i = 0; i < g.numberOfNodes(); ++i) {
    ets_Float3DVec& p = g.node(i).position;
    const float x = p.x, y = p.y;
    p.x = static_cast<float>(scaleA * (std::cos(r) * x - std::sin(r) * y) + dxA);
    p.y = static_cast<float>(scaleA * (std::sin(r) * x + std::cos(r) * y) + dyA);
    p.z *= scaleA;
  }
  return g;
}

// Light grey with a dark disc of radius 2.5 at every node of graphA.
inline eim_ByteImage blobFace(int32 wA, int32 hA, const egp_SpatialGraph& graphA) {
  eim_ByteImage image(wA, hA);
  for (int32 i = 0; i < wA * hA; ++i) image.data[i] = 200;
  for (int32 n = 0; n < graphA.numberOfNodes(); ++n) {
    const ets_Float3DVec& p = graphA.node(n).position;
    for (int32 y = 0; y < hA; ++y) {
      for (int32 x = 0; x < wA; ++x) {
        const float dx = static_cast<float>(x) + 0.5f - p.x, dy = static_cast<float>(y) + 0.5f - p.y;
        if (dx * dx + dy * dy <= 6.25f) image.data[y * wA + x] = 40;
      }
    }
  }
  return image;
}

}  // namespace vlf_test

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_TESTING_LF_PROBE_H_
