#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "effects/handengine/hogfeatures_internal.h"

namespace effects {
namespace {

#define HOG_AVX2_INLINE inline __attribute__((always_inline))

// Transposes the 4 x 4 blocks of 32-bit lanes in each 128-bit half, bit for
// bit: with pixels p and p + 4 in a, p + 1 and p + 5 in b and so on, a .. d
// then hold channels 0 .. 3 of pixels p .. p + 7 in order.
HOG_AVX2_INLINE void TransposeHalves(__m256i& a, __m256i& b, __m256i& c, __m256i& d) {
  const __m256 fa = _mm256_castsi256_ps(a), fb = _mm256_castsi256_ps(b);
  const __m256 fc = _mm256_castsi256_ps(c), fd = _mm256_castsi256_ps(d);
  const __m256d t0 = _mm256_castps_pd(_mm256_unpacklo_ps(fa, fb));
  const __m256d t1 = _mm256_castps_pd(_mm256_unpackhi_ps(fa, fb));
  const __m256d t2 = _mm256_castps_pd(_mm256_unpacklo_ps(fc, fd));
  const __m256d t3 = _mm256_castps_pd(_mm256_unpackhi_ps(fc, fd));
  a = _mm256_castpd_si256(_mm256_unpacklo_pd(t0, t2));
  b = _mm256_castpd_si256(_mm256_unpackhi_pd(t0, t2));
  c = _mm256_castpd_si256(_mm256_unpacklo_pd(t1, t3));
  d = _mm256_castpd_si256(_mm256_unpackhi_pd(t1, t3));
}

// Stores eight lanes to be read one by one. The empty statement tells the
// compiler the array may have changed, so the reads stay loads: otherwise it
// moves each lane out of the register, which here costs more than a load.
HOG_AVX2_INLINE void StoreForLoads(__m256i v, int32_t (&lanes)[8]) {
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), v);
  asm("" : "+m"(lanes));
}

// A later byte only where strictly stronger.
HOG_AVX2_INLINE void TakeStronger(__m256i pair, __m256i energy, __m256i& best_pair,
                                  __m256i& best_energy) {
  // Whole-lane masks: a lane blend (the byte blend's masks would be
  // rebuilt byte by byte).
  const __m256 take = _mm256_castsi256_ps(_mm256_cmpgt_epi32(energy, best_energy));
  best_pair = _mm256_castps_si256(
      _mm256_blendv_ps(_mm256_castsi256_ps(best_pair), _mm256_castsi256_ps(pair), take));
  best_energy = _mm256_castps_si256(
      _mm256_blendv_ps(_mm256_castsi256_ps(best_energy), _mm256_castsi256_ps(energy), take));
}

