#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "effects/handengine/hogfeatures_internal.h"

namespace effects {
namespace {

// Transposes the 4 x 4 blocks of 32-bit lanes in each 128-bit half, bit for
// bit: with pixels p and p + 4 in v[0], p + 1 and p + 5 in v[1] and so on,
// v[c] then holds channel c of pixels p .. p + 7 in order.
inline void TransposeHalves(__m256i v[4]) {
  const __m256 a = _mm256_castsi256_ps(v[0]), b = _mm256_castsi256_ps(v[1]);
  const __m256 c = _mm256_castsi256_ps(v[2]), d = _mm256_castsi256_ps(v[3]);
  const __m256d t0 = _mm256_castps_pd(_mm256_unpacklo_ps(a, b));
  const __m256d t1 = _mm256_castps_pd(_mm256_unpackhi_ps(a, b));
  const __m256d t2 = _mm256_castps_pd(_mm256_unpacklo_ps(c, d));
  const __m256d t3 = _mm256_castps_pd(_mm256_unpackhi_ps(c, d));
  v[0] = _mm256_castpd_si256(_mm256_unpacklo_pd(t0, t2));
  v[1] = _mm256_castpd_si256(_mm256_unpackhi_pd(t0, t2));
  v[2] = _mm256_castpd_si256(_mm256_unpacklo_pd(t1, t3));
  v[3] = _mm256_castpd_si256(_mm256_unpackhi_pd(t1, t3));
}

}  // namespace

void LineGradients_AVX2(const uint8_t* line, const uint8_t* before, const uint8_t* after,
                        int blocks, int length, float across_factor, const float* acos_table,
                        float* magnitude, float* orientation) {
  const __m256i zero_i = _mm256_setzero_si256();
  // As the SSE2 row: whole-number differences compare exactly as integers,
  // the across difference doubled where its factor is 1.
  const __m256i across_weight = _mm256_set1_epi16(across_factor == 1.0f ? 2 : 1);
  const __m256 half = _mm256_set1_ps(0.5f);
  const __m256 vacross = _mm256_set1_ps(across_factor);
  const __m256 zero = _mm256_setzero_ps();
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 offset = _mm256_set1_ps(1.1f);
  const __m256 steps = _mm256_set1_ps(11363.182f);
  const __m256 pi = _mm256_set1_ps(3.1415927f);
  const __m256 top = _mm256_set1_ps(3.1415827f);
  // The first and last pixel of the line are their own missing neighbour:
  // their along difference is one-sided and counts whole, not half. In the
  // integer energies that doubles its along difference; in gx, factor 1.
  const __m256i shift_right = _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6);
  const __m256i shift_left = _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 7);
  const __m256i double_first = _mm256_setr_epi16(2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);
  const __m256i double_last = _mm256_setr_epi16(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2);
  for (int block = 0; block < blocks; ++block) {
    const int p = block * 8;
    const ptrdiff_t at = static_cast<ptrdiff_t>(p) * 4;
    const bool at_start = p == 0;
    const bool at_end = p + 8 == length;
    __m256i l, r;
    __m256 along_factor = half;
    if (at_start || at_end) {
      const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + at));
      l = at_start ? _mm256_permutevar8x32_epi32(here, shift_right)
                   : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + at - 4));
      r = at_end ? _mm256_permutevar8x32_epi32(here, shift_left)
                 : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + at + 4));
      if (at_start) along_factor = _mm256_blend_ps(along_factor, one, 0x01);
      if (at_end) along_factor = _mm256_blend_ps(along_factor, one, 0x80);
    } else {
      l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + at - 4));
      r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + at + 4));
    }
    const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(before + at));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(after + at));
    // Per half: pixels 0-1 (lo) and 2-3 (hi) of its four, 16-bit differences.
    const __m256i along_lo = _mm256_sub_epi16(_mm256_unpacklo_epi8(r, zero_i), _mm256_unpacklo_epi8(l, zero_i));
    const __m256i along_hi = _mm256_sub_epi16(_mm256_unpackhi_epi8(r, zero_i), _mm256_unpackhi_epi8(l, zero_i));
    const __m256i across_lo = _mm256_sub_epi16(_mm256_unpacklo_epi8(d, zero_i), _mm256_unpacklo_epi8(u, zero_i));
    const __m256i across_hi = _mm256_sub_epi16(_mm256_unpackhi_epi8(d, zero_i), _mm256_unpackhi_epi8(u, zero_i));
    const __m256i wlo = _mm256_mullo_epi16(across_lo, across_weight);
    const __m256i whi = _mm256_mullo_epi16(across_hi, across_weight);
    __m256i pairs[4] = {_mm256_unpacklo_epi16(along_lo, across_lo), _mm256_unpackhi_epi16(along_lo, across_lo),
                        _mm256_unpacklo_epi16(along_hi, across_hi), _mm256_unpackhi_epi16(along_hi, across_hi)};
    // Pixel 0 of the block is in the low half's first pixel pair, pixel 7
    // in the high half's second.
    const __m256i along_wlo = at_start ? _mm256_mullo_epi16(along_lo, double_first) : along_lo;
    const __m256i along_whi = at_end ? _mm256_mullo_epi16(along_hi, double_last) : along_hi;
    const __m256i weighted[4] = {_mm256_unpacklo_epi16(along_wlo, wlo), _mm256_unpackhi_epi16(along_wlo, wlo),
                                 _mm256_unpacklo_epi16(along_whi, whi), _mm256_unpackhi_epi16(along_whi, whi)};
    __m256i energy[4];
    for (int i = 0; i < 4; ++i) energy[i] = _mm256_madd_epi16(weighted[i], weighted[i]);
    TransposeHalves(pairs);
    TransposeHalves(energy);
    __m256i best_pair = pairs[0], best_energy = energy[0];
    for (int c = 1; c < 4; ++c) {
      // A later byte only when strictly stronger.
      const __m256i take = _mm256_cmpgt_epi32(energy[c], best_energy);
      best_pair = _mm256_blendv_epi8(best_pair, pairs[c], take);
      best_energy = _mm256_blendv_epi8(best_energy, energy[c], take);
    }
    const __m256i along_d = _mm256_srai_epi32(_mm256_slli_epi32(best_pair, 16), 16);
    const __m256i across_d = _mm256_srai_epi32(best_pair, 16);
    const __m256 gx = _mm256_mul_ps(_mm256_cvtepi32_ps(along_d), along_factor);
    const __m256 gy = _mm256_mul_ps(_mm256_cvtepi32_ps(across_d), vacross);
    const __m256 e = _mm256_add_ps(_mm256_mul_ps(gx, gx), _mm256_mul_ps(gy, gy));
    const __m256 moving = _mm256_cmp_ps(e, zero, _CMP_NEQ_UQ);
    const __m256 m = _mm256_sqrt_ps(e);
    // Where nothing moves 0 / 0 is masked to 0.
    const __m256 unit = _mm256_and_ps(moving, _mm256_div_ps(gx, m));
    // No clamp: m >= |gx| (the square root of the exact energy rounds no
    // lower than |gx|), so |unit| <= 1 and the index lies in 1136 .. 23862,
    // inside the table.
    const __m256i index = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_add_ps(unit, offset), steps));
    // Eight plain loads: the gather instruction is slower on processors
    // that split it into as many loads anyway.
    alignas(32) uint32_t at_index[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at_index), index);
    const __m256 t = _mm256_setr_ps(acos_table[at_index[0]], acos_table[at_index[1]],
                                    acos_table[at_index[2]], acos_table[at_index[3]],
                                    acos_table[at_index[4]], acos_table[at_index[5]],
                                    acos_table[at_index[6]], acos_table[at_index[7]]);
    const __m256 folded =
        _mm256_blendv_ps(_mm256_blendv_ps(t, _mm256_sub_ps(pi, t), _mm256_cmp_ps(gy, zero, _CMP_LT_OS)),
                         zero, _mm256_cmp_ps(t, top, _CMP_GT_OS));
    _mm256_storeu_ps(magnitude + p, _mm256_and_ps(moving, m));
    _mm256_storeu_ps(orientation + p, _mm256_and_ps(moving, folded));
  }
}

