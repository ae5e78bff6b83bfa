#include "Kernel/common/src/BitFeature/advancedlocalscandetector.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/nearestint16.h"
#include "Kernel/common/src/BitFeature/bitfeaturelib.h"
#include "Kernel/common/src/BitFeature/feature_internal.h"
#include "Kernel/common/src/BitFeature/localdetector_internal.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Image/filterwarp.h"

namespace {

using vbf_internal::readRef;
using vbf_internal::writeRef;

const int32 kAdvancedVersion = 105;
const char* const kInitSig = "void vbf_AdvancedLocalScanDetector::init() const";
const char* const kReadSig = "esm_InStream& vbf_AdvancedLocalScanDetector::read( esm_InStream& inA )";

bool isCollection(const ebs_Object& objectA) { return objectA.isA(ebs_basicClassId(ebs_CID_ObjectCollection)); }

const ebs_ObjectCollection& collectionOf(const ebs_Object& objectA) {
  return static_cast<const ebs_ObjectCollection&>(objectA);
}

// feature arr holds stages when its element 0 is itself a collection.
bool isStaged(const ebs_ObjectRef& featureArrA) {
  if (featureArrA.isNull() || !isCollection(*featureArrA.get())) return false;
  const ebs_ObjectCollection& c = collectionOf(*featureArrA.get());
  return c.size() > 0 && !c.objectPtr(0).isNull() && isCollection(c.object(0));
}

}  // namespace

ebs_Object& vbf_AdvancedLocalScanDetector::operator=(const ebs_Object& objectA) {
  vbf_internal::checkAssignable(objectA, vbf_CID_AdvancedLocalScanDetector);
  return operator=(static_cast<const vbf_AdvancedLocalScanDetector&>(objectA));
}

vbf_LocalDetector& vbf_AdvancedLocalScanDetector::operator=(const vbf_LocalDetector& detectorA) {
  return static_cast<vbf_AdvancedLocalScanDetector&>(operator=(static_cast<const ebs_Object&>(detectorA)));
}

vbf_AdvancedLocalScanDetector& vbf_AdvancedLocalScanDetector::operator=(
    const vbf_AdvancedLocalScanDetector& detectorA) {
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  const ebs_ObjectPtr formerFeatureArr = featureArrE.ptr();
  const ebs_ObjectPtr formerBitParam = bitParamE.ptr();
  const ebs_ObjectPtr formerPcaMap = pcaMapE.ptr();
  if (&detectorA == this) return *this;
  vbf_LocalDetector::operator=(static_cast<const vbf_LocalDetector&>(detectorA));
  patchWidthE = detectorA.patchWidthE;
  patchHeightE = detectorA.patchHeightE;
  scanWidthE = detectorA.scanWidthE;
  scanHeightE = detectorA.scanHeightE;
  scaleExpE = detectorA.scaleExpE;
  interpolatedWarpingE = detectorA.interpolatedWarpingE;
  warpScaleThresholdE = detectorA.warpScaleThresholdE;
  refGraphE = detectorA.refGraphE;
  scanNodesE = detectorA.scanNodesE;
  featureArrE = detectorA.featureArrE;
  bitParamE = detectorA.bitParamE;
  outlierDistanceE = detectorA.outlierDistanceE;
  sequentialFilterE = detectorA.sequentialFilterE;
  pcaMapE = detectorA.pcaMapE;
  dimPcaSubSpaceE = detectorA.dimPcaSubSpaceE;
  nodeNamesE = detectorA.nodeNamesE;
  nodeStatesE = detectorA.nodeStatesE;
  resetUndetectedPositionsE = detectorA.resetUndetectedPositionsE;
  keepInputNodesE = detectorA.keepInputNodesE;
  weightedPositionE = detectorA.weightedPositionE;
  return *this;
}

const ebs_ClassId& vbf_AdvancedLocalScanDetector::classId() const {
  return vbf_classIdOf(vbf_CID_AdvancedLocalScanDetector);
}

