// The meta effect through its command properties: sub-effects made by the
// real catalogue, pipelines run over an image, the batched reports, the
// refusals, the effect descriptions and deep nesting.
#include "effects/metaeffect.h"

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "effects/jsonaccess.h"

namespace effects {
namespace {

struct Reports : base::has_slots {
  void On(const Json::Value& v) { seen.push_back(v["meta_effect_notify"]); }
  std::vector<Json::Value> seen;
};

Json::Value MetaJson(const std::string& text) {
  Json::Value v;
  EXPECT_TRUE(Json::Reader().parse(text, v));
  return v;
}

class Meta : public ::testing::Test {
 protected:
  Meta() {
    meta_ = factory_.CreateEffect("meta_effect");
    meta_->set_id("meta_effect");
    meta_->set_handle("m");
    meta_->SignalNotification.connect(&reports_, &Reports::On);
    EXPECT_TRUE(meta_->Init(Json::Value(Json::objectValue)));
    meta_->SetEnabled(true);
  }
  ~Meta() override {
    if (meta_ != nullptr) factory_.DestroyEffect(meta_);
  }
  CommonEffectFactory factory_;
  Effect* meta_ = nullptr;
  Reports reports_;
};

TEST_F(Meta, InitAndPipelineInOneCommandAndFramesRunInOrder) {
  meta_->Modify(MetaJson(R"({
    "init": [{"effect_handle": "g", "id": "grayscale"}, {"effect_handle": "n", "id": "negative"}],
    "pipeline": [{"effect_handle": "g"}, {"effect_handle": "n"}]})"));
  ASSERT_EQ(reports_.seen.size(), 1u);
  const Json::Value& r = reports_.seen[0];
  EXPECT_EQ(JsonToCompactText(r["initialized"][0]),
            R"({"effect_handle":"g","enabled":false,"id":"grayscale"})");
  EXPECT_EQ(r["pipeline"].size(), 2u);
  EXPECT_TRUE(r["pipeline"][1]["enabled"].asBool());

  EffectImage image(2, 1);
  const uint8_t pixels[8] = {10, 20, 30, 255, 200, 100, 50, 255};
  std::copy(pixels, pixels + 8, image.data());
  meta_->ProcessVideo(1, &image);
  // Gray first, then negated: equal channels, 255 minus the gray.
  EXPECT_EQ(image.data()[0], image.data()[1]);
  EXPECT_EQ(image.data()[1], image.data()[2]);
  EXPECT_GT(image.data()[0], 200);
  EXPECT_EQ(reports_.seen.size(), 1u);  // a frame without notifications sends nothing
}

TEST_F(Meta, RefusalsAreReportedAndTheRestApplies) {
  meta_->Modify(MetaJson(R"({"init": {}})"));
  ASSERT_EQ(reports_.seen.size(), 1u);
  EXPECT_EQ(reports_.seen[0]["errors"][0]["error"].asString(),
            "MetaEffect init expected to be an array.");
  meta_->Modify(MetaJson(R"({"init": []})"));
  EXPECT_EQ(reports_.seen.size(), 1u);  // nothing happened, nothing sent

  meta_->Modify(MetaJson(R"({"init": [{"id": "sepia"}, {"effect_handle": "x"},
      {"effect_handle": "y", "id": "no_such"}, {"effect_handle": "s", "id": "sepia"}],
      "remove": [{"effect_handle": "zz"}],
      "pipeline": [{"effect_handle": "q"}, {"effect_handle": "s"}]})"));
  const Json::Value& r = reports_.seen.back();
  std::vector<std::string> errors;
  for (const Json::Value& e : r["errors"]) errors.push_back(e["error"].asString());
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "Init SubEffect missing effect_handle.", "Missing id.",
                        "Failed to create SubEffect.", "Remove missing SubEffect with handle: zz",
                        "Pipeline missing SubEffect with handle: q"}));
  EXPECT_EQ(r["pipeline"].size(), 1u);
  EXPECT_EQ(r["pipeline"][0]["effect_handle"].asString(), "s");

  meta_->Modify(MetaJson(R"({"clear": true})"));
  EXPECT_EQ(reports_.seen.back()["removed"].size(), 1u);
  EXPECT_EQ(reports_.seen.back()["pipeline"].size(), 0u);
}

TEST_F(Meta, DescriptionsListTheCatalogue) {
  meta_->Modify(MetaJson(R"({"get_effect_descriptions": true})"));
  ASSERT_EQ(reports_.seen.size(), 1u);
  bool meta = false, normalize = false;
  for (const Json::Value& d : reports_.seen[0]["effect_descriptions"]) {
    if (d["id"] == "meta_effect") {
      meta = d["release_status"] == "stable" && d["description"] == "" && d["params"].isObject();
    }
    if (d["id"] == "normalizebgr") normalize = d["release_status"] == "dev";
  }
  EXPECT_TRUE(meta);
  EXPECT_TRUE(normalize);
}

