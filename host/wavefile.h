// WAVE files for the host's voice path: 16-bit PCM, mono or stereo
// (interleaved left, right). The reader takes outside files: every chunk size
// is checked against the bytes present and anything else is refused with a
// one-line reason.
#ifndef HOST_WAVEFILE_H_
#define HOST_WAVEFILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

class OutputFile;

struct WaveData {
  int32_t sample_rate = 0;
  int32_t channels = 0;          // 1 or 2
  std::vector<int16_t> samples;  // interleaved; a whole number of sample frames
};

[[nodiscard]] bool ParseWave(const uint8_t* data, size_t size, WaveData* wave, std::string* error);
[[nodiscard]] bool ReadWaveFile(const std::string& path, WaveData* wave, std::string* error);
std::string WaveBytes(const WaveData& wave);
// False (with the reason in `error` when given) when the file cannot be
// written; a file already at the path then stays as it was.
[[nodiscard]] bool WriteWaveFile(const std::string& path, const WaveData& wave,
                                 std::string* error = nullptr);
// The same into the new file of `output`, which the caller then commits or
// discards.
[[nodiscard]] bool WriteWaveFile(OutputFile* output, const WaveData& wave, std::string* error = nullptr);

}  // namespace host

#endif  // HOST_WAVEFILE_H_