void vbf_AdvancedLocalScanDetector::checkStored(const char* signatureA) const {
  const int32 n = scanNodesE.size();
  if (nodeNamesE.size() != n || nodeStatesE.size() != n) {
    vbf_internal::refuse(signatureA, "%i names and %i states for %i scan nodes", nodeNamesE.size(), nodeStatesE.size(), n);
  }
  // The scanner's bound: the detector hands its scale exp to the scanner.
  if (scaleExpE < 0 || scaleExpE > vbf_internal::kMaxScaleExp) {
    vbf_internal::refuse(signatureA, "scale exp %i is outside 0 to %i", scaleExpE, vbf_internal::kMaxScaleExp);
  }
  int32 params = 0;
  if (!bitParamE.isNull()) {
    const ebs_Object& p = *bitParamE.get();
    if (p.isA(vbf_classIdOf(vbf_CID_BitParam))) {
      params = 1;
    } else if (isCollection(p)) {
      params = collectionOf(p).size();
      for (int32 s = 0; s < params; ++s) {
        if (collectionOf(p).objectPtr(s).isNull() || !collectionOf(p).object(s).isA(vbf_classIdOf(vbf_CID_BitParam))) {
          vbf_internal::refuse(signatureA, "bit parameter %i is no vbf_BitParam", s);
        }
      }
    } else {
      vbf_internal::refuse(signatureA, "Incorrect bit parameter attached");
    }
  }
  if (featureArrE.isNull()) return;
  if (params > 0 || n > 0) {
    if (patchWidthE < 1 || patchHeightE < 1 || patchHeightE > 32) {
      vbf_internal::refuse(signatureA, "patch %i x %i is not 1 to 32 rows of at least one column", patchWidthE,
                           patchHeightE);
    }
  }
  if (!isStaged(featureArrE)) {
    if (params > 1) vbf_internal::refuse(signatureA, "1 feature stage for %i bit parameters", params);
    vbf_internal::checkNodeFeatures(*featureArrE.get(), n, patchWidthE, signatureA);
    return;
  }
  const ebs_ObjectCollection& stages = collectionOf(*featureArrE.get());
  if (stages.size() < params) {
    vbf_internal::refuse(signatureA, "%i feature stages for %i bit parameters", stages.size(), params);
  }
  for (int32 s = 0; s < stages.size(); ++s) {
    if (stages.objectPtr(s).isNull()) vbf_internal::refuse(signatureA, "feature stage %i is empty", s);
    vbf_internal::checkNodeFeatures(stages.object(s), n, patchWidthE, signatureA);
  }
}

void vbf_AdvancedLocalScanDetector::init() const {
  if (bitParamE.isNull() ||
      (!bitParamE.get()->isA(vbf_classIdOf(vbf_CID_BitParam)) && !isCollection(*bitParamE.get()))) {
    vbf_internal::refuse(kInitSig, "Incorrect bit parameter attached");
  }
  checkStored(kInitSig);
  if (scanNodesE.size() == 0) vbf_internal::refuse(kInitSig, "no scan nodes");
  if (featureArrE.isNull()) vbf_internal::refuse(kInitSig, "no feature arr");
  if (refGraphE.isNull() || !refGraphE.get()->isA(egp_classIdOf(egp_CID_SpatialGraph))) {
    vbf_internal::refuse(kInitSig, "no reference graph");
  }
  vbf_internal::checkPcaMap(pcaMapE, kInitSig);
  bitParamArrE.size(0);
  if (bitParamE.get()->isA(vbf_classIdOf(vbf_CID_BitParam))) {
    bitParamArrE.grow() = bitParamE.ptr();
  } else {
    const ebs_ObjectCollection& c = collectionOf(*bitParamE.get());
    for (int32 s = 0; s < c.size(); ++s) bitParamArrE.grow() = c.objectPtr(s);
  }
  if (bitParamArrE.size() == 0) vbf_internal::refuse(kInitSig, "no bit parameters");
  featureArrArrE.size(0);
  if (isStaged(featureArrE)) {
    const ebs_ObjectCollection& c = collectionOf(*featureArrE.get());
    for (int32 s = 0; s < c.size(); ++s) featureArrArrE.grow() = c.objectPtr(s);
  } else {
    featureArrArrE.grow() = featureArrE.ptr();
  }
}

