// Scratch rows for functions that chain two row kernels: one heap block per
// call, its usable start on a 64-byte boundary so that aligned kernels can
// run on it whatever the caller's alignment. A block that cannot be obtained
// leaves ok() false; callers then return -1 before writing anything.
#ifndef YUV_ROW_SCRATCH_H_
#define YUV_ROW_SCRATCH_H_

#include <cstddef>
#include <cstdint>

namespace yuv {

class AlignedScratch {
 public:
  // Requests bytes + 63 from the heap.
  explicit AlignedScratch(size_t bytes);
  ~AlignedScratch();
  AlignedScratch(const AlignedScratch&) = delete;
  AlignedScratch& operator=(const AlignedScratch&) = delete;

  bool ok() const { return aligned_ != nullptr; }
  uint8_t* get() const { return aligned_; }

 private:
  void* block_ = nullptr;
  uint8_t* aligned_ = nullptr;
};

// Tests replace the heap request to exercise the failure path; nullptr
// restores malloc. Not for concurrent use with conversions in flight.
using ScratchAllocator = void* (*)(size_t);
void SetScratchAllocatorForTesting(ScratchAllocator allocator);

}  // namespace yuv

#endif  // YUV_ROW_SCRATCH_H_
