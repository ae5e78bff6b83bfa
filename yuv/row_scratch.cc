/*
 * Takes each scratch block from malloc or a replaceable process-wide hook.
 */
#include "yuv/row_scratch.h"

#include <atomic>
#include <cstdlib>

namespace yuv {

namespace {

std::atomic<ScratchAllocator> g_allocator{nullptr};

}  // namespace

AlignedScratch::AlignedScratch(size_t bytes) {
  ScratchAllocator allocator = g_allocator.load(std::memory_order_relaxed);
  block_ = allocator ? allocator(bytes + 63) : std::malloc(bytes + 63);
  if (block_) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(block_);
    // With start & 63 at 16 this skips 48 bytes; at 0 the outer mask turns 64 into 0.
    aligned_ = static_cast<uint8_t*>(block_) + ((64 - (start & 63)) & 63);
  }
}

// Whatever a replacement allocator returns must be memory std::free accepts.
AlignedScratch::~AlignedScratch() { std::free(block_); }

void SetScratchAllocatorForTesting(ScratchAllocator allocator) {
  g_allocator.store(allocator, std::memory_order_relaxed);
}

}  // namespace yuv
