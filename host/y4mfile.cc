#include "host/y4mfile.h"

#include <cstdlib>
#include <cstring>

#include "yuv/convert_from_i420.h"
#include "yuv/convert_to_i420.h"
#include "yuv/planar_functions.h"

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

bool Y4mReader::Open(const std::string& path) {
  if (file_) std::fclose(file_);
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) return false;
  std::string header;
  if (!ReadLine(file_, &header, 1024) || header.rfind("YUV4MPEG2", 0) != 0) return false;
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
      if (token[0] == 'C' && token.rfind("C420", 0) != 0) return false;
    }
    if (next == std::string::npos) break;
    pos = next;
  }
  return width_ > 0 && height_ > 0;
}

bool Y4mReader::Next(HostFrame* frame) {
  if (!file_) return false;
  std::string line;
  if (!ReadLine(file_, &line, 1024) || line.rfind("FRAME", 0) != 0) return false;
  const size_t y_size = static_cast<size_t>(width_) * height_;
  const size_t c_size = ChromaSide(width_) * ChromaSide(height_);
  planes_.resize(y_size + 2 * c_size);
  if (std::fread(planes_.data(), 1, planes_.size(), file_) != planes_.size()) return false;
  frame->width = width_;
  frame->height = height_;
  frame->format = 0;
  frame->timestamp = index_++ / 30.0;
  frame->pixels.resize(y_size);
  // The pixel layer's ABGR order is the bytes R, G, B, A of the frame.
  uint8_t* rgba = reinterpret_cast<uint8_t*>(frame->pixels.data());
  return yuv::I420ToABGR(planes_.data(), width_, planes_.data() + y_size, int(ChromaSide(width_)),
                         planes_.data() + y_size + c_size, int(ChromaSide(width_)), rgba,
                         width_ * 4, width_, height_) == 0;
}

Y4mWriter::~Y4mWriter() {
  if (file_) std::fclose(file_);
}

bool Y4mWriter::Open(const std::string& path) {
  if (file_) std::fclose(file_);
  width_ = height_ = 0;
  file_ = std::fopen(path.c_str(), "wb");
  return file_ != nullptr;
}

bool Y4mWriter::Write(const HostFrame& frame) {
  if (!file_ || frame.width <= 0 || frame.height <= 0) return false;
  if (width_ == 0) {
    width_ = frame.width;
    height_ = frame.height;
    std::fprintf(file_, "YUV4MPEG2 W%d H%d F30:1 Ip A1:1 C420jpeg\n", width_, height_);
  } else if (frame.width != width_ || frame.height != height_) {
    return false;
  }
  const size_t y_size = static_cast<size_t>(width_) * height_;
  if (frame.pixels.size() != y_size) return false;
  const size_t c_size = ChromaSide(width_) * ChromaSide(height_);
  argb_.resize(y_size * 4);
  planes_.resize(y_size + 2 * c_size);
  if (yuv::ABGRToARGB(reinterpret_cast<const uint8_t*>(frame.pixels.data()), width_ * 4,
                      argb_.data(), width_ * 4, width_, height_) != 0 ||
      yuv::ARGBToI420(argb_.data(), width_ * 4, planes_.data(), width_, planes_.data() + y_size,
                      int(ChromaSide(width_)), planes_.data() + y_size + c_size,
                      int(ChromaSide(width_)), width_, height_) != 0) {
    return false;
  }
  std::fputs("FRAME\n", file_);
  return std::fwrite(planes_.data(), 1, planes_.size(), file_) == planes_.size() &&
         std::fflush(file_) == 0;
}

}  // namespace host
