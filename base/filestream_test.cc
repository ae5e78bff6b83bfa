#include "base/filestream.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace base {
namespace {

class FileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/filestream_test_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    dir_ = pattern;
  }
  void TearDown() override {
    for (const std::string& path : created_) unlink(path.c_str());
    rmdir(dir_.c_str());
  }
  std::string Path(const std::string& name) {
    created_.push_back(dir_ + "/" + name);
    return created_.back();
  }
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string dir_;
  std::vector<std::string> created_;
};

std::string Pattern(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(rng()));
  return s;
}

// Reads until the end; a ring file may answer 0 bytes between its phases.
std::string ReadAll(StreamInterface* stream, size_t chunk,
                    std::vector<size_t>* counts = nullptr) {
  std::string out;
  std::vector<char> buffer(chunk);
  for (int guard = 0; guard < 100000; ++guard) {
    size_t n = 0;
    StreamResult result = stream->Read(buffer.data(), chunk, &n, nullptr);
    if (result == SR_EOS) return out;
    EXPECT_EQ(SR_SUCCESS, result);
    if (result != SR_SUCCESS) return out;
    if (counts != nullptr) counts->push_back(n);
    out.append(buffer.data(), n);
  }
  ADD_FAILURE() << "no end of stream";
  return out;
}

TEST_F(FileStreamTest, WithoutAFileEverythingEnds) {
  StdioFileStream stream;
  char c;
  size_t n = 0;
  EXPECT_EQ(SS_CLOSED, stream.GetState());
  EXPECT_EQ(SR_EOS, stream.Read(&c, 1, &n, nullptr));
  EXPECT_EQ(SR_EOS, stream.Write("a", 1, &n, nullptr));
  EXPECT_FALSE(stream.Flush());
  EXPECT_FALSE(stream.SetPosition(0));
  EXPECT_FALSE(stream.GetPosition(&n));
  EXPECT_FALSE(stream.GetSize(&n));
  EXPECT_FALSE(stream.GetReadableBytes(&n));
  EXPECT_FALSE(stream.DisableBuffering());
  EXPECT_TRUE(stream.Reserve(100));
  stream.Close();

  int error = 0;
  EXPECT_FALSE(stream.Open(Path("missing"), "rb", &error));
  EXPECT_EQ(ENOENT, error);
  EXPECT_EQ(SS_CLOSED, stream.GetState());
  EXPECT_FALSE(StdioFileStream::GetFileSize(Path("missing"), &n));
}

// The platform takes names up to their first zero byte: cut there, a name
// ending in ".log" opened (and created) the file named by what comes before.
TEST_F(FileStreamTest, ANameWithAZeroByteOpensNothing) {
  const std::string cut = Path("cut");
  const std::string name = cut + std::string("\0.log", 5);
  StdioFileStream stream;
  int error = 0;
  EXPECT_FALSE(stream.Open(name, "wb", &error));
  EXPECT_EQ(EINVAL, error);
  EXPECT_EQ(SS_CLOSED, stream.GetState());
  size_t size = 0;
  EXPECT_FALSE(StdioFileStream::GetFileSize(name, &size));
  EXPECT_FALSE(StdioFileStream::GetFileSize(cut, &size));  // nothing created
}

