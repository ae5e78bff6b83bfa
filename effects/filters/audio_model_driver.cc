// Test driver for the numpy checks of the audio signal processing:
//   audio_model_driver fft N SIGN < 2N float32 values (real, imaginary)
// writes the transformed 2N float32 values.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "effects/filters/pitchshiftkernel.h"
#include "testing/toolserver.h"

static int toolMain(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[1], "fft") != 0) return 2;
  const int n = std::atoi(argv[2]);
  const int sign = std::atoi(argv[3]);
  if (n < 1 || n > (1 << 20)) return 2;
  std::vector<float> buffer(2 * static_cast<size_t>(n));
  if (std::fread(buffer.data(), sizeof(float), buffer.size(), stdin) != buffer.size()) return 2;
  effects::PitchShifter::Fft(buffer.data(), n, sign);
  return std::fwrite(buffer.data(), sizeof(float), buffer.size(), stdout) == buffer.size() ? 0 : 1;
}

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, toolMain, nullptr); }
