// What the cascade and the local cascade share: the stages (each element an
// erf_Feature of its own), one threshold per stage, the factor 1/N, the
// evaluation rule, the mosaic painting and the cut back; and the chain of
// tree nodes a cascade converts into. Stages that hold no feature, and
// threshold arrays of another length, are refused where they arrive.
#ifndef KERNEL_COMMON_SRC_RECTANGLEFEATURE_STAGES_INTERNAL_H_
#define KERNEL_COMMON_SRC_RECTANGLEFEATURE_STAGES_INTERNAL_H_

#include <cfloat>
#include <cmath>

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
  // The cascades' own accessor: an index outside the stages (-1, the count)
  // was read before or past the stage array. ert_RangeError naming sigA.
  const erf_Feature& checkedStage(int32 iA, const char* sigA) const;

  // Stage activities by evalA; stops at the first margin that is not >= 0.
  template <class Eval>
  float activity(const Eval& evalA) const {
    const float result = margins<float>(evalA);
    if (std::isfinite(result)) return result;
    // Finite activities and thresholds near the float range's end overflowed
    // a margin or the running sum (3e38 over a threshold of -3e38 gave inf,
    // a later margin of -inf then NaN), though half the mean margin is
    // finite: the stages are evaluated again with the sums in double. A
    // result that is not a float in double either (a NaN activity) stays.
    const double wide = margins<double>(evalA);
    return std::fabs(wide) <= FLT_MAX ? static_cast<float>(wide) : result;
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

 private:
  // The rule with its margins and sums in Real.
  template <class Real, class Eval>
  Real margins(const Eval& evalA) const {
    const int32 n = stagesE.size();
    if (n == 0) return 1;
    Real s = -static_cast<Real>(n);
    for (int32 i = 0; i < n; ++i) {
      const Real d = static_cast<Real>(evalA(stage(i))) - static_cast<Real>(thrArrE.data[i]);
      s = s + d;
      if (!(d >= 0)) return (static_cast<Real>(factorE) * s) * static_cast<Real>(0.5);
    }
    return static_cast<Real>(0.5) * static_cast<Real>(factorE) * (static_cast<Real>(n) + s);
  }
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
