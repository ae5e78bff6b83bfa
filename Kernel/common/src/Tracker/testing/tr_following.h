// The following standard tracker of the allocation test and the benchmark:
// real model flow and rigid filter, a stub detector that finds the graph
// once, intervals so long that nothing is ever due again. And the counted
// global allocation pair: include this header in one source file of a
// binary only, it replaces that binary's operator new and delete.
#ifndef KERNEL_COMMON_SRC_TRACKER_TESTING_TR_FOLLOWING_H_
#define KERNEL_COMMON_SRC_TRACKER_TESTING_TR_FOLLOWING_H_

#include <atomic>
#include <cstdlib>
#include <new>

#include "Kernel/common/src/Tracker/stdtracker.h"
#include "Kernel/common/src/Tracker/testing/tr_sequence.h"
#include "Kernel/common/src/Tracker/testing/tr_stub_detector.h"

namespace vtr_test {

// Calls of the global operator new so far.
inline std::atomic<long> g_allocations{0};

// The tracker set up to follow graphA: its detector (owned by the tracker)
// answers the first scan only.
inline StubDetector& setUpFollowing(vtr_StdTracker& trackerA, const egp_SpatialGraph& graphA) {
  StubDetector* detector = new StubDetector;
  detector->graph = graphA;
  trackerA.detectorE.ptr().adopt(detector);
  trackerA.flowE.assign(modelFlow());
  trackerA.filterE.assign(modelRigidFilter());
  trackerA.detectionIntervalE = vtr_Range(1e9f, 1e9f);
  trackerA.revisionIntervalE = vtr_Range(1e9f, 1e9f);
  trackerA.graphSimThrE = vtr_Range(0.5f, 0.8f);
  detector->queueScan({StubDetector::info(0.9f)});
  return *detector;
}

}  // namespace vtr_test

// The replaced global allocation pair counts, then goes to malloc and free;
// GCC takes the inlined pair for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t sizeA) {
  vtr_test::g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(sizeA == 0 ? 1 : sizeA)) return p;
  throw std::bad_alloc();
}
void operator delete(void* pA) noexcept { std::free(pA); }
void operator delete(void* pA, std::size_t) noexcept { std::free(pA); }

#endif  // KERNEL_COMMON_SRC_TRACKER_TESTING_TR_FOLLOWING_H_
