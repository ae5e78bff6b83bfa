#include "host/personscene.h"

#include <cmath>

namespace host {
namespace {

// One walk across and back takes this many frames.
constexpr uint32_t kWalkPeriod = 300;

}  // namespace

HostFrame PersonSceneFrame(int32_t width, int32_t height, uint32_t index) {
  HostFrame f;
  f.width = width;
  f.height = height;
  f.timestamp = index / 30.0;
  f.pixels.resize(static_cast<size_t>(width) * height);
  const uint32_t phase = index % kWalkPeriod;
  const float half = kWalkPeriod / 2.0f;
  const float t = phase < kWalkPeriod / 2 ? phase / half : (kWalkPeriod - phase) / half;
  const float margin = 0.15f * width;
  const float cx = margin + t * (width - 2.0f * margin);
  const float head_cy = 0.28f * height, head_rx = 0.05f * width, head_ry = 0.13f * height;
  const float body_top = 0.42f * height, body_half = 0.08f * width;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Rgba& c = f.pixels[static_cast<size_t>(y) * width + x];
      const float hx = (x - cx) / head_rx, hy = (y - head_cy) / head_ry;
      if (hx * hx + hy * hy <= 1.0f) {
        c = kHeadColour;
        continue;
      }
      // The body: a block with rounded shoulders.
      const float dx = std::fabs(x - cx);
      const float shoulder = body_top + std::fmax(0.0f, dx - 0.6f * body_half) * 0.8f;
      if (dx <= body_half && y >= shoulder) {
        const bool stripe = ((y + static_cast<int>(index)) / 6) % 2 == 0;
        c = stripe ? Rgba{210, 60, 50, 255} : Rgba{170, 40, 90, 255};
        continue;
      }
      c.r = static_cast<uint8_t>(30 + (x * 2 + y) % 60);
      c.g = static_cast<uint8_t>(90 + ((x / 16 + y / 16) % 2) * 50 + (x * y) % 20);
      c.b = static_cast<uint8_t>(110 + (x * 5 + y * 3) % 90);
      c.a = 255;
    }
  }
  return f;
}

}  // namespace host
