/*
 * Turns lines of four-byte pixels into direction histograms, four pixels per step.
 * LineGradients_SSE2 takes differences between neighbouring pixels, keeps the strongest of the
 * four channels and writes a magnitude and a direction folded onto a half turn, so opposite
 * gradients count as the same. LineCells_SSE2 reads two such arrays and shares each pixel between
 * two adjacent direction bins and two adjacent cells of eight pixels. It adds to what the cells
 * already hold, so several lines can build up in one row of cells and the caller decides when to
 * clear it. No state is kept between calls.
 */
#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstddef>
#include <cstdint>

#include "effects/handengine/hogfeatures_internal.h"

namespace effects {
namespace {

// Picks a where the mask is set and b elsewhere, bit by bit, so each mask lane must be all ones or
// all zeros, as the SSE comparisons give.
inline __m128 Select(__m128 mask, __m128 a, __m128 b) {
  return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

}  // namespace

namespace {

// Transposes four vectors of four 32-bit lanes, bit for bit.
inline void Transpose(__m128i v[4]) {
  __m128 a = _mm_castsi128_ps(v[0]), b = _mm_castsi128_ps(v[1]);
  __m128 c = _mm_castsi128_ps(v[2]), d = _mm_castsi128_ps(v[3]);
  _MM_TRANSPOSE4_PS(a, b, c, d);
  v[0] = _mm_castps_si128(a);
  v[1] = _mm_castps_si128(b);
  v[2] = _mm_castps_si128(c);
  v[3] = _mm_castps_si128(d);
}

inline __m128i SelectInt(__m128i mask, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

}  // namespace

// Handles pixels first to first + 4 * blocks - 1 and writes no others. The line must be readable
// one pixel further at both ends, for the left and right neighbours; before and after are read
// only at the pixels themselves. table_size must be at least 1.
void LineGradients_SSE2(const uint8_t* line, const uint8_t* before, const uint8_t* after,
                        int first, int blocks, float across_factor,
                        const float* acos_table, int table_size, float* magnitude,
                        float* orientation) {
  const __m128i zero_i = _mm_setzero_si128();
  // Byte differences are whole numbers, so the energies compare exactly as
  // integers: along the line the factor is 0.5, across it 0.5 or 1, and
  // doubling the across difference in the second case keeps the ratio.
  const __m128i across_weight = _mm_set1_epi16(across_factor == 1.0f ? 2 : 1);
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 vacross = _mm_set1_ps(across_factor);
  const __m128 zero = _mm_setzero_ps();
  // The cosine runs from -1 to 1, so adding 1.1 keeps the table position positive: about 1136 at
  // -1 and 23862 at 1.
  const __m128 offset = _mm_set1_ps(1.1f);
  const __m128 steps = _mm_set1_ps(11363.182f);
  const __m128 pi = _mm_set1_ps(3.1415927f);
  const __m128 top = _mm_set1_ps(3.1415827f);
  for (int block = 0; block < blocks; ++block) {
    const int p = first + block * 4;
    const ptrdiff_t at = static_cast<ptrdiff_t>(p) * 4;
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + at - 4));
    const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + at + 4));
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(before + at));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(after + at));
    // Pixels 0-1 and 2-3, four channels each, as 16-bit differences.
    const __m128i along_lo = _mm_sub_epi16(_mm_unpacklo_epi8(r, zero_i), _mm_unpacklo_epi8(l, zero_i));
    const __m128i along_hi = _mm_sub_epi16(_mm_unpackhi_epi8(r, zero_i), _mm_unpackhi_epi8(l, zero_i));
    const __m128i across_lo = _mm_sub_epi16(_mm_unpacklo_epi8(d, zero_i), _mm_unpacklo_epi8(u, zero_i));
    const __m128i across_hi = _mm_sub_epi16(_mm_unpackhi_epi8(d, zero_i), _mm_unpackhi_epi8(u, zero_i));
    // The doubled difference is at most 510 in size and still fits 16 bits.
    const __m128i wlo = _mm_mullo_epi16(across_lo, across_weight);
    const __m128i whi = _mm_mullo_epi16(across_hi, across_weight);
    // Per pixel: (along, across) pairs of the four channels, and energies.
    __m128i pairs[4] = {_mm_unpacklo_epi16(along_lo, across_lo), _mm_unpackhi_epi16(along_lo, across_lo),
                        _mm_unpacklo_epi16(along_hi, across_hi), _mm_unpackhi_epi16(along_hi, across_hi)};
    const __m128i weighted[4] = {_mm_unpacklo_epi16(along_lo, wlo), _mm_unpackhi_epi16(along_lo, wlo),
                                 _mm_unpacklo_epi16(along_hi, whi), _mm_unpackhi_epi16(along_hi, whi)};
    __m128i energy[4];
    // Squares and adds each (along, across) pair into one 32-bit lane. The largest sum, 255 * 255
    // + 510 * 510 = 325125, would not fit 16 bits.
    for (int i = 0; i < 4; ++i) energy[i] = _mm_madd_epi16(weighted[i], weighted[i]);
    // Channel-major: lane i is pixel i.
    Transpose(pairs);
    Transpose(energy);
    __m128i best_pair = pairs[0], best_energy = energy[0];
    for (int c = 1; c < 4; ++c) {
      // A later byte only when strictly stronger.
      const __m128i take = _mm_cmpgt_epi32(energy[c], best_energy);
      best_pair = SelectInt(take, pairs[c], best_pair);
      best_energy = SelectInt(take, energy[c], best_energy);
    }
    // The along difference is the low half of the lane: shifting it up and back down
    // arithmetically restores its sign. The across difference is already the high half, so one
    // shift does.
    const __m128i along_d = _mm_srai_epi32(_mm_slli_epi32(best_pair, 16), 16);
    const __m128i across_d = _mm_srai_epi32(best_pair, 16);
    const __m128 gx = _mm_mul_ps(_mm_cvtepi32_ps(along_d), half);
    const __m128 gy = _mm_mul_ps(_mm_cvtepi32_ps(across_d), vacross);
    const __m128 e = _mm_add_ps(_mm_mul_ps(gx, gx), _mm_mul_ps(gy, gy));
    const __m128 moving = _mm_cmpneq_ps(e, zero);
    const __m128 m = _mm_sqrt_ps(e);
    // A flat pixel divides by 1 rather than 0, which avoids a NaN, and its cosine becomes 0. The
    // same mask later clears its magnitude and direction.
    const __m128 unit = _mm_and_ps(moving, _mm_div_ps(gx, Select(moving, m, _mm_set1_ps(1.0f))));
    alignas(16) int32_t index[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(index),
                    _mm_cvttps_epi32(_mm_mul_ps(_mm_add_ps(unit, offset), steps)));
    alignas(16) float theta[4];
    // SSE2 has no gather instruction, so the four look-ups are scalar. The clamp keeps each one
    // inside the table.
    for (int i = 0; i < 4; ++i) {
      int k = index[i] < 0 ? 0 : index[i];
      k = k > table_size - 1 ? table_size - 1 : k;
      theta[i] = acos_table[k];
    }
    const __m128 t = _mm_load_ps(theta);
    // The cosine alone cannot tell up from down, so a negative gy mirrors the angle. With gx = 3
    // and gy = -4 the cosine is 0.6, t is about 0.927 and the result about 2.214. An angle within
    // 0.00001 of pi becomes 0, the same direction on a half turn.
    const __m128 folded = Select(_mm_cmpgt_ps(t, top), zero,
                                 Select(_mm_cmplt_ps(gy, zero), _mm_sub_ps(pi, t), t));
    _mm_storeu_ps(magnitude + p, _mm_and_ps(moving, m));
    _mm_storeu_ps(orientation + p, _mm_and_ps(moving, folded));
  }
}

