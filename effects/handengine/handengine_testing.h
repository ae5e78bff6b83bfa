// Test helpers of the hand engine's tests: packed four-byte images.
#ifndef EFFECTS_HANDENGINE_HANDENGINE_TESTING_H_
#define EFFECTS_HANDENGINE_HANDENGINE_TESTING_H_

#include <cstdint>
#include <vector>

namespace effects {
namespace handtest {

// A cols x rows image, every pixel (b, g, r, 255) from f(x, y) as gray.
template <typename F>
std::vector<uint8_t> GrayArgb(int cols, int rows, F f) {
  std::vector<uint8_t> image(static_cast<size_t>(cols) * rows * 4);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      const uint8_t v = static_cast<uint8_t>(f(x, y));
      uint8_t* p = &image[(static_cast<size_t>(y) * cols + x) * 4];
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  }
  return image;
}

// Deterministic clutter: a linear congruential sequence of gray values.
inline std::vector<uint8_t> NoiseArgb(int cols, int rows, uint32_t seed) {
  return GrayArgb(cols, rows, [&seed](int, int) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>(seed >> 24);
  });
}

}  // namespace handtest
}  // namespace effects

#endif  // EFFECTS_HANDENGINE_HANDENGINE_TESTING_H_
