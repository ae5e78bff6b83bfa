/*
 * Follows one object through a sequence of images. init() or inject() sets the graph and a base
 * confidence; process() then lets the flow move the graph, asks the revisor when the flow loses
 * the object or a revision is due, and finally offers the result to the filter. While the flow
 * follows, the confidence is its factor times the base, and the base changes only with an init, an
 * injection or a revision. When one of these replaces the graph the flow is restarted on it, while
 * a smoothed graph is taken without a restart. process() needs an earlier init() with a detector.
 */
#include "Kernel/common/src/Tracker/stdtrack.h"

#include <cfloat>
#include <cmath>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Tracker/tr_internal.h"

using vtr_internal::component;
using vtr_internal::isText;
using vtr_internal::readComponent;
using vtr_internal::readField;
using vtr_internal::writeField;

namespace {

const int32 kStdTrackVersion = 101;
const char* const kInitSig =
    "void vtr_StdTrack::init( vde_Detector* detectorPtrA, const eim_Image& imageA, const egp_SpatialGraph& graphA, "
    "float confidenceA, double timeA, int32 idA )";
const char* const kProcessSig = "float vtr_StdTrack::process( const eim_Image& imageA, double timeA )";
const char* const kInjectSig =
    "void vtr_StdTrack::inject( const eim_Image& imageA, const egp_SpatialGraph& graphA, float confidenceA, double "
    "timeA )";

}  // namespace

// Only the configuration comes across, so a copy of a followed track starts without a detector and
// needs its own init() before process().
vtr_StdTrack::vtr_StdTrack(const vtr_StdTrack& trackA) : ert_RefCounted(), vtr_Track(trackA) { operator=(trackA); }

vtr_StdTrack::vtr_StdTrack(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vtr_StdTrack::operator=(const ebs_Object& objectA) {
  return operator=(vtr_internal::assignable<vtr_StdTrack>(objectA, vtr_CID_StdTrack));
}

vtr_Track& vtr_StdTrack::operator=(const vtr_Track& trackA) {
  operator=(static_cast<const ebs_Object&>(trackA));
  return *this;
}

vtr_StdTrack& vtr_StdTrack::operator=(const vtr_StdTrack& trackA) {
  if (this == &trackA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerRevisor = revisorE.ptr();
  const ebs_ObjectPtr formerFlow = flowE.ptr();
  const ebs_ObjectPtr formerFilter = filterE.ptr();
  revisorE = trackA.revisorE;
  flowE = trackA.flowE;
  filterE = trackA.filterE;
  graphSimThrE = trackA.graphSimThrE;
  revisionIntervalE = trackA.revisionIntervalE;
  qualityE = trackA.qualityE;
  smoothnessE = trackA.smoothnessE;
  // The fresh revisor has no detector until the next init hands one over.
  return *this;
}

const ebs_ClassId& vtr_StdTrack::classId() const { return vtr_classIdOf(vtr_CID_StdTrack); }

// The order here is the format: labels exist only in the text form, so read() has to take the
// fields in the same sequence.
esm_OutStream& vtr_StdTrack::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kStdTrackVersion, true);
  writeField(outA, "revisor =           ", revisorE);
  writeField(outA, "flow =              ", flowE);
  writeField(outA, "filter =            ", filterE);
  esm_OutStream::Nesting nesting(outA);
  writeField(outA, "graph sim thr =     ", graphSimThrE);
  writeField(outA, "revision interval = ", revisionIntervalE);
  writeField(outA, "quality =           ", qualityE);
  writeField(outA, "smoothness =        ", smoothnessE);
  return outA;
}

esm_InStream& vtr_StdTrack::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  int32 version = ebs_version(inA, classId(), kStdTrackVersion, true);
  // The binary form of 1.00 repeats the version; checked, then ignored.
  // Any other version has one word.
  if (version == 100 && !isText(inA)) ebs_version(inA, classId(), kStdTrackVersion, true);
  if (isText(inA)) inA.expect("revisor =");
  readComponent<vtr_Revisor>(inA, revisorE, vtr_classIdOf(vtr_CID_Revisor));
  if (isText(inA)) inA.expect("flow =");
  readComponent<vtr_Flow>(inA, flowE, vtr_classIdOf(vtr_CID_Flow));
  if (isText(inA)) inA.expect("filter =");
  readComponent<vtr_Filter>(inA, filterE, vtr_classIdOf(vtr_CID_Filter));
  esm_InStream::Nesting nesting(inA);
  readField(inA, "graph sim thr =", graphSimThrE);
  readField(inA, "revision interval =", revisionIntervalE);
  readField(inA, "quality =", qualityE);
  readField(inA, "smoothness =", smoothnessE);
  // The filter was read before the smoothness, so it is told the track's value only now.
  if (vtr_Filter* filter = component<vtr_Filter>(filterE, vtr_classIdOf(vtr_CID_Filter))) {
    filter->smoothness(smoothnessE);
  }
  return inA;
}

vde_TrackInfo vtr_StdTrack::trackInfo() const {
  vde_TrackInfo info;
  info.graph = graphE;
  info.id = idE;
  info.conf = confE;
  return info;
}

