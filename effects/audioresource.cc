#include "effects/audioresource.h"

#include <algorithm>
#include <cstring>

#include "base/logging.h"

namespace effects {
namespace {

int32_t Read32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                              uint32_t{p[3]} << 24);
}
int16_t Read16(const uint8_t* p) { return static_cast<int16_t>(uint16_t(p[0] | p[1] << 8)); }

}  // namespace

AudioResource::AudioResource(const std::string& key, const int16_t* samples,
                             int32_t number_of_samples, int32_t sample_frequency)
    : Resource(key), sample_frequency_(sample_frequency) {
  if (samples == nullptr) {
    sample_frequency_ = 0;
    return;
  }
  if (number_of_samples < 1) {
    LOG(LS_ERROR) << "Number of samples has to be >0: " << number_of_samples;
    return;
  }
  samples_.reset(new int16_t[static_cast<size_t>(number_of_samples)]);
  std::copy(samples, samples + number_of_samples, samples_.get());
  number_of_samples_ = number_of_samples;
}

bool AudioResource::ParseWaveByteStream(const uint8_t* data, uint32_t length) {
  if (data == nullptr || length < 44) {
    LOG(LS_ERROR) << "The length of the audio stream is " << length << ", which is storter than"
                  << " the wave format header size.";
    return false;
  }
  const int64_t riff_size = Read32(data + 4);
  if (riff_size + 8 != int64_t{length}) {
    LOG(LS_ERROR) << "Expected length does not match stream size." << " Expected len: "
                  << riff_size + 8 << " stream size: " << length;
    return false;
  }
  if (std::memcmp(data + 8, "WAVE", 4) != 0) {
    LOG(LS_ERROR) << "Invalid file format. Only WAVE is currently supported.";
    return false;
  }
  const int32_t format_size = Read32(data + 16);
  if (format_size != 16) {
    LOG(LS_ERROR) << "Unsupported Wave Header Format Length. Expected Length:" << 16
                  << " Actual:" << format_size;
    return false;
  }
  const int16_t tag = Read16(data + 20);
  if (tag != 1) {
    LOG(LS_ERROR) << "Unsupported Wave Format Tag. Expected Tag:" << 1 << " Actual:" << tag;
    return false;
  }
  const int16_t channels = Read16(data + 22);
  if (channels == 0) {
    LOG(LS_ERROR) << "Unexpected number of channels for resource: 0";
    return false;
  }
  const int32_t rate = Read32(data + 24);
  const int16_t bits = Read16(data + 34);
  if (bits != 16) {
    LOG(LS_ERROR) << "Unexpected sample size: " << bits;
    return false;
  }
  // The tag is searched byte by byte; it must leave room for its length word.
  int64_t position = -1;
  for (int64_t p = 36; p + 8 <= int64_t{length}; ++p) {
    if (std::memcmp(data + p, "data", 4) == 0) {
      position = p;
      break;
    }
  }
  if (position < 0) {
    LOG(LS_ERROR) << "Cannot find the data chunk in the raw stream.";
    return false;
  }
  const int32_t data_length = Read32(data + position + 4);
  if (rate == 0 || data_length == 0) {
    LOG(LS_ERROR) << "Invalid meta data for wave audio stream." << " sample_frequency: " << rate
                  << " data_length: " << data_length;
    return false;
  }
  // A negative length or channel count would give a negative sample count
  // (an allocation of no defined size) or, both negative, frames read
  // backwards from before the data.
  if (data_length < 0 || channels < 0) {
    LOG(LS_ERROR) << "Invalid meta data for wave audio stream." << " channels: " << channels
                  << " data_length: " << data_length;
    return false;
  }
  // A chunk that claims more than the stream holds is cut to what is there.
  const int64_t present = int64_t{length} - (position + 8);
  const int64_t bytes = std::min<int64_t>(data_length, present);
  const int64_t frame_bytes = 2 * int64_t{channels};
  // A length shorter than one frame gives a track of no samples.
  const int64_t n = bytes / frame_bytes;
  std::unique_ptr<int16_t[]> samples(new int16_t[static_cast<size_t>(n)]);
  const uint8_t* first = data + position + 8;
  for (int64_t k = 0; k < n; ++k) samples[k] = Read16(first + frame_bytes * k);
  sample_frequency_ = rate;
  number_of_samples_ = static_cast<int32_t>(n);
  samples_ = std::move(samples);
  return true;
}

}  // namespace effects
