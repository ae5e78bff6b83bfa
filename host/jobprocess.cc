#include "host/jobprocess.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <mutex>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <sys/mman.h>
#include <unistd.h>

#include "base/timeutils.h"
#include "host/outputfile.h"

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

// Set and read by the signal handler, on whichever thread the signal finds.
std::atomic<int> g_soft_interrupt{0};  // an InterruptScope lives
std::atomic<int> g_interrupted{0};     // the first Ctrl-C came inside it
std::atomic<int> g_script{0};          // the scope is a script session's
std::atomic<int> g_summary{0};         // the job's summary went out
std::atomic<int> g_keep_until_exit{0}; // JobSignalScope::KeepUntilExit
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

// What the user finds after a signal, in one line; write() alone, as the
// handler may call nothing else.
const char kSignalLine[] =
    "media_effects_host run: stopped by a signal: the job's unfinished files were removed; every file at an "
    "output path was kept as it was\n";
const char kPutInPlaceLine[] =
    "media_effects_host run: stopped by a signal once the job's files were put in place: every output holds what "
    "the job wrote\n";

const char kSummaryLine[] =
    "media_effects_host run: stopped by a signal before the files were put in place: the summary above was not "
    "carried out; the job's unfinished files were removed and every file at an output path was kept as it was\n";

const char kScriptSignalLine[] =
    "media_effects_host script: stopped by a signal: the unfinished files of its open sinks were removed; the "
    "files they replace were kept as they were\n";
// A session whose sinks closed (unregister, @quit) put their files in place
// before the signal acted: a signal held while they were put in place says
// so, not that they were kept.
const char kScriptPlacedLine[] =
    "media_effects_host script: stopped by a signal once the files of the sinks that closed were put in place; "
    "the unfinished files of any sink still open were removed, and the files they replace kept as they were\n";

void EndOnSignal(int signal, bool placed) {
  RemovePartialFiles();
  if (g_script.load() != 0 && placed) {
    (void)!::write(STDERR_FILENO, kScriptPlacedLine, sizeof(kScriptPlacedLine) - 1);
  } else if (g_script.load() != 0) {
    (void)!::write(STDERR_FILENO, kScriptSignalLine, sizeof(kScriptSignalLine) - 1);
  } else if (placed) {
    (void)!::write(STDERR_FILENO, kPutInPlaceLine, sizeof(kPutInPlaceLine) - 1);
  } else if (g_summary.load() != 0) {
    (void)!::write(STDERR_FILENO, kSummaryLine, sizeof(kSummaryLine) - 1);
  } else {
    (void)!::write(STDERR_FILENO, kSignalLine, sizeof(kSignalLine) - 1);
  }
  _exit(128 + signal);
}

extern "C" void OnJobSignal(int signal) {
  if (signal == SIGINT && g_soft_interrupt.load() != 0 && g_interrupted.exchange(1) == 0) return;
  // Whichever thread the signal finds: held while files are put in place.
  bool placed = false;
  if (HoldSignalForPutInPlace(signal, &placed)) return;
  EndOnSignal(signal, placed);
}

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

// Calls the signal cuts short go on.
JobSignalScope::JobSignalScope(bool script) {
  if (g_keep_until_exit.load() != 0) {
    // Never put back: a scope held in a static went back to the
    // defaults as the statics were destroyed after main returned, and a
    // signal right after the last rename then ended the program by its
    // default action, with no line.
    KeepSignalAction(EndingSignals(), OnJobSignal, SA_RESTART);
  } else {
    actions_.emplace(EndingSignals(), OnJobSignal, SA_RESTART);
  }
  g_script.store(script ? 1 : 0);
  g_summary.store(0);
  // A new job has put nothing in place yet.
  SetHeldSignalAction(EndOnSignal);
}

void JobSignalScope::NoteSummary() { g_summary.store(1); }

void JobSignalScope::KeepUntilExit() { g_keep_until_exit.store(1); }

InterruptScope::InterruptScope() {
  g_interrupted.store(0);
  g_soft_interrupt.store(1);
}

InterruptScope::~InterruptScope() { g_soft_interrupt.store(0); }

bool InterruptScope::interrupted() const { return g_interrupted.load() != 0; }

WriteSignalScope::WriteSignalScope() : SignalActionScope(WriteSignals(), SIG_IGN, 0) {}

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
