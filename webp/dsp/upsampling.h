// Fancy upsampling: chroma interpolated bilinearly (weights 9, 3, 3, 1) while
// a pair of output rows is converted to a packed colourspace. Plain forms for
// every colourspace and SSE2 forms for RGB, RGBA, BGR and BGRA giving the same
// bytes. The table is filled under std::call_once, so concurrent decodes see
// complete entries; the entries never change once filled.
#ifndef WEBP_DSP_UPSAMPLING_H_
#define WEBP_DSP_UPSAMPLING_H_

#include <cstdint>

// top_y or bottom_y may be null: that output row is left untouched. The
// chroma rows hold (len + 1) / 2 samples; len is at least 1.
using WebPUpsampleLinePairFunc = void (*)(const uint8_t* top_y, const uint8_t* bottom_y,
                                          const uint8_t* top_u, const uint8_t* top_v,
                                          const uint8_t* cur_u, const uint8_t* cur_v,
                                          uint8_t* top_dst, uint8_t* bottom_dst, int len);

// Indexed by colourspace 0..10; empty until initialised.
extern WebPUpsampleLinePairFunc WebPFancyUpsamplers[11];

// Entries 0..6, with the SSE2 forms of 0..3 when the processor has SSE2.
void WebPInitFancyUpsamplers();
// Binds the premultiplication hooks and fills entries 7..10 (SSE2 forms of 7
// and 8 when available).
void WebPInitPremultipliedOutput();
// The BGRA (alpha_last non-zero) or ARGB upsampler, with the tables ready.
WebPUpsampleLinePairFunc WebPGetRowPairUpsampler(int alpha_last);

#define WEBP_UPSAMPLE_DECL(NAME)                                                               \
  void NAME(const uint8_t* top_y, const uint8_t* bottom_y, const uint8_t* top_u,               \
            const uint8_t* top_v, const uint8_t* cur_u, const uint8_t* cur_v, uint8_t* top_dst, \
            uint8_t* bottom_dst, int len)
WEBP_UPSAMPLE_DECL(WebPFancyUpsampleRGB);
WEBP_UPSAMPLE_DECL(WebPFancyUpsampleRGBA);
WEBP_UPSAMPLE_DECL(WebPFancyUpsampleBGR);
WEBP_UPSAMPLE_DECL(WebPFancyUpsampleBGRA);
WEBP_UPSAMPLE_DECL(WebPFancyUpsampleARGB);
WEBP_UPSAMPLE_DECL(WebPFancyUpsampleRGBA4444);
WEBP_UPSAMPLE_DECL(WebPFancyUpsampleRGB565);
WEBP_UPSAMPLE_DECL(WebPFancyUpsampleRGB_SSE2);
WEBP_UPSAMPLE_DECL(WebPFancyUpsampleRGBA_SSE2);
WEBP_UPSAMPLE_DECL(WebPFancyUpsampleBGR_SSE2);
WEBP_UPSAMPLE_DECL(WebPFancyUpsampleBGRA_SSE2);
#undef WEBP_UPSAMPLE_DECL

// The SSE2 kernel: 17 samples of the chroma rows above (a) and below (b) in,
// 32 top values then 32 bottom values out.
void WebPUpsample32_SSE2(const uint8_t* a, const uint8_t* b, uint8_t* out);
// Called only by the initialisers above.
void WebPInitFancyUpsamplers_SSE2();
void WebPInitPremultipliedUpsamplers_SSE2();

#endif  // WEBP_DSP_UPSAMPLING_H_
