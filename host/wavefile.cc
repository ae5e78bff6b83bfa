#include "host/wavefile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "host/outputfile.h"

namespace host {

namespace {

constexpr int32_t kMaxSampleRate = 768000;

uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void Put32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}

}  // namespace

bool ParseWave(const uint8_t* data, size_t size, WaveData* wave, std::string* error) {
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
    *error = "not a RIFF WAVE file";
    return false;
  }
  bool have_format = false;
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  size_t pos = 12;
  while (pos + 8 <= size) {
    const uint8_t* chunk = data + pos;
    const uint64_t length = Le32(chunk + 4);
    const size_t body = pos + 8;
    if (length > size - body) {
      *error = "a chunk runs past the end of the file";
      return false;
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length < 16) {
        *error = "the format chunk is too short";
        return false;
      }
      format = Le16(data + body);
      channels = Le16(data + body + 2);
      rate = Le32(data + body + 4);
      bits = Le16(data + body + 14);
      // WAVE_FORMAT_EXTENSIBLE names its real format in the sub-format's first two bytes.
      if (format == 0xFFFE && length >= 26) format = Le16(data + body + 24);
      have_format = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!have_format) {
        *error = "the data chunk comes before the format chunk";
        return false;
      }
      if (format != 1 || bits != 16) {
        *error = "only 16-bit PCM is supported (format " + std::to_string(format) + ", " +
                 std::to_string(bits) + " bits)";
        return false;
      }
      if (channels != 1 && channels != 2) {
        *error = "only mono and stereo are supported (" + std::to_string(channels) + " channels)";
        return false;
      }
      if (rate < 100 || rate > kMaxSampleRate) {
        *error = "unsupported sample rate " + std::to_string(rate);
        return false;
      }
      const size_t frames = static_cast<size_t>(length) / (2u * channels);
      wave->sample_rate = static_cast<int32_t>(rate);
      wave->channels = channels;
      wave->samples.resize(frames * channels);
      for (size_t i = 0; i < wave->samples.size(); ++i) {
        wave->samples[i] = static_cast<int16_t>(Le16(data + body + 2 * i));
      }
      return true;
    }
    pos = body + static_cast<size_t>(length) + (length & 1);
  }
  *error = have_format ? "no data chunk" : "no format chunk";
  return false;
}

bool ReadWaveFile(const std::string& path, WaveData* wave, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *error = "cannot read " + path;
    return false;
  }
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!ParseWave(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), wave, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

std::string WaveBytes(const WaveData& wave) {
  const uint32_t data_bytes = static_cast<uint32_t>(wave.samples.size() * 2);
  const uint16_t block = static_cast<uint16_t>(2 * wave.channels);
  std::string out = "RIFF";
  Put32(&out, 36 + data_bytes);
  out += "WAVEfmt ";
  Put32(&out, 16);
  Put16(&out, 1);
  Put16(&out, static_cast<uint16_t>(wave.channels));
  Put32(&out, static_cast<uint32_t>(wave.sample_rate));
  Put32(&out, static_cast<uint32_t>(wave.sample_rate) * block);
  Put16(&out, block);
  Put16(&out, 16);
  out += "data";
  Put32(&out, data_bytes);
  for (int16_t s : wave.samples) Put16(&out, static_cast<uint16_t>(s));
  return out;
}

bool WriteWaveFile(OutputFile* output, const WaveData& wave, std::string* error) {
  const int fd = output->OpenNew();
  if (fd < 0) {
    if (error != nullptr) *error = output->error();
    return false;
  }
  const std::string bytes = WaveBytes(wave);
  size_t done = 0;
  int code = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      code = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0 && code == 0) code = errno;
  if (code == 0) return true;
  if (error != nullptr) *error = std::strerror(code);
  return false;
}

bool WriteWaveFile(const std::string& path, const WaveData& wave, std::string* error) {
  OutputFile output(path);
  if (!WriteWaveFile(&output, wave, error)) return false;  // `output` removes its new file, never the target
  if (output.Commit()) return true;
  if (error != nullptr) *error = output.error();
  return false;
}

}  // namespace host
