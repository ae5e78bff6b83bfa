#include "Kernel/common/src/LearnedFeature/windowlanes.h"

#include <atomic>

namespace vlf_internal {

namespace {

std::atomic<bool> restrictedE{false};

}  // namespace

bool windowLanes() { return rowStageHasAvx2() && !restrictedE.load(std::memory_order_relaxed); }

void restrictWindowLanes(bool offA) { restrictedE.store(offA, std::memory_order_relaxed); }

}  // namespace vlf_internal
