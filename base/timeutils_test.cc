/*
 * Checks the comparisons on fixed values around the 32-bit wrap, then the readings on the live
 * clock. The last test installs a constant source, which is process-wide state, and must clear it
 * so that later tests don't read 4242.
 */
#include "base/timeutils.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(TimeUtilsTest, ComparesAcrossTheWrap) {
  // 0xFFFFFFFB lies 5 ms before the wrap and 5 lies 5 ms after it, hence 10.
  EXPECT_EQ(10, TimeDiff(5, 0xFFFFFFFBu));
  EXPECT_EQ(-10, TimeDiff(0xFFFFFFFBu, 5));
  EXPECT_TRUE(TimeIsAfter(0xFFFFFFFBu, 5));
  EXPECT_FALSE(TimeIsAfter(5, 0xFFFFFFFBu));
  EXPECT_EQ(0, TimeDiff(1234, 1234));
  EXPECT_FALSE(TimeIsAfter(1234, 1234));
  EXPECT_TRUE(TimeIsAtOrAfter(1234, 1234));
  // 2^31 apart: the order reads wrong, as the representation implies.
  EXPECT_LT(TimeDiff(0x80000000u, 0), 0);
}

TEST(TimeUtilsTest, IsWithin) {
  struct Row {
    uint32_t earlier, middle, later;
    bool within;
  } rows[] = {
      {10, 15, 20, true},          {10, 10, 20, true},
      {10, 20, 20, true},          {10, 21, 20, false},
      {0xFFFFFFF0u, 3, 10, true},  {0xFFFFFFF0u, 11, 10, false},
      {0xFFFFFFF0u, 0xFFFFFFF0u, 10, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.middle);
    EXPECT_EQ(row.within, TimeIsWithin(row.earlier, row.middle, row.later));
  }
}

TEST(TimeUtilsTest, AfterAndDiffInvertForWholeRange) {
  for (int32_t d : {0, 1, -1, 1000, INT32_MAX, INT32_MIN + 1}) {
    uint32_t now = Time();
    int32_t diff = TimeDiff(TimeAfter(d), now);
    // The clock may move on between the two readings.
    EXPECT_LE(static_cast<int64_t>(diff) - d, 5) << d;
    EXPECT_GE(static_cast<int64_t>(diff) - d, 0) << d;
  }
}

TEST(TimeUtilsTest, ClockUnitsAgree) {
  // The nanoseconds are read first because the checks take them as the lower bound.
  uint64_t ns = TimeNanoseconds();
  uint32_t ms = Time();
  uint64_t us = TimeMicroseconds();
  EXPECT_LE(static_cast<uint32_t>(ns / 1000000), ms);
  EXPECT_LE(ns / 1000, us);
}

TEST(TimeUtilsTest, CurrentUtcTimeFillsCalendar) {
  struct tm tm = {};
  // -1 is outside the accepted range, so an output left unwritten fails.
  int32_t us = -1;
  CurrentUtcTime(&tm, &us);
  // tm_year counts from 1900: 120 is 2020, and the epoch fallback would give 70 and fail.
  EXPECT_GE(tm.tm_year, 120);
  EXPECT_GE(us, 0);
  EXPECT_LT(us, 1000000);
}

uint32_t StepClockForTimeTest() { return 4242; }

TEST(TimeUtilsTest, ATestSourceReplacesTheClockUntilCleared) {
  SetTimeSourceForTesting(&StepClockForTimeTest);
  EXPECT_EQ(Time(), 4242u);
  EXPECT_EQ(TimeAfter(8), 4250u);
  SetTimeSourceForTesting(nullptr);
  // Two direct monotonic readings bracket Time(), and TimeIsWithin() keeps the check valid if the
  // count wraps between them.
  const uint32_t before = static_cast<uint32_t>(TimeNanoseconds() / 1000000ull);
  const uint32_t now = Time();
  EXPECT_TRUE(TimeIsWithin(before, now, static_cast<uint32_t>(TimeNanoseconds() / 1000000ull)));
}

}  // namespace
}  // namespace base
