/*
 * Finds one object with a detector and follows it from call to call, reporting at most one record.
 * process() is a short chain of steps: the flow moves the graph, the revisor corrects it, a full
 * detection runs when due or when the object is lost, and the filter smooths the result. The
 * graph, the confidence, the clock and the times of the last revision and detection carry over
 * between calls although process() is const, so the order of the calls matters. The setters mostly
 * just store values, which the next process() picks up.
 */
#include "Kernel/common/src/Tracker/stdtracker.h"

#include <cmath>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/DetectionFramework/detector.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Tracker/tr_internal.h"

using vtr_internal::component;
using vtr_internal::isText;
using vtr_internal::readField;
using vtr_internal::writeField;

namespace {

const int32 kStdTrackerVersion = 100;
// Subtracting this from an ordinary time gives a huge difference, so after a reset the first
// revision and detection do not wait for their intervals.
const double kFarPast = -3.4028234663852886e38;
const char* const kProcessSig =
    "int32 vtr_StdTracker::process( const eim_Image& imageA, double timeStampA, vde_TrackInfoArr& infoArrA ) const";

}  // namespace

vtr_StdTracker::vtr_StdTracker(const vtr_StdTracker& trackerA) : ert_RefCounted(), vde_Tracker(trackerA) {
  operator=(trackerA);
}

vtr_StdTracker::vtr_StdTracker(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vtr_StdTracker::operator=(const ebs_Object& objectA) {
  return operator=(vtr_internal::assignable<vtr_StdTracker>(objectA, vtr_CID_StdTracker));
}

vde_Tracker& vtr_StdTracker::operator=(const vde_Tracker& trackerA) {
  operator=(static_cast<const ebs_Object&>(trackerA));
  return *this;
}

vtr_StdTracker& vtr_StdTracker::operator=(const vtr_StdTracker& trackerA) {
  if (this == &trackerA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerDetector = detectorE.ptr();
  const ebs_ObjectPtr formerRevisor = revisorE.ptr();
  const ebs_ObjectPtr formerFlow = flowE.ptr();
  const ebs_ObjectPtr formerFilter = filterE.ptr();
  // From here on only settings are copied. The clock, the confidence and the followed graph are
  // not assigned, so the target keeps its own.
  detectorE = trackerA.detectorE;
  revisorE = trackerA.revisorE;
  flowE = trackerA.flowE;
  filterE = trackerA.filterE;
  graphSimThrE = trackerA.graphSimThrE;
  detectionIntervalE = trackerA.detectionIntervalE;
  revisionIntervalE = trackerA.revisionIntervalE;
  regionE = trackerA.regionE;
  scaleRangeE = trackerA.scaleRangeE;
  rollRangeE = trackerA.rollRangeE;
  panRangeE = trackerA.panRangeE;
  tiltRangeE = trackerA.tiltRangeE;
  detectorSensitivityE = trackerA.detectorSensitivityE;
  detectorSensitivityOffsetE = trackerA.detectorSensitivityOffsetE;
  qualityE = trackerA.qualityE;
  smoothnessE = trackerA.smoothnessE;
  frameRateE = trackerA.frameRateE;
  // Has to come after both the detector and the revisor were replaced, so that the new revisor
  // points to this tracker's new detector and not to the former one, which may go away on return.
  handDetectorToRevisor();
  return *this;
}

const ebs_ClassId& vtr_StdTracker::classId() const { return vtr_classIdOf(vtr_CID_StdTracker); }

// A detector reference that is empty or holds something else casts to null, which clears the
// revisor's old pointer instead of leaving it dangling. A revisor that uses no detector is left
// alone.
void vtr_StdTracker::handDetectorToRevisor() {
  vtr_Revisor* revisor = component<vtr_Revisor>(revisorE, vtr_classIdOf(vtr_CID_Revisor));
  if (revisor != nullptr && revisor->usesDetector()) revisor->detector(dynamic_cast<vde_Detector*>(detectorE.get()));
}

// read() must follow this order, since the binary form has no labels to find a field by.
esm_OutStream& vtr_StdTracker::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kStdTrackerVersion, true);
  writeField(outA, "detector =            ", detectorE);
  writeField(outA, "revisor =             ", revisorE);
  writeField(outA, "flow =                ", flowE);
  writeField(outA, "filter =              ", filterE);
  esm_OutStream::Nesting nesting(outA);
  writeField(outA, "graph sim thr =       ", graphSimThrE);
  writeField(outA, "detection interval =  ", detectionIntervalE);
  writeField(outA, "revision interval =   ", revisionIntervalE);
  writeField(outA, "region =              ", regionE);
  writeField(outA, "scale range =         ", scaleRangeE);
  writeField(outA, "roll range =          ", rollRangeE);
  writeField(outA, "pan range =           ", panRangeE);
  writeField(outA, "tilt range =          ", tiltRangeE);
  writeField(outA, "detector sensitivity =        ", detectorSensitivityE);
  writeField(outA, "detector sensitivity offset = ", detectorSensitivityOffsetE);
  writeField(outA, "quality =             ", qualityE);
  writeField(outA, "smoothness =          ", smoothnessE);
  writeField(outA, "frame rate =          ", frameRateE);
  return outA;
}

