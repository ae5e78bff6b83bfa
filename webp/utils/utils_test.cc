/*
 * Checks that oversized requests give null, and that zero-size, zeroed and null blocks can be
 * released.
 */
#include "webp/utils/utils.h"

#include <gtest/gtest.h>

TEST(WebPSafeMallocTest, RefusesSizesThatDoNotFitAndAcceptsTheRest) {
  EXPECT_EQ(WebPSafeMalloc(uint64_t{1} << 31, 2), nullptr);   // 2^32 bytes
  EXPECT_EQ(WebPSafeCalloc(uint64_t{1} << 20, size_t{1} << 21), nullptr);  // 2^41
  EXPECT_EQ(WebPSafeMalloc(~uint64_t{0}, 8), nullptr);        // wraps in 64 bits
  void* zero = WebPSafeMalloc(0, 16);  // a zero-size platform allocation
  // A zero-size malloc may return null or a pointer, so the result is freed without being
  // compared.
  WebPSafeFree(zero);
  uint8_t* block = static_cast<uint8_t*>(WebPSafeCalloc(100, 3));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(block[i], 0);
  WebPSafeFree(block);
  WebPSafeFree(nullptr);
}
