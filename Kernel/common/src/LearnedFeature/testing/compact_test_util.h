// Small compact features for tests, made only with the atom builders
// (create, thrArr, actArr, setWgtOffs) from a seed: every atom fits the
// window, thresholds ascend, activities span both signs. Stages get the
// given sizes, rejection thresholds rejA (one per stage), false-positive
// rates 0.5 and all stages active.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_TESTING_COMPACT_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_TESTING_COMPACT_TEST_UTIL_H_

#include <vector>

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/LearnedFeature/compactquadfeature.h"
#include "Kernel/common/src/LearnedFeature/compactrectfeature.h"
#include "Kernel/common/src/LearnedFeature/compactwavefeature.h"

namespace vlf_test {

class Seeded {
 public:
  explicit Seeded(uint32 seedA) : state_(seedA * 2654435761u + 1u) {}
  // 0 .. limitA - 1 (0 for a limit below 2).
  int32 below(int32 limitA) {
    state_ = state_ * 1664525u + 1013904223u;
    if (limitA < 2) return 0;
    return static_cast<int32>((state_ >> 8) % static_cast<uint32>(limitA));
  }
  float between(float loA, float hiA) { return loA + (hiA - loA) * static_cast<float>(below(10001)) / 10000.0f; }

 private:
  uint32 state_;
};

inline ebs_FloatArr activityArr(Seeded& rA, float scaleA) {
  ebs_FloatArr a;
  for (int32 i = 0; i < 16; ++i) a.pushBack(rA.between(-scaleA, scaleA));
  return a;
}

inline ebs_FloatArr ascending(Seeded& rA, float loA, float hiA) {
  ebs_FloatArr t;
  float v = loA;
  for (int32 i = 0; i < 15; ++i) t.pushBack(v += rA.between(0.0f, (hiA - loA) / 15.0f));
  return t;
}

template <class Feature>
void setStages(Feature& fA, int32 wA, int32 hA, const std::vector<int16>& sizesA, const std::vector<float>& rejA) {
  fA.patchWidthE = wA;
  fA.patchHeightE = hA;
  fA.stageSizeArrE.size(0);
  fA.rejThrArrE.size(0);
  fA.fprArrE.size(0);
  int32 atoms = 0;
  for (size_t s = 0; s < sizesA.size(); ++s) {
    fA.stageSizeArrE.pushBack(sizesA[s]);
    fA.rejThrArrE.pushBack(rejA[s]);
    fA.fprArrE.pushBack(0.5f);
    atoms += sizesA[s];
  }
  fA.atomArrE.size(atoms);
  fA.activeStagesE = static_cast<int32>(sizesA.size());
  fA.specsE.transDevE = 0.5f;
  fA.specsE.rollDevE = 15.0f;
}

inline vlf_CompactQuadFeature quadFeature(int32 wA, int32 hA, const std::vector<int16>& sizesA,
                                          const std::vector<float>& rejA, uint32 seedA) {
  vlf_CompactQuadFeature f;
  f.minVarianceE = 0.01f;
  setStages(f, wA, hA, sizesA, rejA);
  Seeded r(seedA);
  for (int32 i = 0; i < f.atomArrE.size(); ++i) {
    vlf_CompactQuadData& a = f.atomArrE[i];
    const int32 w = 1 + r.below(wA / 4), h = 1 + r.below(hA / 4);
    a.create(wA, hA, static_cast<uint8>(r.below(wA - 4 * w + 1)), static_cast<uint8>(r.below(hA - 4 * h + 1)),
             static_cast<uint8>(w), static_cast<uint8>(h), static_cast<uint16>(r.below(65536)));
    a.thrArr(-2.5f, 2.5f, ascending(r, -2.5f, 2.5f));
    a.actArr(activityArr(r, 0.8f));
  }
  return f;
}

inline vlf_CompactRectFeature rectFeature(int32 wA, int32 hA, const std::vector<int16>& sizesA,
                                          const std::vector<float>& rejA, uint32 seedA) {
  vlf_CompactRectFeature f;
  f.minVarianceE = 0.005f;
  f.invAreaE = 1.0f / static_cast<float>(wA * hA);
  setStages(f, wA, hA, sizesA, rejA);
  Seeded r(seedA);
  for (int32 i = 0; i < f.atomArrE.size(); ++i) {
    vlf_CompactRectData& a = f.atomArrE[i];
    const uint8 type = static_cast<uint8>(r.below(vlf_CompactRectData::kTypes));
    const vlf_CompactRectData::Pattern& p = vlf_CompactRectData::pattern(type);
    const int32 w = 1 + r.below(wA / p.cols), h = 1 + r.below(hA / p.rows);
    a.create(wA, hA, static_cast<uint8>(r.below(wA - p.cols * w + 1)), static_cast<uint8>(r.below(hA - p.rows * h + 1)),
             static_cast<uint8>(w), static_cast<uint8>(h), type);
    a.setWgtOffs(r.between(0.2f, 2.0f), r.between(4.0f, 12.0f));
    a.actArr(activityArr(r, 0.8f));
  }
  return f;
}

inline vlf_CompactWaveFeature waveFeature(int32 wA, int32 hA, int32 colsA, const std::vector<int16>& sizesA,
                                          const std::vector<float>& rejA, uint32 seedA) {
  vlf_CompactWaveFeature f;
  f.minVarianceE = 0.01f;
  f.colsE = colsA;
  setStages(f, wA, hA, sizesA, rejA);
  for (size_t s = 0; s < sizesA.size(); ++s) f.accThrArrE.pushBack(1e30f);
  Seeded r(seedA);
  for (int32 i = 0; i < f.atomArrE.size(); ++i) {
    vlf_CompactWaveData& a = f.atomArrE[i];
    const int32 w = 1 + r.below(wA / colsA), h = 1 + r.below(hA / colsA);
    a.create(wA, hA, r.below(wA - colsA * w + 1), r.below(hA - colsA * h + 1), w, h, colsA, r.between(0.3f, 3.0f),
             r.between(-3.14f, 3.14f), r.between(2.0f, 6.0f));
    a.thrArr(0.0f, 2.0f, ascending(r, 0.0f, 2.0f));
    a.actArr(activityArr(r, 0.8f));
  }
  return f;
}

}  // namespace vlf_test

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_TESTING_COMPACT_TEST_UTIL_H_
