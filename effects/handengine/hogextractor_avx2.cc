#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "effects/handengine/hogextractor_internal.h"

namespace effects {

void ScoreColumn_AVX2(const float* origin, const size_t* offsets, const float* weights,
                      size_t n, float bias, int count, float* out) {
  int c = 0;
  for (; c + 4 < count; c += 8) {
    // Eight windows side by side: each lane is one window's own sum.
    __m256 sum = _mm256_set1_ps(bias);
    const float* at = origin + c;
    for (size_t j = 0; j < n; ++j) {
      sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_loadu_ps(at + offsets[j]),
                                             _mm256_broadcast_ss(weights + j)));
    }
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, sum);
    for (int k = 0; k < 8 && c + k < count; ++k) out[c + k] = lanes[k];
  }
  for (; c < count; c += 4) {
    __m128 sum = _mm_set1_ps(bias);
    const float* at = origin + c;
    for (size_t j = 0; j < n; ++j) {
      sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(at + offsets[j]), _mm_broadcast_ss(weights + j)));
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, sum);
    for (int k = 0; k < 4 && c + k < count; ++k) out[c + k] = lanes[k];
  }
}

}  // namespace effects
