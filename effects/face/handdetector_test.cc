/*
 * Tests HandDetector with a scripted engine in place of a real one. HandRig supplies it through
 * the detector's factory and keeps the script and counters, so a test can change what the engine
 * finds between frames and see how often it was built or run. Record building and scale are
 * checked directly, without an engine.
 */
#include "effects/face/handdetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "effects/testlog.h"

namespace effects {
namespace {

HogDetection Box(int x, int y, int w, int h, float score, bool left = false) {
  HogDetection d;
  d.x = x;
  d.y = y;
  d.w = w;
  d.h = h;
  d.score = score;
  d.is_left = left;
  return d;
}

// Answers a scripted list and counts the frames it analysed.
class ScriptedEngine : public HogDetector {
 public:
  // The script is read at call time, so changes made after the engine was built take effect. The
  // result is cut to the limit the detector passes.
  bool Detect(int32_t, const uint8_t*, int32_t width, int32_t, int32_t limit,
              std::vector<HogDetection>* out, bool) override {
    ++*calls;
    *last_width = width;
    out->assign(script->begin(), script->begin() + std::min<size_t>(limit, script->size()));
    return !out->empty();
  }
  bool ScoreDetections(int32_t, const uint8_t*, int32_t, int32_t,
                       std::vector<HogDetection>*) override {
    return false;
  }
  HogExtractor* extractor() override { return nullptr; }

