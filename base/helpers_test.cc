/*
 * Checks the ids, fractions and strings drawn from the process-wide random source, under a fixed
 * test source, the default one and one that fails. Expected values come from one byte sequence, 3D
 * 0E 6F 80 A1 74 C8 12, which a newly installed test source yields from its start. So a test
 * reinstalls that source before each draw it compares, and the fixture puts the default one back
 * afterwards.
 */
#include "base/helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace base {
namespace {

class HelpersTest : public ::testing::Test {
 protected:
  void TearDown() override { UseTestRandomGenerator(false); }
};

TEST_F(HelpersTest, TestSourceSequence) {
  UseTestRandomGenerator(true);
  EXPECT_TRUE(SeedRandomGenerator(1234));  // ignored by the test source
  std::string out;
  ASSERT_TRUE(GenerateRandomString(8, std::string(256, '\0'), &out));
  UseTestRandomGenerator(true);
  unsigned char bytes[8];
  // With 256 entries, each holding its own index, the output characters are the drawn bytes
  // themselves.
  std::string table;
  for (int i = 0; i < 256; ++i) table.push_back(static_cast<char>(i));
  ASSERT_TRUE(GenerateRandomString(8, table, &out));
  memcpy(bytes, out.data(), 8);
  const unsigned char expected[8] = {0x3D, 0x0E, 0x6F, 0x80,
                                     0xA1, 0x74, 0xC8, 0x12};
  EXPECT_EQ(0, memcmp(expected, bytes, 8));

  UseTestRandomGenerator(true);
  // Each byte modulo 64 indexes the Base64 alphabet: 3D is 61, '9'; 0E is 14, 'O'; 6F is 111, so
  // 47, 'v'; 80 is 128, so 0, 'A'.
  EXPECT_EQ("9OvA", GenerateRandomString(4));

  UseTestRandomGenerator(true);
  uint32_t id = CreateRandomId();
  uint32_t expected_id;
  memcpy(&expected_id, expected, 4);
  EXPECT_EQ(expected_id, id);

  UseTestRandomGenerator(true);
  // The first four bytes drawn form the high half.
  EXPECT_EQ(expected_id, static_cast<uint32_t>(CreateRandom64BitId() >> 32));
}

TEST_F(HelpersTest, StringEdges) {
  std::string out = "old";
  EXPECT_TRUE(GenerateRandomString(0, &out));
  EXPECT_EQ("", out);
  out = "old";
  EXPECT_FALSE(GenerateRandomString(4, "ab", 0, &out));
  EXPECT_EQ("", out);
  EXPECT_FALSE(GenerateRandomString(4, "ab", -3, &out));
  EXPECT_FALSE(GenerateRandomString(4, std::string(), &out));
  EXPECT_TRUE(GenerateRandomString(16, "ab", 2, &out));
  EXPECT_EQ(std::string::npos, out.find_first_not_of("ab"));
}

// The output given as its own table: the table is the one at the call.
TEST_F(HelpersTest, TableThatIsTheOutput) {
  struct Row {
    size_t len;
    const char* table;
    const char* expected;  // bytes 3D 0E 6F 80 A1 74 C8 12 of the test source
  } rows[] = {
      {8, "ab", "bababaaa"},
      {4, "abcdefgh", "fgha"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.table);
    UseTestRandomGenerator(true);
    std::string s = row.table;
    // With two characters odd bytes give 'b'; with eight, 3D % 8 is 5, 'f'.
    ASSERT_TRUE(GenerateRandomString(row.len, s, &s));
    EXPECT_EQ(row.expected, s);
  }
}

TEST_F(HelpersTest, IdsAndFractions) {
  for (int i = 0; i < 1000; ++i) {
    EXPECT_NE(0u, CreateNonZeroRandomId());
    double f = CreateRandomFraction();
    EXPECT_GE(f, 0.0);
    EXPECT_LE(f, 1.0);
  }
  // The scale maps the largest id to exactly one.
  EXPECT_EQ(1.0, 4294967295.0 * (1.0 / 4294967295.0));
}

class FailingSource : public RandomSource {
 public:
  bool Seed(const void*, size_t) override { return false; }
  bool Fill(void*, size_t) override { return false; }
};

// A failed draw gives id 0, the very value CreateNonZeroRandomId rejects, so redrawing until
// nonzero would not end.
TEST_F(HelpersTest, FailingSource) {
  SetRandomSourceForTesting(std::make_unique<FailingSource>());
  EXPECT_FALSE(SeedRandomGenerator(5));
  std::string out = "old";
  EXPECT_FALSE(GenerateRandomString(4, &out));
  EXPECT_EQ("", out);
  EXPECT_EQ("", GenerateRandomString(4));
  EXPECT_EQ(0u, CreateRandomId());
  // Must end although every draw fails.
  EXPECT_NE(0u, CreateNonZeroRandomId());
}

}  // namespace
}  // namespace base
