#include "base/bytebuffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace base {
namespace {

std::string Unread(const ByteBuffer& buffer) {
  return std::string(buffer.ReadPointer(), buffer.UnreadLength());
}

bool LittleEndianHost() {
  const uint16_t one = 1;
  unsigned char first;
  memcpy(&first, &one, 1);
  return first == 1;
}

TEST(ByteBufferTest, Construction) {
  ByteBuffer fresh;
  EXPECT_EQ(4096u, fresh.Capacity());
  EXPECT_EQ(ORDER_BIG_ENDIAN, fresh.GetByteOrder());
  EXPECT_EQ(0u, fresh.UnreadLength());
  ByteBuffer from_null(nullptr, 10);
  EXPECT_EQ(10u, from_null.Capacity());
  EXPECT_EQ(0u, from_null.UnreadLength());
  ByteBuffer from_text("abc");
  EXPECT_EQ("abc", Unread(from_text));
  ByteBuffer from_bytes("a\0b", 3, ORDER_HOST);
  EXPECT_EQ(std::string("a\0b", 3), Unread(from_bytes));
  EXPECT_EQ(ORDER_HOST, from_bytes.GetByteOrder());
}

TEST(ByteBufferTest, IntegersInBothOrders) {
  ByteBuffer big;
  big.WriteU8(0xAB);
  big.WriteU16(0x0102);
  big.WriteU24(0xFFABCDEF);  // the top byte is lost
  big.WriteU32(0x01020304);
  big.WriteU64(0x0102030405060708ull);
  EXPECT_EQ(std::string("\xAB\x01\x02\xAB\xCD\xEF\x01\x02\x03\x04"
                        "\x01\x02\x03\x04\x05\x06\x07\x08",
                        18),
            Unread(big));
  uint8_t u8;
  uint16_t u16;
  uint32_t u24, u32;
  uint64_t u64;
  ASSERT_TRUE(big.ReadU8(&u8));
  ASSERT_TRUE(big.ReadU16(&u16));
  ASSERT_TRUE(big.ReadU24(&u24));
  ASSERT_TRUE(big.ReadU32(&u32));
  ASSERT_TRUE(big.ReadU64(&u64));
  EXPECT_EQ(0xAB, u8);
  EXPECT_EQ(0x0102, u16);
  EXPECT_EQ(0xABCDEFu, u24);
  EXPECT_EQ(0x01020304u, u32);
  EXPECT_EQ(0x0102030405060708ull, u64);

  ByteBuffer host(ORDER_HOST);
  host.WriteU32(0x01020304);
  host.WriteU24(0x00ABCDEF);
  if (LittleEndianHost()) {
    EXPECT_EQ(std::string("\x04\x03\x02\x01\xEF\xCD\xAB", 7), Unread(host));
  }
  ASSERT_TRUE(host.ReadU32(&u32));
  ASSERT_TRUE(host.ReadU24(&u24));
  EXPECT_EQ(0x01020304u, u32);
  EXPECT_EQ(0xABCDEFu, u24);
}

TEST(ByteBufferTest, ShortReadsConsumeNothing) {
  ByteBuffer buffer;
  buffer.WriteU8(7);
  uint16_t u16 = 99;
  EXPECT_FALSE(buffer.ReadU16(&u16));
  EXPECT_EQ(99, u16);
  EXPECT_EQ(1u, buffer.UnreadLength());
  EXPECT_FALSE(buffer.ReadU8(nullptr));
  EXPECT_FALSE(buffer.Skip(2));
  std::string text = "keep";
  EXPECT_FALSE(buffer.ReadText(&text, 2));
  EXPECT_EQ("keep", text);
  // A null buffer cannot take bytes.
  EXPECT_FALSE(buffer.ReadRaw(nullptr, 1));
  EXPECT_EQ(1u, buffer.UnreadLength());
  EXPECT_TRUE(buffer.ReadText(&text, 1));
  EXPECT_EQ("keep\x07", text);  // appended, not replaced
}

TEST(ByteBufferTest, Growth) {
  ByteBuffer small;
  small.WriteRaw(std::string(4097, 'x').data(), 4097);
  EXPECT_EQ(6144u, small.Capacity());
  ByteBuffer large;
  large.WriteRaw(std::string(10000, 'y').data(), 10000);
  EXPECT_EQ(10000u, large.Capacity());
  char* reserved = large.ReserveForWrite(5);
  memcpy(reserved, "hello", 5);
  EXPECT_EQ(10005u, large.UnreadLength());
}

TEST(ByteBufferTest, CompactionInvalidatesCursors) {
  ByteBuffer buffer;
  std::string data(4096, 'a');
  data[4000] = 'b';
  buffer.WriteText(data);
  ASSERT_TRUE(buffer.Skip(4000));
  ByteBuffer::ReadCursor cursor = buffer.SaveReadCursor();
  ASSERT_TRUE(buffer.Skip(1));
  EXPECT_TRUE(buffer.RestoreReadCursor(cursor));
  buffer.WriteText(std::string(1000, 'c'));
  EXPECT_EQ(4096u, buffer.Capacity());  // compacted, not grown
  EXPECT_EQ(1096u, buffer.UnreadLength());
  EXPECT_EQ('b', buffer.ReadPointer()[0]);
  EXPECT_FALSE(buffer.RestoreReadCursor(cursor));
}

// A cursor is a plain pair: one taken from another buffer of the same
// generation pointed past this one's data, and the unread length wrapped.
TEST(ByteBufferTest, ACursorPastTheWrittenBytesIsRefused) {
  ByteBuffer longer;
  longer.WriteText(std::string(100, 'a'));
  ASSERT_TRUE(longer.Skip(90));
  ByteBuffer shorter;
  shorter.WriteText("0123456789");
  EXPECT_FALSE(shorter.RestoreReadCursor(longer.SaveReadCursor()));
  EXPECT_EQ(10u, shorter.UnreadLength());
}

// A reservation whose end lies past the largest size is an allocation that
// cannot be had: the sum wrapped to a small one, and the reservation came
// back with the write position past the array. The failed allocation ends
// the child either way: the sanitizers' allocator aborts, a plain build
// throws std::bad_alloc, which the child turns into an abort so that only a
// reservation that comes back lets it live.
TEST(ByteBufferDeathTest, AReservationPastTheLargestSizeNeverComesBack) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ByteBuffer buffer;
  buffer.WriteText("abc");
  EXPECT_DEATH(
      {
        try {
          (void)buffer.ReserveForWrite(SIZE_MAX);
        } catch (const std::bad_alloc&) {
          std::abort();
        }
      },
      "");
}

