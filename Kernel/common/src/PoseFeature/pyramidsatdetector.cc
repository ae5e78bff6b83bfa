#include "Kernel/common/src/PoseFeature/pyramidsatdetector.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/PoseFeature/posefeature.h"
#include "Kernel/common/src/PoseFeature/posefeature_internal.h"

namespace {

const int32 kVersion = 106;

bool mirrored(const ebs_Object& objectA) {
  return objectA.isA(vpf_classIdOf(vpf_CID_PoseFeature)) && static_cast<const vpf_PoseFeature&>(objectA).mirrorXFlagE;
}

}  // namespace

ebs_Object& vpf_PyramidSatDetector::operator=(const ebs_Object& objectA) {
  if (objectA.isA(vpf_classIdOf(vpf_CID_PyramidSatDetector))) {
    return operator=(static_cast<const vpf_PyramidSatDetector&>(objectA));
  }
  if (objectA.isA(vpf_classIdOf(vpf_CID_SatDetector))) return operator=(static_cast<const vpf_SatDetector&>(objectA));
  throw ert_Error("ebs_Object& vpf_PyramidSatDetector::operator=( const ebs_Object& objectA ) : cannot convert class "
                  "'%s&' into '%s&'",
                  objectA.classId().name, "vpf_PyramidSatDetector");
}

vpf_PyramidSatDetector& vpf_PyramidSatDetector::operator=(const vpf_PyramidSatDetector& detectorA) {
  if (&detectorA == this) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  const ebs_ObjectPtr formerFeature = featureE.ptr();
  ebs_Object::operator=(static_cast<const ebs_Object&>(detectorA));
  initializedE = false;
  copyStored(detectorA);
  minScaleE = detectorA.minScaleE;
  maxScaleE = detectorA.maxScaleE;
  return *this;
}

vpf_PyramidSatDetector& vpf_PyramidSatDetector::operator=(const vpf_SatDetector& detectorA) {
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  const ebs_ObjectPtr formerFeature = featureE.ptr();
  initializedE = false;
  // Resolved before anything changes: a feature that cannot tell its size
  // leaves this detector as it was.
  const int32 w = detectorA.patchWidth();
  const int32 h = detectorA.patchHeight();
  copyStored(detectorA);
  patchWidthE = w;
  patchHeightE = h;
  return *this;
}

const ebs_ClassId& vpf_PyramidSatDetector::classId() const {
  return vpf_classIdOf(vpf_CID_PyramidSatDetector);
}

void vpf_PyramidSatDetector::init() const {
  if (initializedE) return;
  initializedE = true;
  prepareScanner();
  setupFeature();
}

void vpf_PyramidSatDetector::setupFeature() const {
  if (featureArrE.size() > 0 || featureE.isNull()) return;
  listChannels();
  const bool compact = compactFeaturesE && minContrastE >= 1.0f;
  const int32 n = featureArrE.size();
  for (int32 i = 0; i < n; ++i) {
    // An empty member of a stored collection has no mirror flag: taking
    // its object raised, so a detector holding one failed its preparation
    // and its own stored form failed to read, half taken. It is left for
    // the scan to refuse where it uses it, as in the plain detector.
    if (featureArrE.data[i].isNull()) continue;
    const ebs_Object& channel = featureArrE.object(i);
    if (!mirrored(channel)) continue;
    vpf_PoseFeature copy(static_cast<const vpf_PoseFeature&>(channel));
    if (compact) copy.compactFeatures();
    copy.mirrorX();
    // A clone of the copy appended by grow, which keeps the entries before
    // it: they share featureE's channels, and the compaction below and the
    // graph ids set through them must reach those (pushBack's growth would
    // clone them).
    featureArrE.grow().assign(copy);
  }
  if (!compactFeaturesE) return;
  // Checked once the channels stand: they are built once, so a later
  // preparation neither repeats the check nor compacts, and the channels
  // are scanned in their exact, uncompacted form.
  if (minContrastE < 1.0f) {
    throw ert_Error("%s:\nUse of compact features but minContrastE < 1.0When using compact features keep the "
                    "contrast limit at or above 1.0 to avoid overflow",
                    "void vpf_PyramidSatDetector::setupFeature() const");
  }
  compactChannels();
}

void vpf_PyramidSatDetector::uninit() { releaseWork(); }

int32 vpf_PyramidSatDetector::process(const eim_ByteImage& imageA, const ets_IntRect& regionA,
                                      vde_DetInfoArr& infoArrA) const {
  init();
  return scan(imageA, regionA, infoArrA, -1, false,
              "int32 vpf_PyramidSatDetector::process( const eim_ByteImage& imageA, vde_DetInfoArr& infoArrA ) const");
}

void vpf_PyramidSatDetector::setChannelParameter(int32 channelA, float minDistA, float maxDistA) {
  init();
  setChannelRange(channelA, minDistA, maxDistA, true,
                  "void vpf_PyramidSatDetector::setChannelParameter( int32 channelA, float minDistA, float maxDistA )");
}

void vpf_PyramidSatDetector::setGraphId(int32 channelA, ebs_ObjectList& graphListA) {
  init();
  checkChannel(channelA, "void vpf_PyramidSatDetector::setGraphId( int32 channelA, ebs_ObjectList& graphListA )");
  const ebs_Object& channel = featureArrE.object(channelA);
  if (channel.isA(vpf_classIdOf(vpf_CID_PoseFeature))) {
    static_cast<const vpf_PoseFeature&>(channel).setGraphId(graphListA);
  }
}

int32 vpf_PyramidSatDetector::pyramidProcess(int32 channelA, const eim_ByteImage& imageA, const ets_IntRect& regionA,
                                             vde_DetInfoArr& infoArrA) const {
  init();
  const char* sig = "int32 vpf_PyramidSatDetector::pyramidProcess( const eim_ByteImage& imageA, vde_DetInfoArr& "
                    "infoArrA ) const";
  // The index is checked where the scan would take the channel; without a
  // feature the scan reports that first.
  if (!featureE.isNull()) checkChannel(channelA, sig);
  return scan(imageA, regionA, infoArrA, channelA, true, sig);
}

int32 vpf_PyramidSatDetector::process(const eim_ByteImage& imageA, ets_Float3DVecArr& ulsArrA, ebs_FloatArr& actArrA,
                                      int32 negStepA) const {
  if (negStepA >= 1) init();
  return sample(imageA, ulsArrA, actArrA, negStepA);
}

esm_OutStream& vpf_PyramidSatDetector::write(esm_OutStream& outA) const {
  vbf_internal::writeHead(*this, outA, kVersion);
  writeFields(outA);
  return outA;
}

esm_InStream& vpf_PyramidSatDetector::read(esm_InStream& inA) {
  const int32 version = vbf_internal::readHead(*this, inA, kVersion);
  readFields(inA, version);
  minScaleE = -1.0f;
  maxScaleE = -1.0f;
  initializedE = false;
  featureArrE.size(0);
  init();
  return inA;
}
