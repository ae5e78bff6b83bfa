// SSE2 full-range YUV-to-ARGB rows (this file alone is compiled with -msse2).
// The 16.16 chroma terms are split into a whole part and a part below 1.0 so
// that pmaddwd can form them exactly: the bytes equal the plain rows'.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "yuv/convert_from_i420_row.h"

namespace yuv {

namespace {

// (a * lo_weight + b * hi_weight) for 8 pairs of 16-bit lanes, >> 16, as
// 8 signed 16-bit lanes.
inline __m128i MaddShift(__m128i a, __m128i b, int lo_weight, int hi_weight, int bias) {
  const __m128i w = _mm_set1_epi32((hi_weight << 16) | (lo_weight & 0xffff));
  const __m128i k = _mm_set1_epi32(bias);
  const __m128i lo = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), w), k), 16);
  const __m128i hi = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), w), k), 16);
  return _mm_packs_epi32(lo, hi);
}

// Eight pixels from 8 luma and 8 (already widened) chroma bytes.
inline void Store8(__m128i y8, __m128i u8, __m128i v8, uint8_t* dst) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i bias = _mm_set1_epi16(128);
  const __m128i y = _mm_unpacklo_epi8(y8, zero);
  const __m128i u = _mm_sub_epi16(_mm_unpacklo_epi8(u8, zero), bias);
  const __m128i v = _mm_sub_epi16(_mm_unpacklo_epi8(v8, zero), bias);
  const __m128i twos = _mm_set1_epi16(2);
  // R = y + v + (26345 v + 32768) >> 16           (91881 = 65536 + 26345)
  // G = y - v + (-22554 u + 18734 v + 32768) >> 16 (46802 = 65536 - 18734)
  // B = y + 2u + (-14942 u + 32768) >> 16          (116130 = 131072 - 14942)
  const __m128i r = _mm_add_epi16(_mm_add_epi16(y, v), MaddShift(v, twos, 26345, 16384, 0));
  const __m128i g = _mm_add_epi16(_mm_sub_epi16(y, v), MaddShift(u, v, -22554, 18734, 32768));
  const __m128i b = _mm_add_epi16(_mm_add_epi16(y, _mm_add_epi16(u, u)),
                                  MaddShift(u, twos, -14942, 16384, 0));
  const __m128i b8 = _mm_packus_epi16(b, b);
  const __m128i g8 = _mm_packus_epi16(g, g);
  const __m128i r8 = _mm_packus_epi16(r, r);
  const __m128i bg = _mm_unpacklo_epi8(b8, g8);
  const __m128i ra = _mm_unpacklo_epi8(r8, _mm_set1_epi8(-1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi16(bg, ra));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), _mm_unpackhi_epi16(bg, ra));
}

inline __m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }

inline __m128i Load4(const uint8_t* p) {
  int v;
  __builtin_memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}

inline __m128i Load2(const uint8_t* p) {
  uint16_t v;
  __builtin_memcpy(&v, p, 2);
  return _mm_cvtsi32_si128(v);
}

}  // namespace

void J444ToARGBRow_SSE2(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                        int width) {
  for (int x = 0; x < width; x += 8) Store8(Load8(y + x), Load8(u + x), Load8(v + x), dst + 4 * x);
}

void J422ToARGBRow_SSE2(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                        int width) {
  for (int x = 0; x < width; x += 8) {
    const __m128i uu = Load4(u + x / 2);
    const __m128i vv = Load4(v + x / 2);
    Store8(Load8(y + x), _mm_unpacklo_epi8(uu, uu), _mm_unpacklo_epi8(vv, vv), dst + 4 * x);
  }
}

void J411ToARGBRow_SSE2(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                        int width) {
  for (int x = 0; x < width; x += 8) {
    __m128i uu = Load2(u + x / 4);
    __m128i vv = Load2(v + x / 4);
    uu = _mm_unpacklo_epi8(uu, uu);
    vv = _mm_unpacklo_epi8(vv, vv);
    Store8(Load8(y + x), _mm_unpacklo_epi16(uu, uu), _mm_unpacklo_epi16(vv, vv), dst + 4 * x);
  }
}

}  // namespace yuv
