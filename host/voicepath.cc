/*
 * Runs a sound through a media processor in a loop of read, process and write, with one buffer
 * shared by the three steps, so what the processor leaves in it is what gets written. StreamVoice
 * does this and leaves the result uncommitted; ProcessVoiceFile opens the input before it and
 * commits after it. `written` links the two: it can be true although StreamVoice returned false,
 * so the return value alone does not decide the commit.
 */
#include "host/voicepath.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "effects/effect.h"
#include "host/outputfile.h"
#include "plugin/mediaprocessor.h"

namespace host {

bool StreamVoice(effects::MediaProcessor* processor, uint32_t ssrc, WaveReader* in, OutputFile* out,
                 const std::string& out_path, int64_t max_frames,
                 const std::function<bool(const VoiceProgress&)>& after_frame, VoiceProgress* done,
                 std::string* error) {
  *done = VoiceProgress();
  // Rounds down: 44100 Hz gives 441, 11025 Hz gives 110. A reader that is not open has rate 0, and
  // the loop is then skipped.
  const int32_t per_channel = in->sample_rate() / 100;
  const size_t channels = in->channels() == 2 ? 2 : 1;
  // A writer that cannot seek back (a pipe) states the length ahead: the
  // part that will run, not the whole sound.
  int64_t length = in->frames();
  // At 48000 Hz, 50 frames cap the length at 50 * 480 = 24000; an unknown length stays -1.
  if (length >= 0 && max_frames >= 0) length = std::min(length, max_frames * per_channel);
  WaveWriter writer;
  const bool keep = out != nullptr;
  if (keep && !writer.Open(out, in->sample_rate(), static_cast<int32_t>(channels), length)) {
    *error = "cannot write " + out_path + ": " + writer.error();
    return false;
  }
  if (per_channel > 0) {
    std::vector<int16_t> buffer(static_cast<size_t>(per_channel) * channels);
    for (;;) {
      // A short read fills only the front: after 100 of 480, the other 380 would still hold the
      // previous frame.
      std::fill(buffer.begin(), buffer.end(), 0);
      const size_t count = in->Read(buffer.data(), static_cast<size_t>(per_channel));
      if (count == 0) break;
      effects::VoiceFrame frame{buffer.data(), per_channel, in->sample_rate(), channels == 2};
      const auto from = std::chrono::steady_clock::now();
      processor->OnVoiceFrame(ssrc, kVoiceDirectionTx, &frame);
      done->chain_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
      ++done->frames;
      done->sample_frames += static_cast<int64_t>(count);
      // Writes `count`, not `per_channel`, so the padding stays out of the result.
      if (keep && !writer.Write(buffer.data(), count)) {
        *error = "cannot write " + out_path + ": " + writer.error();
        return false;  // the writer discards its new file
      }
      if (after_frame && !after_frame(*done)) break;
      if (count < static_cast<size_t>(per_channel) || done->frames == max_frames) break;
    }
  }
  // Finishing comes before the input's error is looked at, so samples read before damage are kept.
  if (keep && !writer.Finish()) {
    *error = "cannot write " + out_path + ": " + writer.error();
    return false;
  }
  done->written = keep;
  if (!in->error().empty()) {
    // What is kept is the caller's to put in place; the line says where.
    *error = "the sound " + in->error() + " (the " + std::to_string(done->frames) +
             " frame(s) of 10 ms before it were processed" + (keep ? "; " + out_path + " keeps them" : "") + ")";
    return false;
  }
  return true;
}

bool ProcessVoiceFile(effects::MediaProcessor* processor, uint32_t ssrc, const std::string& in_path,
                      const PathTarget& target, std::string* error, std::string* warning) {
  WaveReader in;
  if (!in.Open(in_path, error)) return false;
  *warning = in.warning();
  VoiceProgress done;
  const std::string& out_path = target.path;
  OutputFile out(target);
  const bool ok = StreamVoice(processor, ssrc, &in, &out, out_path, -1, nullptr, &done, error);
  // A sound damaged part-way still keeps what came before the damage.
  if (done.written && !out.Commit()) {
    *error = "cannot write " + out_path + ": " + out.error();
    return false;
  }
  // Can be false after a successful commit, when the input was damaged part-way.
  return ok;
}

}  // namespace host
