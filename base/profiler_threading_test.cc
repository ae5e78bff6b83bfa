#include "base/profiler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/logging.h"
#include "base/teststream.h"

namespace base {
namespace {

TEST(ReaderWriterLockTest, ExclusiveHoldWaitsForGrantedReaders) {
  ReaderWriterLock lock;
  Event reader_in(true, false);
  Event reader_go(true, false);
  std::atomic<bool> reader_done{false};
  std::thread reader([&] {
    lock.LockShared();
    reader_in.Set();
    reader_go.Wait(kWaitForever);
    reader_done = true;
    lock.ReleaseShared();
  });
  reader_in.Wait(kWaitForever);
  std::thread writer([&] {
    lock.LockExclusive();
    EXPECT_TRUE(reader_done);  // only after the granted reader let go
    lock.LockShared();         // the exclusive holder may read too
    lock.ReleaseShared();
    lock.ReleaseExclusive();
  });
  reader_go.Set();
  reader.join();
  writer.join();
}

// Threads that each time their own events insert and look up names in the
// shared table at the same time.
TEST(ProfilerThreadingTest, ThreadsTimeTheirOwnEvents) {
  Profiler* profiler = Profiler::Instance();
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([profiler, t] {
      const std::string name = "thread" + std::to_string(t);
      for (int i = 0; i < kRounds; ++i) {
        profiler->StartEvent(name);
        profiler->StopEvent(name);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  // An event's statistics belong to the thread that times it, so the report
  // comes after the threads are done.
  TestLineSink sink;
  LogMessage::AddLogToStream(&sink, LS_VERBOSE);
  profiler->ReportToLog(__FILE__, __LINE__, LS_INFO, "thread");
  LogMessage::RemoveLogToStream(&sink);
  ASSERT_EQ(kThreads + 2u, sink.lines_.size());
  for (int t = 0; t < kThreads; ++t) {
    ProfilerEvent* event = profiler->GetEvent("thread" + std::to_string(t));
    ASSERT_NE(nullptr, event);
    EXPECT_EQ(kRounds, event->event_count());
  }
  EXPECT_TRUE(profiler->Clear());
}

}  // namespace
}  // namespace base
