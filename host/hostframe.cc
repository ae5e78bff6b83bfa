#include "host/hostframe.h"

#include <cstring>

namespace host {

void StorePixel(int32_t format, uint8_t* p, const Rgba& c) {
  p[0] = c.a;
  if (format == 1) {
    p[1] = c.b; p[2] = c.g; p[3] = c.r;
  } else {
    p[1] = c.r; p[2] = c.g; p[3] = c.b;
  }
}

Rgba LoadPixel(int32_t format, const uint8_t* p) {
  Rgba c;
  c.a = p[0];
  if (format == 1) {
    c.b = p[1]; c.g = p[2]; c.r = p[3];
  } else {
    c.r = p[1]; c.g = p[2]; c.b = p[3];
  }
  return c;
}

HostFrame ReadFrame(const pp::VideoFrame_Private& frame) {
  HostFrame out;
  const pp::ImageData& image = frame.image_data();
  if (image.is_null() || image.size().width() <= 0 || image.size().height() <= 0) return out;
  out.width = image.size().width();
  out.height = image.size().height();
  out.format = image.format();
  out.timestamp = frame.timestamp();
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  const uint8_t* base = static_cast<const uint8_t*>(image.data());
  for (int y = 0; y < out.height; ++y) {
    const uint8_t* row = base + static_cast<size_t>(y) * image.stride();
    for (int x = 0; x < out.width; ++x) {
      out.pixels[static_cast<size_t>(y) * out.width + x] = LoadPixel(image.format(), row + x * 4);
    }
  }
  return out;
}

pp::VideoFrame_Private MakePlatformFrame(const HostFrame& frame, int32_t format,
                                         int32_t stride_pad) {
  pp::ImageData image = pp::ImageData::CreateForBrowser(
      format, pp::Size(frame.width, frame.height), frame.width * 4 + stride_pad);
  if (image.is_null()) return pp::VideoFrame_Private();
  uint8_t* base = static_cast<uint8_t*>(image.data());
  std::memset(base, 0xEE, static_cast<size_t>(image.stride()) * frame.height);
  for (int y = 0; y < frame.height; ++y) {
    uint8_t* row = base + static_cast<size_t>(y) * image.stride();
    for (int x = 0; x < frame.width; ++x) StorePixel(format, row + x * 4, frame.at(x, y));
  }
  return pp::VideoFrame_Private(image, frame.timestamp);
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
      c.r = static_cast<uint8_t>(x * 7 + index * 3);
      c.g = static_cast<uint8_t>(y * 5 + index);
      c.b = static_cast<uint8_t>(x + y + 40);
      c.a = 255;
    }
  }
  return f;
}

}  // namespace host
