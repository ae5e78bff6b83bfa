#include "Kernel/common/src/LearnedFeature/advanceddetector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/DetectionFramework/localdetector.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/LearnedFeature/detectorscan.h"
#include "Kernel/common/src/LearnedFeature/learnedfeaturelib.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

const int32 kVersion = 102;
const int32 kKeyWidth = 30;
const char kInitSig[] = "void vlf_AdvancedDetector::init() const";
const char kAddObjectSig[] = "bool vlf_AdvancedDetector::addObject( const ebs_Object& objectA )";

template <class Type>
void field(esm_OutStream& outA, const char* keyA, const Type& valueA) {
  vlf_internal::writeKeyed(outA, keyA, kKeyWidth, [&] { vlf_internal::put(outA, valueA); });
}

// Whether two settings differ (NaN differs from everything).
bool moved(float aA, float bA) { return !(std::fabs(aA - bA) <= 0.1f); }

}  // namespace

template <class Source, class Pass>
void vlf_AdvancedDetector::passStored(Source& fromA, Pass passA) {
  vlf_internal::passCommonStored(*this, fromA, passA);
  passA(minDistE, fromA.minDistE);
  passA(maxDistE, fromA.maxDistE);
  passA(minRollE, fromA.minRollE);
  passA(maxRollE, fromA.maxRollE);
  passA(internalSensitivityE, fromA.internalSensitivityE);
  passA(externalSensitivityE, fromA.externalSensitivityE);
  passA(preChannelsE, fromA.preChannelsE);
  passA(mainChannelsE, fromA.mainChannelsE);
  passA(localDetectorE, fromA.localDetectorE);
}

vlf_AdvancedDetector::vlf_AdvancedDetector(const vlf_AdvancedDetector& detectorA)
    : ert_RefCounted(), vde_Detector(detectorA) {
  operator=(detectorA);
}