// Magnitude and folded orientation of the eight pixels at byte `at` of the
// line. kFirst: the block holds the line's first pixel, kLast its last one
// (each its own missing neighbour: a one-sided along difference that counts
// whole, not half; in the integer energies that doubles it). kEdgeLine: the
// line is the image's first or last (across factor 1: the across difference
// doubled in the energies, so that whole-number energies keep their ratio).
template <bool kFirst, bool kLast, bool kEdgeLine>
HOG_AVX2_INLINE void GradientBlock(const uint8_t* line, const uint8_t* before,
                                   const uint8_t* after, ptrdiff_t at, __m256 across_factor,
                                   const float* acos_table, __m256* magnitude,
                                   __m256* orientation) {
  const __m256i zero_i = _mm256_setzero_si256();
  __m256i l, r;
  if (kFirst || kLast) {
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + at));
    l = kFirst ? _mm256_permutevar8x32_epi32(here, _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6))
               : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + at - 4));
    r = kLast ? _mm256_permutevar8x32_epi32(here, _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 7))
              : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + at + 4));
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
  __m256i p0 = _mm256_unpacklo_epi16(along_lo, across_lo);
  __m256i p1 = _mm256_unpackhi_epi16(along_lo, across_lo);
  __m256i p2 = _mm256_unpacklo_epi16(along_hi, across_hi);
  __m256i p3 = _mm256_unpackhi_epi16(along_hi, across_hi);
  __m256i e0, e1, e2, e3;
  if (kFirst || kLast || kEdgeLine) {
    // Pixel 0 of the block is in the low half's first pixel pair, pixel 7
    // in the high half's second.
    const __m256i wlo = kEdgeLine ? _mm256_slli_epi16(across_lo, 1) : across_lo;
    const __m256i whi = kEdgeLine ? _mm256_slli_epi16(across_hi, 1) : across_hi;
    const __m256i along_wlo =
        kFirst ? _mm256_mullo_epi16(along_lo, _mm256_setr_epi16(2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1))
               : along_lo;
    const __m256i along_whi =
        kLast ? _mm256_mullo_epi16(along_hi, _mm256_setr_epi16(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2))
              : along_hi;
    const __m256i w0 = _mm256_unpacklo_epi16(along_wlo, wlo);
    const __m256i w1 = _mm256_unpackhi_epi16(along_wlo, wlo);
    const __m256i w2 = _mm256_unpacklo_epi16(along_whi, whi);
    const __m256i w3 = _mm256_unpackhi_epi16(along_whi, whi);
    e0 = _mm256_madd_epi16(w0, w0);
    e1 = _mm256_madd_epi16(w1, w1);
    e2 = _mm256_madd_epi16(w2, w2);
    e3 = _mm256_madd_epi16(w3, w3);
  } else {
    e0 = _mm256_madd_epi16(p0, p0);
    e1 = _mm256_madd_epi16(p1, p1);
    e2 = _mm256_madd_epi16(p2, p2);
    e3 = _mm256_madd_epi16(p3, p3);
  }
  TransposeHalves(p0, p1, p2, p3);
  TransposeHalves(e0, e1, e2, e3);
  __m256i best_pair = p0, best_energy = e0;
  TakeStronger(p1, e1, best_pair, best_energy);
  TakeStronger(p2, e2, best_pair, best_energy);
  TakeStronger(p3, e3, best_pair, best_energy);
  const __m256i along_d = _mm256_srai_epi32(_mm256_slli_epi32(best_pair, 16), 16);
  const __m256i across_d = _mm256_srai_epi32(best_pair, 16);
  __m256 along_factor = _mm256_set1_ps(0.5f);
  if (kFirst) along_factor = _mm256_blend_ps(along_factor, _mm256_set1_ps(1.0f), 0x01);
  if (kLast) along_factor = _mm256_blend_ps(along_factor, _mm256_set1_ps(1.0f), 0x80);
  const __m256 zero = _mm256_setzero_ps();
  const __m256 gx = _mm256_mul_ps(_mm256_cvtepi32_ps(along_d), along_factor);
  const __m256 gy = _mm256_mul_ps(_mm256_cvtepi32_ps(across_d), across_factor);
  const __m256 e = _mm256_add_ps(_mm256_mul_ps(gx, gx), _mm256_mul_ps(gy, gy));
  const __m256 moving = _mm256_cmp_ps(e, zero, _CMP_NEQ_UQ);
  const __m256 m = _mm256_sqrt_ps(e);
  // Where nothing moves 0 / 0 is masked to 0.
  const __m256 unit = _mm256_and_ps(moving, _mm256_div_ps(gx, m));
  // No clamp: m >= |gx| (the square root of the exact energy rounds no
  // lower than |gx|), so |unit| <= 1 and the index lies in 1136 .. 23862,
  // inside the table.
  const __m256i index = _mm256_cvttps_epi32(
      _mm256_mul_ps(_mm256_add_ps(unit, _mm256_set1_ps(1.1f)), _mm256_set1_ps(11363.182f)));
  // Eight plain loads: the gather instruction is slower on processors
  // that split it into as many loads anyway.
  alignas(32) int32_t at_index[8];
  StoreForLoads(index, at_index);
  const __m256 t = _mm256_setr_ps(acos_table[at_index[0]], acos_table[at_index[1]],
                                  acos_table[at_index[2]], acos_table[at_index[3]],
                                  acos_table[at_index[4]], acos_table[at_index[5]],
                                  acos_table[at_index[6]], acos_table[at_index[7]]);
  const __m256 pi = _mm256_set1_ps(3.1415927f);
  const __m256 folded = _mm256_blendv_ps(
      _mm256_blendv_ps(t, _mm256_sub_ps(pi, t), _mm256_cmp_ps(gy, zero, _CMP_LT_OS)), zero,
      _mm256_cmp_ps(t, _mm256_set1_ps(3.1415827f), _CMP_GT_OS));
  *magnitude = _mm256_and_ps(moving, m);
  *orientation = _mm256_and_ps(moving, folded);
}

