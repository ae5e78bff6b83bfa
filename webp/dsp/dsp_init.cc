// VP8DspInit lives apart from the tables so that code which only needs the
// tables or the processor query does not pull in the lossy kernels.
#include "webp/dsp/dsp.h"

#include <mutex>

void VP8DspInit() {
  static std::once_flag once;
  std::call_once(once, [] {
    VP8InitDspTables();
    VP8DspInitPlain();
    if (VP8HasSSE2()) VP8DspInitSSE2();
  });
}
