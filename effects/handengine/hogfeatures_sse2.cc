#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstddef>
#include <cstdint>

#include "effects/handengine/hogfeatures_internal.h"

namespace effects {
namespace {

// Four B, G, R, A pixels as four vectors, one channel each.
inline void Channels(const uint8_t* p, __m128 c[4]) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i lo = _mm_unpacklo_epi8(bytes, zero);
  const __m128i hi = _mm_unpackhi_epi8(bytes, zero);
  c[0] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero));
  c[1] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero));
  c[2] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero));
  c[3] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero));
  _MM_TRANSPOSE4_PS(c[0], c[1], c[2], c[3]);
}

inline __m128 Select(__m128 mask, __m128 a, __m128 b) {
  return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

}  // namespace

void GradientBlocks_SSE2(const uint8_t* column, const uint8_t* before, const uint8_t* after,
                         float fxs, int first, int blocks, const float* acos_table,
                         int table_size, float* magnitude, float* orientation) {
  const __m128 vfxs = _mm_set1_ps(fxs);
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 zero = _mm_setzero_ps();
  const __m128 offset = _mm_set1_ps(1.1f);
  const __m128 steps = _mm_set1_ps(11363.182f);
  const __m128 pi = _mm_set1_ps(3.1415927f);
  const __m128 top = _mm_set1_ps(3.1415827f);
  for (int block = 0; block < blocks; ++block) {
    const int y = first + block * 4;
    const ptrdiff_t at = static_cast<ptrdiff_t>(y) * 4;
    __m128 a[4], b[4], u[4], d[4];
    Channels(before + at, a);
    Channels(after + at, b);
    Channels(column + at - 4, u);
    Channels(column + at + 4, d);
    __m128 best_gx = zero, best_gy = zero, best_e = zero;
    for (int c = 0; c < 4; ++c) {
      const __m128 gx = _mm_mul_ps(_mm_sub_ps(b[c], a[c]), vfxs);
      const __m128 gy = _mm_mul_ps(_mm_sub_ps(d[c], u[c]), half);
      const __m128 e = _mm_add_ps(_mm_mul_ps(gx, gx), _mm_mul_ps(gy, gy));
      // The first byte always, a later one only when strictly stronger.
      const __m128 take = c == 0 ? _mm_castsi128_ps(_mm_set1_epi32(-1)) : _mm_cmpgt_ps(e, best_e);
      best_gx = Select(take, gx, best_gx);
      best_gy = Select(take, gy, best_gy);
      best_e = Select(take, e, best_e);
    }
    const __m128 moving = _mm_cmpneq_ps(best_e, zero);
    const __m128 m = _mm_sqrt_ps(best_e);
    const __m128 unit = _mm_and_ps(moving, _mm_div_ps(best_gx, Select(moving, m, _mm_set1_ps(1.0f))));
    alignas(16) int32_t index[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(index),
                    _mm_cvttps_epi32(_mm_mul_ps(_mm_add_ps(unit, offset), steps)));
    alignas(16) float theta[4];
    for (int i = 0; i < 4; ++i) {
      int k = index[i] < 0 ? 0 : index[i];
      k = k > table_size - 1 ? table_size - 1 : k;
      theta[i] = acos_table[k];
    }
    const __m128 t = _mm_load_ps(theta);
    const __m128 folded = Select(_mm_cmpgt_ps(t, top), zero,
                                 Select(_mm_cmplt_ps(best_gy, zero), _mm_sub_ps(pi, t), t));
    _mm_storeu_ps(magnitude + y, _mm_and_ps(moving, m));
    _mm_storeu_ps(orientation + y, _mm_and_ps(moving, folded));
  }
}

}  // namespace effects
