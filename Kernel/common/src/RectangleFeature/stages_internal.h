// What the cascade and the local cascade share: the stages (each element an
// erf_Feature of its own), one threshold per stage, the factor 1/N, the
// evaluation rule, the mosaic painting and the cut back; and the chain of
// tree nodes a cascade converts into. Stages that hold no feature, and
// threshold arrays of another length, are refused where they arrive.
#ifndef KERNEL_COMMON_SRC_RECTANGLEFEATURE_STAGES_INTERNAL_H_
#define KERNEL_COMMON_SRC_RECTANGLEFEATURE_STAGES_INTERNAL_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/RectangleFeature/feature.h"
#include "Kernel/common/src/RectangleFeature/nodefeature.h"
#include "Kernel/common/src/RectangleFeature/scanfeature.h"

namespace erf_internal {

class Stages {
 public:
  int32 count() const { return stagesE.size(); }
  const erf_Feature& stage(int32 iA) const { return *static_cast<const erf_Feature*>(stagesE[iA].get()); }

  // Stage activities by evalA; stops at the first margin that is not >= 0.
  template <class Eval>
  float activity(const Eval& evalA) const {
    const int32 n = stagesE.size();
    if (n == 0) return 1.0f;
    float s = -static_cast<float>(n);
    for (int32 i = 0; i < n; ++i) {
      const float d = evalA(stage(i)) - thrArrE.data[i];
      s = s + d;
      if (!(d >= 0.0f)) return (factorE * s) * 0.5f;
    }
    return 0.5f * factorE * (static_cast<float>(n) + s);
  }

  void refreshFactor() { factorE = stagesE.size() > 0 ? static_cast<float>(1.0 / stagesE.size()) : 0.0f; }
  void copy(const Stages& otherA);
  void add(const erf_Feature& featureA, float thrA);
  // Keeps the first sizeA stages and their storage (extraA: the cascade's
  // slp values, cut alike); the factor stays.
  void cut(int32 sizeA, ebs_FloatArr* extraA);
  // Every stage an erf_Feature and one threshold per stage (and per stage
  // each of sizesA), else ert_Error naming sigA.
  static void check(const ebs_ObjectArr& stagesA, const ebs_FloatArr& thrArrA, std::initializer_list<int32> sizesA,
                    const char* sigA);
  // Every element holds an erf_Feature, else ert_Error naming sigA.
  static void checkFeatures(const ebs_ObjectArr& stagesA, const char* sigA);
  void paint(eim_FloatImage& imageA, int32 patchWidthA, int32 patchHeightA) const;
  // The chain of nodes (ids 0.., thresholds, clones of the stages) along
  // upper children into rootA, paths cleared at the end. Refused before
  // anything changes beyond the tree depth bound.
  void toChain(erf_NodeFeature& rootA, const char* sigA) const;

  ebs_ObjectArr stagesE;
  ebs_FloatArr thrArrE;
  float factorE = 0.0f;  // never streamed
};

// What every scan feature of the library carries besides its decision:
// reference points and ids, patch size and preferred scan parameters, stored
// one after the other in this order.
struct ScanFrame {
  void copyFrame(const erf_ScanFeature& featureA);
  void writeFrame(esm_OutStream& outA) const;
  void readFrame(esm_InStream& inA);

  ege_Cluster2D refClusterE;
  ebs_IntArr refIdArrE;
  int32 patchWidthE = 0;
  int32 patchHeightE = 0;
  erf_ScanParam preferredScanParamE;
};

// The tree's add: an empty root becomes a copy of nodeA, else the root's add.
void addToTree(erf_NodeFeature& rootA, const erf_NodeFeature& nodeA);

}  // namespace erf_internal

#endif  // KERNEL_COMMON_SRC_RECTANGLEFEATURE_STAGES_INTERNAL_H_
