#include "Kernel/common/src/FaceRecognition/multiposefacedetector.h"

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/DetectionFramework/modules_internal.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"
#include "Kernel/common/src/PoseFeature/posefeaturelib.h"

using vde_internal::readField;
using vde_internal::writeField;

namespace {

const int32 kMultiPoseVersion = 103;
const char* const kInitSig = "void vfr_MultiPoseFaceDetector::init()";
const char* const kInSig = "void vfr_MultiPoseFaceDetector::inProcess() const";
const char* const kOutSig = "void vfr_MultiPoseFaceDetector::outProcess() const";
const char* const kExecuteSig =
    "const void* vfr_MultiPoseFaceDetector::execute( const ebs_String& commandA, const void* argPtrA )";

vpf_PyramidSatDetector* pyramidOf(const ebs_ObjectRef& refA) {
  ebs_Object* held = refA.get();
  if (held == nullptr || !held->isA(vpf_classIdOf(vpf_CID_PyramidSatDetector))) return nullptr;
  return dynamic_cast<vpf_PyramidSatDetector*>(held);
}

}  // namespace

vfr_MultiPoseFaceDetector::vfr_MultiPoseFaceDetector(const vfr_MultiPoseFaceDetector& detectorA)
    : ert_RefCounted(), epi_Module(), scanRegionE(0, 0, 0, 0) {
  operator=(detectorA);
}

vfr_MultiPoseFaceDetector::vfr_MultiPoseFaceDetector(const ebs_Object& objectA) : scanRegionE(0, 0, 0, 0) {
  operator=(objectA);
}

ebs_Object& vfr_MultiPoseFaceDetector::operator=(const ebs_Object& objectA) {
  return operator=(vfr_internal::assignable<vfr_MultiPoseFaceDetector>(objectA, vfr_CID_MultiPoseFaceDetector));
}

