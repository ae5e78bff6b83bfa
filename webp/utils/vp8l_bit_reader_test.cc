#include "webp/utils/vp8l_bit_reader.h"

#include <gtest/gtest.h>

#include <vector>

TEST(VP8LBitReaderTest, ShortStreamReadsZerosAndEndsAfter64Bits) {
  const std::vector<uint8_t> data = {0x01, 0x23, 0x45, 0x67, 0x89};
  VP8LBitReader br;
  VP8LInitBitReader(&br, data.data(), data.size());
  EXPECT_EQ(br.pos, 5u);
  for (uint8_t b : data) EXPECT_EQ(VP8LReadBits(&br, 8), b);
  EXPECT_EQ(VP8LReadBits(&br, 20), 0u);
  EXPECT_EQ(br.eos, 0);
  EXPECT_EQ(VP8LReadBits(&br, 4), 0u);  // 64 bits consumed
  EXPECT_EQ(br.eos, 1);
  EXPECT_EQ(br.error, 0);
  EXPECT_EQ(VP8LReadBits(&br, 0), 0u);  // even a 0-bit read fails after eos
  EXPECT_EQ(br.error, 1);
}

TEST(VP8LBitReaderTest, LongStreamByteReadsAndRefusals) {
  std::vector<uint8_t> data(20);
  for (int i = 0; i < 20; ++i) data[i] = static_cast<uint8_t>(i * 13 + 1);
  VP8LBitReader br;
  VP8LInitBitReader(&br, data.data(), data.size());
  EXPECT_EQ(VP8LReadBits(&br, 0), 0u);
  EXPECT_EQ(br.bit_pos, 0);
  EXPECT_EQ(VP8LReadBits(&br, 25), 0u);  // too many bits: refused, nothing consumed
  EXPECT_EQ(br.error, 1);
  EXPECT_EQ(br.bit_pos, 0);
  br.error = 0;
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(VP8LReadBits(&br, 8), data[i]) << i;
    ASSERT_EQ(br.eos, i == 19 ? 1 : 0) << i;
  }
  EXPECT_EQ(VP8LReadBits(&br, 8), 0u);
  EXPECT_EQ(br.error, 1);
}

TEST(VP8LBitReaderTest, FillWindowAndSymbolReads) {
  std::vector<uint8_t> data(16);
  for (int i = 0; i < 16; ++i) data[i] = static_cast<uint8_t>(0xf0 + i);
  VP8LBitReader br;
  VP8LInitBitReader(&br, data.data(), data.size());
  VP8LDiscardBits(&br, 31);
  const VP8LBitReader before = br;
  VP8LFillBitWindow(&br);  // below 32 consumed bits: nothing to do
  EXPECT_EQ(br.pos, before.pos);
  VP8LDiscardBits(&br, 1);
  VP8LFillBitWindow(&br);  // fast refill: four bytes at once
  EXPECT_EQ(br.pos, 12u);
  EXPECT_EQ(br.bit_pos, 0);
  EXPECT_EQ(VP8LPrefetchBits(&br), 0xf7f6f5f4u);
  // Discarding past the end of the data leaves a window of zeros and the
  // next fill raises eos.
  VP8LDiscardBits(&br, 200);
  EXPECT_EQ(VP8LPrefetchBits(&br), 0u);
  VP8LFillBitWindow(&br);
  EXPECT_EQ(br.eos, 1);
  EXPECT_EQ(VP8LReadBits(&br, 3), 0u);
  EXPECT_EQ(br.error, 1);
}

// Reads after discarded symbols that reach past the window while bytes remain
// give the stream's own bits (its upper bits read as zeros before).
TEST(VP8LBitReaderTest, ReadsPastTheWindowTakeTheNextBytes) {
  std::vector<uint8_t> data(16);
  for (int i = 0; i < 16; ++i) data[i] = static_cast<uint8_t>(0x5a ^ (i * 37));
  const auto stream_bits = [&](int first, int n) {
    uint32_t v = 0;
    for (int k = 0; k < n; ++k) v |= static_cast<uint32_t>((data[(first + k) / 8] >> ((first + k) % 8)) & 1) << k;
    return v;
  };
  struct Case {
    const char* name;
    int discard, fill, discard_after_fill, n_bits;
  } cases[] = {
      {"discard 50, read 24", 50, 0, 0, 24},
      {"fill at 31 bits, two symbols, read 10", 31, 1, 30, 10},
      {"discard 64, read 8", 64, 0, 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VP8LBitReader br;
    VP8LInitBitReader(&br, data.data(), data.size());
    VP8LDiscardBits(&br, c.discard);
    if (c.fill) VP8LFillBitWindow(&br);  // at 31 consumed bits it does nothing
    VP8LDiscardBits(&br, c.discard_after_fill);
    const int first = c.discard + c.discard_after_fill;
    EXPECT_EQ(VP8LReadBits(&br, c.n_bits), stream_bits(first, c.n_bits));
    EXPECT_EQ(VP8LReadBits(&br, 8), stream_bits(first + c.n_bits, 8));  // and on from there
    EXPECT_EQ(br.error, 0);
    EXPECT_EQ(br.eos, 0);
  }
}
