// MixAudioEffect ("play_audio") plays an audio resource into a voice stream
// through a MixAudioKernel: "resource", "volume", "loop", "reset",
// "mute_with_mic" (muted while the stream flag is set), "clip" and "get_info".
// It reports "play_finished" {"loop"} after the frame in which a pass ended
// and, on request, "audio_info" {"audio_duration", "audio_frequency",
// "current_frame_position"}.
#ifndef EFFECTS_FILTERS_MIXAUDIOEFFECT_H_
#define EFFECTS_FILTERS_MIXAUDIOEFFECT_H_

#include <cstdint>
#include <string>

#include <json/json.h>

#include "effects/effect.h"
#include "effects/effectfactory.h"
#include "effects/filters/mixaudiokernel.h"

namespace effects {

class MixAudioEffect : public Effect {
 public:
  MixAudioEffect();
  ~MixAudioEffect() override;

  int ReleaseStatus() const override { return 2; }
  void HandleProperties(const Json::Value& properties) override;
  void BeforeVoiceKernel(EffectKernel* kernel, int position) override;

  // Length in sample frames and rate of the resource; both stay as they were
  // when it is missing or not audio.
  void GetAudioInfo(int32_t* duration, int32_t* frequency);

  MixAudioKernel* kernel() const { return mix_kernel_; }
  float volume() const { return volume_; }
  bool loop() const { return loop_; }
  bool mute_with_mic() const { return mute_with_mic_; }

 private:
  void SendPlayFinished();
  void HandleClip(const Json::Value& clip);

  std::string resource_key_;
  float volume_ = 1.0f;
  bool loop_ = false;
  bool mute_with_mic_ = true;
  MixAudioKernel* mix_kernel_;
  int32_t mix_kernel_index_;
  int32_t dummy_kernel_index_;
};

void RegisterMixAudioEffect(CommonEffectFactory* factory);

}  // namespace effects

#endif  // EFFECTS_FILTERS_MIXAUDIOEFFECT_H_
