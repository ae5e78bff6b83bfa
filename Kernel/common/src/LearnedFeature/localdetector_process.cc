// The local detector's run: normalise the input graph onto the reference,
// cut one window around the projected scan nodes, scan every node's area,
// drop outliers, choose the fit points, deform the reference graph onto the
// detections and map it back into the image. Everything a run relies on is
// checked first, so a refused run leaves the output graph as it was.
#include <algorithm>
#include <cmath>
#include <limits>

#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Graph/mapbases.h"
#include "Kernel/common/src/Image/filterwarp.h"
#include "Kernel/common/src/LearnedFeature/feature.h"
#include "Kernel/common/src/LearnedFeature/intimages.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/LearnedFeature/localdetector.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/LearnedFeature/specs.h"

namespace {

const char kProcessSig[] =
    "float vlf_LocalDetector::process( const eim_ByteImage& imageA, const egp_SpatialGraph& inGraphA, "
    "egp_SpatialGraph& outGraphA ) const";

// A face window is a few hundred pixels; its integral tables are built in
// full, so larger windows are refused.
const int32 kMaxWindowSide = 4096;

const ebs_BitField kAllNodes(0xFFFFFFFFu);

const double kFloatMax = std::numeric_limits<float>::max();

}  // namespace

void vlf_LocalDetector::checkFeatures(int32 nA) const {
  if (featureTableE.size() < nA) {
    throw ert_Error("%s:\n%i scan nodes but %i features", kProcessSig, nA, featureTableE.size());
  }
  for (int32 i = 0; i < nA; ++i) {
    const vlf_Feature* f = dynamic_cast<const vlf_Feature*>(featureTableE[i].get());
    if (f == nullptr) throw ert_Error("%s:\nscan node %i has no vlf_Feature", kProcessSig, i);
    if (f->patchWidth() > patchSizeE.widthE || f->patchHeight() > patchSizeE.heightE) {
      throw ert_Error("%s:\nthe feature of scan node %i (%i x %i) is larger than the patch size (%i x %i)",
                      kProcessSig, i, f->patchWidth(), f->patchHeight(), patchSizeE.widthE, patchSizeE.heightE);
    }
  }
}

