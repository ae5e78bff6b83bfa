#include "base/stream.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace base {
namespace {

// A stream over a string with a limit per call and a point at which it
// blocks, to drive the loops of the non-virtual helpers.
class ScriptedStream : public StreamInterface {
 public:
  explicit ScriptedStream(std::string data = "") : data_(std::move(data)) {}

  StreamState GetState() const override { return SS_OPEN; }
  StreamResult Read(void* buffer, size_t len, size_t* read,
                    int* error) override {
    ++calls_;
    if (pos_ == data_.size()) return SR_EOS;
    if (block_reads_) return SR_BLOCK;
    if (pos_ == empty_read_at_) {
      // As a ring file moving to its next read phase: success, no bytes.
      empty_read_at_ = std::string::npos;
      if (read != nullptr) *read = 0;
      return SR_SUCCESS;
    }
    size_t n = std::min({len, data_.size() - pos_, per_call_});
    memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    if (read != nullptr) *read = n;
    (void)error;
    return SR_SUCCESS;
  }
  StreamResult Write(const void* data, size_t len, size_t* written,
                     int* error) override {
    ++calls_;
    if (accept_ == 0) {
      if (error != nullptr) *error = 0;
      return SR_BLOCK;
    }
    size_t n = std::min({len, accept_, per_call_});
    accept_ -= n;
    written_.append(static_cast<const char*>(data), n);
    if (written != nullptr) *written = n;
    return SR_SUCCESS;
  }
  void Close() override {}

