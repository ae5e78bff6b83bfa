// MixAudioKernel adds the current part of an audio resource to every voice
// frame: nearest-lower samples of the resource at the ratio of the two rates,
// scaled by half the volume, clamped to 16 bits, into both channels of a
// stereo frame. It plays a clip (start and duration in sample frames or
// milliseconds) once or looped and flags the end of each pass for its effect,
// which reports it after the frame. DummyProcessorKernel does nothing and
// only marks a point in a kernel list. Both run under their effect's voice
// lock; the settings they read by reference change only under both locks.
#ifndef EFFECTS_FILTERS_MIXAUDIOKERNEL_H_
#define EFFECTS_FILTERS_MIXAUDIOKERNEL_H_

#include <cstdint>
#include <string>

#include "effects/effect.h"

namespace effects {

class MixAudioKernel : public EffectKernel {
 public:
  enum ClipUnits : int32_t { kFrames = 0, kMilliseconds = 1 };

  MixAudioKernel(const std::string& resource_key, const float& volume, const bool& loop)
      : resource_key_(resource_key), volume_(volume), loop_(loop) {}
  std::string GetId() const override { return "com.vantor.effects.kernels.mixaudio"; }
  void ProcessVoice(uint32_t frame_number, VoiceFrame* frame) override;
  bool HandlesVoice() const override { return true; }

  // Playback starts again from the clip's start with the next frame.
  void Restart() {
    frame_counter_ = 0;
    finished_ = false;
  }

  bool finished_ = false;
  bool finish_pending_ = false;
  bool report_missing_ = true;
  bool muted_ = false;
  const std::string& resource_key_;
  const float& volume_;
  const bool& loop_;
  int32_t frame_counter_ = 0;
  int32_t position_ = -1;
  int32_t clip_start_ = 0;
  int32_t clip_duration_ = 2147483647;
  int32_t clip_units_ = kFrames;
};

class DummyProcessorKernel : public EffectKernel {
 public:
  DummyProcessorKernel(bool handles_voice, bool handles_video)
      : handles_voice_(handles_voice), handles_video_(handles_video) {}
  std::string GetId() const override { return "com.vantor.effects.kernels.dummyprocessor"; }
  bool HandlesVoice() const override { return handles_voice_; }
  bool HandlesVideo() const override { return handles_video_; }

 private:
  bool handles_voice_;
  bool handles_video_;
};

}  // namespace effects

#endif  // EFFECTS_FILTERS_MIXAUDIOKERNEL_H_
