#include "Kernel/common/src/LearnedFeature/channeldetector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/stringlist.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/LearnedFeature/channelarr.h"
#include "Kernel/common/src/LearnedFeature/configure.h"
#include "Kernel/common/src/LearnedFeature/detectorscan.h"
#include "Kernel/common/src/LearnedFeature/feature.h"
#include "Kernel/common/src/LearnedFeature/learnedfeaturelib.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/LearnedFeature/specs.h"

namespace {

const int32 kVersion = 103;
const char kReadSig[] = "esm_InStream& vlf_ChannelDetector::read( esm_InStream& inA )";
const char kWriteSig[] = "esm_OutStream& vlf_ChannelDetector::write( esm_OutStream& outA ) const";
const char kInitSig[] = "void vlf_ChannelDetector::init() const";
const char kRangeSig[] = "void vlf_ChannelDetector::setRange( float minDistA, float maxDistA )";

// The smallest scale setRange gives.
const float kLowestScale = 0.2f;

// Channel entries (features times instructions over all channels) one
// set-up builds; a face model has a few dozen.
const int32 kMaxChannelEntries = 1 << 14;

template <class Type>
void field(esm_OutStream& outA, const char* keyA, const Type& valueA, int32 widthA = 25) {
  vlf_internal::writeKeyed(outA, keyA, widthA, [&] { vlf_internal::put(outA, valueA); });
}

const vlf_Feature* featureIn(const ebs_Object* objectA) {
  if (objectA == nullptr || !objectA->isA(vlf_classIdOf(vlf_CID_Feature))) return nullptr;
  return dynamic_cast<const vlf_Feature*>(objectA);
}

// A name as a key, zero bytes included.
std::string keyOf(const ebs_String& nameA) {
  return nameA.length > 0 ? std::string(nameA.data, static_cast<size_t>(nameA.length)) : std::string();
}

ebs_String withoutBlanks(const ebs_String& textA) {
  ebs_String out;
  for (int32 i = 0; i < textA.length; ++i) {
    if (textA.data[i] != ' ') out += textA.data[i];
  }
  return out;
}

// The text feature table: quoted names, "=", "(", features (each with an
// optional "change:" command) until ")"; until "end_of_table".
void readFeatureTable(esm_InStream& inA, ebs_ObjectList& listA) {
  while (!inA.match("end_of_table")) {
    ebs_String name;
    inA >> name;
    inA.expect("=");
    inA.expect("(");
    ebs_ObjectList group;
    group.pushBack(ebs_StringObj(name));
    while (!inA.match(")")) {
      ebs_ObjectPtr object;
      {
        esm_InStream::Nesting nesting(inA);
        ebs_readObject(inA, object);
      }
      vlf_Feature* feature = const_cast<vlf_Feature*>(featureIn(object.get()));
      if (feature == nullptr) {
        throw ert_Error("%s:\ninvalid feature (%s)", kReadSig, object.isNull() ? "" : object->classId().name);
      }
      if (inA.match("change:")) {
        ebs_String command;
        inA >> command;
        vlf_configure(*feature, command);
      }
      inA.match(",");
      group.append() = object;
    }
    listA.pushBack(group);
  }
}

// The text channel table: quoted names, ":", "(", quoted instructions until
// ")"; until "end_of_table".
void readChannelTable(esm_InStream& inA, ebs_ObjectList& listA) {
  while (!inA.match("end_of_table")) {
    ebs_StringListObj channel;
    inA >> channel.list.append();
    inA.expect(":");
    inA.expect("(");
    while (!inA.match(")")) {
      inA >> channel.list.append();
      inA.match(",");
    }
    listA.pushBack(channel);
  }
}

}  // namespace

vlf_ChannelDetector::vlf_ChannelDetector(const vlf_ChannelDetector& detectorA)
    : ert_RefCounted(), vde_Detector(detectorA) {
  operator=(detectorA);
}

