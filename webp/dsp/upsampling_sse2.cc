// SSE2 fancy upsamplers: 16 chroma samples give 32 interpolated values per
// plane and row in one pass of byte averages, with no widening, and the
// four-byte layouts convert 16 pixels at a time in 16-bit lanes; the bytes
// are those of the plain forms. Built with -msse2; chosen at run time.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "webp/dsp/upsampling.h"
#include "webp/dsp/yuv.h"

#if defined(__SSE2__)

namespace {

// 16 lanes of a = r1[i], b = r1[i + 1], c = r2[i], d = r2[i + 1]: byte
// averages round up, so each stage subtracts the carry bit it gained.
inline void Upsample32Pixels(const uint8_t* r1, const uint8_t* r2, uint8_t* out) {
  const __m128i one = _mm_set1_epi8(1);
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + 1));
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r2));
  const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r2 + 1));
  const __m128i s = _mm_avg_epu8(a, d);
  const __m128i t = _mm_avg_epu8(b, c);
  const __m128i st = _mm_xor_si128(s, t);
  const __m128i ad = _mm_xor_si128(a, d);
  const __m128i bc = _mm_xor_si128(b, c);
  // k = (a + b + c + d) >> 2
  const __m128i k = _mm_sub_epi8(
      _mm_avg_epu8(s, t), _mm_and_si128(_mm_or_si128(_mm_or_si128(ad, bc), st), one));
  // g = (a + 3b + 3c + d) >> 3, h = (3a + b + c + 3d) >> 3
  const __m128i g = _mm_sub_epi8(
      _mm_avg_epu8(k, t),
      _mm_and_si128(_mm_or_si128(_mm_and_si128(bc, st), _mm_xor_si128(k, t)), one));
  const __m128i h = _mm_sub_epi8(
      _mm_avg_epu8(k, s),
      _mm_and_si128(_mm_or_si128(_mm_and_si128(ad, st), _mm_xor_si128(k, s)), one));
  const __m128i top_even = _mm_avg_epu8(a, g);
  const __m128i top_odd = _mm_avg_epu8(b, h);
  const __m128i bottom_even = _mm_avg_epu8(c, h);
  const __m128i bottom_odd = _mm_avg_epu8(d, g);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 0), _mm_unpacklo_epi8(top_even, top_odd));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi8(top_even, top_odd));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_unpacklo_epi8(bottom_even, bottom_odd));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48), _mm_unpackhi_epi8(bottom_even, bottom_odd));
}

using StoreFunc = void (*)(int, int, int, uint8_t*);

// The conversion of the table forms in 16-bit lanes. Each table entry is
// (c * x + 32768) >> 16 for a constant c; with c = n * 65536 + c' (|c'| below
// 32768) that is n * x + ((c' * x + 32768) >> 16), and the bracket is the
// high half of c' * x plus the top bit of its low half. The green offset
// adds both chroma terms before its shift, so it takes one pmaddwd.

// (c * x + 32768) >> 16 in eight lanes for |c| below 32768.
inline __m128i MulRound(__m128i x, int16_t c) {
  const __m128i k = _mm_set1_epi16(c);
  return _mm_add_epi16(_mm_mulhi_epi16(x, k), _mm_srli_epi16(_mm_mullo_epi16(x, k), 15));
}

// VP8ClipTable8 of y + offset before clamping: ((t - 16) * 76283 + 32768) >> 16
// with 76283 = 65536 + 10747.
inline __m128i Luma(__m128i t) {
  const __m128i s = _mm_sub_epi16(t, _mm_set1_epi16(16));
  return _mm_add_epi16(s, MulRound(s, 10747));
}

// (-22014 u + 19763 v + 32768) >> 16 in eight lanes.
inline __m128i GreenRest(__m128i u, __m128i v) {
  const __m128i k = _mm_set1_epi32(static_cast<int>((static_cast<uint32_t>(19763) << 16) |
                                                    (static_cast<uint32_t>(-22014) & 0xffff)));
  const __m128i round = _mm_set1_epi32(32768);
  const __m128i lo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(u, v), k), round);
  const __m128i hi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(u, v), k), round);
  return _mm_packs_epi32(_mm_srai_epi32(lo, 16), _mm_srai_epi32(hi, 16));
}

// Eight pixels' R, G and B (unclamped 16-bit) from y, u and v in 0..255.
inline void Channels8(__m128i y, __m128i u, __m128i v, __m128i* r, __m128i* g, __m128i* b) {
  u = _mm_sub_epi16(u, _mm_set1_epi16(128));
  v = _mm_sub_epi16(v, _mm_set1_epi16(128));
  // Red: 89858 = 65536 + 24322; blue: 113618 = 2 * 65536 - 17454;
  // green: -22014 u - 45773 v with -45773 = -65536 + 19763.
  const __m128i red = _mm_add_epi16(v, MulRound(v, 24322));
  const __m128i blue = _mm_add_epi16(_mm_add_epi16(u, u), MulRound(u, -17454));
  const __m128i green = _mm_sub_epi16(GreenRest(u, v), v);
  *r = Luma(_mm_add_epi16(y, red));
  *g = Luma(_mm_add_epi16(y, green));
  *b = Luma(_mm_add_epi16(y, blue));
}

