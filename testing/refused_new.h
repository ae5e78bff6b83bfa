// Allocations that fail on request, for the tests of what code does when a
// buffer cannot be had. Included by ONE source file of a test binary, it
// replaces that binary's global operator new and new[]: while a
// RefusedAllocations lives, requests whose size lies in its range throw
// std::bad_alloc; otherwise they allocate as usual, which every other test
// of the binary sees.
#ifndef TESTING_REFUSED_NEW_H_
#define TESTING_REFUSED_NEW_H_

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace refused_new {

inline std::atomic<std::size_t> g_from{SIZE_MAX};
inline std::atomic<std::size_t> g_to{SIZE_MAX};

// Requests of fromA bytes or more, and below toA, fail while it lives.
class RefusedAllocations {
 public:
  explicit RefusedAllocations(std::size_t fromA, std::size_t toA = SIZE_MAX) {
    g_to.store(toA);
    g_from.store(fromA);
  }
  ~RefusedAllocations() {
    g_from.store(SIZE_MAX);
    g_to.store(SIZE_MAX);
  }
  RefusedAllocations(const RefusedAllocations&) = delete;
  RefusedAllocations& operator=(const RefusedAllocations&) = delete;
};

}  // namespace refused_new

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t sizeA) {
  if (sizeA >= refused_new::g_from.load(std::memory_order_relaxed) &&
      sizeA < refused_new::g_to.load(std::memory_order_relaxed)) {
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(sizeA == 0 ? 1 : sizeA)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t sizeA) { return operator new(sizeA); }
void operator delete(void* pA) noexcept { std::free(pA); }
void operator delete(void* pA, std::size_t) noexcept { std::free(pA); }
void operator delete[](void* pA) noexcept { std::free(pA); }
void operator delete[](void* pA, std::size_t) noexcept { std::free(pA); }

#pragma GCC diagnostic pop

#endif  // TESTING_REFUSED_NEW_H_
