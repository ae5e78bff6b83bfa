#include "Kernel/common/src/BitFeature/localscandetector.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/nearestint16.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/BitFeature/bitfeaturelib.h"
#include "Kernel/common/src/BitFeature/feature_internal.h"
#include "Kernel/common/src/BitFeature/localdetector_internal.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Image/filterwarp.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

using vbf_internal::readRef;
using vbf_internal::writeRef;

const int32 kLocalScanDetectorVersion = 100;
const int32 kLocalScanInfoVersion = 100;
const char* const kProcessSig =
    "float vbf_LocalScanDetector::process( const eim_ByteImage& imageA, const egp_SpatialGraph& inGraphA, "
    "egp_SpatialGraph& outGraphA ) const";

bool isGraph(const ebs_ObjectRef& refA) {
  return !refA.isNull() && refA.get()->isA(egp_classIdOf(egp_CID_SpatialGraph));
}

const egp_SpatialGraph& graphOf(const ebs_ObjectRef& refA) { return static_cast<const egp_SpatialGraph&>(*refA.get()); }

}  // namespace

// ---- vbf_LocalScanDetector

ebs_Object& vbf_LocalScanDetector::operator=(const ebs_Object& objectA) {
  vbf_internal::checkAssignable(objectA, vbf_CID_LocalScanDetector);
  return operator=(static_cast<const vbf_LocalScanDetector&>(objectA));
}

vbf_LocalDetector& vbf_LocalScanDetector::operator=(const vbf_LocalDetector& detectorA) {
  return static_cast<vbf_LocalScanDetector&>(operator=(static_cast<const ebs_Object&>(detectorA)));
}

vbf_LocalScanDetector& vbf_LocalScanDetector::operator=(const vbf_LocalScanDetector& detectorA) {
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
  refGraphE = detectorA.refGraphE;
  scanNodesE = detectorA.scanNodesE;
  featureArrE = detectorA.featureArrE;
  bitParamE = detectorA.bitParamE;
  pcaMapE = detectorA.pcaMapE;
  dimPcaSubSpaceE = detectorA.dimPcaSubSpaceE;
  nodeNamesE = detectorA.nodeNamesE;
  nodeStatesE = detectorA.nodeStatesE;
  return *this;
}

const ebs_ClassId& vbf_LocalScanDetector::classId() const { return vbf_classIdOf(vbf_CID_LocalScanDetector); }

void vbf_LocalScanDetector::check(const char* signatureA) const {
  const int32 n = scanNodesE.size();
  if (n == 0) vbf_internal::refuse(signatureA, "no scan nodes");
  if (patchWidthE < 1 || patchHeightE < 1 || patchHeightE > 32) {
    vbf_internal::refuse(signatureA, "patch %i x %i is not 1 to 32 rows of at least one column", patchWidthE,
                         patchHeightE);
  }
  if (scanWidthE < 0 || scanHeightE < 0) vbf_internal::refuse(signatureA, "negative scan size");
  if (featureArrE.isNull()) vbf_internal::refuse(signatureA, "feature arr is no collection");
  vbf_internal::checkNodeFeatures(*featureArrE.get(), n, patchWidthE, signatureA);
  if (bitParamE.isNull() || !bitParamE.get()->isA(vbf_classIdOf(vbf_CID_BitParam))) {
    vbf_internal::refuse(signatureA, "bit param is no vbf_BitParam");
  }
  if (!isGraph(refGraphE)) vbf_internal::refuse(signatureA, "no reference graph");
  vbf_internal::checkPcaMap(pcaMapE, signatureA);
}

