// The host's voice path: a WAVE clip cut into 10 ms frames (rate / 100
// samples per channel) and handed, in order and on the calling (main)
// thread, to the media processor's voice-frame entry, as a voice engine
// would. The last frame is padded with silence to a whole frame; the result
// keeps the input's rate, channels and length.
#ifndef HOST_VOICEPATH_H_
#define HOST_VOICEPATH_H_

#include <cstdint>
#include <functional>

#include "host/wavefile.h"

namespace effects {
class MediaProcessor;
}  // namespace effects

namespace host {

// Direction of the voice stream the job's effects join ("dir": "tx").
constexpr int32_t kVoiceDirectionTx = 2;

// `after_frame` runs after each frame (the job drains the page there).
void ProcessVoiceClip(effects::MediaProcessor* processor, uint32_t ssrc, const WaveData& in,
                      WaveData* out, const std::function<void()>& after_frame = nullptr);

}  // namespace host

#endif  // HOST_VOICEPATH_H_
