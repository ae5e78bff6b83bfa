/*
 * Time() calls the replacement source if one is set and otherwise scales down TimeNanoseconds(),
 * so TimeAfter() follows a test source while the finer readings stay on the monotonic clock. The
 * order tests rest on TimeDiff(), except TimeIsWithin(), which compares unsigned values.
 */
#include "base/timeutils.h"

#include <sys/time.h>

#include <atomic>

namespace base {

namespace {
std::atomic<TimeSource> g_time_source{nullptr};
}  // namespace

void SetTimeSourceForTesting(TimeSource source) {
  g_time_source.store(source, std::memory_order_release);
}

uint64_t TimeNanoseconds() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull +
         static_cast<uint64_t>(ts.tv_nsec);
}

uint32_t Time() {
  // One load serves both the test and the call, so a reset to null in between can't lead to a null
  // call.
  if (TimeSource source = g_time_source.load(std::memory_order_acquire)) return source();
  return static_cast<uint32_t>(TimeNanoseconds() / 1000000ull);
}

uint64_t TimeMicroseconds() { return TimeNanoseconds() / 1000ull; }

uint32_t TimeAfter(int32_t elapsed) {
  // Unsigned arithmetic wraps by definition; the signed sum could overflow.
  return Time() + static_cast<uint32_t>(elapsed);
}

int32_t TimeDiff(uint32_t later, uint32_t earlier) {
  return static_cast<int32_t>(later - earlier);
}

bool TimeIsAfter(uint32_t earlier, uint32_t later) {
  return TimeDiff(later, earlier) > 0;
}

bool TimeIsAtOrAfter(uint32_t earlier, uint32_t later) {
  return TimeDiff(later, earlier) >= 0;
}

bool TimeIsWithin(uint32_t earlier, uint32_t middle, uint32_t later) {
  if (earlier <= later) return earlier <= middle && middle <= later;
  // The interval wraps: from 0xFFFFFFF0 to 10, a middle of 3 passes the second test and 11 fails
  // both.
  return middle >= earlier || middle <= later;
}

void CurrentUtcTime(struct tm* time, int32_t* microseconds) {
  struct timeval tv;
  if (gettimeofday(&tv, nullptr) != 0) {
    tv.tv_sec = 0;
    tv.tv_usec = 0;
  }
  time_t seconds = tv.tv_sec;
  // gmtime_r fills the caller's struct, so threads share no static buffer.
  gmtime_r(&seconds, time);
  *microseconds = static_cast<int32_t>(tv.tv_usec);
}

}  // namespace base