// Permutation indices that spread a pixel's two bin weights over the eight
// bins: from a source holding its weight of bin o0 in lane 4h and of the
// next bin in lane 4h + 1 (h: the half the pixel's lanes were in) and 0 in
// lane 2, entry [h][o0] puts them in lanes o0 and o0 + 1 (mod 8), 0 elsewhere.
struct SpreadIndices {
  constexpr SpreadIndices() : index() {
    for (int h = 0; h < 2; ++h) {
      for (int o0 = 0; o0 < 8; ++o0) {
        for (int b = 0; b < 8; ++b) {
          const int d = (b - o0) & 7;
          index[h * 64 + o0 * 8 + b] = d == 0 ? 4 * h : (d == 1 ? 4 * h + 1 : 2);
        }
      }
    }
  }
  alignas(32) int32_t index[2 * 8 * 8];
};
constexpr SpreadIndices kSpread;

// One group of four pixels into the cells below and above it, as the SSE2
// row sums them: sources[j] holds pixel j's two weights as kSpread expects,
// spread[j] its entry's offset in kSpread.
HOG_AVX2_INLINE void CellGroup(const __m256* sources, const int32_t* spread,
                               const __m256* below, const __m256* above, __m256* below_acc,
                               __m256* above_acc) {
  __m256 b_acc = _mm256_setzero_ps(), a_acc = _mm256_setzero_ps();
#pragma GCC unroll 4
  for (int j = 0; j < 4; ++j) {
    const __m256i index =
        _mm256_load_si256(reinterpret_cast<const __m256i*>(kSpread.index + spread[j]));
    const __m256 v = _mm256_permutevar8x32_ps(sources[j], index);
    b_acc = _mm256_add_ps(b_acc, _mm256_mul_ps(v, below[j]));
    a_acc = _mm256_add_ps(a_acc, _mm256_mul_ps(v, above[j]));
  }
  *below_acc = b_acc;
  *above_acc = a_acc;
}

// A finished cell of the line into its two cell rows.
HOG_AVX2_INLINE void AddCell(__m256 cell, __m256 below, __m256 above, float* below_row,
                             float* above_row) {
  _mm256_storeu_ps(below_row, _mm256_add_ps(_mm256_loadu_ps(below_row), _mm256_mul_ps(cell, below)));
  _mm256_storeu_ps(above_row, _mm256_add_ps(_mm256_loadu_ps(above_row), _mm256_mul_ps(cell, above)));
}

