// The standard tracker with counting doubles of detector, flow, filter and
// revisor: the clock, the first detection, loss, the choice among
// detections, the intervals chosen by quality, the setters, the refused
// frame rate, and the stored form with the detector re-handed to the
// revisor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tracker/scanrevisor.h"
#include "Kernel/common/src/Tracker/stdtracker.h"
#include "Kernel/common/src/Tracker/testing/tr_doubles.h"
#include "Kernel/common/src/Tracker/testing/tr_stub_detector.h"
#include "Kernel/common/src/Tracker/testing/tr_test_util.h"

namespace {

using vtr_test::attach;
using vtr_test::CountingFilter;
using vtr_test::CountingFlow;
using vtr_test::CountingRevisor;
using vtr_test::err;
using vtr_test::errorOf;
using vtr_test::formOf;
using vtr_test::graphOf;
using vtr_test::readFrom;
using vtr_test::StubDetector;

class StdTracker : public vtr_test::TrackerTest {
 protected:
  eim_ByteImage image_ = eim_ByteImage(8, 8);
  vde_TrackInfoArr out_;
};

StubDetector& withDetector(vtr_StdTracker& trackerA) {
  StubDetector& d = attach<StubDetector>(trackerA.detectorE);
  d.graph = graphOf({{0, 0, 0}, {10, 0, 0}, {5, 8, 0}});
  return d;
}

TEST_F(StdTracker, ClockAndNoDetector) {
  vtr_StdTracker tracker;
  out_.size(2);
  EXPECT_EQ(0, tracker.process(image_, -1.0, out_));
  EXPECT_EQ(2, out_.size());
  EXPECT_EQ(0.0, tracker.time());
  withDetector(tracker);
  for (int n = 1; n <= 7; ++n) tracker.process(image_, -1.0, out_);
  EXPECT_DOUBLE_EQ(7.0 / 30.0, tracker.time());
  tracker.process(image_, NAN, out_);  // counts as none
  EXPECT_DOUBLE_EQ(8.0 / 30.0, tracker.time());
  // Any frame rate is taken: a negative one moves the clock back (no reset
  // without a time stamp), 0 moves it to inf and NaN to NaN; the next time
  // stamp puts it right again.
  tracker.frameRateE = -30.0f;
  EXPECT_EQ("(no error)", errorOf([&] { tracker.process(image_, -1.0, out_); }));
  EXPECT_DOUBLE_EQ(7.0 / 30.0, tracker.time());
  tracker.frameRateE = 0.0f;
  EXPECT_EQ("(no error)", errorOf([&] { tracker.process(image_, -1.0, out_); }));
  EXPECT_EQ(INFINITY, tracker.time());
  tracker.process(image_, 5.0, out_);
  EXPECT_EQ(5.0, tracker.time());
  tracker.frameRateE = NAN;
  EXPECT_EQ("(no error)", errorOf([&] { tracker.process(image_, -1.0, out_); }));
  EXPECT_TRUE(std::isnan(tracker.time()));
  tracker.process(image_, 6.0, out_);
  EXPECT_EQ(6.0, tracker.time());
}

TEST_F(StdTracker, FirstDetectionLossAndTies) {
  vtr_StdTracker tracker;
  StubDetector& detector = withDetector(tracker);
  CountingFilter& filter = attach<CountingFilter>(tracker.filterE);
  detector.queueScan({StubDetector::info(0.9f, 3, 0)});
  EXPECT_EQ(1, tracker.process(image_, -1.0, out_));
  ASSERT_EQ(1, out_.size());
  EXPECT_EQ(0, out_[0].id);
  EXPECT_EQ(0.9f, out_[0].conf);
  EXPECT_EQ(3.0f, out_[0].graph.node(0).position.x);
  EXPECT_EQ(1, filter.steps);

  // Every later call detects again (no flow, no revisor: the revision gives
  // -1): nothing found, then a rejected first record: lost, the track graph
  // is the call's work graph, here empty.
  for (auto scan : {std::vector<vde_DetInfo>{},
                    std::vector<vde_DetInfo>{StubDetector::info(-0.5f), StubDetector::info(3.0f)}}) {
    detector.queueScan(scan);
    out_.size(3);
    EXPECT_EQ(0, tracker.process(image_, -1.0, out_));
    EXPECT_EQ(0, out_.size());
    EXPECT_EQ(0.0, tracker.confidence());
    EXPECT_EQ(0, tracker.trackGraph().numberOfNodes());
  }
  detector.queueScan({StubDetector::info(0.5f, 7), StubDetector::info(0.8f, 11), StubDetector::info(0.8f, 13)});
  EXPECT_EQ(1, tracker.process(image_, -1.0, out_));
  EXPECT_EQ(11.0f, out_[0].graph.node(0).position.x);
}

TEST_F(StdTracker, DetectionIntervalFollowsQuality) {
  struct Case {
    float quality, interval;
  };
  for (const Case& c : {Case{1.0f, 2.0f}, Case{0.0f, 20.0f}, Case{0.8f, 5.6f}}) {
    vtr_StdTracker tracker;
    StubDetector& detector = withDetector(tracker);
    attach<CountingFlow>(tracker.flowE);
    tracker.detectionIntervalE = vtr_Range(2, 20);
    tracker.revisionIntervalE = vtr_Range(1000, 1000);
    tracker.setQuality(c.quality);
    // Every scan finds the face where it is: the track graph stays.
    for (int i = 0; i < 40; ++i) detector.queueScan({StubDetector::info(0.9f)});
    std::vector<double> detections;
    for (double t = 0; t <= 30; t += 0.5) {
      size_t before = detector.windows.size();
      EXPECT_EQ(1, tracker.process(image_, t, out_));
      if (detector.windows.size() > before) detections.push_back(t);
    }
    ASSERT_GE(detections.size(), 2u) << c.quality;
    // Strictly more than the interval after the last detection.
    double step = std::floor(c.interval / 0.5) * 0.5 + 0.5;
    EXPECT_DOUBLE_EQ(step, detections[1] - detections[0]) << c.quality;
  }
}

TEST_F(StdTracker, RevisionAndThreshold) {
  vtr_StdTracker tracker;
  StubDetector& detector = withDetector(tracker);
  CountingFlow& flow = attach<CountingFlow>(tracker.flowE);
  CountingRevisor& revisor = attach<CountingRevisor>(tracker.revisorE);
  tracker.graphSimThrE = vtr_Range(0.5f, 0.8f);
  tracker.setSmoothness(0.1f);
  EXPECT_FLOAT_EQ(0.77f, tracker.graphSimThrE.pick(0.1f));
  tracker.detectionIntervalE = vtr_Range(100, 100);
  tracker.revisionIntervalE = vtr_Range(1, 1);
  detector.queueScan({StubDetector::info(0.9f)});
  tracker.process(image_, 0.0, out_);
  EXPECT_EQ(1, flow.inits);
  // The flow loses the face: the revisor runs with the tracker's detector;
  // what it finds far away replaces the graph and restarts the flow.
  flow.answers = {0.0f};
  revisor.answers = {0.7f};
  revisor.shift = 50;
  EXPECT_EQ(1, tracker.process(image_, 0.1, out_));
  EXPECT_EQ(&detector, revisor.detectorE);
  EXPECT_EQ(50.0f, tracker.trackGraph().node(0).position.x);
  EXPECT_EQ(2, flow.inits);
  EXPECT_EQ(0.7f, out_[0].conf);
  // The revisor finds nothing (and writes nothing): the detection runs; it
  // finds nothing either: lost, the track graph is the empty work graph. The
  // next revision, on a graph without nodes, is not run; the detection is.
  flow.answers = {-0.5f};
  revisor.answers = {0.0f};
  EXPECT_EQ(0, tracker.process(image_, 0.2, out_));
  EXPECT_EQ(0, tracker.trackGraph().numberOfNodes());
  int steps = revisor.steps;
  detector.queueScan({StubDetector::info(0.9f, 4)});
  EXPECT_EQ(1, tracker.process(image_, 1.5, out_));
  EXPECT_EQ(steps, revisor.steps);
  EXPECT_EQ(4.0f, tracker.trackGraph().node(0).position.x);
  // Followed, the detection interval passes and the detection finds nothing:
  // the empty work graph is below the threshold and takes the graph's place.
  tracker.detectionIntervalE = vtr_Range(1, 1);
  tracker.revisionIntervalE = vtr_Range(100, 100);
  EXPECT_EQ(0, tracker.process(image_, 2.6, out_));
  EXPECT_EQ(0, tracker.trackGraph().numberOfNodes());
}

TEST_F(StdTracker, Setters) {
  vtr_StdTracker tracker;
  EXPECT_FALSE(tracker.setSmoothness(0.5f));
  EXPECT_EQ(0.5f, tracker.smoothnessE);
  EXPECT_EQ(err("bool vtr_StdTracker::setSmoothness( float smoothnessA ):\nsmoothness out of range (allowed range is "
                "0.0 ... 1.0)"),
            errorOf([&] { tracker.setSmoothness(1.5f); }));
  EXPECT_EQ(0.5f, tracker.smoothnessE);
  EXPECT_NE("", errorOf([&] { tracker.setQuality(NAN); }));
  EXPECT_TRUE(tracker.setQuality(0.0f));
  EXPECT_TRUE(tracker.setQuality(1.0f));
  CountingFilter& filter = attach<CountingFilter>(tracker.filterE);
  EXPECT_TRUE(tracker.setSmoothness(0.25f));
  EXPECT_EQ(0.25f, filter.lastSmoothness);
  tracker.setRollRange(-45, 90);
  EXPECT_EQ(45.0f, tracker.rollRangeE.max);
  StubDetector& detector = withDetector(tracker);
  tracker.process(image_, -1.0, out_);
  ASSERT_EQ(1u, detector.rollRanges.size());
  EXPECT_EQ(-45.0f, detector.rollRanges[0].a);
  EXPECT_EQ(90.0f, detector.rollRanges[0].b);
  EXPECT_TRUE(tracker == static_cast<const ebs_Object&>(vtr_StdTracker()));
}

TEST_F(StdTracker, StoredFormAndBorrowedDetector) {
  vtr_StdTracker tracker;
  tracker.revisorE.assign(vtr_ScanRevisor());
  tracker.graphSimThrE = vtr_Range(0.5f, 0.8f);
  tracker.qualityE = 2.0f;
  std::string text = formOf(tracker);
  EXPECT_EQ(0u, text.find("vtr_StdTracker 1.00\ndetector =            ebs_ObjectRef to NULL \nrevisor =             "
                          "ebs_ObjectRef to vtr_ScanRevisor"));
  EXPECT_NE(std::string::npos, text.find("\ndetector sensitivity =        0\ndetector sensitivity offset = 0\n"
                                         "quality =             2\n"));
  vtr_StdTracker back;
  readFrom(back, text);
  EXPECT_EQ(2.0f, back.qualityE);
  EXPECT_EQ(text, formOf(back));
  // Without the region line the region keeps its value.
  std::string noRegion = text;
  size_t a = noRegion.find("\nregion =              ") + 1;
  noRegion.erase(a, noRegion.find("scale range") - a);
  back.regionE = ets_IntRect(1, 2, 3, 4);
  readFrom(back, noRegion);
  EXPECT_EQ(3, back.regionE.vecMax.x);
  readFrom(back, formOf(tracker, esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_EQ(0, back.regionE.vecMax.x);

  // Replacing the detector object re-hands it (here: none) to the revisor.
  StubDetector stub;
  static_cast<vtr_Revisor*>(back.revisorE.get())->detector(&stub);
  readFrom(back, text);
  EXPECT_EQ(nullptr, static_cast<vtr_Revisor*>(back.revisorE.get())->detector());
  static_cast<vtr_Revisor*>(back.revisorE.get())->detector(&stub);
  back = static_cast<const ebs_Object&>(tracker);
  EXPECT_EQ(nullptr, static_cast<vtr_Revisor*>(back.revisorE.get())->detector());

  // A revisor of another family is refused with the base's text.
  std::string e = errorOf([&] { readFrom(back, "vtr_StdTracker 1.00\ndetector = NULL\nrevisor = vtr_Range 1.00 "
                                               "min = 1 max = 2\n"); });
  EXPECT_EQ(err("ebs_Object& vtr_Revisor::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'vtr_Range&' into 'vtr_Revisor&'"),
            e);
}

// The components are public members: an object of another family put there
// after the read is refused where it is used, with the family's conversion
// error.
TEST_F(StdTracker, ForeignComponentsAreRefusedAtUse) {
  struct Case {
    const char* family;
    ebs_ObjectRef vtr_StdTracker::*ref;
  };
  const Case cases[] = {
      {"vtr_Revisor", &vtr_StdTracker::revisorE},
      {"vtr_Flow", &vtr_StdTracker::flowE},
      {"vtr_Filter", &vtr_StdTracker::filterE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    vtr_StdTracker tracker;
    withDetector(tracker);
    (tracker.*c.ref).assign(vtr_Range());
    EXPECT_EQ(vtr_test::refused(c.family, "vtr_Range"), errorOf([&] { tracker.process(image_, 0.0, out_); }));
  }
  vtr_StdTracker tracker;
  tracker.filterE.assign(vtr_Range());
  EXPECT_EQ(vtr_test::refused("vtr_Filter", "vtr_Range"), errorOf([&] { tracker.setSmoothness(0.5f); }));

  // A read that fails before the revisor keeps the foreign one: the read's
  // own error passes (it once ended the program, refused again on the way
  // out). In a child, since that end takes the whole test binary.
  const char* const cutForms[] = {
      "vtr_StdTracker 1.00\n",
      "vtr_StdTracker 1.00\ndetector = NULL\nrevisor = vtr_Range 1.00 min = 1 max = 2\n",
  };
  for (const char* form : cutForms) {
    SCOPED_TRACE(form);
    EXPECT_EXIT(
        {
          vtr_StdTracker t;
          t.revisorE.assign(vtr_Range());
          std::string e = errorOf([&] { readFrom(t, form); });
          std::exit(e.rfind("ert_Error ", 0) == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

}  // namespace
