/*
 * Checks the timing statistics with explicit nanosecond times, so the expected values follow from
 * plain arithmetic and no clock is involved. The fixture tests then drive the process-wide
 * profiler, whose events outlive a single test, so each one first clears what earlier ones left.
 * Report lines are caught by a line sink attached to the log and compared as text. The last test
 * runs a Clear through the lock's release hook, in the middle of a StartEvent, without needing a
 * second thread.
 */
#include "base/profiler.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/logging.h"
#include "base/teststream.h"

namespace base {
namespace {

constexpr uint64_t kMs = 1000000;

// The durations are 2 ms and 4 ms, so the mean is 3 ms and the squared differences sum to 2.
// Divided by n - 1 = 1 that gives a sample deviation of sqrt(2) ms, or 0.00141421 s.
TEST(ProfilerEventTest, RunningStatistics) {
  ProfilerEvent event;
  event.Start(10 * kMs);
  event.Stop(12 * kMs);
  event.Start(20 * kMs);
  event.Stop(24 * kMs);
  EXPECT_EQ(2, event.event_count());
  EXPECT_NEAR(0.006, event.total(), 1e-12);
  EXPECT_NEAR(0.003, event.mean(), 1e-12);
  EXPECT_NEAR(0.002, event.minimum(), 1e-12);
  EXPECT_NEAR(0.004, event.maximum(), 1e-12);
  EXPECT_NEAR(0.00141421, event.StandardDeviation(), 1e-8);
  std::ostringstream out;
  out << event;
  EXPECT_EQ("count=2 total=6ms mean=3ms min=2ms max=4ms sd=0.00141421",
            out.str());
}

TEST(ProfilerEventTest, NestingAndUnmatchedStops) {
  ProfilerEvent nested;
  nested.Start(1 * kMs);
  nested.Start(2 * kMs);
  nested.Stop(3 * kMs);
  // The inner stop only lowers the start count from 2 to 1, so no duration exists yet.
  EXPECT_EQ(0, nested.event_count());
  nested.Stop(5 * kMs);
  EXPECT_EQ(1, nested.event_count());
  EXPECT_NEAR(0.004, nested.total(), 1e-12);  // from the first start
  EXPECT_EQ(0.0, nested.StandardDeviation());

  ProfilerEvent unmatched;
  unmatched.Stop(1 * kMs);
  EXPECT_EQ(-1, unmatched.start_count());
  unmatched.Start(2 * kMs);  // back to 0: no start time taken
  // This stop takes the count from 0 to -1 again, so it does not close an occurrence either.
  unmatched.Stop(3 * kMs);
  EXPECT_EQ(0, unmatched.event_count());
}

TEST(ProfilerEventTest, AStopTimeBeforeTheStartIsNoTime) {
  ProfilerEvent event;
  event.Start(10 * kMs);
  event.Stop(4 * kMs);  // as unsigned nanoseconds this was 584 years
  // The pair still counts as one occurrence, of length 0.
  EXPECT_EQ(1, event.event_count());
  EXPECT_EQ(0.0, event.total());
  EXPECT_EQ(0.0, event.maximum());
}

// Starts or stops past the counter's range, each row in a child process
// (2^31 calls each): the counter stays at its end instead of overflowing.
TEST(ProfilerEventDeathTest, CountersStopAtTheirEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Row {
    const char* name;
    bool (*run)();
  };
  static const Row kRows[] = {
      {"starts without stops",
       [] {
         ProfilerEvent event;
         // The loop makes 2^31 starts, one more than the counter can hold. The index is 64 bits
         // wide because an int32 could not pass INT32_MAX to end the loop.
         for (int64_t i = 0; i <= INT32_MAX; ++i) event.Start(0);
         return event.start_count() == INT32_MAX;
       }},
      {"stops without starts",
       [] {
         ProfilerEvent event;
         // INT32_MIN is -2^31, so going one past it takes 2^31 + 1 stops. The 64-bit 1 keeps the
         // bound itself from overflowing.
         for (int64_t i = 0; i <= INT32_MAX + int64_t{1}; ++i) event.Stop(0);
         return event.start_count() == INT32_MIN;
       }},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(exit(row.run() ? 0 : 1), testing::ExitedWithCode(0), "");
  }
}

TEST(ProfilerEventTest, PrintsSecondsFromOneSecondUp) {
  ProfilerEvent event;
  event.Start(0);
  event.Stop(1500 * kMs);
  std::ostringstream out;
  event.Print(out);
  // Finding the text at position 0 makes this a prefix check; min, max and sd are left open.
  EXPECT_EQ(0u, out.str().find("count=1 total=1.5s mean=1.5s"));
  std::ostringstream given;
  EXPECT_EQ(&given, &ProfilerEvent::Print(given, event));
  EXPECT_EQ(out.str(), given.str());
  ProfilerEvent short_event;
  short_event.Start(0);
  short_event.Stop(250 * kMs);
  std::ostringstream short_out;
  short_out << short_event;
  EXPECT_EQ(0u, short_out.str().find("count=1 total=250ms"));
}

class ProfilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clear keeps a running event, so this one is stopped once for each outstanding start before
    // the Clear below.
    while (Profiler::Instance()->GetEvent("running") != nullptr &&
           Profiler::Instance()->GetEvent("running")->is_started()) {
      Profiler::Instance()->StopEvent("running");
    }
    Profiler::Instance()->Clear();
  }
  // The sink is a fixture member, so the log must let go of its address before the fixture is
  // destroyed.
  void TearDown() override { LogMessage::RemoveLogToStream(&sink_); }
  TestLineSink sink_;
};

