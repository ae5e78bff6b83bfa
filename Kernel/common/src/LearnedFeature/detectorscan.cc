/*
 * Supplies the steps around a detector scan: refusing unusable settings, clipping the search
 * region, bounding the scale, and turning raw candidates into reported faces. The checks take the
 * caller's signature, so an error names the operation that was called. Candidates go through
 * reportFaces(), which clusters, merges, shifts, optionally refines and finally maps them;
 * placeGraph() then can lay a reference graph over a face's pose. Nothing is kept between calls,
 * and results leave through return values or the arguments.
 */
#include "Kernel/common/src/LearnedFeature/detectorscan.h"

#include <algorithm>
#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/scalecount.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/LearnedFeature/anglemap.h"
#include "Kernel/common/src/LearnedFeature/learnedfeaturelib.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"

namespace vlf_internal {

// Inverted corners throw, but a region without area is legal and comes back as all zeros.
ets_IntRect scanRegion(const ets_IntRect& regionA, const eim_ByteImage& imageA, const char* sigA) {
  if (regionA.vecMax.x < regionA.vecMin.x || regionA.vecMax.y < regionA.vecMin.y) {
    throw ert_Error("%s:\nregion ( %i, %i, %i, %i ) has inverted corners", sigA, regionA.vecMin.x, regionA.vecMin.y,
                    regionA.vecMax.x, regionA.vecMax.y);
  }
  ets_IntRect region(0, 0, 0, 0);
  // The area is only asked whether it is 0: the product of two sides of up
  // to 2^32 - 1 (a region from the least to the largest int32) overflowed
  // even in 64 bits. The corners are not inverted, so no side is negative.
  const bool area = regionA.vecMax.x != regionA.vecMin.x && regionA.vecMax.y != regionA.vecMin.y;
  if (area) {
    auto clampTo = [](int32 vA, int32 hiA) { return std::min(std::max(vA, 0), hiA); };
    // Both corners are clamped separately, so a region beside the image collapses at its edge: x
    // from 120 to 150 in an image 100 wide becomes 100 to 100.
    region.set(clampTo(regionA.vecMin.x, imageA.width()), clampTo(regionA.vecMin.y, imageA.height()),
               clampTo(regionA.vecMax.x, imageA.width()), clampTo(regionA.vecMax.y, imageA.height()));
  }
  return region;
}

// The tighter axis decides, since the scaled patch has to fit both ways. A patch counts as one
// pixel more than its stored size.
float largestScale(const ets_IntRect& sectionA, int32 pwA, int32 phA, int32 bwA, int32 bhA, bool useBorderA,
                   float limitA) {
  const float w = static_cast<float>(sectionA.vecMax.x - sectionA.vecMin.x);
  const float h = static_cast<float>(sectionA.vecMax.y - sectionA.vecMin.y);
  float largest;
  if (useBorderA) {
    // The border may hang over the section, so it is taken off both sides: patch 24 with border 4
    // needs 17 pixels, and a section 170 wide allows scale 10 instead of 6.8. Half the patch is
    // the floor: with border 10 the divisor is 12, not 5.
    const int64 ew = std::max<int64>(static_cast<int64>(pwA) + 1 - 2 * static_cast<int64>(bwA), pwA / 2);
    const int64 eh = std::max<int64>(static_cast<int64>(phA) + 1 - 2 * static_cast<int64>(bhA), phA / 2);
    largest = std::min(w / static_cast<float>(ew), h / static_cast<float>(eh));
  } else {
    // In 64 bits: a stored patch of 2147483647 columns overflowed the + 1.
    largest = std::min(w / static_cast<float>(static_cast<int64>(pwA) + 1),
                       h / static_cast<float>(static_cast<int64>(phA) + 1));
  }
  // A negative limit means no limit.
  if (limitA >= 0.0f) largest = std::min(largest, limitA);
  return largest;
}

// The scale step is stored with the detector, and every scale is a scan of
// its level: the library's bound on the scales of one scan holds.
void checkScaleCount(float minA, float maxA, float stepA, const char* sigA) {
  ebs_checkScaleCount(minA, maxA, stepA, sigA);
}

// Results are appended to infoArrA, which is not cleared. passA, when given, runs parallel to
// candidatesA and tells which pass found each candidate.
void reportFaces(const vde_DetInfoArr& candidatesA, float overlapThrA, int32 hitsA, const MergeSettings& mergeA,
                 const ets_Int2DVec& cornerA, const std::function<vde_DetInfo(const vde_DetInfo&)>& refineA,
                 const ebs_ObjectRef& panMapA, const ebs_ObjectRef& tiltMapA, vde_DetInfoArr& infoArrA,
                 const std::vector<int32>* passA) {
  if (candidatesA.size() == 0) return;
  ebs_IntArr indexArr, countArr;
  const int32 clusters =
      candidatesA.clusterOverlaps(mergeA.patchWidth, mergeA.patchHeight, indexArr, countArr, overlapThrA);
  const vlf_AngleMap* panMap = heldAs<vlf_AngleMap>(panMapA, vlf_classIdOf(vlf_CID_AngleMap));
  const vlf_AngleMap* tiltMap = heldAs<vlf_AngleMap>(tiltMapA, vlf_classIdOf(vlf_CID_AngleMap));
  // indexArr lists the members cluster after cluster; offset marks where the current one begins.
  int32 offset = 0;
  for (int32 c = 0; c < clusters; ++c) {
    const int32 size = countArr[c];
    bool passes = false;
    // A cluster one hit short still counts if its members come from more than one pass. With hitsA
    // 3, two candidates from passes 0 and 1 are reported, two from pass 0 are not. Comparing with
    // the first member is enough, because if none differs from it, all are equal.
    if (passA != nullptr && size + 1 == hitsA) {
      for (int32 k = offset + 1; k < offset + size && !passes; ++k) {
        const int32 i = indexArr[k], first = indexArr[offset];
        passes = i >= 0 && first >= 0 && static_cast<size_t>(std::max(i, first)) < passA->size() &&
                 (*passA)[static_cast<size_t>(i)] != (*passA)[static_cast<size_t>(first)];
      }
    }
    if (size >= hitsA || passes) {
      vde_DetInfo face = weightedAverage(candidatesA, indexArr, offset, size, mergeA);
      // Candidates are relative to the section; adding its corner before the refinement hands
      // refineA coordinates in the full frame.
      face.uls.x += static_cast<float>(cornerA.x);
      face.uls.y += static_cast<float>(cornerA.y);
      if (refineA) face = refineA(face);
      // Squashed only after refineA, which therefore still sees the merged activity on its raw
      // scale. The angle maps wait for the same reason.
      face.act = static_cast<float>(vlf_halfTanh(0.0001 * static_cast<double>(face.act)));
      if (panMap != nullptr) face.pan = panMap->map(face.pan);
      if (tiltMap != nullptr) face.tilt = tiltMap->map(face.tilt);
      infoArrA.pushBack(face);
    }
    // Advanced for dropped clusters too, or the next one would read their members.
    offset += size;
  }
}

// Copies the reference graph, then moves its nodes to the pose and place of infoA, whose uls holds
// the corner in x and y and the scale in z.
void placeGraph(const egp_SpatialGraph& refA, const vde_DetInfo& infoA, int32 pwA, int32 phA,
                egp_SpatialGraph& graphA) {
  graphA = refA;
  const ets_Float3DMat R = vde_poseMat(ets_Float3DVec(infoA.tilt, infoA.pan, infoA.roll), vde_EULER_CONVENTION_0);
  const ets_Float3DVec c(0.5f * static_cast<float>(pwA), 0.5f * static_cast<float>(phA), 0.0f);
  for (int32 i = 0; i < graphA.numberOfNodes(); ++i) {
    egp_SpatialNode& node = graphA.node(i);
    // Nodes with an empty group word keep their reference position.
    if (node.groupBF.word == 0) continue;
    // The order matters: turn about the patch centre, then scale, then shift. For a 24 x 24 patch
    // at scale 2 with corner (100, 50), a node at the centre (12, 12) is unmoved by the turn,
    // scales to (24, 24) and lands on (124, 74).
    ets_Float3DVec p = c + R * (node.position - c);
    p *= infoA.uls.z;
    p += ets_Float3DVec(infoA.uls.x, infoA.uls.y, 0.0f);
    node.position = p;
  }
  graphA.principalMat = R;
}

const egp_SpatialGraph* heldRefGraph(const ebs_ObjectRef& refA) {
  return heldAs<egp_SpatialGraph>(refA, egp_classIdOf(egp_CID_SpatialGraph));
}

void checkRefGraphNodes(const ebs_ObjectRef& refA, const char* sigA) {
  const egp_SpatialGraph* graph = heldRefGraph(refA);
  // Having no graph is no error here; only the distance functions insist on one.
  if (graph == nullptr) return;
  for (int32 i = 0; i < graph->numberOfNodes(); ++i) {
    const ets_Float3DVec& p = graph->node(i).position;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
      throw ert_Error("%s:\nnode %i of the reference graph is at a non-finite position", sigA, i);
    }
  }
}

