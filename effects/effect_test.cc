#include "effects/effect.h"

#include <gtest/gtest.h>

#include "base/thread.h"
#include "base/timeutils.h"
#include "effects/resourcemanager.h"
#include "effects/testeffects.h"
#include "effects/testlog.h"

namespace effects {
namespace {

class Recorder : public base::has_slots {
 public:
  void OnNotify(const Json::Value& v) { seen.push_back(v); }
  std::vector<Json::Value> seen;
};

// Records the positions the hooks receive.
class HookEffect : public Effect {
 public:
  HookEffect() {
    AddKernel(new InvertKernel(false, true));
    AddKernel(new InvertKernel(true, false));
  }
  ~HookEffect() override { DeleteKernels(); }
  void BeforeVideoKernel(EffectKernel*, int position) override { video_positions.push_back(position); }
  void HandleProperties(const Json::Value&) override { ++handled; }
  void OnResourceLoaded(const std::string& key, bool success, bool already) override {
    loads.push_back(key + (success ? ":ok" : ":fail") + (already ? ":already" : ""));
  }
  std::vector<int> video_positions;
  int handled = 0;
  std::vector<std::string> loads;
};

TEST(Effect, RunsKernelsOnlyWhenInitialisedAndEnabled) {
  TestLog log;
  HookEffect effect;
  EffectImage image(2, 1);
  effect.ProcessVideo(1, &image);
  EXPECT_FALSE(effect.HasVideoKernels());
  EXPECT_EQ(2, log.Count("Must call Init() first."));

  EXPECT_TRUE(effect.Init(Json::Value(Json::arrayValue)));
  EXPECT_EQ(0, effect.handled);
  EXPECT_TRUE(effect.HasVideoKernels());
  EXPECT_TRUE(effect.HasVoiceKernels());
  effect.ProcessVideo(1, &image);  // disabled: nothing
  EXPECT_TRUE(effect.video_positions.empty());

  effect.SetEnabled(true);
  image.data()[0] = 10;
  effect.ProcessVideo(1, &image);
  EXPECT_EQ(std::vector<int>{1}, effect.video_positions);
  EXPECT_EQ(245, image.data()[0]);
  effect.ProcessVideo(2, nullptr);  // refused before any kernel
  EXPECT_EQ(std::vector<int>{1}, effect.video_positions);
  EXPECT_EQ(1, log.Count("NULL input image pointer."));

  log.Clear();
  for (uint32_t n : {0u, 299u, 300u, 301u, 600u}) effect.ProcessVideo(n, &image);
  EXPECT_EQ(3, log.Count("Effect video profile for id '"));

  effect.Modify(Json::Value(5));
  EXPECT_EQ(0, effect.handled);
  Json::Value props(Json::objectValue);
  effect.Modify(props);
  EXPECT_EQ(1, effect.handled);
}

TEST(Effect, EnabledTimeAndNotifications) {
  HookEffect effect;
  effect.SetEnabled(true);
  effect.SetEnabled(true);
  base::Thread::SleepMs(20);
  effect.SetEnabled(false);
  EXPECT_GE(effect.enabled_total(), 15u);
  EXPECT_LT(effect.enabled_total(), 5000u);

  Recorder recorder;
  effect.SignalNotification.connect(&recorder, &Recorder::OnNotify);
  effect.set_handle("h1");
  effect.SendMessage("status", Json::Value("x"));
  effect.SendMessage("effect_handle", Json::Value("other"));
  ASSERT_EQ(2u, recorder.seen.size());
  EXPECT_EQ("h1", recorder.seen[0]["effect_handle"].asString());
  EXPECT_EQ("x", recorder.seen[0]["status"].asString());
  EXPECT_EQ(1u, recorder.seen[1].size());
  EXPECT_EQ("other", recorder.seen[1]["effect_handle"].asString());
}

TEST(Effect, FollowsTheLoadSignalOfItsCurrentManagerOnly) {
  ResourceManager first, second;
  {
    HookEffect effect;
    effect.SetResourceManager(&first);
    effect.SetResourceManager(&first);  // still one connection
    first.SignalResourceLoaded.emit("a", true, false);
    EXPECT_EQ(std::vector<std::string>{"a:ok"}, effect.loads);

    effect.SetResourceManager(&second);
    first.SignalResourceLoaded.emit("b", true, true);
    second.SignalResourceLoaded.emit("c", false, false);
    EXPECT_EQ((std::vector<std::string>{"a:ok", "c:fail"}), effect.loads);
    EXPECT_EQ(&second, effect.resource_manager());
    EXPECT_EQ(&second, effect.kernels()[0]->resource_manager_);
    EXPECT_EQ(&second, effect.kernels()[1]->resource_manager_);

    effect.SetResourceManager(nullptr);
    second.SignalResourceLoaded.emit("d", true, false);
    EXPECT_EQ(2u, effect.loads.size());
    EXPECT_EQ(nullptr, effect.kernels()[0]->resource_manager_);
    {
      TestLog log;
      Json::Value descriptor(Json::objectValue);
      descriptor["key"] = "k";
      EXPECT_FALSE(effect.LoadResource(descriptor));  // the key output is optional
      EXPECT_EQ(1, log.Count("No resource manager set!"));
    }
    effect.SetResourceManager(&second);
  }
  // The destroyed effect left the signal: emitting reaches no freed receiver.
  second.SignalResourceLoaded.emit("e", true, false);
  EXPECT_TRUE(second.SignalResourceLoaded.is_empty());
}

TEST(Effect, LeakWarningWhenKernelsRemain) {
  TestLog log;
  InvertKernel* kernel = new InvertKernel(true, false);
  {
    Effect effect;
    EXPECT_EQ(0, effect.AddKernel(kernel));
  }
  EXPECT_EQ(1, log.Count("DeleteKernels() has not been called. Will leak memory."));
  delete kernel;  // the base leaves it alive, as documented
}

// A null kernel is refused; the list holds only real kernels, and every walk
// of it (kernel queries, a manager, frames) reaches them.
TEST(Effect, ANullKernelIsNotAdded) {
  TestLog log;
  Effect effect;
  EXPECT_EQ(-1, effect.AddKernel(nullptr));
  EXPECT_EQ(1, log.Count("Cannot add a NULL kernel."));
  EXPECT_EQ(0, effect.AddKernel(new InvertKernel(true, false)));
  ResourceManager manager;
  effect.SetResourceManager(&manager);
  EXPECT_TRUE(effect.Init(Json::Value()));
  EXPECT_TRUE(effect.HasVideoKernels());
  EXPECT_FALSE(effect.HasVoiceKernels());
  effect.SetEnabled(true);
  EffectImage image(2, 1);
  image.data()[0] = 10;
  effect.ProcessVideo(1, &image);
  EXPECT_EQ(245, image.data()[0]);
  effect.SetResourceManager(nullptr);
  effect.DeleteKernels();
}

// A kernel the effect already owns is refused: it keeps its one place, runs
// once per frame (an inversion run twice gave the picture back unchanged)
// and is deleted once.
TEST(Effect, AKernelAddedTwiceKeepsItsOnePlace) {
  TestLog log;
  Effect effect;
  InvertKernel* kernel = new InvertKernel(true, false);
  EXPECT_EQ(0, effect.AddKernel(kernel));
  EXPECT_EQ(-1, effect.AddKernel(kernel));
  EXPECT_EQ(1, log.Count("Cannot add a kernel twice."));
  EXPECT_EQ(1u, effect.kernels().size());
  EXPECT_TRUE(effect.Init(Json::Value()));
  effect.SetEnabled(true);
  EffectImage image(2, 1);
  image.data()[0] = 10;
  effect.ProcessVideo(1, &image);
  EXPECT_EQ(245, image.data()[0]);
  effect.DeleteKernels();
}

}  // namespace
}  // namespace effects