TEST(ByteBufferTest, RebaseAndReset) {
  ByteBuffer buffer;
  buffer.WriteText("0123456789abcdefghij");
  buffer.Rebase(10);
  EXPECT_EQ("0123456789", Unread(buffer));
  buffer.Reset();
  EXPECT_EQ(0u, buffer.UnreadLength());
  char* p = buffer.ReserveForWrite(4);
  EXPECT_EQ(0, p[0] | p[1] | p[2] | p[3]);  // Reset zeroed the array
}

// The buffer's own bytes written back into it (a caller doubling its unread
// bytes) or read into it (into bytes it just reserved). Each row in a child
// process: before the mend a write that grew the array copied from the freed
// one, a write that compacted copied bytes that had moved meanwhile, and a
// read into an overlapping reservation was a memcpy of overlapping areas.
TEST(ByteBufferDeathTest, ItsOwnBytesWrittenBackOrReadIntoItself) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  enum What { kGrows, kCompacts, kReadIntoReserved };
  static const struct {
    const char* name;
    What what;
  } kRows[] = {
      {"a write back that grows the array", kGrows},
      {"a write back that compacts the array", kCompacts},
      {"a read into an overlapping reservation", kReadIntoReserved},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(
        {
          ByteBuffer buffer(row.what == kGrows ? "abcdef" : "abcdefgh");
          if (row.what == kGrows) {
            if (!buffer.Skip(2)) exit(3);
            buffer.WriteRaw(buffer.ReadPointer(), buffer.UnreadLength());
            exit(Unread(buffer) == "cdefcdef" ? 0 : 1);
          }
          buffer.Rebase(12);
          if (row.what == kCompacts) {
            if (!buffer.Skip(2)) exit(3);
            buffer.WriteRaw(buffer.ReadPointer(), buffer.UnreadLength());
            exit(Unread(buffer) == "cdefghcdefgh" && buffer.Capacity() == 12
                     ? 0 : 1);
          }
          if (!buffer.Skip(5)) exit(3);  // "fgh" unread at 5..8 of 12
          char* reserved = buffer.ReserveForWrite(4);  // at 8..12
          memset(reserved, 'x', 4);
          if (!buffer.ReadRaw(reserved - 2, 6)) exit(3);  // 5..11 into 6..12
          exit(std::string(reserved - 2, 6) == "fghxxx" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace base
