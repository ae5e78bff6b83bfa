// The integer block transforms on the values whose results are known in
// closed form, their near-inverse on pixel blocks, and the biased words with
// strides, wrap-around and float rounding.
#include "Kernel/common/src/PreImage/blocktransform.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "Kernel/common/src/Basic/test_util.h"

namespace {

// Both wrappers read exactly eight values through data(), so inA must hold at least eight.
std::vector<int32> dct(const std::vector<int32>& inA) {
  std::vector<int32> out(8);
  vpt_dct8(inA.data(), out.data());
  return out;
}

std::vector<int32> idct(const std::vector<int32>& inA) {
  std::vector<int32> out(8);
  vpt_idct8(inA.data(), out.data());
  return out;
}

TEST(BlockTransform, KnownVectorsAndConstantBlocks) {
  // A lone 1 exposes the rounding: each scaled output is (factor + 128) >> 8, so 142 gives 270 >>
  // 8 = 1, while 98 and 50 give 226 >> 8 = 0 and 178 >> 8 = 0.
  EXPECT_EQ((std::vector<int32>{1, 1, 1, 1, 1, 1, 0, 0}), dct({1, 0, 0, 0, 0, 0, 0, 0}));
  for (int32 v : {-128, -1, 0, 5, 127, 1000}) {
    SCOPED_TRACE(v);
    EXPECT_EQ((std::vector<int32>{8 * v, 0, 0, 0, 0, 0, 0, 0}), dct(std::vector<int32>(8, v)));
    // Exact for negative values too, because the shift is arithmetic: v = -1 gives (32 * -8 + 128)
    // >> 8 = -128 >> 8 = -1.
    EXPECT_EQ(std::vector<int32>(8, v), idct({8 * v, 0, 0, 0, 0, 0, 0, 0}));
    std::vector<int32> block(64, v), coefficients(64), back(64);
    vpt_dct8x8(block.data(), coefficients.data());
    std::vector<int32> expected(64, 0);
    // The first pass leaves 8 * v across row 0 and zeros elsewhere; the second sums that row into
    // 64 * v at index 0.
    expected[0] = 64 * v;
    EXPECT_EQ(expected, coefficients);
    vpt_idct8x8(coefficients.data(), back.data());
    EXPECT_EQ(block, back);
  }
}

TEST(BlockTransform, PixelBlocksComeBackWithinAFewUnits) {
  // The fixed seed makes every run test the same blocks.
  std::mt19937 random(3);
  std::vector<int32> block(64), coefficients(64), back(64);
  for (int32 round = 0; round < 50; ++round) {
    for (int32& v : block) v = static_cast<int32>(random() % 256) - 128;
    vpt_dct8x8(block.data(), coefficients.data());
    vpt_idct8x8(coefficients.data(), back.data());
    // Each of the four passes rounds to integers, so the round trip is compared with a tolerance
    // instead of for equality.
    for (int32 i = 0; i < 64; ++i) EXPECT_LE(std::abs(back[i] - block[i]), 4) << i;
  }
}

TEST(BlockTransform, BlocksTransformedOverThemselvesMatchSeparateOutput) {
  using Transform = void (*)(const int32*, int32*);
  struct Case {
    const char* name;
    Transform transform;
    // Counted in int32 elements, so 8 is one row of the block.
    int32 outOffset;  // where the output starts, relative to the input
  };
  const Case cases[] = {
      {"forward in place", vpt_dct8x8, 0},      {"inverse in place", vpt_idct8x8, 0},
      {"forward one row later", vpt_dct8x8, 8}, {"inverse one row earlier", vpt_idct8x8, -8},
  };
  std::mt19937 random(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32> block(64);
    for (int32& v : block) v = static_cast<int32>(random() % 256) - 128;
    std::vector<int32> expected(64);
    // Separate arrays take the path without a copy and so give the reference result.
    c.transform(block.data(), expected.data());
    // 64 values plus a row of margin on either side, which keeps the outputs at offsets -8 and 8
    // inside the buffer.
    std::vector<int32> buffer(80);
    int32* in = buffer.data() + 8;
    std::copy(block.begin(), block.end(), in);
    int32* out = in + c.outOffset;
    c.transform(in, out);
    // Only the output range is compared, since the call overwrites some or all of the input.
    EXPECT_EQ(expected, std::vector<int32>(out, out + 64));
  }
}

TEST(BlockTransform, BiasedWords) {
  struct Case {
    int32 value;
    uint8 bytes[4];
  } cases[] = {{0, {0x80, 0x80, 0x80, 0x80}},
               {1, {0x81, 0x80, 0x80, 0x80}},
               {-1, {0x7f, 0x80, 0x80, 0x80}},
               {256, {0x80, 0x81, 0x80, 0x80}},
               {0x7f7f7f80, {0, 0, 0, 0}},
               {INT32_MIN, {0x80, 0x80, 0x80, 0}}};
  // The sums wrap: 0x7f7f7f80 + 0x80808080 is 2^32, stored as four zero bytes, and INT32_MIN gives
  // 0x00808080.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    uint8 bytes[4];
    vpt_writeWord(c.value, bytes, 1);
    EXPECT_EQ(0, memcmp(c.bytes, bytes, 4));
    // Reads the expected bytes, not the written ones, so the reader is checked independently of
    // the writer.
    EXPECT_EQ(c.value, vpt_readWord(c.bytes, 1));
  }
  // Stride 3: one byte per plane, the bytes between untouched.
  uint8 planes[12] = {};
  // 258 is 0x102, so the biased word is 0x80808182 and its bytes land at 0, 3, 6 and 9.
  vpt_writeWord(258, planes, 3);
  const uint8 expected[12] = {0x82, 0, 0, 0x81, 0, 0, 0x80, 0, 0, 0x80, 0, 0};
  EXPECT_EQ(0, memcmp(expected, planes, 12));
  EXPECT_EQ(258, vpt_readWord(planes, 3));
}