namespace {

// Pixel J of a block of four: its bins as two vectors of four lanes (a0 in
// lane o0, a1 in lane o1), weighted into the cells below and above.
template <int J>
inline void AddPixel(__m128i o0, __m128i o1, __m128 a0, __m128 a1, __m128 below, __m128 above,
                     __m128 acc[4]) {
  const __m128i lanes_lo = _mm_setr_epi32(0, 1, 2, 3);
  const __m128i lanes_hi = _mm_setr_epi32(4, 5, 6, 7);
  // J * 0x55 repeats the two-bit lane number four times, so lane J fills the vector; J = 2 gives
  // 0xAA. The shuffle needs a compile-time constant, hence the template parameter.
  const __m128i b0 = _mm_shuffle_epi32(o0, J * 0x55);
  const __m128i b1 = _mm_shuffle_epi32(o1, J * 0x55);
  const __m128 v0 = _mm_shuffle_ps(a0, a0, J * 0x55);
  const __m128 v1 = _mm_shuffle_ps(a1, a1, J * 0x55);
  // Each value survives only in the lane whose number equals its bin. The two bins must differ, as
  // LineCells_SSE2 ensures, or the OR would mix the bits of two floats.
  const __m128 lo = _mm_or_ps(_mm_and_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(lanes_lo, b0)), v0),
                              _mm_and_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(lanes_lo, b1)), v1));
  const __m128 hi = _mm_or_ps(_mm_and_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(lanes_hi, b0)), v0),
                              _mm_and_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(lanes_hi, b1)), v1));
  acc[0] = _mm_add_ps(acc[0], _mm_mul_ps(lo, below));
  acc[1] = _mm_add_ps(acc[1], _mm_mul_ps(hi, below));
  acc[2] = _mm_add_ps(acc[2], _mm_mul_ps(lo, above));
  acc[3] = _mm_add_ps(acc[3], _mm_mul_ps(hi, above));
}

}  // namespace

