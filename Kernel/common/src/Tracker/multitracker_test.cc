// The multi-tracker with a stub detector and scripted tracks: starting
// tracks with ids in record order, the clock and backward time stamps, the
// detection schedule, pairing by similarity, dropping unconfirmed tracks
// (and keeping blinded ones), duplicates, untracked detections, setters
// and the stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Kernel/common/src/DetectionFramework/boxparam.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tracker/multitracker.h"
#include "Kernel/common/src/Tracker/range.h"
#include "Kernel/common/src/Tracker/testing/tr_doubles.h"
#include "Kernel/common/src/Tracker/testing/tr_stub_detector.h"
#include "Kernel/common/src/Tracker/testing/tr_test_util.h"

namespace {

using vtr_test::attach;
using vtr_test::err;
using vtr_test::errorOf;
using vtr_test::formOf;
using vtr_test::graphOf;
using vtr_test::readFrom;
using vtr_test::ScriptedTrack;
using vtr_test::StubDetector;

class MultiTracker : public vtr_test::TrackerTest {
 protected:
  // A tracker with a stub detector (faces 100 px apart never look alike)
  // and a scripted prototype.
  StubDetector& setUp(vtr_MultiTracker& trackerA) {
    StubDetector& d = attach<StubDetector>(trackerA.detectorE);
    d.graph = graphOf({{0, 0, 0}, {10, 0, 0}, {5, 8, 0}});
    attach<ScriptedTrack>(trackerA.trackE);
    trackerA.identityGraphSimThrE = 0.5f;
    return d;
  }
  eim_ByteImage image_ = eim_ByteImage(8, 8);
  vde_TrackInfoArr out_;
};

TEST_F(MultiTracker, StartsTracksAndKeepsTheClock) {
  vtr_MultiTracker tracker;
  out_.size(2);
  EXPECT_EQ(0, tracker.process(image_, -1, out_));
  EXPECT_EQ(2, out_.size());
  StubDetector& d = setUp(tracker);
  d.queueScan({StubDetector::info(0.9f, 0), StubDetector::info(0.8f, 100), StubDetector::info(0.7f, 200)});
  EXPECT_EQ(3, tracker.process(image_, -1, out_));
  for (int32 k = 0; k < 3; ++k) {
    EXPECT_EQ(k, out_[k].id);
    EXPECT_EQ(100.0f * k, out_[k].graph.node(0).position.x);
  }
  EXPECT_DOUBLE_EQ(1.0 / 30, tracker.clock());
  tracker.detectionIntervalE = vtr_Range(100, 100);
  tracker.process(image_, -1, out_);
  tracker.process(image_, -1, out_);
  EXPECT_DOUBLE_EQ(3.0 / 30, tracker.clock());
  const ScriptedTrack& first = static_cast<const ScriptedTrack&>(tracker.track(0));
  EXPECT_EQ(std::vector<double>({-1, -1, -1}), first.times);
  EXPECT_EQ(1u, d.windows.size());  // no detection due, none lost
  // Backwards in time: all tracks dropped, ids restart, the detector runs.
  tracker.process(image_, 5.0, out_);
  d.queueScan({StubDetector::info(0.9f, 50)});
  EXPECT_EQ(1, tracker.process(image_, 4.0, out_));
  EXPECT_EQ(0, out_[0].id);
  EXPECT_EQ(50.0f, out_[0].graph.node(0).position.x);
  // Any frame rate is taken: 0 moves the clock to inf, a negative one back
  // from there; a time stamp then resets it.
  tracker.frameRateE = 0;
  EXPECT_EQ("(no error)", errorOf([&] { tracker.process(image_, -1, out_); }));
  EXPECT_EQ(INFINITY, tracker.clock());
  tracker.process(image_, 1.0, out_);
  tracker.frameRateE = -10;
  EXPECT_EQ("(no error)", errorOf([&] { tracker.process(image_, -1, out_); }));
  EXPECT_DOUBLE_EQ(0.9, tracker.clock());
}

TEST_F(MultiTracker, ScheduleAndLoss) {
  struct Case {
    float quality, interval;
  };
  for (const Case& c : {Case{1.0f, 0.2f}, Case{0.0f, 1.0f}, Case{0.5f, 0.6f}}) {
    vtr_MultiTracker tracker;
    StubDetector& d = setUp(tracker);
    tracker.detectionIntervalE = vtr_Range(0.2f, 1.0f);
    tracker.setQuality(c.quality);
    for (int i = 0; i < 20; ++i) d.queueScan({StubDetector::info(0.9f)});
    double rerun = -1;
    for (int k = 0; k <= 15 && rerun < 0; ++k) {
      size_t before = d.windows.size();
      tracker.process(image_, k * 0.1, out_);
      if (k > 0 && d.windows.size() > before) rerun = k * 0.1;
    }
    // The first frame whose elapsed time exceeds the float interval
    // strictly (0.2 picked at quality 1 is 0.19999999: the frame at 0.2).
    float interval = tracker.detectionIntervalE.pick(c.quality);
    EXPECT_NEAR(c.interval, interval, 1e-6);
    int k = 1;
    while (!(k * 0.1 > static_cast<double>(interval))) ++k;
    EXPECT_EQ(k * 0.1, rerun) << c.quality;
  }
  // One lost track makes the detector run at once; unconfirmed, it goes.
  vtr_MultiTracker tracker;
  StubDetector& d = setUp(tracker);
  tracker.detectionIntervalE = vtr_Range(100, 100);
  d.queueScan({StubDetector::info(0.9f, 0), StubDetector::info(0.9f, 100)});
  tracker.process(image_, 0, out_);
  static_cast<ScriptedTrack&>(const_cast<vtr_Track&>(tracker.track(1))).fixed = 0.0f;
  d.queueScan({StubDetector::info(0.9f, 1)});
  EXPECT_EQ(1, tracker.process(image_, 0.1, out_));
  EXPECT_EQ(2u, d.windows.size());
  EXPECT_EQ(0, out_[0].id);
  EXPECT_EQ(1.0f, out_[0].graph.node(0).position.x);
}

TEST_F(MultiTracker, PairingBlindingAndDuplicates) {
  vtr_MultiTracker tracker;
  StubDetector& d = setUp(tracker);
  tracker.matchGraphSimThrE = 0.5f;
  tracker.identityGraphSimThrE = 0.99f;
  tracker.detectionIntervalE = vtr_Range(0, 0);
  d.queueScan({StubDetector::info(0.9f, 0)});
  tracker.process(image_, 0, out_);
  // Two records near the one track: the more similar one feeds it, the
  // other starts track 1.
  d.queueScan({StubDetector::info(0.8f, 4), StubDetector::info(0.7f, 1)});
  EXPECT_EQ(2, tracker.process(image_, 0.1, out_));
  EXPECT_EQ(1.0f, out_[0].graph.node(0).position.x);
  EXPECT_EQ(1, out_[1].id);
  EXPECT_EQ(4.0f, out_[1].graph.node(0).position.x);
  // Nothing found: without blinding both go; the records of the run come
  // back with id -1 and their number.
  d.queueScan({StubDetector::info(-0.5f), StubDetector::info(3.0f)});
  EXPECT_EQ(2, tracker.process(image_, 0.2, out_));
  EXPECT_EQ(0, tracker.trackCount());
  EXPECT_EQ(-1, out_[0].id);
  EXPECT_EQ(-1, out_[1].id);
  EXPECT_EQ(0, tracker.process(image_, 0.3, out_));

  // With box parameters and a detector that leaves rectangles out, an
  // unconfirmed track with confidence >= 0 stays.
  tracker.blindRegionE.assign(vde_BoxParam());
  d.blindable = true;
  d.queueScan({StubDetector::info(0.9f, 0)});
  tracker.process(image_, 0.4, out_);
  d.queueScan({});
  EXPECT_EQ(1, tracker.process(image_, 0.5, out_));
  EXPECT_EQ(1u, d.left.size());

  // Two tracks on one face: the younger goes in the same frame.
  tracker.identityGraphSimThrE = 0.5f;
  tracker.matchGraphSimThrE = 2.0f;  // nothing pairs: the record starts a track
  d.queueScan({StubDetector::info(0.9f, 0.5f)});
  EXPECT_EQ(1, tracker.process(image_, 0.6, out_));
  EXPECT_EQ(2, out_[0].id);
}

TEST_F(MultiTracker, SettersAndStoredForm) {
  vtr_MultiTracker tracker;
  ScriptedTrack& prototype = attach<ScriptedTrack>(tracker.trackE);
  EXPECT_EQ(err("bool vtr_MultiTracker::setSmoothness( float smoothnessA ):\nsmoothness out of range (allowed range "
                "is 0.0 ... 1.0)"),
            errorOf([&] { tracker.setSmoothness(1.5f); }));
  EXPECT_EQ(err("bool vtr_MultiTracker::setQuality( float qualityA ):\nquality out of range (allowed range is 0.0 ... "
                "1.0)"),
            errorOf([&] { tracker.setQuality(-0.1f); }));
  EXPECT_TRUE(tracker.setQuality(0.0f));
  EXPECT_EQ(0.0f, prototype.qualityE);
  EXPECT_TRUE(tracker.setQuality(1.0f));
  EXPECT_TRUE(tracker.setSmoothness(0.25f));
  EXPECT_EQ(0.25f, prototype.smoothnessE);
  EXPECT_TRUE(tracker.setRange(3, 9));
  EXPECT_EQ(9.0f, tracker.scaleRangeE.max);
  EXPECT_TRUE(tracker.setPanRange(-30, 60));
  EXPECT_EQ(30.0f, tracker.panRangeE.max);

  vtr_MultiTracker plain;
  plain.identityGraphSimThrE = 0.9f;
  plain.blindRegionE.assign(vde_BoxParam());
  std::string text = formOf(plain);
  EXPECT_EQ(0u, text.find("vtr_MultiTracker 1.00\ndetector =                    ebs_ObjectRef to NULL \n"));
  EXPECT_NE(std::string::npos, text.find("\nidentity graph sim thr =      0.9\n"));
  vtr_MultiTracker back;
  readFrom(back, text);
  EXPECT_EQ(text, formOf(back));
  std::string noRegion = text;
  size_t a = noRegion.find("region =      "), b = noRegion.find("blind region");
  noRegion.erase(a, b - a);
  back.regionE = ets_IntRect(1, 1, 5, 5);
  readFrom(back, noRegion);
  EXPECT_EQ(5, back.regionE.vecMax.x);
  // The short range form is read; a prototype of another family is refused.
  std::string shortForm = text;
  size_t r = shortForm.find("vtr_Range", shortForm.find("scale range"));
  shortForm.replace(r, shortForm.find("roll range") - r, "[ 10, 90 ]\n");
  readFrom(back, shortForm);
  EXPECT_EQ(90.0f, back.scaleRangeE.max);
  EXPECT_EQ(err("ebs_Object& vtr_Track::operator=( const ebs_Object& objectA ) : cannot convert class 'vtr_Range&' "
                "into 'vtr_Track&'"),
            errorOf([&] {
              readFrom(back, "vtr_MultiTracker 1.00\ndetector = NULL\ntrack = vtr_Range 1.00 min = 0 max = 0\n");
            }));
}

TEST_F(MultiTracker, ReplacingTheDetectorKeepsTheRun) {
  // An assignment or a read replaces the detector and keeps the run: the
  // kept track steps with the detector it was started with (still alive),
  // the next detection runs the new one, whose records refresh the kept
  // track and start new tracks that borrow the new detector.
  for (bool byRead : {false, true}) {
    SCOPED_TRACE(byRead ? "read" : "assigned");
    vtr_MultiTracker tracker;
    StubDetector& d = setUp(tracker);
    d.queueScan({StubDetector::info(0.9f, 0)});
    tracker.process(image_, 2.5, out_);
    ASSERT_EQ(1, tracker.trackCount());
    if (byRead) {
      readFrom(tracker, formOf(vtr_MultiTracker()));
    } else {
      tracker = static_cast<const ebs_Object&>(vtr_MultiTracker());
    }
    ASSERT_EQ(1, tracker.trackCount());
    EXPECT_EQ(2.5, tracker.clock());
    StubDetector& again = setUp(tracker);
    again.queueScan({StubDetector::info(0.8f, 0), StubDetector::info(0.7f, 100)});
    EXPECT_EQ(2, tracker.process(image_, 3.0, out_));
    EXPECT_EQ(1u, again.windows.size());
    const ScriptedTrack& kept = static_cast<const ScriptedTrack&>(tracker.track(0));
    EXPECT_EQ(std::vector<int32>{24}, kept.borrowedPatchWidths);
    EXPECT_EQ(1, kept.injections);
    EXPECT_EQ(0, out_[0].id);
    EXPECT_EQ(0.8f, out_[0].conf);
    EXPECT_EQ(1, out_[1].id);
    EXPECT_EQ(&again, static_cast<const ScriptedTrack&>(tracker.track(1)).detectorE);
  }
}

// The prototype track and the blind region are public members: an object of
// another family put there after the read is refused where it is used,
// with the family's conversion error.
TEST_F(MultiTracker, ForeignComponentsAreRefusedAtUse) {
  vtr_MultiTracker tracker;
  setUp(tracker);
  tracker.trackE.assign(vtr_Range());
  EXPECT_EQ(vtr_test::refused("vtr_Track", "vtr_Range"), errorOf([&] { tracker.process(image_, 0.0, out_); }));
  EXPECT_EQ(vtr_test::refused("vtr_Track", "vtr_Range"), errorOf([&] { tracker.setQuality(0.5f); }));
  vtr_MultiTracker blinded;
  setUp(blinded);
  blinded.blindRegionE.assign(vtr_Range());
  EXPECT_EQ(vtr_test::refused("vde_BoxParam", "vtr_Range"), errorOf([&] { blinded.process(image_, 0.0, out_); }));
  // The reader takes the blind region whatever it holds, in both forms; the
  // run refuses it the same way.
  vtr_MultiTracker stored;
  stored.blindRegionE.assign(vtr_Range());
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vtr_MultiTracker back;
    ASSERT_EQ("(no error)", errorOf([&] { readFrom(back, formOf(stored, type), type); })) << type;
    setUp(back);
    EXPECT_EQ(vtr_test::refused("vde_BoxParam", "vtr_Range"), errorOf([&] { back.process(image_, 0.0, out_); }));
  }
}

}  // namespace
