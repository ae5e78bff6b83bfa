#include "base/memorystream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <random>
#include <string>

namespace base {
namespace {

// Shows the capacity and the array, which the stream keeps to itself.
struct Probe : public GrowableMemoryStream {
  using GrowableMemoryStream::GrowableMemoryStream;
  size_t capacity() const { return capacity_; }
  const char* buffer() const { return buffer_; }
};

std::string Bytes(size_t n, char first = 'a') {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(first + i % 26));
  return s;
}

TEST(MemoryStreamTest, GrowthSteps) {
  Probe stream;
  size_t written = 0;
  ASSERT_EQ(SR_SUCCESS, stream.Write("0123456789", 10, &written, nullptr));
  EXPECT_EQ(10u, written);
  EXPECT_EQ(256u, stream.capacity());
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(stream.buffer()) % 16);
  size_t value = 0;
  EXPECT_TRUE(stream.GetSize(&value));
  EXPECT_EQ(10u, value);
  EXPECT_TRUE(stream.GetPosition(&value));
  EXPECT_EQ(10u, value);
  EXPECT_TRUE(stream.GetReadableBytes(&value));
  EXPECT_EQ(0u, value);
  char buffer[16];
  EXPECT_EQ(SR_EOS, stream.Read(buffer, 16, nullptr, nullptr));
  ASSERT_TRUE(stream.SetPosition(0));
  ASSERT_EQ(SR_SUCCESS, stream.Read(buffer, 16, &value, nullptr));
  EXPECT_EQ("0123456789", std::string(buffer, value));

  // At 250 of 256 a write of 10 is cut to 6; the rest grows to 512.
  std::string data = Bytes(250);
  ASSERT_TRUE(stream.SetPosition(10));
  ASSERT_EQ(SR_SUCCESS, stream.Write(data.data(), 240, &written, nullptr));
  ASSERT_TRUE(stream.GetPosition(&value));
  ASSERT_EQ(250u, value);
  ASSERT_EQ(SR_SUCCESS, stream.Write("ABCDEFGHIJ", 10, &written, nullptr));
  EXPECT_EQ(6u, written);
  EXPECT_EQ(256u, stream.capacity());
  ASSERT_EQ(SR_SUCCESS, stream.Write("GHIJ", 4, &written, nullptr));
  EXPECT_EQ(4u, written);
  EXPECT_EQ(512u, stream.capacity());
  ASSERT_TRUE(stream.SetPosition(250));
  ASSERT_EQ(SR_SUCCESS, stream.Read(buffer, 16, &value, nullptr));
  EXPECT_EQ("ABCDEFGHIJ", std::string(buffer, value));
  ASSERT_TRUE(stream.SetPosition(0));
  ASSERT_EQ(SR_SUCCESS, stream.Read(buffer, 10, &value, nullptr));
  EXPECT_EQ("0123456789", std::string(buffer, value));
}

TEST(MemoryStreamTest, GrowthRuleTable) {
  struct Row {
    const char* name;
    size_t fill;    // bytes written first (to a capacity of exactly this)
    size_t length;  // the write at the full position
    size_t capacity;
  };
  const Row rows[] = {
      {"rounds up to 256", 0, 10, 256},
      {"doubling wins", 256, 4, 512},
      {"rounding wins", 256, 300, 768},
      {"empty write still grows", 256, 0, 512},
      {"exact multiple moves to the next", 512, 512, 1280},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string first = Bytes(row.fill);
    Probe stream(first.data(), first.size());
    ASSERT_TRUE(stream.SetPosition(row.fill));
    std::string data = Bytes(row.length, 'A');
    size_t written = 99;
    ASSERT_EQ(SR_SUCCESS,
              stream.Write(data.data(), data.size(), &written, nullptr));
    EXPECT_EQ(row.length, written);
    EXPECT_EQ(row.capacity, stream.capacity());
  }
}

TEST(MemoryStreamTest, ImpossibleGrowthChangesNothing) {
  Probe stream("abc");
  ASSERT_TRUE(stream.SetPosition(3));
  int error = 0;
  size_t written = 77;
  // position + length overflows a size.
  EXPECT_EQ(SR_ERROR,
            stream.Write("x", SIZE_MAX - 1, &written, &error));
  EXPECT_EQ(12, error);
  EXPECT_EQ(77u, written);
  EXPECT_EQ(3u, stream.capacity());
  error = 0;
  EXPECT_FALSE(stream.Reserve(SIZE_MAX - 4));  // no room for the alignment
  EXPECT_EQ(SR_ERROR, stream.GrowStorage(SIZE_MAX, &error));
  EXPECT_EQ(12, error);
  size_t size = 0;
  ASSERT_TRUE(stream.GetSize(&size));
  EXPECT_EQ(3u, size);
  char buffer[4];
  ASSERT_TRUE(stream.SetPosition(0));
  ASSERT_EQ(SR_SUCCESS, stream.Read(buffer, 4, &size, nullptr));
  EXPECT_EQ("abc", std::string(buffer, size));  // text without its zero
}

