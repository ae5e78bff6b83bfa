#include "host/jobprocess.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <mutex>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <sys/mman.h>

#include "base/timeutils.h"

namespace host {
namespace {

// Every frame allocates and releases pixel buffers of megabytes. glibc hands
// each such block back to the system on release and maps a fresh one for the
// next frame, whose page faults cost more than the pixel work of a whole
// chain; kept in the process, the blocks are reused as they are.
//
// Even kept, each buffer's pages fault once when first written, 4 KB at a
// time: at 1280x720 the first two frames of a chain met about 10,000 faults,
// which on a virtual machine took 150-250 ms of CPU, more than ten frames of
// a face chain. So the heap is grown once by a block that holds a dozen such
// frames and marked for huge pages; the buffers carved from it later fault
// 2 MB at a time (about 450 faults in all). Every thread allocates from that
// one heap, so the worker's effect images and the face detector's work images
// come from the same block. Nothing is touched here: where the system has no
// huge pages to give, the pages fault as before.
constexpr size_t kFrameHeapBytes = size_t{60} << 20;
constexpr size_t kMmapThreshold = size_t{64} << 20;
static_assert(kFrameHeapBytes < kMmapThreshold, "the block must come from the heap, not a mapping");

volatile std::sig_atomic_t g_interrupted = 0;
extern "C" void OnInterrupt(int) { g_interrupted = 1; }

std::atomic<uint32_t> g_frame_clock_ms{1000};
uint32_t ReadFrameClock() { return g_frame_clock_ms.load(std::memory_order_relaxed); }

}  // namespace

void KeepFrameBuffersInProcess() {
#if defined(__GLIBC__)
  static std::once_flag once;
  std::call_once(once, [] {
    (void)mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMmapThreshold));
    (void)mallopt(M_TRIM_THRESHOLD, 256 << 20);
    (void)mallopt(M_ARENA_MAX, 1);
    void* block = std::malloc(kFrameHeapBytes);
    if (block == nullptr) return;
    constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t from = (start + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t to = (start + kFrameHeapBytes) & ~(kHugePage - 1);
    // Advice only: a kernel without huge pages refuses it and nothing changes.
    if (to > from) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    // Below the trim threshold, the released block stays in the heap.
    std::free(block);
  });
#endif
}

InterruptScope::InterruptScope() {
  g_interrupted = 0;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  installed_ = ::sigaction(SIGINT, &action, &previous_) == 0;
}

InterruptScope::~InterruptScope() {
  if (installed_) ::sigaction(SIGINT, &previous_, nullptr);
}

bool InterruptScope::interrupted() const { return g_interrupted != 0; }

WriteSignalScope::WriteSignalScope() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 2; ++i) installed_[i] = ::sigaction(kSignals[i], &action, &previous_[i]) == 0;
}

WriteSignalScope::~WriteSignalScope() {
  for (int i = 0; i < 2; ++i) {
    if (installed_[i]) ::sigaction(kSignals[i], &previous_[i], nullptr);
  }
}

FrameClockScope::FrameClockScope(bool on) : on_(on) {
  if (!on_) return;
  g_frame_clock_ms.store(1000, std::memory_order_relaxed);
  base::SetTimeSourceForTesting(&ReadFrameClock);
}

FrameClockScope::~FrameClockScope() {
  if (on_) base::SetTimeSourceForTesting(nullptr);
}

void FrameClockScope::Feed(int64_t index, int64_t frame_ms) {
  if (on_) {
    g_frame_clock_ms.store(static_cast<uint32_t>(1000 + static_cast<uint64_t>(frame_ms) * static_cast<uint64_t>(index)),
                           std::memory_order_relaxed);
  }
}

}  // namespace host
