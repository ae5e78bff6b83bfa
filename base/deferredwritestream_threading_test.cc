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

void WriteRecords(DeferredWriteStream* stream, char writer, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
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
                                      int writers, uint32_t count) {
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w) {
    threads.emplace_back(WriteRecords, stream, static_cast<char>(w), count);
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

TEST(DeferredWriteThreadingTest, SeveralWritersDeliverEveryRecordInOrder) {
  const int kWriters = 4;
  const uint32_t kCount = 3000;
  Thread write_thread;
  ASSERT_TRUE(write_thread.Start());
  FakeStream* target = new FakeStream;
  target->wait_for_ = kWriters * kCount * kRecordSize;
  target->per_call_ = 37;  // several Write calls per flush
  std::string received;
  target->keep_written_ = &received;
  {
    DeferredWriteStream stream(target, &write_thread);
    std::vector<std::thread> writers = StartWriters(&stream, kWriters, kCount);
    for (std::thread& t : writers) t.join();
    // Delivered by the write thread itself, not by a flush from here.
    EXPECT_TRUE(target->reached_.Wait(60000));
    write_thread.Stop();
  }
  CheckRecords(received, kWriters, kCount);
  ThreadManager::Instance()->UnwrapCurrentThread();
}

// The wrapped stream takes 4 bytes, then blocks until it signals SE_WRITE
// (from another thread than the write thread): the retry delivers the rest.
TEST(DeferredWriteThreadingTest, BlockedStreamStillReceivesEverything) {
  const int kWriters = 3;
  const uint32_t kCount = 500;
  Thread write_thread;
  ASSERT_TRUE(write_thread.Start());
  FakeStream* target = new FakeStream;
  target->SetWriteLimit(4);
  target->wait_for_ = kWriters * kCount * kRecordSize;
  std::string received;
  target->keep_written_ = &received;
  {
    DeferredWriteStream stream(target, &write_thread);
    std::vector<std::thread> writers = StartWriters(&stream, kWriters, kCount);
    ASSERT_TRUE(target->blocked_.Wait(60000));
    EXPECT_EQ(4u, target->Received());
    target->SetWriteLimit(static_cast<size_t>(-1));
    target->event_signal_(target, SE_WRITE, 0);
    for (std::thread& t : writers) t.join();
    EXPECT_TRUE(target->reached_.Wait(60000));
    write_thread.Stop();
  }
  CheckRecords(received, kWriters, kCount);
  ThreadManager::Instance()->UnwrapCurrentThread();
}

}  // namespace
}  // namespace base
