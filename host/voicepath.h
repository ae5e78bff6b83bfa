// The host's voice path: a WAVE sound cut into 10 ms frames (rate / 100
// samples per channel) and handed, in order and on the calling (main)
// thread, to the media processor's voice-frame entry, as a voice engine
// would. The sound is read, processed and written a frame at a time, so
// memory stays flat for any length. The last frame is padded with silence
// to a whole frame; the result keeps the input's rate, channels and length.
#ifndef HOST_VOICEPATH_H_
#define HOST_VOICEPATH_H_

#include <cstdint>
#include <functional>
#include <string>

#include "host/outputfile.h"
#include "host/wavefile.h"

namespace effects {
class MediaProcessor;
}  // namespace effects

namespace host {

// Direction of the voice stream the job's effects join ("dir": "tx").
constexpr int32_t kVoiceDirectionTx = 2;

struct VoiceProgress {
  int64_t frames = 0;          // 10 ms frames done
  int64_t sample_frames = 0;   // sample frames of the input done
  double chain_seconds = 0;    // spent in the voice-frame entry
  bool written = false;        // the result was written whole to the output's partial file
};

// Streams `in` through the voice path into the partial file of `out`, named
// `out_path` in messages (null: the result is not kept); the caller commits
// or discards it. At most `max_frames` 10 ms frames run (-1: the whole
// sound), and the result's header gives the length that is written.
// `after_frame` runs after each frame (the job drains the page and shows its
// progress there); returning false stops after that frame, and what was done
// is written. False with one line in `error` when
// the output cannot be written or the input is damaged part-way (what came
// before it is written, `done->written`, for the caller to put in place).
[[nodiscard]] bool StreamVoice(effects::MediaProcessor* processor, uint32_t ssrc, WaveReader* in,
                               OutputFile* out, const std::string& out_path, int64_t max_frames,
                               const std::function<bool(const VoiceProgress&)>& after_frame,
                               VoiceProgress* done, std::string* error);

// The same from the file `in_path` into `out` (as a file table identified
// it), without progress; what the reader warns of (a size taken as "to the
// end", wavefile.h) goes to `warning`.
[[nodiscard]] bool ProcessVoiceFile(effects::MediaProcessor* processor, uint32_t ssrc, const std::string& in_path,
                                    const PathTarget& out, std::string* error, std::string* warning);

}  // namespace host

#endif  // HOST_VOICEPATH_H_