vbf_BitParam vbf_AdvancedLocalScanDetector::getBitParam(int32 indexA) const {
  const char* sig = "vbf_BitParam vbf_AdvancedLocalScanDetector::getBitParam( int32 indexA ) const";
  if (!bitParamE.isNull() && bitParamE.get()->isA(vbf_classIdOf(vbf_CID_BitParam))) {
    if (indexA != 0) vbf_internal::refuse(sig, "indexA (%i) is out of range", indexA);
    return static_cast<const vbf_BitParam&>(*bitParamE.get());
  }
  if (!bitParamE.isNull() && isCollection(*bitParamE.get())) {
    const ebs_ObjectCollection& c = collectionOf(*bitParamE.get());
    if (indexA < 0 || indexA >= c.size()) vbf_internal::refuse(sig, "indexA (%i) is out of range", indexA);
    return vbf_BitParam(c.object(indexA));
  }
  vbf_internal::refuse(sig, "Invalid bit param attached");
}

void vbf_AdvancedLocalScanDetector::scanWindow(const ets_Float2DVec& pA) const {
  const float hx = static_cast<float>((static_cast<int64>(patchWidthE) << scaleExpE) + scanWidthE) * 0.5f;
  const float hy = static_cast<float>((static_cast<int64>(patchHeightE) << scaleExpE) + scanHeightE) * 0.5f;
  // Rounded to int32, not 16 bits: beyond column or row 32767 of a wide
  // work image a window was clamped to an empty one and its node never
  // searched.
  scannerE.scanRegion(ets_IntRect(ebs_nearestInt32(pA.x - hx), ebs_nearestInt32(pA.y - hy),
                                  ebs_nearestInt32(pA.x + hx), ebs_nearestInt32(pA.y + hy)));
}

namespace {

// The region of the scanner has positions (rows and columns).
bool hasPositions(const vbf_LocalScanner& sA) {
  return sA.rowPositions() > 0 &&
         static_cast<int64>(sA.regionE.vecMax.y) - sA.regionE.vecMin.y - sA.patchHeightE > 0;
}

int32 positionIndex(const vbf_LocalScanner& sA) {
  return static_cast<int32>((static_cast<int64>(sA.yE) - sA.regionE.vecMin.y) * sA.rowPositions() +
                            (static_cast<int64>(sA.xE) - sA.regionE.vecMin.x));
}

}  // namespace

void vbf_AdvancedLocalScanDetector::scan(const eim_ByteImage& imageA, const ebs_ObjectArr& bitParamArrA,
                                         const ebs_ObjectArr& featureArrArrA, const ege_Cluster2D& inClusterA,
                                         ege_Cluster2D& outClusterA, ebs_FloatArr& actArrA) const {
  const float sw = static_cast<float>(static_cast<int64>(patchWidthE) << scaleExpE);
  const float sh = static_cast<float>(static_cast<int64>(patchHeightE) << scaleExpE);
  scannerE.assign(imageA, static_cast<const vbf_BitParam&>(bitParamArrA.object(0)));
  const int32 n = inClusterA.size();
  actArrA.size(n);
  outClusterA.size(n);
  // A node never found keeps its prediction, not a stale position.
  for (int32 i = 0; i < n; ++i) {
    actArrA[i] = -1.0f;
    outClusterA[i] = inClusterA[i];
  }
  do {
    for (int32 s = 0; s < bitParamArrA.size(); ++s) {
      scannerE.bitParam(static_cast<const vbf_BitParam&>(bitParamArrA.object(s)));
      const ebs_ObjectCollection& features = collectionOf(featureArrArrA.object(s));
      for (int32 i = 0; i < n; ++i) {
        scanWindow(inClusterA[i]);
        if (!hasPositions(scannerE)) continue;
        const vbf_Feature& f = static_cast<const vbf_Feature&>(features.object(i));
        float best = -FLT_MAX;
        int32 bestIdx = 0;
        do {
          const float a = f.activity(scannerE.patch());
          if (a > best) {
            best = a;
            bestIdx = positionIndex(scannerE);
          }
        } while (scannerE.advance());
        if (best > actArrA[i]) {
          const ets_Float2DVec corner = scannerE.position(bestIdx);
          outClusterA[i] = ets_Float2DVec(corner.x + sw * 0.5f, corner.y + sh * 0.5f);
          actArrA[i] = best;
        }
      }
    }
  } while (scannerE.nextOffset());
}

