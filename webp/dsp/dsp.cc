// Processor query, lookup tables and the storage of the lossy kernel slots.
#include "webp/dsp/dsp.h"

#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

int VP8X86CPUInfo(VP8CPUFeature feature) {
#if defined(__x86_64__) || defined(__i386__)
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  // __get_cpuid returns 0 when the processor doesn't offer leaf 1, and the query then answers 0
  // for whatever feature was asked.
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return 0;
  constexpr unsigned int kEdxSSE2 = 1u << 26;
  constexpr unsigned int kEcxSSE3 = 1u << 0;
  if (feature == kSSE2) return (edx & kEdxSSE2) ? 1 : 0;
  if (feature == kSSE3) return (ecx & kEcxSSE3) ? 1 : 0;
  return 0;
#else
  (void)feature;
  return 0;
#endif
}

VP8CPUInfo VP8GetCPUInfo = VP8X86CPUInfo;

// The null test has to come first: && stops there, so an unbound query is never called and simply
// counts as no SSE2.
bool VP8HasSSE2() { return VP8GetCPUInfo != nullptr && VP8GetCPUInfo(kSSE2) != 0; }

// Each array holds zeros until VP8InitDspTables has run, so a lookup before that yields 0 rather
// than a clamped value.
uint8_t VP8kabs0[511];
uint8_t VP8kabs1[511];
int8_t VP8ksclip1[2041];
int8_t VP8ksclip2[225];
uint8_t VP8kclip1[766];

// The once flag stands for a "tables complete" word: a thread that returns
// from here sees the five tables whole, whichever thread built them.
void VP8InitDspTables() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int i = -255; i <= 255; ++i) {
      const int a = i < 0 ? -i : i;
      VP8kabs0[VP8kabs0Bias + i] = static_cast<uint8_t>(a);
      // Halving the magnitude instead of the signed value keeps both ends equal: -255 and 255 both
      // store 127.
      VP8kabs1[VP8kabs1Bias + i] = static_cast<uint8_t>(a >> 1);
    }
    // The bias puts -1020 at index 0 and 1020 at index 2040, which fills the 2041 entries exactly.
    for (int i = -1020; i <= 1020; ++i) {
      VP8ksclip1[VP8ksclip1Bias + i] = static_cast<int8_t>(i < -128 ? -128 : i > 127 ? 127 : i);
    }
    for (int i = -112; i <= 112; ++i) {
      VP8ksclip2[VP8ksclip2Bias + i] = static_cast<int8_t>(i < -16 ? -16 : i > 15 ? 15 : i);
    }
    // This range is lopsided, with 255 entries below zero and 510 above, so index 0 stands for
    // -255 and index 765 for 510.
    for (int i = -255; i <= 510; ++i) {
      VP8kclip1[VP8kclip1Bias + i] = static_cast<uint8_t>(i < 0 ? 0 : i > 255 ? 255 : i);
    }
  });
}

// The slots stay null until VP8DspInit binds them, so calling through one earlier is a call
// through a null pointer.
VP8DecIdct2 VP8Transform = nullptr;
VP8DecIdct VP8TransformUV = nullptr;
VP8DecIdct VP8TransformDC = nullptr;
VP8DecIdct VP8TransformDCUV = nullptr;
VP8SimpleFilterFunc VP8SimpleVFilter16 = nullptr;
VP8SimpleFilterFunc VP8SimpleHFilter16 = nullptr;
VP8SimpleFilterFunc VP8SimpleVFilter16i = nullptr;
VP8SimpleFilterFunc VP8SimpleHFilter16i = nullptr;
VP8LumaFilterFunc VP8VFilter16 = nullptr;
VP8LumaFilterFunc VP8HFilter16 = nullptr;
VP8LumaFilterFunc VP8VFilter16i = nullptr;
VP8LumaFilterFunc VP8HFilter16i = nullptr;
VP8ChromaFilterFunc VP8VFilter8 = nullptr;
VP8ChromaFilterFunc VP8HFilter8 = nullptr;
VP8ChromaFilterFunc VP8VFilter8i = nullptr;
VP8ChromaFilterFunc VP8HFilter8i = nullptr;
