// VP8DspInit lives apart from the tables so that code which only needs the
// tables or the processor query does not pull in the lossy kernels.
#include "webp/dsp/dsp.h"

#include <mutex>

void VP8DspInit() {
  VP8InitDspTables();
  // Every call binds the slots for the processor query as it answers now, so
  // a query changed between frames takes effect at the next frame. The slots
  // are written only when that answer differs from the one they were bound
  // for: decoders on other threads read them without a lock, and rewriting
  // the same values every frame would race with those reads.
  static std::mutex mutex;
  static int bound_for_sse2 = -1;  // nothing bound yet
  const int sse2 = VP8HasSSE2() ? 1 : 0;
  std::lock_guard<std::mutex> lock(mutex);
  if (bound_for_sse2 == sse2) return;
  VP8DspInitPlain();
  if (sse2 != 0) VP8DspInitSSE2();
  bound_for_sse2 = sse2;
}
