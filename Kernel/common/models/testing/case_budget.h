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
#ifndef KERNEL_COMMON_MODELS_TESTING_CASE_BUDGET_H_
#define KERNEL_COMMON_MODELS_TESTING_CASE_BUDGET_H_

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace case_budget {

struct Caps {
  std::size_t heldBytes = SIZE_MAX;    // most bytes held at once above the case's start
  std::size_t allocations = SIZE_MAX;  // requests
  std::size_t askedBytes = SIZE_MAX;   // bytes asked in all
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
// whether it passed a cap are read before then. Cases do not nest.
class Case {
 public:
  explicit Case(const Caps& capsA) {
    internal::g_caps = capsA;
    internal::g_cost = Cost();
    internal::g_held = 0;
    internal::g_pastSet = false;
    internal::g_pastText[0] = '\0';
    internal::g_armed = true;
  }
  ~Case() { internal::g_armed = false; }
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