esm_InStream& vtr_StdTracker::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kStdTrackerVersion, true);
  {
    // Whatever happens below, the revisor never keeps a pointer to a
    // detector object this read replaced. A read that fails before the
    // revisor keeps the old one, which a caller may have set to an object
    // of another family: its refusal here, with the read's error in flight,
    // ended the program. That revisor is refused at its next use instead.
    struct Rehand {
      vtr_StdTracker& tracker;
      // Runs on success as well as on failure: at the end of the block the revisor just read
      // receives the detector just read.
      ~Rehand() {
        try {
          tracker.handDetectorToRevisor();
        } catch (const ert_Error&) {
        }
      }
    } rehand{*this};
    if (isText(inA)) inA.expect("detector =");
    detectorE.read(inA);
    if (isText(inA)) inA.expect("revisor =");
    vtr_internal::readComponent<vtr_Revisor>(inA, revisorE, vtr_classIdOf(vtr_CID_Revisor));
    if (isText(inA)) inA.expect("flow =");
    vtr_internal::readComponent<vtr_Flow>(inA, flowE, vtr_classIdOf(vtr_CID_Flow));
    if (isText(inA)) inA.expect("filter =");
    vtr_internal::readComponent<vtr_Filter>(inA, filterE, vtr_classIdOf(vtr_CID_Filter));
  }
  esm_InStream::Nesting nesting(inA);
  readField(inA, "graph sim thr =", graphSimThrE);
  readField(inA, "detection interval =", detectionIntervalE);
  readField(inA, "revision interval =", revisionIntervalE);
  // The region is optional in text: without its label the current region stays. The binary form
  // has no label to test, so there it is read unconditionally.
  if (!isText(inA) || inA.match("region =")) regionE.read(inA);
  readField(inA, "scale range =", scaleRangeE);
  readField(inA, "roll range =", rollRangeE);
  readField(inA, "pan range =", panRangeE);
  readField(inA, "tilt range =", tiltRangeE);
  readField(inA, "detector sensitivity =", detectorSensitivityE);
  readField(inA, "detector sensitivity offset =", detectorSensitivityOffsetE);
  readField(inA, "quality =", qualityE);
  readField(inA, "smoothness =", smoothnessE);
  readField(inA, "frame rate =", frameRateE);
  // The filter came earlier in the stream than the smoothness, so it gets the value here.
  if (vtr_Filter* filter = component<vtr_Filter>(filterE, vtr_classIdOf(vtr_CID_Filter))) {
    filter->smoothness(smoothnessE);
  }
  return inA;
}

// The graph is not cleared. If it has nodes and there is a revisor, the next call first revises
// around it, and since a confidence of -1 also makes a detection due, a full search follows in the
// same call.
void vtr_StdTracker::reset() {
  timeE = 0.0;
  lastDetectionE = kFarPast;
  lastRevisionE = kFarPast;
  confE = -1.0;
  if (vtr_Filter* filter = component<vtr_Filter>(filterE, vtr_classIdOf(vtr_CID_Filter))) filter->reset();
}

bool vtr_StdTracker::setRegion(const ets_IntRect& regionA) {
  regionE = regionA;
  return true;
}

bool vtr_StdTracker::setScaleRange(float minA, float maxA) {
  scaleRangeE = vtr_Range(minA, maxA);
  return true;
}

// Roll, pan and tilt are given as a start and a width, unlike the scale range, which is given as
// its two ends.
bool vtr_StdTracker::setRollRange(float startA, float widthA) {
  rollRangeE = vtr_Range::startWidth(startA, widthA);
  return true;
}