void vbf_AdvancedLocalScanDetector::sequentialScan(const eim_ByteImage& imageA, const ebs_ObjectArr& bitParamArrA,
                                                   const ebs_ObjectArr& featureArrArrA,
                                                   const ege_Cluster2D& inClusterA, ege_Cluster2D& outClusterA,
                                                   ebs_FloatArr& actArrA) const {
  if (scannerE.scaleExp() != 0) {
    vbf_internal::refuse("void vbf_AdvancedLocalScanDetector::sequentialScan( const eim_ByteImage& imageA, const "
                         "ebs_ObjectArr& bitParamArrA, const ebs_ObjectArr& featureArrArrA, const ege_Cluster2D& "
                         "inClusterA, ege_Cluster2D& outClusterA, ebs_FloatArr& actArrA ) const",
                         "scannerE.scaleExp() != 0");
  }
  scannerE.assign(imageA, static_cast<const vbf_BitParam&>(bitParamArrA.object(0)));
  const int32 n = inClusterA.size();
  if (static_cast<int32>(scanInfoE.size()) != n) scanInfoE.assign(static_cast<size_t>(n), vbf_LocalScanInfo());
  std::vector<bool> searched(static_cast<size_t>(n), false);
  for (int32 s = 0; s < bitParamArrA.size(); ++s) {
    scannerE.bitParam(static_cast<const vbf_BitParam&>(bitParamArrA.object(s)));
    const ebs_ObjectCollection& features = collectionOf(featureArrArrA.object(s));
    for (int32 i = 0; i < n; ++i) {
      scanWindow(inClusterA[i]);
      vbf_LocalScanInfo& r = scanInfoE[static_cast<size_t>(i)];
      r.weightedBestPositionE = weightedPositionE;
      if (s == 0) r.reset();
      // A window without positions has nothing to rate or to place.
      if (!hasPositions(scannerE)) continue;
      const vbf_Feature& f = static_cast<const vbf_Feature&>(features.object(i));
      if (s == 0) {
        searched[static_cast<size_t>(i)] = true;
        do {
          r.add(positionIndex(scannerE), f.activity(scannerE.patch()));
        } while (scannerE.advance());
      } else {
        for (int32 j = 0; j < r.idxArrE.size(); ++j) {
          scannerE.goToIndex(r.idxArrE[j]);
          r.update(s, j, f.activity(scannerE.patch()));
        }
      }
      r.finish(s, scannerE);
    }
  }
  actArrA.size(n);
  outClusterA.size(n);
  for (int32 i = 0; i < n; ++i) {
    const vbf_LocalScanInfo& r = scanInfoE[static_cast<size_t>(i)];
    const bool found = searched[static_cast<size_t>(i)];
    outClusterA[i] = found ? r.bestPosE : inClusterA[i];
    actArrA[i] = found ? r.score() : -1.0f;
  }
}

