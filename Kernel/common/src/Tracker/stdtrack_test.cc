// The standard track with counting doubles: guards, the revision interval
// chosen by quality, the thresholds, flow loss, injection, and the stored
// form with the older binary version word.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tracker/scanrevisor.h"
#include "Kernel/common/src/Tracker/stdtrack.h"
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

const char* const kInit =
    "void vtr_StdTrack::init( vde_Detector* detectorPtrA, const eim_Image& imageA, const egp_SpatialGraph& graphA, "
    "float confidenceA, double timeA, int32 idA ):\n";
const char* const kProcess = "float vtr_StdTrack::process( const eim_Image& imageA, double timeA ):\n";

class StdTrack : public vtr_test::TrackerTest {
 protected:
  eim_ByteImage image_ = eim_ByteImage(8, 8);
  egp_SpatialGraph face_ = graphOf({{0, 0, 0}, {10, 0, 0}, {5, 8, 0}});
  StubDetector detector_;
};

TEST_F(StdTrack, Guards) {
  vtr_StdTrack track;
  EXPECT_EQ(err(std::string(kProcess) + "no detector pointer set"), errorOf([&] { track.process(image_, 0); }));
  EXPECT_EQ(0.0f, track.confidence());
  attach<CountingFlow>(track.flowE);
  EXPECT_EQ(err(std::string(kInit) + "no revisor\n"), errorOf([&] { track.init(&detector_, image_, face_, 1, 0, 3); }));
  EXPECT_EQ(0, track.trackId());
  CountingRevisor& revisor = attach<CountingRevisor>(track.revisorE);
  track.init(nullptr, image_, face_, 1, 0, 3);
  EXPECT_EQ(nullptr, revisor.detectorE);
  EXPECT_EQ(err(std::string(kProcess) + "no detector pointer set"), errorOf([&] { track.process(image_, 1); }));
  vtr_StdTrack noFlow;
  attach<CountingRevisor>(noFlow.revisorE);
  EXPECT_EQ(err(std::string(kInit) + "no flow\n"), errorOf([&] { noFlow.init(&detector_, image_, face_, 1, 0, 3); }));
  EXPECT_EQ(err("void vtr_StdTrack::inject( const eim_Image& imageA, const egp_SpatialGraph& graphA, float "
                "confidenceA, double timeA ):\nno flow\n"),
            errorOf([&] { noFlow.inject(image_, face_, 1, 0); }));
  // A revision due without a revisor.
  vtr_StdTrack lost;
  attach<CountingFlow>(lost.flowE).fixed = 0.0f;
  attach<CountingRevisor>(lost.revisorE);
  lost.init(&detector_, image_, face_, 1, 0, 3);
  lost.revisorE.release();
  EXPECT_EQ(err(std::string(kProcess) + "no revisor\n"), errorOf([&] { lost.process(image_, 1); }));
}

TEST_F(StdTrack, RevisionIntervalAndFlowLoss) {
  vtr_StdTrack track;
  CountingFlow& flow = attach<CountingFlow>(track.flowE);
  CountingRevisor& revisor = attach<CountingRevisor>(track.revisorE);
  CountingFilter& filter = attach<CountingFilter>(track.filterE);
  track.revisionIntervalE = vtr_Range(1, 3);
  track.quality(0.5f);  // interval 2
  revisor.fixed = 0.8f;
  track.init(&detector_, image_, face_, 0.5f, 10.0, 7);
  EXPECT_EQ(&detector_, revisor.detectorE);
  flow.fixed = 0.9f;
  EXPECT_FLOAT_EQ(0.45f, track.process(image_, 11.5));
  EXPECT_FLOAT_EQ(0.45f, track.process(image_, 12.0));
  EXPECT_EQ(0, revisor.steps);
  EXPECT_EQ(0.8f, track.process(image_, 12.5));
  EXPECT_EQ(1, revisor.steps);
  // Default thresholds: the revised graph (similar) never replaces G; the
  // smoothed one does whenever its similarity is above 0.
  EXPECT_EQ(1, flow.inits);
  EXPECT_EQ(3, filter.steps);
  // A flow factor 0 revises at once; a revisor result 0 leaves the track
  // lost and resets the filter.
  flow.fixed = 0.0f;
  revisor.fixed = 0.0f;
  int resets = filter.resets;
  EXPECT_EQ(0.0f, track.process(image_, 12.6));
  EXPECT_EQ(2, revisor.steps);
  EXPECT_EQ(resets + 1, filter.resets);
  vde_TrackInfo info = track.trackInfo();
  EXPECT_EQ(7, info.id);
  EXPECT_EQ(0.0f, info.conf);
}

