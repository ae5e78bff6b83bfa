#include "host/y4mfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "yuv/convert_from_i420.h"
#include "yuv/convert_to_i420.h"

namespace host {
namespace {

constexpr int32_t kMaxSide = 8192;

// Reads one line (without its '\n') of at most `limit` bytes.
bool ReadLine(FILE* file, std::string* line, size_t limit) {
  line->clear();
  for (;;) {
    int c = std::fgetc(file);
    if (c == EOF) return false;
    if (c == '\n') return true;
    if (line->size() >= limit) return false;
    line->push_back(static_cast<char>(c));
  }
}

size_t ChromaSide(int32_t n) { return static_cast<size_t>((n + 1) / 2); }

}  // namespace

Y4mReader::~Y4mReader() {
  if (file_) std::fclose(file_);
}

bool Y4mReader::Fail(const std::string& why) {
  error_ = why;
  return false;
}

bool Y4mReader::Open(const std::string& path) {
  if (file_) std::fclose(file_);
  width_ = height_ = 0;
  index_ = 0;
  error_.clear();
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) return Fail(std::strerror(errno));
  std::string header;
  if (!ReadLine(file_, &header, 1024) || header.rfind("YUV4MPEG2", 0) != 0) {
    return Fail("not a YUV4MPEG2 clip (no \"YUV4MPEG2\" header line)");
  }
  size_t pos = 9;
  while (pos < header.size()) {
    size_t next = header.find(' ', pos + 1);
    std::string token = header.substr(pos + 1, next == std::string::npos ? std::string::npos
                                                                         : next - pos - 1);
    if (!token.empty()) {
      char* end = nullptr;
      long v = std::strtol(token.c_str() + 1, &end, 10);
      if (token[0] == 'W') width_ = (*end == '\0' && v > 0 && v <= kMaxSide) ? int32_t(v) : -1;
      if (token[0] == 'H') height_ = (*end == '\0' && v > 0 && v <= kMaxSide) ? int32_t(v) : -1;
      if (token[0] == 'C' && token.rfind("C420", 0) != 0) {
        return Fail("colour space " + token + " is not supported (only 4:2:0, C420...)");
      }
    }
    if (next == std::string::npos) break;
    pos = next;
  }
  if (width_ <= 0 || height_ <= 0) {
    return Fail("the frame size is missing, zero or larger than " + std::to_string(kMaxSide) +
                " x " + std::to_string(kMaxSide));
  }
  return true;
}

bool Y4mReader::Next(HostFrame* frame) {
  if (!file_) return false;
  std::string line;
  if (!ReadLine(file_, &line, 1024)) {
    // Nothing at all after the last frame is the clip's end.
    if (line.empty() && std::feof(file_)) return false;
    return Fail("frame " + std::to_string(index_) + " has a broken FRAME line");
  }
  if (line.rfind("FRAME", 0) != 0) {
    return Fail("frame " + std::to_string(index_) + " does not start with FRAME");
  }
  const size_t y_size = static_cast<size_t>(width_) * height_;
  const size_t c_size = ChromaSide(width_) * ChromaSide(height_);
  planes_.resize(y_size + 2 * c_size);
  const size_t got = std::fread(planes_.data(), 1, planes_.size(), file_);
  if (got != planes_.size()) {
    return Fail("frame " + std::to_string(index_) + " is cut short (" + std::to_string(got) +
                " of " + std::to_string(planes_.size()) + " bytes)");
  }
  frame->width = width_;
  frame->height = height_;
  frame->format = 0;
  frame->timestamp = index_++ / 30.0;
  frame->pixels.resize(y_size);
  // The pixel layer's ABGR order is the bytes R, G, B, A of the frame.
  uint8_t* rgba = reinterpret_cast<uint8_t*>(frame->pixels.data());
  if (yuv::I420ToABGR(planes_.data(), width_, planes_.data() + y_size, int(ChromaSide(width_)),
                      planes_.data() + y_size + c_size, int(ChromaSide(width_)), rgba,
                      width_ * 4, width_, height_) != 0) {
    return Fail("frame " + std::to_string(index_ - 1) + " cannot be converted");
  }
  return true;
}

Y4mWriter::~Y4mWriter() {
  if (file_) std::fclose(file_);
}

bool Y4mWriter::Open(const std::string& path) {
  if (file_) std::fclose(file_);
  width_ = height_ = 0;
  error_.clear();
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) error_ = std::strerror(errno);
  return file_ != nullptr;
}

bool Y4mWriter::Open(int fd) {
  if (file_) std::fclose(file_);
  width_ = height_ = 0;
  error_.clear();
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    error_ = std::strerror(errno);
    ::close(fd);
  }
  return file_ != nullptr;
}

bool Y4mWriter::Write(const HostFrame& frame) {
  if (!file_ || frame.width <= 0 || frame.height <= 0) {
    error_ = "no frame to write";
    return false;
  }
  if (width_ == 0) {
    width_ = frame.width;
    height_ = frame.height;
    std::fprintf(file_, "YUV4MPEG2 W%d H%d F30:1 Ip A1:1 C420jpeg\n", width_, height_);
  } else if (frame.width != width_ || frame.height != height_) {
    error_ = "the chain changed the frame size from " + std::to_string(width_) + "x" +
             std::to_string(height_) + " to " + std::to_string(frame.width) + "x" +
             std::to_string(frame.height) + ", which one clip cannot hold";
    return false;
  }
  const size_t y_size = static_cast<size_t>(width_) * height_;
  if (frame.pixels.size() != y_size) {
    error_ = "the frame holds " + std::to_string(frame.pixels.size()) + " pixels, not " +
             std::to_string(width_) + "x" + std::to_string(height_);
    return false;
  }
  const size_t c_size = ChromaSide(width_) * ChromaSide(height_);
  planes_.resize(y_size + 2 * c_size);
  // The pixel layer's ABGR order is the bytes R, G, B, A of the frame.
  if (yuv::ABGRToI420(reinterpret_cast<const uint8_t*>(frame.pixels.data()), width_ * 4, planes_.data(),
                      width_, planes_.data() + y_size, int(ChromaSide(width_)), planes_.data() + y_size + c_size,
                      int(ChromaSide(width_)), width_, height_) != 0) {
    error_ = "the frame cannot be converted to 4:2:0";
    return false;
  }
  std::fputs("FRAME\n", file_);
  if (std::fwrite(planes_.data(), 1, planes_.size(), file_) != planes_.size() ||
      std::fflush(file_) != 0) {
    error_ = std::string("the write failed: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace host
