#include "effects/effect.h"

#include <algorithm>

#include "base/logging.h"
#include "base/timeutils.h"
#include "effects/resourcemanager.h"

namespace effects {

bool IsUsableVoiceFrame(const VoiceFrame& frame, bool negative_rate_ok) {
  const bool rate_ok = negative_rate_ok ? frame.sample_rate != 0 : frame.sample_rate > 0;
  if (rate_ok && frame.samples_per_channel >= 0 &&
      (frame.samples != nullptr || frame.samples_per_channel == 0)) {
    return true;
  }
  LOG(LS_ERROR) << "Invalid audio frame in ProcessVoice(): rate " << frame.sample_rate
                << ", samples " << frame.samples_per_channel;
  return false;
}

Effect::Effect() = default;

Effect::~Effect() {
  if (!kernels_.empty()) {
    LOG(LS_WARNING) << "DeleteKernels() has not been called. Will leak memory.";
  }
}

bool Effect::Init(const Json::Value& properties) {
  initialised_ = true;
  Modify(properties);
  return true;
}

void Effect::Modify(const Json::Value& properties) {
  if (!properties.isObject()) return;
  std::lock_guard<std::recursive_mutex> video(video_lock_);
  std::lock_guard<std::recursive_mutex> voice(voice_lock_);
  HandleProperties(properties);
}

void Effect::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (enabled) {
    enabled_since_ = base::Time();
  } else {
    enabled_total_ += base::Time() - enabled_since_;  // wraps like the clock
  }
}

void Effect::SetResourceManager(ResourceManager* manager) {
  // Drop one connection before adding one, so that setting the same manager
  // again leaves exactly one.
  if (resource_manager_ != nullptr) resource_manager_->SignalResourceLoaded.disconnect(this);
  resource_manager_ = manager;
  if (manager != nullptr) manager->SignalResourceLoaded.connect(this, &Effect::OnResourceLoaded);
  for (EffectKernel* kernel : kernels_) kernel->resource_manager_ = manager;
}

bool Effect::HasVoiceKernels() {
  if (!initialised_) {
    LOG(LS_ERROR) << "Must call Init() first.";
    return false;
  }
  for (EffectKernel* kernel : kernels_) {
    if (kernel->HandlesVoice()) return true;
  }
  return false;
}

bool Effect::HasVideoKernels() {
  if (!initialised_) {
    LOG(LS_ERROR) << "Must call Init() first.";
    return false;
  }
  for (EffectKernel* kernel : kernels_) {
    if (kernel->HandlesVideo()) return true;
  }
  return false;
}

int Effect::AddKernel(EffectKernel* kernel) {
  // No null entry joins the list: every walk of it (frames, the kernel
  // queries, a new manager) calls into each kernel and would crash on it.
  // The kernels added later keep their positions as their indexes.
  if (kernel == nullptr) {
    LOG(LS_ERROR) << "Cannot add a NULL kernel.";
    return -1;
  }
  // A kernel the effect already owns is not added again: listed twice, it
  // ran twice per frame and DeleteKernels deleted it twice.
  if (std::find(kernels_.begin(), kernels_.end(), kernel) != kernels_.end()) {
    LOG(LS_ERROR) << "Cannot add a kernel twice.";
    return -1;
  }
  kernel->resource_manager_ = resource_manager_;
  kernels_.push_back(kernel);
  return static_cast<int>(kernels_.size()) - 1;
}

void Effect::DeleteKernels() {
  for (EffectKernel* kernel : kernels_) delete kernel;
  kernels_.clear();
}

void Effect::ProcessVideo(uint32_t frame_number, EffectImage* image) {
  if (!initialised_) {
    LOG(LS_ERROR) << "Must call Init() first.";
    return;
  }
  if (!enabled_) return;
  // Every kernel works on the image in place: a null one crashed nearly
  // every effect of the catalogue. It is refused before any kernel runs.
  if (image == nullptr) {
    LOG(LS_ERROR) << "NULL input image pointer.";
    return;
  }
  video_profile_.Start();
  std::lock_guard<std::recursive_mutex> lock(video_lock_);
  int position = 0;
  for (EffectKernel* kernel : kernels_) {
    if (kernel->HandlesVideo()) {
      BeforeVideoKernel(kernel, position);
      kernel->ProcessVideo(frame_number, image);
    }
    ++position;
  }
  video_profile_.Stop();
  if (frame_number % 300 == 0) {
    LOG(LS_INFO) << "Effect video profile for id '" << id_ << "' " << video_profile_;
  }
}

void Effect::ProcessVoice(uint32_t frame_number, VoiceFrame* frame) {
  if (!initialised_) {
    LOG(LS_ERROR) << "Must call Init() first.";
    return;
  }
  if (!enabled_) return;
  voice_profile_.Start();
  std::lock_guard<std::recursive_mutex> lock(voice_lock_);
  int position = 0;
  for (EffectKernel* kernel : kernels_) {
    if (kernel->HandlesVoice()) {
      BeforeVoiceKernel(kernel, position);
      kernel->ProcessVoice(frame_number, frame);
    }
    ++position;
  }
  voice_profile_.Stop();
  if (frame_number % 300 == 0) {
    LOG(LS_INFO) << "Effect voice profile for id '" << id_ << "' " << voice_profile_;
  }
}

void Effect::SendMessage(const std::string& key, const Json::Value& value) {
  Json::Value message(Json::objectValue);
  message["effect_handle"] = handle_;
  message[key] = value;
  SignalNotification.emit(message);
}

bool Effect::LoadResource(const Json::Value& descriptor, std::string* key) {
  if (resource_manager_ == nullptr) {
    LOG(LS_ERROR) << "No resource manager set!";
    return false;
  }
  return resource_manager_->LoadResource(descriptor, key);
}

}  // namespace effects