  // Set by the rig's factory and pointing into the rig; Detect uses them unchecked.
  int* calls = nullptr;
  int* last_width = nullptr;
  const std::vector<HogDetection>* script = nullptr;
};

// The factory lambda captures this and the engine points at the rig's members, so a rig must stay
// where it was constructed.
struct HandRig {
  HandRig()
      : detector([this]() -> std::unique_ptr<HogDetector> {
          // Counted before the failure check, so failed builds show up too.
          ++factory_calls;
          if (fail_factory) return nullptr;
          auto engine = std::make_unique<ScriptedEngine>();
          engine->calls = &engine_calls;
          engine->last_width = &last_width;
          engine->script = &script;
          return engine;
        }) {}
  int factory_calls = 0;
  bool fail_factory = false;
  int engine_calls = 0;
  int last_width = 0;
  std::vector<HogDetection> script;
  // Declared last, so it is destroyed first and the engine goes before the script and counters it
  // points to.
  HandDetector detector;
};

TEST(HandDetector, RecordsFromDetections) {
  const PoseRecord r = HandDetector::MakeHandRecord(Box(10, 20, 5, 7, 1.5f, true));
  EXPECT_EQ(r.kind, kPoseKindHand);
  EXPECT_EQ(r.landmarks.size(), 1u);
  // 10 + 5 / 2 is 12 and 20 + 7 / 2 is 23, as the halves are cut to whole pixels.
  EXPECT_EQ(r.landmarks.at(kHandCenter).x, 12.0f);
  EXPECT_EQ(r.landmarks.at(kHandCenter).y, 23.0f);
  EXPECT_EQ(r.confidence, 1.5);
  EXPECT_FALSE(r.angles_valid);
  EXPECT_EQ(r.properties["hand_type"].asString(), "left");
  // Boxes at the ends of int32: the centre is the exact sum, rounded once.
  const PoseRecord far = HandDetector::MakeHandRecord(Box(INT32_MAX, INT32_MIN, INT32_MAX, -7, 1.0f));
  EXPECT_EQ(far.landmarks.at(kHandCenter).x, static_cast<float>(int64_t{INT32_MAX} + INT32_MAX / 2));
  // -7 / 2 truncates towards zero to -3, and the sum lies below the int32 range.
  EXPECT_EQ(far.landmarks.at(kHandCenter).y, static_cast<float>(int64_t{INT32_MIN} - 3));
  const PoseRecord big = HandDetector::MakeHandRecord(Box(0, 0, 100, 150, 2.0f));
  // The property holds a float widened to double, which differs from the double 0.3.
  EXPECT_EQ(big.properties["hand_scale"].asDouble(), double(0.3f));
  EXPECT_EQ(big.properties["hand_width"].asInt(), 100);
  EXPECT_EQ(big.properties["hand_type"].asString(), "right");

  // A NaN score (an engine built from infinite weights) is no hand.
  std::vector<HogDetection> list = {Box(0, 0, 8, 8, 3.0f), Box(0, 0, 8, 8, 1.0f),
                                    Box(0, 0, 8, 8, 0.999f), Box(0, 0, 8, 8, NAN)};
  // Of these 16 boxes, 14 reach the floor and the limit keeps 10. The 0.999 and NaN entries drop
  // out, so index 2 holds the first 1.2 box.
  for (int i = 0; i < 12; ++i) list.push_back(Box(i, 0, 8, 8, 1.2f));
  const auto records = HandDetector::HandRecords(list);
  ASSERT_EQ(records.size(), 10u);
  EXPECT_EQ(records[1].confidence, 1.0);
  EXPECT_EQ(records[2].confidence, double(1.2f));
}

TEST(HandDetector, AnalysesEachStreamFrameOnce) {
  TestLog log;
  HandRig rig;
  rig.script = {Box(10, 20, 40, 60, 2.0f)};
  EffectImage a, b;
  a.Create(64, 48);
  b.Create(32, 24);
  // -1 is the initial frame number: the engine is built, nothing analysed.
  rig.detector.Detect(-1, &a);
  EXPECT_EQ(rig.factory_calls, 1);
  EXPECT_EQ(rig.engine_calls, 0);
  rig.detector.Detect(5, &a);
  EXPECT_EQ(rig.engine_calls, 1);
  EXPECT_TRUE(rig.detector.HasHand());
  // With the script empty, a second analysis of frame 5 would bring NumHands down to 0, so the
  // count of 1 below shows the records were kept.
  rig.script.clear();
  rig.detector.Detect(5, &b);  // same frame, another image: nothing changes
  EXPECT_EQ(rig.engine_calls, 1);
  // Still the width of image a; a skipped frame does not update the size either.
  EXPECT_EQ(rig.detector.width(), 64);
  EXPECT_EQ(rig.detector.NumHands(), 1);
  // Another stream at the same frame number has a frame of its own.
  rig.detector.SetStream(2);
  rig.detector.Detect(5, &b);
  EXPECT_EQ(rig.engine_calls, 2);
  EXPECT_EQ(rig.last_width, 32);
  EXPECT_EQ(rig.detector.NumHands(), 0);
  EXPECT_FALSE(rig.detector.HasHand());
  // The start value of -1 shows that a failed GetScale leaves its output untouched.
  float x = 0, y = 0, scale = -1;
  EXPECT_FALSE(rig.detector.GetLandmark(kHandCenter, &x, &y));
  EXPECT_FALSE(rig.detector.GetScale(&scale));
  EXPECT_EQ(scale, -1.0f);
  rig.detector.Detect(6, nullptr);
  EXPECT_EQ(log.Count("NULL input image pointer."), 1);
  // One engine has served both streams.
  EXPECT_EQ(rig.factory_calls, 1);
}

TEST(HandDetector, FailedEngineIsTriedAgain) {
  TestLog log;
  HandRig rig;
  rig.fail_factory = true;
  EffectImage image;
  image.Create(64, 48);
  rig.detector.Detect(0, &image);
  rig.detector.Detect(1, &image);
  EXPECT_EQ(rig.factory_calls, 2);
  EXPECT_EQ(log.Count("Hand detector did not initialize successfully."), 2);
  // Detect returned before storing the image size.
  EXPECT_EQ(rig.detector.width(), 0);
  rig.fail_factory = false;
  // Frame 1 again: the failed attempt did not mark it as seen, so it is analysed now that the
  // factory works.
  rig.detector.Detect(1, &image);
  EXPECT_EQ(rig.engine_calls, 1);
}

TEST(HandDetector, ScaleAndLandmarks) {
  // The factory returns null but is never called here, since records are set directly and Detect
  // is not used.
  HandDetector detector([] { return std::unique_ptr<HogDetector>(); });
  EXPECT_FALSE(detector.SupportsLandmark(kNoseTip));
  EXPECT_TRUE(detector.SupportsLandmark(kHandCenter));
  EXPECT_TRUE(detector.FixedFlag());
  HandRecord hand;
  // Only the height is given, so the width defaults to 100: 100 x 200 x 0.00002 is 0.4.
  hand.properties["hand_height"] = 200;
  detector.SetRecords({hand});
  float scale = 0;
  EXPECT_TRUE(detector.GetScale(&scale));
  EXPECT_EQ(scale, 0.4f);
  detector.SetRecords({HandDetector::MakeHandRecord(Box(0, 0, 100, 150, 1.0f))});
  EXPECT_TRUE(detector.GetScale(&scale));
  EXPECT_EQ(scale, 0.3f);
}

}  // namespace
}  // namespace effects