void vtr_StdTrack::smoothness(float smoothnessA) {
  smoothnessE = smoothnessA;
  if (vtr_Filter* filter = component<vtr_Filter>(filterE, vtr_classIdOf(vtr_CID_Filter))) {
    filter->smoothness(smoothnessA);
  }
}

// An empty reference raises an error naming the calling method; an object of another family is
// already refused by component().
vtr_Flow& vtr_StdTrack::requireFlow(const char* signatureA) const {
  vtr_Flow* flow = component<vtr_Flow>(flowE, vtr_classIdOf(vtr_CID_Flow));
  if (flow == nullptr) throw ert_Error("%s:\nno flow\n", signatureA);
  return *flow;
}

void vtr_StdTrack::init(vde_Detector* detectorPtrA, const eim_Image& imageA, const egp_SpatialGraph& graphA,
                        float confidenceA, double timeA, int32 idA) {
  // Both components are looked up before any field changes, so an init that fails on them leaves
  // the track as it was.
  vtr_Revisor* revisor = component<vtr_Revisor>(revisorE, vtr_classIdOf(vtr_CID_Revisor));
  if (revisor == nullptr) throw ert_Error("%s:\nno revisor\n", kInitSig);
  vtr_Flow& flow = requireFlow(kInitSig);
  revisor->detector(detectorPtrA);
  detectorE = detectorPtrA;
  lastRevisionE = timeA;
  graphE = graphA;
  baseConfE = confidenceA;
  confE = confidenceA;
  idE = idA;
  flow.init(imageA, graphE);
}

float vtr_StdTrack::process(const eim_Image& imageA, double timeA) {
  if (detectorE == nullptr) throw ert_Error("%s:\nno detector pointer set", kProcessSig);
  vtr_Flow& flow = requireFlow(kProcessSig);
  float thr = graphSimThrE.pick(smoothnessE);
  egp_SpatialGraph work;
  bool revise;
  if (confE > 0.0f) {
    const float factor = flow.process(imageA, graphE);
    // The factor applies to the base, not to the last confidence, so it does not compound: with
    // base 0.5 and factor 0.9 on two calls, both give 0.45, not 0.45 and then 0.405.
    confE = factor * baseConfE;
    // A finite factor and base whose product passes the float range (a
    // stored flow offset of 1e38, a confidence of 4) gave an infinite
    // confidence; the largest float of that sign is handed back instead.
    if (std::isinf(confE) && std::isfinite(factor) && std::isfinite(baseConfE)) {
      confE = std::copysign(FLT_MAX, confE);
    }
    // "0 or below": a NaN is neither, and the revision check decides.
    revise = confE <= 0.0f;
  } else {
    // An object already lost is neither followed nor revised on every image; it waits until the
    // interval has passed.
    revise = false;
  }
  // Strictly more than the interval: with an interval of 2 and the last revision at 10, time 12.0
  // does not revise and 12.5 does.
  if (!revise) revise = timeA - lastRevisionE > static_cast<double>(revisionIntervalE.pick(qualityE));
  if (revise) {
    vtr_Revisor* revisor = component<vtr_Revisor>(revisorE, vtr_classIdOf(vtr_CID_Revisor));
    if (revisor == nullptr) throw ert_Error("%s:\nno revisor\n", kProcessSig);
    float r = revisor->process(imageA, graphE, work);
    // The base takes the revisor's result even if the graph is kept below, so later flow factors
    // scale this new value.
    baseConfE = r;
    confE = r;
    // Only a graph that differs enough replaces the followed one; a similar one is dropped and the
    // flow runs on without a restart.
    if (r > 0.0f && egp_fit2D(work, graphE) < thr) {
      graphE = work;
      flow.init(imageA, graphE);
    }
    // Also set when the revisor found nothing, so a lost track waits another whole interval for
    // its next try.
    lastRevisionE = timeA;
  }
  if (vtr_Filter* filter = component<vtr_Filter>(filterE, vtr_classIdOf(vtr_CID_Filter))) {
    if (confE > 0.0f) {
      filter->process(confE, timeA, graphE, work);
      // The reverse of the revision's test: a smoothed graph must stay close to the followed one.
      // With a threshold of 0.5, similarity 0.7 is taken, while 0.3 or exactly 0.5 resets the
      // filter.
      if (egp_fit2D(work, graphE) > thr) {
        graphE = work;
      } else {
        filter->reset();
      }
    } else {
      filter->reset();
    }
  }
  return confE;
}

// The id and the detector stay as init() set them. At a confidence of exactly 0 the new graph
// still has to differ from the old one to be taken; below 0 it is taken whatever its similarity.
void vtr_StdTrack::inject(const eim_Image& imageA, const egp_SpatialGraph& graphA, float confidenceA,
                          double timeA) {
  vtr_Flow& flow = requireFlow(kInjectSig);
  // "Not below 0": a NaN confidence is not below 0 either.
  if (!(confE < 0.0f) && !(egp_fit2D(graphA, graphE) < graphSimThrE.pick(smoothnessE))) return;
  // An injection counts as a revision, so the interval starts again.
  lastRevisionE = timeA;
  graphE = graphA;
  baseConfE = confidenceA;
  confE = confidenceA;
  flow.init(imageA, graphE);
  if (vtr_Filter* filter = component<vtr_Filter>(filterE, vtr_classIdOf(vtr_CID_Filter))) filter->reset();
}