// Reads whole blocks of four, so a length that is not a multiple of 4 is rounded up. Cell 0 lies
// before the line's first full cell: a length of 16 touches cells 0 to 3, or 32 floats.
void LineCells_SSE2(const float* magnitude, const float* orientation, int length, float* cells) {
  const __m128 weight = _mm_set1_ps(1.0f / 64.0f);
  const __m128 bin_scale = _mm_set1_ps(8.0f * 0.31830987f);
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128i seven = _mm_set1_epi32(7);
  const __m128i one_i = _mm_set1_epi32(1);
  for (int p = 0; p < length; p += 4) {
    const __m128 m = _mm_mul_ps(_mm_loadu_ps(magnitude + p), weight);
    const __m128 fo = _mm_mul_ps(_mm_loadu_ps(orientation + p), bin_scale);
    const __m128i bin = _mm_cvttps_epi32(fo);
    // The fraction is taken before the bin is wrapped. A direction of pi scales to about 8, which
    // must give bin 0 with a fraction near 0, not near 8.
    const __m128 w1 = _mm_sub_ps(fo, _mm_cvtepi32_ps(bin));
    const __m128 w0 = _mm_sub_ps(one, w1);
    const __m128i o0 = _mm_and_si128(bin, seven);
    // Bins form a ring: a scaled direction of 7.75 puts a quarter in bin 7 and three quarters in
    // bin 0.
    const __m128i o1 = _mm_and_si128(_mm_add_epi32(o0, one_i), seven);
    const __m128 a0 = _mm_mul_ps(m, w0);
    const __m128 a1 = _mm_mul_ps(m, w1);
    // Pixel p + j lies at (2k + 1) / 16 of the way from the centre of the
    // cell below to the next, k = (p + j + 4) mod 8.
    const int cell = (p + 4) >> 3;
    // As p is a multiple of 4, k is 0 or 4, so all four pixels lie between the same two cell
    // centres. At p = 0 the upper shares are 9/16 to 15/16 into cell 1; at p = 4 they are 1/16 to
    // 7/16 into cell 2.
    const int k = (p + 4) & 7;
    __m128 acc[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    const __m128 above0 = _mm_set1_ps(static_cast<float>(2 * k + 1) * 0.0625f);
    const __m128 above1 = _mm_set1_ps(static_cast<float>(2 * k + 3) * 0.0625f);
    const __m128 above2 = _mm_set1_ps(static_cast<float>(2 * k + 5) * 0.0625f);
    const __m128 above3 = _mm_set1_ps(static_cast<float>(2 * k + 7) * 0.0625f);
    AddPixel<0>(o0, o1, a0, a1, _mm_sub_ps(one, above0), above0, acc);
    AddPixel<1>(o0, o1, a0, a1, _mm_sub_ps(one, above1), above1, acc);
    AddPixel<2>(o0, o1, a0, a1, _mm_sub_ps(one, above2), above2, acc);
    AddPixel<3>(o0, o1, a0, a1, _mm_sub_ps(one, above3), above3, acc);
    float* below_cell = cells + static_cast<ptrdiff_t>(cell) * 8;
    float* above_cell = below_cell + 8;
    _mm_storeu_ps(below_cell, _mm_add_ps(_mm_loadu_ps(below_cell), acc[0]));
    _mm_storeu_ps(below_cell + 4, _mm_add_ps(_mm_loadu_ps(below_cell + 4), acc[1]));
    _mm_storeu_ps(above_cell, _mm_add_ps(_mm_loadu_ps(above_cell), acc[2]));
    _mm_storeu_ps(above_cell + 4, _mm_add_ps(_mm_loadu_ps(above_cell + 4), acc[3]));
  }
}

}  // namespace effects
