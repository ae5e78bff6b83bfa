// The standard tracker end to end on a generated sequence (time stamps in
// frames: the model's Kalman noise is per step, so with seconds the rate
// follows 3.5 px/frame too slowly for 1 px): real Gabor flow,
// rigid filter (Kalman filters for x, y and scale) and scan revisor with
// the face finder model's values, and a detector that reports the true
// graph with up to 1 px of noise, missing when told to. The graph stays
// within 1 px of the truth in 95 % of the frames, the detector's own scans
// run only on schedule, and a face turned to noise is lost and found again.
#include <gtest/gtest.h>

#include <random>

#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/Tracker/rigidfilter.h"
#include "Kernel/common/src/Tracker/scalarfilter.h"
#include "Kernel/common/src/Tracker/multitracker.h"
#include "Kernel/common/src/Tracker/scanrevisor.h"
#include "Kernel/common/src/Tracker/stdtrack.h"
#include "Kernel/common/src/Tracker/stdtracker.h"
#include "Kernel/common/src/Tracker/testing/tr_sequence.h"
#include "Kernel/common/src/Tracker/testing/tr_test_util.h"

namespace {

using vtr_test::Blob;
using vtr_test::Motion;

class TruthDetector : public vde_Detector {
 public:
  const ebs_ClassId& classId() const override { return vde_classIdOf(vde_CID_Detector); }
  int32 patchWidth() const override { return 24; }
  int32 patchHeight() const override { return 24; }
  using vde_Detector::process;
  int32 process(const eim_Image&, const ets_IntRect& regionA, vde_DetInfoArr& infoArrA) const override {
    bool own = regionA.vecMin.x == 0 && regionA.vecMax.x == 0 && regionA.vecMin.y == 0 && regionA.vecMax.y == 0;
    (own ? ownScans : revisions)++;
    infoArrA.size(0);
    if (miss) return 0;
    vde_DetInfo info;
    info.act = 0.9f;
    infoArrA.pushBack(info);
    return 1;
  }
  bool setScaleRange(float, float) override { return true; }
  bool createGraph(const vde_DetInfo& infoA, const eim_Image&, egp_SpatialGraph& graphA,
                   float* confPtrA) const override {
    graphA = truth;
    std::uniform_real_distribution<float> noise(-0.7f, 0.7f);
    for (int32 i = 0; i < graphA.numberOfNodes(); ++i) {
      graphA.node(i).position.x += noise(rng);
      graphA.node(i).position.y += noise(rng);
    }
    *confPtrA = infoA.act;
    return true;
  }
  egp_SpatialGraph truth;
  bool miss = false;
  mutable int ownScans = 0, revisions = 0;
  mutable std::mt19937 rng{3};
};

vtr_StdTracker modelTracker() {
  vtr_StdTracker tracker;
  vtr_ScanRevisor revisor;
  revisor.regionE.scale = 4;
  revisor.sizeRatioE = 1.2f, revisor.rollRangeE = 30, revisor.panRangeE = 180, revisor.sensitivityE = -2;
  tracker.revisorE.assign(revisor);
  tracker.flowE.assign(vtr_test::modelFlow());
  tracker.filterE.assign(vtr_test::modelRigidFilter());
  tracker.graphSimThrE = vtr_Range(0.5f, 0.8f);
  // Time in frames.
  tracker.detectionIntervalE = vtr_Range(30, 300);
  tracker.revisionIntervalE = vtr_Range(6, 30);
  tracker.smoothnessE = 0.1f;
  return tracker;
}

class EndToEnd : public vtr_test::TrackerTest {};

TEST_F(EndToEnd, FollowsLosesAndRecovers) {
  vtr_StdTracker tracker = modelTracker();
  TruthDetector* detector = new TruthDetector;
  tracker.detectorE.ptr().adopt(detector);
  Blob blob(11);
  const egp_SpatialGraph start = vtr_test::startGraph();
  auto truthOf = [&](const Motion& motionA) {
    egp_SpatialGraph g = start;
    for (int32 i = 0; i < g.numberOfNodes(); ++i) {
      double x = 0, y = 0;
      motionA.apply(Blob::kCentre, Blob::kCentre, start.node(i).position.x, start.node(i).position.y, x, y);
      g.node(i).position.x = static_cast<float>(x);
      g.node(i).position.y = static_cast<float>(y);
    }
    return g;
  };
  vde_TrackInfoArr out;
  Motion motion;
  int within = 0;
  const int kFrames = 60;  // detections at frames 0 and 31
  for (int t = 0; t < kFrames; ++t) {
    motion.dx += 3.5 * std::cos(t * 0.15);
    motion.dy += 1.5 * std::sin(t * 0.2);
    motion.angleDeg += t < 30 ? 1 : -1;
    motion.scale *= t < 30 ? 1.005 : 1 / 1.005;
    detector->truth = truthOf(motion);
    int32 n = 0;
    try {
      n = tracker.process(blob.frame(motion), t, out);
    } catch (const ert_Error& e) {
      FAIL() << t << ": " << e.message;
    }
    ASSERT_EQ(1, n) << "frame " << t;
    if (vtr_test::meanError(start, motion, out[0].graph) < 1.0) ++within;
  }
  EXPECT_GE(within, kFrames * 95 / 100);
  EXPECT_EQ(2, detector->ownScans);
  EXPECT_GT(detector->revisions, 0);

  // The face turns to noise and the detector misses: lost within a few
  // frames; back on the face, the next frame finds it again.
  detector->miss = true;
  int lostAt = -1;
  for (int t = 0; t < 5 && lostAt < 0; ++t) {
    if (tracker.process(blob.frame(motion, true), kFrames + t, out) == 0) lostAt = t;
  }
  EXPECT_GE(lostAt, 0);
  EXPECT_EQ(0, out.size());
  detector->miss = false;
  ASSERT_EQ(1, tracker.process(blob.frame(motion), kFrames + 10, out));
  EXPECT_LT(vtr_test::meanError(start, motion, out[0].graph), 1.0);
}

// The multi-tracker with a real prototype (standard track with the model's
// flow, rigid filter and scan revisor), cloned through the registry: the
// track follows the moving blob and searches with the tracker's detector.
TEST_F(EndToEnd, MultiTrackerWithStandardTracks) {
  vtr_MultiTracker tracker;
  TruthDetector* detector = new TruthDetector;
  tracker.detectorE.ptr().adopt(detector);
  vtr_StdTrack prototype;
  vtr_StdTracker model = modelTracker();
  prototype.revisorE = model.revisorE;
  prototype.flowE = model.flowE;
  prototype.filterE = model.filterE;
  prototype.graphSimThrE = vtr_Range(0.5f, 0.8f);
  prototype.revisionIntervalE = vtr_Range(6, 30);
  tracker.trackE.assign(prototype);
  tracker.detectionIntervalE = vtr_Range(1000, 1000);
  tracker.identityGraphSimThrE = 0.9f;
  Blob blob(21);
  const egp_SpatialGraph start = vtr_test::startGraph();
  vde_TrackInfoArr out;
  Motion motion;
  for (int t = 0; t < 12; ++t) {
    motion.dx += 2.0;
    egp_SpatialGraph truth = start;
    truth.translate(ets_Float3DVec(static_cast<float>(motion.dx), 0, 0));
    detector->truth = truth;
    ASSERT_EQ(1, tracker.process(blob.frame(motion), t, out)) << t;
    EXPECT_EQ(0, out[0].id);
    EXPECT_GT(out[0].conf, 0.0f);
  }
  EXPECT_EQ(1, detector->ownScans);  // the track followed without new detections
  EXPECT_LT(vtr_test::meanError(start, motion, out[0].graph), 1.0);
  const vtr_StdTrack& track = static_cast<const vtr_StdTrack&>(tracker.track(0));
  EXPECT_EQ(detector, static_cast<vtr_Revisor*>(track.revisorE.get())->detector());
}

}  // namespace
