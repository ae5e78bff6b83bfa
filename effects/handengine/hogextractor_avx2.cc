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

namespace {

// Four columns of up to `Lanes` windows side by side, each window's sum in
// its own lane.
template <typename Vec, int Lanes, Vec (*Set1)(float), Vec (*Load)(const float*),
          Vec (*Add)(Vec, Vec), Vec (*Mul)(Vec, Vec), void (*Store)(float*, Vec)>
inline void FourColumns(const float* at, size_t stride, const size_t* offsets,
                        const float* weights, size_t n, float bias, int count, float* out) {
  Vec sum0 = Set1(bias), sum1 = sum0, sum2 = sum0, sum3 = sum0;
  for (size_t j = 0; j < n; ++j) {
    const Vec w = Set1(weights[j]);
    const float* a = at + offsets[j];
    sum0 = Add(sum0, Mul(Load(a), w));
    sum1 = Add(sum1, Mul(Load(a + stride), w));
    sum2 = Add(sum2, Mul(Load(a + 2 * stride), w));
    sum3 = Add(sum3, Mul(Load(a + 3 * stride), w));
  }
  alignas(32) float lanes[4 * Lanes];
  Store(lanes, sum0);
  Store(lanes + Lanes, sum1);
  Store(lanes + 2 * Lanes, sum2);
  Store(lanes + 3 * Lanes, sum3);
  for (int q = 0; q < 4; ++q) {
    for (int c = 0; c < count; ++c) out[q * count + c] = lanes[q * Lanes + c];
  }
}

__m128 Set1x4(float v) { return _mm_set1_ps(v); }
__m128 Load4(const float* p) { return _mm_loadu_ps(p); }
__m128 Add4(__m128 a, __m128 b) { return _mm_add_ps(a, b); }
__m128 Mul4(__m128 a, __m128 b) { return _mm_mul_ps(a, b); }
void Store4(float* p, __m128 v) { _mm_store_ps(p, v); }
__m256 Set1x8(float v) { return _mm256_set1_ps(v); }
__m256 Load8(const float* p) { return _mm256_loadu_ps(p); }
__m256 Add8(__m256 a, __m256 b) { return _mm256_add_ps(a, b); }
__m256 Mul8(__m256 a, __m256 b) { return _mm256_mul_ps(a, b); }
void Store8(float* p, __m256 v) { _mm256_store_ps(p, v); }

}  // namespace

void ScoreColumns_AVX2(const float* origin, size_t stride, int columns, const size_t* offsets,
                       const float* weights, size_t n, float bias, int count, float* out) {
  int k = 0;
  if (count <= 4) {
    for (; k + 4 <= columns; k += 4) {
      FourColumns<__m128, 4, Set1x4, Load4, Add4, Mul4, Store4>(
          origin + k * stride, stride, offsets, weights, n, bias, count, out + k * count);
    }
  } else if (count <= 8) {
    for (; k + 4 <= columns; k += 4) {
      FourColumns<__m256, 8, Set1x8, Load8, Add8, Mul8, Store8>(
          origin + k * stride, stride, offsets, weights, n, bias, count, out + k * count);
    }
  }
  for (; k < columns; ++k) {
    ScoreColumn_AVX2(origin + k * stride, offsets, weights, n, bias, count, out + k * count);
  }
}

}  // namespace effects
