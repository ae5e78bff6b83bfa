/*
 * Checks the event's two reset modes, its deadline arithmetic, the socket server's wake-up and the
 * recursive lock. Real threads are used where one waiter's success must affect another, with
 * atomics collecting the results and joins coming before the final counts. The deadline tests pass
 * in a made-up current time, so they need no clock.
 */
#include "base/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/criticalsection.h"
#include "base/socketserver.h"

namespace base {
namespace {

TEST(EventTest, AutoResetIsClearedByTheWaiter) {
  Event event(false, false);
  EXPECT_FALSE(event.Wait(0));
  event.Set();
  EXPECT_TRUE(event.Wait(0));
  EXPECT_FALSE(event.Wait(0));
  Event initially(false, true);
  EXPECT_TRUE(initially.Wait(kWaitForever));
}

TEST(EventTest, ManualResetStaysSignalledUntilReset) {
  Event event(true, false);
  std::atomic<int> released{0};
  // Wait's bool adds 1 on success, so the total counts released waiters. A thread that starts
  // after Set still passes, because the flag stays up.
  std::thread a([&] { released += event.Wait(kWaitForever); });
  std::thread b([&] { released += event.Wait(kWaitForever); });
  event.Set();
  a.join();
  b.join();
  EXPECT_EQ(2, released);
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.Wait(0));
  event.Reset();
  EXPECT_FALSE(event.Wait(0));
}

TEST(EventTest, OneSetReleasesOneAutoResetWaiter) {
  Event event(false, false);
  std::atomic<int> released{0};
  std::atomic<int> timed_out{0};
  auto waiter = [&] {
    // The limit lets the loser finish: whichever thread gets the mutex first clears the flag, and
    // the other waits out its second.
    if (event.Wait(1000)) {
      ++released;
    } else {
      ++timed_out;
    }
  };
  std::thread a(waiter);
  std::thread b(waiter);
  event.Set();
  a.join();
  b.join();
  EXPECT_EQ(1, released);
  EXPECT_EQ(1, timed_out);
}

TEST(EventTest, DeadlineCarriesNanosecondsIntoSeconds) {
  struct timespec now = {100, 500000000};
  // 500 ms + 999 ms is 1499000000 ns, so one second is carried and 499000000 remains.
  struct timespec d = EventDeadline(now, 999);
  EXPECT_EQ(101, d.tv_sec);
  EXPECT_EQ(499000000, d.tv_nsec);
  d = EventDeadline(now, 2400);
  EXPECT_EQ(102, d.tv_sec);
  EXPECT_EQ(900000000, d.tv_nsec);
}

// A negative limit other than kWaitForever counts as 0: the deadline is now.
TEST(EventTest, DeadlineOfANegativeLimitIsNow) {
  // -1500 leaves a remainder of -500 ms, far below the 100 ns in now, so an unclamped limit would
  // show.
  const int32_t kRows[] = {-2, -1500, INT32_MIN};
  for (int32_t timeout : kRows) {
    SCOPED_TRACE(timeout);
    struct timespec now = {100, 100};
    struct timespec d = EventDeadline(now, timeout);
    EXPECT_EQ(100, d.tv_sec);
    EXPECT_EQ(100, d.tv_nsec);
  }
}

TEST(EventSocketServerTest, WakeUpBeforeWaitIsNotLost) {
  EventSocketServer server;
  server.WakeUp();
  server.WakeUp();
  EXPECT_TRUE(server.Wait(kWaitForever, true));  // returns at once
  EXPECT_TRUE(server.Wait(0, true));             // a time-out is still true
}

TEST(CriticalSectionTest, RecursiveHoldMustBeReleasedFully) {
  CriticalSection cs;
  std::atomic<bool> taken{false};
  Event held(false, false);
  Event release_once(false, false);
  Event released_once(false, false);
  std::thread owner([&] {
    cs.Acquire();
    cs.Acquire();
    held.Set();
    release_once.Wait(kWaitForever);
    cs.Release();
    released_once.Set();
    release_once.Wait(kWaitForever);
    cs.Release();
  });
  held.Wait(kWaitForever);
  std::thread other([&] {
    CritScope lock(&cs);
    taken = true;
  });
  release_once.Set();
  released_once.Wait(kWaitForever);
  // Still held once: the other thread cannot have it yet.
  EXPECT_FALSE(taken);
  // Sent only after released_once, when the owner has consumed the first signal; two earlier Sets
  // would merge into one.
  release_once.Set();
  owner.join();
  other.join();
  EXPECT_TRUE(taken);
}

}  // namespace
}  // namespace base