float refDistanceOrZero(const ebs_ObjectRef& refA, int32 id1A, int32 id2A, const char* sigA) {
  const egp_SpatialGraph* graph = heldRefGraph(refA);
  // A missing graph is given a negative distance so that it ends in the same error as an
  // undetermined one.
  const float d = graph == nullptr ? -1.0f : egp_distanceXY(*graph, id1A, id2A);
  // Written as a negation so that NaN is refused along with negative values. Zero passes.
  if (!(d >= 0.0f)) throw ert_Error("%s:\nCould not determine reference distance in reference graph", sigA);
  return d;
}

float refDistance(const ebs_ObjectRef& refA, int32 id1A, int32 id2A, const char* sigA) {
  const float d = refDistanceOrZero(refA, id1A, id2A, sigA);
  // Also refuses 0, so a caller can divide by the result.
  if (d == 0.0f) throw ert_Error("%s:\nCould not determine reference distance in reference graph", sigA);
  return d;
}

void checkBorderWidth(int32 borderWidthA, const char* sigA) {
  if (borderWidthA < 0 || borderWidthA > kMaxBorderWidth) {
    throw ert_Error("%s:\nborder width %i outside 0 .. %i", sigA, borderWidthA, kMaxBorderWidth);
  }
}

void checkOverlapThr(float thrA, const char* sigA) {
  // Infinite thresholds pass. NaN is refused because every ordered comparison with it is false.
  if (std::isnan(thrA)) throw ert_Error("%s:\noverlap thr is not a number", sigA);
}

