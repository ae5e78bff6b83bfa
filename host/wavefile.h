// WAVE files for the host's voice path: 16-bit PCM, mono or stereo
// (interleaved left, right). The readers take outside files: every chunk size
// is checked against the bytes present (where they are known) and anything
// else is refused with a one-line reason. WaveReader and WaveWriter hold a
// block at a time, so a sound of any length (a pipe that never ends) runs in
// flat memory. Not thread-safe; one object per thread.
#ifndef HOST_WAVEFILE_H_
#define HOST_WAVEFILE_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace host {

class OutputFile;

struct WaveData {
  int32_t sample_rate = 0;
  int32_t channels = 0;          // 1 or 2
  std::vector<int16_t> samples;  // interleaved; a whole number of sample frames
};

// A data chunk that gives its size as 0 or 0xFFFFFFFF (a writer that could
// not seek back) runs to the end of the bytes, and `warning` (when given)
// says so; else it is empty.
[[nodiscard]] bool ParseWave(const uint8_t* data, size_t size, WaveData* wave, std::string* error,
                             std::string* warning = nullptr);
std::string WaveBytes(const WaveData& wave);
// False (with the reason in `error` when given) when the file cannot be
// written; a file already at the path then stays as it was.
[[nodiscard]] bool WriteWaveFile(const std::string& path, const WaveData& wave,
                                 std::string* error = nullptr);

// A WAVE file (standard input through the descriptor the program has) read
// a block at a time: Open reads and checks the chunks before the samples,
// Read hands out the samples. A data chunk that gives its size as 0 or
// 0xFFFFFFFF (a writer that could not seek back) runs to the stream's end;
// in a regular file, whose end is known, warning() then says so (a size of 0
// with nothing after it is an empty sound, without a word). Any other size
// is the sound's length, and a stream that ends before it is damaged
// (error()).
class WaveReader {
 public:
  WaveReader() = default;
  ~WaveReader();
  WaveReader(const WaveReader&) = delete;
  WaveReader& operator=(const WaveReader&) = delete;

  // False with "PATH: reason" in `error`.
  // `shown` names the file in errors when given (- for standard input).
  [[nodiscard]] bool Open(const std::string& path, std::string* error, const std::string& shown = "");
  int32_t sample_rate() const { return sample_rate_; }
  int32_t channels() const { return channels_; }
  // Sample frames of the sound; -1 when the stream does not say.
  int64_t frames() const { return frames_; }
  // Up to `count` sample frames into `samples` (interleaved); fewer only at
  // the end or at damage, 0 after the last. error() tells damage from the end.
  size_t Read(int16_t* samples, size_t count);
  const std::string& error() const { return error_; }
  // "PATH: reason" when Open took a size as "to the end"; else empty.
  const std::string& warning() const { return warning_; }

 private:
  FILE* file_ = nullptr;
  std::string path_;
  int32_t sample_rate_ = 0;
  int32_t channels_ = 0;
  int64_t frames_ = -1;
  int64_t read_ = 0;
  std::vector<uint8_t> bytes_;  // reused from block to block
  std::string error_;
  std::string warning_;
};

// A WAVE file written a block at a time to its partial file (outputfile.h),
// put in place by Finish; destroyed unfinished, it is discarded and a file
// at the path stays as it was. Opened on a caller's OutputFile instead, it
// writes that file's partial file, and the caller commits or discards it
// (a job puts all its outputs in place together, or none). The header's sizes are written at the end by
// seeking back. An output that cannot seek (a pipe, standard output to a
// pipe) gets them ahead instead: the length Open was told, else 0xFFFFFFFF,
// the largest the format holds, which readers take as "to the end". Sizes
// past 4 GiB are written as 0xFFFFFFFF as well.
class WaveWriter {
 public:
  WaveWriter();
  ~WaveWriter();
  WaveWriter(const WaveWriter&) = delete;
  WaveWriter& operator=(const WaveWriter&) = delete;

  // `frames`: the sound's length in sample frames when known ahead, else -1.
  [[nodiscard]] bool Open(const std::string& path, int32_t sample_rate, int32_t channels, int64_t frames);
  [[nodiscard]] bool Open(OutputFile* output, int32_t sample_rate, int32_t channels, int64_t frames);
  [[nodiscard]] bool Write(const int16_t* samples, size_t frames);
  [[nodiscard]] bool Finish();
  const std::string& error() const { return error_; }

 private:
  bool Fail(int code);
  std::unique_ptr<OutputFile> owned_;  // the file Open(path) made, committed by Finish
  OutputFile* output_ = nullptr;
  FILE* file_ = nullptr;
  int32_t channels_ = 0;
  bool seekable_ = false;
  int64_t start_ = 0;         // the header's offset in the file
  uint64_t data_bytes_ = 0;   // written so far
  uint64_t header_bytes_ = 0; // the data size the header says
  std::vector<uint8_t> bytes_;
  std::string error_;
};

}  // namespace host

#endif  // HOST_WAVEFILE_H_
