#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/deferredwritestream.h"
#include "base/testing/fakestream.h"
#include "base/thread.h"

namespace base {
namespace {

constexpr size_t kRecordSize = 5;  // writer number, then a 32-bit counter

// With flush_every, the writer also flushes on its own thread now and then.
void WriteRecords(DeferredWriteStream* stream, char writer, uint32_t count,
                  uint32_t flush_every) {
  for (uint32_t i = 0; i < count; ++i) {
    if (flush_every != 0 && i % flush_every == 0) (void)stream->Flush();
    char record[kRecordSize];
    record[0] = writer;
    memcpy(record + 1, &i, sizeof(i));
    size_t written = 0;
    EXPECT_EQ(SR_SUCCESS, stream->Write(record, sizeof(record), &written,
                                        nullptr));
    EXPECT_EQ(sizeof(record), written);
  }
}

std::vector<std::thread> StartWriters(DeferredWriteStream* stream,
                                      int writers, uint32_t count,
                                      uint32_t flush_every = 0) {
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w) {
    threads.emplace_back(WriteRecords, stream, static_cast<char>(w), count,
                         flush_every);
  }
  return threads;
}

// Every record arrives whole, and each writer's records in their order.
void CheckRecords(const std::string& bytes, int writers, uint32_t count) {
  ASSERT_EQ(writers * count * kRecordSize, bytes.size());
  std::vector<uint32_t> next(writers, 0);
  for (size_t at = 0; at < bytes.size(); at += kRecordSize) {
    int writer = bytes[at];
    ASSERT_GE(writer, 0);
    ASSERT_LT(writer, writers);
    uint32_t index;
    memcpy(&index, bytes.data() + at + 1, sizeof(index));
    ASSERT_EQ(next[writer], index) << "writer " << writer;
    ++next[writer];
  }
}

// A started write thread and the wrapped stream, whose bytes are kept when
// the deferred-write stream deletes it. Each test makes the stream over
// target_ in a block of its own and stops the write thread before leaving it.
class DeferredWriteThreadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(write_thread_.Start());
    target_->keep_written_ = &received_;
  }
  void TearDown() override { ThreadManager::Instance()->UnwrapCurrentThread(); }

  Thread write_thread_;
  FakeStream* target_ = new FakeStream;  // owned by the stream made over it
  std::string received_;
};

TEST_F(DeferredWriteThreadingTest, SeveralWritersDeliverEveryRecordInOrder) {
  const int kWriters = 4;
  const uint32_t kCount = 3000;
  target_->wait_for_ = kWriters * kCount * kRecordSize;
  target_->per_call_ = 37;  // several Write calls per flush
  {
    DeferredWriteStream stream(target_, &write_thread_);
    std::vector<std::thread> writers = StartWriters(&stream, kWriters, kCount);
    for (std::thread& t : writers) t.join();
    // Delivered by the write thread itself, not by a flush from here.
    EXPECT_TRUE(target_->reached_.Wait(60000));
    write_thread_.Stop();
  }
  CheckRecords(received_, kWriters, kCount);
}

// Flushes race on the writers' threads and the write thread: the bytes
// still reach the stream in the order they were written.
TEST_F(DeferredWriteThreadingTest, RacingFlushesKeepOrder) {
  const int kWriters = 4;
  const uint32_t kCount = 2000;
  target_->per_call_ = 7;
  {
    DeferredWriteStream stream(target_, &write_thread_);
    std::vector<std::thread> writers =
        StartWriters(&stream, kWriters, kCount, 16);
    for (std::thread& t : writers) t.join();
    EXPECT_TRUE(stream.Flush());
    write_thread_.Stop();
  }
  CheckRecords(received_, kWriters, kCount);
}

}  // namespace
}  // namespace base
