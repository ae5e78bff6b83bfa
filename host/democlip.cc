#include "host/democlip.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace host {
namespace {

constexpr Rgba kBars[7] = {{235, 235, 235, 255}, {235, 235, 16, 255}, {16, 235, 235, 255},
                           {16, 235, 16, 255},   {235, 16, 235, 255}, {235, 16, 16, 255},
                           {16, 16, 235, 255}};

// The frame's moving parts, from the index alone.
struct Scene {
  float t;
  float sun_x, sun_y, sun_r;
  int bars_top;
  int stripe_shift;
};

// The sky's colour `glow` (0 far from the sun) at row fraction `fy`.
inline Rgba Sky(float fy, float glow) {
  return Rgba{static_cast<uint8_t>(std::min(255.0f, 70 + 150 * fy + 80 * glow)),
              static_cast<uint8_t>(std::min(255.0f, 120 + 80 * fy + 50 * glow)),
              static_cast<uint8_t>(std::min(255.0f, 230 - 90 * fy)), 255};
}

// The ground below the hill line `hill` of a column, whose rows down to the
// bars span `depth`.
inline Rgba Ground(const Scene& s, int x, int y, float hill, float depth) {
  const float shade = 0.6f + 0.4f * (1.0f - (y - hill) / depth);
  const bool stripe = ((x + y + s.stripe_shift) / 24) % 2 == 0;
  return Rgba{static_cast<uint8_t>((stripe ? 70 : 50) * shade),
              static_cast<uint8_t>((stripe ? 150 : 120) * shade), static_cast<uint8_t>(40 * shade),
              255};
}

// The sun's disc or its glow over the sky.
inline Rgba NearSun(const Scene& s, int x, int y, float fy) {
  const float dx = x - s.sun_x, dy = y - s.sun_y;
  const float d = std::sqrt(dx * dx + dy * dy);
  if (d < s.sun_r) return Rgba{255, static_cast<uint8_t>(220 - 60 * d / s.sun_r), 90, 255};
  return Sky(fy, std::max(0.0f, 1.0f - (d - s.sun_r) / (s.sun_r * 3.0f)));
}

}  // namespace

void DemoFrame(int32_t width, int32_t height, uint32_t index, HostFrame* frame) {
  ResizeFrame(width, height, index / 30.0, frame);
  Scene s;
  s.t = static_cast<float>(index) / 30.0f;
  s.sun_x = width * (0.15f + 0.7f * (0.5f + 0.5f * std::sin(s.t * 0.8f)));
  s.sun_y = height * (0.3f - 0.1f * std::cos(s.t * 0.8f));
  s.sun_r = height * 0.09f;
  s.bars_top = height - height / 8;
  s.stripe_shift = static_cast<int>(index) * 2;
  // The hill line and the ground's depth of every column, once a frame.
  std::vector<float> hill(static_cast<size_t>(width)), depth(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) {
    hill[x] = height * (0.62f + 0.06f * std::sin(x * 0.015f + s.t * 0.5f) +
                        0.03f * std::sin(x * 0.047f - s.t));
    depth[x] = s.bars_top - hill[x] + 1.0f;
  }
  // The glow ends at 4 sun radii: outside a circle of that reach (and a
  // margin for rounding) the sky has its row's plain colour.
  const float reach = 4.0f * s.sun_r + 2.0f;
  std::vector<Rgba> bars(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) bars[x] = kBars[(x * 7) / width];
  for (int y = 0; y < height; ++y) {
    Rgba* row = frame->pixels.data() + static_cast<size_t>(y) * width;
    if (y >= s.bars_top) {
      std::copy(bars.begin(), bars.end(), row);
      continue;
    }
    const float fy = static_cast<float>(y) / height;
    const Rgba sky = Sky(fy, 0.0f);
    // The columns of this row within the glow's reach.
    int x0 = width, x1 = width;
    const float dy = y - s.sun_y;
    if (std::fabs(dy) <= reach) {
      const float half = std::sqrt(reach * reach - dy * dy) + 1.0f;
      x0 = std::clamp(static_cast<int>(std::floor(s.sun_x - half)), 0, width);
      x1 = std::clamp(static_cast<int>(std::ceil(s.sun_x + half)) + 1, x0, width);
    }
    for (int x = 0; x < x0; ++x) row[x] = y > hill[x] ? Ground(s, x, y, hill[x], depth[x]) : sky;
    for (int x = x0; x < x1; ++x) {
      row[x] = y > hill[x] ? Ground(s, x, y, hill[x], depth[x]) : NearSun(s, x, y, fy);
    }
    for (int x = x1; x < width; ++x) row[x] = y > hill[x] ? Ground(s, x, y, hill[x], depth[x]) : sky;
  }
}

HostFrame DemoFrame(int32_t width, int32_t height, uint32_t index) {
  HostFrame f;
  DemoFrame(width, height, index, &f);
  return f;
}

}  // namespace host
