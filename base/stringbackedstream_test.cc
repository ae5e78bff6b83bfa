#include "base/stringbackedstream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace base {
namespace {

std::string ReadSome(StreamInterface* stream, size_t n,
                     StreamResult expected = SR_SUCCESS) {
  std::string out(n, '\0');
  size_t read = 0;
  EXPECT_EQ(expected, stream->Read(out.data(), n, &read, nullptr));
  return expected == SR_SUCCESS ? out.substr(0, read) : "";
}

TEST(StringBackedStreamTest, ReadsInPiecesThenEnds) {
  const std::string text = "hello";
  StringBackedStream stream(text);
  EXPECT_EQ("hel", ReadSome(&stream, 3));
  ReadSome(&stream, 0, SR_EOS);  // even with bytes left
  EXPECT_EQ("lo", ReadSome(&stream, 3));
  ReadSome(&stream, 3, SR_EOS);
  EXPECT_TRUE(stream.SetPosition(5));
  EXPECT_FALSE(stream.SetPosition(6));
  ReadSome(&stream, 1, SR_EOS);

  int error = 0;
  size_t written = 9;
  EXPECT_EQ(SR_ERROR, stream.Write("x", 1, &written, &error));
  EXPECT_EQ(-1, error);
  EXPECT_EQ(9u, written);
  EXPECT_FALSE(stream.Reserve(10));
  EXPECT_EQ("hello", text);
  stream.Close();
  EXPECT_EQ(SS_OPEN, stream.GetState());
}

TEST(StringBackedStreamTest, WritesAppendWhereverTheReadPositionIs) {
  std::string text;
  StringBackedStream stream(&text);
  size_t written = 0;
  ASSERT_EQ(SR_SUCCESS, stream.Write("abcd", 4, &written, nullptr));
  EXPECT_EQ(4u, written);
  EXPECT_EQ("abcd", text);
  size_t size = 0;
  EXPECT_TRUE(stream.GetSize(&size));
  EXPECT_EQ(4u, size);
  EXPECT_EQ("ab", ReadSome(&stream, 2));
  ASSERT_EQ(SR_SUCCESS, stream.Write("xyz", 3, nullptr, nullptr));
  EXPECT_EQ("abcdxyz", text);
  EXPECT_TRUE(stream.GetReadableBytes(&size));
  EXPECT_EQ(5u, size);
  EXPECT_TRUE(stream.GetPosition(&size));
  EXPECT_EQ(2u, size);
  EXPECT_EQ("cdxyz", ReadSome(&stream, 10));
  EXPECT_TRUE(stream.Reserve(100));
  EXPECT_LE(100u, text.capacity());
  // The caller's string is the stream's: edits show through.
  text += "!";
  EXPECT_EQ("!", ReadSome(&stream, 10));
}

// A write the string cannot hold is refused as out of memory (12), the
// string unchanged: the string's exception escaped the stream. The length is
// beyond what any string holds, so the check comes before any byte is read.
TEST(StringBackedStreamTest, AWriteTheStringCannotHoldIsRefused) {
  std::string text = "ab";
  StringBackedStream stream(&text);
  size_t written = 7;
  int error = 0;
  EXPECT_EQ(SR_ERROR, stream.Write("x", SIZE_MAX, &written, &error));
  EXPECT_EQ(12, error);
  EXPECT_EQ(7u, written);
  EXPECT_EQ("ab", text);
  EXPECT_EQ(SR_SUCCESS, stream.Write("c", 1, &written, &error));
  EXPECT_EQ("abc", text);
}

// A read into the caller's own string, a little after the read position:
// the block copy overlapped, which it does not allow (the sanitizer stops
// it). In a child process.
TEST(StringBackedStreamDeathTest, AReadIntoItsOwnString) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::string text = "abcdefgh";
        StringBackedStream stream(&text);
        size_t n = 0;
        const bool ok = stream.Read(&text[1], 4, &n, nullptr) == SR_SUCCESS &&
                        n == 4 && text == "aabcdfgh";
        exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(DiscardStreamTest, SwallowsWritesRefusesReads) {
  DiscardStream stream;
  std::string data(1000, 'q');
  size_t written = 0;
  EXPECT_EQ(SR_SUCCESS, stream.Write(data.data(), 1000, &written, nullptr));
  EXPECT_EQ(1000u, written);
  EXPECT_EQ(SR_SUCCESS, stream.WriteFully(data.data(), 1000, &written, nullptr));
  EXPECT_EQ(1000u, written);
  char c;
  int error = 0;
  size_t read = 5;
  EXPECT_EQ(SR_ERROR, stream.Read(&c, 1, &read, &error));
  EXPECT_EQ(-1, error);
  EXPECT_EQ(5u, read);
  EXPECT_FALSE(stream.GetSize(nullptr));
  EXPECT_EQ(SS_OPEN, stream.GetState());
}

}  // namespace
}  // namespace base