TEST_F(StdTrack, ThresholdsAndInjection) {
  vtr_StdTrack track;
  CountingFlow& flow = attach<CountingFlow>(track.flowE);
  attach<CountingRevisor>(track.revisorE);
  CountingFilter& filter = attach<CountingFilter>(track.filterE);
  track.graphSimThrE = vtr_Range(0.2f, 0.8f);
  track.smoothness(0.5f);  // thr 0.5
  EXPECT_EQ(0.5f, filter.lastSmoothness);
  track.revisionIntervalE = vtr_Range(100, 100);
  track.init(&detector_, image_, face_, 1.0f, 0.0, 1);
  // A smoothed graph moved so far that its similarity is below thr: not
  // taken, the filter is reset.
  filter.shift = 200;
  int resets = filter.resets;
  track.process(image_, 0.1);
  EXPECT_EQ(0.0f, track.graph().node(0).position.x);
  EXPECT_EQ(resets + 1, filter.resets);
  // A similar injection is ignored; a distant one is taken.
  egp_SpatialGraph near = face_, far = face_;
  near.translate(ets_Float3DVec(0.5f, 0, 0));
  far.translate(ets_Float3DVec(300, 0, 0));
  track.inject(image_, near, 0.9f, 0.2);
  EXPECT_EQ(0.0f, track.graph().node(0).position.x);
  EXPECT_EQ(1, flow.inits);
  track.inject(image_, far, 0.9f, 0.2);
  EXPECT_EQ(300.0f, track.graph().node(0).position.x);
  EXPECT_EQ(0.9f, track.confidence());
  EXPECT_EQ(2, flow.inits);
}

TEST_F(StdTrack, ANanConfidenceIsNeitherLostNorBelowZero) {
  vtr_StdTrack track;
  CountingFlow& flow = attach<CountingFlow>(track.flowE);
  CountingRevisor& revisor = attach<CountingRevisor>(track.revisorE);
  track.revisionIntervalE = vtr_Range(2, 2);
  revisor.fixed = 0.8f;
  track.init(&detector_, image_, face_, 0.5f, 10.0, 7);
  // A flow factor that is not a number: not "0 or below", so no revision
  // before its interval has passed.
  flow.fixed = NAN;
  EXPECT_TRUE(std::isnan(track.process(image_, 11.0)));
  EXPECT_EQ(0, revisor.steps);
  // Not below 0 either: a similar detection is not taken.
  egp_SpatialGraph near = face_;
  near.translate(ets_Float3DVec(0.5f, 0, 0));
  const int inits = flow.inits;
  track.inject(image_, near, 0.9f, 11.5);
  EXPECT_EQ(0.0f, track.graph().node(0).position.x);
  EXPECT_EQ(inits, flow.inits);
  // Once the interval has passed, the revision runs.
  EXPECT_EQ(0.8f, track.process(image_, 12.5));
  EXPECT_EQ(1, revisor.steps);
}

// A flow factor times the base confidence past the float range: the
// largest float, still followed, not an infinite confidence.
TEST_F(StdTrack, FollowedConfidencePastTheFloatRange) {
  const struct {
    float base, factor;
  } cases[] = {{4.0f, 1e38f}, {3e38f, 2.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factor);
    vtr_StdTrack track;
    attach<CountingFlow>(track.flowE).fixed = c.factor;
    CountingRevisor& revisor = attach<CountingRevisor>(track.revisorE);
    track.revisionIntervalE = vtr_Range(5, 5);
    track.init(&detector_, image_, face_, c.base, 10.0, 7);
    EXPECT_EQ(FLT_MAX, track.process(image_, 11.0));
    EXPECT_EQ(0, revisor.steps);
  }
}

