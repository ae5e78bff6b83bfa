#include "host/voicepath.h"

#include <algorithm>
#include <vector>

#include "effects/effect.h"
#include "plugin/mediaprocessor.h"

namespace host {

void ProcessVoiceClip(effects::MediaProcessor* processor, uint32_t ssrc, const WaveData& in,
                      WaveData* out, const std::function<void()>& after_frame) {
  *out = in;
  const int32_t per_channel = in.sample_rate / 100;
  const size_t channels = in.channels == 2 ? 2 : 1;
  if (per_channel <= 0) return;
  const size_t frame_values = static_cast<size_t>(per_channel) * channels;
  std::vector<int16_t> buffer(frame_values);
  for (size_t start = 0; start < in.samples.size(); start += frame_values) {
    const size_t count = std::min(frame_values, in.samples.size() - start);
    std::fill(buffer.begin(), buffer.end(), 0);
    std::copy_n(in.samples.begin() + static_cast<std::ptrdiff_t>(start), count, buffer.begin());
    effects::VoiceFrame frame{buffer.data(), per_channel, in.sample_rate, channels == 2};
    processor->OnVoiceFrame(ssrc, kVoiceDirectionTx, &frame);
    std::copy_n(buffer.begin(), count, out->samples.begin() + static_cast<std::ptrdiff_t>(start));
    if (after_frame) after_frame();
  }
}

}  // namespace host
