#include "host/personscene.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace host {
namespace {

// One walk across and back takes this many frames.
constexpr uint32_t kWalkPeriod = 300;

// The scene behind the person: row `y`'s textures, each kept as a running
// remainder along the row (no multiplication or division a pixel).
void DrawBackgroundRow(int32_t width, int y, Rgba* row) {
  int r = y % 60, speckle = 0, b = (y * 3) % 90;
  const int speckle_step = y % 20;
  const int block_y = y / 16;
  for (int x = 0; x < width; ++x) {
    row[x] = Rgba{static_cast<uint8_t>(30 + r),
                  static_cast<uint8_t>(90 + ((x / 16 + block_y) % 2) * 50 + speckle),
                  static_cast<uint8_t>(110 + b), 255};
    r += 2;
    if (r >= 60) r -= 60;
    speckle += speckle_step;
    if (speckle >= 20) speckle -= 20;
    b += 5;
    if (b >= 90) b -= 90;
  }
}

// The scene behind the person at this size, drawn once: the last size asked
// for on this thread is kept (each source's thread keeps its own).
const std::vector<Rgba>& Background(int32_t width, int32_t height) {
  thread_local std::vector<Rgba> pixels;
  thread_local int32_t drawn_width = 0, drawn_height = 0;
  if (drawn_width != width || drawn_height != height) {
    pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) DrawBackgroundRow(width, y, pixels.data() + static_cast<size_t>(y) * width);
    drawn_width = width;
    drawn_height = height;
  }
  return pixels;
}

}  // namespace

void PersonSceneFrame(int32_t width, int32_t height, uint32_t index, HostFrame* frame) {
  ResizeFrame(width, height, index / 30.0, frame);
  const uint32_t phase = index % kWalkPeriod;
  const float half = kWalkPeriod / 2.0f;
  const float t = phase < kWalkPeriod / 2 ? phase / half : (kWalkPeriod - phase) / half;
  const float margin = 0.15f * width;
  const float cx = margin + t * (width - 2.0f * margin);
  const float head_cy = 0.28f * height, head_rx = 0.05f * width, head_ry = 0.13f * height;
  const float body_top = 0.42f * height, body_half = 0.08f * width;
  // The person lies within these columns (a pixel's margin for rounding).
  const float reach = std::max(head_rx, body_half) + 1.0f;
  const int x0 = std::clamp(static_cast<int>(std::floor(cx - reach)), 0, width);
  const int x1 = std::clamp(static_cast<int>(std::ceil(cx + reach)) + 1, x0, width);
  const std::vector<Rgba>& background = Background(width, height);
  std::copy(background.begin(), background.end(), frame->pixels.begin());
  for (int y = 0; y < height; ++y) {
    Rgba* row = frame->pixels.data() + static_cast<size_t>(y) * width;
    for (int x = x0; x < x1; ++x) {
      Rgba& c = row[x];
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
      }
    }
  }
}

HostFrame PersonSceneFrame(int32_t width, int32_t height, uint32_t index) {
  HostFrame f;
  PersonSceneFrame(width, height, index, &f);
  return f;
}

}  // namespace host