TEST_F(ProfilerTest, ReportListsMatchingEventsInNameOrder) {
  Profiler* profiler = Profiler::Instance();
  // Started out of alphabetical order, so the order in the report can only come from the profiler.
  for (const char* name : {"CopyToEffectImage", "GetFrame",
                           "CopyFromEffectImage"}) {
    profiler->StartEvent(name);
    profiler->StopEvent(name);
  }
  profiler->StartEvent("Copy never stopped");
  profiler->StopEvent("unknown");  // nothing happens
  EXPECT_EQ(nullptr, profiler->GetEvent("unknown"));

  // Below the log floor nothing is written.
  profiler->ReportAllToLog("x/p.cc", 3, LS_INFO);
  LogMessage::AddLogToStream(&sink_, LS_VERBOSE);
  profiler->ReportToLog("x/p.cc", 3, LS_INFO, "Copy");
  // A header, three events beginning with the prefix and a footer; GetFrame is left out.
  ASSERT_EQ(5u, sink_.lines_.size());
  EXPECT_EQ("=== Profile report (prefix: 'Copy') ===\n", sink_.lines_[0]);
  EXPECT_EQ(0u, sink_.lines_[1].find("Copy never stopped count=0 total=0ms"));
  EXPECT_EQ(0u, sink_.lines_[2].find("CopyFromEffectImage count=1 "));
  EXPECT_EQ(0u, sink_.lines_[3].find("CopyToEffectImage count=1 "));
  EXPECT_EQ("=== End profile report ===\n", sink_.lines_[4]);

  sink_.lines_.clear();
  profiler->ReportAllToLog("x/p.cc", 3, LS_WARNING);
  EXPECT_EQ("Warning(p.cc:3): === Profile report ===\n", sink_.lines_[0]);
  // Four events plus header and footer. The count relies on SetUp having removed events of earlier
  // tests.
  EXPECT_EQ(6u, sink_.lines_.size());

  EXPECT_FALSE(profiler->Clear());  // the running one is kept
  EXPECT_NE(nullptr, profiler->GetEvent("Copy never stopped"));
  EXPECT_EQ(nullptr, profiler->GetEvent("GetFrame"));
  profiler->StopEvent("Copy never stopped");
  EXPECT_TRUE(profiler->Clear());
  EXPECT_EQ(nullptr, profiler->GetEvent("Copy never stopped"));
}

// A Clear that runs as soon as StartEvent's look-up lets its hold go (as one
// on another thread may) finds the looked-up event already running and keeps
// it; started only after the hold, the event would be freed first and the
// start would write to it.
TEST_F(ProfilerTest, AClearAfterTheLookUpKeepsTheStartedEvent) {
  Profiler* profiler = Profiler::Instance();
  // A finished first run leaves an idle event, which is the kind Clear removes.
  profiler->StartEvent("idle");
  profiler->StopEvent("idle");
  // Preset to true, so the false expected below also proves that the hook ran.
  bool cleared = true;
  struct Context {
    Profiler* profiler;
    bool* cleared;
  } context = {profiler, &cleared};
  // The hook is used up by the next shared release, so it is set directly before the StartEvent
  // under test.
  profiler->lock_for_test()->CallAfterNextReleaseForTest(
      [](void* arg) {
        auto* c = static_cast<Context*>(arg);
        *c->cleared = c->profiler->Clear();
      },
      &context);
  profiler->StartEvent("idle");
  EXPECT_FALSE(cleared);
  ProfilerEvent* event = profiler->GetEvent("idle");
  ASSERT_NE(nullptr, event);
  EXPECT_EQ(1, event->start_count());
  // The one duration from the first run is still there, so this is the same event and not a new
  // one made under its name.
  EXPECT_EQ(1, event->event_count());
  profiler->StopEvent("idle");
}

}  // namespace
}  // namespace base
