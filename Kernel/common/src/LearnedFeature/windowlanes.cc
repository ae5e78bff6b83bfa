#include "Kernel/common/src/LearnedFeature/windowlanes.h"

#include <algorithm>
#include <atomic>

namespace vlf_internal {

namespace {

std::atomic<LaneKernels> mostE{LaneKernels::kAvx512};

LaneKernels laneKernelsHere() {
  if (!rowStageHasAvx2()) return LaneKernels::kNone;
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl")) return LaneKernels::kAvx512;
#endif
  return LaneKernels::kAvx2;
}

}  // namespace

LaneKernels laneKernels() {
  static const LaneKernels here = laneKernelsHere();
  return std::min(here, mostE.load(std::memory_order_relaxed));
}

void restrictLaneKernels(LaneKernels mostA) { mostE.store(mostA, std::memory_order_relaxed); }

}  // namespace vlf_internal
