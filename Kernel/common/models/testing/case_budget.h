// What one case of a stored-form sweep may cost: the counted global
// allocation pair. Included by ONE source file of a test binary, it replaces
// that binary's operator new and new[] (the face library allocates through
// them only) with a pair that counts, while a case is armed, its
// allocations, the bytes they ask for and the most bytes held at once above
// what was held when the case began. A request that would take a case past
// its caps throws std::bad_alloc, so that no case ever builds gigabytes or
// runs a walk whose every step allocates without end: the first request past
// a cap is remembered (what it asked, which cap) for the case's finding, and
// every later request of the case is refused too. Disarmed, it allocates as
// usual. The counts are of requests and bytes, never of the clock, so a case
// costs the same under the sanitizers and without them, on any machine.
//
// A walk that allocates nothing (a scan stepping scales that never end, a
// loop a stored count sets) passes no allocation cap, so a case also runs
// under a cap of CPU time: the process's profiling timer (ITIMER_PROF, CPU
// time of the process, not the clock, so a busy machine that leaves the case
// waiting does not spend it), armed when the case begins and stopped when it
// ends, two system calls a case. Past it, SIGPROF prints the case's name (set
// when it began) and ends the process with a failure: a case that does not
// end cannot be ended in place, and its name is what the shard's timeout
// would not say.
#ifndef KERNEL_COMMON_MODELS_TESTING_CASE_BUDGET_H_
#define KERNEL_COMMON_MODELS_TESTING_CASE_BUDGET_H_

#include <malloc.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace case_budget {

struct Caps {
  std::size_t heldBytes = SIZE_MAX;    // most bytes held at once above the case's start
  std::size_t allocations = SIZE_MAX;  // requests
  std::size_t askedBytes = SIZE_MAX;   // bytes asked in all
  double cpuSeconds = 0;               // CPU time of the process (0: none)
};

// What a case took.
struct Cost {
  std::size_t heldBytes = 0;
  std::size_t allocations = 0;
  std::size_t askedBytes = 0;
};

namespace internal {
inline bool g_armed = false;
inline Caps g_caps;
inline Cost g_cost;
// Bytes the case's own requests hold now: a block the case frees that was
// taken before it began counts for nothing (the count never falls below 0).
inline std::size_t g_held = 0;
inline char g_pastText[200] = "";
// Called at the first request past a cap, inside operator new (a test may
// print the stack there).
inline void (*g_onPast)() = nullptr;
inline bool g_pastSet = false;
// What SIGPROF prints when a case passes its CPU time: formed when the case
// begins, since a signal handler may only write.
inline char g_timeText[600] = "";

inline void pastTime(int) {
  const ssize_t written = write(STDERR_FILENO, g_timeText, strlen(g_timeText));
  static_cast<void>(written);
  _exit(1);
}

inline void armTime(double secondsA, const std::string& nameA) {
  if (!(secondsA > 0)) return;
  static const bool handled = [] {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = pastTime;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGPROF, &action, nullptr) == 0;
  }();
  if (!handled) return;
  snprintf(g_timeText, sizeof g_timeText, "\na case past its cap of %g s of CPU time: %s\n", secondsA, nameA.c_str());
  itimerval timer;
  memset(&timer, 0, sizeof timer);
  timer.it_value.tv_sec = static_cast<time_t>(secondsA);
  timer.it_value.tv_usec = static_cast<suseconds_t>((secondsA - static_cast<double>(timer.it_value.tv_sec)) * 1e6);
  if (timer.it_value.tv_sec == 0 && timer.it_value.tv_usec == 0) timer.it_value.tv_usec = 1;
  setitimer(ITIMER_PROF, &timer, nullptr);
}

inline void disarmTime(double secondsA) {
  if (!(secondsA > 0)) return;
  itimerval timer;
  memset(&timer, 0, sizeof timer);
  setitimer(ITIMER_PROF, &timer, nullptr);
}