float vbf_AdvancedLocalScanDetector::process(const eim_ByteImage& imageA, const egp_SpatialGraph& inGraphA,
                                             egp_SpatialGraph& outGraphA) const {
  const char* sig =
      "float vbf_AdvancedLocalScanDetector::process( const eim_ByteImage& imageA, const egp_SpatialGraph& inGraphA, "
      "egp_SpatialGraph& outGraphA ) const";
  init();
  vbf_internal::checkSearchSize(scanNodesE.size(), bitParamArrE.size(), scanWidthE, scanHeightE, sig);
  const egp_SpatialGraph& ref = static_cast<const egp_SpatialGraph&>(*refGraphE.get());
  const float mx = static_cast<float>((static_cast<int64>(patchWidthE) << scaleExpE) + scanWidthE) * 0.5f + 1.0f;
  const float my = static_cast<float>((static_cast<int64>(patchHeightE) << scaleExpE) + scanHeightE) * 0.5f + 1.0f;
  int32 width = 0, height = 0;
  const ets_Float2DAlt alt =
      vbf_internal::placeModel(inGraphA, ref, scanNodesE, mx, my, workGraphE, predictedE, mapE, width, height, sig);
  const int32 n = predictedE.size();
  eim_filterWarp(workImageE, imageA, alt, width, height, warpScaleThresholdE, warpBufferE, interpolatedWarpingE);
  scannerE.patchWidthE = patchWidthE;
  scannerE.patchHeightE = patchHeightE;
  scannerE.scaleExpE = scaleExpE;
  if (sequentialFilterE) {
    sequentialScan(workImageE, bitParamArrE, featureArrArrE, predictedE, foundE, actArrE);
  } else {
    scan(workImageE, bitParamArrE, featureArrArrE, predictedE, foundE, actArrE);
  }
  if (outlierDistanceE > 0.0f) {
    const ets_Float2DAlt a = predictedE.alt(foundE, ets_RIGID_MIRROR);
    const float limit = outlierDistanceE * outlierDistanceE;
    for (int32 i = 0; i < n; ++i) {
      const ets_Float2DVec p = a * predictedE[i];
      const float dx = foundE[i].x - p.x, dy = foundE[i].y - p.y;
      if (dx * dx + dy * dy > limit) actArrE[i] = -1.0f;
    }
  }
  if (resetUndetectedPositionsE) {
    for (int32 i = 0; i < n; ++i) {
      if (actArrE[i] < 0.0f) foundE[i] = predictedE[i];
    }
  } else {
    vbf_internal::keepBest(actArrE, keptE, selectedE, predictedE, foundE);
  }
  int32 c = 0;
  float s = 0.0f;
  double exact = 0.0;
  for (int32 i = 0; i < n; ++i) {
    if (actArrE[i] >= 0.0f) {
      s = s + actArrE[i];
      exact += actArrE[i];
      ++c;
    }
  }
  const float conf = vbf_internal::confidenceOf(c, s, exact, n);
  vbf_internal::followFound(mapE, predictedE, foundE, workGraphE, alt);
  if (keepInputNodesE) {
    std::vector<int32> ids;
    for (int32 i = 0; i < workGraphE.numberOfNodes(); ++i) ids.push_back(workGraphE.node(i).id);
    for (int32 i = 0; i < inGraphA.numberOfNodes(); ++i) {
      const egp_SpatialNode& node = inGraphA.node(i);
      if (std::find(ids.begin(), ids.end(), node.id) != ids.end()) continue;
      static_cast<egp_SpatialNode&>(workGraphE.appendNode()) = node;
    }
  }
  if (!pcaMapE.isNull()) applyShapeMap(workGraphE, workGraphE);
  outGraphA = workGraphE;
  return conf;
}

void vbf_AdvancedLocalScanDetector::applyShapeMap(const egp_SpatialGraph& inGraphA,
                                                  egp_SpatialGraph& outGraphA) const {
  vbf_internal::checkPcaMap(pcaMapE, "void vbf_AdvancedLocalScanDetector::applyShapeMap( const egp_SpatialGraph& "
                                     "inGraphA, egp_SpatialGraph& outGraphA ) const");
  if (pcaMapE.isNull()) {
    outGraphA = inGraphA;
    return;
  }
  vbf_internal::applyShapeMap(pcaMapE, dimPcaSubSpaceE, mapE, inGraphA, outGraphA);
}

