// The plain and SSE2 kernels of lossy (VP8) reconstruction: inverse transforms,
// intra predictors and loop filters. The dispatch of the lossy decoder binds
// the slots to these (VP8DspInitPlain, then VP8DspInitSSE2 when the processor
// has SSE2); the intra predictor tables and VP8TransformWHT of dsp.h are
// defined with them. Kernels keep no state and touch only the pixels and coefficients they
// are given; the table-driven ones need VP8DspInit to have built the tables.
#ifndef WEBP_DSP_DEC_KERNELS_H_
#define WEBP_DSP_DEC_KERNELS_H_

#include <cstdint>

#include "webp/dsp/dsp.h"

// Stride of the reconstruction work buffer.
constexpr int BPS = 32;

// Inverse transforms (plain forms).
void TransformOne(const int16_t* in, uint8_t* dst);
void TransformTwo(const int16_t* in, uint8_t* dst, int do_two);
void TransformUV(const int16_t* in, uint8_t* dst);
void TransformDC(const int16_t* in, uint8_t* dst);
void TransformDCUV(const int16_t* in, uint8_t* dst);
void TransformWHT(const int16_t* in, int16_t* out);

// Loop filters (plain forms).
void SimpleVFilter16(uint8_t* p, int stride, int thresh);
void SimpleHFilter16(uint8_t* p, int stride, int thresh);
void SimpleVFilter16i(uint8_t* p, int stride, int thresh);
void SimpleHFilter16i(uint8_t* p, int stride, int thresh);
void VFilter16(uint8_t* p, int stride, int thresh, int ithresh, int hev_thresh);
void HFilter16(uint8_t* p, int stride, int thresh, int ithresh, int hev_thresh);
void VFilter16i(uint8_t* p, int stride, int thresh, int ithresh,
                int hev_thresh);
void HFilter16i(uint8_t* p, int stride, int thresh, int ithresh,
                int hev_thresh);
void VFilter8(uint8_t* u, uint8_t* v, int stride, int thresh, int ithresh,
              int hev_thresh);
void HFilter8(uint8_t* u, uint8_t* v, int stride, int thresh, int ithresh,
              int hev_thresh);
void VFilter8i(uint8_t* u, uint8_t* v, int stride, int thresh, int ithresh,
               int hev_thresh);
void HFilter8i(uint8_t* u, uint8_t* v, int stride, int thresh, int ithresh,
               int hev_thresh);

// SSE2 forms (dec_sse2.cc, compiled with -msse2).
void TransformSSE2(const int16_t* in, uint8_t* dst, int do_two);
void SimpleVFilter16SSE2(uint8_t* p, int stride, int thresh);
void SimpleHFilter16SSE2(uint8_t* p, int stride, int thresh);
void SimpleVFilter16iSSE2(uint8_t* p, int stride, int thresh);
void SimpleHFilter16iSSE2(uint8_t* p, int stride, int thresh);
void VFilter16SSE2(uint8_t* p, int stride, int thresh, int ithresh,
                   int hev_thresh);
void HFilter16SSE2(uint8_t* p, int stride, int thresh, int ithresh,
                   int hev_thresh);
void VFilter16iSSE2(uint8_t* p, int stride, int thresh, int ithresh,
                    int hev_thresh);
void HFilter16iSSE2(uint8_t* p, int stride, int thresh, int ithresh,
                    int hev_thresh);
void VFilter8SSE2(uint8_t* u, uint8_t* v, int stride, int thresh, int ithresh,
                  int hev_thresh);
void HFilter8SSE2(uint8_t* u, uint8_t* v, int stride, int thresh, int ithresh,
                  int hev_thresh);
void VFilter8iSSE2(uint8_t* u, uint8_t* v, int stride, int thresh, int ithresh,
                   int hev_thresh);
void HFilter8iSSE2(uint8_t* u, uint8_t* v, int stride, int thresh, int ithresh,
                   int hev_thresh);

#endif  // WEBP_DSP_DEC_KERNELS_H_
