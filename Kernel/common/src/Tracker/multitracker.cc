/*
 * Follows several objects at once by combining a detector with clones of one prototype track. On
 * each frame process first advances the running tracks, then searches with the detector if there
 * are no tracks, one is lost or the detection interval has passed; found graphs correct the tracks
 * they match or start new ones. The parameters are stored and assigned, but the running state
 * (tracks, clock, last detection time, next id) is not. process is const yet changes that state,
 * so calls on one object must not overlap and frames should come in time order: a step back in
 * time starts over.
 */
#include "Kernel/common/src/Tracker/multitracker.h"

#include <cmath>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/boxparam.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/DetectionFramework/detector.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Tracker/tr_internal.h"

using vtr_internal::component;
using vtr_internal::isText;
using vtr_internal::readField;
using vtr_internal::saturatingInt;
using vtr_internal::writeField;

namespace {

const int32 kMultiTrackerVersion = 100;
// The lowest finite float, held as a double: after a reset the time since the last detection
// exceeds any ordinary interval.
const double kFarPast = -3.4028234663852886e+38;
const char* const kProcessSig =
    "int32 vtr_MultiTracker::process( const eim_Image& imageA, double timeStampA, vde_TrackInfoArr& infoArrA ) "
    "const";

}  // namespace

vtr_MultiTracker::vtr_MultiTracker(const vtr_MultiTracker& trackerA) : ert_RefCounted(), vde_Tracker(trackerA) {
  operator=(trackerA);
}

vtr_MultiTracker::vtr_MultiTracker(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vtr_MultiTracker::operator=(const ebs_Object& objectA) {
  return operator=(vtr_internal::assignable<vtr_MultiTracker>(objectA, vtr_CID_MultiTracker));
}

vde_Tracker& vtr_MultiTracker::operator=(const vde_Tracker& trackerA) {
  // The cast selects the ebs_Object overload, which checks the class; without it this function
  // would call itself endlessly.
  operator=(static_cast<const ebs_Object&>(trackerA));
  return *this;
}

vtr_MultiTracker& vtr_MultiTracker::operator=(const vtr_MultiTracker& trackerA) {
  if (this == &trackerA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerDetector = detectorE.ptr();
  const ebs_ObjectPtr formerTrack = trackE.ptr();
  const ebs_ObjectPtr formerBlindRegion = blindRegionE.ptr();
  // Only parameters are taken over. The tracks, clock and next id of this object stay, so an
  // assignment in mid-sequence goes on with the current tracks.
  detectorE = trackerA.detectorE;
  trackE = trackerA.trackE;
  matchGraphSimThrE = trackerA.matchGraphSimThrE;
  identityGraphSimThrE = trackerA.identityGraphSimThrE;
  detectionIntervalE = trackerA.detectionIntervalE;
  regionE = trackerA.regionE;
  blindRegionE = trackerA.blindRegionE;
  scaleRangeE = trackerA.scaleRangeE;
  rollRangeE = trackerA.rollRangeE;
  panRangeE = trackerA.panRangeE;
  tiltRangeE = trackerA.tiltRangeE;
  detectorSensitivityE = trackerA.detectorSensitivityE;
  detectorSensitivityOffsetE = trackerA.detectorSensitivityOffsetE;
  qualityE = trackerA.qualityE;
  smoothnessE = trackerA.smoothnessE;
  frameRateE = trackerA.frameRateE;
  return *this;
}

const ebs_ClassId& vtr_MultiTracker::classId() const { return vtr_classIdOf(vtr_CID_MultiTracker); }

esm_OutStream& vtr_MultiTracker::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kMultiTrackerVersion, true);
  // The order of the fields is the stored format: the labels are read back only in text, so a
  // binary read depends on the order alone and read must follow it exactly.
  writeField(outA, "detector =                    ", detectorE);
  writeField(outA, "track =                       ", trackE);
  writeField(outA, "match graph sim thr =         ", matchGraphSimThrE);
  writeField(outA, "identity graph sim thr =      ", identityGraphSimThrE);
  esm_OutStream::Nesting nesting(outA);
  writeField(outA, "detection interval =          ", detectionIntervalE);
  writeField(outA, "region =                      ", regionE);
  writeField(outA, "blind region =                ", blindRegionE);
  writeField(outA, "scale range =                 ", scaleRangeE);
  writeField(outA, "roll range =                  ", rollRangeE);
  writeField(outA, "pan range =                   ", panRangeE);
  writeField(outA, "tilt range =                  ", tiltRangeE);
  writeField(outA, "detector sensitivity =        ", detectorSensitivityE);
  writeField(outA, "detector sensitivity offset = ", detectorSensitivityOffsetE);
  writeField(outA, "quality =                     ", qualityE);
  writeField(outA, "smoothness =                  ", smoothnessE);
  writeField(outA, "frame rate =                  ", frameRateE);
  return outA;
}