TEST_F(StdTrack, StoredFormAndAssignment) {
  vtr_StdTrack track;
  EXPECT_EQ("vtr_StdTrack 1.01\nrevisor =           ebs_ObjectRef to NULL \nflow =              ebs_ObjectRef to NULL "
            "\nfilter =            ebs_ObjectRef to NULL \ngraph sim thr =     vtr_Range 1.00\nmin = 0\nmax = 0\n\n"
            "revision interval = vtr_Range 1.00\nmin = 0\nmax = 0\n\nquality =           0.5\nsmoothness =        0.1\n",
            formOf(track));
  track.revisorE.assign(vtr_ScanRevisor());
  track.qualityE = 0.25f;
  std::string binary = formOf(track, esm_IO_BINARY);
  std::string old = binary.substr(0, 6) + std::string("\x64\0\0\0\x64\0\0\0", 8) + binary.substr(10);
  vtr_StdTrack back;
  readFrom(back, old, esm_IO_BINARY);
  EXPECT_EQ(0.25f, back.qualityE);
  EXPECT_EQ(binary, formOf(back, esm_IO_BINARY));
  vtr_StdTrack older;  // only 1.00 repeats the version: 0.99 has one word
  readFrom(older, binary.substr(0, 6) + std::string("\x63\0\0\0", 4) + binary.substr(10), esm_IO_BINARY);
  EXPECT_EQ(binary, formOf(older, esm_IO_BINARY));
  EXPECT_EQ(err("ebs_Object& vtr_Flow::operator=( const ebs_Object& objectA ) : cannot convert class 'vtr_Range&' "
                "into 'vtr_Flow&'"),
            errorOf([&] { readFrom(back, "vtr_StdTrack 1.01\nrevisor = NULL\nflow = vtr_Range 1.00 min = 0 max = 0"); }));

  // Assignment replaces configuration only; the followed state and the
  // borrowed detector stay. The new revisor has no detector until the next
  // init: a revision before it is refused by the revisor itself.
  const std::string noDetector =
      "float vtr_ScanRevisor::process( const eim_Image& imageA, const egp_SpatialGraph& inGraphA, "
      "egp_SpatialGraph& outGraphA ) const:\nno detector specified";
  vtr_StdTrack followed;
  attach<CountingFlow>(followed.flowE);
  attach<CountingRevisor>(followed.revisorE);
  followed.init(&detector_, image_, face_, 0.7f, 0.0, 4);
  followed = static_cast<const ebs_Object&>(track);
  EXPECT_EQ(0.7f, followed.confidence());
  EXPECT_EQ(4, followed.trackId());
  EXPECT_EQ(&detector_, followed.detectorPtr());
  EXPECT_EQ(nullptr, static_cast<vtr_Revisor*>(followed.revisorE.get())->detector());
  EXPECT_EQ(0.25f, followed.qualityE);
  attach<CountingFlow>(followed.flowE);
  EXPECT_EQ(err(noDetector), errorOf([&] { followed.process(image_, 1.0); }));
  // Reading leaves the state as well, and the read revisor has no detector.
  followed.init(&detector_, image_, face_, 0.7f, 0.0, 4);
  readFrom(followed, binary, esm_IO_BINARY);
  EXPECT_EQ(&detector_, followed.detectorPtr());
  EXPECT_EQ(nullptr, static_cast<vtr_Revisor*>(followed.revisorE.get())->detector());
  attach<CountingFlow>(followed.flowE);
  EXPECT_EQ(err(noDetector), errorOf([&] { followed.process(image_, 1.0); }));
  auto same = [](const ebs_Object& aA, const ebs_Object& bA) { return aA == bA; };
  EXPECT_TRUE(same(track, vtr_StdTrack()));
}

// The components are public members: an object of another family put there
// after the read is refused where it is used, with the family's conversion
// error.
TEST_F(StdTrack, ForeignComponentsAreRefusedAtUse) {
  struct Case {
    const char* family;
    ebs_ObjectRef vtr_StdTrack::*ref;
    std::function<void(vtr_StdTrack&)> use;
  };
  const Case cases[] = {
      {"vtr_Revisor", &vtr_StdTrack::revisorE, [&](vtr_StdTrack& t) { t.init(&detector_, image_, face_, 1, 0, 3); }},
      {"vtr_Flow", &vtr_StdTrack::flowE, [&](vtr_StdTrack& t) { t.init(&detector_, image_, face_, 1, 0, 3); }},
      {"vtr_Filter", &vtr_StdTrack::filterE, [](vtr_StdTrack& t) { t.smoothness(0.5f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    vtr_StdTrack track;
    attach<CountingFlow>(track.flowE);
    attach<CountingRevisor>(track.revisorE);
    attach<CountingFilter>(track.filterE);
    (track.*c.ref).assign(vtr_Range());
    EXPECT_EQ(vtr_test::refused(c.family, "vtr_Range"), errorOf([&] { c.use(track); }));
  }
}

}  // namespace
