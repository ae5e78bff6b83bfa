// The landmark search of one layer: window, warp, per-node staged search,
// detections and the topology fit. Everything a run could trip over is
// checked before the caller's graph and detection record change: the stage
// base, the fit, the working set's first entry, the feature sizes (none
// larger than its entry's first, none negative) and the window (finite, at
// least 1 and at most kMaxWindowSide pixels a side).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Image/filterwarp.h"
#include "Kernel/common/src/LearnedFeature/feature.h"
#include "Kernel/common/src/LearnedFeature/intimages.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/LearnedFeature/localtopologylayer.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/LearnedFeature/preparedfeature.h"
#include "Kernel/common/src/LearnedFeature/specs.h"
#include "Kernel/common/src/Tensor/float3dalt.h"
#include "Kernel/common/src/Topology/detection.h"
#include "Kernel/common/src/Topology/topology.h"
#include "Kernel/common/src/Topology/topologyfit.h"

namespace {

// The signature the layer's errors name, written as the library always has.
const char kProcessSig[] = "float vlf_LocalTopologyLayer::process( .... ) const";

// Larger windows than this are refused: a face window is a few hundred
// pixels, and the window's integral tables are built in full.
const int32 kMaxWindowSide = 4096;

const ebs_BitField kAllNodes(0xFFFFFFFFu);

// ln( 0.00001 ): windows whose weight would fall below 1e-5 do not count.
const double kLnWeightFloor = -11.512925490232353;

// The features searched for one node, in order.
std::vector<const vlf_Feature*> featuresOf(const ebs_ObjectArr& entryA) {
  std::vector<const vlf_Feature*> features;
  for (int32 i = 0; i < entryA.size(); ++i) {
    features.push_back(dynamic_cast<const vlf_Feature*>(entryA[i].get()));
  }
  return features;
}

// The stage weights: w[k] = b^k by repeated single-precision products, for
// k up to the count n of further stages that still count, but no further
// than the most active stages any feature has (no index can go beyond).
struct StageWeights {
  int64 n = 0;
  std::vector<float> w;
  StageWeights(float baseA, int32 mostActiveA) {
    n = static_cast<int64>(kLnWeightFloor / std::log(static_cast<double>(baseA)));
    const int64 last = std::min<int64>(n, std::max(mostActiveA, 0));
    w.resize(static_cast<size_t>(last) + 1);
    w[0] = 1.0f;
    for (size_t k = 1; k < w.size(); ++k) w[k] = w[k - 1] * baseA;
  }
  // The weight of a window of a feature with activeA active stages that
  // ended at stage stageA; 0 for windows that do not count. The bound
  // activeA - n is compared signed: a feature with fewer active stages than
  // n counts every window by its distance from the last stage.
  float at(int32 activeA, uint32 stageA) const {
    const int64 k = static_cast<int64>(activeA) - static_cast<int64>(stageA);
    if (!(static_cast<int64>(stageA) > static_cast<int64>(activeA) - n) || k < 0 ||
        k >= static_cast<int64>(w.size())) {
      return 0.0f;
    }
    return w[static_cast<size_t>(k)];
  }
};

bool sameBits(float aA, float bA) { return std::memcmp(&aA, &bA, sizeof aA) == 0; }

bool sameFloats(const ets_FloatVec& aA, const ets_FloatVec& bA) {
  return aA.size() == bA.size() &&
         (aA.size() == 0 || std::memcmp(aA.data, bA.data, sizeof(float) * static_cast<size_t>(aA.size())) == 0);
}

// Bit for bit: a scaled copy is kept only for the very topology it came
// from.
bool sameTopology(const vtp_Topology& aA, const vtp_Topology& bA) {
  return aA.idArrE == bA.idArrE && sameFloats(aA.posVecE, bA.posVecE) && sameFloats(aA.precVecE, bA.precVecE);
}

// What a fit takes from the stored one besides its topology.
bool sameFitSettings(const vtp_TopologyFit& aA, const vtp_TopologyFit& bA) {
  return sameBits(aA.defaultStdDevE, bA.defaultStdDevE) && aA.rigidIterationsE == bA.rigidIterationsE &&
         aA.isotropicFitE == bA.isotropicFitE;
}

}  // namespace

