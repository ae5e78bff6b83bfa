/*
 * Turns page properties into settings for a MixAudioKernel and sends its events back as messages.
 * The kernel list holds the mixing kernel followed by a dummy kernel, whose turn gives the effect
 * a hook after mixing within the same frame. BeforeVoiceKernel uses the two positions to set the
 * mute before mixing and to report a finished pass afterwards.
 */
#include "effects/filters/mixaudioeffect.h"

#include <cfloat>
#include <cmath>

#include "base/logging.h"
#include "effects/audioresource.h"
#include "effects/jsonaccess.h"
#include "effects/resourcemanager.h"

namespace effects {

// Members are initialised in declaration order, so the key, volume and loop flag have their
// defaults before the kernel is built from them. The indices returned by AddKernel are what
// BeforeVoiceKernel compares positions with.
MixAudioEffect::MixAudioEffect()
    : mix_kernel_(new MixAudioKernel(resource_key_, volume_, loop_)),
      mix_kernel_index_(AddKernel(mix_kernel_)),
      dummy_kernel_index_(AddKernel(new DummyProcessorKernel(true, false))) {}

MixAudioEffect::~MixAudioEffect() { DeleteKernels(); }

// Keys are handled in a fixed order whatever their order in the object. "get_info" therefore sees
// a new resource or a reset from the same call, but not its "clip", which comes last.
void MixAudioEffect::HandleProperties(const Json::Value& properties) {
  Json::Value value;
  if (GetValueFromJsonObject(properties, "resource", &value) &&
      LoadResource(value, &resource_key_)) {
    mix_kernel_->Restart();
  }
  double volume = 0.0;
  // The cap is applied before the cast because converting a double beyond float's range is
  // undefined; 1e300 becomes FLT_MAX.
  if (GetDoubleFromJsonObject(properties, "volume", &volume)) {
    // NaN and negative volumes are silence; the largest finite float caps it.
    volume_ = volume > 0.0 ? static_cast<float>(std::fmin(volume, FLT_MAX)) : 0.0f;
  }
  bool flag = false;
  if (GetBoolFromJsonObject(properties, "loop", &flag)) loop_ = flag;
  if (GetBoolFromJsonObject(properties, "reset", &flag) && flag) mix_kernel_->Restart();
  if (GetBoolFromJsonObject(properties, "mute_with_mic", &flag)) mute_with_mic_ = flag;
  if (GetBoolFromJsonObject(properties, "get_info", &flag) && flag) {
    // Both stay -1 when the resource can't be read, and the message is sent all the same.
    int32_t duration = -1;
    int32_t frequency = -1;
    GetAudioInfo(&duration, &frequency);
    Json::Value info(Json::objectValue);
    info["audio_duration"] = duration;
    info["audio_frequency"] = frequency;
    info["current_frame_position"] = mix_kernel_->position_;
    SendMessage("audio_info", info);
  }
  if (GetValueFromJsonObject(properties, "clip", &value)) HandleClip(value);
}

// Everything is validated before the kernel is touched, so a rejected clip does not interrupt
// playback. Without "units" the kernel keeps the units it had.
void MixAudioEffect::HandleClip(const Json::Value& clip) {
  int32_t start = 0;
  int32_t duration = 0;
  if (!GetIntFromJsonObject(clip, "start", &start) ||
      !GetIntFromJsonObject(clip, "duration", &duration)) {
    return;
  }
  std::string units;
  const bool has_units = GetStringFromJsonObject(clip, "units", &units);
  if (has_units && units != "ms" && units != "frames") {
    LOG(LS_WARNING) << "units is neither \"ms\" or \"frame\"";
    return;
  }
  if (start < 0 || duration < 0) return;
  mix_kernel_->Restart();
  mix_kernel_->clip_start_ = start;
  mix_kernel_->clip_duration_ = duration;
  if (has_units) {
    mix_kernel_->clip_units_ =
        units == "ms" ? MixAudioKernel::kMilliseconds : MixAudioKernel::kFrames;
  }
}

void MixAudioEffect::GetAudioInfo(int32_t* duration, int32_t* frequency) {
  if (resource_manager() == nullptr) {
    LOG(LS_ERROR) << "No resource manager set!";
    return;
  }
  // The lock must outlive every use of the resource pointer, so the values are copied out before
  // it goes out of scope.
  ResourceLock lock;
  resource_manager()->GetResource(resource_key_, &lock);
  Resource* resource = lock.resource();
  if (resource == nullptr) {
    LOG(LS_INFO) << "Manager does not have requested resource: " << resource_key_;
  } else if (resource->GetType() != kResourceAudio) {
    // The type is tested first because the static_cast below does no check of its own.
    LOG(LS_ERROR) << "Resource is not an audio resource: " << resource_key_;
  } else {
    const auto* audio = static_cast<AudioResource*>(resource);
    *duration = audio->number_of_samples();
    *frequency = audio->sample_frequency();
  }
}

void MixAudioEffect::BeforeVoiceKernel(EffectKernel* /*kernel*/, int position) {
  if (position == dummy_kernel_index_) {
    if (mix_kernel_->finish_pending_) SendPlayFinished();
  } else if (position == mix_kernel_index_) {
    // Worked out afresh before each mixing step, so a change of the stream flag or "mute_with_mic"
    // applies from the next one.
    mix_kernel_->muted_ = stream_flag() && mute_with_mic_;
  }
}

void MixAudioEffect::SendPlayFinished() {
  // Cleared so that one finished pass is reported once. The "loop" sent is the setting at this
  // moment, not the one in force when the pass ended.
  mix_kernel_->finish_pending_ = false;
  Json::Value value(Json::objectValue);
  value["loop"] = loop_;
  SendMessage("play_finished", value);
}

namespace {

class MixAudioCreator : public EffectCreator {
 public:
  MixAudioCreator() : EffectCreator(kEffectConfigAlways) {}
  // Each call builds a separate effect, so two "play_audio" effects share no volume, loop or clip
  // settings.
  Effect* Create(CommonEffectFactory* /*factory*/) override { return new MixAudioEffect(); }
};

}  // namespace

void RegisterMixAudioEffect(CommonEffectFactory* factory) {
  factory->RegisterEffect("play_audio", new MixAudioCreator());
}

}  // namespace effects
