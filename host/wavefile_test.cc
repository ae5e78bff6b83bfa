#include "host/wavefile.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace host {
namespace {

// A RIFF file with the given format fields and `data_bytes` of samples; the
// data chunk may claim `claimed` bytes instead.
std::string Wave(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits,
                 size_t data_bytes, int64_t claimed = -1) {
  WaveData wave;
  wave.sample_rate = static_cast<int32_t>(rate);
  wave.channels = channels;
  wave.samples.assign(data_bytes / 2, 0x1234);
  std::string bytes = WaveBytes(wave);
  bytes[20] = static_cast<char>(format & 0xFF);
  bytes[21] = static_cast<char>(format >> 8);
  bytes[34] = static_cast<char>(bits);
  if (claimed >= 0) {
    for (int i = 0; i < 4; ++i) bytes[40 + i] = static_cast<char>((claimed >> (8 * i)) & 0xFF);
  }
  return bytes;
}

bool Parse(const std::string& bytes, WaveData* wave, std::string* error) {
  return ParseWave(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), wave, error);
}

TEST(WaveFile, RoundTripKeepsLayoutAndOddTailsAreCut) {
  WaveData wave;
  wave.sample_rate = 32000;
  wave.channels = 2;
  wave.samples = {1, -2, 32767, -32768, 5, 6};
  WaveData back;
  std::string error;
  ASSERT_TRUE(Parse(WaveBytes(wave), &back, &error)) << error;
  EXPECT_EQ(back.sample_rate, 32000);
  EXPECT_EQ(back.channels, 2);
  EXPECT_EQ(back.samples, wave.samples);

  // A stereo data chunk with a stray half frame keeps only whole frames.
  ASSERT_TRUE(Parse(Wave(1, 2, 8000, 16, 10), &back, &error)) << error;
  EXPECT_EQ(back.samples.size(), 4u);
}

TEST(WaveFile, RefusesWhatTheVoicePathCannotTakeWithAReason) {
  struct Case {
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"RIFX....WAVE", "not a RIFF WAVE file"},
      {Wave(1, 1, 8000, 8, 8), "only 16-bit PCM"},
      {Wave(3, 1, 8000, 16, 8), "only 16-bit PCM"},
      {Wave(1, 3, 8000, 16, 12), "only mono and stereo"},
      {Wave(1, 1, 99, 16, 8), "unsupported sample rate"},
      {Wave(1, 1, 8000, 16, 8, 0xFFFFFFF0), "runs past the end"},
      {Wave(1, 1, 8000, 16, 8).substr(0, 36), "no data chunk"},
      {Wave(1, 1, 8000, 16, 8).substr(0, 12), "no format chunk"},
  };
  for (const Case& c : cases) {
    WaveData wave;
    std::string error;
    EXPECT_FALSE(Parse(c.bytes, &wave, &error)) << c.reason;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace host
