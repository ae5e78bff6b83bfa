// Frames as the browser stand-in stores them. A platform frame of format 0
// (BGRA premultiplied) holds each pixel as the bytes A, R, G, B and one of
// format 1 (RGBA premultiplied) as A, B, G, R: the module's byte reversal
// (format 0) and rotation (format 1) then both give B, G, R, A, the order of
// its effect images. HostFrame is a plain R, G, B, A copy for sinks and tests.
#ifndef HOST_HOSTFRAME_H_
#define HOST_HOSTFRAME_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pp/video_frame_private.h"

namespace host {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

struct HostFrame {
  int32_t width = 0;
  int32_t height = 0;
  int32_t format = 0;
  double timestamp = 0.0;
  std::vector<Rgba> pixels;  // width × height, row by row
  // A clip file's frame: its FRAME line's own I tag ("Itip"), written with
  // the frame made from it; empty for the rest.
  std::string y4m_frame_tags;
  Rgba at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool operator==(const HostFrame& o) const {
    return width == o.width && height == o.height && pixels == o.pixels;
  }
};

// A clip's frame rate: num / den frames per second, both positive.
struct FrameRate {
  int32_t num = 30;
  int32_t den = 1;
  double frame_seconds() const { return static_cast<double>(den) / num; }
  bool operator==(const FrameRate&) const = default;
};

// A copy of the frame's pixels (empty for a null frame). Formats other than
// 0 and 1 are read as format 0.
HostFrame ReadFrame(const pp::VideoFrame_Private& frame);
// The same into `out`, whose pixel storage is kept when it is large enough
// (a host reading every frame of a clip allocates once).
void ReadFrame(const pp::VideoFrame_Private& frame, HostFrame* out);
// A new platform frame of the given format holding `frame`; `stride_pad`
// extra bytes end each row (filled with 0xEE so leaks show).
pp::VideoFrame_Private MakePlatformFrame(const HostFrame& frame, int32_t format,
                                         int32_t stride_pad);
// `frame` as a format 0 platform frame of time `timestamp`, written into the
// image data `platform` holds when that is a format 0 buffer of the frame's
// size without padding (a host feeding a clip fills one buffer over and
// over), else into a new one. The caller makes sure no one else still reads
// that buffer: the module is done with a frame once it has put it.
void FillPlatformFrame(const HostFrame& frame, double timestamp, pp::VideoFrame_Private* platform);

// Makes `frame` a `width` × `height` frame of format 0 at `timestamp`; its
// pixel storage is kept when large enough and the pixels are left to the
// caller to draw.
void ResizeFrame(int32_t width, int32_t height, double timestamp, HostFrame* frame);

// The generated test picture: frame `index` of a `width` × `height` clip.
HostFrame GeneratedFrame(int32_t width, int32_t height, uint32_t index);

}  // namespace host

#endif  // HOST_HOSTFRAME_H_
