#include "host/wavefile.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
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

// A writer that could not seek back leaves 0 or 0xFFFFFFFF as the data
// size; in a file, whose end is known, the samples run to it, with a
// warning. A size of 0 with nothing after it is an empty sound, said nothing of.
TEST(WaveFile, ASizeOfZeroOrAllOnesRunsToTheEndOfTheFile) {
  const struct {
    int64_t claimed;
    size_t data_bytes;  // present after the header
    size_t samples;
    const char* warning;  // in the warning; null: none
  } rows[] = {
      {0xFFFFFFFF, 8, 4, "gives its size as 0xFFFFFFFF (a writer that could not seek back); the samples are read "
                         "to the end of the file (8 bytes)"},
      {0, 6, 3, "gives its size as 0 ("},
      {0, 0, 0, nullptr},
      {8, 8, 4, nullptr},
  };
  const std::string path = ::testing::TempDir() + "/wave_to_the_end_" + std::to_string(::getpid()) + ".wav";
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.claimed) + " " + std::to_string(row.data_bytes));
    const std::string bytes = Wave(1, 1, 8000, 16, row.data_bytes, row.claimed);
    WaveData wave;
    std::string error, warning;
    ASSERT_TRUE(ParseWave(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &wave, &error, &warning))
        << error;
    EXPECT_EQ(row.samples, wave.samples.size());
    EXPECT_EQ(row.warning == nullptr, warning.empty()) << warning;
    if (row.warning != nullptr) {
      EXPECT_NE(std::string::npos, warning.find(row.warning)) << warning;
    }

    std::ofstream(path, std::ios::binary) << bytes;
    WaveReader reader;
    ASSERT_TRUE(reader.Open(path, &error)) << error;
    std::vector<int16_t> samples(16);
    EXPECT_EQ(row.samples, reader.Read(samples.data(), samples.size()));
    EXPECT_EQ("", reader.error());
    EXPECT_EQ(static_cast<int64_t>(row.samples), reader.frames());
    EXPECT_EQ(row.warning == nullptr, reader.warning().empty()) << reader.warning();
    if (row.warning != nullptr) {
      EXPECT_EQ(0u, reader.warning().rfind(path + ": the data chunk gives its size as ", 0)) << reader.warning();
    }
  }
  std::remove(path.c_str());
}

// A second format chunk was read over the first without a word: it is read
// still (the last before the data), with a warning, from memory and from a
// file alike.
TEST(WaveFile, ASecondFormatChunkWarns) {
  std::string bytes = Wave(1, 1, 8000, 16, 8);
  // fmt : PCM, stereo, 16 kHz, 64000 bytes a second, 4 a frame, 16 bits.
  const std::string second("fmt \x10\0\0\0\x01\0\x02\0\x80\x3e\0\0\0\xfa\0\0\x04\0\x10\0", 24);
  bytes.insert(36, second);
  const uint32_t riff = static_cast<uint32_t>(bytes.size() - 8);
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>(riff >> (8 * i));
  WaveData wave;
  std::string error, warning;
  ASSERT_TRUE(ParseWave(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &wave, &error, &warning))
      << error;
  EXPECT_EQ(2, wave.channels);
  EXPECT_EQ(16000, wave.sample_rate);
  const std::string said = "the file holds more than one format chunk (\"fmt \"); the last before the data is read";
  EXPECT_EQ(said, warning);

  const std::string path = ::testing::TempDir() + "/wave_two_formats_" + std::to_string(::getpid()) + ".wav";
  std::ofstream(path, std::ios::binary) << bytes;
  WaveReader reader;
  ASSERT_TRUE(reader.Open(path, &error)) << error;
  EXPECT_EQ(path + ": " + said, reader.warning());
  std::remove(path.c_str());
}

