// YUV4MPEG2 files (4:2:0, 8 bits) as clips for the browser stand-in: a
// reader that yields each frame as RGBA and a writer that appends frames.
// Colour conversion is the pixel layer's BT.601 limited range. Open and Next
// return false with the reason in error(): Next at the clip's clean end
// leaves it empty, a malformed frame marker or a frame cut short sets it. A
// frame whose size differs from the first one written is refused, and so is
// a write the file does not take; error() says which.
#ifndef HOST_Y4MFILE_H_
#define HOST_Y4MFILE_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/hostframe.h"

namespace host {

class Y4mReader {
 public:
  ~Y4mReader();
  [[nodiscard]] bool Open(const std::string& path);
  [[nodiscard]] bool Next(HostFrame* frame);
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  const std::string& error() const { return error_; }

 private:
  bool Fail(const std::string& why);
  FILE* file_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  uint32_t index_ = 0;
  std::string error_;
  std::vector<uint8_t> planes_;  // reused from frame to frame
};

class Y4mWriter {
 public:
  ~Y4mWriter();
  [[nodiscard]] bool Open(const std::string& path);
  // Writes to a descriptor opened for writing, which it then owns.
  [[nodiscard]] bool Open(int fd);
  [[nodiscard]] bool Write(const HostFrame& frame);
  const std::string& error() const { return error_; }

 private:
  FILE* file_ = nullptr;
  std::string error_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<uint8_t> planes_;  // reused from frame to frame
};

}  // namespace host

#endif  // HOST_Y4MFILE_H_
