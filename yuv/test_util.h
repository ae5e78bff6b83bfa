// Helpers shared by the yuv tests.
#ifndef YUV_TEST_UTIL_H_
#define YUV_TEST_UTIL_H_

#include <sys/mman.h>
#include <unistd.h>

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

// `bytes` of address space whose 64 MiB pieces all map the same memory: a
// row of 2^31 bytes and more is walked for real while the machine spends
// 64 MiB on it (what one piece holds, every piece holds). Null when it cannot
// be had. Never unmapped: the tests that use it end in a child.
inline uint8_t* AliasedWindow(size_t bytes) {
  const size_t piece = size_t{64} << 20;
  const size_t pieces = (bytes + piece - 1) / piece;
  const int fd = memfd_create("aliased_window", 0);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(piece)) != 0) return nullptr;
  void* base = mmap(nullptr, pieces * piece, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  auto* window = static_cast<uint8_t*>(base);
  for (size_t i = 0; i < pieces; ++i) {
    if (mmap(window + i * piece, piece, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED | MAP_POPULATE, fd, 0) ==
        MAP_FAILED)
      return nullptr;
  }
  close(fd);
  return window;
}

}  // namespace yuv

#endif  // YUV_TEST_UTIL_H_
