// Guarded allocation for the WebP decoder. Every block the decoder owns comes
// from here, so a size taken from a file can never wrap or ask for more than
// 4 GiB at once. Refusal and allocator failure both return null; callers turn
// that into VP8_STATUS_OUT_OF_MEMORY. Thread-safe (no state).
#ifndef WEBP_UTILS_UTILS_H_
#define WEBP_UTILS_UTILS_H_

#include <cstddef>
#include <cstdint>

// Nominal ceiling of one request (1 TiB); the 32-bit size test below it is
// the one that bites.
constexpr uint64_t WEBP_MAX_ALLOCABLE_MEMORY = 1ULL << 40;

// count elements of `size` bytes, uninitialised. count 0 asks the platform
// allocator for a zero-size block.
[[nodiscard]] void* WebPSafeMalloc(uint64_t count, size_t size);
// As WebPSafeMalloc, zeroed.
[[nodiscard]] void* WebPSafeCalloc(uint64_t count, size_t size);
// Releases a block of the two above; null is ignored.
void WebPSafeFree(void* ptr);

#endif  // WEBP_UTILS_UTILS_H_
