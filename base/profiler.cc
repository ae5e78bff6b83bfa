#include "base/profiler.h"

#include <cmath>
#include <cstdint>

#include "base/logging.h"
#include "base/timeutils.h"

namespace base {

namespace {

// Seconds from one second up, milliseconds below.
void PrintTime(std::ostream& stream, double seconds) {
  if (seconds >= 1.0) {
    stream << seconds << "s";
  } else {
    stream << seconds * 1000.0 << "ms";
  }
}

}  // namespace

void ProfilerEvent::Start() { Start(TimeNanoseconds()); }

void ProfilerEvent::Start(uint64_t start_time_ns) {
  if (start_count_ == 0) start_time_ns_ = start_time_ns;
  // Counted on, the 2^31st pending start overflowed the count.
  if (start_count_ < INT32_MAX) ++start_count_;
}

void ProfilerEvent::Stop() { Stop(TimeNanoseconds()); }

void ProfilerEvent::Stop(uint64_t stop_time_ns) {
  // As for starts: stops without starts go no lower than the count holds.
  if (start_count_ > INT32_MIN) --start_count_;
  // Past 2^31 - 1 durations the count would overflow: the statistics stay
  // those of the durations it holds.
  if (start_count_ != 0 || event_count_ == INT32_MAX) return;
  // A stop time before the start is no time at all: as an unsigned
  // difference it was recorded as some 584 years.
  const uint64_t ns =
      stop_time_ns >= start_time_ns_ ? stop_time_ns - start_time_ns_ : 0;
  const double elapsed = static_cast<double>(ns) * 1e-9;
  total_ += elapsed;
  if (event_count_ == 0) {
    minimum_ = maximum_ = elapsed;
  } else {
    if (elapsed < minimum_) minimum_ = elapsed;
    if (elapsed > maximum_) maximum_ = elapsed;
  }
  ++event_count_;
  const double delta = elapsed - mean_;
  mean_ += delta / event_count_;
  sum_sq_diff_ += delta * (elapsed - mean_);
}

double ProfilerEvent::StandardDeviation() const {
  if (event_count_ <= 1) return 0.0;
  return std::sqrt(sum_sq_diff_ / (event_count_ - 1));
}

std::ostream& ProfilerEvent::Print(std::ostream& stream) const {
  stream << "count=" << event_count_ << " total=";
  PrintTime(stream, total_);
  stream << " mean=";
  PrintTime(stream, mean_);
  stream << " min=";
  PrintTime(stream, minimum_);
  stream << " max=";
  PrintTime(stream, maximum_);
  stream << " sd=" << StandardDeviation();
  return stream;
}

std::ostream& ProfilerEvent::Print(std::ostream& stream,
                                   const ProfilerEvent& event) {
  return event.Print(stream);
}

std::ostream& operator<<(std::ostream& stream, const ProfilerEvent& event) {
  return event.Print(stream);
}

ReaderWriterLock::ReaderWriterLock()
    : no_readers_(true, true), reader_count_(0) {}

void ReaderWriterLock::LockShared() {
  CritScope exclusive(&exclusive_lock_);
  CritScope shared(&shared_lock_);
  if (++reader_count_ == 1) no_readers_.Reset();
}

void ReaderWriterLock::ReleaseShared() {
  void (*hook)(void*) = nullptr;
  void* arg = nullptr;
  {
    CritScope shared(&shared_lock_);
    if (--reader_count_ == 0) no_readers_.Set();
    hook = release_hook_;
    arg = release_hook_arg_;
    release_hook_ = nullptr;
  }
  if (hook != nullptr) hook(arg);
}

void ReaderWriterLock::LockExclusive() {
  exclusive_lock_.Acquire();
  no_readers_.Wait(kWaitForever);
}

void ReaderWriterLock::ReleaseExclusive() { exclusive_lock_.Release(); }

void ReaderWriterLock::CallAfterNextReleaseForTest(void (*hook)(void*), void* arg) {
  CritScope shared(&shared_lock_);
  release_hook_ = hook;
  release_hook_arg_ = arg;
}

Profiler* Profiler::Instance() {
  static Profiler* profiler = new Profiler;
  return profiler;
}

void Profiler::StartEvent(const std::string& name) {
  // The event is started while a hold is kept: started after the hold ends,
  // a Clear on another thread could remove the idle event between the
  // look-up and the start, which would then write to a freed event.
  events_lock_.LockShared();
  auto it = events_.find(name);
  if (it != events_.end()) {
    it->second.Start();
    events_lock_.ReleaseShared();
    return;
  }
  events_lock_.ReleaseShared();
  events_lock_.LockExclusive();
  // Another thread may have inserted the name meanwhile; its event stays.
  events_.try_emplace(name).first->second.Start();
  events_lock_.ReleaseExclusive();
}

void Profiler::StopEvent(const std::string& name) {
  // Read before any lock, so waiting for the lock is not counted.
  const uint64_t stop = TimeNanoseconds();
  events_lock_.LockShared();
  auto it = events_.find(name);
  if (it != events_.end()) it->second.Stop(stop);
  events_lock_.ReleaseShared();
}

ProfilerEvent* Profiler::GetEvent(const std::string& name) {
  events_lock_.LockShared();
  auto it = events_.find(name);
  ProfilerEvent* event = it != events_.end() ? &it->second : nullptr;
  events_lock_.ReleaseShared();
  return event;
}

bool Profiler::Clear() {
  events_lock_.LockExclusive();
  bool all_removed = true;
  for (auto it = events_.begin(); it != events_.end();) {
    if (it->second.start_count() <= 0) {
      it = events_.erase(it);
    } else {
      all_removed = false;
      ++it;
    }
  }
  events_lock_.ReleaseExclusive();
  return all_removed;
}

void Profiler::ReportToLog(const char* file, int32_t line, int32_t severity,
                           const std::string& prefix) {
  if (!LogMessage::Loggable(severity)) return;
  events_lock_.LockShared();
  {
    LogMessage header(file, line, severity);
    header.stream() << "=== Profile report ";
    if (!prefix.empty()) header.stream() << "(prefix: '" << prefix << "') ";
    header.stream() << "===";
  }
  for (const auto& [name, event] : events_) {
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    LogMessage(file, line, severity).stream() << name << " " << event;
  }
  LogMessage(file, line, severity).stream() << "=== End profile report ===";
  events_lock_.ReleaseShared();
}

void Profiler::ReportAllToLog(const char* file, int32_t line,
                              int32_t severity) {
  ReportToLog(file, line, severity, std::string());
}

}  // namespace base
