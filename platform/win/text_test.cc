#include "platform/win/text.h"

#include <gtest/gtest.h>

namespace win {
namespace {

TEST(TextTest, CodePage1252RoundTripsEveryByte) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::u16string wide = AnsiToWide(all);
  ASSERT_EQ(wide.size(), all.size());
  EXPECT_EQ(wide[0x80 - 1], u'\u20ac');
  EXPECT_EQ(wide[0x9F - 1], u'\u0178');
  EXPECT_EQ(wide[0xE9 - 1], u'\u00e9');
  EXPECT_EQ(WideToAnsi(wide), all);
  // Units outside the code page become '?'.
  EXPECT_EQ(WideToAnsi(u"a\u4e2db"), "a?b");
}

TEST(TextTest, Utf8ConversionsHandleSurrogatesAndBadInput) {
  std::u16string w = u"\u00e9\U0001F600";
  EXPECT_EQ(WideToUtf8(w), "\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_EQ(Utf8ToWide("\xc3\xa9\xf0\x9f\x98\x80"), w);
  EXPECT_EQ(Utf8ToWide("a\xc3"), u"a\ufffd");
  EXPECT_EQ(Utf8ToWide("\xc0\x80"), u"\ufffd");  // overlong
  SetACP(CP_UTF8);
  EXPECT_EQ(WideToAnsi(u"\u00e9"), "\xc3\xa9");
  SetACP(1252);
}

TEST(TextTest, CaseAndTrim) {
  EXPECT_TRUE(SameTextW(u"Caf\u00e9", u"CAF\u00c9"));
  EXPECT_FALSE(SameTextW(u"ab", u"abc"));
  EXPECT_EQ(TrimW(u" \t\r\nx y\x01 "), u"x y");
  EXPECT_EQ(TrimA("  "), "");
}

}  // namespace
}  // namespace win