// Sixteen pixels as B, G, R, A (or R, G, B, A when swap) with A = 0xff.
inline void Convert16(bool swap, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                      uint8_t* dst) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i y8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y));
  const __m128i u8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u));
  const __m128i v8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v));
  __m128i r_lo, g_lo, b_lo, r_hi, g_hi, b_hi;
  Channels8(_mm_unpacklo_epi8(y8, zero), _mm_unpacklo_epi8(u8, zero), _mm_unpacklo_epi8(v8, zero),
            &r_lo, &g_lo, &b_lo);
  Channels8(_mm_unpackhi_epi8(y8, zero), _mm_unpackhi_epi8(u8, zero), _mm_unpackhi_epi8(v8, zero),
            &r_hi, &g_hi, &b_hi);
  const __m128i r = _mm_packus_epi16(r_lo, r_hi);
  const __m128i g = _mm_packus_epi16(g_lo, g_hi);
  const __m128i b = _mm_packus_epi16(b_lo, b_hi);
  const __m128i first = swap ? r : b;
  const __m128i third = swap ? b : r;
  const __m128i a = _mm_set1_epi8(static_cast<char>(0xff));
  const __m128i fg_lo = _mm_unpacklo_epi8(first, g), fg_hi = _mm_unpackhi_epi8(first, g);
  const __m128i ta_lo = _mm_unpacklo_epi8(third, a), ta_hi = _mm_unpackhi_epi8(third, a);
  __m128i* out = reinterpret_cast<__m128i*>(dst);
  _mm_storeu_si128(out + 0, _mm_unpacklo_epi16(fg_lo, ta_lo));
  _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(fg_lo, ta_lo));
  _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(fg_hi, ta_hi));
  _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(fg_hi, ta_hi));
}

// Which four-byte layout the vector conversion writes for a pixel writer.
enum class Layout { kNone, kBgra, kRgba };

// Scratch layout: 0-31 U top, 32-63 V top (from the U and V kernels' top
// halves), 64-95 U bottom, 96-127 V bottom.
inline void ConvertBlock(StoreFunc store, int bpp, Layout layout, const uint8_t* top_y,
                         const uint8_t* bottom_y, const uint8_t* uv, uint8_t* top_dst,
                         uint8_t* bottom_dst, int n) {
  int i = 0;
  if (layout != Layout::kNone) {
    const bool swap = layout == Layout::kRgba;
    for (; i + 16 <= n; i += 16) {
      if (top_y != nullptr) Convert16(swap, top_y + i, uv + i, uv + 32 + i, top_dst + i * 4);
      if (bottom_y != nullptr) {
        Convert16(swap, bottom_y + i, uv + 64 + i, uv + 96 + i, bottom_dst + i * 4);
      }
    }
  }
  for (; i < n; ++i) {
    if (top_y != nullptr) store(top_y[i], uv[i], uv[32 + i], top_dst + i * bpp);
    if (bottom_y != nullptr) store(bottom_y[i], uv[64 + i], uv[96 + i], bottom_dst + i * bpp);
  }
}