TEST(MemoryStreamTest, FixedStreamNeverGrows) {
  char array[4] = {'w', 'x', 'y', 'z'};
  FixedMemoryStream stream(array, 4);
  char buffer[10];
  size_t n = 0;
  ASSERT_EQ(SR_SUCCESS, stream.Read(buffer, 10, &n, nullptr));
  EXPECT_EQ("wxyz", std::string(buffer, n));
  ASSERT_TRUE(stream.SetPosition(2));
  ASSERT_EQ(SR_SUCCESS, stream.Write("12345", 5, &n, nullptr));
  EXPECT_EQ(2u, n);
  EXPECT_EQ("wx12", std::string(array, 4));
  n = 42;
  EXPECT_EQ(SR_EOS, stream.Write("3", 1, &n, nullptr));
  EXPECT_EQ(SR_EOS, stream.Write("", 0, &n, nullptr));
  int error = 5;
  // A length whose growth size would not fit: still the full write's SR_EOS.
  EXPECT_EQ(SR_EOS, stream.Write("3", SIZE_MAX - 1, &n, &error));
  EXPECT_EQ(5, error);
  EXPECT_EQ(42u, n);
  EXPECT_FALSE(stream.Reserve(5));
  EXPECT_TRUE(stream.Reserve(4));
  EXPECT_TRUE(stream.SetPosition(4));
  EXPECT_FALSE(stream.SetPosition(5));
  stream.Close();
  EXPECT_EQ(SS_OPEN, stream.GetState());

  FixedMemoryStream empty;
  EXPECT_EQ(SR_EOS, empty.Read(buffer, 1, nullptr, nullptr));
  EXPECT_EQ(SR_EOS, empty.Write("a", 1, nullptr, nullptr));
}

// Contents of a length at the end of a size cannot be had: the allocation
// fails as for any size no array has, before anything is read, and the
// stream keeps what it held. In a child process, since before the mend the
// wrapped size gave a small array that the copy ran past.
TEST(MemoryStreamDeathTest, ContentsOfTheLargestLengthsFailToAllocate) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const size_t kRows[] = {SIZE_MAX, SIZE_MAX - 15};
  for (size_t length : kRows) {
    SCOPED_TRACE(length);
    EXPECT_EXIT(
        {
          Probe stream("abc");
          try {
            stream.SetContents("x", length);
          } catch (const std::bad_alloc&) {
            size_t size = 0;
            exit(stream.GetSize(&size) && size == 3 ? 0 : 1);
          }
          exit(2);
        },
        testing::ExitedWithCode(0), "");
  }
}

// A growable stream given bytes of its own array (as a subclass may): new
// contents from it, and a write from it that makes the array grow, copy what
// the array held. In a child process, since before the mend both read the
// array after it was freed.
TEST(MemoryStreamDeathTest, GrowableStreamGivenItsOwnArray) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Row {
    const char* name;
    bool (*run)();
  };
  static const Row kRows[] = {
      {"contents from its own array",
       [] {
         Probe stream("abcd");
         stream.SetContents(stream.buffer() + 1, 2);
         char out[4];
         size_t n = 0;
         return stream.Read(out, 4, &n, nullptr) == SR_SUCCESS &&
                std::string(out, n) == "bc";
       }},
      {"a write from its own array that grows it",
       [] {
         Probe stream("abcd");
         size_t n = 0;
         if (!stream.SetPosition(4) ||
             stream.Write(stream.buffer() + 1, 3, &n, nullptr) != SR_SUCCESS ||
             n != 3 || !stream.SetPosition(0))
           return false;
         char out[8];
         return stream.Read(out, 8, &n, nullptr) == SR_SUCCESS &&
                std::string(out, n) == "abcdbcd";
       }},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(exit(row.run() ? 0 : 1), testing::ExitedWithCode(0), "");
  }
}

