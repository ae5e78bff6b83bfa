/*
 * Checks the face and hand effects from their catalogue names down to single pixels, with
 * detectors whose records the tests dictate. Usually a test puts records into `next`, fills a
 * frame, runs ProcessVideo and then reads kernel fields, pixels or collected notifications;
 * Publish instead hands records and a frame size to the detector without running it. Time-outs are
 * tested by moving TestClock by hand, so frame numbers and time advance independently. Logged
 * warnings are counted through TestLog.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effects/effectfactory.h"
#include "effects/face/autobcseffect.h"
#include "effects/face/blurfaceeffect.h"
#include "effects/face/cropfaceeffect.h"
#include "effects/face/facedataeffect.h"
#include "effects/face/facedetectortestkernel.h"
#include "effects/face/gesturedetectortestkernel.h"
#include "effects/face/handdetector.h"
#include "effects/face/overlayeffect.h"
#include "effects/face/skindetecteffect.h"
#include "effects/jsonaccess.h"
#include "effects/face/testing/knownposes.h"
#include "effects/filters/testing/frames.h"
#include "effects/imageresource.h"
#include "effects/resourcemanager.h"
#include "effects/testlog.h"

namespace effects {
namespace {

using known_poses::FaceAt;
using known_poses::KnownPoseDetector;
using known_poses::TestClock;
using testing_frames::At;
using testing_frames::Bgra;
using testing_frames::Fill;
using testing_frames::FillNoise;
using testing_frames::MadeEffect;
using testing_frames::Parse;

// Collects an effect's notifications.
class Notes : public base::has_slots {
 public:
  // Notes hears nothing sent before it is constructed, so it has to be created ahead of the Init
  // or Modify call whose message a test wants to see.
  explicit Notes(Effect* effect) { effect->SignalNotification.connect(this, &Notes::On); }
  void On(const Json::Value& note) { notes.push_back(note); }
  std::vector<Json::Value> notes;
};

// Sizes are in pixels, as the hand report expects to divide them by the frame size. The angles are
// not set, which lets a test check that they stay out of the report.
PoseRecord HandAt(float x, float y, int w, int h, const char* type) {
  PoseRecord hand;
  hand.kind = kPoseKindHand;
  hand.landmarks[kHandCenter] = {x, y};
  hand.confidence = 0.5;
  hand.properties["hand_width"] = w;
  hand.properties["hand_height"] = h;
  hand.properties["hand_scale"] = 1.5;
  hand.properties["hand_type"] = type;
  return hand;
}

// A hand detector that publishes the records a test gives it, and whose
// answer to HasHand the test sets.
class KnownHands : public HandDetector {
 public:
  // Calls the general PoseDetector step and bypasses HandDetector's own detection. The records are
  // assigned after that call, so what a test put into `next` is what remains for the effect to
  // read.
  void Detect(int32_t frame_number, EffectImage* image) override {
    PoseDetector::Detect(frame_number, image);
    records_ = next;
  }
  // Independent of `next`, so that a test can make this answer and the records disagree.
  bool HasHand() const override { return has_hand; }
  std::vector<PoseRecord> next;
  bool has_hand = true;
};

// The eight face names must give no effect until the factory has a face detector, while the static
// and hand names work from the start with the factory's own detectors.
TEST(FaceEffectFactory, NamesAndTheirDetectors) {
  TestLog log;
  CommonEffectFactory factory;
  const std::vector<std::string> face_names = {"overlay",   "face_overlay", "face_data",
                                               "detect_face_test", "crop_face", "blur_face",
                                               "skin_detect", "auto_bcs"};
  for (const std::string& name : face_names) EXPECT_EQ(factory.CreateEffect(name), nullptr) << name;
  MadeEffect fixed(&factory, "static_overlay", "{}");
  ASSERT_NE(fixed.get(), nullptr);
  auto* overlay = dynamic_cast<OverlayEffect*>(fixed.get());
  ASSERT_NE(overlay, nullptr);
  // Comparing the detector pointers proves which source the creator chose; the effect type alone
  // would be the same for both overlays.
  EXPECT_EQ(overlay->detector_kernel()->detector_, factory.static_pose_detector());
  MadeEffect hand(&factory, "hand_overlay", "{}");
  ASSERT_NE(dynamic_cast<OverlayEffect*>(hand.get()), nullptr);
  EXPECT_EQ(static_cast<OverlayEffect*>(hand.get())->detector_kernel()->detector_,
            factory.hand_pose_detector());
  for (const char* name : {"hand_data", "detect_hand_test"}) {
    EXPECT_NE(MadeEffect(&factory, name, "{}").get(), nullptr) << name;
  }

  KnownPoseDetector detector;
  // Set after the names were registered and refused once, so creation has to look at the factory's
  // present detector.
  factory.SetFaceDetector(&detector);
  for (const std::string& name : face_names) {
    SCOPED_TRACE(name);
    MadeEffect effect(&factory, name, "{}");
    ASSERT_NE(effect.get(), nullptr);
    EffectImage frame;
    FillNoise(&frame, 64, 48, 7);
    effect->ProcessVideo(0, &frame);
    const std::vector<EffectKernel*>& kernels = effect->kernels();
    EXPECT_NE(kernels[0]->GetId().find("com.vantor.effects.kernels."), std::string::npos);
  }
  // A lower bound, because the two overlay names may keep their detector kernel switched off; the
  // other six of the eight names each run the detector on their one frame.
  EXPECT_GE(detector.runs, 6);
  EXPECT_NE(dynamic_cast<OverlayEffect*>(MadeEffect(&factory, "face_overlay", "{}").get()),
            nullptr);
}

// The order is part of the behaviour: within a frame the placement reads the detector's result,
// the frame handler reads the placement, and the image kernel uses the parameters that the handler
// has just written. A kernel moved ahead of its source would work with the values of the frame
// before.
TEST(FaceEffectChains, KernelIdsInOrder) {
  KnownPoseDetector detector;
  const struct {
    Effect* effect;
    std::vector<std::string> ids;
  } rows[] = {
      {new OverlayEffect(&detector), {"posedetector", "placement", "overlay"}},
      {new CropFaceEffect(&detector), {"posedetector", "placement", "onvideoframe", "crop", "resize"}},
      {new BlurFaceEffect(&detector), {"posedetector", "placement", "onvideoframe", "blur"}},
      {new SkinDetectEffect(&detector), {"posedetector", "placement", "onvideoframe", "skin"}},
      {new AutoBCSEffect(&detector),
       {"onvideoframe", "posedetector", "simplebcs", "computefacebrightness", "onvideoframe"}},
      {new FaceDataEffect(&detector), {"posedetector"}},
      {new FaceDetectorTestEffect(&detector), {"facedetectortest"}},
      {new HandDetectorTestEffect(&detector), {"gesturedetectortest"}},
  };
  for (const auto& row : rows) {
    std::vector<std::string> ids;
    for (EffectKernel* kernel : row.effect->kernels()) {
      ids.push_back(kernel->GetId().substr(std::string(kKernelIdPrefix).size()));
    }
    // An EXPECT lets the loop go on after a mismatch, so the delete below still frees this effect
    // and those of the remaining rows.
    EXPECT_EQ(ids, row.ids);
    delete row.effect;
  }
}

// Gives the overlay tests a resource manager that holds one 10 × 10 opaque red item under the key
// "glasses". The manager belongs to the fixture and so outlives the effects that a test body makes
// with it.
class OverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* resource = new ImageResource("glasses");
    Fill(resource->GetImage(), 10, 10, [](int, int) { return Bgra{0, 0, 200, 255}; });
    resource->GetImage()->set_alpha_state(ALPHA_STRAIGHT);
    ASSERT_TRUE(manager_.AddResource(resource));
  }
  // The manager is set before Init because the properties may already name a resource to look up
  // there. Enabling comes last, when the placement has its settings.
  std::unique_ptr<OverlayEffect> Make(PoseDetector* detector, const std::string& properties) {
    auto effect = std::make_unique<OverlayEffect>(detector);
    effect->SetResourceManager(&manager_);
    effect->Init(Parse(properties));
    effect->SetEnabled(true);
    return effect;
  }
  // The background is opaque black, so a red reading is the overlay's contribution alone.
  void Frame(EffectImage* frame) {
    Fill(frame, 60, 60, [](int, int) { return Bgra{0, 0, 0, 255}; });
    frame->set_alpha_state(ALPHA_STRAIGHT);
  }
  ResourceManager manager_;
};

TEST_F(OverlayTest, StaticOverlayIsDrawnHalfTransparentWithoutADetector) {
  TestLog log;
  StaticPoseDetector fixed;
  auto effect = Make(&fixed, R"({"resource": {"key": "glasses"}, "location": "bottom_right",
                                 "opacity": 0.5})");
  EXPECT_EQ(effect->resource_key(), "glasses");
  EffectImage frame;
  Frame(&frame);
  effect->ProcessVideo(0, &frame);
  EXPECT_FALSE(effect->detector_kernel()->enabled_);
  EXPECT_EQ(fixed.width(), 0);  // never ran
  // Red 200 at opacity 0.5 over black gives 100. The 10-pixel item is centred near (50, 50), so
  // column 45 is its first and column 44 must stay black.
  EXPECT_NEAR(At(frame, 50, 50)[2], 100, 2);
  EXPECT_NEAR(At(frame, 45, 54)[2], 100, 2);
  EXPECT_EQ(At(frame, 44, 50)[2], 0);
  // Opacity is held between 0 and 1, infinities included, and a negative time-out is stored as -1.
  effect->Modify(Parse(R"({"opacity": 3, "timeout": -50})"));
  EXPECT_EQ(effect->overlay_kernel()->opacity_, 1.0f);
  EXPECT_EQ(effect->placement_kernel()->timeout_, -1);
  effect->Modify(Parse(R"({"opacity": -1})"));
  EXPECT_EQ(effect->overlay_kernel()->opacity_, 0.0f);
  effect->Modify(Parse(R"({"opacity": "inf"})"));
  EXPECT_EQ(effect->overlay_kernel()->opacity_, 1.0f);
  effect->Modify(Parse(R"({"opacity": "-inf"})"));
  EXPECT_EQ(effect->overlay_kernel()->opacity_, 0.0f);

  // The placeholder detector has no nose tip to offer. Three frames are run so that a warning
  // repeated for each frame would show up as a count of 3.
  auto lost = Make(&fixed, R"({"location": "nose_tip"})");
  for (uint32_t f = 0; f < 3; ++f) lost->ProcessVideo(f, &frame);
  EXPECT_EQ(log.Count("Placement did not find target: 15"), 1);
  EXPECT_EQ(log.Count("Manager does not have requested resource: "), 1);  // logged once
}

TEST_F(OverlayTest, FaceOverlayHidesAfterTheTimeoutAndReportsEachChangeOnce) {
  TestClock clock;
  KnownPoseDetector face;
  auto effect = Make(&face, R"({"location": "nose_tip", "scale_reference_frame": "face",
                                "timeout": 500})");
  Notes notes(effect.get());
  EXPECT_TRUE(effect->detector_kernel()->enabled_);
  std::string shown;
  for (uint32_t f = 0; f < 40; ++f) {
    // Frames are 33 ms apart: frame 24 comes 495 ms after the last sighting on frame 9 and still
    // shows the item, and the next frame is past the 500 ms limit.
    TestClock::now = 5000 + 33 * f;
    face.next = (f < 10 || f >= 30) ? std::vector<PoseRecord>{FaceAt(30, 30, 64)}
                                     : std::vector<PoseRecord>{};
    EffectImage frame;
    Frame(&frame);
    effect->ProcessVideo(f, &frame);
    shown += effect->overlay_kernel()->render_ ? '1' : '0';
  }
  // Last seen on frame 9; 500 ms later is frame 25 (528 ms).
  EXPECT_EQ(shown, std::string(25, '1') + std::string(5, '0') + std::string(10, '1'));
  // The first 25 visible frames give no note; there is one for hiding on frame 25 and one for the
  // return on frame 30.
  ASSERT_EQ(notes.notes.size(), 2u);
  EXPECT_FALSE(notes.notes[0]["overlay_visibility_changed"]["visible"].asBool());
  EXPECT_TRUE(notes.notes[1]["overlay_visibility_changed"]["visible"].asBool());

  // A corner of the frame, scaled by the frame's width, depends on no face, so the item is visible
  // with no records and the detector kernel is off.
  auto wide = Make(&face, R"({"scale_reference_frame": "frame_width", "location": "top_left"})");
  face.next.clear();
  EffectImage frame;
  Frame(&frame);
  wide->ProcessVideo(0, &frame);
  EXPECT_TRUE(wide->placement_kernel()->visible_);
  EXPECT_FALSE(wide->detector_kernel()->enabled_);
}

// An eye overlay switched on takes its first frame as it is; the frames
// after it average the positions seen since (0.9 for the newest, 0.81, ...),
// and the item's corner lands on the whole pixel below its position.
TEST_F(OverlayTest, EyeOverlayAveragesTheFramesSinceSwitchedOnOnWholePixels) {
  KnownPoseDetector face;
  auto effect = Make(&face, R"({"resource": {"key": "glasses"}, "location": "left_eye",
                                "affinity": "immediate"})");
  // The second position has a fraction, so the test can tell a corner taken to the whole pixel
  // below from one that is rounded to the nearest.
  const float eye_x[] = {20.0f, 31.21f};
  int first_red[2] = {-1, -1};
  for (uint32_t f = 0; f < 2; ++f) {
    FacePoseRecord eye;
    eye.landmarks[kLeftEyeCenter] = {eye_x[f], 30.0f};
    face.next = {eye};
    EffectImage frame;
    Frame(&frame);
    effect->ProcessVideo(f, &frame);
    // Scanning from right to left makes the last hit the leftmost red column, which is the one
    // kept.
    for (int x = 59; x >= 0; --x) {
      if (At(frame, x, 30)[2] > 100) first_red[f] = x;
    }
    // The eye is at y = 30 and the item is 10 pixels high, so its top row is 25 and row 24 stays
    // black.
    EXPECT_GT(At(frame, first_red[f], 25)[2], 100);
    EXPECT_EQ(At(frame, first_red[f], 24)[2], 0);
  }
  EXPECT_EQ(first_red[0], 15);  // the 10 pixels' middle on 20
  // (0.9 x 31.21 + 0.81 x 20) / 1.71 = 25.9: the corner 20.9 is drawn from
  // column 20 (rings filled with the first frame would give 22.4, so 17).
  EXPECT_EQ(first_red[1], 20);
}

// Covers the output size, refused scales, the crop box before, during and after a sighting, and
// the shift of a box that would leave the frame.
TEST(CropFace, FollowsTheFaceThenFallsBackToTheWholeFrame) {
  TestClock clock;
  KnownPoseDetector face;
  CropFaceEffect effect(&face);
  // The output sides are stored as given; a size past the picture cap
  // leaves the frame as it was.
  effect.Init(Parse(R"({"affinity": 1, "width": 5000})"));
  EXPECT_EQ(effect.resize_kernel()->width_, 5000);
  const struct {
    const char* properties;
    int width, height;
  } sides[] = {
      {R"({"width": 4800, "height": 2700})", 4800, 2700},
      {R"({"width": 10000, "height": 10000})", 64, 36},
      {R"({"width": 2147483647, "height": 2147483647})", 64, 36},
  };
  for (const auto& row : sides) {
    SCOPED_TRACE(row.properties);
    // A new effect for each row, so no size carries over from the row before.
    CropFaceEffect sized(&face);
    sized.Init(Parse(row.properties));
    sized.SetEnabled(true);
    EffectImage frame;
    FillNoise(&frame, 64, 36, 9);
    sized.ProcessVideo(0, &frame);
    EXPECT_EQ(frame.width(), row.width);
    EXPECT_EQ(frame.height(), row.height);
  }
  // A NaN scale is refused, and so is 1e300 below, which is finite as a double but infinite as a
  // float; the scale of 4.0 stays. The width goes back to 160 for the frames that follow.
  effect.Modify(Parse(R"({"width": 160, "scale": "nan"})"));
  EXPECT_EQ(effect.placement_kernel()->placement_.scale_, 4.0f);
  effect.Modify(Parse(R"({"scale": 1e300})"));
  EXPECT_EQ(effect.placement_kernel()->placement_.scale_, 4.0f);
  effect.SetEnabled(true);
  const struct {
    float nose_x;
    bool present;
    float left, top, side;
  } rows[] = {
      {-1, false, 0, 0, 1},          // no face yet
      {640, true, 0.3f, 0.3f, 0.4f},  // 512 × 288 around (640, 360)
      {640, false, 0.3f, 0.3f, 0.4f},  // within the time-out
  };
  uint32_t frame_number = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.nose_x);
    // The clock reads 1000, 1100 and 1200 ms for the three rows, so the third frame comes 100 ms
    // after the face was last seen, well within the default 1000 ms.
    TestClock::now = 1000 + 100 * frame_number;
    face.next = row.present ? std::vector<PoseRecord>{FaceAt(row.nose_x, 360, 64)}
                            : std::vector<PoseRecord>{};
    EffectImage frame;
    FillNoise(&frame, 1280, 720, frame_number);
    effect.ProcessVideo(frame_number++, &frame);
    // The 512 × 288 box around (640, 360) starts at pixel (384, 216), which is 384 / 1280 = 216 /
    // 720 = 0.3. Its sides are 512 / 1280 = 288 / 720 = 0.4.
    EXPECT_NEAR(effect.crop_kernel()->left_, row.left, 1e-5);
    EXPECT_NEAR(effect.crop_kernel()->top_, row.top, 1e-5);
    EXPECT_NEAR(effect.crop_kernel()->width_, row.side, 1e-5);
    EXPECT_NEAR(effect.crop_kernel()->height_, row.side, 1e-5);
    EXPECT_EQ(frame.width(), 160);
    EXPECT_EQ(frame.height(), 90);
  }
  // This moves the clock from 1200 to 2200 ms, 1100 ms after the sighting at 1100 ms, so the crop
  // falls back to the whole frame.
  TestClock::now += 1000;
  EffectImage frame;
  FillNoise(&frame, 1280, 720, 1);
  effect.ProcessVideo(frame_number, &frame);
  EXPECT_EQ(effect.crop_kernel()->width_, 1.0f);
  EXPECT_EQ(effect.Params()["timeout"]["off"].asInt(), -1);

  CropFaceEffect edge(&face);  // a face near the left edge: the box moves right
  edge.Init(Json::Value());
  edge.SetEnabled(true);
  // Around x = 100 the 512-pixel box would reach from -156 to 356, or -0.121875 to 0.278125 of the
  // width. Shifting it by 0.121875 gives 0 to 0.4: the full side is kept, where clamping alone
  // would have narrowed it.
  face.next = {FaceAt(100, 360, 64)};
  FillNoise(&frame, 1280, 720, 1);
  edge.ProcessVideo(0, &frame);
  EXPECT_EQ(edge.crop_kernel()->left_, 0.0f);
  EXPECT_NEAR(edge.crop_kernel()->width_, 0.4f, 1e-5);
}

TEST(BlurFace, BlursTheBoxOnlyAndTheWholeFrameWithoutAFace) {
  TestLog log;
  TestClock clock;
  KnownPoseDetector face;
  BlurFaceEffect effect(&face);
  // An even window is raised to the next odd size, 32 to 33, and an aspect ratio under 0.001 is
  // refused, so the default of 0.7 stays. Both cases log a warning.
  effect.Init(Parse(R"({"window_size": 32, "aspect_ratio": 0.0005})"));
  EXPECT_EQ(effect.blur_kernel()->window_size(), 33);
  EXPECT_EQ(log.Count("Window size should be odd."), 1);
  EXPECT_EQ(log.Count("Blur face aspect ratio too small."), 1);
  EXPECT_EQ(effect.aspect_ratio(), 0.7f);
  // 320 / 0.7 is 457.14, and the fraction is cut off.
  EXPECT_EQ(FaceBoxPictureHeight(0.7f), 457);
  EXPECT_EQ(FaceBoxPictureHeight(1.0f), 320);
  // Even as well, so 0 becomes 1, the smallest odd window.
  effect.Modify(Parse(R"({"window_size": 0})"));
  EXPECT_EQ(effect.blur_kernel()->window_size(), 1);
  effect.Modify(Parse(R"({"window_size": 35})"));
  EXPECT_EQ(effect.blur_kernel()->window_size(), 35);
  effect.SetEnabled(true);

  EffectImage frame, original;
  FillNoise(&frame, 320, 240, 3);
  // ProcessVideo changes the frame in place, so the comparison needs a copy taken beforehand.
  original.CopyFrom(&frame);
  effect.ProcessVideo(0, &frame);  // no face: the whole frame
  EXPECT_EQ(effect.blur_kernel()->width_, 1.0f);
  EXPECT_NE(At(frame, 2, 2), At(original, 2, 2));

  face.next = {FaceAt(160, 120, 32)};  // scale 0.05 · 6: a 96 × 137 box
  // The same size and seed as before reproduce the noise that `original` holds, so the copy still
  // serves for the second frame.
  FillNoise(&frame, 320, 240, 3);
  effect.ProcessVideo(1, &frame);
  EXPECT_NEAR(effect.blur_kernel()->width_ * 320, 96, 1e-3);
  EXPECT_NEAR(effect.blur_kernel()->height_ * 240, 457 * 0.3f, 1e-3);
  // The box spans about columns 112 to 208 and rows 51 to 189, so both corner pixels lie outside
  // it and the centre pixel inside.
  EXPECT_EQ(At(frame, 5, 5), At(original, 5, 5));
  EXPECT_EQ(At(frame, 300, 230), At(original, 300, 230));
  EXPECT_NE(At(frame, 160, 120), At(original, 160, 120));
}

// The rows with red 56 and red 55 differ in nothing else and pin down the lower limit for red.
TEST(SkinDetect, TheColourRule) {
  const struct {
    uint8_t r, g, b;
    bool skin;
  } rows[] = {{255, 255, 255, false}, {0, 0, 0, false}, {200, 120, 80, true},
              {56, 30, 20, true},     {55, 30, 20, false}, {100, 100, 100, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << int(row.r) << "," << int(row.g) << "," << int(row.b));
    // The arguments go in B, G, R order, while the table lists R, G, B.
    EXPECT_EQ(IsSkin(row.b, row.g, row.r), row.skin);
  }
}

TEST(SkinDetect, MasksTheFaceBoxOrTheWholeFrame) {
  TestLog log;
  KnownPoseDetector face;
  SkinDetectEffect effect(&face);
  effect.Init(Parse(R"({"aspect_ratio": 0, "window_size": 8, "scale": 3})"));
  EXPECT_EQ(log.Count("Skin detect face aspect ratio too small."), 1);
  EXPECT_EQ(effect.skin_kernel()->window_size_, 9);
  EXPECT_EQ(effect.scale(), 3.0f);
  effect.SetEnabled(true);
  // A chequerboard: pixels with an odd x + y have the skin colour from the table above, the others
  // are white. The alpha of 128 differs from both results of the mask, 0 and 255, so an untouched
  // pixel can be recognised.
  auto rule = [](int x, int y) {
    return (x + y) % 2 ? Bgra{80, 120, 200, 128} : Bgra{255, 255, 255, 128};
  };
  EffectImage frame;
  Fill(&frame, 40, 40, rule);
  frame.set_alpha_state(ALPHA_PREMULTIPLIED);
  effect.ProcessVideo(0, &frame);  // no face: every pixel, edges included
  EXPECT_EQ(frame.alpha_state(), ALPHA_STRAIGHT);
  // A pixel that is not skin is cleared to four zero bytes, while a skin pixel, such as (39, 38)
  // with its odd sum, becomes opaque.
  EXPECT_EQ(At(frame, 0, 0), (Bgra{0, 0, 0, 0}));
  EXPECT_EQ(At(frame, 39, 38)[3], 255);

  face.next = {FaceAt(20, 20, 64)};  // scale 0.1 · 3: a 96 × 137 box, covers the frame
  effect.Modify(Parse(R"({"scale": 0.3})"));  // 9.6 × 13.7 around (20, 20)
  Fill(&frame, 40, 40, rule);
  frame.set_alpha_state(ALPHA_STRAIGHT);
  effect.ProcessVideo(1, &frame);
  EXPECT_EQ(At(frame, 20, 20), (Bgra{0, 0, 0, 0}));
  EXPECT_EQ(At(frame, 0, 0), (Bgra{255, 255, 255, 128}));  // outside the box
  // With the full frame asked for, the corner pixel outside the face box is masked too, although
  // the face is still there.
  effect.Modify(Parse(R"({"full_frame": true})"));
  Fill(&frame, 40, 40, rule);
  effect.ProcessVideo(2, &frame);
  EXPECT_EQ(At(frame, 0, 0), (Bgra{0, 0, 0, 0}));
}

// Follows the control loop over many frames: a dark face has to push the brightness up, the upper
// bound has to stop it, and a lost face has to leave it alone.
TEST(AutoBcs, MeasuresEveryThirtiethFrameAndSteersWithinTheBounds) {
  KnownPoseDetector face;
  AutoBCSEffect effect(&face);
  effect.Init(Parse(R"({"target_brightness": 300, "brightness": 2, "max_auto_brightness": "inf"})"));
  // Settings out of range are clamped and not refused: 300 becomes 255, a brightness of 2 becomes
  // 1, and further down -4 becomes 0.
  EXPECT_EQ(effect.target_brightness(), 255);
  EXPECT_EQ(effect.bcs_kernel()->brightness_, 1.0f);
  EXPECT_EQ(effect.max_auto_brightness(), 1.0f);  // clamped like any number
  effect.Modify(Parse(R"({"max_auto_brightness": 0.6})"));
  effect.Modify(Parse(R"({"target_brightness": -4})"));
  EXPECT_EQ(effect.target_brightness(), 0);
  effect.Modify(Parse(R"({"target_brightness": 127, "brightness": 0, "contrast": 0,
                          "saturation": 0})"));
  effect.SetEnabled(true);
  face.next = {FaceAt(32, 24, 8)};
  EffectImage frame;
  for (uint32_t f = 0; f < 90; ++f) {
    // The frame is filled anew on each pass because the effect brightens it in place; otherwise
    // the corrections of successive frames would add up in the picture.
    Fill(&frame, 64, 48, [](int, int) { return Bgra{30, 30, 30, 255}; });
    effect.ProcessVideo(f, &frame);
    // Detection on frame 0 has to last through frame 29. Over 90 frames the detector then runs on
    // frames 0, 30 and 60, which makes the 3 runs expected below.
    if (f == 0 || f == 29) {
      EXPECT_EQ(face.runs, 1);
    }
  }
  EXPECT_EQ(face.runs, 3);
  EXPECT_TRUE(effect.brightness_kernel()->has_measurement_);
  // The grey of 30 is below the target of 127 even after the correction so far, so the brightness
  // must still be rising at this point.
  EXPECT_LT(effect.brightness_kernel()->face_brightness_, 127.0f);
  const float rising = effect.bcs_kernel()->brightness_;
  EXPECT_GT(rising, 0.2f);
  // 510 more frames give the slow steering enough time to reach the limit of 0.6, and the exact
  // comparison shows that it does not pass it.
  for (uint32_t f = 90; f < 600; ++f) {
    Fill(&frame, 64, 48, [](int, int) { return Bgra{30, 30, 30, 255}; });
    effect.ProcessVideo(f, &frame);
  }
  EXPECT_EQ(effect.bcs_kernel()->brightness_, 0.6f);  // stops at the bound
  face.next.clear();  // the face leaves: no measurement, no movement
  effect.Modify(Parse(R"({"brightness": 0.1})"));
  // Frame 600 is a multiple of 30, so the detector runs at once and the old sighting is gone
  // before it can steer the new setting. The frame needs no refill, since nothing is measured.
  for (uint32_t f = 600; f < 660; ++f) effect.ProcessVideo(f, &frame);
  EXPECT_EQ(effect.bcs_kernel()->brightness_, 0.1f);
}

// A frame with no pixels gives no measurement, whatever the detector last
// saw. Unmended, an image emptied by Reset (its block kept) was measured
// over the pixel before its block.
TEST(AutoBcs, AnEmptyFrameIsNotMeasured) {
  KnownPoseDetector face;
  // The kernel is run on its own here, without a detector kernel ahead of it, so the record has to
  // be published directly.
  face.Publish({FaceAt(32, 24, 8)}, 64, 48);
  ComputeFaceBrightnessKernel kernel(&face);
  EffectImage frame;
  Fill(&frame, 64, 48, [](int, int) { return Bgra{30, 30, 30, 255}; });
  kernel.ProcessVideo(0, &frame);
  // A real measurement first: without it, the false at the end could also mean that the kernel had
  // not measured anything at all.
  ASSERT_TRUE(kernel.has_measurement_);
  frame.Reset();
  kernel.ProcessVideo(30, &frame);
  EXPECT_FALSE(kernel.has_measurement_);
}

TEST(FaceEffectReaders, NumbersThatAreNotFiniteAreTakenWhereTheyAreClampedOrReadAfresh) {
  TestLog log;
  KnownPoseDetector face;
  // Clamped bounds and colour settings: an infinity is clamped, a NaN
  // setting is -1 and a NaN bound bounds nothing.
  AutoBCSEffect bcs(&face);
  // The quoted words are read as numbers, which is how a value that JSON has no number for gets
  // into the properties.
  bcs.Init(Parse(R"({"max_auto_brightness": "-inf", "min_auto_brightness": "inf",
                     "brightness": "nan", "contrast": "-inf", "saturation": "inf"})"));
  EXPECT_EQ(bcs.max_auto_brightness(), -1.0f);
  EXPECT_EQ(bcs.min_auto_brightness(), 1.0f);
  EXPECT_EQ(bcs.bcs_kernel()->brightness_, -1.0f);
  EXPECT_EQ(bcs.bcs_kernel()->contrast_, -1.0f);
  EXPECT_EQ(bcs.bcs_kernel()->saturation_, 1.0f);
  bcs.Modify(Parse(R"({"max_auto_brightness": "nan"})"));
  // NaN is unequal to itself, so EXPECT_EQ could not check this one.
  EXPECT_TRUE(std::isnan(bcs.max_auto_brightness()));

  // The placement clamps the affinity; only a NaN, which no clamp places, is
  // refused. An infinite aspect ratio is 0.001 or more; minus infinity and
  // NaN are too small.
  const struct {
    const char* properties;
    float affinity;
    float aspect;
    int warnings;
  } rows[] = {
      {R"({"affinity": "inf", "aspect_ratio": "inf"})", 1.0f, INFINITY, 0},
      {R"({"affinity": "-inf", "aspect_ratio": "-inf"})", 0.0f, 0.7f, 1},
      {R"({"affinity": "nan", "aspect_ratio": "nan"})", 0.4f, 0.7f, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.properties);
    // Clearing the log makes the expected warnings count for one row alone.
    log.Clear();
    BlurFaceEffect blur(&face);
    // Sets a known affinity before the row's properties are applied, so the NaN row can be
    // recognised as refused by its unchanged 0.4.
    blur.Init(Parse(R"({"affinity": 0.4})"));
    blur.Modify(Parse(row.properties));
    EXPECT_EQ(blur.placement_kernel()->placement_.affinity_, row.affinity);
    EXPECT_EQ(blur.aspect_ratio(), row.aspect);
    EXPECT_EQ(log.Count("Blur face aspect ratio too small."), row.warnings);
    EffectImage frame;
    FillNoise(&frame, 64, 48, 5);
    blur.SetEnabled(true);
    // Runs one frame with each setting to show that even the infinite aspect ratio gets through
    // the chain; the pixels are not compared.
    blur.ProcessVideo(0, &frame);
  }
  // 320 divided by infinity is 0, so the virtual picture has no height.
  EXPECT_EQ(FaceBoxPictureHeight(INFINITY), 0);
}

// Steps through three reports: a detector that has not run, a face in a frame of known size, and a
// face in a frame without size.
TEST(FaceData, ReportsTheDetectorsRecords) {
  KnownPoseDetector face;
  FaceDataEffect effect(&face);
  Notes notes(&effect);
  effect.Init(Parse(R"({"get_face_data": false})"));
  EXPECT_TRUE(notes.notes.empty());
  // The text "true" counts as a yes here, and so does the number 1 further down. With no record
  // yet, the report consists of the frame size alone.
  effect.Modify(Parse(R"({"get_face_data": "true"})"));
  ASSERT_EQ(notes.notes.size(), 1u);
  EXPECT_EQ(notes.notes[0]["face_data"], Parse(R"({"image_width": 0, "image_height": 0})"));

  FacePoseRecord eye;
  eye.landmarks[kLeftEyeCenter] = {320, 240};
  eye.confidence = 0.75;
  // The eye at (320, 240) is in the middle of a 640 × 480 frame, hence the two fractions of 0.5
  // below.
  face.Publish({eye}, 640, 480);
  effect.Modify(Parse(R"({"get_face_data": true})"));
  // A reference into the vector, usable only until the next notification, because appending one
  // may move the elements.
  const Json::Value& report = notes.notes[1]["face_data"];
  EXPECT_EQ(report["left_eye_center"], Parse(R"({"x": 0.5, "y": 0.5})"));
  EXPECT_EQ(report["confidence"].asDouble(), 0.75);
  EXPECT_FALSE(report.isMember("pose_roll"));  // angles not valid

  // Valid angles have to appear in the report even when the fractions beside them are infinite and
  // the confidence is NaN.
  eye.angles_valid = true;
  eye.roll = 12;
  eye.confidence = std::nan("");
  face.Publish({eye}, 0, 0);  // no frame size: infinite fractions
  effect.Modify(Parse(R"({"get_face_data": 1})"));
  const Json::Value& bare = notes.notes[2]["face_data"];
  EXPECT_TRUE(std::isnan(bare["confidence"].asDouble()));
  EXPECT_EQ(bare["left_eye_center"]["x"].asDouble(), INFINITY);
  EXPECT_EQ(bare["left_eye_center"]["y"].asDouble(), INFINITY);
  EXPECT_EQ(bare["pose_roll"].asDouble(), 12.0);
  // Written as the page reads them: 1e+9999 and null.
  EXPECT_NE(JsonToCompactText(bare).find(R"("left_eye_center":{"x":1e+9999,"y":1e+9999})"),
            std::string::npos);
  EXPECT_NE(JsonToCompactText(bare).find(R"("confidence":null)"), std::string::npos);
}

TEST(HandData, ReportsEveryHandOrNull) {
  KnownPoseDetector hands;
  HandDataEffect effect(&hands);
  Notes notes(&effect);
  // A face record is no hand and must be skipped, which leaves the message null and not an empty
  // list.
  hands.Publish({FaceAt(1, 1, 1)}, 640, 480);
  effect.Init(Parse(R"({"get_hand_data": true})"));
  ASSERT_EQ(notes.notes.size(), 1u);
  EXPECT_TRUE(notes.notes[0]["hand_data"].isNull());
  hands.Publish({HandAt(320, 120, 100, 150, "left"), HandAt(64, 48, 10, 10, "right")}, 640, 480);
  effect.Modify(Parse(R"({"get_hand_data": true})"));
  const Json::Value& list = notes.notes[1]["hand_data"]["hands"];
  ASSERT_EQ(list.size(), 2u);
  // 100 / 640 is 0.15625. The comparison allows for float rounding because the effect multiplies
  // by an inverse, and 1 / 480 has no exact binary form.
  EXPECT_FLOAT_EQ(list[0]["hand_width"].asFloat(), 0.15625f);
  EXPECT_FLOAT_EQ(list[0]["hand_height"].asFloat(), 0.3125f);  // 150 · (1 / 480) in float
  // The centre (320, 120) of the first hand is 320 / 640 = 0.5 across and 120 / 480 = 0.25 down.
  EXPECT_EQ(list[0]["hand_center"], Parse(R"({"x": 0.5, "y": 0.25})"));
  EXPECT_EQ(list[1]["hand_type"].asString(), "right");
  EXPECT_EQ(list[1]["hand_scale"].asDouble(), 1.5);
  EXPECT_FALSE(list[1].isMember("pose_tilt"));
}

TEST(DetectorTestEffects, MarkersAreClippedElevenPixelSquares) {
  TestLog log;
  KnownPoseDetector face;
  FaceDetectorTestEffect effect(&face);
  effect.Init(Parse(R"({"anything": 1})"));
  effect.SetEnabled(true);
  FacePoseRecord corner;
  // Adding a half and cutting off gives the centre (2, 4), so the square covers columns -3 to 7
  // and rows -1 to 9 before the frame's edge clips it.
  corner.landmarks[kLeftEyeCenter] = {2.4f, 3.6f};
  face.next = {corner};  // angles not valid: no markers
  EffectImage frame;
  Fill(&frame, 20, 20, [](int, int) { return Bgra{9, 9, 9, 255}; });
  effect.ProcessVideo(0, &frame);
  EXPECT_EQ(At(frame, 2, 3), (Bgra{9, 9, 9, 255}));
  // The first pass left the frame unmarked, so it can be used again without a refill.
  face.next[0].angles_valid = true;
  effect.ProcessVideo(1, &frame);
  std::string columns, rows;
  // Twelve positions reach past the end of the square in both directions, so the strings show its
  // far edges as well as the clipping at 0.
  for (int i = 0; i < 12; ++i) {
    columns += At(frame, i, 0) == Bgra{0, 255, 0, 255} ? '1' : '0';
    rows += At(frame, 0, i) == Bgra{0, 255, 0, 255} ? '1' : '0';
  }
  EXPECT_EQ(columns, "111111110000");  // columns 0-7
  EXPECT_EQ(rows, "111111111100");     // rows 0-9

  KnownHands hand_detector;
  HandDetectorTestEffect hands(&hand_detector);
  hands.Init(Json::Value());
  hands.SetEnabled(true);
  hand_detector.next = {HandAt(5, 5, 1, 1, "left"), HandAt(15, 15, 1, 1, "right")};
  Fill(&frame, 20, 20, [](int, int) { return Bgra{9, 9, 9, 255}; });
  hands.ProcessVideo(2, &frame);
  EXPECT_EQ(At(frame, 5, 5), (Bgra{0, 0, 255, 255}));
  EXPECT_EQ(At(frame, 15, 15), (Bgra{0, 0, 255, 255}));
  // The squares cover 0 to 10 and 10 to 19 in both directions; (15, 2) shares its column with one
  // and its row with the other but lies in neither.
  EXPECT_EQ(At(frame, 15, 2), (Bgra{9, 9, 9, 255}));
  // The hand detector's own answer decides, not the records alone.
  hand_detector.has_hand = false;
  // The red squares of the pass before have to be wiped, or the check below would find them and
  // not the result of this pass.
  Fill(&frame, 20, 20, [](int, int) { return Bgra{9, 9, 9, 255}; });
  hands.ProcessVideo(3, &frame);
  EXPECT_EQ(At(frame, 5, 5), (Bgra{9, 9, 9, 255}));
  // A detector that is no hand detector leaves the kernel without one.
  HandDetectorTestEffect not_hands(&face);
  EXPECT_EQ(log.Count("NULL hand detector pointer."), 1);

  // The missing detector is logged twice, once by the constructor and once by the frame that is
  // passed in.
  FaceDetectorTestKernel none(nullptr);
  none.ProcessVideo(0, &frame);
  EXPECT_EQ(log.Count("NULL face detector pointer."), 2);
  // This kernel has a detector, so the message can come from nothing but the missing image.
  GestureDetectorTestKernel no_image(&hand_detector);
  no_image.ProcessVideo(0, nullptr);
  EXPECT_EQ(log.Count("NULL image pointer."), 1);
}

}  // namespace
}  // namespace effects
