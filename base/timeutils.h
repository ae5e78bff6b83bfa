// The base runtime's clock: uint32 milliseconds of the monotonic clock that wrap
// every 2^32 ms. Times are compared only through their signed 32-bit difference,
// which is right while two times lie less than 2^31 ms apart. All functions are
// stateless and callable from any thread.
#ifndef BASE_TIMEUTILS_H_
#define BASE_TIMEUTILS_H_

#include <cstdint>
#include <ctime>

namespace base {

// Milliseconds of the monotonic clock, cut to 32 bits, or of the source set
// below.
uint32_t Time();

// Replaces the clock behind Time() (null restores the monotonic one), so that
// time-outs can be checked on a clock that steps with the frames. Only tests
// and the host's frame clock set it; set it before the threads that read it
// start, or accept that they see either clock for a moment.
using TimeSource = uint32_t (*)();
void SetTimeSourceForTesting(TimeSource source);
uint64_t TimeNanoseconds();
uint64_t TimeMicroseconds();

// Time() + elapsed modulo 2^32; a negative elapsed gives a time in the past.
uint32_t TimeAfter(int32_t elapsed);
// later - earlier modulo 2^32 read as signed: positive when later is after earlier.
int32_t TimeDiff(uint32_t later, uint32_t earlier);
bool TimeIsAfter(uint32_t earlier, uint32_t later);
bool TimeIsAtOrAfter(uint32_t earlier, uint32_t later);
// Plain unsigned test; an interval with earlier > later wraps through 0.
bool TimeIsWithin(uint32_t earlier, uint32_t middle, uint32_t later);

// Wall clock in UTC; a failed read gives the epoch and 0 microseconds.
void CurrentUtcTime(struct tm* time, int32_t* microseconds);

}  // namespace base

#endif  // BASE_TIMEUTILS_H_