float vbf_LocalScanDetector::process(const eim_ByteImage& imageA, const egp_SpatialGraph& inGraphA,
                                     egp_SpatialGraph& outGraphA) const {
  check(kProcessSig);
  vbf_internal::checkSearchSize(scanNodesE.size(), 1, scanWidthE, scanHeightE, kProcessSig);
  const egp_SpatialGraph& ref = graphOf(refGraphE);
  const int32 pw = patchWidthE, ph = patchHeightE, sw = scanWidthE, sh = scanHeightE;
  // 1-6: the model placed on the input, the crop around the predicted nodes.
  const float mx = static_cast<float>(static_cast<int64>(pw) + sw) * 0.5f + 1.0f;
  const float my = static_cast<float>(static_cast<int64>(ph) + sh) * 0.5f + 1.0f;
  int32 width = 0, height = 0;
  const ets_Float2DAlt alt = vbf_internal::placeModel(inGraphA, ref, scanNodesE, mx, my, workGraphE, predictedE, mapE,
                                                      width, height, kProcessSig);
  const int32 n = predictedE.size();
  // 7-8: the work image and its bit image at scale 1 without border.
  eim_filterWarp(workImageE, imageA, alt, width, height, 2.0f, true);
  scannerE.patchWidthE = pw;
  scannerE.patchHeightE = ph;
  scannerE.minScaleE = 1.0f;
  scannerE.maxScaleE = -1.0f;
  scannerE.scaleStepE = 0.0f;
  scannerE.borderWidthE = 0;
  scannerE.borderHeightE = 0;
  scannerE.assign(workImageE, static_cast<const vbf_BitParam&>(*bitParamE.get()));
  // 9-10: the best window of every node.
  actArrE.size(n);
  foundE.size(n);
  const ebs_ObjectCollection& features = static_cast<const ebs_ObjectCollection&>(*featureArrE.get());
  const float hx = static_cast<float>(static_cast<int64>(pw) + sw) * 0.5f;
  const float hy = static_cast<float>(static_cast<int64>(ph) + sh) * 0.5f;
  for (int32 i = 0; i < n; ++i) {
    const float px = predictedE[i].x, py = predictedE[i].y;
    // Rounded to int32, not 16 bits: a work image wider or higher than
    // 32767 (scan nodes that far apart in the model frame) had the windows
    // beyond it clamped to column 32767, and those nodes were searched and
    // found there.
    scannerE.scanRegion(ets_IntRect(ebs_nearestInt32(px - hx), ebs_nearestInt32(py - hy), ebs_nearestInt32(px + hx),
                                    ebs_nearestInt32(py + hy)));
    const vbf_Feature& f = static_cast<const vbf_Feature&>(features.object(i));
    float best = -FLT_MAX;
    int32 bx = scannerE.xE, by = scannerE.yE;
    do {
      const float a = f.activity(scannerE.patch());
      if (a > best) {
        best = a;
        bx = scannerE.xE;
        by = scannerE.yE;
      }
    } while (scannerE.advance(1));
    foundE[i] = ets_Float2DVec(static_cast<float>(bx) + static_cast<float>(pw) * 0.5f,
                               static_cast<float>(by) + static_cast<float>(ph) * 0.5f);
    actArrE[i] = best;
  }
  // 11-13: the better half, and every node not below 0, in kept order.
  vbf_internal::keepBest(actArrE, keptE, selectionE, predictedE, foundE);
  const int32 k = keptE.size();
  // 14: the confidence.
  int32 c = 0;
  float s = 0.0f;
  double exact = 0.0;
  for (int32 j = 0; j < k && actArrE[keptE[j]] >= 0.0f; ++j) {
    s = s + actArrE[keptE[j]];
    exact += actArrE[keptE[j]];
    ++c;
  }
  const float conf = vbf_internal::confidenceOf(c, s, exact, n);
  // 15-16: the second correction fit, back to image coordinates.
  vbf_internal::followFound(mapE, predictedE, foundE, workGraphE, alt);
  if (!pcaMapE.isNull()) applyShapeMap(workGraphE, workGraphE);
  outGraphA = workGraphE;
  return conf;
}

void vbf_LocalScanDetector::applyShapeMap(const egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA) const {
  check("void vbf_LocalScanDetector::applyShapeMap( const egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA ) "
        "const");
  vbf_internal::applyShapeMap(pcaMapE, dimPcaSubSpaceE, mapE, inGraphA, outGraphA);
}

