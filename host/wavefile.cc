#include "host/wavefile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/outputfile.h"

namespace host {

namespace {

constexpr int32_t kMaxSampleRate = 768000;
// The header's sizes are 32 bits; a pipe's writer that could not seek back
// puts the largest there (or 0) for "to the end".
constexpr uint32_t kUnknownSize = 0xFFFFFFFF;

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

uint32_t Clamp32(uint64_t v) { return v > kUnknownSize ? kUnknownSize : static_cast<uint32_t>(v); }

// The 44 bytes before the samples, for `data_bytes` of them.
std::string WaveHeader(int32_t sample_rate, int32_t channels, uint64_t data_bytes) {
  const uint16_t block = static_cast<uint16_t>(2 * channels);
  std::string out = "RIFF";
  Put32(&out, Clamp32(36 + data_bytes));
  out += "WAVEfmt ";
  Put32(&out, 16);
  Put16(&out, 1);
  Put16(&out, static_cast<uint16_t>(channels));
  Put32(&out, static_cast<uint32_t>(sample_rate));
  Put32(&out, static_cast<uint32_t>(sample_rate) * block);
  Put16(&out, block);
  Put16(&out, 16);
  out += "data";
  Put32(&out, Clamp32(data_bytes));
  return out;
}

// Where the chunk walk reads: bytes in memory, or a file or pipe read as it
// goes. left() is -1 where the bytes still to come are not known (a pipe).
class ChunkSource {
 public:
  virtual ~ChunkSource() = default;
  virtual size_t Read(uint8_t* to, size_t n) = 0;
  // False when the bytes end first.
  virtual bool Skip(uint64_t n) = 0;
  virtual int64_t left() const = 0;
};

class MemorySource : public ChunkSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Read(uint8_t* to, size_t n) override {
    n = std::min(n, size_ - pos_);
    if (n > 0) std::memcpy(to, data_ + pos_, n);
    pos_ += n;
    return n;
  }
  bool Skip(uint64_t n) override {
    if (n > size_ - pos_) return false;
    pos_ += static_cast<size_t>(n);
    return true;
  }
  int64_t left() const override { return static_cast<int64_t>(size_ - pos_); }
  size_t pos() const { return pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

class StreamSource : public ChunkSource {
 public:
  explicit StreamSource(FILE* file) : file_(file) {
    struct stat info {};
    const off_t at = ::ftello(file);
    if (::fstat(::fileno(file), &info) == 0 && S_ISREG(info.st_mode) && at >= 0) {
      left_ = static_cast<int64_t>(info.st_size) - at;
    }
  }
  size_t Read(uint8_t* to, size_t n) override {
    const size_t got = std::fread(to, 1, n, file_);
    if (left_ >= 0) left_ -= static_cast<int64_t>(got);
    return got;
  }
  bool Skip(uint64_t n) override {
    if (left_ >= 0) {
      if (n > static_cast<uint64_t>(left_) || ::fseeko(file_, static_cast<off_t>(n), SEEK_CUR) != 0) return false;
      left_ -= static_cast<int64_t>(n);
      return true;
    }
    uint8_t block[4096];
    while (n > 0) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(n, sizeof(block)));
      if (std::fread(block, 1, want, file_) != want) return false;
      n -= want;
    }
    return true;
  }
  int64_t left() const override { return left_; }

