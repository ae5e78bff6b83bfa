#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "effects/handengine/hogextractor_internal.h"

namespace effects {

void ScoreColumn_AVX2(const float* origin, const size_t* offsets, const float* weights,
                      size_t n, float bias, int count, float* out) {
  int c = 0;
  // Two groups at a time where there are enough windows: their sums are
  // independent, so each one's additions wait on its own only. The reads
  // reach no farther than the single groups' below.
  for (; c + 12 < count; c += 16) {
    __m256 sum0 = _mm256_set1_ps(bias), sum1 = sum0;
    const float* at = origin + c;
    for (size_t j = 0; j < n; ++j) {
      const __m256 w = _mm256_broadcast_ss(weights + j);
      sum0 = _mm256_add_ps(sum0, _mm256_mul_ps(_mm256_loadu_ps(at + offsets[j]), w));
      sum1 = _mm256_add_ps(sum1, _mm256_mul_ps(_mm256_loadu_ps(at + offsets[j] + 8), w));
    }
    alignas(32) float lanes[16];
    _mm256_store_ps(lanes, sum0);
    _mm256_store_ps(lanes + 8, sum1);
    for (int k = 0; k < 16 && c + k < count; ++k) out[c + k] = lanes[k];
  }
  if (c + 8 < count) {
    __m256 sum0 = _mm256_set1_ps(bias);
    __m128 sum1 = _mm_set1_ps(bias);
    const float* at = origin + c;
    for (size_t j = 0; j < n; ++j) {
      sum0 = _mm256_add_ps(sum0, _mm256_mul_ps(_mm256_loadu_ps(at + offsets[j]),
                                               _mm256_broadcast_ss(weights + j)));
      sum1 = _mm_add_ps(sum1, _mm_mul_ps(_mm_loadu_ps(at + offsets[j] + 8), _mm_broadcast_ss(weights + j)));
    }
    alignas(32) float lanes[12];
    _mm256_store_ps(lanes, sum0);
    _mm_store_ps(lanes + 8, sum1);
    for (int k = 0; k < 12 && c + k < count; ++k) out[c + k] = lanes[k];
    c += 12;
  }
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