// A null mode opens nothing, for both classes (the platform's open read
// through it and crashed): in a child process, since before the mend it did.
TEST(FileStreamDeathTest, ANullModeOpensNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string name = testing::TempDir() + "nullmode";
        StdioFileStream plain;
        RingFileStream ring(100);
        int plain_error = 0;
        int ring_error = 0;
        const bool ok = !plain.Open(name, nullptr, &plain_error) &&
                        !ring.Open(name, nullptr, &ring_error) &&
                        plain_error == EINVAL && ring_error == EINVAL &&
                        plain.GetState() == SS_CLOSED && ring.GetState() == SS_CLOSED;
        exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(FileStreamTest, WriteReopenReadAndPosition) {
  const std::string path = Path("plain");
  StdioFileStream stream;
  ASSERT_TRUE(stream.Open(path, "wb", nullptr));
  EXPECT_EQ(SS_OPEN, stream.GetState());
  size_t n = 0;
  ASSERT_EQ(SR_SUCCESS, stream.Write("0123456789", 10, &n, nullptr));
  EXPECT_EQ(10u, n);
  EXPECT_TRUE(stream.Flush());
  ASSERT_TRUE(StdioFileStream::GetFileSize(path, &n));
  EXPECT_EQ(10u, n);

  ASSERT_TRUE(stream.OpenShared(path, "rb", 0, nullptr));  // closes first
  char buffer[16];
  ASSERT_EQ(SR_SUCCESS, stream.Read(buffer, 3, &n, nullptr));
  EXPECT_EQ("012", std::string(buffer, n));
  EXPECT_TRUE(stream.GetReadableBytes(&n));
  EXPECT_EQ(7u, n);
  n = 99;
  EXPECT_EQ(SR_SUCCESS, stream.Read(buffer, 0, &n, nullptr));
  EXPECT_EQ(0u, n);
  ASSERT_EQ(SR_SUCCESS, stream.Read(buffer, 16, &n, nullptr));
  EXPECT_EQ("3456789", std::string(buffer, n));
  EXPECT_EQ(SR_EOS, stream.Read(buffer, 16, &n, nullptr));
  EXPECT_TRUE(stream.GetPosition(&n));
  EXPECT_EQ(10u, n);
  EXPECT_TRUE(stream.GetSize(&n));
  EXPECT_EQ(10u, n);
  ASSERT_TRUE(stream.SetPosition(8));
  ASSERT_EQ(SR_SUCCESS, stream.Read(buffer, 16, &n, nullptr));
  EXPECT_EQ("89", std::string(buffer, n));

  // Writing to a file opened for reading fails with the platform's cause.
  int error = 0;
  EXPECT_EQ(SR_ERROR, stream.Write("x", 1, &n, &error));
  EXPECT_NE(0, error);
  stream.Close();
  EXPECT_EQ(SS_CLOSED, stream.GetState());
  stream.Close();
}

TEST_F(FileStreamTest, ReadingADirectoryIsAnError) {
  StdioFileStream stream;
  if (!stream.Open(dir_, "rb", nullptr)) GTEST_SKIP();
  char c;
  int error = 0;
  EXPECT_EQ(SR_ERROR, stream.Read(&c, 1, nullptr, &error));
  EXPECT_EQ(EISDIR, error);
}

// Unbuffered writes reach the file at once; buffered ones leave the position
// beyond the size the file reports. Either way nothing is readable.
TEST_F(FileStreamTest, ReadableBytesWhileWriting) {
  struct Row {
    const char* name;
    bool unbuffered;
    const char* on_disk;  // before any flush
  } rows[] = {
      {"unbuffered", true, "abcde"},
      {"buffered", false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = Path(row.name);
    StdioFileStream stream;
    ASSERT_TRUE(stream.Open(path, "wb", nullptr));
    if (row.unbuffered) {
      ASSERT_TRUE(stream.DisableBuffering());
    }
    ASSERT_EQ(SR_SUCCESS, stream.Write("abcde", 5, nullptr, nullptr));
    EXPECT_EQ(row.on_disk, Contents(path));
    size_t readable = 7;
    EXPECT_TRUE(stream.GetReadableBytes(&readable));
    EXPECT_EQ(0u, readable);
    EXPECT_TRUE(stream.Flush());
    EXPECT_EQ("abcde", Contents(path));
  }
}

struct RingRead {
  const char* name;
  size_t max_size;
  std::vector<size_t> writes;  // lengths of successive Write calls
  std::vector<size_t> stored;  // what each Write takes
  // File offsets, in the order the reopened stream returns them.
  std::vector<std::pair<size_t, size_t>> order;
};

TEST_F(FileStreamTest, RingFileWorkedExamples) {
  const RingRead rows[] = {
      {"ends at the maximum: file order", 100, {150, 50}, {100, 50},
       {{0, 100}}},
      {"wrapped 100 + 30", 100, {100, 30}, {100, 30},
       {{0, 50}, {80, 100}, {50, 80}}},
      {"size 1 keeps the last byte", 1, {1, 1, 1}, {1, 1, 1}, {{0, 1}}},
  };
  for (const RingRead& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = Path(std::string("ring") + row.name);
    RingFileStream stream(row.max_size);
    ASSERT_TRUE(stream.Open(path, "wb", nullptr));
    std::string all;
    for (size_t i = 0; i < row.writes.size(); ++i) {
      std::string data = Pattern(row.writes[i], static_cast<uint32_t>(i + 7));
      size_t n = 0;
      ASSERT_EQ(SR_SUCCESS, stream.Write(data.data(), data.size(), &n, nullptr));
      EXPECT_EQ(row.stored[i], n);
      all += data.substr(0, n);
    }
    stream.Close();
    const std::string file = Contents(path);
    ASSERT_EQ(std::min(row.max_size, all.size()), file.size());
    ASSERT_TRUE(stream.OpenShared(path, "rb", 0, nullptr));
    std::vector<size_t> counts;
    std::string read = ReadAll(&stream, 1000, &counts);
    std::string expected;
    std::vector<size_t> expected_counts;
    for (const auto& [from, to] : row.order) {
      expected += file.substr(from, to - from);
      expected_counts.push_back(to - from);
    }
    EXPECT_EQ(expected, read);
    EXPECT_EQ(expected_counts, counts);
  }
}

// The read order of an object that has not written the file, over files
// shorter than, as long as and longer than the head.
TEST_F(FileStreamTest, RingFileReadByAnotherObject) {
  struct Row {
    size_t file_size;
    std::vector<std::pair<size_t, size_t>> order;  // file offsets
  } rows[] = {
      {0, {}},
      {30, {{0, 30}}},  // ends inside the head
      {50, {{0, 50}, {0, 50}}},
      {80, {{0, 50}, {0, 80}, {50, 80}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file_size);
    const std::string path = Path("fresh" + std::to_string(row.file_size));
    const std::string file = Pattern(row.file_size, 3);
    std::ofstream(path, std::ios::binary) << file;
    RingFileStream stream(100);
    ASSERT_TRUE(stream.Open(path, "rb", nullptr));
    std::string expected;
    for (const auto& [from, to] : row.order) {
      expected += file.substr(from, to - from);
    }
    EXPECT_EQ(expected, ReadAll(&stream, 1000));
  }
}

TEST_F(FileStreamTest, RingFileOfSizeZeroTakesNothing) {
  RingFileStream stream(0);
  ASSERT_TRUE(stream.Open(Path("zero"), "wb", nullptr));
  size_t n = 0;
  EXPECT_EQ(SR_EOS, stream.WriteFully("abc", 3, &n, nullptr));
  EXPECT_EQ(0u, n);
}

// What an object that has not written the file reads: its position record is
// 0, so a non-empty file counts as wrapped with its last write ending at 0:
// the head (cut short by the end of a shorter file), then the whole file,
// then, the last write's end lying below a wrap position above 0, from the
// wrap position to the end of the file.
std::string FreshRingRead(const std::string& file, size_t max_size) {
  const size_t wrap = max_size / 2;
  if (file.size() < wrap) return file;
  std::string read = file.substr(0, wrap) + file;
  if (wrap > 0) read += file.substr(wrap);
  return read;
}

// Written in random chunks with WriteFully and read back by the same object:
// the first half of the maximum, then the newest bytes in order. Another
// object reads by its own record (FreshRingRead).
TEST_F(FileStreamTest, RingFileModel) {
  for (size_t max_size : {1u, 2u, 7u, 100u, 4096u}) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(testing::Message() << "max " << max_size << " seed " << seed);
      std::mt19937 rng(seed * 131 + static_cast<uint32_t>(max_size));
      size_t total = rng() % (3 * max_size + 2);
      std::string data = Pattern(total, seed);
      const std::string path =
          Path("model" + std::to_string(max_size) + "_" + std::to_string(seed));
      RingFileStream writer(max_size);
      ASSERT_TRUE(writer.Open(path, "wb", nullptr));
      for (size_t at = 0; at < total;) {
        size_t chunk = std::min<size_t>(1 + rng() % (max_size + 3), total - at);
        size_t n = 0;
        ASSERT_EQ(SR_SUCCESS,
                  writer.WriteFully(data.data() + at, chunk, &n, nullptr));
        ASSERT_EQ(chunk, n);
        at += chunk;
      }
      std::string expected = data;
      if (total > max_size) {
        expected = data.substr(0, max_size / 2) +
                   data.substr(total - (max_size - max_size / 2));
      }
      ASSERT_TRUE(writer.Open(path, "rb", nullptr));
      EXPECT_EQ(expected, ReadAll(&writer, 1 + rng() % 50));

      RingFileStream other(max_size);
      ASSERT_TRUE(other.Open(path, "rb", nullptr));
      EXPECT_EQ(FreshRingRead(Contents(path), max_size),
                ReadAll(&other, 1 + rng() % 50));
    }
  }
}

// A writer that reads part of its file and then opens it for reading again
// reads it all in the order of writing: the read order comes from where the
// writing ended, which the reading does not move.
TEST_F(FileStreamTest, RingFileReadAgainAfterAPartialRead) {
  struct Row {
    size_t written;  // into a maximum of 100, in one write and the rest
    size_t first_read;
  } rows[] = {
      {130, 10},   // inside the head
      {130, 50},   // the whole head
      {130, 60},   // inside the oldest part
      {130, 90},   // inside the newest part
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.written << " then " << row.first_read);
    const std::string path = Path("again" + std::to_string(row.written) + "_" +
                                  std::to_string(row.first_read));
    const std::string data = Pattern(row.written, 5);
    RingFileStream stream(100);
    ASSERT_TRUE(stream.Open(path, "wb", nullptr));
    size_t n = 0;
    ASSERT_EQ(SR_SUCCESS, stream.WriteFully(data.data(), data.size(), &n, nullptr));
    std::string expected = data;
    if (row.written > 100) expected = data.substr(0, 50) + data.substr(row.written - 50);
    ASSERT_TRUE(stream.Open(path, "rb", nullptr));
    std::string first(row.first_read, '\0');
    ASSERT_EQ(SR_SUCCESS, stream.ReadFully(&first[0], first.size(), &n, nullptr));
    EXPECT_EQ(expected.substr(0, row.first_read), first);
    ASSERT_TRUE(stream.Open(path, "rb", nullptr));
    EXPECT_EQ(expected, ReadAll(&stream, 1000));
  }
}