bool vtr_StdTracker::setPanRange(float startA, float widthA) {
  panRangeE = vtr_Range::startWidth(startA, widthA);
  return true;
}

bool vtr_StdTracker::setTiltRange(float startA, float widthA) {
  tiltRangeE = vtr_Range::startWidth(startA, widthA);
  return true;
}

// The detector itself is not touched here; detect() hands it the value before the next full
// search.
bool vtr_StdTracker::setSensitivity(float sensitivityA) {
  detectorSensitivityE = sensitivityA;
  return true;
}

// False means there is no filter to tell. The value is stored all the same and still chooses the
// similarity threshold in process().
bool vtr_StdTracker::setSmoothness(float smoothnessA) {
  vtr_internal::checkUnit(smoothnessA, "smoothness", "bool vtr_StdTracker::setSmoothness( float smoothnessA )");
  smoothnessE = smoothnessA;
  vtr_Filter* filter = component<vtr_Filter>(filterE, vtr_classIdOf(vtr_CID_Filter));
  if (filter == nullptr) return false;
  filter->smoothness(smoothnessA);
  return true;
}

// Quality chooses the detection and revision intervals, both picked afresh on each process() call.
bool vtr_StdTracker::setQuality(float qualityA) {
  vtr_internal::checkUnit(qualityA, "quality", "bool vtr_StdTracker::setQuality( float qualityA )");
  qualityE = qualityA;
  return true;
}

// The search settings are handed over on every call because a revisor may have used the same
// detector with narrower ranges of its own in between.
double vtr_StdTracker::detect(vde_Detector& detectorA, const eim_Image& imageA, egp_SpatialGraph& graphA) const {
  vtr_internal::handSearch(detectorA, scaleRangeE, rollRangeE, panRangeE, tiltRangeE, detectorSensitivityE,
                           detectorSensitivityOffsetE);
  detectorA.process(imageA, regionE, detectionsE);
  int32 n = detectionsE.size();
  // The first record decides for all of them: activities -0.5 and 3.0 give 0, and the graph is
  // left as it was.
  if (n == 0 || detectionsE[0].act < 0.0f) return 0.0;
  int32 best = 0;
  for (int32 i = 1; i < n; ++i) {
    // Strictly greater, so a tie goes to the earlier record: for 0.0, 0.9, 0.9 the second is
    // chosen.
    if (detectionsE[i].act > detectionsE[best].act) best = i;
  }
  // What is returned is the confidence from createGraph(), not the activity. It starts at 0, so
  // one that is not filled in counts as nothing found.
  float confidence = 0.0f;
  vde_DetInfo chosen = detectionsE[best];
  detectorA.createGraph(chosen, imageA, graphA, &confidence);
  return confidence;
}

