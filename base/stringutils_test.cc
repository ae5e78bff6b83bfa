#include "base/stringutils.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace base {
namespace {

using Fields = std::vector<std::string>;

TEST(StringUtilsTest, Splitting) {
  Fields fields = {"old"};
  EXPECT_EQ(2u, SplitTokens(",a,,b,", ',', &fields));
  EXPECT_EQ((Fields{"a", "b"}), fields);
  EXPECT_EQ(0u, SplitTokens(",,,", ',', &fields));
  EXPECT_EQ(5u, SplitFields(",a,,b,", ',', &fields));
  EXPECT_EQ((Fields{"", "a", "", "b", ""}), fields);
  EXPECT_EQ(1u, SplitFields("", ',', &fields));
  EXPECT_EQ((Fields{""}), fields);

  fields = {"x"};
  EXPECT_EQ(3u, AppendTokens("c d", ' ', &fields));
  EXPECT_EQ((Fields{"x", "c", "d"}), fields);
  EXPECT_EQ(0u, AppendTokens("c d", ' ', nullptr));
}

// The source may be one of the fields it is split into (a caller splitting
// its first field further). Each row in a child process: before the mend the
// fields were emptied first and the split read the destroyed source. The
// texts are long enough to live outside the string object.
TEST(StringUtilsDeathTest, SplittingOneOfItsOwnFields) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  using Split = size_t (*)(const std::string&, char, std::vector<std::string>*);
  static const struct {
    const char* name;
    Split split;
    size_t count;
  } kRows[] = {
      {"tokens", SplitTokens, 3},
      {"fields", SplitFields, 4},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(
        {
          Fields fields(2);
          fields[0] = "first-long-token,second-long-token,,third-long";
          fields[1] = "kept";
          size_t n = row.split(fields[0], ',', &fields);
          bool ok = n == row.count && fields.size() == row.count &&
                    fields[0] == "first-long-token" &&
                    fields[row.count - 1] == "third-long";
          exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

TEST(StringUtilsTest, SplitTokensWithQuotes) {
  struct Row {
    const char* source;
    Fields expected;
  } rows[] = {
      {"a [b c] d", {"a", "b c", "d"}},
      // The character just before the opening bracket is dropped.
      {"ab[x]", {"a", "x"}},
      {"ab [x]y", {"ab", "x", "y"}},
      {"a [b c", {"a", "[b", "c"}},
      {"[] x", {"", "x"}},
      {"'a b' c 'd'", {"a b", "c", "d"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.source);
    Fields fields = {"old"};
    char open = row.source[0] == '\'' ? '\'' : '[';
    char close = open == '\'' ? '\'' : ']';
    EXPECT_EQ(row.expected.size(),
              SplitTokensWithQuotes(row.source, ' ', open, close, &fields));
    EXPECT_EQ(row.expected, fields);
  }
  EXPECT_EQ(0u, SplitTokensWithQuotes("a", ' ', '[', ']', nullptr));

  // The source may be one of the fields it fills.
  Fields fields = {"a [b c] d"};
  EXPECT_EQ(3u, SplitTokensWithQuotes(fields[0], ' ', '[', ']', &fields));
  EXPECT_EQ((Fields{"a", "b c", "d"}), fields);
}

TEST(StringUtilsTest, PrefixAndSuffix) {
  EXPECT_TRUE(HasPrefix("data:image/png", "data:"));
  EXPECT_FALSE(HasPrefix("dat", "data:"));
  EXPECT_TRUE(HasPrefix("abc", ""));
  EXPECT_FALSE(HasSuffix("a", "ab"));
  EXPECT_TRUE(HasSuffix("ab", "b"));
  EXPECT_TRUE(HasSuffix("ab", ""));
}

TEST(StringUtilsTest, MatchWildcard) {
  struct Row {
    const char* target;
    const char* pattern;
    bool match;
  } rows[] = {
      {"Hello.TXT", "*.txt", true}, {"abc", "a*c", true},
      {"abc", "*", true},           {"abc", "a*b", false},
      {"", "", true},               {"", "*", true},
      {"", "a", false},             {"ab*", "a**", true},
      {"abc", "a**", false},        {"abc", "ABC", true},
      {"abcd", "abc", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.target) + " ~ " + row.pattern);
    EXPECT_EQ(row.match, MatchWildcard(row.target, row.pattern));
  }
}

// The matching as its rule reads: at a "*", every later place where the next
// (plain) character fits is tried with the rest.
bool MatchByTheRule(const char* target, const char* pattern) {
  for (; *pattern != '\0'; ++pattern, ++target) {
    if (*pattern == '*') {
      ++pattern;
      if (*pattern == '\0') return true;
      for (; *target != '\0'; ++target) {
        if (tolower(*target) == tolower(*pattern) &&
            MatchByTheRule(target + 1, pattern + 1)) {
          return true;
        }
      }
      return false;
    }
    if (*target == '\0' || tolower(*target) != tolower(*pattern)) return false;
  }
  return *target == '\0';
}

TEST(StringUtilsTest, MatchWildcardAgreesWithItsRuleOnEveryShortText) {
  // Every target and pattern of up to five characters over "a", "B", "*".
  std::vector<std::string> texts = {""};
  for (size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].size() == 5) continue;
    for (char c : {'a', 'B', '*'}) texts.push_back(texts[i] + c);
  }
  for (const std::string& target : texts) {
    for (const std::string& pattern : texts) {
      ASSERT_EQ(MatchByTheRule(target.c_str(), pattern.c_str()),
                MatchWildcard(target.c_str(), pattern.c_str()))
          << target << " ~ " << pattern;
    }
  }
}

// Each of these once took time that grows faster than its input: a hang
// fails the test by its time-out.
TEST(StringUtilsTest, WorkScalesWithTheInput) {
  // Twenty stars before a "b" that never comes: tried star by star this is
  // about 10^15 steps against sixty "a"s. A pattern of a million stars is
  // matched without recursion.
  std::string pattern;
  for (int i = 0; i < 20; ++i) pattern += "*a";
  EXPECT_FALSE(MatchWildcard(std::string(60, 'a').c_str(), (pattern + "b").c_str()));
  EXPECT_TRUE(MatchWildcard(std::string(60, 'a').c_str(), pattern.c_str()));
  std::string stars;
  for (int i = 0; i < 500000; ++i) stars += "*a";
  EXPECT_TRUE(MatchWildcard(std::string(500000, 'a').c_str(), stars.c_str()));
  EXPECT_FALSE(MatchWildcard(std::string(499999, 'a').c_str(), stars.c_str()));

  // Four million occurrences: replaced in place, each moved the rest.
  std::string s(4000000, 'a');
  ReplaceAll("a", 1, "bc", 2, &s);
  ASSERT_EQ(8000000u, s.size());
  EXPECT_EQ(std::string::npos, s.find('a'));
  EXPECT_EQ("bcbc", s.substr(s.size() - 4));

  // A million quoted fields: the rest after each was copied anew.
  std::string quoted;
  for (int i = 0; i < 1000000; ++i) quoted += "[x]";
  Fields fields;
  EXPECT_EQ(1000000u, SplitTokensWithQuotes(quoted, ' ', '[', ']', &fields));
  EXPECT_EQ("x", fields.back());
}

TEST(StringUtilsTest, ReplaceTrimFill) {
  std::string s = "aaaa";
  ReplaceAll("aa", 2, "a", 1, &s);
  EXPECT_EQ("aa", s);
  s = "aba";
  ReplaceAll("a", 1, "aa", 2, &s);
  EXPECT_EQ("aabaa", s);
  // Search and replacement may point into the text itself.
  s = "ab-ab";
  ReplaceAll(s.data(), 2, s.data() + 2, 1, &s);
  EXPECT_EQ("---", s);

  EXPECT_EQ("x y", TrimWhitespace(" \tx y \r\n"));
  EXPECT_EQ("x\v", TrimWhitespace("x\v"));
  EXPECT_EQ("", TrimWhitespace(" \t\n"));
  EXPECT_EQ("", TrimWhitespace(""));

  const unsigned char zeros[3] = {0, 0, 0};
  EXPECT_TRUE(IsFilledWith(zeros, 256, 3));
  EXPECT_FALSE(IsFilledWith(zeros, 1, 3));
  EXPECT_TRUE(IsFilledWith(nullptr, 1, 0));
  EXPECT_STREQ("", EmptyText());
}

}  // namespace
}  // namespace base
