#include "host/democlip.h"

#include <algorithm>
#include <cmath>

namespace host {

HostFrame DemoFrame(int32_t width, int32_t height, uint32_t index) {
  HostFrame f;
  f.width = width;
  f.height = height;
  f.timestamp = index / 30.0;
  f.pixels.resize(static_cast<size_t>(width) * height);
  const float t = static_cast<float>(index) / 30.0f;
  const float sun_x = width * (0.15f + 0.7f * (0.5f + 0.5f * std::sin(t * 0.8f)));
  const float sun_y = height * (0.3f - 0.1f * std::cos(t * 0.8f));
  const float sun_r = height * 0.09f;
  const int bars_top = height - height / 8;
  static const Rgba kBars[7] = {{235, 235, 235, 255}, {235, 235, 16, 255}, {16, 235, 235, 255},
                                {16, 235, 16, 255},   {235, 16, 235, 255}, {235, 16, 16, 255},
                                {16, 16, 235, 255}};
  for (int y = 0; y < height; ++y) {
    const float fy = static_cast<float>(y) / height;
    for (int x = 0; x < width; ++x) {
      Rgba& c = f.pixels[static_cast<size_t>(y) * width + x];
      c.a = 255;
      if (y >= bars_top) {
        c = kBars[(x * 7) / width];
        continue;
      }
      const float hill = height * (0.62f + 0.06f * std::sin(x * 0.015f + t * 0.5f) +
                                   0.03f * std::sin(x * 0.047f - t));
      if (y > hill) {
        const float shade = 0.6f + 0.4f * (1.0f - (y - hill) / (bars_top - hill + 1.0f));
        const bool stripe = ((x + y + static_cast<int>(index) * 2) / 24) % 2 == 0;
        c.r = static_cast<uint8_t>((stripe ? 70 : 50) * shade);
        c.g = static_cast<uint8_t>((stripe ? 150 : 120) * shade);
        c.b = static_cast<uint8_t>(40 * shade);
        continue;
      }
      const float dx = x - sun_x, dy = y - sun_y;
      const float d = std::sqrt(dx * dx + dy * dy);
      if (d < sun_r) {
        c.r = 255;
        c.g = static_cast<uint8_t>(220 - 60 * d / sun_r);
        c.b = 90;
        continue;
      }
      const float glow = std::max(0.0f, 1.0f - (d - sun_r) / (sun_r * 3.0f));
      c.r = static_cast<uint8_t>(std::min(255.0f, 70 + 150 * fy + 80 * glow));
      c.g = static_cast<uint8_t>(std::min(255.0f, 120 + 80 * fy + 50 * glow));
      c.b = static_cast<uint8_t>(std::min(255.0f, 230 - 90 * fy));
    }
  }
  return f;
}

}  // namespace host
