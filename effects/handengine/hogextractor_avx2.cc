/*
 * Sums weighted feature cells into window scores with AVX vectors, one lane per window.
 * ScoreColumns_AVX2 picks a vector width from the window count, sends groups of four columns
 * through ColumnsByFour to FourColumns, and gives the columns left over to ScoreColumn_AVX2. Both
 * paths add the same products in the same order, so a window's score does not depend on which one
 * took its column. Nothing is kept between calls.
 */
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "effects/handengine/hogextractor_internal.h"

namespace effects {

// Uses groups of sixteen, then at most one of twelve, eight or four, chosen so that no group reads
// more than three cells past the last window. With count 27 the first loop takes windows 0 to 15
// and the twelve-wide block the other 11; with count 21 the other 5 go to the eight-wide loop.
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
      // Multiply and add stay separate, rounding twice as the SSE2 kernel does; a fused
      // multiply-add would round once and could change the low bits. The loads are unaligned
      // because an offset can fall on any float.
      sum0 = _mm256_add_ps(sum0, _mm256_mul_ps(_mm256_loadu_ps(at + offsets[j]), w));
      sum1 = _mm256_add_ps(sum1, _mm256_mul_ps(_mm256_loadu_ps(at + offsets[j] + 8), w));
    }
    alignas(32) float lanes[16];
    _mm256_store_ps(lanes, sum0);
    _mm256_store_ps(lanes + 8, sum1);
    // Lanes from count on hold sums over cells beyond the last window; dropping them keeps writes
    // within out's count floats.
    for (int k = 0; k < 16 && c + k < count; ++k) out[c + k] = lanes[k];
  }
  // At most 12 windows are left here. After 13 windows c is already 16, past count, and the
  // remaining tests all fail.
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
    // Twelve covers the 9 to 12 windows that were left, so both loops below are skipped.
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

// Vectors of four and eight lanes, and none.
struct Lanes4 {
  using V = __m128;
  static constexpr int kLanes = 4;
  static V Set1(float v) { return _mm_set1_ps(v); }
  static V Load(const float* p) { return _mm_loadu_ps(p); }
  static V Add(V a, V b) { return _mm_add_ps(a, b); }
  static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
  static void Store(float* p, V v) { _mm_storeu_ps(p, v); }
};
struct Lanes8 {
  using V = __m256;
  static constexpr int kLanes = 8;
  static V Set1(float v) { return _mm256_set1_ps(v); }
  static V Load(const float* p) { return _mm256_loadu_ps(p); }
  static V Add(V a, V b) { return _mm256_add_ps(a, b); }
  static V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
  static void Store(float* p, V v) { _mm256_storeu_ps(p, v); }
};
// Stands in as Second when First alone is wide enough: it adds no lanes, and its Load ignores the
// pointer, so nothing past First's lanes is read.
struct NoLanes {
  struct V {};
  static constexpr int kLanes = 0;
  static V Set1(float) { return {}; }
  static V Load(const float*) { return {}; }
  static V Add(V, V) { return {}; }
  static V Mul(V, V) { return {}; }
  static void Store(float*, V) {}
};

// Four columns of up to First::kLanes + Second::kLanes windows side by
// side, each window's sum in its own lane.
template <typename First, typename Second>
inline void FourColumns(const float* at, size_t stride, const size_t* offsets,
                        const float* weights, size_t n, float bias, int count, float* out) {
  // count must not exceed this, because the final copy indexes each row of lanes up to count - 1.
  constexpr int kLanes = First::kLanes + Second::kLanes;
  typename First::V a0 = First::Set1(bias), a1 = a0, a2 = a0, a3 = a0;
  typename Second::V b0 = Second::Set1(bias), b1 = b0, b2 = b0, b3 = b0;
  for (size_t j = 0; j < n; ++j) {
    const typename First::V wa = First::Set1(weights[j]);
    const typename Second::V wb = Second::Set1(weights[j]);
    const float* p = at + offsets[j];
    const float* q = p + First::kLanes;
    a0 = First::Add(a0, First::Mul(First::Load(p), wa));
    b0 = Second::Add(b0, Second::Mul(Second::Load(q), wb));
    a1 = First::Add(a1, First::Mul(First::Load(p + stride), wa));
    b1 = Second::Add(b1, Second::Mul(Second::Load(q + stride), wb));
    a2 = First::Add(a2, First::Mul(First::Load(p + 2 * stride), wa));
    b2 = Second::Add(b2, Second::Mul(Second::Load(q + 2 * stride), wb));
    a3 = First::Add(a3, First::Mul(First::Load(p + 3 * stride), wa));
    b3 = Second::Add(b3, Second::Mul(Second::Load(q + 3 * stride), wb));
  }
  // With 8 + 4 lanes the rows lie 48 bytes apart and cannot all be 32-byte aligned, hence the
  // unaligned Store.
  float lanes[4][kLanes];
  First::Store(lanes[0], a0);
  Second::Store(lanes[0] + First::kLanes, b0);
  First::Store(lanes[1], a1);
  Second::Store(lanes[1] + First::kLanes, b1);
  First::Store(lanes[2], a2);
  Second::Store(lanes[2] + First::kLanes, b2);
  First::Store(lanes[3], a3);
  Second::Store(lanes[3] + First::kLanes, b3);
  for (int q = 0; q < 4; ++q) {
    // Columns are packed count apart, not kLanes: with count 11, column 2 starts at out[22].
    for (int c = 0; c < count; ++c) out[q * count + c] = lanes[q][c];
  }
}

// Returns the number of columns done, a multiple of four: of 9 columns it scores 0 to 7 and
// returns 8.
template <typename First, typename Second>
int ColumnsByFour(const float* origin, size_t stride, int columns, const size_t* offsets,
                  const float* weights, size_t n, float bias, int count, float* out) {
  int k = 0;
  for (; k + 4 <= columns; k += 4) {
    FourColumns<First, Second>(origin + k * stride, stride, offsets, weights, n, bias, count,
                               out + k * count);
  }
  return k;
}

}  // namespace

void ScoreColumns_AVX2(const float* origin, size_t stride, int columns, const size_t* offsets,
                       const float* weights, size_t n, float bias, int count, float* out) {
  // The widths as ScoreColumn_AVX2 groups a column (reading no farther).
  int k = 0;
  // Count 11 takes 8 + 4 lanes and reads one cell past the column. Above 16, k stays 0 and the
  // loop below scores the columns singly.
  if (count <= 4) {
    k = ColumnsByFour<Lanes4, NoLanes>(origin, stride, columns, offsets, weights, n, bias, count, out);
  } else if (count <= 8) {
    k = ColumnsByFour<Lanes8, NoLanes>(origin, stride, columns, offsets, weights, n, bias, count, out);
  } else if (count <= 12) {
    k = ColumnsByFour<Lanes8, Lanes4>(origin, stride, columns, offsets, weights, n, bias, count, out);
  } else if (count <= 16) {
    k = ColumnsByFour<Lanes8, Lanes8>(origin, stride, columns, offsets, weights, n, bias, count, out);
  }
  for (; k < columns; ++k) {
    ScoreColumn_AVX2(origin + k * stride, offsets, weights, n, bias, count, out + k * count);
  }
}

}  // namespace effects