float vlf_LocalTopologyLayer::process(const eim_ByteImage& imageA, const vtp_Topology& topologyA,
                                      egp_SpatialGraph& graphA, vtp_Detection& detectionA) const {
  // 1. What the run needs, checked before anything changes.
  if (workFeatureSetE.size() == 0) {
    throw ert_Error("%s:\nno working features available (was initFeatures() executed?)", kProcessSig);
  }
  if (!vlf_usableStageBase(stageBaseE)) {
    throw ert_Error("%s:\nstage base %g is outside (0, 1)", kProcessSig, static_cast<double>(stageBaseE));
  }
  if (topologyFitE.isNull()) throw ert_Error("%s:\nno topology fit (topologyFitE is empty)", kProcessSig);
  const ebs_ObjectArr& firstEntry = static_cast<const ebs_ObjectArr&>(*workFeatureSetE.data[0].get());
  if (firstEntry.size() == 0) {
    throw ert_Error("%s:\nthe first entry (node %lli) of the working features holds no feature", kProcessSig,
                    static_cast<long long>(workFeatureSetE.key(0)));
  }
  for (int32 e = 0; e < workFeatureSetE.size(); ++e) {
    const std::vector<const vlf_Feature*> features =
        featuresOf(static_cast<const ebs_ObjectArr&>(*workFeatureSetE.data[e].get()));
    for (const vlf_Feature* f : features) {
      if (f->patchWidth() < 0 || f->patchHeight() < 0 || f->patchWidth() > features[0]->patchWidth() ||
          f->patchHeight() > features[0]->patchHeight()) {
        throw ert_Error("%s:\na feature of node %lli (%i x %i) is larger than the node's first (%i x %i)",
                        kProcessSig, static_cast<long long>(workFeatureSetE.key(e)), f->patchWidth(),
                        f->patchHeight(), features[0]->patchWidth(), features[0]->patchHeight());
      }
    }
  }

  // 2. A local fit of a scaled copy of the topology, kept from run to run
  // while the topology, the stored fit's settings and the reference
  // distance stay.
  const vtp_TopologyFit* storedFit = dynamic_cast<const vtp_TopologyFit*>(topologyFitE.get());
  if (storedFit == nullptr || scaledFitE.topologyE.isNull() || !sameFitSettings(*storedFit, scaledFitE) ||
      refDistanceE.id1 != scaledRefE.id1 || refDistanceE.id2 != scaledRefE.id2 ||
      !sameBits(refDistanceE.value, scaledRefE.value) || !sameTopology(topologyA, scaledFromE)) {
    scaledFitE.topologyE.release();
    vtp_TopologyFit fresh(*topologyFitE.get());
    fresh.topologyE.assign(topologyA);
    static_cast<vtp_Topology&>(*fresh.topologyE.get()).scale(refDistanceE);
    scaledFromE = topologyA;
    scaledRefE = refDistanceE;
    scaledFitE = fresh;
  }
  vtp_TopologyFit& fit = scaledFitE;
  const vtp_Topology& topology = static_cast<const vtp_Topology&>(*fit.topologyE.get());

  // 4, 5, 6. The upright topology at the current tilt and pan.
  const vlf_Feature& first = *featuresOf(firstEntry)[0];
  const int32 pw = first.patchWidth();
  const int32 ph = first.patchHeight();
  egp_SpatialGraph work = topology.graph();
  ets_Float3DVec pose = vde_poseVec(graphA.principalMat, vde_EULER_CONVENTION_1);
  pose.z = 0.0f;
  const ets_Float3DMat rotation = vde_poseMat(pose, vde_EULER_CONVENTION_1);
  for (int32 i = 0; i < work.numberOfNodes(); ++i) work.node(i).position = rotation * work.node(i).position;
  work.principalMat = rotation * work.principalMat;

  // 7. The window around the featured nodes.
  ebs_IntArr featured;
  for (int32 e = 0; e < workFeatureSetE.size(); ++e) {
    // A key outside int32 names no node (cut, 2^32 + 5 would stand for 5).
    if (vlf_internal::isInt32(workFeatureSetE.key(e))) featured.append(static_cast<int32>(workFeatureSetE.key(e)));
  }
  egp_SpatialGraph sub;
  sub.subGraph(work, featured, egp_NODE_ID, nullptr);
  const ets_FloatRect box = sub.boundingBoxXY(kAllNodes);
  const float minX = box.vecMin.x, minY = box.vecMin.y, maxX = box.vecMax.x, maxY = box.vecMax.y;
  const float widthF = (((maxX + 2.0f) + static_cast<float>(pw)) + static_cast<float>(scanWidthE)) - minX;
  const float heightF = (((maxY + 2.0f) + static_cast<float>(ph)) + static_cast<float>(scanHeightE)) - minY;
  if (!(widthF >= 1.0f && widthF < kMaxWindowSide + 1.0f && heightF >= 1.0f && heightF < kMaxWindowSide + 1.0f)) {
    throw ert_Error("%s:\na window of %g x %g pixels cannot be searched", kProcessSig, static_cast<double>(widthF),
                    static_cast<double>(heightF));
  }
  const int32 width = static_cast<int32>(widthF);
  const int32 height = static_cast<int32>(heightF);

  // Every feature of every entry searches an area of (2 hw + 1) x (2 hh + 1)
  // positions at most.
  int64 featureCount = 0;
  for (int32 e = 0; e < workFeatureSetE.size(); ++e) {
    featureCount += static_cast<const ebs_ObjectArr&>(*workFeatureSetE.data[e].get()).size();
  }
  const double sideX = 2.0 * vlf_internal::roundToInt32(static_cast<float>(scanWidthE) * 0.5f) + 1.0;
  const double sideY = 2.0 * vlf_internal::roundToInt32(static_cast<float>(scanHeightE) * 0.5f) + 1.0;
  const double windows = static_cast<double>(featureCount) * std::max(0.0, sideX) * std::max(0.0, sideY);
  if (windows > vlf_internal::kMaxSearchWindows) {
    throw ert_Error("%s:\n%.0f window positions (%lli features, scan %i x %i) pass 2^24", kProcessSig, windows,
                    static_cast<long long>(featureCount), scanWidthE, scanHeightE);
  }

  // 8. Nodes centred in the window.
  const ets_Float2DVec centre((maxX + minX) * 0.5f, (maxY + minY) * 0.5f);
  const ets_Float2DVec half(static_cast<float>(width * 0.5), static_cast<float>(height * 0.5));
  work.translateXY(half - centre, kAllNodes);
  workGraphE = work;

  // 9, 10, 11. The window warped out of the image; the detections follow.
  const ets_Float2DAlt alt = egp_alt2D(graphA, workGraphE, ets_RIGID_MIRROR);
  eim_filterWarp(warpImageE, imageA, alt, width, height, 3.0f, warpBufferE, true);
  if (!(detectionA.idArrE == topology.idArrE)) detectionA.init(topology.idArrE);
  if (resetDetectionE) detectionA.reset();
  detectionA.transform(alt);

  // 12. The search.
  const float score = scan(warpImageE, topology, workGraphE, detectionA);

  // 13. The fit, in window coordinates.
  ets_Float3DMat rigid;
  fit.fit(detectionA, rigid, graphA);
  graphA.principalMat = rigid;

  // 14. Back into the image.
  ets_Float2DAlt inverse = alt;
  inverse.invert();
  detectionA.transform(inverse);
  ets_Float3DAlt back;
  back.mat.xx = inverse.mat.xx;
  back.mat.xy = inverse.mat.xy;
  back.mat.yx = inverse.mat.yx;
  back.mat.yy = inverse.mat.yy;
  back.vec.x = inverse.vec.x;
  back.vec.y = inverse.vec.y;
  back.mat.zz = std::sqrt(back.mat.xx * back.mat.xx + back.mat.xy * back.mat.xy + back.mat.xz * back.mat.xz);
  graphA.map(back, graphA, kAllNodes);
  return score;
}

