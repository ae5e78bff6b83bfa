#include "webp/utils/huffman.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace {

bool Build(const std::vector<int>& lengths, VP8LHuffmanTree* tree) {
  return VP8LHuffmanTreeBuildImplicit(tree, lengths.data(), static_cast<int>(lengths.size())) != 0;
}

// Decodes one symbol from the given bits (least significant first).
int Decode(const VP8LHuffmanTree& tree, uint32_t bits, int* used) {
  uint8_t data[8] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), 0, 0, 0, 0, 0, 0};
  VP8LBitReader br;
  VP8LInitBitReader(&br, data, sizeof(data));
  const int symbol = VP8LReadSymbol(&tree, &br);
  *used = br.bit_pos;
  return symbol;
}

}  // namespace

TEST(VP8LHuffmanTest, CanonicalCodesAndDecoding) {
  // Lengths 2, 1, 3, 3: codes 10, 0, 110, 111 (RFC 1951 order).
  const std::vector<int> lengths = {2, 1, 3, 3};
  std::vector<int> codes(4);
  ASSERT_EQ(VP8LHuffmanCodeLengthsToCodes(lengths.data(), 4, codes.data()), 1);
  EXPECT_EQ(codes, (std::vector<int>{2, 0, 6, 7}));
  VP8LHuffmanTree tree = {};
  ASSERT_TRUE(Build(lengths, &tree));
  EXPECT_EQ(tree.num_nodes, tree.max_nodes);
  // The first bit read is the code's most significant bit.
  struct {
    uint32_t bits;
    int symbol, used;
  } reads[] = {{0b0, 1, 1}, {0b01, 0, 2}, {0b011, 2, 3}, {0b111, 3, 3}};
  for (const auto& r : reads) {
    int used = 0;
    EXPECT_EQ(Decode(tree, r.bits, &used), r.symbol);
    EXPECT_EQ(used, r.used);
  }
  VP8LHuffmanTreeRelease(&tree);
  EXPECT_EQ(tree.root, nullptr);
  VP8LHuffmanTreeRelease(&tree);  // twice is fine
  VP8LHuffmanTreeRelease(nullptr);
}

TEST(VP8LHuffmanTest, SingleSymbolAndBadCodes) {
  VP8LHuffmanTree tree = {};
  ASSERT_TRUE(Build({0, 0, 7, 0}, &tree));  // any length: one leaf, zero bits
  int used = -1;
  EXPECT_EQ(Decode(tree, 0xff, &used), 2);
  EXPECT_EQ(used, 0);
  VP8LHuffmanTreeRelease(&tree);

  struct Case {
    const char* name;
    std::vector<int> lengths;
  } bad[] = {{"all zero", {0, 0, 0}},
             {"empty", {}},
             {"over-subscribed", {1, 1, 1}},
             {"incomplete", {1, 2}},
             {"length 16", {1, 16}}};
  for (const Case& c : bad) {
    SCOPED_TRACE(c.name);
    VP8LHuffmanTree t = {};
    EXPECT_FALSE(Build(c.lengths, &t));
    EXPECT_EQ(t.root, nullptr);  // nothing left allocated
  }
  std::vector<int> codes(2);
  const int too_long[2] = {16, 1};
  EXPECT_EQ(VP8LHuffmanCodeLengthsToCodes(too_long, 2, codes.data()), 0);
}

TEST(VP8LHuffmanTest, ExplicitSimpleCodes) {
  const int lengths[2] = {1, 1};
  const int codes[2] = {0, 1};
  const int same[2] = {5, 5};
  VP8LHuffmanTree tree = {};
  ASSERT_EQ(VP8LHuffmanTreeBuildExplicit(&tree, lengths, codes, same, 40, 2), 1);
  int used = 0;
  EXPECT_EQ(Decode(tree, 1, &used), 5);
  EXPECT_EQ(Decode(tree, 0, &used), 5);
  VP8LHuffmanTreeRelease(&tree);
  const int outside[2] = {3, 40};
  EXPECT_EQ(VP8LHuffmanTreeBuildExplicit(&tree, lengths, codes, outside, 40, 2), 0);
  const int negative[1] = {-1};
  const int zero_len[1] = {0};
  EXPECT_EQ(VP8LHuffmanTreeBuildExplicit(&tree, zero_len, codes, negative, 40, 1), 0);
  EXPECT_EQ(VP8LHuffmanTreeBuildExplicit(&tree, zero_len, codes, same, 40, 0), 0);
  EXPECT_EQ(tree.root, nullptr);
}

// Explicit entries that are no complete code of lengths 0..15 are refused:
// two entries on one code filled the node count with a leaf never assigned
// (read as symbol 0), a skipped entry left its leaf so too, and a length of
// 40 shifted the code past its type. In a child each, so a sanitizer report
// ends only it.
TEST(VP8LHuffmanDeathTest, ExplicitEntriesThatAreNoCompleteCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    int n;
    int lengths[2], codes[2];
  } cases[] = {
      {"two entries on one code", 2, {1, 1}, {0, 0}},
      {"a skipped entry", 2, {1, 1}, {0, -1}},
      {"a length of 40", 2, {40, 1}, {0, 1}},
      {"a negative length", 1, {-1, 0}, {0, 0}},
  };
  const int symbols[2] = {3, 5};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          VP8LHuffmanTree tree = {};
          const int built =
              VP8LHuffmanTreeBuildExplicit(&tree, c.lengths, c.codes, symbols, 40, c.n);
          exit(built == 0 && tree.root == nullptr ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

// Entry counts whose node count (2n - 1) passes an int: refused before any
// entry is read, as every tree too large to allocate is. In a child each, so
// a sanitizer report ends only it.
TEST(VP8LHuffmanDeathTest, EntryCountsPastTheNodeCountsType) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int lengths[1] = {0};
  const int codes[1] = {0};
  const int symbols[1] = {0};
  for (const int n : {(1 << 30) + 1, INT_MAX}) {
    EXPECT_EXIT(
        {
          VP8LHuffmanTree tree = {};
          const int built = VP8LHuffmanTreeBuildExplicit(&tree, lengths, codes, symbols, 40, n);
          exit(built == 0 && tree.root == nullptr ? 0 : 1);
        },
        testing::ExitedWithCode(0), "")
        << n;
  }
}

// An over-subscribed set of 131 086 lengths whose canonical codes reach
// INT32_MAX and go on: refused by the build, where the code after INT32_MAX
// overflowed an int. In a child, so a sanitizer report ends only it.
TEST(VP8LHuffmanDeathTest, CanonicalCodesPastTheIntType) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The first code of length 15 is 2^31 - 2: 131 071 x 2^14 plus one code
  // of each length 2..14.
  std::vector<int> lengths(131071, 1);
  for (int len = 2; len <= 14; ++len) lengths.push_back(len);
  lengths.push_back(15);
  lengths.push_back(15);
  EXPECT_EXIT(
      {
        VP8LHuffmanTree tree = {};
        const int built =
            VP8LHuffmanTreeBuildImplicit(&tree, lengths.data(), static_cast<int>(lengths.size()));
        exit(built == 0 && tree.root == nullptr ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
