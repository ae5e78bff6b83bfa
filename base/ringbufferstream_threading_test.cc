/*
 * Pushes a byte sequence from a producer thread to a consumer thread through one stream, for three
 * capacities, and compares what arrives with what was sent. Each worker tries a transfer first and
 * sleeps on its own event only when nothing moved. A third thread, the owner, runs the handler
 * that sets those events.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "base/event.h"
#include "base/ringbufferstream.h"
#include "base/thread.h"

namespace base {
namespace {

// Turns the events, emitted on the owner thread, into wake-ups.
class Waker : public has_slots {
 public:
  void OnEvent(StreamInterface*, int events, int) {
    if (events & SE_READ) readable.Set();
    if (events & SE_WRITE) writable.Set();
  }
  // Auto-reset and initially unset: a Set landing between a failed attempt and the Wait is kept,
  // so that wake-up is not lost.
  Event readable{false, false};
  Event writable{false, false};
};

std::string Sequence(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// A producer and a consumer, each mixing copying calls with the in-place
// pairs, move a long sequence through a small queue; they sleep only until
// the owner thread passes on the queue's SE_READ / SE_WRITE.
TEST(RingBufferThreadingTest, ProducerAndConsumerMoveASequenceIntact) {
  for (size_t capacity : {1u, 7u, 64u}) {
    SCOPED_TRACE(capacity);
    // A queue of one byte costs two events per byte: keep that run short.
    const std::string data = Sequence(capacity == 1 ? 4000 : 40000,
                                      static_cast<uint32_t>(capacity));
    Thread owner;
    ASSERT_TRUE(owner.Start());
    RingBufferStream stream(capacity, &owner);
    Waker waker;
    stream.event_signal_.connect(&waker, &Waker::OnEvent);
    std::atomic<bool> stalled{false};

    std::thread producer([&] {
      std::mt19937 rng(1);
      size_t sent = 0;
      while (sent < data.size()) {
        // Gives 1 to 40 bytes, cut to what remains: with 39990 of 40000 sent, at most 10. Requests
        // often exceed the small capacities, so only n, the count accepted, advances sent.
        size_t want = std::min<size_t>(1 + rng() % 40, data.size() - sent);
        size_t n = 0;
        if (rng() % 2 == 0) {
          if (stream.Write(data.data() + sent, want, &n, nullptr) ==
              SR_SUCCESS) {
            sent += n;
            continue;
          }
        } else {
          size_t length = 0;
          char* block = static_cast<char*>(stream.PeekWriteBlock(&length));
          n = std::min(want, length);
          if (block != nullptr && n > 0) {
            memcpy(block, data.data() + sent, n);
            stream.CommitWriteBlock(n);
            sent += n;
            continue;
          }
        }
        // A wake-up only means try again. On a time-out the thread returns without Close, and the
        // consumer then ends by its own time-out, so both joins return.
        if (!waker.writable.Wait(20000)) {
          stalled = true;
          return;
        }
      }
      stream.Close();
    });

    std::string received;
    std::thread consumer([&] {
      std::mt19937 rng(2);
      char buffer[64];
      while (received.size() < data.size()) {
        size_t want = 1 + rng() % sizeof(buffer);
        size_t n = 0;
        if (rng() % 2 == 0) {
          if (stream.Read(buffer, want, &n, nullptr) == SR_SUCCESS) {
            received.append(buffer, n);
            continue;
          }
        } else {
          size_t length = 0;
          const char* block =
              static_cast<const char*>(stream.PeekReadBlock(&length));
          n = std::min(want, length);
          if (n > 0) {
            received.append(block, n);
            stream.ConsumeReadBlock(n);
            continue;
          }
        }
        if (!waker.readable.Wait(20000)) {
          stalled = true;
          return;
        }
      }
    });

    producer.join();
    consumer.join();
    EXPECT_FALSE(stalled);
    EXPECT_TRUE(received == data);
    char c;
    // All bytes are drained and the stream is closed, so one more read must report the end.
    EXPECT_EQ(SR_EOS, stream.Read(&c, 1, nullptr, nullptr));
    // Stopped before waker is destroyed: its destructor disconnects from event_signal_, which has
    // no lock against an emission on the owner thread.
    owner.Stop();
  }
  ThreadManager::Instance()->UnwrapCurrentThread();
}

}  // namespace
}  // namespace base
