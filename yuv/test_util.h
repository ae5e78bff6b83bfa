// Helpers shared by the yuv tests.
#ifndef YUV_TEST_UTIL_H_
#define YUV_TEST_UTIL_H_

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace yuv {

// n bytes from a fixed-seed generator: the same seed gives the same bytes.
inline std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

}  // namespace yuv

#endif  // YUV_TEST_UTIL_H_