template <bool kEdgeLine>
void LineHistogram(const uint8_t* line, const uint8_t* before, const uint8_t* after, int blocks,
                   int length, float across_factor, const float* acos_table, float line_below,
                   float line_above, float* magnitude, float* orientation, float* below_row,
                   float* above_row) {
  // The gradients first, then the cells: each loop's blocks are independent
  // of one another, and short enough for the processor to overlap several.
  const __m256 vacross = _mm256_set1_ps(across_factor);
  for (int block = 0; block < blocks; ++block) {
    const ptrdiff_t at = static_cast<ptrdiff_t>(block) * 32;
    const bool last = block * 8 + 8 == length;
    __m256 mag, ori;
    if (block == 0) {
      if (last) {
        GradientBlock<true, true, kEdgeLine>(line, before, after, at, vacross, acos_table, &mag, &ori);
      } else {
        GradientBlock<true, false, kEdgeLine>(line, before, after, at, vacross, acos_table, &mag, &ori);
      }
    } else if (last) {
      GradientBlock<false, true, kEdgeLine>(line, before, after, at, vacross, acos_table, &mag, &ori);
    } else {
      GradientBlock<false, false, kEdgeLine>(line, before, after, at, vacross, acos_table, &mag, &ori);
    }
    _mm256_storeu_ps(magnitude + block * 8, mag);
    _mm256_storeu_ps(orientation + block * 8, ori);
  }
  const __m256 weight = _mm256_set1_ps(1.0f / 64.0f);
  const __m256 bin_scale = _mm256_set1_ps(8.0f * 0.31830987f);
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256i seven = _mm256_set1_epi32(7);
  const __m256 row_below = _mm256_set1_ps(line_below), row_above = _mm256_set1_ps(line_above);
  // Pixel p + j (p a multiple of 8) lies (2k + 1) / 16 of the way from the
  // centre of the cell below to the next, k = (j + 4) mod 8.
  __m256 above[8], below[8];
  for (int j = 0; j < 8; ++j) {
    above[j] = _mm256_set1_ps(static_cast<float>(2 * ((j + 4) & 7) + 1) * 0.0625f);
    below[j] = _mm256_sub_ps(one, above[j]);
  }
  // Cell k of the line takes, in this order, the above sums of groups 2k - 3
  // and 2k - 2 and the below sums of groups 2k - 1 and 2k (group g: pixels
  // 4g .. 4g + 3): block k finishes cell k, and cells k + 1 and k + 2 carry
  // their partial sums to the next block, starting from 0 as the cells
  // would in memory.
  __m256 cell = _mm256_setzero_ps(), next = _mm256_setzero_ps();
  // Pixel j's entry of kSpread: its half's 64 entries, then 8 per bin.
  const __m256i halves = _mm256_setr_epi32(0, 0, 0, 0, 64, 64, 64, 64);
  const __m256 zero = _mm256_setzero_ps();
  alignas(32) int32_t spread[8];
  for (int block = 0; block < blocks; ++block) {
    const __m256 m = _mm256_mul_ps(_mm256_loadu_ps(magnitude + block * 8), weight);
    const __m256 fo = _mm256_mul_ps(_mm256_loadu_ps(orientation + block * 8), bin_scale);
    const __m256i bin = _mm256_cvttps_epi32(fo);
    const __m256 w1 = _mm256_sub_ps(fo, _mm256_cvtepi32_ps(bin));
    const __m256 w0 = _mm256_sub_ps(one, w1);
    _mm256_store_si256(reinterpret_cast<__m256i*>(spread),
                       _mm256_add_epi32(_mm256_slli_epi32(_mm256_and_si256(bin, seven), 3), halves));
    const __m256 first = _mm256_mul_ps(m, w0), second = _mm256_mul_ps(m, w1);
    // Pixels j and j + 4 share a source: (first, second, 0, 0) in each half.
    const __m256d lo = _mm256_castps_pd(_mm256_unpacklo_ps(first, second));
    const __m256d hi = _mm256_castps_pd(_mm256_unpackhi_ps(first, second));
    const __m256d zero_d = _mm256_castps_pd(zero);
    const __m256 sources[4] = {_mm256_castpd_ps(_mm256_unpacklo_pd(lo, zero_d)),
                               _mm256_castpd_ps(_mm256_unpackhi_pd(lo, zero_d)),
                               _mm256_castpd_ps(_mm256_unpacklo_pd(hi, zero_d)),
                               _mm256_castpd_ps(_mm256_unpackhi_pd(hi, zero_d))};
    __m256 below0, above0, below1, above1;
    CellGroup(sources, spread, below, above, &below0, &above0);
    CellGroup(sources, spread + 4, below + 4, above + 4, &below1, &above1);
    const size_t offset = static_cast<size_t>(block) * 8;
    AddCell(_mm256_add_ps(cell, below0), row_below, row_above, below_row + offset, above_row + offset);
    cell = _mm256_add_ps(_mm256_add_ps(next, above0), below1);
    next = _mm256_add_ps(_mm256_setzero_ps(), above1);
  }
  const size_t offset = static_cast<size_t>(blocks) * 8;
  AddCell(cell, row_below, row_above, below_row + offset, above_row + offset);
  AddCell(next, row_below, row_above, below_row + offset + 8, above_row + offset + 8);
}