esm_OutStream& vbf_LocalScanDetector::write(esm_OutStream& outA) const {
  // The readers' one bound on the patch sides (the members are public): a
  // side beyond it was written as a form that did not read back. Refused
  // before anything is written.
  vbf_internal::checkStoredPatch(patchWidthE, patchHeightE, 0,
                                 "esm_OutStream& vbf_LocalScanDetector::write( esm_OutStream& outA ) const");
  vbf_internal::writeHead(*this, outA, kLocalScanDetectorVersion);
  vbf_internal::FieldWriter fields(outA);
  const bool text = outA.ioType() == esm_IO_ASCII;
  fields.value("patch width =", 20, patchWidthE);
  fields.value("patch height =", 20, patchHeightE);
  fields.value("scan width =", 20, scanWidthE);
  fields.value("scan height =", 20, scanHeightE);
  writeRef(outA, "ref graph =         ", refGraphE);
  if (!text) scanNodesE.write(outA);
  writeRef(outA, "feature arr =       ", featureArrE);
  writeRef(outA, "bit param =         ", bitParamE);
  writeRef(outA, "pca map =           ", pcaMapE);
  fields.value("dim pca sub space =", 20, dimPcaSubSpaceE);
  if (!text) {
    nodeNamesE.writeBlock(outA);
    nodeStatesE.writeBlock(outA);
    return outA;
  }
  vbf_internal::writeNodes(outA, scanNodesE, nodeNamesE, nodeStatesE,
                           "esm_OutStream& vbf_LocalScanDetector::write( esm_OutStream& outA ) const");
  return outA;
}

esm_InStream& vbf_LocalScanDetector::read(esm_InStream& inA) {
  const char* sig = "esm_InStream& vbf_LocalScanDetector::read( esm_InStream& inA )";
  vbf_internal::readHead(*this, inA, kLocalScanDetectorVersion);
  // Taken as stored, field by field (those read before a stream error keep
  // their new values): process and the shape step check the configuration
  // they run on, so what is written here always reads back.
  vbf_internal::FieldReader fields(inA);
  const bool text = inA.ioType() == esm_IO_ASCII;
  int32 width = 0, height = 0;
  fields.value("patch width =", width);
  fields.value("patch height =", height);
  // The one bound every detector's reader shares (the scanner's counts
  // derived from a side stay within int32), refused before anything changes.
  vbf_internal::checkStoredPatch(width, height, 0, sig);
  patchWidthE = width;
  patchHeightE = height;
  fields.value("scan width =", scanWidthE);
  fields.value("scan height =", scanHeightE);
  readRef(inA, "ref graph =", refGraphE);
  if (!text) scanNodesE.read(inA);
  readRef(inA, "feature arr =", featureArrE);
  readRef(inA, "bit param =", bitParamE);
  readRef(inA, "pca map =", pcaMapE);
  fields.value("dim pca sub space =", dimPcaSubSpaceE);
  if (!text) {
    nodeNamesE.readBlock(inA);
    nodeStatesE.readBlock(inA);
  } else {
    inA.expect("nodes =");
    vbf_internal::readCountedNodes(inA, scanNodesE, nodeNamesE, nodeStatesE, sig);
  }
  return inA;
}

// ---- vbf_LocalScanInfo

ebs_Object& vbf_LocalScanInfo::operator=(const ebs_Object& objectA) {
  vbf_internal::checkAssignable(objectA, vbf_CID_LocalScanInfo);
  return operator=(static_cast<const vbf_LocalScanInfo&>(objectA));
}

vbf_LocalScanInfo& vbf_LocalScanInfo::operator=(const vbf_LocalScanInfo& infoA) {
  if (&infoA == this) return *this;
  idxArrE = infoA.idxArrE;
  actArrE = infoA.actArrE;
  bestIdxE = infoA.bestIdxE;
  bestActE = infoA.bestActE;
  bestLvlE = infoA.bestLvlE;
  levelsE = infoA.levelsE;
  bestPosE = infoA.bestPosE;
  weightedBestPositionE = infoA.weightedBestPositionE;
  return *this;
}

bool vbf_LocalScanInfo::operator==(const ebs_Object& objectA) const { return objectA.isA(classId()); }

const ebs_ClassId& vbf_LocalScanInfo::classId() const { return vbf_classIdOf(vbf_CID_LocalScanInfo); }

void vbf_LocalScanInfo::reset() {
  idxArrE.size(0);
  actArrE.size(0);
  bestIdxE = 0;
  bestActE = -FLT_MAX;
  bestLvlE = 0;
  levelsE = 1;
}

void vbf_LocalScanInfo::add(int32 indexA, float actA) {
  if (actA > 0.0f) {
    idxArrE.pushBack(indexA);
    actArrE.pushBack(actA);
  }
  if (actA > bestActE) {
    bestActE = actA;
    bestIdxE = indexA;
    bestLvlE = 0;
  }
}

