// YUV4MPEG2 files (4:2:0, 8 bits) as clips for the browser stand-in: a
// reader that yields each frame as RGBA and a writer that appends frames.
// Colour conversion is the pixel layer's BT.601 limited range. Open and Next
// return false with the reason in error(): Next at the clip's clean end
// leaves it empty, a malformed frame marker or a frame cut short sets it. A
// frame whose size differs from the clip's is refused unless the writer was
// told to scale such frames, and so is a write the file does not take;
// error() says which. The header's rate, interlacing, pixel aspect and
// extension tags go from a reader to a writer through rate() and tags().
#ifndef HOST_Y4MFILE_H_
#define HOST_Y4MFILE_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/hostframe.h"

namespace host {

// The most pixels a clip's frame may hold: the module's bound for any
// picture (8192 x 4096), which refused every frame of a larger clip the
// reader had taken (8192 x 8192, 1.15 GB read for nothing); Open refuses
// such a header. The module's own constant is checked against it where
// both are seen (clipsource.cc).
inline constexpr int64_t kMaxClipPixels = int64_t{1} << 25;

class Y4mReader {
 public:
  ~Y4mReader();
  [[nodiscard]] bool Open(const std::string& path);
  [[nodiscard]] bool Next(HostFrame* frame);
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  // Open takes sides of 1 to 8192 and at most kMaxClipPixels in all.
  // The header's frame rate (F); 30 fps when it gives none or gives 0:0,
  // the format's "unknown" (rate_known() is false then). Any other F that
  // is no ratio of whole numbers above 0 (F30:0, F-30:1), or is slower than
  // a frame an hour, fails Open as a damaged header. Frame times follow it.
  FrameRate rate() const { return rate_; }
  bool rate_known() const { return rate_known_; }
  // The header's I, A, C and X tags as it gives them, space-separated
  // (empty when there are none). Mixed interlacing ("Im") is kept: each
  // frame's own I tag comes with the frame (HostFrame::y4m_frame_tags),
  // for the writer to write with the frame made from it. C appears only for a chroma siting other than jpeg's
  // (C420mpeg2, C420paldv), which the writer then states instead of its own
  // C420jpeg; a colour space other than 8-bit 4:2:0 fails Open.
  const std::string& tags() const { return tags_; }
  const std::string& error() const { return error_; }

 private:
  bool Fail(const std::string& why);
  FILE* file_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  FrameRate rate_;
  bool rate_known_ = false;
  std::string tags_;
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
  // The header's rate and tags (default 30 fps, "Ip A1:1"); taken at the
  // first frame. A C tag among them replaces the writer's own C420jpeg.
  void set_header(const FrameRate& rate, const std::string& tags);
  // Frames of another size than the clip's are scaled to it (bilinear)
  // instead of refused. The clip's size is `width` x `height`, or the first
  // frame's when either is 0.
  void ScaleOtherSizes(int32_t width, int32_t height);
  // `frame_tags`: the FRAME line's tags (a frame's own interlacing, "Itip"
  // in a clip of mixed interlacing), or none.
  [[nodiscard]] bool Write(const HostFrame& frame, const std::string& frame_tags = "");
  // Closes the file (once; a writer destroyed unclosed closes it unchecked);
  // false with the reason in error() when the close fails, which is a
  // failed write: the system may report a lost write only there.
  [[nodiscard]] bool Close();
  // The clip's size, once the first frame is written (else 0 x 0).
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  // Frames written that were scaled to the clip's size.
  int64_t scaled() const { return scaled_; }
  const std::string& error() const { return error_; }

 private:
  FILE* file_ = nullptr;
  std::string error_;
  FrameRate rate_;
  std::string tags_ = "Ip A1:1";
  bool scale_ = false;
  int32_t fixed_width_ = 0;
  int32_t fixed_height_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int64_t scaled_ = 0;
  HostFrame resized_;            // reused from frame to frame
  std::vector<uint8_t> planes_;
};

// "WxH" with each side from 1 to 8192 (the largest a clip file takes);
// false for anything else.
[[nodiscard]] bool ParseFrameSize(const std::string& text, int32_t* width, int32_t* height);

// "N" or "N:D" frames per second, both whole numbers from 1 to 2^31 - 1,
// and at least one frame an hour; false for anything else.
[[nodiscard]] bool ParseFrameRate(const std::string& text, FrameRate* rate);

}  // namespace host

#endif  // HOST_Y4MFILE_H_