// Transposes eight rows of eight floats, bit for bit.
HOG_AVX2_INLINE void Transpose8(__m256 r[8]) {
  const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
  const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
  const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
  const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
  const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44), u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
  const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44), u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
  const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44), u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
  const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44), u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
  r[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
  r[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
  r[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
  r[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
  r[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
  r[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
  r[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
  r[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

// Lanes 0 .. rows - 1 of eight.
HOG_AVX2_INLINE __m256i FirstLanes(int rows) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(rows), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

}  // namespace

void LineHistogram_AVX2(const uint8_t* line, const uint8_t* before, const uint8_t* after,
                        int blocks, int length, float across_factor, const float* acos_table,
                        float below, float above, float* magnitude, float* orientation,
                        float* below_row, float* above_row) {
  if (across_factor == 1.0f) {
    LineHistogram<true>(line, before, after, blocks, length, across_factor, acos_table, below,
                        above, magnitude, orientation, below_row, above_row);
  } else {
    LineHistogram<false>(line, before, after, blocks, length, across_factor, acos_table, below,
                         above, magnitude, orientation, below_row, above_row);
  }
}

void NormalizeFused_AVX2(const float* histogram, int nx, int ny, float* scratch,
                         float* features) {
  const size_t row_floats = static_cast<size_t>(nx + 2) * 8;
  const size_t plane = static_cast<size_t>(nx) * ny;
  float* energy = scratch;
  float* bins = scratch + plane;
  // Each cell's energy and bins, eight cells down a cell column at a time
  // (the bins turned into one plane a bin, laid out as the energies).
  for (int cx = 0; cx < nx; ++cx) {
    for (int cy0 = 0; cy0 < ny; cy0 += 8) {
      const int rows = ny - cy0 < 8 ? ny - cy0 : 8;
      __m256 r[8];
      for (int i = 0; i < 8; ++i) {
        r[i] = i < rows ? _mm256_loadu_ps(histogram + static_cast<size_t>(cy0 + i + 1) * row_floats +
                                          static_cast<size_t>(cx + 1) * 8)
                        : _mm256_setzero_ps();
      }
      Transpose8(r);
      __m256 sum = _mm256_setzero_ps();
      for (int o = 0; o < 8; ++o) sum = _mm256_add_ps(sum, _mm256_mul_ps(r[o], r[o]));
      const __m256i mask = FirstLanes(rows);
      const size_t at = static_cast<size_t>(cx) * ny + cy0;
      _mm256_maskstore_ps(energy + at, mask, sum);
      for (int o = 0; o < 8; ++o) _mm256_maskstore_ps(bins + o * plane + at, mask, r[o]);
    }
  }
  const int w = nx - 2, h = ny - 2;
  const size_t fplane = static_cast<size_t>(w) * h;
  const __m256 eps = _mm256_set1_ps(0.000025f / (8.0f * 8.0f * 8.0f * 8.0f));
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 clip = _mm256_set1_ps(0.2f);
  for (int cx = 1; cx <= nx - 2; ++cx) {
    for (int cy0 = 1; cy0 <= ny - 2; cy0 += 8) {
      const int rows = ny - 1 - cy0 < 8 ? ny - 1 - cy0 : 8;
      const __m256i mask = FirstLanes(rows);
      auto e = [&](int x, int dy) {
        return _mm256_maskload_ps(energy + static_cast<ptrdiff_t>(x) * ny + cy0 + dy, mask);
      };
      auto norm = [&](__m256 a, __m256 b, __m256 c, __m256 d) {
        return _mm256_div_ps(
            one, _mm256_sqrt_ps(_mm256_add_ps(
                     _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(a, b), c), d), eps)));
      };
      // The four blocks holding the cell, in the portable row's order.
      const __m256 n[4] = {norm(e(cx, 0), e(cx + 1, 0), e(cx, 1), e(cx + 1, 1)),
                           norm(e(cx, -1), e(cx + 1, -1), e(cx, 0), e(cx + 1, 0)),
                           norm(e(cx - 1, 0), e(cx, 0), e(cx - 1, 1), e(cx, 1)),
                           norm(e(cx - 1, -1), e(cx, -1), e(cx - 1, 0), e(cx, 0))};
      const size_t at = static_cast<size_t>(cx) * ny + cy0;
      float* out = features + static_cast<size_t>(cx - 1) * h + (cy0 - 1);
      for (int o = 0; o < 8; ++o) {
        const __m256 v = _mm256_maskload_ps(bins + o * plane + at, mask);
        for (int g = 0; g < 4; ++g) {
          // min(0.2, x) answers x unless 0.2 < x, as std::min(x, 0.2f).
          _mm256_maskstore_ps(out + (g * 8 + o) * fplane, mask,
                              _mm256_min_ps(clip, _mm256_mul_ps(v, n[g])));
        }
      }
    }
  }
}

}  // namespace effects
