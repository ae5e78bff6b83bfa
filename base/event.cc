#include "base/event.h"

namespace base {

struct timespec EventDeadline(const struct timespec& now, int32_t timeout_ms) {
  // A negative limit counts as 0, as in Wait: its negative remainder gave a
  // deadline with negative nanoseconds, which no timed wait takes.
  if (timeout_ms < 0) timeout_ms = 0;
  struct timespec deadline;
  deadline.tv_sec = now.tv_sec + timeout_ms / 1000;
  long nsec = static_cast<long>(timeout_ms % 1000) * 1000000L + now.tv_nsec;
  if (nsec > 999999999L) {
    deadline.tv_sec += 1;
    nsec -= 1000000000L;
  }
  deadline.tv_nsec = nsec;
  return deadline;
}

Event::Event(bool manual_reset, bool initially_signalled)
    : manual_reset_(manual_reset), signalled_(initially_signalled) {
  pthread_mutex_init(&mutex_, nullptr);
  // Deadlines on the monotonic clock, so a change of the wall clock cannot
  // stretch or cut a wait.
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&condition_, &attr);
  pthread_condattr_destroy(&attr);
}

Event::~Event() {
  pthread_mutex_destroy(&mutex_);
  pthread_cond_destroy(&condition_);
}

void Event::Set() {
  pthread_mutex_lock(&mutex_);
  signalled_ = true;
  pthread_cond_broadcast(&condition_);
  pthread_mutex_unlock(&mutex_);
}

void Event::Reset() {
  pthread_mutex_lock(&mutex_);
  signalled_ = false;
  pthread_mutex_unlock(&mutex_);
}

bool Event::Wait(int32_t timeout_ms) {
  int error = 0;
  pthread_mutex_lock(&mutex_);
  if (timeout_ms == kWaitForever) {
    while (!signalled_ && error == 0)
      error = pthread_cond_wait(&condition_, &mutex_);
  } else {
    if (timeout_ms < 0) timeout_ms = 0;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    struct timespec deadline = EventDeadline(now, timeout_ms);
    while (!signalled_ && error == 0)
      error = pthread_cond_timedwait(&condition_, &mutex_, &deadline);
  }
  if (error == 0 && !manual_reset_) signalled_ = false;
  pthread_mutex_unlock(&mutex_);
  return error == 0;
}

}  // namespace base
