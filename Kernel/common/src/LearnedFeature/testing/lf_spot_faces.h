// Synthetic faces for the face detectors' tests: light gray images with the
// dark-spot pattern drawn at known centres and scales, the one-member
// cascade of the dark-spot quad feature that finds them, a face-like cell
// pattern drawn turned and mirrored with the cascade that tells its turns
// apart, a two-node reference graph, a probe with stages, and the check of
// what was found.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_TESTING_LF_SPOT_FACES_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_TESTING_LF_SPOT_FACES_H_

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/DetectionFramework/detinfoarr.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/LearnedFeature/sequence.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_probe.h"

namespace vlf_test {

inline egp_SpatialGraph refPair(float distanceA) {
  egp_SpatialGraph g;
  for (int32 i = 0; i < 2; ++i) {
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(g.appendNode());
    node.id = i + 1;
    node.position = ets_Float3DVec(8.0f + (i == 0 ? -0.5f : 0.5f) * distanceA, 8.0f, 0.0f);
  }
  return g;
}

// The dark-spot quad feature (16 x 16) as a one-member cascade that may be
// turned by 90 degrees: roll 0 +- 15, step 2.
inline vlf_Sequence spotCascade() {
  vlf_CompactQuadFeature quad = darkSpotQuad();
  quad.specsE.rollDevE = 15;
  quad.specsE.transDevE = 1;
  quad.minVarianceE = 25;  // flat and gently shaded windows say nothing
  vlf_Sequence s;
  s.add(quad);
  return s;
}

// Light gray with a smooth ramp and, centred at every (x, y, s), the dark
// parts of the spot pattern at scale s: the middle square of side 4 s and
// the four corner squares of side 2 s of the 8 s block.
inline eim_ByteImage squares(int32 wA, int32 hA, std::initializer_list<ets_Float3DVec> facesA) {
  eim_ByteImage image(wA, hA);
  for (int32 y = 0; y < hA; ++y) {
    for (int32 x = 0; x < wA; ++x) image.data[y * wA + x] = static_cast<uint8>(140 + (x + y) / 8);
  }
  for (const ets_Float3DVec& f : facesA) {
    for (int32 y = 0; y < hA; ++y) {
      for (int32 x = 0; x < wA; ++x) {
        const float dx = std::fabs(x + 0.5f - f.x), dy = std::fabs(y + 0.5f - f.y);
        const bool middle = dx <= 2 * f.z && dy <= 2 * f.z;
        const bool corner = std::fabs(dx - 3 * f.z) <= f.z && std::fabs(dy - 3 * f.z) <= f.z;
        if (middle || corner) image.data[y * wA + x] = 30;
      }
    }
  }
  return image;
}

// The centre and scale of each face found.
inline std::vector<ets_Float3DVec> found(const vde_DetInfoArr& infoA) {
  std::vector<ets_Float3DVec> out;
  for (int32 i = 0; i < infoA.size(); ++i) {
    const vde_DetInfo& d = infoA[i];
    if (d.act < 0) continue;
    out.emplace_back(d.uls.x + 8 * d.uls.z, d.uls.y + 8 * d.uls.z, d.uls.z);
  }
  return out;
}

// Within 2 pixels; the single-atom model answers over a range of scales
// (it sees the pattern shrunk by up to a third), so the scale only within
// 30 %.
inline void expectFaces(const vde_DetInfoArr& infoA, const std::vector<ets_Float3DVec>& wantA, float scaleTolA = 0.3f) {
  const std::vector<ets_Float3DVec> got = found(infoA);
  ASSERT_EQ(got.size(), wantA.size());
  for (const ets_Float3DVec& w : wantA) {
    bool matched = false;
    std::string seen;
    for (const ets_Float3DVec& g : got) {
      matched |= std::fabs(g.x - w.x) <= 2 && std::fabs(g.y - w.y) <= 2 && std::fabs(g.z / w.z - 1) <= scaleTolA;
      seen += " (" + std::to_string(g.x) + ", " + std::to_string(g.y) + ", " + std::to_string(g.z) + ")";
    }
    EXPECT_TRUE(matched) << w.x << " " << w.y << " " << w.z << " among" << seen;
  }
}

// A face-like pattern over the quad's 4 x 4 cells (2 x 2 pixels each, block
// at (4, 4) of the 16 x 16 window): dark cells where darkA has a bit (4 r +
// c), the rest light. Only a close match passes (normalised value above
// 0.75); a pan makes the finder add mirrored channels.
inline vlf_Sequence patternCascade(uint16 darkA, float panA) {
  vlf_CompactQuadFeature quad = darkSpotQuad();
  vlf_CompactQuadData& atom = quad.atomArrE[0];
  ebs_FloatArr thresholds, activities;
  // Bins of 0.025 from 0.6 up: the closer the match, the higher the
  // confidence, so that the best window of a face is its true place.
  for (int32 k = 0; k < 15; ++k) thresholds.pushBack(0.6f + 0.025f * static_cast<float>(k + 1));
  for (int32 b = 0; b < 16; ++b) activities.pushBack(b >= 6 ? 0.1f * static_cast<float>(b - 5) : -1.0f);
  atom.create(16, 16, 4, 4, 2, 2, static_cast<uint16>(~darkA));
  atom.thrArr(0.6f, 1.0f, thresholds);
  atom.actArr(activities);
  quad.minVarianceE = 25;
  quad.specsE.rollDevE = 15, quad.specsE.transDevE = 1, quad.specsE.panE = panA;
  quad.checkIntegrity();
  vlf_Sequence s;
  s.add(quad);
  return s;
}

// Faces of the pattern at (x, y) and scale s on flat gray, turned by roll
// degrees (x' = c x - s y, y' = s x + c y about the centre) after an
// optional left-right mirror.
struct Posed {
  float x, y, s, roll;
  bool mirrored;
};
inline eim_ByteImage patternFaces(int32 wA, int32 hA, uint16 darkA, const std::vector<Posed>& facesA) {
  eim_ByteImage image(wA, hA);
  for (int32 i = 0; i < wA * hA; ++i) image.data[i] = 200;
  for (const Posed& f : facesA) {
    const double r = -f.roll * M_PI / 180.0;
    for (int32 y = 0; y < hA; ++y) {
      for (int32 x = 0; x < wA; ++x) {
        const double px = x + 0.5 - f.x, py = y + 0.5 - f.y;
        double u = (std::cos(r) * px - std::sin(r) * py) / f.s;
        const double v = (std::sin(r) * px + std::cos(r) * py) / f.s;
        if (f.mirrored) u = -u;
        const int32 c = static_cast<int32>(std::floor((u + 4) / 2));
        const int32 row = static_cast<int32>(std::floor((v + 4) / 2));
        if (c >= 0 && c < 4 && row >= 0 && row < 4 && (darkA >> (4 * row + c) & 1)) image.data[y * wA + x] = 30;
      }
    }
  }
  return image;
}

// A probe with stages, which the sensitivity clips (to nothing here) and
// a channel set-up resets (to nothing).
struct StagedProbe : ProbeFeature {
  using ProbeFeature::ProbeFeature;
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new StagedProbe(*this));
    return copy;
  }
  int32 stages() const override { return activeE; }
  void activeStages(int32) override {}
  void resetActiveStages() override {}
};

}  // namespace vlf_test

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_TESTING_LF_SPOT_FACES_H_