esm_InStream& vtr_MultiTracker::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kMultiTrackerVersion, true);
  if (isText(inA)) inA.expect("detector =");
  detectorE.read(inA);
  if (isText(inA)) inA.expect("track =");
  vtr_internal::readComponent<vtr_Track>(inA, trackE, vtr_classIdOf(vtr_CID_Track));
  readField(inA, "match graph sim thr =", matchGraphSimThrE);
  readField(inA, "identity graph sim thr =", identityGraphSimThrE);
  esm_InStream::Nesting nesting(inA);
  readField(inA, "detection interval =", detectionIntervalE);
  // In text the region may be absent, and regionE then keeps its value; the binary form has no
  // label to test, so there it is always read.
  if (!isText(inA) || inA.match("region =")) regionE.read(inA);
  if (isText(inA)) inA.expect("blind region =");
  // Taken whatever it holds: process refuses an object that is no box
  // parameter set where it would use one.
  blindRegionE.read(inA);
  readField(inA, "scale range =", scaleRangeE);
  readField(inA, "roll range =", rollRangeE);
  readField(inA, "pan range =", panRangeE);
  readField(inA, "tilt range =", tiltRangeE);
  readField(inA, "detector sensitivity =", detectorSensitivityE);
  readField(inA, "detector sensitivity offset =", detectorSensitivityOffsetE);
  readField(inA, "quality =", qualityE);
  readField(inA, "smoothness =", smoothnessE);
  readField(inA, "frame rate =", frameRateE);
  // The track was read before quality and smoothness, so they are handed on only now; clones made
  // later by process start from the prototype set up this way.
  if (vtr_Track* prototype = component<vtr_Track>(trackE, vtr_classIdOf(vtr_CID_Track))) {
    prototype->quality(qualityE);
    prototype->smoothness(smoothnessE);
  }
  return inA;
}

// Ids start again at 0, so they tell tracks apart only between two resets.
void vtr_MultiTracker::reset() {
  tracksE.clear();
  clockE = 0.0;
  lastDetectionE = kFarPast;
  nextIdE = 0;
}

bool vtr_MultiTracker::setRegion(const ets_IntRect& regionA) {
  // Region, ranges and sensitivity reach the detector only when process next searches; running
  // tracks are not touched.
  regionE = regionA;
  return true;
}

bool vtr_MultiTracker::setScaleRange(float minA, float maxA) {
  scaleRangeE = vtr_Range(minA, maxA);
  return true;
}

bool vtr_MultiTracker::setRollRange(float startA, float widthA) {
  rollRangeE = vtr_Range::startWidth(startA, widthA);
  return true;
}

bool vtr_MultiTracker::setPanRange(float startA, float widthA) {
  panRangeE = vtr_Range::startWidth(startA, widthA);
  return true;
}

bool vtr_MultiTracker::setTiltRange(float startA, float widthA) {
  tiltRangeE = vtr_Range::startWidth(startA, widthA);
  return true;
}

bool vtr_MultiTracker::setSensitivity(float sensitivityA) {
  detectorSensitivityE = sensitivityA;
  return true;
}