TEST_F(Meta, DeepNestingIsCreatedAndRunsAndInnerReportsReachTheOuter) {
  // Each level creates the next inside its own init properties and runs it
  // in its pipeline; the leaf at the bottom negates the frame.
  std::string command = R"({"effect_handle":"leaf","id":"negative"})";
  std::string pipeline = R"({"effect_handle":"leaf"})";
  constexpr int kLevels = 40;
  for (int level = 0; level < kLevels; ++level) {
    const std::string handle = "m" + std::to_string(level);
    command = R"({"effect_handle":")" + handle + R"(","id":"meta_effect","properties":{"init":[)" +
              command + R"(],"pipeline":[)" + pipeline + "]}}";
    pipeline = R"({"effect_handle":")" + handle + "\"}";
  }
  meta_->Modify(MetaJson(R"({"init":[)" + command + R"(],"pipeline":[)" + pipeline + "]}"));
  ASSERT_FALSE(reports_.seen.empty());
  // Every level exists; the innermost ones' reports travelled up as the
  // inner meta effects' notifications.
  const std::string text = JsonToCompactText(reports_.seen.back());
  EXPECT_EQ(text.find("Failed to create SubEffect."), std::string::npos);
  EXPECT_NE(text.find(R"("effect_handle":"leaf","enabled":true,"id":"negative")"), std::string::npos);
  EffectImage image(1, 1);
  const uint8_t pixel[4] = {10, 20, 30, 255};
  std::copy(pixel, pixel + 4, image.data());
  meta_->ProcessVideo(1, &image);
  EXPECT_EQ(image.data()[0], 245);
  EXPECT_EQ(image.data()[2], 225);
}

// A nested meta effect's last report, sent while it is destroyed, reaches
// the outer report, whether it is removed, cleared or goes with the outer.
TEST_F(Meta, ANestedMetaEffectsLastReportReachesTheOuter) {
  const char* const kNested = R"({"init": [{"effect_handle": "in", "id": "meta_effect",
      "properties": {"init": [{"effect_handle": "leaf", "id": "sepia"}]}}]})";
  auto removed_leaf = [](const Json::Value& report) {
    for (const Json::Value& n : report["sub_effect_notify"]) {
      const Json::Value& inner = n["meta_effect_notify"];
      if (n["effect_handle"] == "in" && inner["removed"][0]["effect_handle"] == "leaf") return true;
    }
    return false;
  };
  for (const char* end : {R"({"remove": [{"effect_handle": "in"}]})", R"({"clear": true})"}) {
    SCOPED_TRACE(end);
    meta_->Modify(MetaJson(kNested));
    meta_->Modify(MetaJson(end));
    EXPECT_EQ(reports_.seen.back()["removed"][0]["effect_handle"].asString(), "in");
    EXPECT_TRUE(removed_leaf(reports_.seen.back()));
  }
  meta_->Modify(MetaJson(kNested));
  factory_.DestroyEffect(meta_);
  meta_ = nullptr;
  EXPECT_TRUE(removed_leaf(reports_.seen.back()));
}

TEST_F(Meta, DestructionSendsTheLastReport) {
  meta_->Modify(MetaJson(R"({"init": [{"effect_handle": "t", "id": "tint"}]})"));
  factory_.DestroyEffect(meta_);
  meta_ = nullptr;
  ASSERT_EQ(reports_.seen.size(), 2u);
  EXPECT_EQ(reports_.seen[1]["removed"][0]["effect_handle"].asString(), "t");
  EXPECT_EQ(reports_.seen[1]["removed"][0]["duration"].asUInt(), 0u);
  EXPECT_TRUE(reports_.seen[1]["pipeline"].isArray());
}

// A kernel that makes its effect notify on every voice and video pass.
class NotifyKernel : public EffectKernel {
 public:
  explicit NotifyKernel(Effect* owner) : owner_(owner) {}
  std::string GetId() const override { return "com.vantor.effects.kernels.test_notify"; }
  bool HandlesVideo() const override { return true; }
  bool HandlesVoice() const override { return true; }
  void ProcessVideo(uint32_t n, EffectImage*) override { owner_->SendMessage("video", n); }
  void ProcessVoice(uint32_t n, VoiceFrame*) override { owner_->SendMessage("voice", n); }

 private:
  Effect* owner_;
};

class NotifyEffect : public Effect {
 public:
  NotifyEffect() { AddKernel(new NotifyKernel(this)); }
  ~NotifyEffect() override { DeleteKernels(); }
};

class NotifyCreator : public EffectCreator {
 public:
  NotifyCreator() : EffectCreator(kEffectConfigAlways) {}
  Effect* Create(CommonEffectFactory*) override { return new NotifyEffect(); }
};

// The sub-effect notifications of one meta effect's passes, counted from
// whichever thread the reports leave on.
struct CountingReports : base::has_slots {
  void On(const Json::Value& v) {
    std::lock_guard<std::mutex> lock(mutex);
    notifications += v["meta_effect_notify"]["sub_effect_notify"].size();
  }
  std::mutex mutex;
  size_t notifications = 0;
};

// Voice frames delivered on their own thread while the worker runs video:
// the two passes of one meta effect hold different locks, and both used to
// write the pending report at once, losing notifications or corrupting it.
TEST(MetaPasses, VoiceAndVideoPassesOnTwoThreadsKeepEveryNotification) {
  CommonEffectFactory factory;
  factory.RegisterEffect("zz_notify", new NotifyCreator());
  Effect* meta = factory.CreateEffect("meta_effect");
  meta->set_id("meta_effect");
  CountingReports reports;
  meta->SignalNotification.connect(&reports, &CountingReports::On);
  meta->Init(MetaJson(R"({"init": [{"effect_handle": "n", "id": "zz_notify"}],
                          "pipeline": [{"effect_handle": "n"}]})"));
  meta->SetEnabled(true);
  reports.notifications = 0;
  constexpr uint32_t kFrames = 400;
  std::thread video([&] {
    EffectImage image(1, 1);
    for (uint32_t n = 1; n <= kFrames; ++n) meta->ProcessVideo(n, &image);
  });
  std::thread voice([&] {
    VoiceFrame frame{};
    for (uint32_t n = 1; n <= kFrames; ++n) meta->ProcessVoice(n, &frame);
  });
  video.join();
  voice.join();
  EXPECT_EQ(reports.notifications, 2 * kFrames);
  factory.DestroyEffect(meta);
}

}  // namespace
}  // namespace effects
