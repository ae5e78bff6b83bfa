// The host's WAVE reader over arbitrary bytes: it either refuses with a
// reason or returns whole sample frames of a supported layout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/wavefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  host::WaveData wave;
  std::string error;
  if (host::ParseWave(data, size, &wave, &error)) {
    if (wave.channels != 1 && wave.channels != 2) std::abort();
    if (wave.samples.size() % static_cast<size_t>(wave.channels) != 0) std::abort();
    if (wave.samples.size() * 2 > size) std::abort();
    (void)host::WaveBytes(wave);
  } else if (error.empty()) {
    std::abort();
  }
  return 0;
}