float vlf_LocalDetector::process(const eim_ByteImage& imageA, const egp_SpatialGraph& inGraphA,
                                 egp_SpatialGraph& outGraphA) const {
  // 1. The feature table and what the run relies on.
  init();
  const egp_SpatialGraph* reference = dynamic_cast<const egp_SpatialGraph*>(refGraphE.get());
  if (reference == nullptr) throw ert_Error("%s:\nno reference graph (refGraphE)", kProcessSig);
  const int32 n = scanPosClusterE.size();
  if (n == 0) throw ert_Error("%s:\nno scan node", kProcessSig);
  if (strideE < 1) throw ert_Error("%s:\nstride %i is below 1", kProcessSig, strideE);
  if (patchSizeE.widthE < 0 || patchSizeE.heightE < 0) {
    throw ert_Error("%s:\nnegative patch size (%i x %i)", kProcessSig, patchSizeE.widthE, patchSizeE.heightE);
  }
  checkFeatures(n);
  const egp_SpatialMap* shapeMap = nullptr;
  if (!shapeMapE.isNull()) {
    shapeMap = dynamic_cast<const egp_SpatialMap*>(shapeMapE.get());
    if (shapeMap == nullptr) {
      throw ert_Error("%s:\nwrong shape map attached (%s)", kProcessSig, shapeMapE.get()->classId().name);
    }
  }
  const vlf_Specs& specs = vlf_LocalDetector::specs();
  const int32 pw = patchSizeE.widthE;
  const int32 ph = patchSizeE.heightE;

  // 2 - 6. The input normalised onto the reference; the scan nodes and the
  // reference shape carried onto it.
  ets_Float2DAlt alt = egp_alt2D(inGraphA, *reference, ets_RIGID_MIRROR);
  workGraphE = inGraphA;
  workGraphE.mapXY(alt, kAllNodes);
  egp_rbfMap2D(*reference, workGraphE, rbfMapE, ets_RIGID_MIRROR, ege_RBF_LINEAR);
  rbfMapE.project(scanPosClusterE, projClusterE);
  workGraphE = *reference;
  workGraphE.mapXY(rbfMapE, kAllNodes);

  // 8 - 10. The window around the projected scan nodes.
  const ets_FloatRect box = projClusterE.boundingBox();
  // The sums in 64 bits: a stored patch size or scan range near 2^31 (which
  // the reader takes) overflowed int32 here; formed wide it makes a window
  // the check below refuses.
  const float mx = static_cast<float>(static_cast<int64>(pw) + scanWidthE) * 0.5f + 1.0f;
  const float my = static_cast<float>(static_cast<int64>(ph) + scanHeightE) * 0.5f + 1.0f;
  const float x0 = box.vecMin.x - mx, y0 = box.vecMin.y - my;
  const float x1 = box.vecMax.x + mx, y1 = box.vecMax.y + my;
  const float widthF = x1 - x0, heightF = y1 - y0;
  if (!(widthF >= 1.0f && widthF < kMaxWindowSide + 1.0f && heightF >= 1.0f && heightF < kMaxWindowSide + 1.0f)) {
    throw ert_Error("%s:\na window of %g x %g pixels cannot be scanned", kProcessSig, static_cast<double>(widthF),
                    static_cast<double>(heightF));
  }
  // The coarse positions of every node's scan area (a stride's dense
  // re-scan adds at most the positions it skipped, and a few times more).
  const double windows = static_cast<double>(n) * std::max(0.0, static_cast<double>(scanWidthE) + 1.0) *
                         std::max(0.0, static_cast<double>(scanHeightE) + 1.0);
  if (windows > vlf_internal::kMaxSearchWindows) {
    throw ert_Error("%s:\n%.0f window positions (%i scan nodes, scan %i x %i) pass 2^24", kProcessSig, windows, n,
                    scanWidthE, scanHeightE);
  }
  projClusterE.translate(ets_Float2DVec(-x0, -y0));
  workGraphE.translateXY(ets_Float2DVec(-x0, -y0), kAllNodes);
  alt.vec.x -= x0;
  alt.vec.y -= y0;
  eim_filterWarp(warpImageE, imageA, alt, static_cast<int32>(widthF), static_cast<int32>(heightF),
                 warpScaleThresholdE, warpBufferE, interpolatedWarpingE);

  // 11. The scan.
  scan(warpImageE, projClusterE, detClusterE, confArrE, detectedArrE);
  // A stage base that is no number, or one whose powers pass the float
  // range (1e30, or 2 over a few hundred missed stages), weighs a rejected
  // patch NaN or infinite: the node's weight and position would be no
  // number, and the confidence with them. Refused before the output.
  for (int32 i = 0; i < n; ++i) {
    if (!std::isfinite(confArrE[i]) || !std::isfinite(detClusterE[i].x) || !std::isfinite(detClusterE[i].y)) {
      throw ert_Error("%s:\nthe patch weights of scan node %i sum to %g (stage base %g)", kProcessSig, i,
                      static_cast<double>(confArrE[i]), static_cast<double>(stageBaseE));
    }
  }

  // 12. Outliers: detections far from where the best rigid fit puts them.
  if (outlierDistanceE > 0.0f) {
    const ets_Float2DAlt fitted = projClusterE.alt(detClusterE, ets_RIGID_MIRROR);
    const float limit = outlierDistanceE * outlierDistanceE;
    for (int32 i = 0; i < detClusterE.size(); ++i) {
      const ets_Float2DVec expected = fitted * projClusterE[i];
      const double dx = static_cast<double>(detClusterE[i].x) - expected.x;
      const double dy = static_cast<double>(detClusterE[i].y) - expected.y;
      if (static_cast<float>(dx * dx + dy * dy) > limit) detectedArrE[i] = false;
    }
  }

  // 13. The fit points.
  if (resetUndetectedPositionsE) {
    for (int32 i = 0; i < n; ++i) {
      if (!detectedArrE[i]) detClusterE[i] = projClusterE[i];
    }
  } else {
    ebs_FloatArr sorted;
    const ebs_IntArr order = sorted.sortWithIndex(confArrE, 1);
    int32 k = n / 2;
    while (k < n && detectedArrE[order[k]]) ++k;
    // The first k entries, copied: a resize need not keep the elements.
    orderArrE.size(0);
    for (int32 j = 0; j < k; ++j) orderArrE.append(order[j]);
    subsetClusterE.select(projClusterE, orderArrE);
    projClusterE = subsetClusterE;
    subsetClusterE.select(detClusterE, orderArrE);
    detClusterE = subsetClusterE;
  }

  // 14. The confidence: the detected nodes' mean weight, squashed.
  float sum = 0.0f;
  for (int32 i = 0; i < n; ++i) {
    if (detectedArrE[i]) sum += confArrE[i];
  }
  const float x = (sum / static_cast<float>(n)) * 0.002f;
  const float confidence = static_cast<float>(vlf_halfTanh(x));

  // 15. The reference shape onto the detections, back into the image.
  rbfMapE.type(ege_RBF_LINEAR);
  rbfMapE.altType(ets_RIGID_MIRROR);
  rbfMapE.srcCluster(projClusterE, true);
  rbfMapE.dstCluster(detClusterE, true);
  rbfMapE.init();
  workGraphE.mapXY(rbfMapE, kAllNodes);
  ets_Float2DAlt back = alt;
  back.invert();
  workGraphE.mapXY(back, kAllNodes);

  // 16. Input nodes the reference lacks, carried over.
  if (keepInputNodesE) {
    const ebs_IntArr ids = workGraphE.nodeIdArr(kAllNodes);
    for (int32 i = 0; i < inGraphA.numberOfNodes(); ++i) {
      const egp_SpatialNode& in = inGraphA.node(i);
      if (ids.contains(in.id)) continue;
      workGraphE.resetNodeIndex();
      egp_SpatialNode& added = static_cast<egp_SpatialNode&>(workGraphE.appendNode());
      added.id = in.id;
      added.groupBF = in.groupBF;
      added.position = in.position;
    }
  }

  // 17, 18. The shape map; the result with the detector's pose.
  if (shapeMap != nullptr) {
    egp_SpatialGraph mapped;
    shapeMap->map(workGraphE, mapped);
    workGraphE = mapped;
  }
  outGraphA = workGraphE;
  outGraphA.principalMat = vde_poseMat(ets_Float3DVec(specs.tiltE, specs.panE, 0.0f), vde_EULER_CONVENTION_0);
  return confidence;
}

