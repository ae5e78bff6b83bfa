// Processor query, lookup tables and kernel slots of the WebP decoder.
//
// VP8DspInit fills the five lookup tables once per process and binds the lossy
// kernel slots for what VP8GetCPUInfo answers at that call (it writes them only
// when that answer changed, so concurrent decoders read them race-free);
// callers run it before the first macroblock of a frame and may call it any
// number of times. The plain lossy kernels are bound by VP8DspInitPlain and
// their SSE2 twins by VP8DspInitSSE2; both are defined beside those kernels,
// not here. VP8GetCPUInfo may be pointed elsewhere (or at null, which keeps
// every plain form) between frames, never while another thread decodes.
#ifndef WEBP_DSP_DSP_H_
#define WEBP_DSP_DSP_H_

#include <cstdint>

// ---------------------------------------------------------------------------
// Processor query.

enum VP8CPUFeature : int32_t {
  kSSE2 = 0,
  kSSE3 = 1,
};
using VP8CPUInfo = int (*)(VP8CPUFeature feature);

// Bound to VP8X86CPUInfo at build time; null keeps every plain kernel.
extern VP8CPUInfo VP8GetCPUInfo;
// CPUID leaf 1: EDX bit 26 for kSSE2, ECX bit 0 for kSSE3; 0 otherwise.
int VP8X86CPUInfo(VP8CPUFeature feature);

// True when VP8GetCPUInfo is bound and reports SSE2.
bool VP8HasSSE2();

// ---------------------------------------------------------------------------
// Lookup tables. Each is addressed by a signed value plus its bias; keep a
// pointer to the bias entry and index it with the signed value.

constexpr int VP8kabs0Bias = 255;      // i in -255..255: abs(i)
constexpr int VP8kabs1Bias = 255;      // i in -255..255: abs(i) >> 1
constexpr int VP8ksclip1Bias = 1020;   // i in -1020..1020: clamp(i, -128, 127)
constexpr int VP8ksclip2Bias = 112;    // i in -112..112: clamp(i, -16, 15)
constexpr int VP8kclip1Bias = 255;     // i in -255..510: clamp(i, 0, 255)

extern uint8_t VP8kabs0[511];
extern uint8_t VP8kabs1[511];
extern int8_t VP8ksclip1[2041];
extern int8_t VP8ksclip2[225];
extern uint8_t VP8kclip1[766];

// Builds the five tables once per process; later calls return at once.
void VP8InitDspTables();

// ---------------------------------------------------------------------------
// Lossy kernel slots (coefficients int16, pixels uint8, strides in bytes).

using VP8DecIdct2 = void (*)(const int16_t* coeffs, uint8_t* dst, int do_two);
using VP8DecIdct = void (*)(const int16_t* coeffs, uint8_t* dst);
using VP8WHT = void (*)(const int16_t* in, int16_t* out);
using VP8SimpleFilterFunc = void (*)(uint8_t* p, int stride, int thresh);
using VP8LumaFilterFunc = void (*)(uint8_t* luma, int stride, int thresh, int ithresh,
                                   int hev_thresh);
using VP8ChromaFilterFunc = void (*)(uint8_t* u, uint8_t* v, int stride, int thresh,
                                     int ithresh, int hev_thresh);
using VP8PredFunc = void (*)(uint8_t* dst);

extern VP8DecIdct2 VP8Transform;       // 16 coefficients, or 32 with do_two
extern VP8DecIdct VP8TransformUV;      // 64 coefficients
extern VP8DecIdct VP8TransformDC;      // 16 coefficients
extern VP8DecIdct VP8TransformDCUV;    // 64 coefficients
extern VP8SimpleFilterFunc VP8SimpleVFilter16;
extern VP8SimpleFilterFunc VP8SimpleHFilter16;
extern VP8SimpleFilterFunc VP8SimpleVFilter16i;
extern VP8SimpleFilterFunc VP8SimpleHFilter16i;
extern VP8LumaFilterFunc VP8VFilter16;
extern VP8LumaFilterFunc VP8HFilter16;
extern VP8LumaFilterFunc VP8VFilter16i;
extern VP8LumaFilterFunc VP8HFilter16i;
extern VP8ChromaFilterFunc VP8VFilter8;
extern VP8ChromaFilterFunc VP8HFilter8;
extern VP8ChromaFilterFunc VP8VFilter8i;
extern VP8ChromaFilterFunc VP8HFilter8i;

// Bound at build time, beside the lossy kernels; no processor-dependent form.
extern VP8WHT VP8TransformWHT;
extern const VP8PredFunc VP8PredLuma4[];
extern const VP8PredFunc VP8PredLuma16[];
extern const VP8PredFunc VP8PredChroma8[];

// Tables, then the 16 slots in their plain forms, then (with SSE2) the SSE2
// replacements. Every call with the same processor answer leaves the same state.
void VP8DspInit();
// Defined beside the lossy kernels; called only by VP8DspInit.
void VP8DspInitPlain();  // binds all 16 slots to their plain forms
// Rebinds VP8Transform and the 12 loop-filter slots; VP8TransformUV,
// VP8TransformDC and VP8TransformDCUV keep their plain forms (the chroma
// transform reaches the SSE2 pair transform through VP8Transform).
void VP8DspInitSSE2();

#endif  // WEBP_DSP_DSP_H_