// A writer that opens its file for writing again, which empties it, writes
// from the start: its record of where the last writing ended no longer
// holds, and taken on, it wrapped early and left a run of bytes never
// written in the file, which the reading returned.
TEST_F(FileStreamTest, RingFileWrittenAgainStartsOver) {
  struct Row {
    size_t first;   // bytes of the first writing
    size_t second;  // bytes after reopening for writing
  } rows[] = {{80, 30}, {130, 60}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.first << " then " << row.second);
    const std::string path =
        Path("over" + std::to_string(row.first) + "_" + std::to_string(row.second));
    RingFileStream stream(100);
    size_t n = 0;
    ASSERT_TRUE(stream.Open(path, "wb", nullptr));
    const std::string old = Pattern(row.first, 2);
    ASSERT_EQ(SR_SUCCESS, stream.WriteFully(old.data(), old.size(), &n, nullptr));
    ASSERT_TRUE(stream.Open(path, "wb", nullptr));
    const std::string data = Pattern(row.second, 9);
    ASSERT_EQ(SR_SUCCESS, stream.WriteFully(data.data(), data.size(), &n, nullptr));
    stream.Close();
    EXPECT_EQ(data, Contents(path));
    ASSERT_TRUE(stream.Open(path, "rb", nullptr));
    EXPECT_EQ(data, ReadAll(&stream, 1000));
  }
}

}  // namespace
}  // namespace base