void LineCells_AVX2(const float* magnitude, const float* orientation, int length, float* cells) {
  const __m256 weight = _mm256_set1_ps(1.0f / 64.0f);
  const __m256 bin_scale = _mm256_set1_ps(8.0f * 0.31830987f);
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256i seven = _mm256_set1_epi32(7);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  // Lane b holds the bin after o0 exactly where b - 1 = o0 (mod 8).
  const __m256i lanes_before = _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6);
  // Pixel p + j (p a multiple of 8) lies (2k + 1) / 16 of the way from the
  // centre of the cell below to the next, k = (j + 4) mod 8.
  __m256 above[8], below[8];
  for (int j = 0; j < 8; ++j) {
    above[j] = _mm256_set1_ps(static_cast<float>(2 * ((j + 4) & 7) + 1) * 0.0625f);
    below[j] = _mm256_sub_ps(one, above[j]);
  }
  alignas(32) int32_t bins[8];
  alignas(32) float first[8], second[8];
  for (int p = 0; p < length; p += 8) {
    const __m256 m = _mm256_mul_ps(_mm256_loadu_ps(magnitude + p), weight);
    const __m256 fo = _mm256_mul_ps(_mm256_loadu_ps(orientation + p), bin_scale);
    const __m256i bin = _mm256_cvttps_epi32(fo);
    const __m256 w1 = _mm256_sub_ps(fo, _mm256_cvtepi32_ps(bin));
    const __m256 w0 = _mm256_sub_ps(one, w1);
    _mm256_store_si256(reinterpret_cast<__m256i*>(bins), _mm256_and_si256(bin, seven));
    _mm256_store_ps(first, _mm256_mul_ps(m, w0));
    _mm256_store_ps(second, _mm256_mul_ps(m, w1));
    // Two groups of four pixels, each added to its own pair of cells as the
    // SSE2 row adds them.
    for (int group = 0; group < 2; ++group) {
      __m256 below_acc = _mm256_setzero_ps(), above_acc = _mm256_setzero_ps();
      for (int j = 4 * group; j < 4 * group + 4; ++j) {
        const __m256i b0 = _mm256_set1_epi32(bins[j]);
        const __m256 v = _mm256_or_ps(
            _mm256_and_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(lanes, b0)),
                          _mm256_broadcast_ss(first + j)),
            _mm256_and_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(lanes_before, b0)),
                          _mm256_broadcast_ss(second + j)));
        below_acc = _mm256_add_ps(below_acc, _mm256_mul_ps(v, below[j]));
        above_acc = _mm256_add_ps(above_acc, _mm256_mul_ps(v, above[j]));
      }
      float* below_cell = cells + static_cast<ptrdiff_t>((p + 4 * group + 4) >> 3) * 8;
      _mm256_storeu_ps(below_cell, _mm256_add_ps(_mm256_loadu_ps(below_cell), below_acc));
      _mm256_storeu_ps(below_cell + 8, _mm256_add_ps(_mm256_loadu_ps(below_cell + 8), above_acc));
    }
  }
}

}  // namespace effects