int32 vtr_StdTracker::process(const eim_Image& imageA, double timeStampA, vde_TrackInfoArr& infoArrA) const {
  if (detectorE.isNull()) return 0;
  vde_Detector* detector = &vtr_internal::attachedDetector(detectorE, kProcessSig);
  // The reset must come before the clock is set: with last times later than the new time the
  // differences would be negative, and no interval would seem to have passed.
  if (vtr_internal::goesBack(timeE, timeStampA)) const_cast<vtr_StdTracker*>(this)->reset();
  timeE = vtr_internal::nextClock(timeE, timeStampA, frameRateE);
  const double t = timeE;
  float threshold = graphSimThrE.pick(smoothnessE);
  float detectionInterval = detectionIntervalE.pick(qualityE);
  float revisionInterval = revisionIntervalE.pick(qualityE);
  // A lost object is due for detection on every call; a followed one only once strictly more than
  // the interval has passed, so with an interval of 5 and a last detection at 10, time 15 is not
  // yet due.
  bool due = confE > 0.0 ? (t - lastDetectionE) > static_cast<double>(detectionInterval) : true;
  vtr_Flow* flow = component<vtr_Flow>(flowE, vtr_classIdOf(vtr_CID_Flow));
  vtr_Revisor* revisor = component<vtr_Revisor>(revisorE, vtr_classIdOf(vtr_CID_Revisor));
  vtr_Filter* filter = component<vtr_Filter>(filterE, vtr_classIdOf(vtr_CID_Filter));
  egp_SpatialGraph& work = workE;
  // The revisor and the detector find the work graph as a new one; the
  // filter's output overwrites all of it.
  bool workEmptied = false;
  // Empties at most once per call, so a detection that follows a revision finds the revisor's
  // output here, not an empty graph.
  auto emptyWork = [&]() {
    if (!workEmptied) work = egp_SpatialGraph();
    workEmptied = true;
  };

  // A step leads only to a later one in this list, so the blocks below run once, in order, without
  // a loop.
  enum Step { kInterval, kRevise, kDetect, kRestartFlow, kReport };
  Step step;
  if (confE > 0.0) {
    if (flow != nullptr) {
      // The flow's result is the confidence itself, with no base to scale it. At 0 or below the
      // revision follows at once, whatever its interval says.
      confE = flow->process(imageA, graphE);
      step = confE > 0.0 ? kInterval : kRevise;
    } else {
      // With no flow to move the graph, the revisor has to find the object on each call.
      step = kRevise;
    }
  } else {
    step = kInterval;
  }
  if (step == kInterval) {
    if ((t - lastRevisionE) > static_cast<double>(revisionInterval)) {
      step = kRevise;
    } else {
      step = due ? kDetect : kReport;
    }
  }
  if (step == kRevise) {
    if (revisor == nullptr || graphE.numberOfNodes() == 0) {
      // Nothing can revise, and a confidence that is not above 0 forces the detection below even
      // if none was due. A tracker with neither flow nor revisor thus detects on every call.
      confE = -1.0;
    } else {
      // Handed over before each revision, so the revisor searches with the detector this call
      // uses.
      if (revisor->usesDetector()) revisor->detector(detector);
      emptyWork();
      confE = revisor->process(imageA, graphE, work);
      // With a threshold of 0.5, a revised graph of similarity 0.3 replaces the followed one,
      // while at 0.7 the old graph stays.
      if (egp_fit2D(work, graphE, fitWorkE) < threshold) graphE = work;
    }
    lastRevisionE = t;
    // A successful revision restarts the flow even if the graph was kept.
    step = (due || !(confE > 0.0)) ? kDetect : kRestartFlow;
  }
  if (step == kDetect) {
    // Must be taken before detect() overwrites the confidence, as it decides whether the new graph
    // is accepted without comparison.
    bool wasLost = !(confE > 0.0);
    if (filter != nullptr) filter->reset();
    emptyWork();
    // This replaces the confidence of the flow or revisor, so a due detection that finds nothing
    // ends the tracking even if the object was still being followed.
    confE = detect(*detector, imageA, work);
    // A detection that finds nothing leaves the work graph as it was (empty,
    // or what this step's revision wrote), and that graph is taken like a
    // found one: the call then ends lost, reports no graph, and a later
    // revision of a graph without nodes gives way to the detection, which
    // runs on every lost call.
    if (wasLost) {
      graphE = work;
      lastRevisionE = t;
      lastDetectionE = t;
    } else if (egp_fit2D(work, graphE, fitWorkE) < threshold) {
      graphE = work;
      lastRevisionE = t;
      lastDetectionE = t;
    } else {
      // The detection agrees with the followed graph, which stays. The revision time is left
      // alone, so the next revision is not put off.
      lastDetectionE = t;
    }
    if (!(confE > 0.0)) {
      if (filter != nullptr) filter->reset();
      // Also turns a negative or NaN confidence into 0, so the next call starts as lost and
      // detects again.
      confE = 0.0;
      infoArrA.size(0);
      return 0;
    }
    step = kRestartFlow;
  }
  // Needed only after a revision or detection; on the plain report path the flow is already
  // following this graph.
  if (step == kRestartFlow && flow != nullptr) flow->init(imageA, graphE);
  if (filter != nullptr) {
    filter->process(static_cast<float>(confE), t, graphE, work);
    // A smoothed graph that strays too far, or lies exactly at the threshold, is dropped together
    // with the filter's history. An accepted one becomes the graph the next flow step starts from.
    if (egp_fit2D(work, graphE, fitWorkE) <= threshold) {
      filter->reset();
    } else {
      graphE = work;
    }
  }
  // Written in place: the record's graph keeps its nodes from the last step.
  infoArrA.size(1);
  infoArrA[0].graph = graphE;
  infoArrA[0].id = 0;
  infoArrA[0].conf = static_cast<float>(confE);
  return 1;
}
