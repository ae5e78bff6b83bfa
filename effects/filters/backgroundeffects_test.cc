// The overlay and background replacement effects over their kernel chains.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "base/helpers.h"
#include "effects/audioresource.h"
#include "effects/filters/backgroundoverlaykernel.h"
#include "effects/filters/backgroundreplacementeffect.h"
#include "effects/filters/testing/frames.h"
#include "effects/imageresource.h"
#include "effects/resourcemanager.h"
#include "effects/testlog.h"

namespace effects {
namespace {

using testing_frames::At;
using testing_frames::Bgra;
using testing_frames::Fill;
using testing_frames::Parse;

// Registers a filled picture under the key. A second call with a key already in use must succeed
// as well, since the reload test replaces "bg" that way. A failing ASSERT_TRUE leaves only this
// helper, so the calling test carries on after it.
void AddImage(ResourceManager* manager, const std::string& key, int w, int h,
              const std::function<Bgra(int, int)>& rule) {
  // Handed over as a raw pointer and not deleted here.
  auto* resource = new ImageResource(key);
  Fill(resource->GetImage(), w, h, rule);
  // Resources carry straight alpha while the tests mark most frames as premultiplied. The rules
  // use only alpha 0 with black or alpha 255, where both forms have the same bytes, so expected
  // pixels can be compared exactly.
  resource->GetImage()->set_alpha_state(ALPHA_STRAIGHT);
  ASSERT_TRUE(manager->AddResource(resource));
}

// Snapshots are compared with images after more processing, so the copy must not follow later
// changes to its source.
std::unique_ptr<EffectImage> Copy(const EffectImage& image) {
  auto copy = std::make_unique<EffectImage>();
  copy->CopyFrom(&image);
  return copy;
}

// The largest difference of two same-sized images' bytes; 256 for other sizes.
int MaxDifference(const EffectImage& a, const EffectImage& b) {
  // One more than two bytes can differ by, so a wrong size fails every limit the tests set, 0 as
  // well as 1.
  if (a.width() != b.width() || a.height() != b.height()) return 256;
  int most = 0;
  // The cast comes first so that the product is computed as size_t. The loop takes rows to be
  // packed at 4 bytes a pixel, and alpha is compared like the colours.
  for (size_t i = 0; i < size_t(a.width()) * a.height() * 4; ++i) {
    most = std::max(most, std::abs(int(a.data()[i]) - int(b.data()[i])));
  }
  return most;
}

// Opaque pixels of the frame cover the background; transparent ones show it.
Bgra FrameRule(int x, int y) {
  // Columns 0 and 1 are transparent; at x = 3, y = 1 the pixel is {30, 21, 90, 255}. Within the 6
  // x 4 frames used here no value passes 255, so the casts lose nothing.
  return x < 2 ? Bgra{0, 0, 0, 0} : Bgra{uint8_t(10 * x), uint8_t(20 + y), 90, 255};
}
// Different at each position of a 6 x 4 image (x * 30 reaches 150, y * 40 reaches 120), so a
// shifted or flipped layer shows up.
Bgra BackgroundRule(int x, int y) { return Bgra{200, uint8_t(x * 30), uint8_t(y * 40), 255}; }
// Even columns are opaque. Together with FrameRule, columns 0 to 3 meet all four pairings: only
// the foreground opaque, neither, both, only the frame.
Bgra ForegroundRule(int x, int /*y*/) {
  return x % 2 == 0 ? Bgra{5, 6, 7, 255} : Bgra{0, 0, 0, 0};
}

// Fixture with two 6 x 4 images, "bg" and "fg", and one resource that is not an image, "sound".
// Tests either drive effect_ or build their own effects over the same manager.
class Overlay : public ::testing::Test {
 protected:
  void SetUp() override {
    effect_.SetResourceManager(&manager_);
    AddImage(&manager_, "bg", 6, 4, BackgroundRule);
    AddImage(&manager_, "fg", 6, 4, ForegroundRule);
    auto* audio = new AudioResource("sound");
    ASSERT_TRUE(manager_.AddResource(audio));
  }
  // Configures effect_, then sends one fresh 6 x 4 frame through it as frame 0. The frame is
  // processed in place, so the caller reads the result from the same image.
  void Run(const std::string& properties, EffectImage* frame) {
    effect_.Init(Parse(properties));
    effect_.SetEnabled(true);
    Fill(frame, 6, 4, FrameRule);
    frame->set_alpha_state(ALPHA_PREMULTIPLIED);
    effect_.ProcessVideo(0, frame);
  }

