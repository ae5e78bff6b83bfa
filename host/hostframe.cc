/*
 * Converts frames between the platform's image data and HostFrame's R, G, B, A pixels, and draws a
 * moving test picture. Both directions go through one shuffle helper, driven by a pair of order
 * tables that undo each other. Reading and filling reuse the caller's buffers when they fit, and
 * filling falls back to making a new platform frame when they do not.
 */
#include "host/hostframe.h"

#include <cstring>

#include "yuv/planar_functions.h"

namespace host {

// The byte casts of pixels.data() and the width * 4 strides below rely on this; padding in Rgba
// would shift every pixel after the first.
static_assert(sizeof(Rgba) == 4, "HostFrame pixels are packed R, G, B, A bytes");

namespace {

// Destination byte i of each pixel = source byte order[i], whole rows at a
// time through the pixel layer's shuffle.
void ShufflePixels(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width,
                   int height, const uint8_t (&order)[4]) {
  uint8_t shuffler[16];
  // The shuffle mask covers four pixels, so each group of four adds its own offset: order {3, 0,
  // 1, 2} gives 3, 0, 1, 2, 7, 4, 5, 6 and so on.
  for (int i = 0; i < 16; ++i) shuffler[i] = static_cast<uint8_t>(order[i & 3] + (i & ~3));
  (void)yuv::ARGBShuffle(src, src_stride, dst, dst_stride, shuffler, width, height);
}

// Platform bytes A, R, G, B (format 0) or A, B, G, R (format 1) to and from
// R, G, B, A.
constexpr uint8_t kFromPlatform[2][4] = {{1, 2, 3, 0}, {3, 2, 1, 0}};
// Each row is the inverse of the same row above, so a change to one needs the matching change in
// the other. Format 1 is a plain reversal and is its own inverse.
constexpr uint8_t kToPlatform[2][4] = {{3, 0, 1, 2}, {3, 2, 1, 0}};

}  // namespace

HostFrame ReadFrame(const pp::VideoFrame_Private& frame) {
  HostFrame out;
  ReadFrame(frame, &out);
  return out;
}

void ReadFrame(const pp::VideoFrame_Private& frame, HostFrame* out) {
  const pp::ImageData& image = frame.image_data();
  // The reset also clears the timestamp and tags, so nothing of an earlier frame stays in a reused
  // `out`.
  if (image.is_null() || image.size().width() <= 0 || image.size().height() <= 0) {
    *out = HostFrame();
    return;
  }
  out->width = image.size().width();
  out->height = image.size().height();
  out->format = image.format();
  out->timestamp = frame.timestamp();
  out->pixels.resize(static_cast<size_t>(out->width) * out->height);
  // The source rows step by the image's own stride, which may include padding, while the result is
  // packed tightly.
  ShufflePixels(static_cast<const uint8_t*>(image.data()), image.stride(),
                reinterpret_cast<uint8_t*>(out->pixels.data()), out->width * 4, out->width,
                out->height, kFromPlatform[image.format() == 1 ? 1 : 0]);
}

pp::VideoFrame_Private MakePlatformFrame(const HostFrame& frame, int32_t format,
                                         int32_t stride_pad) {
  pp::ImageData image = pp::ImageData::CreateForBrowser(
      format, pp::Size(frame.width, frame.height), frame.width * 4 + stride_pad);
  if (image.is_null()) return pp::VideoFrame_Private();
  uint8_t* base = static_cast<uint8_t*>(image.data());
  // A frame whose pixels do not fill its size is left at the fill bytes; a
  // full frame without padding overwrites every byte, so it skips the fill.
  const bool full = frame.pixels.size() == static_cast<size_t>(frame.width) * frame.height;
  if (!full || stride_pad != 0) {
    std::memset(base, 0xEE, static_cast<size_t>(image.stride()) * frame.height);
  }
  // Returning here keeps the shuffle from reading past the end of a short pixel vector.
  if (!full) return pp::VideoFrame_Private(image, frame.timestamp);
  ShufflePixels(reinterpret_cast<const uint8_t*>(frame.pixels.data()), frame.width * 4, base,
                image.stride(), frame.width, frame.height, kToPlatform[format == 1 ? 1 : 0]);
  return pp::VideoFrame_Private(image, frame.timestamp);
}

void ResizeFrame(int32_t width, int32_t height, double timestamp, HostFrame* frame) {
  frame->width = width;
  frame->height = height;
  frame->format = 0;
  frame->timestamp = timestamp;
  frame->pixels.resize(static_cast<size_t>(width) * height);
}

void FillPlatformFrame(const HostFrame& frame, double timestamp, pp::VideoFrame_Private* platform) {
  const pp::ImageData& image = platform->image_data();
  const bool fits = !image.is_null() && image.format() == 0 && image.size().width() == frame.width &&
                    image.size().height() == frame.height && image.stride() == frame.width * 4;
  // A wrong pixel count also takes this path, as MakePlatformFrame copes with it and the direct
  // shuffle below does not.
  if (!fits || frame.pixels.size() != static_cast<size_t>(frame.width) * frame.height) {
    *platform = MakePlatformFrame(frame, 0, 0);
    // MakePlatformFrame stamps the frame's own time, which the caller's replaces.
    platform->set_timestamp(timestamp);
    return;
  }
  ShufflePixels(reinterpret_cast<const uint8_t*>(frame.pixels.data()), frame.width * 4,
                static_cast<uint8_t*>(image.data()), image.stride(), frame.width, frame.height, kToPlatform[0]);
  platform->set_timestamp(timestamp);
}

HostFrame GeneratedFrame(int32_t width, int32_t height, uint32_t index) {
  HostFrame f;
  f.width = width;
  f.height = height;
  f.timestamp = index / 30.0;
  f.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Rgba& c = f.pixels[static_cast<size_t>(y) * width + x];
      // The casts keep the low eight bits, so the ramps wrap: x = 40 at index 10 gives 310, stored
      // as 54. Red and green change with the index and blue does not, so neighbouring frames
      // differ.
      c.r = static_cast<uint8_t>(x * 7 + index * 3);
      c.g = static_cast<uint8_t>(y * 5 + index);
      c.b = static_cast<uint8_t>(x + y + 40);
      c.a = 255;
    }
  }
  return f;
}

}  // namespace host