void vbf_AdvancedLocalScanDetector::combine(const ebs_ObjectCollection& detectorArrA) {
  const char* sig = "void vbf_AdvancedLocalScanDetector::combine( const ebs_ObjectCollection& detectorArrA )";
  const int32 m = detectorArrA.size();
  if (m == 0) vbf_internal::refuse(sig, "no detector to combine");
  // Element 0 is assigned first: one of another class raises the
  // assignment's conversion error.
  if (!detectorArrA.objectPtr(0).isNull()) {
    vbf_internal::checkAssignable(detectorArrA.object(0), vbf_CID_AdvancedLocalScanDetector);
  }
  for (int32 i = 0; i < m; ++i) {
    const bool single = !detectorArrA.objectPtr(i).isNull() && detectorArrA.object(i).isA(classId()) &&
                        [&] {
                          const auto& d = static_cast<const vbf_AdvancedLocalScanDetector&>(detectorArrA.object(i));
                          return !d.bitParamE.isNull() && d.bitParamE.get()->isA(vbf_classIdOf(vbf_CID_BitParam)) &&
                                 !d.featureArrE.isNull() && !isStaged(d.featureArrE);
                        }();
    if (!single) vbf_internal::refuse(sig, "element %i is no single-stage vbf_AdvancedLocalScanDetector", i);
  }
  ebs_ObjectArr params, features;
  for (int32 i = 0; i < m; ++i) {
    const auto& d = static_cast<const vbf_AdvancedLocalScanDetector&>(detectorArrA.object(i));
    params.pushBack(*d.bitParamE.get());
    features.pushBack(*d.featureArrE.get());
  }
  operator=(detectorArrA.object(0));
  bitParamE.assign(params);
  featureArrE.assign(features);
}

void vbf_AdvancedLocalScanDetector::setNodeFeature(int32 indexA, const ebs_Object& featureA, const ebs_String& nameA) {
  const char* sig = "void vbf_AdvancedLocalScanDetector::setNodeFeature( int32 indexA, const ebs_Object& featureA, "
                    "const ebs_String& nameA )";
  const int32 n = scanNodesE.size();
  if (indexA < 0 || indexA >= n) vbf_internal::refuse(sig, "indexA (%i) is out of range", indexA);
  // Lists shorter than the node would be written past their ends.
  if (nodeNamesE.size() <= indexA || nodeStatesE.size() <= indexA) {
    vbf_internal::refuse(sig, "%i names and %i states for node %i", nodeNamesE.size(), nodeStatesE.size(), indexA);
  }
  if (isCollection(featureA)) {
    const ebs_ObjectCollection& stages = collectionOf(featureA);
    if (featureArrE.isNull()) {
      ebs_ObjectArr arr;
      for (int32 s = 0; s < stages.size(); ++s) arr.pushBack(ebs_ObjectArr());
      featureArrE.assign(arr);
    }
    if (!featureArrE.get()->isA(ebs_basicClassId(ebs_CID_ObjectArr))) vbf_internal::refuse(sig, "feature arr is no stage array");
    ebs_ObjectArr& arr = static_cast<ebs_ObjectArr&>(*featureArrE.get());
    if (arr.size() < stages.size()) vbf_internal::refuse(sig, "%i stages for %i features", arr.size(), stages.size());
    for (int32 s = 0; s < stages.size(); ++s) {
      if (arr[s].isNull() || !arr[s].get()->isA(ebs_basicClassId(ebs_CID_ObjectArr))) {
        vbf_internal::refuse(sig, "feature stage %i is no array", s);
      }
      ebs_ObjectArr& stage = static_cast<ebs_ObjectArr&>(*arr[s].get());
      if (stage.size() == 0) stage.size(n);
      if (stage.size() <= indexA) vbf_internal::refuse(sig, "feature stage %i is shorter than the scan nodes", s);
      stage[indexA].assign(stages.object(s));
    }
  } else {
    if (featureArrE.isNull()) {
      ebs_ObjectArr arr;
      arr.size(n);
      featureArrE.assign(arr);
    }
    if (!featureArrE.get()->isA(ebs_basicClassId(ebs_CID_ObjectArr))) vbf_internal::refuse(sig, "feature arr is no array");
    ebs_ObjectArr& arr = static_cast<ebs_ObjectArr&>(*featureArrE.get());
    if (arr.size() <= indexA) vbf_internal::refuse(sig, "feature arr is shorter than the scan nodes");
    arr[indexA].assign(featureA);
  }
  nodeNamesE.element(indexA) = nameA;
  nodeStatesE.element(indexA) = "finished";
}

