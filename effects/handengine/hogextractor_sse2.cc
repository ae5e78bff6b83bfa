/*
 * Scores one column of windows in groups of four SSE lanes, adding the weighted cells to the bias
 * in list order.
 */
#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstddef>
#include <cstdint>

#include "effects/handengine/hogextractor_internal.h"

namespace effects {

void ScoreColumn_SSE2(const float* origin, const size_t* offsets, const float* weights,
                      size_t n, float bias, int count, float* out) {
  for (int c = 0; c < count; c += 4) {
    // Four windows side by side: each lane is one window's own sum.
    __m128 sum = _mm_set1_ps(bias);
    const float* at = origin + c;
    for (size_t j = 0; j < n; ++j) {
      sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(at + offsets[j]), _mm_set1_ps(weights[j])));
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, sum);
    // With count 6 the second group computes windows 4 to 7, and 6 and 7 are dropped here.
    for (int k = 0; k < 4 && c + k < count; ++k) out[c + k] = lanes[k];
  }
}

}  // namespace effects
