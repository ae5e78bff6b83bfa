#include "effects/effectfactory.h"

#include <gtest/gtest.h>

#include "effects/testeffects.h"
#include "effects/testlog.h"

namespace effects {
namespace {

TEST(CommonEffectFactory, ConfigurationRulesAndOrder) {
  TestLog log;
  CommonEffectFactory factory;
  EXPECT_TRUE(factory.GetSupportedEffects().empty());
  std::atomic<int> destroyed{0};
  factory.RegisterEffect("blur_face", new InvertCreator(kEffectConfigFaceDetector, true, false, &destroyed));
  factory.RegisterEffect("blur", new InvertCreator(kEffectConfigAlways, true, false, &destroyed));
  factory.RegisterEffect("snapshot", new InvertCreator(kEffectConfigCapability, true, false, &destroyed));
  factory.RegisterEffect("blur", new InvertCreator(kEffectConfigAlways, true, false, &destroyed));
  EXPECT_EQ(1, log.Count("Attempting to register effect multiple times blur"));

  EXPECT_EQ(std::vector<std::string>{"blur"}, factory.GetSupportedEffects());
  struct Row { const char* name; const char* reason; } refused[] = {
      {"blur_face", "Attempt to create effect in invalid config: blur_face"},
      {"snapshot", "Attempt to create effect in invalid config: snapshot"},
      {"", "Attempt to create unregistered effect: "},
      {"nope", "Attempt to create unregistered effect: nope"},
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
  EXPECT_EQ((std::vector<std::string>{"blur", "blur_face"}), factory.GetSupportedEffects());
  EXPECT_FALSE(factory.IsSupported(kEffectConfigCapability));

  Effect* effect = factory.CreateEffect("blur_face");
  ASSERT_NE(nullptr, effect);
  effect->set_id("not_registered");
  log.Clear();
  factory.DestroyEffect(effect);
  EXPECT_EQ(1, log.Count("Tried to destroy an effect with an unregistered id not_registered"));
  EXPECT_EQ(0, destroyed.load());
  effect->set_id("blur");  // any catalogue id destroys it
  factory.DestroyEffect(effect);
  EXPECT_EQ(1, destroyed.load());
}

}  // namespace
}  // namespace effects