// Planes more than 1 GB apart: the offsets of the third and fourth bytes
// leave int32. The planes are borrowed address space, touched at four
// bytes only; run in a child, where the overflowed offset ends it.
TEST(BlockTransform, BiasedWordsWithPlanesBeyondInt32Offsets) {
  fa_test::expectEachHoldsInChild({{"stride 0x30000000", [] {
    const int32 stride = 0x30000000;
    // The last byte lies at 3 * stride = 0x90000000, above INT32_MAX, hence the widening before
    // the multiplication and one extra byte.
    const size_t length = 3 * static_cast<size_t>(stride) + 1;
    void* block = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (block == MAP_FAILED) return true;  // no address space for it here
    uint8* planes = static_cast<uint8*>(block);
    vpt_writeWord(258, planes, stride);
    // The byte at 2 * stride is covered only through the value read back.
    bool holds = planes[0] == 0x82 && planes[stride] == 0x81 && planes[length - 1] == 0x80 &&
                 vpt_readWord(planes, stride) == 258;
    munmap(block, length);
    return holds;
  }}});
}

TEST(BlockTransform, FloatWordsRoundToEvenAndSaturate) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float value;
    int32 stored;
  } cases[] = {{2.5f, 2},          {3.5f, 4},           {-0.5f, 0},          {-2.5f, -2},
               {1.25f, 1},         {std::nanf(""), 0},  {inf, INT32_MAX},    {-inf, INT32_MIN},
               {3e9f, INT32_MAX},  {-3e9f, INT32_MIN},  {2147483520.0f, 2147483520}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    uint8 bytes[4];
    vpt_writeFloatWord(c.value, bytes, 1);
    EXPECT_EQ(c.stored, vpt_readWord(bytes, 1));
    // Both sides round alike: INT32_MAX has no exact float and becomes 2147483648.0f, whereas
    // 2147483520 is the largest float below 2^31 and stays exact.
    EXPECT_EQ(static_cast<float>(c.stored), vpt_readFloatWord(bytes, 1));
  }
}

}  // namespace
