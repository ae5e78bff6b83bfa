#include "base/base64.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace base {
namespace {

TEST(Base64Test, EncodesRfcVectors) {
  const char* rows[][2] = {{"", ""},          {"f", "Zg=="},
                           {"fo", "Zm8="},    {"foo", "Zm9v"},
                           {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
                           {"foobar", "Zm9vYmFy"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row[0]);
    std::string out = "old";
    Base64::EncodeFromArray(row[0], strlen(row[0]), &out);
    EXPECT_EQ(row[1], out);
    std::string back;
    EXPECT_TRUE(Base64::DecodeFromArray(out.data(), out.size(),
                                        Base64::kDecodeLenient, &back,
                                        nullptr));
    EXPECT_EQ(row[0], back);
  }
}

TEST(Base64Test, DecodesByFlags) {
  constexpr int kStrictEnd = Base64::kParseAlphabetOnly |
                             Base64::kPadOptional | Base64::kEndAtBufferEnd;
  constexpr int kPadded = Base64::kParseAlphabetOnly | Base64::kPadRequired |
                          Base64::kEndOnWholeByte;
  struct Row {
    const char* name;
    std::string input;
    int flags;
    bool success;
    std::string output;
    size_t consumed;
  } rows[] = {
      {"lenient space", "Zm9v YmFy", Base64::kDecodeLenient, true, "foobar", 9},
      {"lenient lf", "Zm9v\nYmFy", Base64::kDecodeLenient, true, "foobar", 9},
      {"lenient other", "Zm9v*YmFy", Base64::kDecodeLenient, true, "foobar", 9},
      {"strict end", "Zm9v YmFy", kStrictEnd, false, "foo", 4},
      {"pad optional", "Zg",
       Base64::kParseAlphabetOnly | Base64::kPadOptional |
           Base64::kEndOnWholeByte,
       true, "f", 2},
      {"pad required", "Zg", kPadded, false, "f", 2},
      {"leftover bits", "Zh==", kPadded, false, "f", 4},
      {"leftover ignored", "Zh==",
       Base64::kParseAlphabetOnly | Base64::kPadRequired | Base64::kEndAnywhere,
       true, "f", 4},
      {"stops after quantum", "Zg==Zg==", kPadded, true, "f", 4},
      {"must reach end", "Zg==Zg==",
       Base64::kParseAlphabetOnly | Base64::kPadRequired |
           Base64::kEndAtBufferEnd,
       false, "f", 4},
      {"lone Q", "Q", Base64::kDecodeLenient, false, "", 1},
      {"lone A", "A", Base64::kDecodeLenient, true, "", 1},
      {"pads skipped", "Zg==Zg==", Base64::kDecodeLenient, true,
       std::string("\x66\x06\x60", 3), 8},
      {"lone pad given back", "QQ=", kPadded, false, "A", 2},
      {"pad forbidden", "Zg==",
       Base64::kParseAlphabetOnly | Base64::kPadForbidden |
           Base64::kEndAtBufferEnd,
       false, "f", 2},
      {"high bytes", "Zg\xC3\xA9", Base64::kDecodeLenient, true, "f", 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string out;
    size_t consumed = 99;
    EXPECT_EQ(row.success,
              Base64::DecodeFromArray(row.input.data(), row.input.size(),
                                      row.flags, &out, &consumed));
    EXPECT_EQ(row.output, out);
    EXPECT_EQ(row.consumed, consumed);
  }
  for (int flags = 0; flags < 64; ++flags) {
    std::vector<uint8_t> bytes = {1};
    EXPECT_TRUE(Base64::DecodeFromArray("", 0, flags, &bytes, nullptr));
    EXPECT_TRUE(bytes.empty());
  }
}

TEST(Base64Test, AlphabetHelpers) {
  EXPECT_TRUE(Base64::IsAlphabetChar('+'));
  EXPECT_FALSE(Base64::IsAlphabetChar('='));
  EXPECT_TRUE(Base64::IsEncodedText(""));
  EXPECT_TRUE(Base64::IsEncodedText("Zm9v"));
  EXPECT_FALSE(Base64::IsEncodedText("Zg=="));
  EXPECT_FALSE(Base64::IsEncodedText("Zm 9v"));
  const char rows[][2] = {{'Z', 'a'}, {'9', '+'}, {'/', 'A'}, {'z', '0'}};
  for (const auto& row : rows) {
    char next = 0;
    EXPECT_TRUE(Base64::NextAlphabetChar(row[0], &next));
    EXPECT_EQ(row[1], next);
  }
  char untouched = 'x';
  EXPECT_FALSE(Base64::NextAlphabetChar('\0', &untouched));
  EXPECT_FALSE(Base64::NextAlphabetChar('=', &untouched));
  EXPECT_EQ('x', untouched);
}

// An encoding longer than any string is refused before anything is read or
// written; in a child process, since before the mend the length wrapped to an
// empty result that the loop wrote past.
TEST(Base64DeathTest, EncodingLongerThanAnyStringIsRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const size_t kRows[] = {SIZE_MAX, SIZE_MAX - 1, SIZE_MAX / 4 * 3 + 3};
  for (size_t len : kRows) {
    SCOPED_TRACE(len);
    EXPECT_EXIT(
        {
          std::string out = "old";
          try {
            Base64::EncodeFromArray("", len, &out);
          } catch (const std::length_error&) {
            exit(out == "old" ? 0 : 1);
          }
          exit(2);
        },
        testing::ExitedWithCode(0), "");
  }
}

// A result that is also the input: the input is read as it was at the call.
TEST(Base64Test, ResultThatIsItsOwnInput) {
  struct Row {
    const char* input;
    bool encode;
    const char* output;
  } rows[] = {
      {"foob", true, "Zm9vYg=="},
      {"foobar", true, "Zm9vYmFy"},
      {"Zm9vYmFy", false, "foobar"},
      {"Zg==", false, "f"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    std::string s = row.input;
    if (row.encode) {
      Base64::EncodeFromArray(s.data(), s.size(), &s);
    } else {
      EXPECT_TRUE(Base64::DecodeFromArray(s.data(), s.size(),
                                          Base64::kDecodeLenient, &s, nullptr));
    }
    EXPECT_EQ(row.output, s);
  }
}

}  // namespace
}  // namespace base