vlf_ChannelDetector::vlf_ChannelDetector(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vlf_ChannelDetector::operator=(const ebs_Object& objectA) {
  return operator=(vlf_internal::assignable<vlf_ChannelDetector>(objectA, vlf_CID_ChannelDetector));
}

vde_Detector& vlf_ChannelDetector::operator=(const vde_Detector& detectorA) {
  operator=(static_cast<const ebs_Object&>(detectorA));
  return *this;
}

template <class Source, class Pass>
void vlf_ChannelDetector::passStored(Source& fromA, Pass passA) {
  vlf_internal::passCommonStored(*this, fromA, passA);
  passA(minDefaultScaleE, fromA.minDefaultScaleE);
  passA(maxDefaultScaleE, fromA.maxDefaultScaleE);
  passA(defaultHitLimitE, fromA.defaultHitLimitE);
  passA(defaultClippedStagesE, fromA.defaultClippedStagesE);
  passA(featureListE, fromA.featureListE);
  passA(channelInstructionsE, fromA.channelInstructionsE);
}

vlf_ChannelDetector& vlf_ChannelDetector::operator=(const vlf_ChannelDetector& dA) {
  if (this == &dA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  const ebs_ObjectList formerFeatureList(featureListE, 1);
  const ebs_ObjectList formerChannelInstructions(channelInstructionsE, 1);
  const ebs_ObjectPtr formerPanMap = panMapE.ptr();
  vde_Detector::operator=(static_cast<const vde_Detector&>(dA));
  initializedE = false;
  minScaleE = dA.minScaleE;
  maxScaleE = dA.maxScaleE;
  hitLimitE = dA.hitLimitE;
  clippedStagesE = dA.clippedStagesE;
  passStored(dA, vlf_internal::CopyStored());
  return *this;
}

const ebs_ClassId& vlf_ChannelDetector::classId() const { return vlf_classIdOf(vlf_CID_ChannelDetector); }

esm_OutStream& vlf_ChannelDetector::write(esm_OutStream& outA) const {
  // Refused before anything is written, as the reader refuses it: written,
  // a reference node at a non-finite position made a detector no read gave
  // back.
  vlf_internal::checkRefGraphNodes(refGraphE, kWriteSig);
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  const bool text = vlf_internal::isText(outA);
  field(outA, "patch size =", patchSizeE);
  field(outA, "min default scale =", minDefaultScaleE);
  field(outA, "max default scale =", maxDefaultScaleE);
  field(outA, "default hit limit =", defaultHitLimitE);
  // The text form keeps the clipped stages here, the binary one after the lists.
  if (text) field(outA, "default clipped stages =", defaultClippedStagesE);
  field(outA, "min variance =", minVarianceE);
  field(outA, "scale step =", scaleStepE);
  field(outA, "border width =", borderWidthE);
  field(outA, "border height =", borderHeightE);
  field(outA, "border softening =", borderSofteningE);
  field(outA, "use border in eff max scale = ", useBorderInEffMaxScaleE);
  field(outA, "section height =", sectionHeightE);
  field(outA, "overlap thr =", overlapThrE);
  field(outA, "outlier roll dev =", outlierRollDevE);
  field(outA, "outlier log scale dev =", outlierLogScaleDevE);
  field(outA, "outlier center dev =", outlierCenterDevE);
  field(outA, "roll refinement =", rollRefinementE);
  field(outA, "ref graph =", refGraphE);
  field(outA, "ref id 1 =", refId1E);
  field(outA, "ref id 2 =", refId2E);
  field(outA, "feature list =", featureListE);
  field(outA, "channel instructions =", channelInstructionsE);
  if (!text) outA.write(defaultClippedStagesE);
  field(outA, "pan map =", panMapE, 11);
  field(outA, "tilt map =", tiltMapE, 11);
  return outA;
}

esm_InStream& vlf_ChannelDetector::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  const int32 version = ebs_version(inA, classId(), kVersion, true);
  // Read aside and taken whole: a refused or cut form left the detector
  // holding what it read before the refusal, fields it then wrote and could
  // not read back. The fields an older version or a text without the key
  // does not store stay this detector's, as they did when the fields were
  // read in place.
  vlf_ChannelDetector stored;
  stored.borderSofteningE = borderSofteningE;
  stored.useBorderInEffMaxScaleE = useBorderInEffMaxScaleE;
  stored.sectionHeightE = sectionHeightE;
  stored.rollRefinementE = rollRefinementE;
  stored.panMapE = panMapE.ptr();
  stored.tiltMapE = tiltMapE.ptr();
  const bool text = vlf_internal::isText(inA);
  using vlf_internal::readField;
  readField(inA, "patch size =", stored.patchSizeE);
  readField(inA, "min default scale =", stored.minDefaultScaleE);
  readField(inA, "max default scale =", stored.maxDefaultScaleE);
  readField(inA, "default hit limit =", stored.defaultHitLimitE);
  if (text) readField(inA, "default clipped stages =", stored.defaultClippedStagesE);
  readField(inA, "min variance =", stored.minVarianceE);
  readField(inA, "scale step =", stored.scaleStepE);
  readField(inA, "border width =", stored.borderWidthE);
  readField(inA, "border height =", stored.borderHeightE);
  if (version >= 101) {
    readField(inA, "border softening =", stored.borderSofteningE);
    readField(inA, "use border in eff max scale =", stored.useBorderInEffMaxScaleE);
  }
  if (version >= 103) readField(inA, "section height =", stored.sectionHeightE);
  readField(inA, "overlap thr =", stored.overlapThrE);
  readField(inA, "outlier roll dev =", stored.outlierRollDevE);
  readField(inA, "outlier log scale dev =", stored.outlierLogScaleDevE);
  readField(inA, "outlier center dev =", stored.outlierCenterDevE);
  if (version >= 102) readField(inA, "roll refinement =", stored.rollRefinementE);
  readField(inA, "ref graph =", stored.refGraphE);
  vlf_internal::checkRefGraphNodes(stored.refGraphE, kReadSig);
  readField(inA, "ref id 1 =", stored.refId1E);
  readField(inA, "ref id 2 =", stored.refId2E);
  if (text && inA.match("feature table:")) {
    readFeatureTable(inA, stored.featureListE);
  } else {
    readField(inA, "feature list =", stored.featureListE);
  }
  if (text && inA.match("channel table:")) {
    readChannelTable(inA, stored.channelInstructionsE);
  } else {
    readField(inA, "channel instructions =", stored.channelInstructionsE);
  }
  if (!text) inA.read(stored.defaultClippedStagesE);
  vlf_internal::readOptionalField(inA, "pan map =", stored.panMapE);
  vlf_internal::readOptionalField(inA, "tilt map =", stored.tiltMapE);
  // Older models measured the centre deviation as a diameter.
  if (version < 102) stored.outlierCenterDevE *= 0.5f;
  initializedE = false;
  passStored(stored, vlf_internal::TakeStored());
  return inA;
}

const egp_SpatialGraph& vlf_ChannelDetector::refGraph() const {
  const egp_SpatialGraph* g = vlf_internal::heldRefGraph(refGraphE);
  if (g == nullptr) return vde_Detector::refGraph();
  return *g;
}

void vlf_ChannelDetector::setRange(float minDistA, float maxDistA) {
  // A reference distance of 0 is taken: the scales are then infinite (the
  // scan covers an empty image and finds nothing) or, where an object
  // distance is 0 too, no number, which init refuses.
  const float d = vlf_internal::refDistanceOrZero(refGraphE, refId1E, refId2E, kRangeSig);
  const float lo = std::max(std::min(minDistA / d, maxDistA / d), kLowestScale);
  const float hi = maxDistA / d;
  if (lo != minScaleE || hi != maxScaleE) {
    minScaleE = lo;
    maxScaleE = hi;
    initializedE = false;
  }
}

bool vlf_ChannelDetector::setRollRange(float rollStartA, float rollRangeA) {
  if (rollStartA != rollStartE || rollRangeA != rollRangeE) initializedE = false;
  rollStartE = rollStartA;
  rollRangeE = rollRangeA;
  return true;
}

bool vlf_ChannelDetector::setSensitivity(float sensitivityA) {
  const int64 n = vlf_internal::roundToInt32(sensitivityA);
  const int32 clipped = static_cast<int32>(std::max<int64>(n, 0));
  const int32 hits = static_cast<int32>(std::min<int64>(1 + std::max<int64>(-n, 0), INT32_MAX));
  if (clipped != clippedStagesE || hits != hitLimitE) initializedE = false;
  clippedStagesE = clipped;
  hitLimitE = hits;
  return true;
}

const vlf_Feature& vlf_ChannelDetector::mainChannel(int32 kA) const {
  if (kA < 0 || kA >= channels()) {
    throw ert_RangeError("%s:\nchannel %i outside 0 .. %i", "const vlf_Feature& vlf_ChannelDetector::mainChannel( int32 kA ) const",
                         kA, channels() - 1);
  }
  return static_cast<const vlf_Feature&>(*mainArrE[static_cast<size_t>(kA)]);
}

std::vector<uintptr_t> vlf_ChannelDetector::initKey() const {
  std::vector<uintptr_t> key;
  for (int32 v : {patchSizeE.widthE, patchSizeE.heightE, borderWidthE, borderHeightE, sectionHeightE}) {
    key.push_back(static_cast<uint32>(v));
  }
  for (float v : {scaleStepE, overlapThrE}) {
    uint32 b = 0;
    std::memcpy(&b, &v, sizeof b);
    key.push_back(b);
  }
  for (const ebs_ObjectList* list : {&featureListE, &channelInstructionsE}) {
    key.push_back(static_cast<uint32>(list->size()));
    for (int32 i = 0; i < list->size(); ++i) key.push_back(reinterpret_cast<uintptr_t>(list->elementPtr(i).get()));
  }
  return key;
}

void vlf_ChannelDetector::init() const {
  // Marked initialised only once built: a set-up that failed is retried (and
  // fails again) rather than leaving a scan over arrays of the old set-up.
  // The fields are public: one set after a run (a scale step of 1, a
  // negative border, a smaller patch) bypassed every check of the first
  // init, and the scan hung, wrote before its work image or read past its
  // window. A change since the last init makes it run again.
  std::vector<uintptr_t> key = initKey();
  if (initializedE && key == initKeyE) return;
  initializedE = false;
  initKeyE = std::move(key);
  const int32 pw = patchWidth();
  const int32 ph = patchHeight();
  // The stored scan sizes and overlap threshold are read as they were
  // written; those the scan cannot run with are refused here (the smallest
  // scale is the scan's to bound).
  vlf_internal::checkScanSizes(pw, ph, scaleStepE, borderWidthE, borderHeightE, sectionHeightE, kInitSig,
                               engineSettings().workImageSig);
  vlf_internal::checkOverlapThr(overlapThrE, kInitSig);
  if (minScaleE < 0.0f) minScaleE = minDefaultScaleE;
  if (maxScaleE < 0.0f) maxScaleE = maxDefaultScaleE;
  if (hitLimitE < 0) hitLimitE = defaultHitLimitE;
  if (clippedStagesE < 0) clippedStagesE = defaultClippedStagesE;
  invPatchAreaE = static_cast<float>(1.0 / (static_cast<double>(pw) * ph));

  std::vector<ebs_ObjectPtr> prescans, mains;
  // Every instruction of a channel makes an entry (a copy, or a share) of
  // every feature of its group, and every channel may name the same group:
  // a stored form of a few megabytes asked for hundreds of millions of
  // copies, each then evaluated on every window. A set-up of more entries
  // than kMaxChannelEntries is refused before any is made.
  int64 entries = 0;
  std::unordered_map<std::string, const ebs_ObjectList*> groupOf;
  int32 scanned = 0;
  for (int32 c = 0; c < channelInstructionsE.size(); ++c) {
    const ebs_StringListObj* instructions = dynamic_cast<const ebs_StringListObj*>(channelInstructionsE.elementPtr(c).get());
    if (instructions == nullptr || instructions->list.size() == 0) {
      throw ert_Error("%s:\nchannel %i is no list of a group name and instructions", kInitSig, c);
    }
    const ebs_String& name = instructions->list.element(0);
    // The groups are walked once, as far as a channel's name asks, and each
    // name kept with its first group: looked up again for every channel, a
    // stored form of many channels and groups took a string comparison for
    // every pair. Malformed groups are met in the same order as before.
    auto known = groupOf.find(keyOf(name));
    const ebs_ObjectList* group = known == groupOf.end() ? nullptr : known->second;
    for (; scanned < featureListE.size() && group == nullptr; ++scanned) {
      const int32 g = scanned;
      const ebs_ObjectList* candidate = dynamic_cast<const ebs_ObjectList*>(featureListE.elementPtr(g).get());
      if (candidate == nullptr || candidate->size() == 0) {
        throw ert_Error("%s:\nfeature group %i is no list of a name and features", kInitSig, g);
      }
      const ebs_StringObj* groupName = dynamic_cast<const ebs_StringObj*>(candidate->elementPtr(0).get());
      if (groupName == nullptr) throw ert_Error("%s:\nfeature group %i has no name", kInitSig, g);
      groupOf.emplace(keyOf(groupName->value), candidate);
      if (groupName->value == name) group = candidate;
    }
    if (group == nullptr) throw ert_Error("%s:\ncould not find feature of name '%s'", kInitSig, name.data);
    entries += static_cast<int64>(instructions->list.size() - 1) * (group->size() - 1);
    if (entries > kMaxChannelEntries) {
      throw ert_Error("%s:\nchannels up to %i ask for %lli feature entries, more than %i", kInitSig, c,
                      static_cast<long long>(entries), kMaxChannelEntries);
    }
    for (int32 j = 1; j < group->size(); ++j) {
      const ebs_ObjectPtr stored = group->elementPtr(j);
      vlf_Feature* feature = const_cast<vlf_Feature*>(featureIn(stored.get()));
      if (feature == nullptr) throw ert_Error("%s:\ninvalid feature in group '%s'", kInitSig, name.data);
      // Windows are placed at the detector's patch size: a larger feature
      // would read outside them.
      if (feature->patchWidth() > pw || feature->patchHeight() > ph) {
        throw ert_Error("%s:\nfeature of group '%s' (%i x %i) larger than the patch (%i x %i)", kInitSig, name.data,
                        feature->patchWidth(), feature->patchHeight(), pw, ph);
      }
      feature->resetActiveStages();
      for (int32 i = 1; i < instructions->list.size(); ++i) {
        ebs_ObjectPtr candidate;
        if (withoutBlanks(instructions->list.element(i)) == "reference;") {
          candidate = stored;
        } else {
          candidate = stored->clone();
          vlf_configure(static_cast<vlf_Feature&>(*candidate), instructions->list.element(i));
        }
        // An instruction may turn the feature a quarter: in a window that is
        // not square it must still fit.
        const vlf_Feature& configured = static_cast<const vlf_Feature&>(*candidate);
        if (configured.patchWidth() > pw || configured.patchHeight() > ph) {
          throw ert_Error("%s:\nfeature of group '%s' (%i x %i) larger than the patch (%i x %i)", kInitSig, name.data,
                          configured.patchWidth(), configured.patchHeight(), pw, ph);
        }
        const vlf_Specs& specs = configured.specs();
        if (!(specs.rollOverlap(rollStartE, rollRangeE) > -0.01f)) continue;
        const bool main = j == group->size() - 1;
        // A stored pose angle that was no number or infinite was every find's
        // of the channel, and placed its graph at non-finite positions.
        if (main) vlf_internal::checkFinitePose(specs, kInitSig, "feature of group '" + keyOf(name) + "'");
        (main ? mains : prescans).push_back(candidate);
      }
    }
  }
  if (!prescans.empty() && prescans.size() != mains.size()) {
    throw ert_Error("%s:\nnumbers of prescan features and main features differ", kInitSig);
  }
  if (clippedStagesE > 0) {
    // Every main entry is clipped, so a stored feature that several
    // "reference;" instructions share loses the stages once per entry.
    // At least one stage stays: a feature with none accepts every window,
    // and every window of every scale would become a candidate to cluster.
    for (const ebs_ObjectPtr& m : mains) {
      vlf_Feature& f = static_cast<vlf_Feature&>(*m);
      const int64 left = static_cast<int64>(f.activeStages()) - clippedStagesE;
      f.activeStages(static_cast<int32>(std::max<int64>(left, 1)));
    }
  }
  const std::vector<ebs_ObjectPtr>& stepper = prescans.empty() ? mains : prescans;
  if (!stepper.empty() && static_cast<const vlf_Feature&>(*stepper[0]).stepSize() < 1) {
    throw ert_Error("%s:\nchannel step %i does not let the grid advance", kInitSig,
                    static_cast<const vlf_Feature&>(*stepper[0]).stepSize());
  }
  prescanArrE = prescans;
  mainArrE = mains;
  channelStateArrE.assign(mainArrE.size(), -1);
  initializedE = true;
}

bool vlf_ChannelDetector::createGraph(const vde_DetInfo& infoA, egp_SpatialGraph& graphA) const {
  vlf_internal::placeGraph(refGraph(), infoA, patchWidth(), patchHeight(), graphA);
  return true;
}