// A file whose header is refused leaves the reader with nothing to read,
// also after an earlier file: it read the refused file's bytes as samples of
// the earlier file's layout (and, fresh, divided by a frame of 0 bytes).
TEST(WaveFile, ARefusedFileLeavesNoSamplesToRead) {
  const std::string good = ::testing::TempDir() + "/wave_good_" + std::to_string(::getpid()) + ".wav";
  const std::string bad = ::testing::TempDir() + "/wave_bad_" + std::to_string(::getpid()) + ".wav";
  std::ofstream(good, std::ios::binary) << Wave(1, 1, 8000, 16, 8);
  std::ofstream(bad, std::ios::binary) << Wave(3, 1, 8000, 32, 64);  // float samples: refused
  for (bool reused : {true, false}) {
    SCOPED_TRACE(reused ? "after a good file" : "fresh");
    WaveReader reader;
    std::string error;
    if (reused) {
      ASSERT_TRUE(reader.Open(good, &error)) << error;
    }
    EXPECT_FALSE(reader.Open(bad, &error));
    std::vector<int16_t> samples(16);
    EXPECT_EQ(0u, reader.Read(samples.data(), samples.size()));
    EXPECT_EQ(0, reader.channels());
    EXPECT_EQ(-1, reader.frames());
  }
  std::remove(good.c_str());
  std::remove(bad.c_str());
}

}  // namespace
}  // namespace host

namespace host {
namespace {

// A chunk of the name and body given, with its length and pad byte.
std::string Chunk(const std::string& name, const std::string& body) {
  std::string out = name;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((body.size() >> (8 * i)) & 0xFF));
  out += body;
  if (body.size() & 1) out.push_back('\0');
  return out;
}

// A chunk the reader does not know, named and filled with each stored text
// (empty, a backslash, a lone carriage return, a lone line feed, both, a
// zero byte, a quote, 64 KiB; the name is the text's first four bytes,
// padded with blanks) before, between and after the format and data chunks,
// with the length next to its name: the file reads whole with its samples,
// in memory and as a stream, the same way.
TEST(WaveFile, ChunksNamedAndFilledWithStoredTextsAreSkippedWhole) {
  const std::string texts[] = {"", "\\", "\r", "\n", "\r\n", std::string(1, '\0'), "\"", std::string(64 * 1024, 'x')};
  WaveData wave;
  wave.sample_rate = 16000;
  wave.channels = 2;
  wave.samples = {1, -2, 3, -4, 32767, -32768};
  const std::string plain = WaveBytes(wave);
  const std::string format = plain.substr(12, 24), data = plain.substr(36);
  char path[] = "/tmp/wavestoredtext.XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_NE(-1, fd);
  close(fd);
  for (const std::string& t : texts) {
    const std::string extra = Chunk((t + "    ").substr(0, 4), t);
    for (int at = 0; at < 3; ++at) {
      SCOPED_TRACE("text of " + std::to_string(t.size()) + " byte(s) " +
                   (t.empty() ? "" : std::to_string(static_cast<unsigned char>(t[0]))) + " at " + std::to_string(at));
      std::string body = "WAVE";
      body += (at == 0 ? extra : "") + format + (at == 1 ? extra : "") + data + (at == 2 ? extra : "");
      // at 2 the extra chunk follows the data chunk, whose length ends the
      // samples before it.
      std::string bytes = "RIFF";
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((body.size() >> (8 * i)) & 0xFF));
      bytes += body;
      WaveData got;
      std::string error;
      ASSERT_TRUE(Parse(bytes, &got, &error)) << error;
      EXPECT_EQ(wave.sample_rate, got.sample_rate);
      EXPECT_EQ(wave.channels, got.channels);
      EXPECT_EQ(wave.samples, got.samples);
      {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << bytes;
      }
      WaveReader reader;
      ASSERT_TRUE(reader.Open(path, &error)) << error;
      std::vector<int16_t> streamed(wave.samples.size() + 8);
      const size_t frames = reader.Read(streamed.data(), streamed.size() / 2);
      streamed.resize(frames * 2);
      EXPECT_EQ(wave.samples, streamed);
      EXPECT_TRUE(reader.error().empty()) << reader.error();
      EXPECT_TRUE(reader.warning().empty()) << reader.warning();
    }
  }
  std::remove(path);
}

}  // namespace
}  // namespace host
