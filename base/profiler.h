// Named timings reported to the log. A ProfilerEvent is started and stopped
// around each occurrence of a piece of work (nested starts count once) and
// keeps running statistics of the durations (Welford's method, no samples
// stored). The process-wide Profiler keeps events by name under a
// reader-writer lock; an event's address stays valid until Profiler::Clear
// removes it. One event must not be started or stopped by two threads at once.
#ifndef BASE_PROFILER_H_
#define BASE_PROFILER_H_

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

#include "base/criticalsection.h"
#include "base/event.h"

namespace base {

class ProfilerEvent {
 public:
  ProfilerEvent() = default;

  // The outermost start takes the start time.
  void Start();
  void Start(uint64_t start_time_ns);
  // The stop that brings the start count back to 0 records a duration (none
  // for a stop time before the start); a stop without a start records
  // nothing. The counts stay within int32: starts, stops or durations past
  // its ends are not counted.
  void Stop();
  void Stop(uint64_t stop_time_ns);

  // Seconds; 0 with fewer than two durations.
  double StandardDeviation() const;
  // "count=N total=T mean=T min=T max=T sd=S" in the stream's number format,
  // T in "s" from one second up and in "ms" below.
  std::ostream& Print(std::ostream& stream) const;
  static std::ostream& Print(std::ostream& stream, const ProfilerEvent& event);

  bool is_started() const { return start_count_ > 0; }
  int32_t start_count() const { return start_count_; }
  int32_t event_count() const { return event_count_; }
  double total() const { return total_; }
  double mean() const { return mean_; }
  double minimum() const { return minimum_; }
  double maximum() const { return maximum_; }

 private:
  uint64_t start_time_ns_ = 0;
  double total_ = 0;
  double mean_ = 0;
  double sum_sq_diff_ = 0;
  double minimum_ = 0;
  double maximum_ = 0;
  int32_t start_count_ = 0;
  int32_t event_count_ = 0;
};

std::ostream& operator<<(std::ostream& stream, const ProfilerEvent& event);

// Shared holds for readers, an exclusive hold for one writer. The writer is
// preferred: once it waits, new readers wait behind it. A reader must not ask
// for the exclusive hold; the exclusive holder may take shared holds.
class ReaderWriterLock {
 public:
  ReaderWriterLock();
  void LockShared();
  void ReleaseShared();
  void LockExclusive();
  void ReleaseExclusive();

  // Tests only: the next ReleaseShared, on whichever thread, calls hook(arg)
  // once its hold has gone, so a test can act at that point deterministically.
  void CallAfterNextReleaseForTest(void (*hook)(void*), void* arg);

 private:
  CriticalSection exclusive_lock_;
  CriticalSection shared_lock_;
  Event no_readers_;       // signalled exactly while reader_count_ is 0
  int32_t reader_count_;   // guarded by shared_lock_
  void (*release_hook_)(void*) = nullptr;  // guarded by shared_lock_
  void* release_hook_arg_ = nullptr;       // guarded by shared_lock_
};

class Profiler {
 public:
  static Profiler* Instance();

  void StartEvent(const std::string& name);
  // Nothing when no event has that name.
  void StopEvent(const std::string& name);
  ProfilerEvent* GetEvent(const std::string& name);
  // Removes every idle event; false when a running one was kept.
  bool Clear();
  // Logs the events whose names begin with prefix (all for an empty one).
  void ReportToLog(const char* file, int32_t line, int32_t severity,
                   const std::string& prefix);
  void ReportAllToLog(const char* file, int32_t line, int32_t severity);

  ReaderWriterLock* lock_for_test() { return &events_lock_; }

 private:
  Profiler() = default;

  std::map<std::string, ProfilerEvent> events_;  // guarded by events_lock_
  ReaderWriterLock events_lock_;
};

}  // namespace base

#endif  // BASE_PROFILER_H_
