// A flag that threads wait on, with an optional limit in milliseconds.
// Set, Reset and Wait may be called from any thread. A manual-reset event stays
// signalled until Reset; an auto-reset event is cleared by the one waiter that
// succeeds. A timed-out Wait returns false and leaves the flag as it was.
#ifndef BASE_EVENT_H_
#define BASE_EVENT_H_

#include <pthread.h>
#include <time.h>

#include <cstdint>

namespace base {

// As a wait time: no limit.
constexpr int32_t kWaitForever = -1;

class Event {
 public:
  Event(bool manual_reset, bool initially_signalled);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  // kWaitForever waits without limit; any other negative limit counts as 0.
  bool Wait(int32_t timeout_ms);

 private:
  bool manual_reset_;
  bool signalled_;  // guarded by mutex_
  pthread_mutex_t mutex_;
  pthread_cond_t condition_;
};

// The absolute deadline timeout_ms after now (a negative limit counts as 0),
// with the nanoseconds carried into the seconds. Exposed for tests.
struct timespec EventDeadline(const struct timespec& now, int32_t timeout_ms);

}  // namespace base

#endif  // BASE_EVENT_H_