void checkFinitePose(const vlf_Specs& specsA, const char* sigA, const std::string& whatA) {
  // Only the three angles are tested, not the deviations.
  if (std::isfinite(specsA.tiltE) && std::isfinite(specsA.panE) && std::isfinite(specsA.rollE)) return;
  throw ert_Error("%s:\n%s has a pose that is no number (tilt %g, pan %g, roll %g)", sigA, whatA.c_str(),
                  static_cast<double>(specsA.tiltE), static_cast<double>(specsA.panE),
                  static_cast<double>(specsA.rollE));
}

// The tests run in a fixed order and the first failure throws, so settings with several faults
// report only the earliest.
void checkScanSizes(int32 patchWidthA, int32 patchHeightA, float scaleStepA, int32 borderWidthA, int32 borderHeightA,
                    int32 sectionHeightA, const char* sigA, const char* workImageSigA) {
  if (patchWidthA <= 0 || patchHeightA <= 0) {
    throw ert_Error("%s:\npatch size %i x %i is not positive", sigA, patchWidthA, patchHeightA);
  }
  // The negated comparison catches NaN as well as steps of 1 or less, with which a scan
  // multiplying its scale would never reach the end.
  if (!(scaleStepA > 1.0f)) {
    throw ert_Error("%s:\nscale step %g does not let the scale grow", sigA, static_cast<double>(scaleStepA));
  }
  if (borderWidthA < 0 || borderHeightA < 0 || sectionHeightA < 0) {
    throw ert_Error("%s:\nnegative border ( %i, %i ) or section height ( %i )", sigA, borderWidthA, borderHeightA,
                    sectionHeightA);
  }
  // Negative widths were refused above, so only the upper bound can still fail here.
  checkBorderWidth(borderWidthA, sigA);
  // Every work image refuses a border height above 31, but the channel
  // detector leaves out the scales whose work image passes its bound: a
  // stored height of 2^24 skipped them all and answered "no face". Refused
  // here, with the work image's own error, wherever the height lies.
  if (borderHeightA > 31) throw ert_Error("%s:\n borderHeightE >= 32", workImageSigA);
}

}  // namespace vlf_internal
