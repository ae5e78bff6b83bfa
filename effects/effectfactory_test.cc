#include "effects/effectfactory.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/testeffects.h"
#include "effects/testlog.h"

namespace effects {
namespace {

// The test's own names in the supported list (the catalogue may hold others).
std::vector<std::string> TestNames(CommonEffectFactory* factory) {
  std::vector<std::string> names;
  for (const std::string& name : factory->GetSupportedEffects()) {
    if (name.rfind("zz_", 0) == 0) names.push_back(name);
  }
  return names;
}

TEST(CommonEffectFactory, ConfigurationRulesAndOrder) {
  TestLog log;
  CommonEffectFactory factory;
  std::vector<std::string> catalogue = factory.GetSupportedEffects();
  EXPECT_TRUE(std::is_sorted(catalogue.begin(), catalogue.end()));
  std::atomic<int> destroyed{0};
  factory.RegisterEffect("zz_blur_face", new InvertCreator(kEffectConfigFaceDetector, true, false, &destroyed));
  factory.RegisterEffect("zz_blur", new InvertCreator(kEffectConfigAlways, true, false, &destroyed));
  factory.RegisterEffect("zz_snapshot", new InvertCreator(kEffectConfigCapability, true, false, &destroyed));
  factory.RegisterEffect("zz_blur", new InvertCreator(kEffectConfigAlways, true, false, &destroyed));
  EXPECT_EQ(1, log.Count("Attempting to register effect multiple times zz_blur"));

  EXPECT_EQ(std::vector<std::string>{"zz_blur"}, TestNames(&factory));
  struct Row { const char* name; const char* reason; } refused[] = {
      {"zz_blur_face", "Attempt to create effect in invalid config: zz_blur_face"},
      {"zz_snapshot", "Attempt to create effect in invalid config: zz_snapshot"},
      {"", "Attempt to create unregistered effect: \n"},
      {"zz_nope", "Attempt to create unregistered effect: zz_nope"},
  };
  for (const Row& row : refused) {
    SCOPED_TRACE(row.name);
    log.Clear();
    EXPECT_EQ(nullptr, factory.CreateEffect(row.name));
    EXPECT_EQ(1, log.Count(row.reason));
    EXPECT_EQ(1, log.Count(std::string("Could not create Effect with id ") + row.name));
  }

  int detector_stand_in = 0;
  factory.SetFaceDetector(reinterpret_cast<PoseDetector*>(&detector_stand_in));
  EXPECT_EQ((std::vector<std::string>{"zz_blur", "zz_blur_face"}), TestNames(&factory));
  EXPECT_FALSE(factory.IsSupported(kEffectConfigCapability));

  Effect* effect = factory.CreateEffect("zz_blur_face");
  ASSERT_NE(nullptr, effect);
  effect->set_id("not_registered");
  log.Clear();
  factory.DestroyEffect(effect);
  EXPECT_EQ(1, log.Count("Tried to destroy an effect with an unregistered id not_registered"));
  EXPECT_EQ(0, destroyed.load());
  effect->set_id("zz_blur");  // any catalogue id destroys it
  factory.DestroyEffect(effect);
  EXPECT_EQ(1, destroyed.load());
  log.Clear();
  factory.DestroyEffect(nullptr);
  EXPECT_EQ(0, log.Count("Tried to destroy"));
}

// Counts its own deletion.
class CountedCreator : public InvertCreator {
 public:
  CountedCreator(std::atomic<int>* destroyed, int* deleted)
      : InvertCreator(kEffectConfigAlways, true, false, destroyed), deleted_(deleted) {}
  ~CountedCreator() override { ++*deleted_; }

 private:
  int* deleted_;
};

// A creator the factory already holds, given again under its own name or
// another, stays alive and serves its names; the factory deletes it once.
// A null creator is not stored.
TEST(CommonEffectFactory, ACreatorGivenAgainIsHeldOnce) {
  TestLog log;
  std::atomic<int> destroyed{0};
  int deleted = 0;
  {
    CommonEffectFactory factory;
    auto* creator = new CountedCreator(&destroyed, &deleted);
    factory.RegisterEffect("zz_a", creator);
    factory.RegisterEffect("zz_a", creator);
    EXPECT_EQ(1, log.Count("Attempting to register effect multiple times zz_a"));
    factory.RegisterEffect("zz_b", creator);
    EXPECT_EQ(0, deleted);
    factory.RegisterEffect("zz_null", nullptr);
    EXPECT_EQ(1, log.Count("Cannot register a NULL creator for effect zz_null"));
    EXPECT_EQ((std::vector<std::string>{"zz_a", "zz_b"}), TestNames(&factory));
    for (const char* name : {"zz_a", "zz_b"}) {
      SCOPED_TRACE(name);
      Effect* effect = factory.CreateEffect(name);
      ASSERT_NE(nullptr, effect);
      effect->set_id(name);
      factory.DestroyEffect(effect);
    }
    EXPECT_EQ(2, destroyed.load());
    EXPECT_EQ(nullptr, factory.CreateEffect("zz_null"));
    EXPECT_EQ(1, log.Count("Attempt to create unregistered effect: zz_null"));
  }
  EXPECT_EQ(1, deleted);
}

// The whole catalogue, name by name: a dropped or renamed effect, or one that
// moves between configurations, changes one of the lists.
TEST(CommonEffectFactory, CatalogueNamesWithoutAndWithAFaceDetector) {
  const std::vector<std::string> always = {
      "backlight", "bilateral", "blur", "cartoon", "color_matrix", "color_temp", "convolution",
      "copy", "crop", "detect_hand_test", "duotone", "fisheye", "flip", "freeze_frame", "grain",
      "grayscale", "hand_data", "hand_overlay", "low_bandwidth_sobel", "meta_effect", "negative",
      "normalizebgr", "overlay_background", "pitch_shift", "play_audio", "quantize", "resize",
      "sepia", "simple_bcs", "sobel", "static_overlay", "surface_blur", "swap", "temporal_blur",
      "tint", "vignetting", "warmify", "whiteblack"};
  const std::vector<std::string> with_face = {
      "auto_bcs", "backlight", "bilateral", "blur", "blur_face", "cartoon", "color_matrix",
      "color_temp", "convolution", "copy", "crop", "crop_face", "detect_face_test",
      "detect_hand_test", "duotone", "face_data", "face_overlay", "fisheye", "flip",
      "freeze_frame", "grain", "grayscale", "hand_data", "hand_overlay", "low_bandwidth_sobel",
      "meta_effect", "negative", "normalizebgr", "overlay", "overlay_background", "pitch_shift",
      "play_audio", "quantize", "replace_background", "resize", "sepia", "simple_bcs",
      "skin_detect", "sobel", "static_overlay", "surface_blur", "swap", "temporal_blur", "tint",
      "vignetting", "warmify", "whiteblack"};
  ASSERT_EQ(always.size(), 38u);
  ASSERT_EQ(with_face.size(), 47u);
  TestLog log;
  CommonEffectFactory factory;
  EXPECT_EQ(factory.GetSupportedEffects(), always);
  int detector_stand_in = 0;
  factory.SetFaceDetector(reinterpret_cast<PoseDetector*>(&detector_stand_in));
  EXPECT_EQ(factory.GetSupportedEffects(), with_face);
  // The 48th name is registered, in a configuration never supported.
  EXPECT_EQ(nullptr, factory.CreateEffect("snapshot"));
  EXPECT_EQ(1, log.Count("Attempt to create effect in invalid config: snapshot"));
}

}  // namespace
}  // namespace effects