void UpsampleSSE2(StoreFunc store, int bpp, const uint8_t* top_y, const uint8_t* bottom_y,
                  const uint8_t* top_u, const uint8_t* top_v, const uint8_t* cur_u,
                  const uint8_t* cur_v, uint8_t* top_dst, uint8_t* bottom_dst, int len) {
  // An empty row made a last block of 31 pixels before the row (and read 16
  // chroma samples before its chroma rows).
  if (len <= 0) return;
  const Layout layout = store == VP8StoreBGRA   ? Layout::kBgra
                        : store == VP8StoreRGBA ? Layout::kRgba
                                                : Layout::kNone;
  alignas(16) uint8_t uv_buf[4 * 32];
  alignas(16) uint8_t kernel_out[2][64];
  // (len + 1) >> 1 overflowed for a width of INT_MAX.
  const int uv_len = (len >> 1) + (len & 1);
  const int num_blocks = (uv_len - 1) >> 4;
  const int leftover = uv_len - 16 * num_blocks;
  const int last_pos = 1 + 32 * num_blocks;

  // Pixel 0: h = ((a + b) >> 1) + 1 per plane, as the plain edge rule.
  {
    const int hu = ((top_u[0] + cur_u[0]) >> 1) + 1;
    const int hv = ((top_v[0] + cur_v[0]) >> 1) + 1;
    if (top_y != nullptr) store(top_y[0], (top_u[0] + hu) >> 1, (top_v[0] + hv) >> 1, top_dst);
    if (bottom_y != nullptr) {
      store(bottom_y[0], (cur_u[0] + hu) >> 1, (cur_v[0] + hv) >> 1, bottom_dst);
    }
  }
  auto run_kernels = [&](const uint8_t* tu, const uint8_t* cu, const uint8_t* tv,
                         const uint8_t* cv) {
    Upsample32Pixels(tu, cu, kernel_out[0]);
    Upsample32Pixels(tv, cv, kernel_out[1]);
    for (int i = 0; i < 32; ++i) {
      uv_buf[i] = kernel_out[0][i];            // U top
      uv_buf[32 + i] = kernel_out[1][i];       // V top
      uv_buf[64 + i] = kernel_out[0][32 + i];  // U bottom
      uv_buf[96 + i] = kernel_out[1][32 + i];  // V bottom
    }
  };
  for (int block = 0; block < num_blocks; ++block) {
    const int uv_pos = 16 * block;
    const int pos = 1 + 32 * block;
    run_kernels(top_u + uv_pos, cur_u + uv_pos, top_v + uv_pos, cur_v + uv_pos);
    // Byte offsets in the pointer's width: pos * bpp overflowed an int past
    // 2^31 bytes of row.
    const ptrdiff_t at = static_cast<ptrdiff_t>(pos) * bpp;
    ConvertBlock(store, bpp, layout, top_y != nullptr ? top_y + pos : nullptr,
                 bottom_y != nullptr ? bottom_y + pos : nullptr, uv_buf,
                 top_dst != nullptr ? top_dst + at : nullptr,
                 bottom_dst != nullptr ? bottom_dst + at : nullptr, 32);
  }
  // Last block: the remaining samples, the last one repeated to 17, which
  // turns the kernel's last value for an even width into the edge rule.
  {
    uint8_t r[4][17];
    const uint8_t* const src[4] = {top_u, cur_u, top_v, cur_v};
    for (int p = 0; p < 4; ++p) {
      for (int i = 0; i < 17; ++i) {
        r[p][i] = src[p][16 * num_blocks + (i < leftover ? i : leftover - 1)];
      }
    }
    run_kernels(r[0], r[1], r[2], r[3]);
    ConvertBlock(store, bpp, layout, top_y != nullptr ? top_y + last_pos : nullptr,
                 bottom_y != nullptr ? bottom_y + last_pos : nullptr, uv_buf,
                 top_dst != nullptr ? top_dst + static_cast<ptrdiff_t>(last_pos) * bpp : nullptr,
                 bottom_dst != nullptr ? bottom_dst + static_cast<ptrdiff_t>(last_pos) * bpp
                                       : nullptr,
                 len - last_pos);
  }
}

}  // namespace

void WebPUpsample32_SSE2(const uint8_t* a, const uint8_t* b, uint8_t* out) {
  Upsample32Pixels(a, b, out);
}

#define WEBP_UPSAMPLE_SSE2(NAME, STORE, BPP)                                                    \
  void NAME(const uint8_t* top_y, const uint8_t* bottom_y, const uint8_t* top_u,               \
            const uint8_t* top_v, const uint8_t* cur_u, const uint8_t* cur_v, uint8_t* top_dst, \
            uint8_t* bottom_dst, int len) {                                                     \
    UpsampleSSE2(STORE, BPP, top_y, bottom_y, top_u, top_v, cur_u, cur_v, top_dst, bottom_dst, \
                 len);                                                                          \
  }
WEBP_UPSAMPLE_SSE2(WebPFancyUpsampleRGB_SSE2, VP8StoreRGB, 3)
WEBP_UPSAMPLE_SSE2(WebPFancyUpsampleRGBA_SSE2, VP8StoreRGBA, 4)
WEBP_UPSAMPLE_SSE2(WebPFancyUpsampleBGR_SSE2, VP8StoreBGR, 3)
WEBP_UPSAMPLE_SSE2(WebPFancyUpsampleBGRA_SSE2, VP8StoreBGRA, 4)
#undef WEBP_UPSAMPLE_SSE2

void WebPInitFancyUpsamplers_SSE2() {
  WebPFancyUpsamplers[0] = WebPFancyUpsampleRGB_SSE2;
  WebPFancyUpsamplers[1] = WebPFancyUpsampleRGBA_SSE2;
  WebPFancyUpsamplers[2] = WebPFancyUpsampleBGR_SSE2;
  WebPFancyUpsamplers[3] = WebPFancyUpsampleBGRA_SSE2;
}

void WebPInitPremultipliedUpsamplers_SSE2() {
  WebPFancyUpsamplers[7] = WebPFancyUpsampleRGBA_SSE2;
  WebPFancyUpsamplers[8] = WebPFancyUpsampleBGRA_SSE2;
}

#else  // no SSE2: the plain forms stay

void WebPInitFancyUpsamplers_SSE2() {}
void WebPInitPremultipliedUpsamplers_SSE2() {}

#endif
