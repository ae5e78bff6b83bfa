#include "Kernel/common/src/ColorCascade/precisiondetector.h"

#include <cmath>

#include "Kernel/common/src/ColorCascade/anglemap.h"
#include "Kernel/common/src/ColorCascade/atom_internal.h"
#include "Kernel/common/src/ColorCascade/cc_internal.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

using vcf_internal::expectKey;
using vcf_internal::writeField;

namespace {

const int32 kVersion = 101;
const int32 kKeyWidth = 30;
const char* const kInitSignature = "void vcf_PrecisionDetector::init() const";
// The largest window whose squared luma sums stay exact in 32 bits.
const int64 kMaxPatchArea = 66051;
// The widest border the scan takes, as the other scanners of the library
// set. Every pixel of it widens the tile images and both integral images of
// every scale: a stored border of 10000 asked for some 13 GB a tile. Stored
// detectors use a few pixels, at most a window's width.
const int32 kMaxBorder = 1024;

}  // namespace

vcf_PrecisionDetector::vcf_PrecisionDetector(const vcf_PrecisionDetector& detectorA)
    : ert_RefCounted(), vde_Detector(detectorA) {
  operator=(detectorA);
}

vcf_PrecisionDetector::vcf_PrecisionDetector(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vcf_PrecisionDetector::operator=(const ebs_Object& objectA) {
  return operator=(vcf_internal::checkedSource<vcf_PrecisionDetector>(
      objectA, vcf_CID_PrecisionDetector, "ebs_Object& vcf_PrecisionDetector::operator=( const ebs_Object& objectA )"));
}

vde_Detector& vcf_PrecisionDetector::operator=(const vde_Detector& detectorA) {
  operator=(static_cast<const ebs_Object&>(detectorA));
  return *this;
}

const ebs_ClassId& vcf_PrecisionDetector::classId() const { return vcf_classIdOf(vcf_CID_PrecisionDetector); }

vcf_PrecisionDetector& vcf_PrecisionDetector::operator=(const vcf_PrecisionDetector& detectorA) {
  if (this == &detectorA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  const ebs_ObjectPtr formerPanMap = panMapE.ptr();
  const ebs_ObjectPtr formerTiltMap = tiltMapE.ptr();
  vde_Detector::operator=(detectorA);
  preparedE = false;
  minDistanceE = detectorA.minDistanceE;
  maxDistanceE = detectorA.maxDistanceE;
  minRollE = detectorA.minRollE;
  maxRollE = detectorA.maxRollE;
  internalSensitivityE = detectorA.internalSensitivityE;
  externalSensitivityE = detectorA.externalSensitivityE;
  patchSizeE = detectorA.patchSizeE;
  minVarianceE = detectorA.minVarianceE;
  scaleStepE = detectorA.scaleStepE;
  borderWidthE = detectorA.borderWidthE;
  borderHeightE = detectorA.borderHeightE;
  splitSizeE = detectorA.splitSizeE;
  downscaleExpE = detectorA.downscaleExpE;
  borderSofteningE = detectorA.borderSofteningE;
  overlapThrE = detectorA.overlapThrE;
  outlierRollDevE = detectorA.outlierRollDevE;
  outlierLogScaleDevE = detectorA.outlierLogScaleDevE;
  outlierCenterDevE = detectorA.outlierCenterDevE;
  refGraphE = detectorA.refGraphE;
  preChannelsE = detectorA.preChannelsE;
  mainChannelsE = detectorA.mainChannelsE;
  panMapE = detectorA.panMapE;
  tiltMapE = detectorA.tiltMapE;
  refDistanceE = detectorA.refDistanceE;
  maxObjectsE = detectorA.maxObjectsE;
  detectionsPerObjectE = detectorA.detectionsPerObjectE;
  return *this;
}

const egp_SpatialGraph& vcf_PrecisionDetector::refGraph() const {
  const char* const sig = "const egp_SpatialGraph& vcf_PrecisionDetector::refGraph() const";
  // The reference is a public member: checked here, not only at read.
  const egp_SpatialGraph* graph =
      vcf_internal::heldChecked<egp_SpatialGraph>(refGraphE, egp_classIdOf(egp_CID_SpatialGraph), "ref graph", sig);
  if (graph == nullptr) throw ert_Error("%s:\nno reference graph", sig);
  return *graph;
}

namespace {
// Whether a setter's value replaces the held one: more than 0.1 away, or a
// value in place of a held NaN. A stored NaN is no distance from anything,
// so the setters left it for good and still reported success.
bool movesAway(float newA, float heldA) {
  return std::fabs(newA - heldA) > 0.1f || (std::isnan(heldA) && !std::isnan(newA));
}
}  // namespace

void vcf_PrecisionDetector::setRange(float minDistA, float maxDistA) {
  if (movesAway(minDistA, minDistanceE) || movesAway(maxDistA, maxDistanceE)) {
    minDistanceE = minDistA;
    maxDistanceE = maxDistA;
    unprepare();
  }
}

bool vcf_PrecisionDetector::setRollRange(float rollStartA, float rollRangeA) {
  if (movesAway(rollStartA, minRollE) || movesAway(rollRangeA, maxRollE - minRollE)) {
    minRollE = rollStartA;
    maxRollE = rollStartA + rollRangeA;
    unprepare();
  }
  return true;
}

bool vcf_PrecisionDetector::setSensitivity(float sensitivityA) {
  int32 s = vcf_internal::nearestInt32(sensitivityA);
  if (s != externalSensitivityE) {
    externalSensitivityE = s;
    unprepare();
  }
  return true;
}

bool vcf_PrecisionDetector::setMaxObjects(float maxObjectsA) {
  if (maxObjectsA != maxObjectsE && !std::isnan(maxObjectsA)) {
    maxObjectsE = maxObjectsA;
    unprepare();
  }
  return true;
}

bool vcf_PrecisionDetector::addObject(const ebs_Object& objectA) {
  // The scan reads every object to avoid as a rectangle.
  if (!objectA.isA(ets_classIdOf(ets_CID_IntRect))) return false;
  objectsE.pushBack(objectA);
  return true;
}

bool vcf_PrecisionDetector::clearObjects() {
  objectsE.free();
  return true;
}

bool vcf_PrecisionDetector::createGraph(const vde_DetInfo& infoA, egp_SpatialGraph& graphA) const {
  const char* signature =
      "bool vcf_PrecisionDetector::createGraph( const vde_DetInfo& infoA, egp_SpatialGraph& "
      "graphA ) const";
  if (refGraphE.isNull()) throw ert_Error("%s:\nno reference graph", signature);
  egp_SpatialGraph source(refGraph());
  ets_Float3DMat pose =
      vde_poseMat(ets_Float3DVec(infoA.tilt, infoA.pan, infoA.roll), static_cast<vde_EulerConvention>(0));
  ebs_BitField all(0xffffffffu);
  graphA = source;
  graphA.transform(
      pose, ets_Float3DVec(static_cast<float>(patchWidth()) / 2.0f, static_cast<float>(patchHeight()) / 2.0f, 0.0f),
      source, all);
  graphA.scale(infoA.uls.z, ets_Float3DVec(), graphA, all);
  graphA.translate(ets_Float3DVec(infoA.uls.x, infoA.uls.y, 0.0f), all);
  graphA.principalMat = pose;
  return true;
}

void vcf_PrecisionDetector::checkSettings() const {
  int32 pw = patchWidth(), ph = patchHeight();
  if (pw < 1 || ph < 1 || static_cast<int64>(pw) * ph > kMaxPatchArea) {
    throw ert_Error("%s:\npatch size %i x %i outside 1 .. %lli pixels", kInitSignature, pw, ph,
                    static_cast<long long>(kMaxPatchArea));
  }
  if (borderWidthE < 0 || borderHeightE < 0) {
    throw ert_Error("%s:\nnegative border %i x %i", kInitSignature, borderWidthE, borderHeightE);
  }
  if (borderWidthE > kMaxBorder || borderHeightE > kMaxBorder) {
    throw ert_Error("%s:\nborder %i x %i above %i", kInitSignature, borderWidthE, borderHeightE, kMaxBorder);
  }
  if (!(scaleStepE > 1.0f) || !std::isfinite(scaleStepE)) {
    throw ert_Error("%s:\nscale step %g must be finite and above 1", kInitSignature, static_cast<double>(scaleStepE));
  }
  if (splitSizeE < 1) throw ert_Error("%s:\nsplit size %i below 1", kInitSignature, splitSizeE);
  if (downscaleExpE < -30 || downscaleExpE > 30) {
    throw ert_Error("%s:\ndownscale exp %i outside -30 .. 30", kInitSignature, downscaleExpE);
  }
}

void vcf_PrecisionDetector::init() const {
  if (preparedE) return;
  checkSettings();
  int32 pw = patchWidth(), ph = patchHeight();

  // A reference distance of 0 gives infinite scales and scans nothing; the
  // scale loop starts at 0.2 or above and grows by a finite step above 1, so
  // no reference distance can make it run without end.
  float lo = minDistanceE / refDistanceE;
  float hi = maxDistanceE / refDistanceE;
  minScaleE = std::fmax(std::fmin(lo, hi), 0.2f);
  maxScaleE = std::fmax(hi, 0.2f);
  int64 s = static_cast<int64>(internalSensitivityE) + externalSensitivityE;
  int64 hits = 1 - s;
  minHitsE = hits > 0 ? static_cast<int32>(hits < 0x7fffffff ? hits : 0x7fffffff) : 1;
  float rollRange = maxRollE - minRollE;
  if (!(rollRange > 0.0f)) rollRange = 0.0f;
  preChannelsE.init(minRollE, rollRange, pw, ph);
  mainChannelsE.init(minRollE, rollRange, pw, ph);
  // Also without a positive sensitivity: the unturned channels are the
  // stored cascades themselves, whose stages an earlier init may have cut,
  // so every fine channel is set to its stages less max( s, 0 ).
  mainChannelsE.reduceActiveStages(static_cast<int32>(s <= 0 ? 0 : s < 0x7fffffff ? s : 0x7fffffff));
  checkChannels();
  // Marked prepared only after every check passed: a refused model is
  // refused again on the next call rather than scanned half-prepared.
  preparedE = true;
}

void vcf_PrecisionDetector::checkChannels() const {
  const int32 pw = patchWidth(), ph = patchHeight();
  for (const vcf_ChannelArr* arr : {&preChannelsE, &mainChannelsE}) {
    if (arr->activeChannels() == 0) continue;
    if (arr->patchWidth() != pw || arr->patchHeight() != ph)
      throw ert_Error("%s:\npatch size mismatch", kInitSignature);
    // A turned channel of a non-square model would read past the window.
    for (int32 i = 0; i < arr->activeChannels(); ++i) {
      if (arr->activeChannel(i).patchWidth() != pw || arr->activeChannel(i).patchHeight() != ph) {
        throw ert_Error("%s:\nchannel %i has patch %i x %i, the detector %i x %i", kInitSignature, i,
                        arr->activeChannel(i).patchWidth(), arr->activeChannel(i).patchHeight(), pw, ph);
      }
    }
  }
  const vcf_ChannelArr& coarse = preChannelsE.activeChannels() > 0 ? preChannelsE : mainChannelsE;
  if (coarse.activeChannels() > 0 && coarse.activeChannel(0).step() < 1) {
    throw ert_Error("%s:\ncoarse step %i below 1", kInitSignature, coarse.activeChannel(0).step());
  }
}

esm_OutStream& vcf_PrecisionDetector::write(esm_OutStream& outA) const {
  vcf_internal::writeHead(*this, outA, kVersion);
  auto number = [&](const char* keyA, auto valueA) { writeField(outA, keyA, kKeyWidth, [&] { outA.write(valueA); }); };
  auto object = [&](const char* keyA, const auto& objectA) {
    writeField(outA, keyA, kKeyWidth, [&] { objectA.write(outA); });
  };
  object("patch size =", patchSizeE);
  number("min distance =", minDistanceE);
  number("max distance =", maxDistanceE);
  number("min roll =", minRollE);
  number("max roll =", maxRollE);
  number("internal sensitivity =", internalSensitivityE);
  number("external sensitivity =", externalSensitivityE);
  number("min variance =", minVarianceE);
  number("scale step =", scaleStepE);
  number("border width =", borderWidthE);
  number("border height =", borderHeightE);
  number("split size =", splitSizeE);
  number("downscale exp =", downscaleExpE);
  number("border softening =", borderSofteningE);
  number("overlap thr =", overlapThrE);
  number("outlier roll dev =", outlierRollDevE);
  number("outlier log scale dev =", outlierLogScaleDevE);
  number("outlier center dev =", outlierCenterDevE);
  object("ref graph =", refGraphE);
  number("ref distance =", refDistanceE);
  object("pre channels =", preChannelsE);
  object("main channels =", mainChannelsE);
  object("pan map =", panMapE);
  object("tilt map =", tiltMapE);
  number("max objects =", maxObjectsE);
  number("detections per object =", detectionsPerObjectE);
  return outA;
}

esm_InStream& vcf_PrecisionDetector::read(esm_InStream& inA) {
  preparedE = false;
  int32 version = vcf_internal::readHead(*this, inA, kVersion);
  auto value = [&](const char* keyA, auto& fieldA) {
    expectKey(inA, keyA);
    inA.read(fieldA);
  };
  auto object = [&](const char* keyA, auto& objectA) {
    expectKey(inA, keyA);
    objectA.read(inA);
  };
  object("patch size =", patchSizeE);
  value("min distance =", minDistanceE);
  value("max distance =", maxDistanceE);
  value("min roll =", minRollE);
  value("max roll =", maxRollE);
  value("internal sensitivity =", internalSensitivityE);
  value("external sensitivity =", externalSensitivityE);
  value("min variance =", minVarianceE);
  value("scale step =", scaleStepE);
  value("border width =", borderWidthE);
  value("border height =", borderHeightE);
  value("split size =", splitSizeE);
  value("downscale exp =", downscaleExpE);
  value("border softening =", borderSofteningE);
  value("overlap thr =", overlapThrE);
  value("outlier roll dev =", outlierRollDevE);
  value("outlier log scale dev =", outlierLogScaleDevE);
  value("outlier center dev =", outlierCenterDevE);
  object("ref graph =", refGraphE);
  value("ref distance =", refDistanceE);
  object("pre channels =", preChannelsE);
  object("main channels =", mainChannelsE);
  object("pan map =", panMapE);
  object("tilt map =", tiltMapE);
  if (version > 100) {
    value("max objects =", maxObjectsE);
    value("detections per object =", detectionsPerObjectE);
  }
  // The references are taken as stored: refGraph and the merging step check
  // the class of what they hold where they use it.
  preparedE = false;
  return inA;
}
