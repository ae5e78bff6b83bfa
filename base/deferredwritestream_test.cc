#include "base/deferredwritestream.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <string>

#include "base/testing/fakestream.h"
#include "base/thread.h"

namespace base {
namespace {

// The write thread is never started: the test dispatches its queue, so the
// deferred writing happens exactly when the test says.
class DeferredWriteTest : public ::testing::Test {
 protected:
  void TearDown() override { ThreadManager::Instance()->UnwrapCurrentThread(); }
  int Pump() {
    int count = 0;
    Message msg;
    while (write_thread_.Get(&msg, 0)) {
      write_thread_.Dispatch(&msg);
      ++count;
    }
    return count;
  }

  Thread write_thread_;
  int destroyed_ = 0;
};

// Notes how much memory the block handed to a write occupies: the pending
// bytes reach the stream in the buffer they were collected in.
class BlockSizingStream : public FakeStream {
 public:
  using FakeStream::FakeStream;
  StreamResult Write(const void* data, size_t len, size_t* written,
                     int* error) override {
    block_size_ = malloc_usable_size(const_cast<void*>(data));
    return FakeStream::Write(data, len, written, error);
  }
  size_t block_size_ = 0;
};

TEST_F(DeferredWriteTest, BurstCostsOneMessageAndOneWrite) {
  FakeStream* target = new FakeStream(&destroyed_);
  DeferredWriteStream stream(target, &write_thread_);
  EXPECT_EQ(SS_OPEN, stream.GetState());
  const std::string data = "0123456789abcdefghijABCDEFGHIJ";
  for (int i = 0; i < 3; ++i) {
    size_t written = 0;
    ASSERT_EQ(SR_SUCCESS,
              stream.Write(data.data() + 10 * i, 10, &written, nullptr));
    EXPECT_EQ(10u, written);
  }
  EXPECT_EQ(0, target->WriteCalls());
  EXPECT_EQ(1u, write_thread_.size());
  EXPECT_EQ(1, Pump());
  EXPECT_EQ(data, target->Written());
  EXPECT_EQ(1, target->WriteCalls());

  // A stream event posted to it is a flush too, and its payload is freed.
  stream.PostStreamEvent(&write_thread_, SE_READ, 0);
  EXPECT_EQ(1, Pump());
  EXPECT_EQ(1, target->WriteCalls());

  // The buffer grows as a vector does, so a burst never copies itself at
  // every write (the base benchmark's burst figure measures that), and it
  // holds less than twice its bytes: three writes of 1000 bytes hold a
  // block below 6000.
  BlockSizingStream* sized = new BlockSizingStream(&destroyed_);
  DeferredWriteStream burst(sized, &write_thread_);
  const std::string kilobyte(1000, 'k');
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(SR_SUCCESS,
              burst.Write(kilobyte.data(), kilobyte.size(), nullptr, nullptr));
  }
  EXPECT_EQ(1, Pump());
  EXPECT_EQ(3000u, sized->Written().size());
  EXPECT_GE(sized->block_size_, 3000u);
  EXPECT_LT(sized->block_size_, 6000u);
}

TEST_F(DeferredWriteTest, FlushWritesAtOnceAndAnswersForTheStream) {
  FakeStream* target = new FakeStream(&destroyed_);
  DeferredWriteStream stream(target, &write_thread_);
  ASSERT_EQ(SR_SUCCESS, stream.Write("abc", 3, nullptr, nullptr));
  target->answer_ = false;
  EXPECT_FALSE(stream.Flush());
  EXPECT_EQ("abc", target->Written());
  target->answer_ = true;
  EXPECT_TRUE(stream.Flush());
  EXPECT_EQ(1, Pump());  // finds nothing pending
  EXPECT_EQ(1, target->WriteCalls());

  target->read_data_ = "xyz";
  char buffer[4];
  size_t n = 0;
  ASSERT_EQ(SR_SUCCESS, stream.Read(buffer, 2, &n, nullptr));
  EXPECT_EQ("xy", std::string(buffer, n));
  EXPECT_TRUE(stream.GetPosition(&n));
  EXPECT_EQ(2u, n);
}

TEST_F(DeferredWriteTest, CloseWritesPendingBytesAndEndsWriting) {
  FakeStream* target = new FakeStream(&destroyed_);
  DeferredWriteStream stream(target, &write_thread_);
  ASSERT_EQ(SR_SUCCESS, stream.Write("abc", 3, nullptr, nullptr));
  stream.Close();
  EXPECT_EQ(0u, write_thread_.size());  // its message is withdrawn
  EXPECT_EQ("abc", target->Written());
  EXPECT_EQ(1, target->close_calls_);
  EXPECT_EQ(SS_CLOSED, stream.GetState());
  size_t written = 7;
  int error = 5;
  EXPECT_EQ(SR_ERROR, stream.Write("d", 1, &written, &error));
  EXPECT_EQ(7u, written);
  EXPECT_EQ(5, error);
  EXPECT_FALSE(stream.Flush());
  stream.Close();
  EXPECT_EQ(1, target->close_calls_);
}

// Deferred writing is best effort: what the wrapped stream refuses is
// dropped without a report, and the next write starts afresh.
TEST_F(DeferredWriteTest, RefusedBytesAreDropped) {
  FakeStream* target = new FakeStream(&destroyed_);
  target->SetWriteLimit(4);
  DeferredWriteStream stream(target, &write_thread_);
  ASSERT_EQ(SR_SUCCESS, stream.Write("0123456789", 10, nullptr, nullptr));
  EXPECT_EQ(1, Pump());
  EXPECT_EQ("0123", target->Written());
  EXPECT_TRUE(stream.Flush());  // nothing pending: the stream's own answer
  EXPECT_EQ(2, target->WriteCalls());  // the refusal ended the one flush

  // The buffer was emptied, so the next write posts again and goes first.
  target->SetWriteLimit(100);
  ASSERT_EQ(SR_SUCCESS, stream.Write("ab", 2, nullptr, nullptr));
  EXPECT_EQ(1u, write_thread_.size());
  EXPECT_EQ(1, Pump());
  EXPECT_EQ("0123ab", target->Written());

  // A failing stream loses the bytes too, and so does nothing else.
  target->write_result_ = SR_ERROR;
  ASSERT_EQ(SR_SUCCESS, stream.Write("cd", 2, nullptr, nullptr));
  EXPECT_TRUE(stream.Flush());
  target->write_result_ = SR_SUCCESS;
  EXPECT_EQ(1, Pump());  // the posted message finds nothing
  stream.Close();
  EXPECT_EQ("0123ab", target->Written());
  EXPECT_EQ(1, target->close_calls_);
}

// Every write into an empty buffer posts, even after a flush of the caller's
// emptied it with a message still queued; a write into a buffer that is not
// empty does not.
TEST_F(DeferredWriteTest, PostsWhenTheBufferWasEmpty) {
  FakeStream* target = new FakeStream(&destroyed_);
  DeferredWriteStream stream(target, &write_thread_);
  ASSERT_EQ(SR_SUCCESS, stream.Write("a", 1, nullptr, nullptr));
  EXPECT_TRUE(stream.Flush());
  ASSERT_EQ(SR_SUCCESS, stream.Write("b", 1, nullptr, nullptr));
  ASSERT_EQ(SR_SUCCESS, stream.Write("c", 1, nullptr, nullptr));
  EXPECT_EQ(2u, write_thread_.size());
  EXPECT_EQ(2, Pump());
  EXPECT_EQ("abc", target->Written());
  EXPECT_EQ(2, target->WriteCalls());
}

// A write the buffer cannot hold is refused as out of memory (12), with
// nothing posted and what was pending kept: the buffer's exception escaped
// the stream. The length is beyond what any buffer holds, so the check comes
// before any byte is read. In a child process, as the unmended write threw.
TEST(DeferredWriteDeathTest, AWriteTheBufferCannotHoldIsRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Thread write_thread;
        int destroyed = 0;
        FakeStream* target = new FakeStream(&destroyed);
        bool ok;
        {
          DeferredWriteStream stream(target, &write_thread);
          ok = stream.Write("ab", 2, nullptr, nullptr) == SR_SUCCESS;
          size_t written = 7;
          int error = 0;
          bool refused = false;
          try {
            refused = stream.Write("x", SIZE_MAX / 2 + 1, &written, &error) == SR_ERROR;
          } catch (...) {
          }
          ok = ok && refused && error == 12 && written == 7 && write_thread.size() == 1;
          ok = ok && stream.Flush() && target->Written() == "ab";
        }
        ThreadManager::Instance()->UnwrapCurrentThread();
        exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(DeferredWriteTest, DestructionWritesPendingBytesAndDeletesStream) {
  FakeStream* target = new FakeStream(&destroyed_);
  FakeStream* blocked = new FakeStream(&destroyed_);
  blocked->SetWriteLimit(1);
  std::string received, received_stuck;
  target->keep_written_ = &received;
  blocked->keep_written_ = &received_stuck;
  {
    DeferredWriteStream stream(target, &write_thread_);
    DeferredWriteStream stuck(blocked, &write_thread_);
    ASSERT_EQ(SR_SUCCESS, stream.Write("last", 4, nullptr, nullptr));
    ASSERT_EQ(SR_SUCCESS, stuck.Write("xyz", 3, nullptr, nullptr));
    EXPECT_EQ(2u, write_thread_.size());
  }
  EXPECT_EQ(2, destroyed_);
  EXPECT_EQ("last", received);
  EXPECT_EQ("x", received_stuck);  // written once, the rest dropped
  EXPECT_EQ(0u, write_thread_.size());
}

}  // namespace
}  // namespace base