void vbf_AdvancedLocalScanDetector::removeDroppedNodes() {
  const int32 n = scanNodesE.size();
  std::vector<int32> keep;
  for (int32 i = 0; i < n && i < nodeStatesE.size(); ++i) {
    const ebs_String& state = nodeStatesE.element(i);
    if (!(state.length == 1 && state.cStr()[0] == '-')) keep.push_back(i);
  }
  for (int32 i = nodeStatesE.size(); i < n; ++i) keep.push_back(i);
  if (static_cast<int32>(keep.size()) == n) return;
  const int32 m = static_cast<int32>(keep.size());
  auto picked = [&](const ebs_Object& stageA) {
    ebs_ObjectArr out;
    const ebs_ObjectCollection& c = collectionOf(stageA);
    out.size(m);
    for (int32 k = 0; k < m; ++k) {
      if (keep[static_cast<size_t>(k)] < c.size() && !c.objectPtr(keep[static_cast<size_t>(k)]).isNull()) {
        out[k].assign(c.object(keep[static_cast<size_t>(k)]));
      }
    }
    return out;
  };
  if (!featureArrE.isNull() && isCollection(*featureArrE.get())) {
    ebs_ObjectArr stages;
    if (isStaged(featureArrE)) {
      const ebs_ObjectCollection& c = collectionOf(*featureArrE.get());
      for (int32 s = 0; s < c.size(); ++s) {
        if (c.objectPtr(s).isNull() || !isCollection(c.object(s))) {
          stages.pushBack(ebs_ObjectArr());
        } else {
          stages.pushBack(picked(c.object(s)));
        }
      }
    } else {
      stages.pushBack(picked(*featureArrE.get()));
    }
    featureArrE.assign(stages);
  }
  ebs_StringList states, names;
  ege_Cluster2D nodes;
  nodes.size(m);
  for (int32 k = 0; k < m; ++k) {
    const int32 i = keep[static_cast<size_t>(k)];
    if (i < nodeStatesE.size()) states.append(nodeStatesE.element(i));
    if (i < nodeNamesE.size()) names.append(nodeNamesE.element(i));
    nodes[k] = scanNodesE[i];
  }
  nodeStatesE = states;
  nodeNamesE = names;
  scanNodesE = nodes;
}

