// MetaEffect ("meta_effect"): an effect that owns sub-effects made by the
// same factory and runs a page-chosen pipeline of them on every frame. The
// page drives it entirely through its properties ("init", "remove", "clear",
// "pipeline", "get_effect_descriptions"); what happened is reported as one
// "meta_effect_notify" per command object and per frame pass. Commands run
// on the main thread under both of the meta effect's locks, frame passes on
// the worker under its video lock, so the pipeline and the report need no
// lock of their own. Meta effects nest as deep as a command can describe (a
// command holds at most a few hundred levels of JSON; each nesting takes
// three).
#ifndef EFFECTS_METAEFFECT_H_
#define EFFECTS_METAEFFECT_H_

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <json/json.h>

#include "base/sigslot.h"
#include "effects/effect.h"
#include "effects/effectfactory.h"

namespace effects {

// Forwards the voice pass of its effect to whoever listens.
class OnVoiceFrameKernel : public EffectKernel {
 public:
  std::string GetId() const override { return "com.vantor.effects.kernels.onvoiceframe"; }
  bool HandlesVoice() const override { return true; }
  void ProcessVoice(uint32_t frame_number, VoiceFrame* frame) override {
    SignalVoiceFrame.emit(frame_number, frame);
  }
  base::signal2<uint32_t, VoiceFrame*> SignalVoiceFrame;
};

// Forwards the video pass of its effect to whoever listens.
class OnVideoFrameKernel : public EffectKernel {
 public:
  std::string GetId() const override { return "com.vantor.effects.kernels.onvideoframe"; }
  bool HandlesVideo() const override { return true; }
  void ProcessVideo(uint32_t frame_number, EffectImage* image) override {
    SignalVideoFrame.emit(frame_number, image);
  }
  base::signal2<uint32_t, EffectImage*> SignalVideoFrame;
};

class MetaEffect : public Effect {
 public:
  explicit MetaEffect(EffectFactory* factory);
  ~MetaEffect() override;

  void SetResourceManager(ResourceManager* manager) override;
  bool HasVoiceKernels() override { return true; }
  bool HasVideoKernels() override { return true; }
  int ReleaseStatus() const override { return 2; }
  void HandleProperties(const Json::Value& properties) override;

  void OnVideoFrame(uint32_t frame_number, EffectImage* image);
  void OnVoiceFrame(uint32_t frame_number, VoiceFrame* frame);
  void OnSubEffectNotification(const Json::Value& notification);

  const std::vector<Effect*>& pipeline() const { return pipeline_; }
  size_t subeffect_count() const { return subeffects_.size(); }

 private:
  void InitSubEffect(const Json::Value& element);
  void RemoveSubEffect(const Json::Value& element);
  void DestroySubEffect(Effect* effect);
  void SetPipeline(const Json::Value& value);
  void GetEffectDescriptions();
  void ReportPipeline();
  void AddError(const std::string& text, const Json::Value& value);
  void FlushNotification();
  static Json::Value SubEffectSummary(Effect* effect);

  std::map<std::string, Effect*> subeffects_;
  std::vector<Effect*> pipeline_;
  EffectFactory* factory_;
  Json::Value report_;
  // A voice pass and a video pass hold different locks of this effect, yet
  // both write report_ and emit notifications (the sub-effects' and this
  // effect's own), whose signals are not made for two threads at once: one
  // pass at a time walks the pipeline. Commands exclude both passes already.
  std::mutex pass_lock_;
};

// Adds "meta_effect" to the factory's catalogue.
void RegisterMetaEffect(CommonEffectFactory* factory);

}  // namespace effects

#endif  // EFFECTS_METAEFFECT_H_
