/*
 * Checks the transforms, the hex and UTF-8 coders and the formatting helper against literal
 * results, mostly at the edges: exact buffer sizes, malformed input and values just out of range.
 * Apply runs a transform on a fresh buffer and checks the closing NUL, while functions with extra
 * parameters are called directly on local arrays. Refusal of source lengths near the largest size
 * is checked in a child process.
 */
#include "base/stringencode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace base {
namespace {

std::string Apply(BufferTransform t, const std::string& source,
                size_t buflen = 256) {
  // The filler is not NUL, so the check below shows that the transform wrote the terminator
  // itself. buflen must be at least 1 for there to be one.
  std::string buffer(buflen, '\x7f');
  size_t len = t(&buffer[0], buflen, source.data(), source.size());
  EXPECT_EQ('\0', buffer[len]);
  return buffer.substr(0, len);
}

TEST(StringEncodeTest, Url) {
  const std::string source = std::string("a b&c/") + "\xC3\xA9";
  EXPECT_EQ(std::string("a%20b%26c%2f") + "\xC3\xA9", Apply(EncodeUrl, source));
  // The source has 8 bytes, the last two being one UTF-8 character: 8 * 3 + 1 = 25 to encode and 8
  // + 1 = 9 to decode.
  EXPECT_EQ(25u, EncodeUrl(nullptr, 0, source.data(), source.size()));
  EXPECT_EQ(9u, DecodeUrl(nullptr, 0, source.data(), source.size()));
  EXPECT_EQ("a bA%4", Apply(DecodeUrl, "a+b%41%4"));
  // Letters past f count as digits: 'g' is 16, so the byte is 0x40 | 16 = 0x50. In the next line,
  // 35 * 16 + 3 with its overlapping bits is cut to 0x33.
  EXPECT_EQ("P", Apply(DecodeUrl, "%4g"));
  EXPECT_EQ("3", Apply(DecodeUrl, "%zz"));
  // After the escape only the NUL place is left.
  EXPECT_EQ("%20", Apply(EncodeUrl, " x", 4));
}

TEST(StringEncodeTest, CommonBufferRules) {
  char buffer[4] = {'x', 'x', 'x', 'x'};
  // A buflen of 0 must leave the buffer alone, while 1 leaves room for the NUL and nothing else.
  EXPECT_EQ(0u, EncodeXml(buffer, 0, "<", 1));
  EXPECT_EQ('x', buffer[0]);
  EXPECT_EQ(0u, EncodeXml(buffer, 1, "<", 1));
  EXPECT_EQ('\0', buffer[0]);
  buffer[0] = 'x';
  EXPECT_EQ(0u, DecodeUrl(buffer, 4, "", 0));
  EXPECT_EQ('\0', buffer[0]);
  // A replacement that does not fit ends the transform before it.
  EXPECT_EQ("a", Apply(EncodeXml, "a<b", 5));
  // "a&lt;" takes five places and the NUL the sixth, so the 'b' appears only with a buflen of 7.
  EXPECT_EQ("a&lt;", Apply(EncodeXml, "a<b", 6));
  EXPECT_EQ("a&lt;b", Apply(EncodeXml, "a<b", 7));
}

TEST(StringEncodeTest, XmlAndHtml) {
  EXPECT_EQ("&lt;a href=&apos;x&apos;&gt;", Apply(EncodeXml, "<a href='x'>"));
  EXPECT_EQ("&lt;a href=&#39;x&#39;&gt;", Apply(EncodeHtml, "<a href='x'>"));
  EXPECT_EQ("&quot;&amp;", Apply(EncodeXml, "\"&"));
  EXPECT_EQ("&#233;", Apply(EncodeHtml, "\xC3\xA9"));
  // A lone E9 is no UTF-8 sequence, so it is encoded by its byte value and matches the two-byte
  // form above.
  EXPECT_EQ("&#233;", Apply(EncodeHtml, "\xE9"));
  EXPECT_EQ("\xC3\xA9", Apply(EncodeXml, "\xC3\xA9"));

  EXPECT_EQ("a<bABc", Apply(DecodeXml, "a&lt;b&#65;&#x42;c"));
  // An unknown entity ends the decoding, so the 'y' behind it is lost too.
  EXPECT_EQ("x", Apply(DecodeXml, "x&foo;y"));
  EXPECT_EQ("'\"&>", Apply(DecodeHtml, "&apos;&quot;&amp;&gt;"));
  // The expected text is one NUL character, built by count because a string literal would compare
  // as empty.
  EXPECT_EQ(std::string(1, '\0'), Apply(DecodeXml, "&#;"));
  EXPECT_EQ("\xE2\x82\xAC", Apply(DecodeXml, "&#8364;"));
  EXPECT_EQ("a", Apply(DecodeXml, "a&#65"));       // no ';': ends there
  EXPECT_EQ("a", Apply(DecodeXml, "a&#2097152;"));  // too large for UTF-8
  // The sign wraps -1 to the largest unsigned long, and the overlong number below is clamped to
  // the same value; neither can be encoded.
  EXPECT_EQ("a", Apply(DecodeXml, "a&#-1;"));
  EXPECT_EQ("a", Apply(DecodeXml, "a&#99999999999999999999999;"));
  EXPECT_EQ("x", Apply(DecodeXml, "x&amp"));  // too short: ends at the '&'
}

TEST(StringEncodeTest, EscapesWithCallerCharacters) {
  char buffer[32];
  const char* source = "a,b\\c";
  size_t n = EscapeWithPrefix(buffer, sizeof(buffer), source, strlen(source),
                              ",", '\\');
  // The backslash is doubled although the caller lists just the comma, which is what lets the next
  // step restore the source.
  EXPECT_EQ("a\\,b\\\\c", std::string(buffer, n));
  char back[32];
  size_t m = UnescapePrefixed(back, sizeof(back), buffer, n, '\\');
  EXPECT_EQ(source, std::string(back, m));
  // A final escape with nothing after it is kept.
  m = UnescapePrefixed(back, sizeof(back), "ab\\", 3, '\\');
  EXPECT_EQ("ab\\", std::string(back, m));

  n = EscapeAsHex(buffer, sizeof(buffer), "a b%", 4, " ", '%');
  EXPECT_EQ("a%20b%25", std::string(buffer, n));
  // The length is passed as 3 because of the embedded NUL, which is escaped even though the list
  // of characters is empty.
  n = EscapeAsHex(buffer, sizeof(buffer), "a\0b", 3, "", '%');
  EXPECT_EQ("a%00b", std::string(buffer, n));
  // Unlike DecodeUrl, this leaves '+' alone, and "%2" is one digit short of an escape.
  m = UnescapeHex(back, sizeof(back), "a%20b+%2", 8, '%');
  EXPECT_EQ("a b+%2", std::string(back, m));
}

TEST(StringEncodeTest, Hex) {
  EXPECT_EQ('!', HexDigit(16));
  EXPECT_EQ('f', HexDigit(15));
  unsigned char v;
  EXPECT_TRUE(HexValue('z', &v));
  EXPECT_EQ(35, v);
  EXPECT_FALSE(HexValue('-', &v));

  char buffer[8];
  // Two bytes with a delimiter need 3 * 2 = 6 places, NUL included, so 5 is refused and 6 returns
  // a length of 5.
  EXPECT_EQ(0u, EncodeHexDelimited(buffer, 5, "\x01\xAB", 2, ':'));
  EXPECT_EQ(5u, EncodeHexDelimited(buffer, 6, "\x01\xAB", 2, ':'));
  EXPECT_STREQ("01:ab", buffer);
  EXPECT_EQ(0u, EncodeHex(buffer, 4, "\x01\xAB", 2));
  EXPECT_EQ(4u, EncodeHex(buffer, 5, "\x01\xAB", 2));
  EXPECT_STREQ("01ab", buffer);
  EXPECT_EQ("01:ab", EncodeHexDelimited("\x01\xAB", 2, ':'));
  EXPECT_EQ("01ab", EncodeHex("\x01\xAB", 2));
  EXPECT_EQ("", EncodeHex("", 0));

  // A count of 0 marks refused input: a trailing or wrong delimiter, an odd digit, a single digit
  // or a bad character. "0g" is accepted, as 'g' adds 16 and gives 0x10.
  struct Row {
    const char* text;
    char delimiter;
    size_t count;
    const char* bytes;
  } rows[] = {{"01:ab", ':', 2, "\x01\xAB"}, {"01:ab:", ':', 0, ""},
              {"01-ab", ':', 0, ""},         {"0g", 0, 1, "\x10"},
              {"01ab", 0, 2, "\x01\xAB"},    {"01a", 0, 0, ""},
              {"0", 0, 0, ""},               {"-1", 0, 0, ""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    char out[8] = {};
    size_t count = DecodeHexDelimited(out, sizeof(out), std::string(row.text),
                                      row.delimiter);
    EXPECT_EQ(row.count, count);
    EXPECT_EQ(std::string(row.bytes, row.count), std::string(out, count));
  }
  char small[1];
  // Four digits need two places, so nothing is decoded into one.
  EXPECT_EQ(0u, DecodeHex(small, 1, std::string("0102")));
  EXPECT_EQ(0u, DecodeHex(small, 0, std::string("01")));
}

// A source length whose room (3 or 2 places a byte) passes the largest size
// needs more than any buffer: the wrapped room was a few places, passed the
// check, and the bytes were written past the buffer. In a child process.
TEST(StringEncodeDeathTest, HexRoomPastTheLargestSizeIsRefused) {
  // This style runs the child by starting the test program afresh, not by continuing from a bare
  // fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  static const struct {
    const char* name;
    // Unchecked, 3 * (SIZE_MAX / 3 + 1) wraps to 2 and 2 * (SIZE_MAX / 2 + 1) + 1 wraps to 1, and
    // both would fit the 8 places below.
    size_t srclen;
    char delimiter;
  } kRows[] = {
      {"delimited", SIZE_MAX / 3 + 1, ':'},
      {"plain", SIZE_MAX / 2 + 1, 0},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(
        {
          char buffer[8] = "kept";
          size_t n =
              EncodeHexDelimited(buffer, 8, "\x01", row.srclen, row.delimiter);
          exit(n == 0 && strcmp(buffer, "kept") == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

TEST(StringEncodeTest, Utf8) {
  char buffer[4];
  EXPECT_EQ(3u, EncodeUtf8(buffer, 4, 0x20AC));
  EXPECT_EQ("\xE2\x82\xAC", std::string(buffer, 3));
  EXPECT_EQ(0u, EncodeUtf8(buffer, 4, 1ul << 21));
  EXPECT_EQ(0u, EncodeUtf8(buffer, 1, 0x80));
  // The four bytes written here stay in buffer and are decoded again further down, so nothing may
  // overwrite them in between.
  EXPECT_EQ(4u, EncodeUtf8(buffer, 4, 0x10FFFF));

  unsigned long value = 99;
  EXPECT_EQ(0u, DecodeUtf8("\xC3", 1, &value));
  // An overlong form of 0 is accepted. The 99 set before shows that value was really written.
  EXPECT_EQ(2u, DecodeUtf8("\xC0\x80", 2, &value));
  EXPECT_EQ(0u, value);
  EXPECT_EQ(3u, DecodeUtf8("\xE2\x82\xAC", 3, &value));
  EXPECT_EQ(0x20ACu, value);
  EXPECT_EQ(4u, DecodeUtf8(buffer, 4, &value));
  EXPECT_EQ(0x10FFFFu, value);
  EXPECT_EQ(0u, DecodeUtf8("\xF8\x80\x80\x80", 4, &value));
  EXPECT_EQ(0u, DecodeUtf8("\xE2\x82", 2, &value));
}

TEST(StringEncodeTest, SafeFilenameChar) {
  EXPECT_EQ('_', SafeFilenameChar('?'));
  // As a signed char, E9 is negative and so falls below 32 like the control characters.
  EXPECT_EQ('_', SafeFilenameChar('\xE9'));
  EXPECT_EQ('_', SafeFilenameChar('\x1F'));
  EXPECT_EQ('a', SafeFilenameChar('a'));
  EXPECT_EQ(' ', SafeFilenameChar(' '));
}

// A transform sizes its own result: the URL transforms say how large it is,
// every other one answers a null buffer with 0 and so gives an empty text.
TEST(StringEncodeTest, TransformToStringSizesByTheTransform) {
  EXPECT_EQ("", TransformToString("<>&", EncodeXml));
  EXPECT_EQ("", TransformToString(std::string(100, '\xE9'), EncodeHtml));
  EXPECT_EQ("a b", TransformToString("a%20b", DecodeUrl));
  EXPECT_EQ("a%20b", TransformToString("a b", EncodeUrl));
  EXPECT_EQ("", TransformToString("&lt;", DecodeXml));
  EXPECT_EQ("", TransformToString("", EncodeXml));
  EXPECT_EQ("", TransformToString("", EncodeUrl));

  std::string value = "old";
  // "a%20" fills the 4 characters allowed, with a fifth place for the NUL; the 'b' finds no room.
  EXPECT_EQ(4u, TransformInto(&value, 4, "a b c", EncodeUrl));
  EXPECT_EQ("a%20", value);
  // No buffer of every size plus one exists; this is no size query.
  EXPECT_THROW(TransformInto(&value, std::numeric_limits<size_t>::max(), "a b", EncodeUrl),
               std::length_error);
  // The exception comes from making the buffer, before value is assigned, so the earlier text
  // remains.
  EXPECT_EQ("a%20", value);
}

TEST(StringEncodeTest, FormatInto) {
  char buffer[4] = {'x', 'x', 'x', 'x'};
  // The return value is the length kept, 3, and not the 5 digits of the full number.
  EXPECT_EQ(3u, FormatInto(buffer, 4, "%d", 12345));
  EXPECT_STREQ("123", buffer);
  EXPECT_EQ(2u, FormatInto(buffer, 4, "%d", 12));
  EXPECT_STREQ("12", buffer);
  buffer[0] = 'x';
  EXPECT_EQ(0u, FormatInto(buffer, 0, "%d", 1));
  EXPECT_EQ('x', buffer[0]);
}

}  // namespace
}  // namespace base