esm_OutStream& vbf_AdvancedLocalScanDetector::write(esm_OutStream& outA) const {
  // The readers' one bound on the patch sides (the members are public): a
  // side beyond it was written as a form that did not read back. Refused
  // before anything is written.
  vbf_internal::checkStoredPatch(patchWidthE, patchHeightE, 0,
                                 "esm_OutStream& vbf_AdvancedLocalScanDetector::write( esm_OutStream& outA ) const");
  vbf_internal::writeHead(*this, outA, kAdvancedVersion);
  vbf_internal::FieldWriter fields(outA);
  const bool text = outA.ioType() == esm_IO_ASCII;
  fields.value("patch width =", 23, patchWidthE);
  fields.value("patch height =", 23, patchHeightE);
  fields.value("scan width =", 23, scanWidthE);
  fields.value("scan height =", 23, scanHeightE);
  fields.value("scale exp =", 23, scaleExpE);
  fields.value("interpolated warping =", 23, interpolatedWarpingE);
  fields.value("warp scale threshold =", 23, warpScaleThresholdE);
  writeRef(outA, "ref graph =         ", refGraphE);
  if (!text) scanNodesE.write(outA);
  writeRef(outA, "feature arr =       ", featureArrE);
  writeRef(outA, "bit param =         ", bitParamE);
  fields.value("outlier distance =", 20, outlierDistanceE);
  fields.value("sequential filter =", 20, sequentialFilterE);
  writeRef(outA, "pca map =           ", pcaMapE);
  fields.value("dim pca sub space =", 20, dimPcaSubSpaceE);
  if (text) {
    vbf_internal::writeNodes(outA, scanNodesE, nodeNamesE, nodeStatesE,
                             "esm_OutStream& vbf_AdvancedLocalScanDetector::write( esm_OutStream& outA ) const");
  } else {
    nodeNamesE.writeBlock(outA);
    nodeStatesE.writeBlock(outA);
  }
  fields.value("weighted position =", 29, weightedPositionE);
  fields.value("reset undetected positions =", 29, resetUndetectedPositionsE);
  fields.value("keep input nodes =", 29, keepInputNodesE);
  return outA;
}

esm_InStream& vbf_AdvancedLocalScanDetector::read(esm_InStream& inA) {
  const int32 version = vbf_internal::readHead(*this, inA, kAdvancedVersion);
  vbf_AdvancedLocalScanDetector read = *this;
  vbf_internal::FieldReader fields(inA);
  const bool text = inA.ioType() == esm_IO_ASCII;
  fields.value("patch width =", read.patchWidthE);
  fields.value("patch height =", read.patchHeightE);
  fields.value("scan width =", read.scanWidthE);
  fields.value("scan height =", read.scanHeightE);
  fields.value("scale exp =", read.scaleExpE);
  if (version >= 103) {
    fields.value("interpolated warping =", read.interpolatedWarpingE);
    fields.value("warp scale threshold =", read.warpScaleThresholdE);
  }
  readRef(inA, "ref graph =", read.refGraphE);
  if (!text) read.scanNodesE.read(inA);
  readRef(inA, "feature arr =", read.featureArrE);
  readRef(inA, "bit param =", read.bitParamE);
  if (version >= 101) fields.value("outlier distance =", read.outlierDistanceE);
  if (version >= 102) fields.value("sequential filter =", read.sequentialFilterE);
  readRef(inA, "pca map =", read.pcaMapE);
  fields.value("dim pca sub space =", read.dimPcaSubSpaceE);
  if (!text) {
    read.nodeNamesE.readBlock(inA);
    read.nodeStatesE.readBlock(inA);
  } else if (inA.match("scan nodes:")) {
    read.scanNodesE.size(0);
    read.nodeNamesE.size(0);
    read.nodeStatesE.size(0);
    while (!inA.match("end_of_nodes")) {
      if (inA.eof()) inA.parseError("%s:\nno end_of_nodes", kReadSig);
      vbf_internal::readNodeLine(inA, read.scanNodesE, read.nodeNamesE, read.nodeStatesE);
    }
  } else {
    inA.expect("nodes =");
    read.scanNodesE.size(0);
    read.nodeNamesE.size(0);
    read.nodeStatesE.size(0);
    vbf_internal::readCountedNodes(inA, read.scanNodesE, read.nodeNamesE, read.nodeStatesE, kReadSig);
  }
  if (version >= 105) fields.value("weighted position =", read.weightedPositionE);
  if (version >= 104) {
    fields.value("reset undetected positions =", read.resetUndetectedPositionsE);
    fields.value("keep input nodes =", read.keepInputNodesE);
  }
  // The one bound every detector's reader shares (0 x 0 is an untrained
  // detector's). The rest is taken as stored: removeDroppedNodes copes with
  // lists of other lengths, and init checks what a search runs on, so what
  // is written here always reads back.
  vbf_internal::checkStoredPatch(read.patchWidthE, read.patchHeightE, 0, kReadSig);
  read.removeDroppedNodes();
  operator=(read);
  return inA;
}