void vbf_LocalScanInfo::update(int32 levelA, int32 entryA, float actA) {
  if (entryA < 0 || entryA >= idxArrE.size()) {
    vbf_internal::refuse("void vbf_LocalScanInfo::update( int32 levelA, int32 entryA, float actA )",
                         "entry %i is not one of the %i live entries", entryA, idxArrE.size());
  }
  if (bestLvlE < levelA || actA > bestActE) {
    bestActE = actA;
    bestLvlE = levelA;
    bestIdxE = idxArrE[entryA];
  }
  if (!(actA > 0.0f)) idxArrE[entryA] = -1;
}

void vbf_LocalScanInfo::finish(int32 levelA, const vbf_LocalScanner& scannerA) {
  const char* sig = "void vbf_LocalScanInfo::finish( int32 levelA, const vbf_LocalScanner& scannerA )";
  // The levels evaluated are levelA + 1, which int32 cannot hold for the last level.
  if (levelA == INT32_MAX) vbf_internal::refuse(sig, "no level follows level %i", levelA);
  if (levelA > 0) {
    // The arrays are open to their owner: activities cut shorter than the
    // indices would be read past by the compaction.
    if (actArrE.size() < idxArrE.size()) {
      vbf_internal::refuse(sig, "%i activities for %i indices", actArrE.size(), idxArrE.size());
    }
    int32 kept = 0;
    for (int32 i = 0; i < idxArrE.size(); ++i) {
      if (idxArrE[i] == -1) continue;
      idxArrE[kept] = idxArrE[i];
      actArrE[kept] = actArrE[i];
      ++kept;
    }
    idxArrE.size(kept);
    actArrE.size(kept);
  }
  levelsE = levelA + 1;
  if (weightedBestPositionE && idxArrE.size() > 0) {
    bestActE = scannerA.weightedPosition(idxArrE, actArrE, bestPosE);
    return;
  }
  const ets_Float2DVec corner = scannerA.position(bestIdxE);
  const int64 scale = int64{1} << scannerA.scaleExpE;
  bestPosE = ets_Float2DVec(corner.x + static_cast<float>(scannerA.patchWidthE * scale) * 0.5f,
                            corner.y + static_cast<float>(scannerA.patchHeightE * scale) * 0.5f);
}

float vbf_LocalScanInfo::score() const {
  if (bestActE > 0.0f) return bestActE;
  // The score is taken over the levels evaluated: a record with none (a
  // fresh one, levels 0, or one read so) divided by 0 and gave NaN.
  if (levelsE == 0) vbf_internal::refuse("float vbf_LocalScanInfo::score() const", "no level evaluated (levels 0)");
  const float sum = static_cast<float>(bestLvlE) + bestActE;
  return static_cast<float>((static_cast<double>(sum) + 1.0) / static_cast<double>(levelsE) - 1.0);
}

esm_OutStream& vbf_LocalScanInfo::write(esm_OutStream& outA) const {
  vbf_internal::writeHead(*this, outA, kLocalScanInfoVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.object("idx arr =", 11, idxArrE);
  fields.object("act arr =", 11, actArrE);
  fields.value("best idx =", 11, bestIdxE);
  fields.value("best act =", 11, bestActE);
  fields.value("best lvl =", 11, bestLvlE);
  fields.value("levels =", 11, levelsE);
  if (outA.ioType() == esm_IO_ASCII) outA.write("best pos = ");
  bestPosE.write(outA);
  if (outA.ioType() == esm_IO_ASCII) outA.put('\n');
  fields.value("weighted best position =", 25, weightedBestPositionE);
  return outA;
}

esm_InStream& vbf_LocalScanInfo::read(esm_InStream& inA) {
  vbf_internal::readHead(*this, inA, kLocalScanInfoVersion);
  // Taken as stored, field by field: finish and the weighted position check
  // the arrays they walk together.
  vbf_internal::FieldReader fields(inA);
  fields.object("idx arr =", idxArrE);
  fields.object("act arr =", actArrE);
  fields.value("best idx =", bestIdxE);
  fields.value("best act =", bestActE);
  fields.value("best lvl =", bestLvlE);
  fields.value("levels =", levelsE);
  if (inA.ioType() == esm_IO_ASCII) inA.expect("best pos =");
  bestPosE.read(inA);
  fields.value("weighted best position =", weightedBestPositionE);
  return inA;
}