bool vtr_MultiTracker::setSmoothness(float smoothnessA) {
  // Checked before anything is stored, so a refused value changes neither the field nor the
  // prototype. Tracks already running are not told of a new value.
  vtr_internal::checkUnit(smoothnessA, "smoothness", "bool vtr_MultiTracker::setSmoothness( float smoothnessA )");
  smoothnessE = smoothnessA;
  if (vtr_Track* prototype = component<vtr_Track>(trackE, vtr_classIdOf(vtr_CID_Track))) {
    prototype->smoothness(smoothnessA);
  }
  return true;
}

bool vtr_MultiTracker::setQuality(float qualityA) {
  vtr_internal::checkUnit(qualityA, "quality", "bool vtr_MultiTracker::setQuality( float qualityA )");
  qualityE = qualityA;
  if (vtr_Track* prototype = component<vtr_Track>(trackE, vtr_classIdOf(vtr_CID_Track))) prototype->quality(qualityA);
  return true;
}

int32 vtr_MultiTracker::process(const eim_Image& imageA, double timeStampA, vde_TrackInfoArr& infoArrA) const {
  // Without a detector nothing runs: infoArrA and the clock stay as they were.
  if (detectorE.isNull()) return 0;
  vde_Detector* detector = &vtr_internal::attachedDetector(detectorE, kProcessSig);
  // Must come before the clock is advanced, since reset sets it to 0 and the new time has to build
  // on that.
  if (vtr_internal::goesBack(clockE, timeStampA)) {
    const_cast<vtr_MultiTracker*>(this)->reset();
  }
  clockE = vtr_internal::nextClock(clockE, timeStampA, frameRateE);

  bool detect = tracksE.empty();
  if (!detect) {
    float interval = detectionIntervalE.pick(qualityE);
    // The comparison is strict: with an interval of 0.5 and the last detection at 2.0, a clock of
    // 2.5 is not yet due and 2.75 is.
    bool due = clockE - lastDetectionE > static_cast<double>(interval);
    int32 lost = 0;
    for (const FollowedFace& t : tracksE) {
      // Written as a negation so that a NaN confidence counts as lost too. The loop does not stop
      // at the first loss, because the other tracks must also reach this frame before they are
      // masked or matched below.
      if (!(t.track().process(imageA, timeStampA) > 0.0f)) ++lost;
    }
    detect = lost > 0 || due;
  }

  if (detect) {
    // A search forced by a lost track restarts the interval as well.
    lastDetectionE = clockE;
    vtr_internal::handSearch(*detector, scaleRangeE, rollRangeE, panRangeE, tiltRangeE, detectorSensitivityE,
                             detectorSensitivityOffsetE);
    const vde_BoxParam* blind = component<vde_BoxParam>(blindRegionE, vde_classIdOf(vde_CID_BoxParam));
    // True only if a blind region is set and the detector's clearObjects returned true. The choice
    // also decides below whether unmatched tracks survive.
    bool blinded = blind != nullptr && detector->clearObjects();
    if (blinded) {
      for (const FollowedFace& t : tracksE) {
        // Lost tracks are not masked, so the detector can find their objects again.
        if (!(t.track().confidence() > 0.0f)) continue;
        ets_FloatRect box = blind->box(t.track().graph());
        // Corners far outside the int range, or NaN, are held at its ends
        // (NaN at 0) instead of converting out of range.
        detector->addObject(ets_IntRect(saturatingInt(box.vecMin.x), saturatingInt(box.vecMin.y),
                                        saturatingInt(box.vecMax.x), saturatingInt(box.vecMax.y)));
      }
    }
    detector->process(imageA, regionE, detectionsE);
    detector->clearObjects();
    int32 n = detectionsE.size();
    // A negative first record discards the whole list for matching, but detectionsE keeps its
    // records for the fallback at the end.
    if (n >= 1 && detectionsE[0].act < 0.0f) n = 0;
    std::vector<egp_SpatialGraph> graphs(static_cast<size_t>(n));
    std::vector<float> confs(static_cast<size_t>(n), 0.0f);
    for (int32 i = 0; i < n; ++i) detector->createGraph(detectionsE[i], imageA, graphs[i], &confs[i]);

    int32 m = static_cast<int32>(tracksE.size());
    std::vector<float> sim(static_cast<size_t>(n) * static_cast<size_t>(m), 0.0f);
    for (int32 i = 0; i < n; ++i) {
      // One row per found graph, one column per track: with m = 3, graph 1 and track 2 share index
      // 5.
      for (int32 j = 0; j < m; ++j) sim[i * m + j] = egp_fit2D(graphs[i], tracksE[j].track().graph());
    }
    std::vector<bool> recordPaired(static_cast<size_t>(n), false), trackPaired(static_cast<size_t>(m), false);
    // Greedy pairing: each round takes the best pair still free, the first one on a tie. With rows
    // 0.9, 0.8 and 0.85, 0.3 and a threshold of 0.5, graph 0 takes track 0; graph 1 is left with
    // 0.3 and stays unpaired despite its 0.85.
    for (;;) {
      int32 bi = -1, bj = -1;
      for (int32 i = 0; i < n; ++i) {
        if (recordPaired[i]) continue;
        for (int32 j = 0; j < m; ++j) {
          if (trackPaired[j]) continue;
          if (bi < 0 || sim[i * m + j] > sim[bi * m + bj]) bi = i, bj = j;
        }
      }
      if (bi < 0 || sim[bi * m + bj] < matchGraphSimThrE) break;
      tracksE[bj].track().inject(imageA, graphs[bi], confs[bi], timeStampA);
      recordPaired[bi] = true;
      trackPaired[bj] = true;
    }
    std::vector<FollowedFace> kept;
    kept.reserve(tracksE.size() + static_cast<size_t>(n));
    for (int32 j = 0; j < m; ++j) {
      // A masked object cannot be expected among the detections, so when blinded an unmatched
      // track is dropped only for a negative confidence. Otherwise a track the detector did not
      // confirm goes.
      if (trackPaired[j] || (blinded && !(tracksE[j].track().confidence() < 0.0f))) kept.push_back(tracksE[j]);
    }
    tracksE.swap(kept);
    if (const vtr_Track* prototype = component<vtr_Track>(trackE, vtr_classIdOf(vtr_CID_Track))) {
      for (int32 i = 0; i < n; ++i) {
        if (recordPaired[i]) continue;
        // The detector is held along with the clone because init hands the track a bare pointer to
        // it.
        FollowedFace clone{detectorE.ptr(), prototype->clone()};
        tracksE.push_back(clone);
        int32 id = nextIdE;
        // The id wraps to 0 after the largest int32 without overflowing.
        nextIdE = nextIdE == 2147483647 ? 0 : nextIdE + 1;
        clone.track().init(detector, imageA, graphs[i], confs[i], timeStampA, id);
      }
    }
  }

  // Runs on every frame, since tracks can also drift onto one object between detections. New
  // tracks were appended behind the kept ones, so the longer-running one survives. After an erase
  // j stays put, as the next track has moved into its place.
  for (size_t i = 0; i < tracksE.size(); ++i) {
    const egp_SpatialGraph& older = tracksE[i].track().graph();
    for (size_t j = i + 1; j < tracksE.size();) {
      if (vtr_plainSim(older, tracksE[j].track().graph()) > identityGraphSimThrE) {
        tracksE.erase(tracksE.begin() + static_cast<std::ptrdiff_t>(j));
      } else {
        ++j;
      }
    }
  }

  if (!tracksE.empty()) {
    int32 count = static_cast<int32>(tracksE.size());
    infoArrA.size(count);
    for (int32 k = 0; k < count; ++k) infoArrA[k] = tracksE[k].track().trackInfo();
    return count;
  }
  // Reached when no track exists, for example without a prototype: the detections of this frame
  // are reported directly, with id -1 to show that nothing follows them.
  int32 records = detectionsE.size();
  infoArrA.size(records);
  for (int32 k = 0; k < records; ++k) {
    vde_TrackInfo info;
    float conf = 0.0f;
    detector->createGraph(detectionsE[k], imageA, info.graph, &conf);
    info.id = -1;
    info.conf = conf;
    infoArrA[k] = info;
  }
  return records;
}