 private:
  FILE* file_;
  int64_t left_ = -1;
};

struct WaveLayout {
  int32_t sample_rate = 0;
  int32_t channels = 0;
  int64_t data_bytes = -1;  // -1: to the end of a stream
  std::string warning;      // a size taken as "to the end" of a file, a second format; empty: none
};

// Walks the chunks up to the samples, which the source is then at.
bool ReadWaveHeader(ChunkSource* source, WaveLayout* layout, std::string* error) {
  uint8_t riff[12];
  if (source->Read(riff, sizeof(riff)) != sizeof(riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0) {
    *error = "not a RIFF WAVE file";
    return false;
  }
  bool have_format = false;
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  for (;;) {
    uint8_t chunk[8];
    if (source->Read(chunk, sizeof(chunk)) != sizeof(chunk)) break;
    const uint32_t size = Le32(chunk + 4);
    const bool is_data = std::memcmp(chunk, "data", 4) == 0;
    const bool unknown = is_data && (size == 0 || size == kUnknownSize);
    const bool to_the_end = unknown && source->left() < 0;
    // A writer that could not seek back (our own on a pipe too) leaves 0 or
    // 0xFFFFFFFF; saved to a file, that is still "to the end": refused as a
    // chunk past the end, or read as no sound, it would be lost.
    uint64_t length = size;
    if (unknown && source->left() >= 0 && static_cast<uint64_t>(source->left()) != size) {
      length = static_cast<uint64_t>(source->left());
      layout->warning += std::string(layout->warning.empty() ? "" : "; ") + "the data chunk gives its size as " +
                         (size == 0 ? "0" : "0xFFFFFFFF") +
                         " (a writer that could not seek back); the samples are read to the end of the file (" +
                         std::to_string(length) + " bytes)";
    }
    if (source->left() >= 0 && length > static_cast<uint64_t>(source->left())) {
      *error = "a chunk runs past the end of the file";
      return false;
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length < 16) {
        *error = "the format chunk is too short";
        return false;
      }
      uint8_t body[26] = {};
      const size_t take = std::min<size_t>(length, sizeof(body));
      if (source->Read(body, take) != take || !source->Skip(length - take)) {
        *error = "a chunk runs past the end of the file";
        return false;
      }
      // A second format chunk was taken over the first without a word: the
      // file says two things of its samples, and the last before the data
      // is the one read.
      if (have_format) {
        layout->warning += std::string(layout->warning.empty() ? "" : "; ") +
                           "the file holds more than one format chunk (\"fmt \"); the last before the data is read";
      }
      format = Le16(body);
      channels = Le16(body + 2);
      rate = Le32(body + 4);
      bits = Le16(body + 14);
      // WAVE_FORMAT_EXTENSIBLE names its real format in the sub-format's first two bytes.
      if (format == 0xFFFE && length >= 26) format = Le16(body + 24);
      have_format = true;
    } else if (is_data) {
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
      layout->sample_rate = static_cast<int32_t>(rate);
      layout->channels = channels;
      layout->data_bytes = to_the_end ? -1 : static_cast<int64_t>(length);
      return true;
    } else if (!source->Skip(length)) {
      *error = "a chunk runs past the end of the file";
      return false;
    }
    if (length & 1) (void)source->Skip(1);  // the pad byte; its absence ends the walk
  }
  *error = have_format ? "no data chunk" : "no format chunk";
  return false;
}

void SamplesFromBytes(const uint8_t* bytes, size_t count, int16_t* samples) {
  for (size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(Le16(bytes + 2 * i));
}

}  // namespace

bool ParseWave(const uint8_t* data, size_t size, WaveData* wave, std::string* error, std::string* warning) {
  MemorySource source(data, size);
  WaveLayout layout;
  if (!ReadWaveHeader(&source, &layout, error)) return false;
  if (warning != nullptr) *warning = layout.warning;
  const size_t frames = static_cast<size_t>(layout.data_bytes) / (2u * static_cast<size_t>(layout.channels));
  wave->sample_rate = layout.sample_rate;
  wave->channels = layout.channels;
  wave->samples.resize(frames * static_cast<size_t>(layout.channels));
  SamplesFromBytes(data + source.pos(), wave->samples.size(), wave->samples.data());
  return true;
}

std::string WaveBytes(const WaveData& wave) {
  std::string out = WaveHeader(wave.sample_rate, wave.channels, wave.samples.size() * 2);
  for (int16_t s : wave.samples) Put16(&out, static_cast<uint16_t>(s));
  return out;
}

bool WriteWaveFile(const std::string& path, const WaveData& wave, std::string* error) {
  WaveWriter writer;
  const size_t frames = wave.channels > 0 ? wave.samples.size() / static_cast<size_t>(wave.channels) : 0;
  if (writer.Open(path, wave.sample_rate, wave.channels, static_cast<int64_t>(frames)) &&
      writer.Write(wave.samples.data(), frames) && writer.Finish()) {
    return true;
  }
  if (error != nullptr) *error = writer.error();
  return false;  // the writer removes its new file, never the target
}

WaveReader::~WaveReader() {
  if (file_ != nullptr) std::fclose(file_);
}

bool WaveReader::Open(const std::string& path, std::string* error, const std::string& shown) {
  if (file_ != nullptr) std::fclose(file_);
  path_ = shown.empty() ? path : shown;
  read_ = 0;
  error_.clear();
  warning_.clear();
  sample_rate_ = 0;
  channels_ = 0;
  frames_ = -1;
  file_ = OpenInputStream(path);
  if (file_ == nullptr) {
    *error = "cannot read " + path_ + ": " + std::strerror(errno);
    return false;
  }
  StreamSource source(file_);
  WaveLayout layout;
  if (!ReadWaveHeader(&source, &layout, error)) {
    // A refused file is closed: the reader stayed on it with the earlier
    // file's layout, and Read took the refused file's bytes as its samples
    // (or, with no earlier file, divided by a frame of 0 bytes).
    std::fclose(file_);
    file_ = nullptr;
    *error = path_ + ": " + *error;
    return false;
  }
  sample_rate_ = layout.sample_rate;
  channels_ = layout.channels;
  frames_ = layout.data_bytes < 0 ? -1 : layout.data_bytes / (2 * channels_);
  if (!layout.warning.empty()) warning_ = path_ + ": " + layout.warning;
  return true;
}

size_t WaveReader::Read(int16_t* samples, size_t count) {
  if (file_ == nullptr || !error_.empty()) return 0;
  if (frames_ >= 0) count = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), frames_ - read_));
  const size_t frame_bytes = 2 * static_cast<size_t>(channels_);
  bytes_.resize(count * frame_bytes);
  const size_t got = count == 0 ? 0 : std::fread(bytes_.data(), 1, bytes_.size(), file_) / frame_bytes;
  SamplesFromBytes(bytes_.data(), got * static_cast<size_t>(channels_), samples);
  read_ += static_cast<int64_t>(got);
  if (got < count) {
    if (std::ferror(file_)) {
      error_ = path_ + ": the read failed: " + std::strerror(errno);
    } else if (frames_ >= 0) {
      error_ = path_ + ": the samples end after " + std::to_string(read_) + " of the " + std::to_string(frames_) +
               " sample frames the data chunk gives";
    }
  }
  return got;
}