epi_Module& vfr_MultiPoseFaceDetector::operator=(const epi_Module& moduleA) {
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

vfr_MultiPoseFaceDetector& vfr_MultiPoseFaceDetector::operator=(const vfr_MultiPoseFaceDetector& detectorA) {
  if (this == &detectorA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerDetectorRef = detectorRefE.ptr();
  epi_Module::operator=(detectorA);
  detectorRefE = detectorA.detectorRefE;
  refDistanceScaleE = detectorA.refDistanceScaleE;
  overlapThresholdE = detectorA.overlapThresholdE;
  frontalAdjustFactorE = detectorA.frontalAdjustFactorE;
  slantStartAngleDegE = detectorA.slantStartAngleDegE;
  slantStepAngleDegE = detectorA.slantStepAngleDegE;
  slantStepsE = detectorA.slantStepsE;
  scanRegionE = detectorA.scanRegionE;
  frontalTakeOverE = detectorA.frontalTakeOverE;
  minRefDistanceE = detectorA.minRefDistanceE;
  maxRefDistanceE = detectorA.maxRefDistanceE;
  reset();
  return *this;
}

const ebs_ClassId& vfr_MultiPoseFaceDetector::classId() const {
  return vfr_classIdOf(vfr_CID_MultiPoseFaceDetector);
}

esm_OutStream& vfr_MultiPoseFaceDetector::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  ebs_writeVersion(outA, classId(), kMultiPoseVersion, false);
  const bool text = vde_internal::isText(outA);
  if (text) outA.write("detector ref = ");
  outA.writeNested(detectorRefE);
  if (text) outA.newLine();
  writeField(outA, "ref distance scale = ", refDistanceScaleE);
  writeField(outA, "overlap threshold = ", overlapThresholdE);
  writeField(outA, "frontal adjust factor = ", frontalAdjustFactorE);
  writeField(outA, "slant start angle deg = ", slantStartAngleDegE);
  writeField(outA, "slant step angle deg =  ", slantStepAngleDegE);
  writeField(outA, "slant steps =           ", slantStepsE);
  writeField(outA, "scan region = ", scanRegionE);
  writeField(outA, "frontal take over = ", frontalTakeOverE);
  writeField(outA, "min ref distance = ", minRefDistanceE);
  writeField(outA, "max ref distance = ", maxRefDistanceE);
  return outA;
}

// Read into a copy and taken whole: read in place, a refused or cut form
// left the module part and the fields read before the refusal taken.
esm_InStream& vfr_MultiPoseFaceDetector::read(esm_InStream& inA) {
  return epi_readWhole(*this, inA, &vfr_MultiPoseFaceDetector::readInPlace);
}

esm_InStream& vfr_MultiPoseFaceDetector::readInPlace(esm_InStream& inA) {
  epi_Module::read(inA);
  const int32 version = ebs_version(inA, classId(), kMultiPoseVersion, false);
  const bool text = vde_internal::isText(inA);
  if (text) inA.expect("detector ref =");
  ebs_ObjectRef detector;
  {
    esm_InStream::Nesting nesting(inA);
    detector.read(inA);
  }
  ebs_FloatArr scales;
  float overlap, frontal, start, step;
  int32 steps;
  readField(inA, "ref distance scale =", scales);
  readField(inA, "overlap threshold =", overlap);
  readField(inA, "frontal adjust factor =", frontal);
  readField(inA, "slant start angle deg =", start);
  readField(inA, "slant step angle deg =", step);
  readField(inA, "slant steps =", steps);
  ets_IntRect region = scanRegionE;
  bool takeOver = frontalTakeOverE;
  float minRef = minRefDistanceE, maxRef = maxRefDistanceE;
  if (version >= 102) {
    readField(inA, "scan region =", region);
    readField(inA, "frontal take over =", takeOver);
  }
  if (version >= 103) {
    readField(inA, "min ref distance =", minRef);
    readField(inA, "max ref distance =", maxRef);
  }
  detectorRefE = detector.ptr();
  refDistanceScaleE = scales;
  overlapThresholdE = overlap;
  frontalAdjustFactorE = frontal;
  slantStartAngleDegE = start;
  slantStepAngleDegE = step;
  slantStepsE = steps;
  scanRegionE = region;
  frontalTakeOverE = takeOver;
  minRefDistanceE = minRef;
  maxRefDistanceE = maxRef;
  reset();
  // Without a pyramid detector there is nothing to prepare; inProcess
  // reports it.
  if (pyramidOf(detectorRefE) != nullptr) init();
  return inA;
}

void vfr_MultiPoseFaceDetector::uninit() {
  orderE = ebs_IntArr();
  if (vpf_PyramidSatDetector* d = pyramidOf(detectorRefE)) d->uninit();
}

vpf_PyramidSatDetector& vfr_MultiPoseFaceDetector::detector(const char* sigA) const {
  if (detectorRefE.isNull()) throw ert_Error("%s:\ndetector is missing", sigA);
  vpf_PyramidSatDetector* d = pyramidOf(detectorRefE);
  if (d == nullptr) {
    throw ert_Error("%s:\nincorrect detector attached (%s); must be vpf_PyramidSatDetector", sigA,
                    detectorRefE.get()->classId().name);
  }
  return *d;
}

void vfr_MultiPoseFaceDetector::init() const {
  if (initializedE) return;
  initializedE = true;
  channelCountE = 1;
  vpf_PyramidSatDetector& d = detector(kInitSig);
  if (d.featureE.isNull()) throw ert_Error("%s, detector has no feature. \n", kInitSig);
  if (d.featureArrE.size() == 0) d.setupFeature();
  channelCountE = d.featureArrE.size();
  graphListE.free();
  for (int32 c = 0; c < channelCountE; ++c) d.setGraphId(c, graphListE);
}

void vfr_MultiPoseFaceDetector::inProcess() const {
  // Emptied first: a detection that fails part-way left the order of the
  // image before, whose faces out() then handed out on this image.
  orderE.size(0);
  cursorE = 0;
  vpf_PyramidSatDetector& d = detector(kInSig);
  init();
  savedE.shareFrom(dcrE.objectSet());
  ebs_ObjectSet frame;
  frame.shareFrom(savedE);
  const eim_ByteImage& image = vfr_internal::frameByteImage(frame, kInSig);
  detectionsE.size(0);
  if (slantStepsE > 0) {
    const float width = static_cast<float>(slantStepsE - 1) * slantStepAngleDegE;
    if (!d.setRollRange(slantStartAngleDegE, width)) {
      throw ert_Error("%s: external roll handling is not implemented\n", kInSig);
    }
  } else {
    d.setRollRange(0.0f, 0.0f);
  }
  const bool scaled = refDistanceScaleE.size() == channelCountE;
  vde_DetInfoArr found;
  for (int32 c = 0; c < channelCountE; ++c) {
    const float minDist = scaled ? minRefDistanceE * refDistanceScaleE[c] : minRefDistanceE;
    d.setChannelParameter(c, minDist, maxRefDistanceE);
    d.pyramidProcess(c, image, scanRegionE, found);
    detectionsE.append(found);
  }
  for (int32 i = 0; i < detectionsE.size(); ++i) {
    vde_DetInfo& info = detectionsE[i];
    if (info.tilt == 0.0f && info.pan == 0.0f) info.act = info.act * frontalAdjustFactorE;
  }
  orderE = detectionsE.sortedIndexArr(1);
  if (detectionsE.size() > 0) {
    vfr_internal::suppressOverlaps(detectionsE, orderE, kPatchSize, kPatchSize, overlapThresholdE,
                                   frontalTakeOverE);
  }
  if (orderE.size() > 0 && detectionsE[orderE[0]].act < 0.0f) orderE.size(1);
  cursorE = 0;
}

void vfr_MultiPoseFaceDetector::outProcess() const {
  // Also with no detection at all: the frame would otherwise go out with
  // its own approval.
  if (cursorE >= orderE.size()) {
    dcrE.setApproved(false);
    return;
  }
  const vde_DetInfo info = detectionsE[orderE[cursorE++]];
  if (info.gdx < 0 || info.gdx >= graphListE.size()) {
    throw ert_Error("%s:\ngraph index %i outside the %i reference graphs", kOutSig, info.gdx, graphListE.size());
  }
  const egp_SpatialGraph* graph = dynamic_cast<const egp_SpatialGraph*>(&graphListE.object(info.gdx));
  if (graph == nullptr) throw ert_Error("%s:\nreference graph %i is no spatial graph", kOutSig, info.gdx);
  egp_SpatialGraph placed = vfr_internal::placedGraph(*graph, info, kPatchSize, kPatchSize);
  placed.principalMat = vde_poseMat(ets_Float3DVec(info.tilt, info.pan, info.roll), vde_EULER_CONVENTION_0);
  vfr_internal::emitDetection(dcrE, savedE, info, placed, kPatchSize, kPatchSize);
}

bool vfr_MultiPoseFaceDetector::canExecute(const ebs_String& commandA) const {
  return vfr_internal::isCommand(commandA, "set range") || vfr_internal::isCommand(commandA, "set roll") ||
         vfr_internal::isCommand(commandA, "set roll step range") || vfr_internal::isCommand(commandA, "set region");
}

void* vfr_MultiPoseFaceDetector::execute(const ebs_String& commandA, void* argPtrA) {
  if (vfr_internal::isCommand(commandA, "set range")) {
    const float* v = vfr_internal::floatArgs(argPtrA, "set range", kExecuteSig);
    minRefDistanceE = v[0];
    maxRefDistanceE = v[1];
    reset();
    return nullptr;
  }
  if (vfr_internal::regionCommand(commandA, argPtrA, kExecuteSig, scanRegionE) ||
      vfr_internal::rollCommand(commandA, argPtrA, kExecuteSig, slantStepAngleDegE, slantStartAngleDegE,
                                slantStepsE)) {
    return nullptr;
  }
  return epi_Module::execute(commandA, argPtrA);
}