float vlf_LocalTopologyLayer::scan(const eim_ByteImage& imageA, const vtp_Topology& topologyA,
                                   const egp_SpatialGraph& graphA, vtp_Detection& detectionA) const {
  vlf_createIntImages(imageA, sumImageE, sqrSumImageE);
  const int32 width = imageA.width();
  const int32 height = imageA.height();
  const float invPrecision = 1.0f / precisionE;
  const float variance = inputStdDevE * inputStdDevE;
  const ets_Float3DVec pose = vde_poseVec(graphA.principalMat, vde_EULER_CONVENTION_1);
  const float tilt = pose.x;
  const float pan = pose.y;
  int32 mostActive = 0;
  for (int32 e = 0; e < workFeatureSetE.size(); ++e) {
    for (const vlf_Feature* f : featuresOf(static_cast<const ebs_ObjectArr&>(*workFeatureSetE.data[e].get()))) {
      mostActive = std::max(mostActive, f->activeStages());
    }
  }
  const StageWeights weights(stageBaseE, mostActive);
  const int32 hw = vlf_internal::roundToInt32(static_cast<float>(scanWidthE) * 0.5f);
  const int32 hh = vlf_internal::roundToInt32(static_cast<float>(scanHeightE) * 0.5f);
  float score = 0.0f;
  // Each feature laid out for the tables' pitch (kept for the next run)
  // scans its node's area with all of the area's windows worked out
  // together (rows of a few windows alone fill the lanes poorly).
  if (preparedFirstE.empty()) {
    int32 slots = 0;
    for (int32 e = 0; e < workFeatureSetE.size(); ++e) {
      preparedFirstE.push_back(slots);
      slots += static_cast<const ebs_ObjectArr&>(*workFeatureSetE.data[e].get()).size();
    }
    preparedE.resize(static_cast<size_t>(slots));
  }
  std::vector<AreaRow>& areaRows = areaRowsE;
  std::vector<vlf_Patch>& areaWindows = areaWindowsE;
  std::vector<const vlf_Patch*>& areaWindowPtrs = areaWindowPtrsE;
  std::vector<vlf_Opinion>& areaOpinions = areaOpinionsE;

  for (int32 k = 0; k < topologyA.idArrE.size(); ++k) {
    const int32 id = topologyA.idArrE[k];
    const int32 entryIndex = workFeatureSetE.index(id);
    if (entryIndex < 0) continue;
    const std::vector<const vlf_Feature*> features =
        featuresOf(static_cast<const ebs_ObjectArr&>(*workFeatureSetE.data[entryIndex].get()));
    if (features.empty()) continue;
    if (replaceDetectionsE) detectionA.reset(id);
    const int32 nodeIndex = graphA.nodeIndex(id);
    if (nodeIndex < 0) continue;
    const ets_Float3DVec& p = graphA.node(nodeIndex).position;
    const int32 w = features[0]->patchWidth();
    const int32 h = features[0]->patchHeight();

    // The search area, in 64 bits: no position or range wraps around.
    const int64 x0 = vlf_internal::roundToInt32(p.x - 0.5f * static_cast<float>(w));
    const int64 y0 = vlf_internal::roundToInt32(p.y - 0.5f * static_cast<float>(h));
    const int64 xMin = std::max<int64>(0, x0 - hw);
    const int64 xMax = std::min<int64>(x0 + hw, static_cast<int64>(width) - w);
    const int64 yMin = std::max<int64>(0, y0 - hh);
    const int64 yMax = std::min<int64>(y0 + hh, static_cast<int64>(height) - h);
    vlf_Patch patch(w, h, width, height, width + 1);
    patch.pixelPtrE = imageA.data;
    patch.sumPtrE = sumImageE.data;
    patch.sqrSumPtrE = sqrSumImageE.data;
    const float cx = 0.5f * static_cast<float>(w);
    const float cy = 0.5f * static_cast<float>(h);
    const int64 hh2 = static_cast<int64>(hh) * hh;

    // The area's windows, the same for every feature of the node (all of
    // its first's size): the rows narrowed towards top and bottom.
    areaRows.clear();
    areaWindows.clear();
    for (int64 y = yMin; y <= yMax; ++y) {
      const int64 dy = y - y0;
      // A scan height below 2 has no half-height to narrow by.
      const int64 shrink = hh2 > 0 ? (dy * dy * hw) / hh2 : 0;
      const int64 first = xMin + shrink, last = xMax - shrink;
      if (first > last || !patch.moveTo(static_cast<int32>(first), static_cast<int32>(y))) continue;
      areaRows.push_back(AreaRow{y, first, last, areaWindows.size()});
      for (int64 x = first; x <= last; ++x) {
        areaWindows.push_back(patch);
        patch.next();
      }
    }
    areaWindowPtrs.resize(areaWindows.size());
    for (size_t i = 0; i < areaWindows.size(); ++i) areaWindowPtrs[i] = &areaWindows[i];

    for (size_t j = 0; j < features.size(); ++j) {
      const vlf_Feature* f = features[j];
      const vlf_Specs& specs = f->specs();
      if (std::fabs(specs.panE - pan) > maxPanDevE || std::fabs(specs.tiltE - tilt) > maxTiltDevE) continue;
      const int32 active = f->activeStages();
      vlf_internal::PreparedFeature& prepared =
          preparedE[static_cast<size_t>(preparedFirstE[static_cast<size_t>(entryIndex)]) + j];
      // The working entries share the stored features, so their active
      // stages may have changed since the last run: a layout kept from then
      // ran the old stages (and weighed windows against the new count).
      if (prepared.pitch() == 0 || !prepared.current(*f)) {
        prepared.prepare(*f, width + 1);
      } else if (prepared.pitch() != width + 1) {
        prepared.repitch(width + 1);
      }
      // The whole area worked out together, each window's opinion a fresh
      // one; the weights are then summed row by row.
      areaOpinions.resize(areaWindows.size());
      for (vlf_Opinion& o : areaOpinions) {
        o.reset();
        o.hitE = 1;
      }
      prepared.evaluateWindows(areaWindowPtrs.data(), static_cast<int32>(areaWindowPtrs.size()), areaOpinions.data());
      double w0 = 0, sx = 0, sxx = 0, sxy = 0, sy = 0, syy = 0;
      for (const AreaRow& row : areaRows) {
        const float yrel = (static_cast<float>(row.y) - p.y) + cy;
        float rowWeight = 0.0f;
        for (int64 x = row.first; x <= row.last; ++x) {
          const vlf_Opinion& opinion = areaOpinions[row.start + static_cast<size_t>(x - row.first)];
          const float weight = weights.at(active, opinion.stageE) * opinion.confidenceE;
          if (weight != 0.0f) {
            const float xrel = (cx - p.x) + static_cast<float>(x);
            const float t = xrel * weight;
            rowWeight += weight;
            sx += t;
            sxx += xrel * t;
            sxy += t * yrel;
          }
        }
        if (rowWeight > 0.0f) {
          sy += rowWeight * yrel;
          syy += yrel * yrel * rowWeight;
          w0 += rowWeight;
        }
      }
      const double a = inputActivityE;
      const double prior = 0.5 * a * variance;
      const double total = a + w0;
      const double inv = total > 0 ? 1.0 / total : 1.0;
      const double mx = sx * inv;
      const double my = sy * inv;
      const double cxx = ((sxx + prior) * inv - mx * mx) * invPrecision;
      const double cxy = (sxy * inv - my * mx) * invPrecision;
      const double cyy = ((syy + prior) * inv - my * my) * invPrecision;
      detectionA.add(k, static_cast<float>(p.x + mx), static_cast<float>(p.y + my), static_cast<float>(cxx),
                     static_cast<float>(cxy), static_cast<float>(cyy));
      score = static_cast<float>(score + total);
    }
  }
  return score;
}
