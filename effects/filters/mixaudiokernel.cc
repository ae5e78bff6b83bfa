#include "effects/filters/mixaudiokernel.h"

#include <algorithm>
#include <cmath>

#include "base/logging.h"
#include "effects/audioresource.h"
#include "effects/resourcemanager.h"

namespace effects {

namespace {

// Float positions far beyond any clip saturate instead of overflowing.
int64_t FloorToInt64(float v) {
  constexpr float kLimit = 4.0e18f;
  if (!(v < kLimit)) return static_cast<int64_t>(kLimit);
  if (v <= 0.0f) return 0;
  return static_cast<int64_t>(v);
}

// A clip value in resource sample frames. The product is formed in 64 bits:
// in 32 it overflows for a start or duration past 44.7 s at 48 kHz, and the
// clip would then start or end somewhere else.
int64_t ToFrames(int32_t value, int32_t units, int32_t rate) {
  if (units == MixAudioKernel::kMilliseconds) {
    return static_cast<int64_t>(rate) * value / 1000;
  }
  return value;
}

}  // namespace

void MixAudioKernel::ProcessVoice(uint32_t /*frame_number*/, VoiceFrame* frame) {
  if (resource_manager_ == nullptr) return;
  ResourceLock lock;
  resource_manager_->GetResource(resource_key_, &lock);
  Resource* resource = lock.resource();
  if (resource == nullptr) {
    if (report_missing_) {
      LOG(LS_INFO) << "Manager does not have requested resource: " << resource_key_;
      report_missing_ = false;
    }
    return;
  }
  if (resource->GetType() != kResourceAudio) {
    if (report_missing_) {
      LOG(LS_ERROR) << "Resource is not an audio resource: " << resource_key_;
      report_missing_ = false;
    }
    return;
  }
  report_missing_ = true;
  if (frame == nullptr) {
    LOG(LS_ERROR) << "Null audio frame for ProcessVoice().";
    return;
  }
  if (!IsUsableVoiceFrame(*frame)) return;
  const auto* audio = static_cast<AudioResource*>(resource);
  const int32_t rate = audio->sample_frequency();
  const int64_t length = audio->samples() != nullptr ? audio->number_of_samples() : 0;
  const int16_t* src = audio->samples();
  const int32_t n = frame->samples_per_channel;
  int16_t* dst = frame->samples;

  const int32_t c = frame_counter_;
  frame_counter_ = c == INT32_MAX ? c : c + 1;
  const float ratio = static_cast<float>(rate) / static_cast<float>(frame->sample_rate);
  const float frame_advance = static_cast<float>(n) * ratio;
  const int64_t base = FloorToInt64(frame_advance * static_cast<float>(c));
  const int64_t next_base = FloorToInt64(frame_advance * static_cast<float>(c + int64_t{1}));
  if (muted_) return;
  // A resource rate of 0 or below (a WAVE rate field of 2^31 or more reads as
  // negative) gives no forward index: every output sample had the clip's
  // start sample added to it and the clip never ended, looped or not. Such a
  // sound has nothing to play, so it ends at once, reported once.
  if (rate <= 0) {
    if (!finished_) {
      finished_ = true;
      finish_pending_ = true;
    }
    return;
  }

  const int64_t start = ToFrames(clip_start_, clip_units_, rate);
  if (start >= length || start < 0) return;
  const int64_t end =
      std::min(start + ToFrames(clip_duration_, clip_units_, rate), length);
  const int64_t len = end - start;
  const float gain = 0.5f * volume_;
  const bool loop = loop_;
  if (loop && len <= 0) return;  // a looped empty clip has nothing to repeat

  int64_t remembered = position_;
  for (int32_t i = 0; i < n; ++i) {
    int64_t idx = FloorToInt64(static_cast<float>(i) * ratio) + base;
    if (loop) {
      // A pass ends where the next sample's index enters the next pass,
      // whatever the step between the two. Testing one step of the ratio's
      // integer part flags every sample for ratios below 1, and for a
      // fractional ratio misses an end that the real step jumps over (no
      // report, no restart for that pass).
      const int64_t next =
          i + 1 < n ? FloorToInt64(static_cast<float>(i + 1) * ratio) + base : next_base;
      const bool wrapped = next / len > idx / len;
      idx %= len;
      if (wrapped) {
        finish_pending_ = true;
        frame_counter_ = 0;
        finished_ = false;
      }
    }
    const int64_t pos = idx + start;
    if (pos >= start && pos < end) {
      // Clamped in float first: a large volume must not overflow the conversion.
      const float scaled = std::clamp(static_cast<float>(src[pos]) * gain, -65536.0f, 65536.0f);
      const int32_t v = static_cast<int32_t>(scaled);
      if (frame->stereo) {
        for (int ch = 0; ch < 2; ++ch) {
          int16_t& sample = dst[2 * static_cast<size_t>(i) + ch];
          sample = static_cast<int16_t>(std::clamp(sample + v, -32768, 32767));
        }
      } else {
        dst[i] = static_cast<int16_t>(std::clamp(dst[i] + v, -32768, 32767));
      }
      remembered = idx;
    } else {
      remembered = end - 1;
      if (!finished_ && !loop) {
        finished_ = true;
        finish_pending_ = true;
      }
    }
  }
  if (n > 0) position_ = static_cast<int32_t>(remembered);
}

}  // namespace effects
