// The host's WAVE reader over arbitrary bytes: it either refuses with a
// reason or returns whole sample frames of a supported layout. The same bytes
// as a file through the streaming reader: a refused file gives no samples,
// a taken one never more than its data chunk holds.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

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

  static const int fd = ::memfd_create("wave_fuzz", 0);
  if (fd < 0 || ::ftruncate(fd, 0) != 0) std::abort();
  if (size > 0 && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
  host::WaveReader reader;
  const bool opened = reader.Open("/proc/self/fd/" + std::to_string(fd), &error);
  std::vector<int16_t> samples(2 * 4096);
  size_t frames = 0;
  for (size_t got; (got = reader.Read(samples.data(), 4096)) > 0;) {
    if (!opened) std::abort();
    frames += got;
    if (frames * 2 * static_cast<size_t>(reader.channels()) > size) std::abort();
  }
  return 0;
}