  std::string data_;
  size_t pos_ = 0;
  size_t per_call_ = 1000;
  size_t accept_ = 1000;
  bool block_reads_ = false;
  size_t empty_read_at_ = std::string::npos;
  std::string written_;
  int calls_ = 0;
};

TEST(StreamTest, DefaultsOfTheOptionalOperations) {
  ScriptedStream stream;
  size_t n = 77;
  EXPECT_EQ(nullptr, stream.PeekReadBlock(&n));
  EXPECT_EQ(nullptr, stream.PeekWriteBlock(&n));
  EXPECT_EQ(77u, n);
  EXPECT_FALSE(stream.SetPosition(0));
  EXPECT_FALSE(stream.GetPosition(&n));
  EXPECT_FALSE(stream.GetSize(&n));
  EXPECT_FALSE(stream.GetReadableBytes(&n));
  EXPECT_FALSE(stream.GetWritableBytes(&n));
  EXPECT_FALSE(stream.Flush());
  EXPECT_TRUE(stream.Reserve(10));
}

TEST(StreamTest, WriteFully) {
  ScriptedStream sink;
  size_t written = 99;
  EXPECT_EQ(SR_SUCCESS, sink.WriteFully("x", 0, &written, nullptr));
  EXPECT_EQ(0u, written);
  EXPECT_EQ(0, sink.calls_);

  sink.per_call_ = 3;
  EXPECT_EQ(SR_SUCCESS, sink.WriteFully("0123456789", 10, &written, nullptr));
  EXPECT_EQ(10u, written);
  EXPECT_EQ("0123456789", sink.written_);

  ScriptedStream blocking;
  blocking.accept_ = 4;
  int error = -1;
  EXPECT_EQ(SR_BLOCK, blocking.WriteFully("0123456789", 10, &written, &error));
  EXPECT_EQ(4u, written);
  EXPECT_EQ(0, error);

  ScriptedStream source("abcdef");
  source.per_call_ = 4;
  char buffer[6];
  size_t read = 0;
  EXPECT_EQ(SR_SUCCESS, source.ReadFully(buffer, 6, &read, nullptr));
  EXPECT_EQ(6u, read);
  EXPECT_EQ(SR_EOS, source.ReadFully(buffer, 6, &read, nullptr));
  EXPECT_EQ(0u, read);
}

TEST(StreamTest, ReadTextLine) {
  ScriptedStream stream("ab\r\ncd");
  std::string line = "old";
  EXPECT_EQ(SR_SUCCESS, stream.ReadTextLine(&line));
  EXPECT_EQ("ab\r", line);
  EXPECT_EQ(SR_SUCCESS, stream.ReadTextLine(&line));
  EXPECT_EQ("cd", line);
  EXPECT_EQ(SR_EOS, stream.ReadTextLine(&line));
  EXPECT_EQ("", line);
  ScriptedStream lone("\n");
  EXPECT_EQ(SR_SUCCESS, lone.ReadTextLine(&line));
  EXPECT_EQ("", line);
  // A read that succeeds with no byte adds none: the line took whatever the
  // unread byte held.
  ScriptedStream phased("ab\ncd");
  phased.empty_read_at_ = 1;
  EXPECT_EQ(SR_SUCCESS, phased.ReadTextLine(&line));
  EXPECT_EQ("ab", line);
  EXPECT_EQ(SR_SUCCESS, phased.ReadTextLine(&line));
  EXPECT_EQ("cd", line);
}

TEST(StreamTest, PumpStreamResumesAfterABlockedSink) {
  ScriptedStream source("0123456789");
  ScriptedStream sink;
  sink.accept_ = 3;
  char buffer[8];
  size_t data_len = 0;
  EXPECT_EQ(SR_BLOCK, PumpStream(&source, buffer, sizeof(buffer), &sink,
                                 &data_len));
  EXPECT_EQ(5u, data_len);
  EXPECT_EQ("34567", std::string(buffer, 5));
  sink.accept_ = 1000;
  EXPECT_EQ(SR_SUCCESS, PumpStream(&source, buffer, sizeof(buffer), &sink,
                                   &data_len));
  EXPECT_EQ(0u, data_len);
  EXPECT_EQ("0123456789", sink.written_);
}

TEST(StreamTest, PumpStreamPassesOnABlockedSource) {
  ScriptedStream source("abc");
  source.block_reads_ = true;
  ScriptedStream sink;
  char buffer[4];
  EXPECT_EQ(SR_BLOCK, PumpStream(&source, buffer, sizeof(buffer), &sink,
                                 nullptr));
  EXPECT_EQ("", sink.written_);
}

// The buffer a caller must give: at least one byte, and no more carried
// over than it holds. Before the mend an empty buffer looped for ever and an
// overfull one was written past its end; each row in a child process, which
// an alarm ends should the loop come back.
TEST(StreamDeathTest, PumpStreamRefusesABufferItCannotUse) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Row {
    const char* name;
    size_t buffer_len;
    size_t data_len;
  };
  static const Row kRows[] = {
      {"empty buffer", 0, 0},
      {"more carried over than the buffer holds", 4, 5},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(
        {
          alarm(10);
          ScriptedStream source("abcdef");
          ScriptedStream sink;
          std::unique_ptr<char[]> buffer(new char[row.buffer_len]);
          size_t data_len = row.data_len;
          const StreamResult result = PumpStream(
              &source, buffer.get(), row.buffer_len, &sink, &data_len);
          exit(result == SR_ERROR && data_len == row.data_len &&
                       sink.written_.empty()
                   ? 0
                   : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

TEST(StreamTest, OnMessageIgnoresOtherIds) {
  struct Counter : public has_slots {
    void OnEvent(StreamInterface*, int, int) { ++count; }
    int count = 0;
  } counter;
  ScriptedStream stream;
  stream.event_signal_.connect(&counter, &Counter::OnEvent);
  Message msg;
  msg.handler = &stream;
  msg.id = 1;
  stream.OnMessage(&msg);
  EXPECT_EQ(0, counter.count);
  msg.id = MSG_STREAM_EVENT;
  msg.data = new StreamEventPayload(SE_OPEN, 0);
  stream.OnMessage(&msg);  // signals and deletes the payload
  EXPECT_EQ(1, counter.count);
}

// A message the stream did not post itself: no event, and its data, which
// the receiver owns, deleted. Each row in a child process, since before the
// mend a missing payload was dereferenced and another one read as a payload.
TEST(StreamDeathTest, OnMessageSignalsOnlyItsOwnPayload) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Other : public MessageData {
    explicit Other(int* live) : live_(live) { ++*live_; }
    ~Other() override { --*live_; }
    int* live_;
  };
  struct Row {
    const char* name;
    uint32_t id;
    bool with_data;
  };
  static const Row kRows[] = {
      {"stream event without a payload", MSG_STREAM_EVENT, false},
      {"stream event with another payload", MSG_STREAM_EVENT, true},
      {"another id with data", 1, true},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(
        {
          struct Counter : public has_slots {
            void OnEvent(StreamInterface*, int, int) { ++count; }
            int count = 0;
          } counter;
          int live = 0;
          ScriptedStream stream;
          stream.event_signal_.connect(&counter, &Counter::OnEvent);
          Message msg;
          msg.handler = &stream;
          msg.id = row.id;
          if (row.with_data) msg.data = new Other(&live);
          stream.OnMessage(&msg);
          exit(counter.count == 0 && live == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace base