inline void record(const char* capA, std::size_t sizeA) {
  if (g_pastSet) return;
  g_pastSet = true;
  // No allocation here: it runs inside operator new.
  snprintf(g_pastText, sizeof g_pastText, "a request of %zu bytes past its %s (%zu requests, %zu bytes asked, %zu held)",
           sizeA, capA, g_cost.allocations, g_cost.askedBytes, g_cost.heldBytes);
  if (g_onPast != nullptr) g_onPast();
}

inline bool admit(std::size_t sizeA) {
  if (!g_armed) return true;
  if (g_pastSet) return false;
  if (g_cost.allocations + 1 > g_caps.allocations) {
    record("cap of requests", sizeA);
    return false;
  }
  if (sizeA > g_caps.askedBytes - g_cost.askedBytes) {
    record("cap of bytes asked", sizeA);
    return false;
  }
  if (sizeA > g_caps.heldBytes || g_held > g_caps.heldBytes - sizeA) {
    record("cap of bytes held", sizeA);
    return false;
  }
  return true;
}

inline void taken(void* pA) {
  if (!g_armed) return;
  const std::size_t size = malloc_usable_size(pA);
  ++g_cost.allocations;
  g_cost.askedBytes += size;
  g_held += size;
  if (g_held > g_cost.heldBytes) g_cost.heldBytes = g_held;
}

inline void given(void* pA) {
  if (!g_armed || pA == nullptr) return;
  const std::size_t size = malloc_usable_size(pA);
  g_held -= std::min(g_held, size);
}
}  // namespace internal

// Arms the caps for one case until it goes out of scope; what it took and
// whether it passed a cap are read before then. Cases do not nest. nameA is
// what a case past its CPU time prints.
class Case {
 public:
  explicit Case(const Caps& capsA, const std::string& nameA = "") {
    internal::armTime(capsA.cpuSeconds, nameA);
    internal::g_caps = capsA;
    internal::g_cost = Cost();
    internal::g_held = 0;
    internal::g_pastSet = false;
    internal::g_pastText[0] = '\0';
    internal::g_armed = true;
  }
  ~Case() {
    internal::g_armed = false;
    internal::disarmTime(internal::g_caps.cpuSeconds);
  }
  Case(const Case&) = delete;
  Case& operator=(const Case&) = delete;

  Cost cost() const { return internal::g_cost; }
  bool past() const { return internal::g_pastSet; }
  // The first request past a cap, in words ("" when none was).
  std::string what() const {
    const bool armed = internal::g_armed;
    internal::g_armed = false;
    std::string text = internal::g_pastText;
    internal::g_armed = armed;
    return text;
  }
};

}  // namespace case_budget

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t sizeA) {
  if (!case_budget::internal::admit(sizeA)) throw std::bad_alloc();
  void* p = std::malloc(sizeA == 0 ? 1 : sizeA);
  if (p == nullptr) throw std::bad_alloc();
  case_budget::internal::taken(p);
  return p;
}
void* operator new[](std::size_t sizeA) { return operator new(sizeA); }
void* operator new(std::size_t sizeA, const std::nothrow_t&) noexcept {
  try {
    return operator new(sizeA);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t sizeA, const std::nothrow_t&) noexcept {
  try {
    return operator new(sizeA);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* pA) noexcept {
  case_budget::internal::given(pA);
  std::free(pA);
}
void operator delete(void* pA, std::size_t) noexcept { operator delete(pA); }
void operator delete[](void* pA) noexcept { operator delete(pA); }
void operator delete[](void* pA, std::size_t) noexcept { operator delete(pA); }
void operator delete(void* pA, const std::nothrow_t&) noexcept { operator delete(pA); }
void operator delete[](void* pA, const std::nothrow_t&) noexcept { operator delete(pA); }

#pragma GCC diagnostic pop

#endif  // KERNEL_COMMON_MODELS_TESTING_CASE_BUDGET_H_