WaveWriter::WaveWriter() = default;

WaveWriter::~WaveWriter() {
  if (file_ != nullptr) std::fclose(file_);
  // `output_` discards its new file unless Finish put it in place.
}

bool WaveWriter::Fail(int code) {
  if (error_.empty()) error_ = std::strerror(code != 0 ? code : EIO);
  return false;
}

bool WaveWriter::Open(const std::string& path, int32_t sample_rate, int32_t channels, int64_t frames) {
  owned_ = std::make_unique<OutputFile>(path);
  return Open(owned_.get(), sample_rate, channels, frames);
}

bool WaveWriter::Open(OutputFile* output, int32_t sample_rate, int32_t channels, int64_t frames) {
  error_.clear();
  channels_ = channels;
  data_bytes_ = 0;
  output_ = output;
  const int fd = output_->OpenNew();
  if (fd < 0) {
    error_ = output_->error();
    return false;
  }
  // Appending writes ignore the offset: such a file is written as a pipe.
  const int flags = ::fcntl(fd, F_GETFL);
  start_ = ::lseek(fd, 0, SEEK_CUR);
  seekable_ = start_ >= 0 && flags >= 0 && (flags & O_APPEND) == 0;
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int code = errno;
    ::close(fd);
    return Fail(code);
  }
  header_bytes_ = frames >= 0 ? static_cast<uint64_t>(frames) * 2 * static_cast<uint64_t>(channels) : kUnknownSize;
  const std::string header = WaveHeader(sample_rate, channels, header_bytes_);
  if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) return Fail(errno);
  return true;
}

bool WaveWriter::Write(const int16_t* samples, size_t frames) {
  if (file_ == nullptr) return Fail(EBADF);
  const size_t count = frames * static_cast<size_t>(channels_);
  bytes_.resize(2 * count);
  for (size_t i = 0; i < count; ++i) {
    bytes_[2 * i] = static_cast<uint8_t>(static_cast<uint16_t>(samples[i]) & 0xFF);
    bytes_[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(samples[i]) >> 8);
  }
  if (std::fwrite(bytes_.data(), 1, bytes_.size(), file_) != bytes_.size()) return Fail(errno);
  data_bytes_ += bytes_.size();
  return true;
}

bool WaveWriter::Finish() {
  if (file_ == nullptr) return Fail(EBADF);
  bool ok = std::fflush(file_) == 0 || Fail(errno);
  if (ok && seekable_ && data_bytes_ != header_bytes_) {
    // The sizes once the length is known: the RIFF chunk's at 4, the data
    // chunk's at 40.
    const std::string header = WaveHeader(0, channels_, data_bytes_);
    const int fd = ::fileno(file_);
    ok = (::pwrite(fd, header.data() + 4, 4, start_ + 4) == 4 &&
          ::pwrite(fd, header.data() + 40, 4, start_ + 40) == 4) ||
         Fail(errno);
  }
  const int closed = std::fclose(file_);
  file_ = nullptr;
  if (ok && closed != 0) ok = Fail(errno);
  if (ok && owned_ != nullptr && !owned_->Commit()) {
    error_ = owned_->error();
    ok = false;
  }
  return ok;
}

}  // namespace host