void vlf_LocalDetector::scan(const eim_ByteImage& windowA, const ege_Cluster2D& inA, ege_Cluster2D& outA,
                             ebs_FloatArr& confA, ebs_BoolArr& detectedA) const {
  vlf_createIntImages(windowA, sumImageE, sqrSumImageE);
  const int32 n = inA.size();
  confA.size(n);
  detectedA.size(n);
  outA.size(n);
  const int64 width = windowA.width();
  const int64 height = windowA.height();
  const int32 pw = patchSizeE.widthE;
  const int32 ph = patchSizeE.heightE;
  const int64 half = strideE >> 1;
  const float ax = static_cast<float>(pw + scanWidthE) * 0.5f;
  const float ay = static_cast<float>(ph + scanHeightE) * 0.5f;
  const float cx = static_cast<float>(pw) * 0.5f;
  const float cy = static_cast<float>(ph) * 0.5f;
  vlf_Patch coarse(pw, ph, windowA.width(), windowA.height(), windowA.width() + 1);
  coarse.pixelPtrE = windowA.data;
  coarse.sumPtrE = sumImageE.data;
  coarse.sqrSumPtrE = sqrSumImageE.data;
  vlf_Patch dense = coarse;
  vlf_Opinion opinion;

  for (int32 i = 0; i < n; ++i) {
    const ets_Float2DVec p = inA[i];
    const vlf_Feature& f = static_cast<const vlf_Feature&>(*featureTableE[i].get());
    const int64 active = f.activeStages();
    const int64 xb = vlf_internal::roundToInt32(p.x - ax);
    const int64 yb = vlf_internal::roundToInt32(p.y - ay);
    const int64 xs = std::max(xb + half, half);
    const int64 xe = std::min(xb + scanWidthE, width - pw - half);
    const int64 ys = std::max(yb + half, half);
    const int64 ye = std::min(yb + scanHeightE, height - ph - half);
    float sumW = 0.0f;
    float px = 0.0f, py = 0.0f;
    // The same sums in double, for weights whose float sums pass the float
    // range (confidences near its end).
    double sumWide = 0.0, pxWide = 0.0, pyWide = 0.0;
    bool found = false;
    // One patch at (u, v): its confidence, discounted by the stages a
    // rejected patch did not pass, into the weighted mean.
    auto evaluateAt = [&](vlf_Patch& patchA, int64 uA, int64 vA) {
      if (!patchA.moveTo(static_cast<int32>(uA), static_cast<int32>(vA))) return;
      opinion.reset();
      f.evaluate(patchA, opinion);
      float w = opinion.confidenceE;
      if (opinion.statusE == -1) {
        const int64 missed = std::max<int64>(0, active - static_cast<int64>(opinion.stageE));
        w = static_cast<float>(std::pow(static_cast<double>(stageBaseE), static_cast<double>(missed)) *
                               static_cast<double>(w));
      } else {
        found = true;
      }
      sumW += w;
      px += static_cast<float>(uA) * w;
      py += static_cast<float>(vA) * w;
      sumWide += w;
      pxWide += static_cast<double>(uA) * w;
      pyWide += static_cast<double>(vA) * w;
    };
    for (int64 v = ys; v <= ye; v += strideE) {
      for (int64 u = xs; u <= xe; u += strideE) {
        evaluateAt(coarse, u, v);
        if (half > 0 && opinion.rating() > static_cast<double>(denseConfThrE)) {
          for (int64 dy = -half; dy <= half; ++dy) {
            for (int64 dx = -half; dx <= half; ++dx) {
              if (dx != 0 || dy != 0) evaluateAt(dense, u + dx, v + dy);
            }
          }
        }
      }
    }
    if (!std::isfinite(sumW) || !std::isfinite(px) || !std::isfinite(py)) {
      // The float sums passed the float range (an infinite sum made the
      // position 0 times infinity): the mean is taken from the double sums
      // and the node's weight held at the float's end. Weights that are no
      // number or infinite stay so; the run refuses them.
      outA[i] = sumWide > 1e-10 ? ets_Float2DVec(static_cast<float>(pxWide / sumWide + cx),
                                                 static_cast<float>(pyWide / sumWide + cy))
                                : p;
      confA[i] = std::isfinite(sumWide) ? static_cast<float>(std::clamp(sumWide, -kFloatMax, kFloatMax))
                                        : static_cast<float>(sumWide);
    } else {
      if (static_cast<double>(sumW) > 1e-10) {
        const float r = 1.0f / sumW;
        outA[i] = ets_Float2DVec(px * r + cx, py * r + cy);
      } else {
        outA[i] = p;
      }
      confA[i] = sumW;
    }
    detectedA[i] = found;
  }
}