  // Declared before effect_ and therefore destroyed after it, so the effect's manager pointer
  // stays valid for the effect's whole life.
  ResourceManager manager_;
  BackgroundOverlayEffect effect_;
};

// Each row of the table is one property set, checked at each pixel. A "resource" lies under the
// frame when it is alone, but takes the frame's place once a "foreground_resource" is given.
TEST_F(Overlay, LayersChooseBetweenFrameAndImages) {
  struct Case {
    const char* properties;
    // Expected pixel from the frame pixel f, background b, foreground g.
    std::function<Bgra(Bgra f, Bgra b, Bgra g)> expect;
  };
  // With both "bg" and a foreground, pixel (3, 1) must be {200, 90, 40, 255} although the frame is
  // opaque there. "resource" wins over "background_resource" when both are set. Any layer makes
  // the result opaque, even black where both layers are transparent; with "{}" the frame keeps its
  // alpha of 0.
  const Case cases[] = {
      {"{}", [](Bgra f, Bgra, Bgra) { return f; }},
      {R"({"resource": {"key": "bg"}})",
       [](Bgra f, Bgra b, Bgra) { return f[3] == 255 ? f : Bgra{b[0], b[1], b[2], 255}; }},
      {R"({"background_resource": {"key": "bg"}})",
       [](Bgra f, Bgra b, Bgra) { return f[3] == 255 ? f : Bgra{b[0], b[1], b[2], 255}; }},
      {R"({"resource": {"key": "bg"}, "background_resource": {"key": "fg"}})",
       [](Bgra f, Bgra b, Bgra) { return f[3] == 255 ? f : Bgra{b[0], b[1], b[2], 255}; }},
      {R"({"foreground_resource": {"key": "fg"}})",
       [](Bgra f, Bgra, Bgra g) { return g[3] == 255 ? g : Bgra{f[0], f[1], f[2], 255}; }},
      {R"({"resource": {"key": "bg"}, "foreground_resource": {"key": "fg"}})",
       [](Bgra, Bgra b, Bgra g) { return g[3] == 255 ? g : Bgra{b[0], b[1], b[2], 255}; }},
      {R"({"resource": {"key": "fg"}, "foreground_resource": {"key": "fg"}})",
       [](Bgra, Bgra, Bgra g) { return g[3] == 255 ? g : Bgra{0, 0, 0, 255}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.properties);
    // A new effect for each row, so that no key from an earlier row can linger.
    BackgroundOverlayEffect effect;
    effect.SetResourceManager(&manager_);
    effect.Init(Parse(c.properties));
    effect.SetEnabled(true);
    EffectImage frame;
    Fill(&frame, 6, 4, FrameRule);
    frame.set_alpha_state(ALPHA_PREMULTIPLIED);
    effect.ProcessVideo(0, &frame);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 6; ++x) {
        const Bgra want = c.expect(FrameRule(x, y), BackgroundRule(x, y), ForegroundRule(x, y));
        EXPECT_EQ(At(frame, x, y), want) << x << "," << y;
      }
    }
  }
}

TEST_F(Overlay, AudioOrMissingKeysFallBackToTheFrame) {
  TestLog log;
  EffectImage frame;
  // One key names a resource of the wrong kind, the other names nothing; both layers must fall
  // back.
  Run(R"({"resource": {"key": "sound"}, "foreground_resource": {"key": "gone"}})", &frame);
  EffectImage original;
  Fill(&original, 6, 4, FrameRule);
  // Exact equality includes the two transparent columns: a fallback must not turn their alpha to
  // 255 as a real layer does.
  EXPECT_EQ(MaxDifference(frame, original), 0);
  EXPECT_EQ(log.Count("Image for key 'sound' removed or is not an image."), 1);
  // The frame came back unchanged, so it can go in again without a refill. The second message
  // shows that the lookup is made for each frame and its failure is not remembered.
  effect_.ProcessVideo(1, &frame);
  EXPECT_EQ(log.Count("Image for key 'sound' removed or is not an image."), 2);
}

TEST_F(Overlay, StreamsOfTwoSizesLeaveTheStoredImageAlone) {
  ResourceLock lock;
  manager_.GetResource("bg", &lock);
  // Copied while the lock is held, as the reference for the last check of this test.
  const auto stored = Copy(*static_cast<ImageResource*>(lock.resource())->GetImage());
  lock.Release();

  // Two effects (as two streams would have) over one resource, plus one
  // effect whose frames change size.
  BackgroundOverlayEffect small, large;
  for (BackgroundOverlayEffect* e : {&small, &large, &effect_}) {
    e->SetResourceManager(&manager_);
    e->Init(Parse(R"({"resource": {"key": "bg"}})"));
    e->SetEnabled(true);
  }
  std::vector<std::unique_ptr<EffectImage>> firsts;
  for (int round = 0; round < 3; ++round) {
    int i = 0;
    // effect_ appears twice, so its frame size changes on each call, between 9 x 5 and 6 x 4. The
    // order matters: firsts is filled and indexed in it.
    for (auto [effect, w, h] : {std::tuple{&small, 3, 2}, std::tuple{&large, 12, 8},
                                std::tuple{&effect_, 9, 5}, std::tuple{&effect_, 6, 4}}) {
      EffectImage frame;
      // Fully transparent, so the output consists of the scaled image alone.
      Fill(&frame, w, h, [](int, int) { return Bgra{0, 0, 0, 0}; });
      frame.set_alpha_state(ALPHA_PREMULTIPLIED);
      effect->ProcessVideo(round, &frame);
      ASSERT_EQ(frame.width(), w);
      if (round == 0) {
        firsts.push_back(Copy(frame));
      } else {
        // Scaling the stored image in place would make later rounds start from an already resized
        // picture and differ from round 0.
        EXPECT_TRUE(frame.Equals(firsts[i].get()))
            << "size " << w << "x" << h << " round " << round;
      }
      ++i;
    }
  }
  // The frame of the resource's own size shows the resource as it is.
  for (int y = 0; y < 4; ++y) {
    // Index 3 is the 6 x 4 entry of the list above.
    for (int x = 0; x < 6; ++x) EXPECT_EQ(At(*firsts[3], x, y), BackgroundRule(x, y));
  }
  manager_.GetResource("bg", &lock);
  EXPECT_TRUE(static_cast<ImageResource*>(lock.resource())->GetImage()->Equals(stored.get()));
}

TEST_F(Overlay, AReloadedImageIsUsedFromTheNextFrame) {
  EffectImage frame;
  // Not the size of "bg", so the image has to be scaled and a stale scaled copy would be noticed.
  Fill(&frame, 3, 2, [](int, int) { return Bgra{0, 0, 0, 0}; });
  effect_.Init(Parse(R"({"resource": {"key": "bg"}})"));
  effect_.SetEnabled(true);
  auto first = Copy(frame);
  effect_.ProcessVideo(0, first.get());
  EXPECT_EQ(At(*first, 0, 0)[0], 200);
  // Key and size stay the same and only the pixels change, so a cached result looked up by those
  // two would still show the old picture.
  AddImage(&manager_, "bg", 6, 4, [](int, int) { return Bgra{1, 2, 3, 255}; });
  auto second = Copy(frame);
  effect_.ProcessVideo(1, second.get());
  EXPECT_EQ(At(*second, 2, 1), (Bgra{1, 2, 3, 255}));
  // So is a picture rewritten in place, as the copy effect of another stream
  // stores its frames.
  {
    // The inner block ends the lock's life before the frame is processed.
    ResourceLock lock;
    manager_.GetResource("bg", &lock);
    // Here even the ImageResource object stays the same, so comparing resource pointers would not
    // reveal the change either.
    Fill(static_cast<ImageResource*>(lock.resource())->GetImage(), 6, 4,
         [](int, int) { return Bgra{4, 5, 6, 255}; });
  }
  auto third = Copy(frame);
  effect_.ProcessVideo(2, third.get());
  EXPECT_EQ(At(*third, 2, 1), (Bgra{4, 5, 6, 255}));
}

TEST_F(Overlay, GetImageGivesEachLayerItsImage) {
  effect_.Init(Parse(R"({"resource": {"key": "bg"}})"));
  BackgroundOverlayKernel* kernel = effect_.kernel();
  EffectImage frame;
  Fill(&frame, 3, 2, FrameRule);
  // An empty key, a resource that is not an image and an unknown key all give back the frame
  // itself, by pointer and not as a copy.
  for (const char* key : {"", "sound", "gone"}) {
    ResourceLock lock;
    EXPECT_EQ(kernel->GetImage(key, &frame, &lock), &frame) << key;
  }
  // Another size: an image of the frame's size, the resource held meanwhile.
  ResourceLock lock;
  EffectImage* image = kernel->GetImage("bg", &frame, &lock);
  // The lock must still hold the resource when GetImage returns, because the caller goes on to
  // read the image.
  ASSERT_NE(lock.resource(), nullptr);
  ASSERT_NE(image, &frame);
  EXPECT_EQ(image->width(), 3);
  EXPECT_EQ(image->height(), 2);
  // The resource's own size: its own image.
  EffectImage same;
  Fill(&same, 6, 4, FrameRule);
  // The lock from the previous call is passed in again while it still holds "bg"; the call has to
  // cope with that.
  image = kernel->GetImage("bg", &same, &lock);
  ASSERT_NE(lock.resource(), nullptr);
  // Pointer equality shows that no copy is made when the sizes already match.
  EXPECT_EQ(image, static_cast<ImageResource*>(lock.resource())->GetImage());
}

TEST_F(Overlay, TheResourceIsFreeAfterTheFrame) {
  EffectImage frame;
  Run(R"({"resource": {"key": "bg"}})", &frame);
  ResourceLock lock;
  manager_.GetResource("bg", &lock);
  Resource* resource = lock.resource();
  ASSERT_NE(resource, nullptr);
  // The test's own lock has to go first, or the probe below would fail because of it.
  lock.Release();
  // A lock the kernel kept would stop every other thread from using the resource.
  bool free_elsewhere = false;
  // The probe needs a second thread: a recursive mutex could be taken again by the thread that
  // already owns it, and a plain one must not be tried by its owner.
  std::thread other([&] {
    free_elsewhere = resource->lock().try_lock();
    // A mutex has to be unlocked by the thread that locked it, so this happens inside the probe.
    if (free_elsewhere) resource->lock().unlock();
  });
  // Joining before the read makes the thread's write to free_elsewhere visible here without a data
  // race.
  other.join();
  EXPECT_TRUE(free_elsewhere);
}

// A stand-in detector: records the frames it is given and reports a fixed
// list of landmarks.
class FakeDetector : public PoseDetector {
 public:
  bool SupportsLandmark(int32_t) const override { return true; }
  bool GetScale(float*) const override { return false; }
  // The call goes on to the base class; the number is noted so that tests can check which frames
  // were sent for detection.
  void Detect(int32_t frame_number, EffectImage* image) override {
    PoseDetector::Detect(frame_number, image);
    frames.push_back(frame_number);
  }
  // Sets one face from three landmarks: the outer ends of the eyebrows and the lower lip, which is
  // placed halfway between them. Coordinates are in the units given to SetSize.
  void SetFace(float x0, float y0, float x1, float y1, float lip_y) {
    FacePoseRecord face;
    face.landmarks[kLeftEyebrowLeft] = {x0, y0};
    face.landmarks[kRightEyebrowRight] = {x1, y1};
    face.landmarks[kLipLower] = {(x0 + x1) / 2, lip_y};
    SetRecords({face});
  }
  // The size the landmarks refer to. With 320 x 180 and a mask of 160 x 90, positions are halved.
  void SetSize(int w, int h) {
    width_ = w;
    height_ = h;
  }
  // Frame numbers in the order of the Detect calls.
  std::vector<int32_t> frames;
};

// An opaque pattern with blue 60 to 109, green 100 to 139 and red 40 to 69; (10, 10) gives {60,
// 120, 40, 255}. These ranges stay far from the red background and the red square used below.
Bgra Scene(int x, int y) {
  return Bgra{uint8_t(60 + (x * 7 + y * 3) % 50), uint8_t(100 + (x * y) % 40),
              uint8_t(40 + (x + 2 * y) % 30), 255};
}

TEST(BackgroundReplacement, DetectionOnlyEveryFifteenthFrameWhileLearningAutomatically) {
  base::SeedRandomGenerator(7);
  struct Case {
    const char* properties;
    std::vector<int32_t> frames;
  };
  // Detection serves only the automatic threshold. Freezing the models stops it, and so does a
  // fixed threshold, even with learning switched on explicitly.
  const Case cases[] = {
      {"{}", {0, 15, 30}},
      {R"({"update_model": false})", {}},
      {R"({"alpha_threshold": 120})", {}},
      {R"({"alpha_threshold": 120, "update_model": true})", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.properties);
    FakeDetector detector;
    BackgroundReplacementEffect effect(&detector);
    effect.Init(Parse(c.properties));
    effect.SetEnabled(true);
    // Frames 0 to 39 contain three multiples of 15: 0, 15 and 30.
    for (uint32_t n = 0; n < 40; ++n) {
      EffectImage frame;
      Fill(&frame, 64, 36, Scene);
      effect.ProcessVideo(n, &frame);
      ASSERT_EQ(frame.width(), 64);
    }
    EXPECT_EQ(detector.frames, c.frames);
  }
}

TEST(BackgroundReplacement, PropertiesSetLearningThresholdAndBackground) {
  TestLog log;
  ResourceManager manager;
  BackgroundReplacementEffect effect;  // no detector
  effect.SetResourceManager(&manager);
  effect.Init(Parse(R"({"update_model": false, "resource": {"key": "a"},
                        "background_resource": {"key": "b"}, "alpha_threshold": 150})"));
  // One property reaches both models, and with learning off the colour model's refinement is off
  // as well.
  EXPECT_FALSE(effect.colour_model_kernel()->settings_.update);
  EXPECT_FALSE(effect.edge_model_kernel()->settings_.update);
  EXPECT_FALSE(effect.colour_model_kernel()->settings_.refine);
  EXPECT_EQ(log.Count("BackgroundReplacementEffect update_model=0"), 1);
  EXPECT_EQ(effect.overlay_kernel()->background_key_, "a");
  // A threshold of 150 becomes a slope of 1 / 150 = 0.006666667.
  EXPECT_EQ(effect.alpha_map_kernel()->map_, BuildAlphaMap(0.006666667f));

  // A threshold of 0 has no finite slope, so the map becomes a step: 0 stays 0 and each other
  // alpha becomes 255. The boolean is given as a string here and must be accepted.
  effect.Modify(Parse(R"({"alpha_threshold": 0, "update_model": "true"})"));
  EXPECT_TRUE(effect.edge_model_kernel()->settings_.update);
  std::vector<uint8_t> step(256, 255);
  step[0] = 0;
  EXPECT_EQ(effect.alpha_map_kernel()->map_, step);
  // Back to calibration: the map stays until the next calibration.
  effect.Modify(Parse(R"({"alpha_threshold": -1})"));
  EXPECT_EQ(effect.alpha_threshold(), -1);
  EXPECT_EQ(effect.alpha_map_kernel()->map_, step);
}

TEST(BackgroundReplacement, CalibrationScalesTheMapFromTheFaceMean) {
  const float kNan = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    uint32_t frame;
    int detector_w, detector_h;
    float x0, y0, x1, lip_y;
    uint8_t face_alpha;
    bool calibrates;
    float scale;  // of the expected map
  };
  // The scale is 1 / (mean - 30): a face mean of 130 gives 1 / 100 = 0.01, while 20 lies below 30
  // and gives the step map. Cases with calibrates false must leave the map alone.
  const Case cases[] = {
      {"mean 130", 30, 320, 180, 100, 40, 140, 70, 130, true, 0.01f},
      {"mean 20: a step", 0, 320, 180, 100, 40, 140, 70, 20, true, kInf},
      {"not a 15th frame", 7, 320, 180, 100, 40, 140, 70, 130, false, 0},
      {"detector size 0", 0, 0, 0, 100, 40, 140, 70, 130, false, 0},
      {"NaN landmark", 0, 320, 180, kNan, 40, 140, 70, 130, false, 0},
      {"infinite landmark", 0, 320, 180, 100, 40, kInf, 70, 130, false, 0},
      {"box outside", 0, 320, 180, 5000, 4000, 5100, 4100, 130, false, 0},
      {"huge box clipped", 0, 320, 180, -1e30f, -1e30f, 1e30f, 1e30f, 130, true, 0.01f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDetector detector;
    detector.SetSize(c.detector_w, c.detector_h);
    // Both eyebrow ends share y0, so the top edge of the face is level.
    detector.SetFace(c.x0, c.y0, c.x1, c.y0, c.lip_y);
    BackgroundReplacementEffect effect(&detector);
    // Face box on the 160 × 90 mask (landmarks at half scale): x 50 ... 70,
    // y 20 ... 35 widened to x 47 ... 74, y 12 ... 52; alpha there is the
    // face's, elsewhere 250.
    EffectImage mask;
    Fill(&mask, 160, 90, [&](int x, int y) {
      // Half-open form of the inclusive box, 28 x 41 pixels. A box even one pixel too large would
      // take in alpha 250 and shift the mean.
      const bool face = x >= 47 && x < 75 && y >= 12 && y < 53;
      return Bgra{0, 0, 0, face ? c.face_alpha : uint8_t(250)};
    });
    // Taken from the new effect, so the cases without calibration are compared with its initial
    // map.
    const std::vector<uint8_t> before = effect.alpha_map_kernel()->map_;
    effect.CalibrateAlphaMap(c.frame, &mask);
    if (!c.calibrates) {
      EXPECT_EQ(effect.alpha_map_kernel()->map_, before);
    } else if (std::string(c.name) == "huge box clipped") {
      // The whole mask: (28 × 41 × 130 + the rest × 250) / 14400.
      const float mean = (28.0f * 41 * 130 + (14400.0f - 28 * 41) * 250) / 14400.0f;
      // 1148 face pixels at 130 and 13252 others at 250 give a mean of about 240.43, hence a scale
      // near 0.00475.
      EXPECT_EQ(effect.alpha_map_kernel()->map_, BuildAlphaMap(1.0f / (mean - 30.0f)));
    } else {
      EXPECT_EQ(effect.alpha_map_kernel()->map_, BuildAlphaMap(c.scale));
    }
  }
}

// An enabled effect without a detector over a plain red background image,
// its learning seeded.
struct Replacing {
  // The effect member already exists when this body runs, so the seed governs only random numbers
  // drawn afterwards.
  Replacing(uint32_t seed, const std::string& properties) {
    base::SeedRandomGenerator(seed);
    AddImage(&manager, "bg", 32, 18, [](int, int) { return Bgra{0, 0, 255, 255}; });
    effect.SetResourceManager(&manager);
    effect.Init(Parse(properties));
    effect.SetEnabled(true);
  }
  // Must stay ahead of effect, which keeps a pointer to it and has to be destroyed first.
  ResourceManager manager;
  BackgroundReplacementEffect effect{nullptr};
};

TEST(BackgroundReplacement, FrozenModelsKeepTheFrameOverTheBackground) {
  Replacing replacing(3, R"({"update_model": false, "resource": {"key": "bg"}})");
  BackgroundReplacementEffect& effect = replacing.effect;
  // Nothing learnt: every pixel is foreground, so the frame comes out as it
  // went in, whatever its size (within the one level that the straight and
  // back to premultiplied round trip of the alpha step may take).
  for (auto [w, h] : {std::pair{320, 180}, std::pair{200, 120}, std::pair{320, 180}}) {
    // The sizes go from 320 x 180 to 200 x 120 and back, so state kept from another size would
    // show.
    EffectImage frame, original;
    Fill(&frame, w, h, Scene);
    frame.set_alpha_state(ALPHA_PREMULTIPLIED);
    original.CopyFrom(&frame);
    effect.ProcessVideo(0, &frame);
    ASSERT_EQ(frame.width(), w);
    ASSERT_EQ(frame.height(), h);
    // Any background showing through would be obvious: its red is 255 and the scene's at most 69.
    EXPECT_LE(MaxDifference(frame, original), 1);
  }
}

TEST(BackgroundReplacement, UpdateModelFalseFreezesBothModels) {
  Replacing replacing(5, R"({"resource": {"key": "bg"}})");
  BackgroundReplacementEffect& effect = replacing.effect;
  EffectImage frame;
  auto run = [&](uint32_t first, uint32_t count) {
    for (uint32_t n = first; n < first + count; ++n) {
      // The scene moves by one pixel a frame, so the models do not see the same picture again and
      // again.
      Fill(&frame, 64, 36, [n](int x, int y) { return Scene(x + int(n), y); });
      effect.ProcessVideo(n, &frame);
    }
  };
  auto state = [&] {
    std::vector<uint64_t> s;
    // Fills four entries: sample count and write index of the colour model (0 and 1), then of the
    // edge model (2 and 3).
    for (auto* k : {effect.colour_model_kernel(), effect.edge_model_kernel()}) {
      s.push_back(k->model()->st_histogram()->sample_count());
      s.push_back(k->model()->write_index());
    }
    return s;
  };
  run(0, 60);
  const std::vector<uint64_t> learnt = state();
  EXPECT_GT(learnt[0], 0u);
  EXPECT_GT(learnt[2], 0u);
  effect.Modify(Parse(R"({"update_model": false})"));
  run(60, 60);
  // The write index is compared too, because in a full window the sample count would stay the same
  // even while learning.
  EXPECT_EQ(state(), learnt);
  effect.Modify(Parse(R"({"update_model": true})"));
  run(120, 60);
  // The count grows only while the history window has empty slots, so the first 60 frames must not
  // have filled it.
  EXPECT_GT(state()[0], learnt[0]);
}

TEST(BackgroundReplacement, LearntSceneIsReplacedAroundAMovingSquare) {
  Replacing replacing(11, R"({"resource": {"key": "bg"}, "alpha_threshold": 100})");
  BackgroundReplacementEffect& effect = replacing.effect;
  const int w = 320, h = 180;
  EffectImage frame;
  int square_x = 0;
  for (uint32_t n = 0; n < 200; ++n) {
    // The left edge runs from 20 to 257, which keeps the 60 pixel wide square inside the frame.
    // Moving 3 pixels a frame, it covers a given pixel for at most 20 frames of each 80, so the
    // scene stays the more frequent colour.
    square_x = static_cast<int>(20 + (n * 3) % 240);
    Fill(&frame, w, h, [&](int x, int y) {
      const bool in = x >= square_x && x < square_x + 60 && y >= 50 && y < 150;
      return in ? Bgra{20, 30, 230, 255} : Scene(x, y);
    });
    frame.set_alpha_state(ALPHA_PREMULTIPLIED);
    effect.ProcessVideo(n, &frame);
  }
  // Far from the square the background shows; inside it, the square (the
  // mask is soft, so within a few levels).
  auto near = [](Bgra got, Bgra want) {
    // Alpha is held to the same limit as the colours; a difference of 4 passes, 5 does not.
    for (int c = 0; c < 4; ++c) {
      if (std::abs(got[c] - want[c]) > 4) return false;
    }
    return true;
  };
  // The square never reaches this point or the next: it starts at x = 20 and covers only rows 50
  // to 149.
  EXPECT_TRUE(near(At(frame, 10, 10), Bgra{0, 0, 255, 255}));
  EXPECT_TRUE(near(At(frame, 300, 170), Bgra{0, 0, 255, 255}));
  // Uses square_x from the last frame, 137, so the sample is taken at x = 167, well inside the
  // square.
  EXPECT_TRUE(near(At(frame, square_x + 30, 100), Bgra{20, 30, 230, 255}));
}

}  // namespace
}  // namespace effects