// A fixed stream over the caller's array, read into or written from that
// same array at an overlapping place: the block copies overlapped, which
// they do not allow (the sanitizer stops it). Each row in a child process.
TEST(MemoryStreamDeathTest, FixedStreamCopiesWithinItsOwnArray) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Row {
    const char* name;
    bool (*run)();
  };
  static const Row kRows[] = {
      {"a write from the array a little before the position",
       [] {
         char array[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
         FixedMemoryStream stream(array, 8);
         size_t n = 0;
         return stream.SetPosition(2) &&
                stream.Write(array, 4, &n, nullptr) == SR_SUCCESS && n == 4 &&
                std::string(array, 8) == "ababcdgh";
       }},
      {"a read into the array a little after the position",
       [] {
         char array[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
         FixedMemoryStream stream(array, 8);
         size_t n = 0;
         return stream.Read(array + 1, 4, &n, nullptr) == SR_SUCCESS && n == 4 &&
                std::string(array, 8) == "aabcdfgh";
       }},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(exit(row.run() ? 0 : 1), testing::ExitedWithCode(0), "");
  }
}

TEST(MemoryStreamTest, ReserveKeepsDataAndPosition) {
  Probe stream("0123456789");
  ASSERT_TRUE(stream.SetPosition(4));
  EXPECT_TRUE(stream.Reserve(1000));
  EXPECT_EQ(1000u, stream.capacity());
  size_t value = 0;
  EXPECT_TRUE(stream.GetPosition(&value));
  EXPECT_EQ(4u, value);
  char buffer[10];
  ASSERT_EQ(SR_SUCCESS, stream.Read(buffer, 10, &value, nullptr));
  EXPECT_EQ("456789", std::string(buffer, value));
  stream.SetContents("xy", 2);
  EXPECT_TRUE(stream.GetPosition(&value));
  EXPECT_EQ(0u, value);
  EXPECT_TRUE(stream.GetSize(&value));
  EXPECT_EQ(2u, value);
}

// Seeded writes, reads and seeks against a byte string; the capacity follows
// the growth rule at every write that finds the array full.
TEST(MemoryStreamTest, MatchesByteStringModel) {
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    bool fixed = seed % 3 == 0;
    std::string backing = Bytes(rng() % 40);
    std::string model = backing;
    size_t capacity = model.size();
    size_t position = 0;
    Probe growable(backing.data(), backing.size());
    FixedMemoryStream fixed_stream(backing.data(), backing.size());
    MemoryBackedStream* stream =
        fixed ? static_cast<MemoryBackedStream*>(&fixed_stream) : &growable;
    char next = 'A';
    for (int step = 0; step < 200; ++step) {
      switch (rng() % 3) {
        case 0: {
          std::string data;
          size_t n = rng() % 300;
          for (size_t i = 0; i < n; ++i) data.push_back(next++);
          size_t written = 0;
          StreamResult result =
              stream->Write(data.data(), data.size(), &written, nullptr);
          if (position == capacity) {
            if (fixed) {
              ASSERT_EQ(SR_EOS, result);
              break;
            }
            capacity = std::max(((position + n) | 0xFF) + 1, 2 * capacity);
          }
          ASSERT_EQ(SR_SUCCESS, result);
          size_t k = std::min(n, capacity - position);
          ASSERT_EQ(k, written);
          if (position + k > model.size()) model.resize(position + k);
          model.replace(position, k, data, 0, k);
          position += k;
          break;
        }
        case 1: {
          size_t n = rng() % 64;
          std::string out(n, '\0');
          size_t read = 0;
          StreamResult result = stream->Read(out.data(), n, &read, nullptr);
          if (position >= model.size()) {
            ASSERT_EQ(SR_EOS, result);
            break;
          }
          ASSERT_EQ(SR_SUCCESS, result);
          ASSERT_EQ(model.substr(position, n), out.substr(0, read));
          position += read;
          break;
        }
        default: {
          size_t target = rng() % (model.size() + 2);
          ASSERT_EQ(target <= model.size(), stream->SetPosition(target));
          if (target <= model.size()) position = target;
          break;
        }
      }
      size_t value = 0;
      ASSERT_TRUE(stream->GetSize(&value));
      ASSERT_EQ(model.size(), value);
      ASSERT_TRUE(stream->GetPosition(&value));
      ASSERT_EQ(position, value);
      ASSERT_TRUE(stream->GetReadableBytes(&value));
      ASSERT_EQ(model.size() - position, value);
      if (!fixed) {
        ASSERT_EQ(capacity, growable.capacity());
      }
    }
    if (fixed) {
      EXPECT_EQ(model, backing);
    }
  }
}

}  // namespace
}  // namespace base
