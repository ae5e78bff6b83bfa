/*
 * Checks how detector records become a face scale, how Placement parses properties, smooths toward
 * its target and computes a pixel transform, and when a PlacementKernel counts as visible. The
 * tests publish hand-made poses into a KnownPoseDetector, feed JSON through ParseProperties, call
 * Update once per simulated frame and read the public state fields directly. A pose has to be
 * published before the Update or SetLocation that should sample it. Messages are counted in a
 * TestLog, which is cleared wherever earlier ones would spoil the count.
 */
#include "effects/face/placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effects/face/placementkernel.h"
#include "effects/face/testing/knownposes.h"
#include "effects/filters/testing/frames.h"
#include "effects/testlog.h"

namespace effects {
namespace {

using known_poses::FaceAt;
using known_poses::KnownPoseDetector;
using known_poses::TestClock;
using testing_frames::Parse;

TEST(FaceDetector, ScaleLookupsAndLandmarkRange) {
  KnownPoseDetector detector;
  float scale = -1;
  double confidence = -1;
  EXPECT_FALSE(detector.GetScale(&scale));
  EXPECT_FALSE(detector.GetFaceConfidence(&confidence));
  EXPECT_FALSE(detector.SupportsLandmark(-1));
  EXPECT_FALSE(detector.SupportsLandmark(kHandCenter));
  EXPECT_TRUE(detector.SupportsLandmark(kNoseTip));

  FacePoseRecord half;  // nose root without mouth centre
  half.landmarks[kNoseRoot] = {100, 100};
  detector.Publish({half}, 640, 480);
  EXPECT_FALSE(detector.GetScale(&scale));
  // A failed lookup leaves the output alone, so the -1 from the start is still there.
  EXPECT_EQ(scale, -1);

  FacePoseRecord face;
  face.landmarks[kNoseRoot] = {100, 100};
  // The two points lie 64 pixels apart; divided by the frame width, 64 / 640 gives the scale of
  // 0.1 expected below.
  face.landmarks[kMouthCenter] = {100, 164};
  face.confidence = 0.95;
  PoseRecord hand;
  hand.kind = kPoseKindHand;
  hand.landmarks[kHandCenter] = {1, 1};
  // The hand comes first in the list, so the face values are only found if records without the
  // face landmarks are passed over.
  detector.Publish({hand, face}, 640, 480);
  ASSERT_TRUE(detector.GetScale(&scale));
  EXPECT_FLOAT_EQ(scale, 0.1f);
  EXPECT_FALSE(detector.GetFaceConfidence(&confidence));  // angles not valid
  face.angles_valid = true;
  detector.Publish({hand, face}, 640, 480);
  ASSERT_TRUE(detector.GetFaceConfidence(&confidence));
  EXPECT_EQ(confidence, 0.95);

  StaticPoseDetector fixed;
  EXPECT_TRUE(fixed.FixedFlag());
  EXPECT_FALSE(fixed.SupportsLandmark(kNoseTip));
  EXPECT_FALSE(fixed.GetScale(&scale));
}

TEST(FaceDetector, FarApartLandmarksGiveAFiniteScale) {
  struct Case {
    float nose_x, mouth_x;
    double scale;
  };
  // Both expected scales fit in a float (6e38 / 640 is about 9.4e35); only the steps on the way
  // there leave its range, so the detector has to calculate them in a wider type.
  const Case cases[] = {
      {3e38f, -3e38f, 6e38 / 640},  // the difference is past the float range
      {1e30f, 0.0f, 1e30 / 640},     // its square is
  };
  for (const Case& c : cases) {
    KnownPoseDetector detector;
    FacePoseRecord face;
    face.landmarks[kNoseRoot] = {c.nose_x, 0};
    face.landmarks[kMouthCenter] = {c.mouth_x, 0};
    detector.Publish({face}, 640, 480);
    float scale = -1;
    ASSERT_TRUE(detector.GetScale(&scale));
    EXPECT_FLOAT_EQ(scale, static_cast<float>(c.scale)) << c.nose_x;
  }
}

TEST(Placement, AffinitiesReachNinetyPercentInTheirFrameCounts) {
  // After n updates (1 - affinity)^n of the way is left, and `frames` is the first n that brings
  // this to 0.1 or less. For "low", 0.95^44 is 0.105 and 0.95^45 is 0.099, hence 45; for "high",
  // 0.25^2 is 0.0625, hence 2.
  const struct {
    const char* affinity;
    int frames;
  } rows[] = {{"low", 45}, {"medium", 11}, {"high", 2}, {"immediate", 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.affinity);
    Placement p;
    p.ParseProperties(Parse(std::string(R"({"location": "top_left", "affinity": ")") +
                            row.affinity + "\"}"));
    EXPECT_FLOAT_EQ(p.current_.x, 1.0f / 6);  // the first location is taken at once
    // The kind before this call is already kLocationFixed, so SetLocation moves only `target_`;
    // `current_` starts its way from 1/6.
    p.ParseProperties(Parse(R"({"location": "bottom_right"})"));
    int frames = 0;
    // The distance between the two points is 5/6 - 1/6 = 4/6. The bound of 100 ends the loop if
    // the state never arrives.
    while ((p.current_.x - 1.0f / 6) / (4.0f / 6) < 0.9f && frames < 100) {
      p.Update();
      ++frames;
    }
    EXPECT_EQ(frames, row.frames);
  }
}

TEST(Placement, FarLocationsAndLargeScalesKeepTheSmoothedStateFinite) {
  Placement p;
  p.ParseProperties(Parse(R"({"location": {"x": 3e38, "y": -3e38}, "affinity": 0.5})"));
  p.ParseProperties(Parse(R"({"location": {"x": -3e38, "y": 3e38}})"));
  // In float the difference of the two ends, -6e38, is an infinity. Toward then repeats the step
  // in double and lands halfway, at 0; an infinite `current_` would turn into NaN on the next step
  // and never reach 0.5 below.
  p.Update();
  EXPECT_TRUE(std::isfinite(p.current_.x) && std::isfinite(p.current_.y));
  p.ParseProperties(Parse(R"({"location": "middle_middle"})"));
  for (int i = 0; i < 200; ++i) p.Update();
  EXPECT_FLOAT_EQ(p.current_.x, 0.5f);

  KnownPoseDetector face;
  face.Publish({FaceAt(320, 240, 1280)}, 640, 480);  // a face scale of 2
  Placement pose;
  pose.detector_ = &face;
  pose.ParseProperties(Parse(R"({"location": "middle_middle", "scale_reference_frame": "face",
                                 "scale": 3e38, "affinity": 0.5})"));
  // The fixed location does not keep the face out: for kinds below kFirstLandmarkKind, Update
  // samples the scale through UpdatePoseScale. Here 2 · 3e38 passes the float range, and
  // ScaledPose caps the target at FLT_MAX.
  pose.Update();
  EXPECT_TRUE(std::isfinite(pose.target_.scale));
  face.Publish({FaceAt(320, 240, 64)}, 640, 480);
  pose.ParseProperties(Parse(R"({"scale": 1})"));
  // `current_.scale` starts near 1.7e38 and halves its distance each time, so it takes about 130
  // updates to come down to the order of 0.1 and some 25 more to settle the last digits. The
  // samples of 2 have left the five-slot ring long before.
  for (int i = 0; i < 200; ++i) pose.Update();
  EXPECT_FLOAT_EQ(pose.current_.scale, 0.1f);
}

// The setters, which the effects call directly, take no value that would
// stay in the smoothed state for good: the old affinity and scale are kept.
TEST(Placement, SettersKeepTheirValueForNaNAndInfiniteScales) {
  struct Case {
    const char* name;
    float affinity;
    float scale;
  };
  // Each row has one bad value, while the other repeats what the test sets beforehand. The fields
  // must therefore read 0.5 and 2 in every row, and neither equals the default of 1, so a reset
  // would show as well.
  const Case cases[] = {
      {"NaN affinity", NAN, 2.0f},
      {"NaN scale", 0.5f, NAN},
      {"infinite scale", 0.5f, INFINITY},
      {"minus infinite scale", 0.5f, -INFINITY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KnownPoseDetector face;
    face.Publish({FaceAt(320, 240, 64)}, 640, 480);
    Placement p;
    p.detector_ = &face;
    p.SetLocation(Placement::kFirstLandmarkKind + kNoseTip);
    p.SetScaleReferenceFrame(Placement::kScalePose);
    p.SetAffinity(0.5f);
    p.SetScale(2.0f);
    p.SetAffinity(c.affinity);
    p.SetScale(c.scale);
    // The updates carry affinity and scale into `current_`, where a NaN would survive every later
    // step.
    for (int i = 0; i < 3; ++i) p.Update();
    EXPECT_FLOAT_EQ(p.affinity_, 0.5f);
    EXPECT_FLOAT_EQ(p.scale_, 2.0f);
    EXPECT_TRUE(std::isfinite(p.current_.x) && std::isfinite(p.current_.scale));
  }
}

TEST(Placement, FrameWidthScaleAndTransform) {
  Placement p;
  p.ParseProperties(Parse(R"({"location": "middle_middle", "scale_reference_frame": "frame_width",
                              "scale": 0.5})"));
  PlacementTransform t;
  p.GetTransform(&t, 100, 50, 640, 480);
  // 0.5 · 640 / 100 = 3.2 makes the item half as wide as the frame. The height follows with the
  // same factor, 50 · 3.2 = 160, so the top edge lies 80 above the centre.
  EXPECT_FLOAT_EQ(t.scale, 3.2f);
  EXPECT_FLOAT_EQ(100 * t.scale, 320.0f);
  EXPECT_FLOAT_EQ(t.x, 320 - 160);  // centred on the anchor
  EXPECT_FLOAT_EQ(t.y, 240 - 80);

  Placement r;  // resource frame with offsets, alignment and a rotation
  r.ParseProperties(Parse(R"({"location": {"x": 0.25, "y": 0.75}, "h_align": "left",
                              "v_align": "bottom", "offset_x": 0.1, "rotation": 1.5707963,
                              "scale": -2})"));
  // A negative scale is raised to 0 rather than refused, unlike NaN, which keeps the old value.
  EXPECT_EQ(r.scale_, 0.0f);
  r.ParseProperties(Parse(R"({"scale": 2})"));
  r.GetTransform(t, 10, 20, 200, 100);
  EXPECT_FLOAT_EQ(t.scale, 2.0f);
  // With "bottom" alignment ay is -(20 · 1) · 2 = -40, and the quarter turn moves it into x as
  // +40, leaving y at 0.75 · 100. The offset is a fraction of the frame width here, 0.1 · 200 =
  // 20; "rotation" does not turn it, because GetTransform rotates offsets by the matrix of
  // `current_` alone.
  EXPECT_NEAR(t.x, (0.1f + 0.25f) * 200 + 40, 1e-4);  // the item's bottom turned onto the left
  EXPECT_NEAR(t.y, 75, 1e-4);
}

TEST(Placement, PropertyRefusals) {
  TestLog log;
  Placement p;
  p.ParseProperties(Parse(R"({"location": "top_right", "affinity": 1.7})"));
  EXPECT_EQ(p.affinity_, 1.0f);
  // The rows share one Placement, and each must leave it as the first parse made it: target at
  // 5/6, affinity clamped from 1.7 to 1. A value that slipped in from one row would also fail the
  // rows after it.
  const struct {
    const char* properties;
    const char* logged;
  } rows[] = {
      {R"({"affinity": "slow"})", "Placement \"affinity\" not recognized: slow"},
      {R"({"affinity": "nan"})", "Placement \"affinity\" not recognized: nan"},
      {R"({"location": 5})", "Placement \"location\" not recognized: 5"},
      {R"({"location": {"x": 0.25}})", "Format of static location field is incorrect. Location is not updated."},
      {R"({"location": {"x": "inf", "y": 0}})", "Format of static location field is incorrect."},
      {R"({"location": {"x": 0, "y": 1e300}})", "Format of static location field is incorrect."},
      {R"({"h_align": "middle"})", "Placement \"h_align\" not recognized: middle"},
      {R"({"v_align": "up"})", "Placement \"v_align\" not recognized: up"},
      {R"({"scale_reference_frame": "screen"})", "Placement \"scale_reference_frame\" not recognized: screen"},
      {R"({"scale": "nan"})", ""},
      {R"({"scale": "inf"})", ""},
      {R"({"scale": 1e300})", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.properties);
    log.Clear();
    p.ParseProperties(Parse(row.properties));
    if (*row.logged != 0) {
      EXPECT_EQ(log.Count(row.logged), 1);
    }
    EXPECT_EQ(p.affinity_, 1.0f);
    EXPECT_FLOAT_EQ(p.target_.x, 5.0f / 6);
    EXPECT_EQ(p.h_align_, 0.5f);
    // The parser's test `scale < INFINITY` is false for NaN as well as for infinity, so both are
    // dropped, and without a message.
    EXPECT_EQ(p.scale_, 1.0f);
    EXPECT_EQ(p.offset_.x, 0.0f);
    EXPECT_EQ(p.offset_.angle, 0.0f);
  }
  // Values read afresh for every drawing take any number, finite or not;
  // a scale of minus infinity is negative, so 0, and the affinity's clamp
  // places an infinity.
  const struct {
    // A row sets exactly one of the two member pointers: `field` for a member of Placement,
    // `offset` for a member of its `offset_`.
    const char* properties;
    float Placement::*field;
    float PlacementState::*offset;
    float taken;
  } taken[] = {
      {R"({"h_align": "nan"})", &Placement::h_align_, nullptr, NAN},
      {R"({"v_align": "-inf"})", &Placement::v_align_, nullptr, -INFINITY},
      {R"({"offset_x": "inf"})", nullptr, &PlacementState::x, INFINITY},
      {R"({"offset_y": "nan"})", nullptr, &PlacementState::y, NAN},
      {R"({"rotation": "-inf"})", nullptr, &PlacementState::angle, -INFINITY},
      {R"({"scale": "-inf"})", &Placement::scale_, nullptr, 0.0f},
      {R"({"affinity": "-inf"})", &Placement::affinity_, nullptr, 0.0f},
  };
  for (const auto& row : taken) {
    SCOPED_TRACE(row.properties);
    Placement q;
    log.Clear();
    q.ParseProperties(Parse(row.properties));
    EXPECT_EQ(log.Count("not recognized"), 0);
    const float value = row.field != nullptr ? q.*row.field : q.offset_.*row.offset;
    // NaN is unequal to itself, so EXPECT_EQ could not confirm it.
    if (std::isnan(row.taken)) {
      EXPECT_TRUE(std::isnan(value));
    } else {
      EXPECT_EQ(value, row.taken);
    }
    // The picture is drawn, or not, without a fault.
    EffectImage frame(16, 8), item(4, 4);
    PlacementTransform t;
    q.GetTransform(&t, 4, 4, 16, 8);
    EffectImage::CompositeAOverB(&item, &frame, &t);
  }

  p.SetScaleReferenceFrame(7);
  EXPECT_EQ(log.Count("Unknown choice of scale reference frame: 7"), 1);

  // The parser tries the pose, face and hand names in this order and stops at the first one
  // present, so the false here hides the true after it.
  p.ParseProperties(Parse(R"({"use_pose_rotation": false, "use_face_rotation": true})"));
  EXPECT_FALSE(p.use_pose_rotation_);
  p.ParseProperties(Parse(R"({"use_hand_rotation": "true"})"));
  EXPECT_TRUE(p.use_pose_rotation_);

  p.ParseProperties(Parse(R"({"affinity": "none"})"));
  // The target moves to x = 1/6 while `current_` stays at 5/6, so a step of any size would be
  // visible. With affinity 0 Update returns before taking one.
  p.ParseProperties(Parse(R"({"location": "bottom_left"})"));
  const PlacementState before = p.current_;
  p.Update();
  EXPECT_EQ(p.current_.x, before.x);  // frozen

  // The name table ends at 13, the hand centre, so 14 is the first id past it; 15 is kNoLandmark.
  EXPECT_EQ(LandmarkName(14), "");
  EXPECT_EQ(LandmarkName(15), "");
  EXPECT_EQ(LandmarkName(-1), "");
  EXPECT_EQ(LandmarkName(kHandCenter), "hand_center");
}

// The words the host's effect list shows are the words the placement takes:
// each parses without a refusal and stands for the value listed with it.
TEST(Placement, ListedWordsAreTheWordsItTakes) {
  TestLog log;
  // The 33 locations are 17 fixed points, 2 short eye names and 14 landmarks. `setting` reads back
  // the field that the key controls, as a float so it can be compared with the listed value.
  const struct {
    const char* key;
    size_t count;
    float (*setting)(const Placement&);
  } rows[] = {
      {"location", 33, [](const Placement& p) { return static_cast<float>(p.location_); }},
      {"affinity", 5, [](const Placement& p) { return p.affinity_; }},
      {"h_align", 3, [](const Placement& p) { return p.h_align_; }},
      {"v_align", 3, [](const Placement& p) { return p.v_align_; }},
      {"scale_reference_frame", 6,
       [](const Placement& p) { return static_cast<float>(p.scale_reference_frame_); }},
  };
  for (const auto& row : rows) {
    const std::vector<PlacementWord> words = PlacementWords(row.key);
    EXPECT_EQ(words.size(), row.count) << row.key;
    for (const PlacementWord& word : words) {
      SCOPED_TRACE(std::string(row.key) + ": " + word.name);
      log.Clear();
      Placement p;
      // Neither 0.5 as an affinity nor 0.25 as an alignment stands in the word tables, so a word
      // that was ignored cannot match its listed value by chance.
      p.SetAffinity(0.5f);
      p.h_align_ = p.v_align_ = 0.25f;
      p.SetScaleReferenceFrame(Placement::kScaleFrameHeight);
      Json::Value properties(Json::objectValue);
      properties[row.key] = word.name;
      p.ParseProperties(properties);
      // Only this phrase is counted because accepted words may log too: landmark names warn about
      // the absent detector, and "resource" warns that it is deprecated.
      EXPECT_EQ(log.Count("not recognized"), 0);
      EXPECT_EQ(row.setting(p), word.value);
    }
  }
  const std::vector<PlacementWord> locations = PlacementWords("location");
  EXPECT_STREQ(locations.front().name, "top_left");
  EXPECT_STREQ(locations.back().name, "hand_center");
  EXPECT_TRUE(PlacementWords("scale").empty());
}

TEST(Placement, FollowsLandmarksAndLogsALossOnce) {
  TestLog log;
  KnownPoseDetector face;
  Placement p;
  p.detector_ = &face;
  p.ParseProperties(Parse(R"({"location": "left_eye", "affinity": "low"})"));
  EXPECT_EQ(p.LandmarkId(), kLeftEyeCenter);
  EXPECT_TRUE(p.IsLocationSupported());
  // SetLocation has already searched once while parsing, logged the miss and cleared
  // `target_found_`. These updates miss again but stay silent until a record is found.
  for (int i = 0; i < 3; ++i) p.Update();
  EXPECT_EQ(log.Count("Placement did not find target: 3"), 1);

  face.Publish({FaceAt(320, 240, 64)}, 640, 480);  // left eye at (288, 208)
  // With `snap_` set, the raw sample becomes the target and Update copies it whole into `current_`
  // in spite of the low affinity. Update then clears the flag, so it serves for one frame.
  p.snap_ = true;
  p.Update();
  EXPECT_FLOAT_EQ(p.current_.x, 288.0f / 640);
  EXPECT_FLOAT_EQ(p.current_.y, 208.0f / 480);
  face.Publish({FaceAt(420, 240, 64)}, 640, 480);
  // The left eye is now at 388 and the ring holds 288 and 388, so the weighted mean is (0.9 · 388
  // + 0.81 · 288) / 1.71, about 340.6. `current_` covers 5% of the way there, to about 290.6.
  p.Update();  // smoothed position, then a fraction of the way
  EXPECT_GT(p.current_.x, 288.0f / 640);
  EXPECT_LT(p.target_.x, 388.0f / 640);
  // Another landmark refills the rings: its first sample is taken as it is.
  p.ParseProperties(Parse(R"({"location": "right_eye"})"));
  // No Update is needed for this: SetLocation refreshes the target itself. The right eye lies 32
  // pixels right of the face's x, 420 + 32 = 452.
  EXPECT_FLOAT_EQ(p.target_.x, 452.0f / 640);

  StaticPoseDetector none;
  Placement lost;
  lost.detector_ = &none;
  lost.ParseProperties(Parse(R"({"location": "nose_tip"})"));
  EXPECT_FALSE(lost.IsLocationSupported());
  Placement orphan;
  log.Clear();
  orphan.ParseProperties(Parse(R"({"location": "nose_tip"})"));
  EXPECT_EQ(log.Count("No pose detector for pose location."), 1);
  // Without a detector the target falls back to (0.5, 1/6), and as this is the object's first
  // location, `current_` takes it at once.
  EXPECT_FLOAT_EQ(orphan.current_.y, 1.0f / 6);
  // Kinds that are neither a fixed point nor a landmark look for landmark
  // 15, which no detector has.
  log.Clear();
  Placement unnamed;
  unnamed.SetLocation(2);
  EXPECT_EQ(log.Count("No pose detector for pose location."), 1);
  EXPECT_FLOAT_EQ(unnamed.current_.x, 0.5f);
  Placement none_yet;
  none_yet.detector_ = &face;
  none_yet.SetLocation(Placement::kLocationNone);
  EXPECT_EQ(log.Count("Placement did not find target: 0"), 1);
}

TEST(Placement, RollTurnsTheLongWayThroughZero) {
  KnownPoseDetector face;
  Placement p;
  p.detector_ = &face;
  p.ParseProperties(Parse(R"({"location": "middle_middle", "use_pose_rotation": true,
                              "affinity": 1})"));
  face.Publish({FaceAt(320, 240, 64, 179)}, 640, 480);
  // The affinity is 1, so `current_` equals the target after each update, and what is left of the
  // smoothing comes from the roll ring. Five updates fill all its slots with 179.
  for (int i = 0; i < 5; ++i) p.Update();
  EXPECT_NEAR(p.current_.angle, 179 * M_PI / 180, 1e-5);
  face.Publish({FaceAt(320, 240, 64, -179)}, 640, 480);
  float previous = p.current_.angle, smallest = 10;
  // Rolls are averaged as plain numbers, not around the circle, so the 2 degrees from 179 to -179
  // are travelled through zero. As new samples replace old ones the mean goes to about 91.6, 12.9,
  // -57.9, -121.6 and -179 degrees; 12.9 degrees, about 0.23 radians, is the smallest.
  for (int i = 0; i < 5; ++i) {
    p.Update();
    EXPECT_LT(p.current_.angle, previous);
    previous = p.current_.angle;
    smallest = std::min(smallest, std::fabs(p.current_.angle));
  }
  EXPECT_LT(smallest, 0.6f);
  EXPECT_NEAR(p.current_.angle, -179 * M_PI / 180, 1e-5);
  // SetAngle rebuilds the matrix together with the angle, so the two must still agree after
  // smoothing.
  EXPECT_NEAR(p.current_.r10, std::sin(p.current_.angle), 1e-6);
}

TEST(PlacementKernel, TimeoutsOnTheTestClock) {
  TestClock clock;
  // A timeout of -1 keeps the placement visible for good once a face was seen, and 0 never shows
  // it, even on frames with a face. With 1000 the last face before the gap is on frame 2, at time
  // 1200: frame 11 is 900 later and still visible, frame 12 is 1000 later and hidden, until the
  // face returns on 14.
  const struct {
    int32_t timeout;
    const char* visible;  // frames 0..15: no face, faces on 1 and 2 and from 14
  } rows[] = {
      {-1, "0111111111111111"},
      {0, "0000000000000000"},
      {1000, "0111111111110011"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.timeout);
    KnownPoseDetector face;
    PlacementKernel kernel(&face);
    kernel.timeout_ = row.timeout;
    kernel.placement_.ParseProperties(Parse(R"({"location": "nose_tip",
                                                "scale_reference_frame": "face"})"));
    std::string seen;
    for (uint32_t frame = 0; frame < 16; ++frame) {
      // The clock is shared by all rows and starts again from 1000 in each; it has to be set
      // before ProcessVideo runs for the frame.
      TestClock::now = 1000 + 100 * frame;
      const bool present = frame == 1 || frame == 2 || frame >= 14;
      face.Publish(present ? std::vector<PoseRecord>{FaceAt(320, 240, 64)}
                           : std::vector<PoseRecord>{},
                   640, 480);
      kernel.ProcessVideo(frame, nullptr);
      seen += kernel.visible_ ? '1' : '0';
    }
    EXPECT_EQ(seen, row.visible);
  }
  PlacementKernel blind(nullptr);
  blind.ProcessVideo(0, nullptr);
  EXPECT_TRUE(blind.visible_);  // fixed point
  // Scaling by pose needs a face even at a fixed point, so without a detector the next call hides
  // the placement.
  blind.placement_.SetScaleReferenceFrame(Placement::kScalePose);
  blind.ProcessVideo(1, nullptr);
  EXPECT_FALSE(blind.visible_);
}

}  // namespace
}  // namespace effects
