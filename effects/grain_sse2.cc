// The film grain row in SSE2, 8 pixels a step. The brightness weight that the
// portable row looks up is computed in lanes: the square root of a sum of at
// most 765 is exact enough in single precision that truncation gives the
// integer root, and a division by 7 of (28 - root) * 32 (at most 896) is a
// multiply by 9363 keeping the high half.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "effects/grain_internal.h"

namespace effects {
namespace {

// 16-bit weights 32 * (28 - floor(sqrt(B + G + R))) / 7 of four pixels, in
// the low halves of their 32-bit lanes.
inline __m128i Weights4(__m128i px) {
  const __m128i bytes = _mm_set1_epi32(0xFF);
  const __m128i sum = _mm_add_epi32(
      _mm_add_epi32(_mm_and_si128(px, bytes), _mm_and_si128(_mm_srli_epi32(px, 8), bytes)),
      _mm_and_si128(_mm_srli_epi32(px, 16), bytes));
  const __m128i root = _mm_cvttps_epi32(_mm_sqrt_ps(_mm_cvtepi32_ps(sum)));
  return _mm_slli_epi32(_mm_sub_epi32(_mm_set1_epi32(28), root), 5);
}

// Four pixels scaled by their factors: B, G and R by (p * w) >> 10 with w
// in 0..1024, alpha by 1024 (unchanged). (p << 6) * w >> 16 is the same value
// and fits the unsigned 16-bit high multiply.
inline __m128i Scale2(__m128i px16, __m128i w2) {
  const __m128i w4 = _mm_or_si128(_mm_and_si128(w2, _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1)),
                                  _mm_set_epi16(1024, 0, 0, 0, 1024, 0, 0, 0));
  return _mm_mulhi_epu16(_mm_slli_epi16(px16, 6), w4);
}

}  // namespace

void GrainAddRow_SSE2(uint16_t* dst, const uint16_t* add, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m128i* const d = reinterpret_cast<__m128i*>(dst + i);
    _mm_storeu_si128(d, _mm_add_epi16(_mm_loadu_si128(d),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(add + i))));
  }
  for (; i < n; ++i) dst[i] = static_cast<uint16_t>(dst[i] + add[i]);
}

void GrainRow_SSE2(uint8_t* bgra, const uint16_t* noise, int width) {
  const __m128i zero = _mm_setzero_si128();
  for (int x = 0; x + 8 <= width; x += 8, bgra += 32, noise += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgra));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgra + 16));
    const __m128i q = _mm_packs_epi32(Weights4(a), Weights4(b));
    const __m128i t = _mm_mulhi_epu16(q, _mm_set1_epi16(9363));
    const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i*>(noise));
    // g = (t * n) >> 7 needs 23 bits of the product, but t <= 128 keeps g
    // below 65536, so the halves' shifted bits make it exactly.
    const __m128i g = _mm_or_si128(_mm_srli_epi16(_mm_mullo_epi16(t, n), 7),
                                   _mm_slli_epi16(_mm_mulhi_epu16(t, n), 9));
    // 1024 - g, or 0 where g passes 1024 (the pixel turns black).
    const __m128i w = _mm_subs_epu16(_mm_set1_epi16(1024), g);
    const __m128i w_lo = _mm_unpacklo_epi16(w, w);  // pixels 0..3, each twice
    const __m128i w_hi = _mm_unpackhi_epi16(w, w);  // pixels 4..7
    const __m128i a_out = _mm_packus_epi16(
        Scale2(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi32(w_lo, w_lo)),
        Scale2(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi32(w_lo, w_lo)));
    const __m128i b_out = _mm_packus_epi16(
        Scale2(_mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi32(w_hi, w_hi)),
        Scale2(_mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi32(w_hi, w_hi)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bgra), a_out);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bgra + 16), b_out);
  }
}

}  // namespace effects
