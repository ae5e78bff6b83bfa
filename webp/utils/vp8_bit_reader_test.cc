// The boolean decoder against a model of RFC 6386 section 7's reference
// decoder, the test-side encoder, and its end-of-data behaviour.
#include "webp/utils/vp8_bit_reader.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "webp/testing/vp8_writer.h"

namespace {

// RFC 6386 section 7.3's decoder, bit by bit; reads zero bytes past the end.
class RfcBoolDecoder {
 public:
  RfcBoolDecoder(const uint8_t* data, size_t size) : data_(data), size_(size) {
    for (int i = 0; i < 2; ++i) value_ = (value_ << 8) | NextByte();
  }
  int Read(int prob) {
    const uint32_t split = 1 + (((range_ - 1) * prob) >> 8);
    const uint32_t big_split = split << 8;
    int bit;
    if (value_ >= big_split) {
      bit = 1;
      range_ -= split;
      value_ -= big_split;
    } else {
      bit = 0;
      range_ = split;
    }
    while (range_ < 128) {
      value_ <<= 1;
      range_ <<= 1;
      if (++bit_count_ == 8) {
        bit_count_ = 0;
        value_ |= NextByte();
      }
    }
    return bit;
  }
  size_t consumed() const { return pos_; }

 private:
  uint8_t NextByte() { return pos_ < size_ ? data_[pos_++] : (++pos_, 0); }
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  uint32_t value_ = 0;
  uint32_t range_ = 255;
  int bit_count_ = 0;
};

// A heap block of exactly `size` bytes, so any read past it trips ASan.
std::unique_ptr<uint8_t[]> Exact(const std::vector<uint8_t>& bytes) {
  std::unique_ptr<uint8_t[]> p(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
  std::copy(bytes.begin(), bytes.end(), p.get());
  return p;
}

TEST(VP8BitReaderTest, Tables) {
  EXPECT_EQ(kVP8Log2Range[0], 7);
  EXPECT_EQ(kVP8Log2Range[1], 6);
  EXPECT_EQ(kVP8Log2Range[2], 6);
  EXPECT_EQ(kVP8Log2Range[63], 1);
  EXPECT_EQ(kVP8Log2Range[126], 1);
  EXPECT_EQ(kVP8Log2Range[127], 0);
  for (int r = 0; r < 128; ++r) {
    EXPECT_EQ(kVP8NewRange[r], static_cast<uint32_t>(((r + 1) << kVP8Log2Range[r]) - 1));
    EXPECT_GE(kVP8NewRange[r], 127u);
    EXPECT_LE(kVP8NewRange[r], 254u);
  }
}

// Random bytes and probabilities: the same decisions as the RFC's decoder,
// for partitions shorter and longer than one bulk load, until its reads run
// past the end.
TEST(VP8BitReaderTest, MatchesTheRfcDecoder) {
  std::mt19937 rng(5);
  for (int trial = 0; trial < 200; ++trial) {
    const size_t size = trial % 20 == 0 ? 0 : 1 + rng() % (trial < 100 ? 12 : 200);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    const auto data = Exact(bytes);
    VP8BitReader br;
    VP8InitBitReader(&br, data.get(), data.get() + size);
    RfcBoolDecoder ref(data.get(), size);
    for (int i = 0; i < 4000 && ref.consumed() <= size; ++i) {
      const int kind = static_cast<int>(rng() % 3);
      const int prob = static_cast<int>(rng() % 256);
      if (kind == 0) {
        ASSERT_EQ(VP8GetBit(&br, prob), ref.Read(prob)) << "trial " << trial << " decision " << i;
      } else if (kind == 1) {
        ASSERT_EQ(VP8GetBitInline(&br, prob), ref.Read(prob));
      } else {
        ASSERT_EQ(VP8GetSigned(&br, 5), ref.Read(128) ? -5 : 5);
      }
      if (ref.consumed() < size) {
        ASSERT_EQ(br.eof, 0);
      }
    }
  }
}

TEST(VP8BitReaderTest, RoundTripsTheTestEncoder) {
  std::mt19937 rng(9);
  webp_testing::VP8BoolEncoder enc;
  std::vector<std::pair<int, int>> sent;
  for (int i = 0; i < 20000; ++i) {
    const int prob = static_cast<int>(rng() % 256);
    const int bit = static_cast<int>(rng() % 256) >= prob;  // mostly as the odds say
    sent.push_back({bit, prob});
    enc.PutBit(bit, prob);
  }
  enc.PutSignedLiteral(-37, 7);
  enc.PutLiteral(0xABC, 12);
  const std::vector<uint8_t> bytes = enc.Finish();
  VP8BitReader br;
  VP8InitBitReader(&br, bytes.data(), bytes.data() + bytes.size());
  for (const auto& s : sent) ASSERT_EQ(VP8GetBit(&br, s.second), s.first);
  EXPECT_EQ(VP8GetSignedValue(&br, 7), -37);
  EXPECT_EQ(VP8GetValue(&br, 12), 0xABCu);
  EXPECT_EQ(br.eof, 0);
}

// Reads as wide as the result and wider: the bits that fit come back, a
// magnitude of 2^31 negates to INT32_MIN. In a child, so a sanitizer report
// (a shift past the type, an int negation overflowing) ends only it.
TEST(VP8BitReaderDeathTest, ValuesAtTheEndOfTheType) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Row {
    int n;
    uint64_t sent;  // the n bits, most significant first
    int sign;       // -1: no sign read; else the sign bit
    int64_t expected;
  };
  const Row rows[] = {
      {32, 0xFFFFFFFFu, -1, 0xFFFFFFFF},
      {33, 0x1FFFFFFFEu, -1, 0xFFFFFFFE},
      {40, 0x12345678ABu, -1, 0x345678AB},
      {32, 0x80000000u, 1, INT32_MIN},
  };
  for (const Row& row : rows) {
    webp_testing::VP8BoolEncoder enc;
    for (int k = row.n - 1; k >= 0; --k) enc.PutBit(static_cast<int>((row.sent >> k) & 1), 0x80);
    if (row.sign >= 0) enc.PutBit(row.sign, 0x80);
    const std::vector<uint8_t> bytes = enc.Finish();
    EXPECT_EXIT(
        {
          VP8BitReader br;
          VP8InitBitReader(&br, bytes.data(), bytes.data() + bytes.size());
          const int64_t got = row.sign < 0 ? int64_t{VP8GetValue(&br, row.n)}
                                           : int64_t{VP8GetSignedValue(&br, row.n)};
          exit(got == row.expected && br.eof == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "")
        << "n " << row.n << " sent " << row.sent;
  }
}

// A probability outside 0..255 from a caller: the split passed the range,
// which then left [127, 254] and sent the next sign decision past the
// normalisation tables. In a child each, so a sanitizer report ends only it.
TEST(VP8BitReaderDeathTest, ProbabilitiesPastTheirRange) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int probs[] = {256, 257, 1000, INT32_MAX, -1, INT32_MIN};
  const std::vector<uint8_t> bytes(64, 0xFF);
  for (const int prob : probs) {
    EXPECT_EXIT(
        {
          VP8BitReader br;
          VP8InitBitReader(&br, bytes.data(), bytes.data() + bytes.size());
          bool in_range = true;
          for (int i = 0; i < 16; ++i) {
            VP8GetBit(&br, prob);
            in_range = in_range && br.range >= 127 && br.range <= 254;
            VP8GetSigned(&br, 1);
            in_range = in_range && br.range >= 127 && br.range <= 254;
          }
          exit(in_range ? 0 : 1);
        },
        testing::ExitedWithCode(0), "")
        << "prob " << prob;
  }
}

TEST(VP8BitReaderTest, EndOfData) {
  // Empty partition: the first decision appends a zero byte and sets eof.
  const auto one = Exact({0});
  VP8BitReader br;
  VP8InitBitReader(&br, one.get(), one.get());
  EXPECT_EQ(VP8GetValue(&br, 0), 0u);
  EXPECT_EQ(br.bits, -8) << "n = 0 reads nothing";
  EXPECT_EQ(VP8GetBit(&br, 128), 0);
  EXPECT_EQ(br.eof, 1);
  // Decisions go on without touching memory past the end.
  for (int i = 0; i < 1000; ++i) (void)VP8GetBit(&br, i & 255);
  for (int i = 0; i < 100; ++i) (void)VP8GetSigned(&br, 3);

  // Exactly 8 bytes: one 7-byte bulk load, then byte loads.
  const auto eight = Exact({1, 2, 3, 4, 5, 6, 7, 8});
  VP8InitBitReader(&br, eight.get(), eight.get() + 8);
  (void)VP8GetBit(&br, 128);
  EXPECT_EQ(br.buf, eight.get() + 7);
  // prob 0 splits at 0: the bit is 1 unless the window is 0.
  const auto zeros = Exact({0, 0, 0});
  VP8InitBitReader(&br, zeros.get(), zeros.get() + 3);
  EXPECT_EQ(VP8GetBit(&br, 0), 0);
  const auto ones = Exact({0x80, 0, 0});
  VP8InitBitReader(&br, ones.get(), ones.get() + 3);
  EXPECT_EQ(VP8GetBit(&br, 0), 1);
}

}  // namespace