vlf_AdvancedDetector::vlf_AdvancedDetector(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vlf_AdvancedDetector::operator=(const ebs_Object& objectA) {
  return operator=(vlf_internal::assignable<vlf_AdvancedDetector>(objectA, vlf_CID_AdvancedDetector));
}

vde_Detector& vlf_AdvancedDetector::operator=(const vde_Detector& detectorA) {
  operator=(static_cast<const ebs_Object&>(detectorA));
  return *this;
}

vlf_AdvancedDetector& vlf_AdvancedDetector::operator=(const vlf_AdvancedDetector& dA) {
  if (this == &dA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  const ebs_ObjectPtr formerPanMap = panMapE.ptr();
  const ebs_ObjectPtr formerTiltMap = tiltMapE.ptr();
  const ebs_ObjectPtr formerLocalDetector = localDetectorE.ptr();
  // The channel arrays' features too: unkept, a source held in the pre
  // channels' list was gone before its main channels and maps were read.
  const ebs_ObjectList formerPreFeatures(preChannelsE.featureListE, 1);
  const ebs_ObjectList formerMainFeatures(mainChannelsE.featureListE, 1);
  vde_Detector::operator=(static_cast<const vde_Detector&>(dA));
  initializedE = false;
  passStored(dA, vlf_internal::CopyStored());
  // Not stored, but asked for by whoever set up the other detector: a copy
  // of our face finder's detector scans as the finder does.
  turnedScansE = dA.turnedScansE;
  return *this;
}

void vlf_AdvancedDetector::turnedScans(bool onA) {
  if (onA == turnedScansE) return;
  turnedScansE = onA;
  initializedE = false;
}

const ebs_ClassId& vlf_AdvancedDetector::classId() const { return vlf_classIdOf(vlf_CID_AdvancedDetector); }

esm_OutStream& vlf_AdvancedDetector::write(esm_OutStream& outA) const {
  // Refused before anything is written, as the reader refuses it: written,
  // a reference node at a non-finite position made a detector no read gave
  // back.
  vlf_internal::checkRefGraphNodes(refGraphE,
                                   "esm_OutStream& vlf_AdvancedDetector::write( esm_OutStream& outA ) const");
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  field(outA, "patch size =", patchSizeE);
  field(outA, "min distance =", minDistE);
  field(outA, "max distance =", maxDistE);
  field(outA, "min roll =", minRollE);
  field(outA, "max roll =", maxRollE);
  field(outA, "internal sensitivity =", internalSensitivityE);
  field(outA, "external sensitivity =", externalSensitivityE);
  field(outA, "min variance =", minVarianceE);
  field(outA, "scale step =", scaleStepE);
  field(outA, "border width =", borderWidthE);
  field(outA, "border height =", borderHeightE);
  field(outA, "border softening =", borderSofteningE);
  field(outA, "use border in eff max scale =", useBorderInEffMaxScaleE);
  field(outA, "section height =", sectionHeightE);
  field(outA, "overlap thr =", overlapThrE);
  field(outA, "outlier roll dev =", outlierRollDevE);
  field(outA, "outlier log scale dev =", outlierLogScaleDevE);
  field(outA, "outlier center dev =", outlierCenterDevE);
  field(outA, "roll refinement =", rollRefinementE);
  field(outA, "ref graph =", refGraphE);
  field(outA, "ref id 1 =", refId1E);
  field(outA, "ref id 2 =", refId2E);
  field(outA, "pre channels =", preChannelsE);
  field(outA, "main channels =", mainChannelsE);
  field(outA, "pan map =", panMapE);
  field(outA, "tilt map =", tiltMapE);
  field(outA, "local detector =", localDetectorE);
  return outA;
}

esm_InStream& vlf_AdvancedDetector::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  const int32 version = ebs_version(inA, classId(), kVersion, true);
  // Read aside and taken whole: a refused or cut form left the detector
  // holding what it read before the refusal, fields it then wrote and could
  // not read back. The fields an older version does not store stay this
  // detector's, as they did when the fields were read in place.
  vlf_AdvancedDetector stored;
  stored.internalSensitivityE = internalSensitivityE;
  stored.localDetectorE = localDetectorE.ptr();
  using vlf_internal::readField;
  readField(inA, "patch size =", stored.patchSizeE);
  readField(inA, "min distance =", stored.minDistE);
  readField(inA, "max distance =", stored.maxDistE);
  readField(inA, "min roll =", stored.minRollE);
  readField(inA, "max roll =", stored.maxRollE);
  if (version >= 102) {
    readField(inA, "internal sensitivity =", stored.internalSensitivityE);
    readField(inA, "external sensitivity =", stored.externalSensitivityE);
  } else {
    readField(inA, "sensitivity =", stored.externalSensitivityE);
  }
  readField(inA, "min variance =", stored.minVarianceE);
  readField(inA, "scale step =", stored.scaleStepE);
  readField(inA, "border width =", stored.borderWidthE);
  readField(inA, "border height =", stored.borderHeightE);
  readField(inA, "border softening =", stored.borderSofteningE);
  readField(inA, "use border in eff max scale =", stored.useBorderInEffMaxScaleE);
  readField(inA, "section height =", stored.sectionHeightE);
  readField(inA, "overlap thr =", stored.overlapThrE);
  readField(inA, "outlier roll dev =", stored.outlierRollDevE);
  readField(inA, "outlier log scale dev =", stored.outlierLogScaleDevE);
  readField(inA, "outlier center dev =", stored.outlierCenterDevE);
  readField(inA, "roll refinement =", stored.rollRefinementE);
  readField(inA, "ref graph =", stored.refGraphE);
  vlf_internal::checkRefGraphNodes(stored.refGraphE, "esm_InStream& vlf_AdvancedDetector::read( esm_InStream& inA )");
  readField(inA, "ref id 1 =", stored.refId1E);
  readField(inA, "ref id 2 =", stored.refId2E);
  readField(inA, "pre channels =", stored.preChannelsE);
  readField(inA, "main channels =", stored.mainChannelsE);
  readField(inA, "pan map =", stored.panMapE);
  readField(inA, "tilt map =", stored.tiltMapE);
  if (version >= 101) readField(inA, "local detector =", stored.localDetectorE);
  initializedE = false;
  passStored(stored, vlf_internal::TakeStored());
  return inA;
}

const egp_SpatialGraph& vlf_AdvancedDetector::refGraph() const {
  const egp_SpatialGraph* g = vlf_internal::heldRefGraph(refGraphE);
  if (g == nullptr) return vde_Detector::refGraph();
  return *g;
}

void vlf_AdvancedDetector::setRange(float minDistA, float maxDistA) {
  if (moved(minDistA, minDistE) || moved(maxDistA, maxDistE)) {
    minDistE = minDistA;
    maxDistE = maxDistA;
    initializedE = false;
  }
}

bool vlf_AdvancedDetector::setRollRange(float rollStartA, float rollWidthA) {
  if (moved(minRollE, rollStartA) || moved(maxRollE - minRollE, rollWidthA)) {
    minRollE = rollStartA;
    maxRollE = rollStartA + rollWidthA;
    initializedE = false;
  }
  return true;
}

bool vlf_AdvancedDetector::setSensitivity(float sensitivityA) {
  const int32 s = vlf_internal::roundToInt32(sensitivityA);
  if (s != externalSensitivityE) {
    externalSensitivityE = s;
    initializedE = false;
  }
  return true;
}

bool vlf_AdvancedDetector::addObject(const ebs_Object& objectA) {
  const ebs_ClassId& rectId = ets_classIdOf(ets_CID_IntRect);
  if (!objectA.isA(rectId) || dynamic_cast<const ets_IntRect*>(&objectA) == nullptr) {
    throw ert_Error("%s : cannot convert class '%s&' into '%s&'", kAddObjectSig, objectA.classId().name, rectId.name);
  }
  objectListE.pushBack(objectA);
  return true;
}

bool vlf_AdvancedDetector::clearObjects() {
  objectListE.free();
  return true;
}

std::vector<uintptr_t> vlf_AdvancedDetector::initKey() const {
  std::vector<uintptr_t> key;
  auto bits = [&](float vA) {
    uint32 b = 0;
    std::memcpy(&b, &vA, sizeof b);
    key.push_back(b);
  };
  for (int32 v : {patchSizeE.widthE, patchSizeE.heightE, borderWidthE, borderHeightE, sectionHeightE,
                  internalSensitivityE, externalSensitivityE, refId1E, refId2E}) {
    key.push_back(static_cast<uint32>(v));
  }
  for (float v : {scaleStepE, overlapThrE, minDistE, maxDistE, minRollE, maxRollE}) bits(v);
  key.push_back(reinterpret_cast<uintptr_t>(refGraphE.get()));
  for (const vlf_ChannelArr* arr : {&preChannelsE, &mainChannelsE}) {
    key.push_back(static_cast<uint32>(arr->featureListE.size()));
    for (int32 i = 0; i < arr->featureListE.size(); ++i) {
      key.push_back(reinterpret_cast<uintptr_t>(arr->featureListE.elementPtr(i).get()));
    }
  }
  return key;
}

void vlf_AdvancedDetector::init() const {
  // The fields are public: one set after a run (a scale step of 1, a
  // negative border, a smaller patch, channels removed) bypassed every
  // check of the first init, and the scan hung, wrote before its work
  // image, read past its tables or used the freed channels. A change since
  // the last init makes it run again.
  std::vector<uintptr_t> key = initKey();
  if (initializedE && key == initKeyE) return;
  initializedE = false;
  initKeyE = std::move(key);
  const float r = vlf_internal::refDistance(refGraphE, refId1E, refId2E, kInitSig);
  // The stored scan sizes and overlap threshold are read as they were
  // written; those the scan cannot run with are refused here.
  vlf_internal::checkScanSizes(patchWidth(), patchHeight(), scaleStepE, borderWidthE, borderHeightE, sectionHeightE,
                               kInitSig, engineSettings().workImageSig);
  vlf_internal::checkOverlapThr(overlapThrE, kInitSig);
  // The sensitivities are stored values: their sum may pass the int32 range.
  const int64 s = static_cast<int64>(internalSensitivityE) + externalSensitivityE;
  minHitsE = static_cast<int32>(std::clamp<int64>(1 - s, 1, INT32_MAX));
  rollStartE = minRollE;
  rollWidthE = std::max(maxRollE - minRollE, 0.0f);
  minScaleE = std::max(std::min(minDistE / r, maxDistE / r), 0.2f);
  maxScaleLimitE = std::max(maxDistE / r, 0.2f);
  // A distance that is no number gives no scale to start from (its resampling
  // step would be a single sample: a work image 65536 times the frame's side)
  // and none to stop at.
  if (std::isnan(minScaleE) || std::isnan(maxScaleLimitE)) {
    throw ert_Error("%s:\ndistance range %g .. %g is not a number", kInitSig, static_cast<double>(minDistE),
                    static_cast<double>(maxDistE));
  }
  // The channels of the range, then (where they cover only part of it)
  // those of every turned pass's range: the refusals of the first come
  // first, as without turned passes.
  const int32 clip = static_cast<int32>(std::clamp<int64>(s, 0, INT32_MAX));
  auto channelsFor = [&](float startA, float widthA) {
    preChannelsE.init(startA, widthA, patchWidth(), patchHeight());
    mainChannelsE.init(startA, widthA, patchWidth(), patchHeight());
    mainChannelsE.clipStages(clip);
    if (preChannelsE.channels() > 0 &&
        (preChannelsE.patchWidth() != patchWidth() || preChannelsE.patchHeight() != patchHeight())) {
      throw ert_Error("%s:\npatch size mismatch", kInitSig);
    }
    if (mainChannelsE.channels() > 0 &&
        (mainChannelsE.patchWidth() != patchWidth() || mainChannelsE.patchHeight() != patchHeight())) {
      throw ert_Error("%s:\npatch size mismatch", kInitSig);
    }
    // A quarter turn swaps a feature's sides: in a window that is not square
    // such a channel would read past the window (and past the tables).
    for (const vlf_ChannelArr* arr : {&preChannelsE, &mainChannelsE}) {
      for (int32 c = 0; c < arr->channels(); ++c) {
        const vlf_Feature& f = arr->channel(c);
        if (f.patchWidth() > patchWidth() || f.patchHeight() > patchHeight()) {
          throw ert_Error("%s:\n%s channel %i (%i x %i) larger than the patch (%i x %i)", kInitSig,
                          arr == &preChannelsE ? "pre" : "main", c, f.patchWidth(), f.patchHeight(), patchWidth(),
                          patchHeight());
        }
        // A stored pose angle that was no number or infinite was every find's
        // of a main channel, and placed its graph at non-finite positions.
        if (arr == &mainChannelsE) {
          vlf_internal::checkFinitePose(f.specs(), kInitSig, "main channel " + std::to_string(c));
        }
      }
    }
  };
  channelsFor(rollStartE, rollWidthE);
  turnOffsetsE.clear();
  if (turnedScansE) {
    vlf_internal::channelRolls(mainChannelsE, mainRollsE);
    if (preChannelsE.featureListE.size() > 0) {
      vlf_internal::channelRolls(preChannelsE, preRollsE);
      vlf_internal::intersectRolls(mainRollsE, preRollsE, rollsE);
    } else {
      rollsE = mainRollsE;
    }
    vlf_internal::planTurns(rollsE, rollStartE, rollWidthE, turnOffsetsE);
  }
  if (!turnOffsetsE.empty()) {
    const auto [low, high] = std::minmax_element(turnOffsetsE.begin(), turnOffsetsE.end());
    channelsFor(rollStartE - *high, std::min(rollWidthE + *high - *low, 360.0f));
  }
  // The scan steps through the grid by the first channel's step.
  const vlf_ChannelArr& stepper = preChannelsE.channels() > 0 ? preChannelsE : mainChannelsE;
  if (stepper.channels() > 0 && stepper.channel(0).stepSize() < 1) {
    throw ert_Error("%s:\nchannel step %i does not let the grid advance", kInitSig, stepper.channel(0).stepSize());
  }
  initializedE = true;
}

bool vlf_AdvancedDetector::createGraph(const vde_DetInfo& infoA, egp_SpatialGraph& graphA) const {
  vlf_internal::placeGraph(refGraph(), infoA, patchWidth(), patchHeight(), graphA);
  return true;
}

bool vlf_AdvancedDetector::createGraph(const vde_DetInfo& infoA, const eim_Image& imageA, egp_SpatialGraph& graphA,
                                       float* confidenceA) const {
  createGraph(infoA, graphA);
  float confidence = infoA.act;
  if (const vde_LocalDetector* local =
          vlf_internal::heldAs<vde_LocalDetector>(localDetectorE, vde_classIdOf(vde_CID_LocalDetector))) {
    const egp_SpatialGraph placed = graphA;
    confidence = local->process(imageA, placed, graphA);
  }
  if (confidenceA != nullptr) *confidenceA = confidence;
  return true;
}
