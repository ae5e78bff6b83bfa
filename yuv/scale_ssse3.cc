// SSSE3 scaling row kernels (this file alone is compiled with -mssse3): the
// 3/4 and 3/8 reductions and the filtered column samplers. The box forms blend
// rows with rounding pavg steps and divide by truncated reciprocals, and the
// plane column filter uses a 7-bit fraction, so their bytes may differ from
// the plain kernels (a white plane comes out 253).
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "yuv/scale_row.h"

namespace yuv {

namespace {

inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Writes the low 12 bytes of v.
inline void Store12(uint8_t* p, __m128i v) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
  const int tail = _mm_cvtsi128_si32(_mm_srli_si128(v, 8));
  __builtin_memcpy(p + 8, &tail, 4);
}

// Writes the low 6 bytes of v.
inline void Store6(uint8_t* p, __m128i v) {
  const int head = _mm_cvtsi128_si32(v);
  const int16_t tail = static_cast<int16_t>(_mm_extract_epi16(v, 2));
  __builtin_memcpy(p, &head, 4);
  __builtin_memcpy(p + 4, &tail, 2);
}

// The horizontal 3/4 filter over 32 row-blended samples into 24 outputs.
inline void Filter34Rows(const uint8_t* m, uint8_t* dst) {
  for (int g = 0; g < 8; ++g, m += 4, dst += 3) {
    dst[0] = static_cast<uint8_t>((3 * m[0] + m[1] + 2) >> 2);
    dst[1] = static_cast<uint8_t>((2 * m[1] + 2 * m[2] + 2) >> 2);
    dst[2] = static_cast<uint8_t>((m[2] + 3 * m[3] + 2) >> 2);
  }
}

inline uint32_t LoadPixel(const uint8_t* p) {
  uint32_t v;
  __builtin_memcpy(&v, p, 4);
  return v;
}

}  // namespace

void ScaleRowDown34_SSSE3(const uint8_t* src, ptrdiff_t, uint8_t* dst, int dst_width) {
  const __m128i pick = _mm_setr_epi8(0, 1, 3, 4, 5, 7, 8, 9, 11, 12, 13, 15, -1, -1, -1, -1);
  do {
    Store12(dst, _mm_shuffle_epi8(Load(src), pick));
    Store12(dst + 12, _mm_shuffle_epi8(Load(src + 16), pick));
    src += 32;
    dst += 24;
    dst_width -= 24;
  } while (dst_width > 0);
}

void ScaleRowDown34_1_Box_SSSE3(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst,
                                int dst_width) {
  alignas(16) uint8_t m[32];
  do {
    for (int h = 0; h < 2; ++h) {
      _mm_store_si128(reinterpret_cast<__m128i*>(m + 16 * h),
                      _mm_avg_epu8(Load(src + 16 * h), Load(src + src_stride + 16 * h)));
    }
    Filter34Rows(m, dst);
    src += 32;
    dst += 24;
    dst_width -= 24;
  } while (dst_width > 0);
}

void ScaleRowDown34_0_Box_SSSE3(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst,
                                int dst_width) {
  alignas(16) uint8_t m[32];
  do {
    for (int h = 0; h < 2; ++h) {
      const __m128i s = Load(src + 16 * h);
      const __m128i t = Load(src + src_stride + 16 * h);
      _mm_store_si128(reinterpret_cast<__m128i*>(m + 16 * h), _mm_avg_epu8(s, _mm_avg_epu8(t, s)));
    }
    Filter34Rows(m, dst);
    src += 32;
    dst += 24;
    dst_width -= 24;
  } while (dst_width > 0);
}

void ScaleRowDown38_SSSE3(const uint8_t* src, ptrdiff_t, uint8_t* dst, int dst_width) {
  const __m128i pick = _mm_setr_epi8(0, 3, 6, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  do {
    Store6(dst, _mm_shuffle_epi8(Load(src), pick));
    Store6(dst + 6, _mm_shuffle_epi8(Load(src + 16), pick));
    src += 32;
    dst += 12;
    dst_width -= 12;
  } while (dst_width > 0);
}

void ScaleRowDown38_2_Box_SSSE3(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst,
                                int dst_width) {
  alignas(16) uint8_t m[16];
  do {
    _mm_store_si128(reinterpret_cast<__m128i*>(m), _mm_avg_epu8(Load(src), Load(src + src_stride)));
    for (int g = 0; g < 2; ++g) {
      const uint8_t* c = m + 8 * g;
      dst[3 * g] = static_cast<uint8_t>(((c[0] + c[1] + c[2]) * 21845) >> 16);
      dst[3 * g + 1] = static_cast<uint8_t>(((c[3] + c[4] + c[5]) * 21845) >> 16);
      dst[3 * g + 2] = static_cast<uint8_t>(((c[6] + c[7]) * 32768) >> 16);
    }
    src += 16;
    dst += 6;
    dst_width -= 6;
  } while (dst_width > 0);
}

void ScaleRowDown38_3_Box_SSSE3(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst,
                                int dst_width) {
  const __m128i zero = _mm_setzero_si128();
  alignas(16) uint16_t sums[16];
  do {
    const __m128i s = Load(src);
    const __m128i t = Load(src + src_stride);
    const __m128i u = Load(src + 2 * src_stride);
    const __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(t, zero)),
                                     _mm_unpacklo_epi8(u, zero));
    const __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(t, zero)),
                                     _mm_unpackhi_epi8(u, zero));
    _mm_store_si128(reinterpret_cast<__m128i*>(sums), lo);
    _mm_store_si128(reinterpret_cast<__m128i*>(sums + 8), hi);
    for (int g = 0; g < 2; ++g) {
      const uint16_t* c = sums + 8 * g;
      dst[3 * g] = static_cast<uint8_t>(((c[0] + c[1] + c[2]) * 7281) >> 16);
      dst[3 * g + 1] = static_cast<uint8_t>(((c[3] + c[4] + c[5]) * 7281) >> 16);
      dst[3 * g + 2] = static_cast<uint8_t>(((c[6] + c[7]) * 10922) >> 16);
    }
    src += 16;
    dst += 6;
    dst_width -= 6;
  } while (dst_width > 0);
}

// The index is the upper half of x as an unsigned 16-bit value (sources below
// 32768 samples); a zero weight never reads the right neighbour. Eight
// outputs a round: the sample pairs are gathered into 16-bit lanes and
// weighted (127 - f, f) with one pmaddubsw.
namespace {

inline int SamplePair(const uint8_t* src, uint32_t pos) {
  const uint8_t* a = src + (pos >> 16);
  return a[0] | a[((pos >> 9) & 0x7f) != 0] << 8;
}

}  // namespace

void ScaleFilterCols_SSSE3(uint8_t* dst, const uint8_t* src, int dst_width, int x, int dx) {
  uint32_t pos = static_cast<uint32_t>(x);
  const uint32_t step = static_cast<uint32_t>(dx);
  // The weights of 8 columns from their positions in two blocks of four
  // 32-bit lanes (wrapping as the scalar positions do); only the sample
  // pairs are gathered one by one.
  const __m128i lanes_lo = _mm_setr_epi32(0, static_cast<int>(step), static_cast<int>(2 * step),
                                          static_cast<int>(3 * step));
  const __m128i lanes_hi = _mm_add_epi32(lanes_lo, _mm_set1_epi32(static_cast<int>(4 * step)));
  const __m128i fraction_mask = _mm_set1_epi32(0x7f);
  const __m128i k127 = _mm_set1_epi16(127);
  const __m128i k1 = _mm_set1_epi16(1);
  // The last column's left sample is the furthest byte the caller vouches for.
  const bool enlarging = dst_width > 0 && step < 0x10000;
  const uint32_t last = enlarging ? (pos + static_cast<uint32_t>(dst_width - 1) * step) >> 16 : 0;
  int j = 0;
  for (; j + 8 <= dst_width; j += 8) {
    const __m128i base = _mm_set1_epi32(static_cast<int>(pos));
    const __m128i f_lo = _mm_and_si128(_mm_srli_epi32(_mm_add_epi32(base, lanes_lo), 9), fraction_mask);
    const __m128i f_hi = _mm_and_si128(_mm_srli_epi32(_mm_add_epi32(base, lanes_hi), 9), fraction_mask);
    const __m128i f = _mm_packs_epi32(f_lo, f_hi);
    const __m128i weights = _mm_or_si128(_mm_slli_epi16(f, 8), _mm_sub_epi16(k127, f));
    __m128i pairs;
    const uint32_t first = pos >> 16;
    if (enlarging && first + 15 <= last) {
      // Eight columns of an enlarging step lie within 9 source bytes: one load
      // and a shuffle of the pairs (a pair at a whole position takes its right
      // neighbour at weight 0, so the bytes match the guarded gather below).
      const __m128i from = _mm_set1_epi32(static_cast<int>(first));
      const __m128i i_lo = _mm_sub_epi32(_mm_srli_epi32(_mm_add_epi32(base, lanes_lo), 16), from);
      const __m128i i_hi = _mm_sub_epi32(_mm_srli_epi32(_mm_add_epi32(base, lanes_hi), 16), from);
      const __m128i i = _mm_packs_epi32(i_lo, i_hi);
      const __m128i order = _mm_or_si128(i, _mm_slli_epi16(_mm_add_epi16(i, k1), 8));
      pairs = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + first)), order);
      pos += 8 * step;
      const __m128i sums = _mm_srli_epi16(_mm_maddubs_epi16(pairs, weights), 7);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + j), _mm_packus_epi16(sums, sums));
      continue;
    }
    pairs = _mm_cvtsi32_si128(SamplePair(src, pos));
    pairs = _mm_insert_epi16(pairs, SamplePair(src, pos + step), 1);
    pairs = _mm_insert_epi16(pairs, SamplePair(src, pos + 2 * step), 2);
    pairs = _mm_insert_epi16(pairs, SamplePair(src, pos + 3 * step), 3);
    pairs = _mm_insert_epi16(pairs, SamplePair(src, pos + 4 * step), 4);
    pairs = _mm_insert_epi16(pairs, SamplePair(src, pos + 5 * step), 5);
    pairs = _mm_insert_epi16(pairs, SamplePair(src, pos + 6 * step), 6);
    pairs = _mm_insert_epi16(pairs, SamplePair(src, pos + 7 * step), 7);
    pos += 8 * step;
    const __m128i sums = _mm_srli_epi16(_mm_maddubs_epi16(pairs, weights), 7);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + j), _mm_packus_epi16(sums, sums));
  }
  for (; j < dst_width; ++j, pos += step) {
    const int pair = SamplePair(src, pos);
    const int f = static_cast<int>((pos >> 9) & 0x7f);
    dst[j] = static_cast<uint8_t>(((pair & 0xff) * (127 - f) + (pair >> 8) * f) >> 7);
  }
}

void ScaleFilterColsBlocks_SSSE3(uint8_t* dst, const uint8_t* src, int blocks,
                                 const int32_t* offsets, const uint8_t* patterns) {
  int b = 0;
  for (; b + 2 <= blocks; b += 2, dst += 16, patterns += 64) {
    const __m128i p0 = _mm_shuffle_epi8(Load(src + offsets[b]), Load(patterns));
    const __m128i p1 = _mm_shuffle_epi8(Load(src + offsets[b + 1]), Load(patterns + 32));
    const __m128i s0 = _mm_srli_epi16(_mm_maddubs_epi16(p0, Load(patterns + 16)), 7);
    const __m128i s1 = _mm_srli_epi16(_mm_maddubs_epi16(p1, Load(patterns + 48)), 7);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(s0, s1));
  }
  if (b < blocks) {
    const __m128i p = _mm_shuffle_epi8(Load(src + offsets[b]), Load(patterns));
    const __m128i sums = _mm_srli_epi16(_mm_maddubs_epi16(p, Load(patterns + 16)), 7);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(sums, sums));
  }
}

void ScaleColsBlocks_SSSE3(uint8_t* dst, const uint8_t* src, int blocks, const int32_t* offsets,
                           const uint8_t* patterns) {
  for (int b = 0; b < blocks; ++b, dst += 16, patterns += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                     _mm_shuffle_epi8(Load(src + offsets[b]), Load(patterns)));
  }
}

void ScaleARGBFilterCols_SSSE3(uint8_t* dst, const uint8_t* src, int dst_width, int x, int dx) {
  // Bytes a0 b0 a1 b1 a2 b2 a3 b3 per pixel, weights (127 - f, f) per pair.
  const __m128i interleave = _mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
  uint32_t pos = static_cast<uint32_t>(x);
  int j = 0;
  auto pair_of = [&](uint32_t p) -> __m128i {
    const uint8_t* a = src + (p >> 16) * 4;
    const int f = static_cast<int>((p >> 9) & 0x7f);
    const uint32_t b = f ? LoadPixel(a + 4) : 0;
    return _mm_set_epi32(0, 0, static_cast<int>(b), static_cast<int>(LoadPixel(a)));
  };
  auto weights_of = [](uint32_t p) -> int {
    const int f = static_cast<int>((p >> 9) & 0x7f);
    return ((f << 8) | (127 - f)) & 0xffff;
  };
  for (; j + 2 <= dst_width; j += 2) {
    const uint32_t p0 = pos;
    const uint32_t p1 = pos + static_cast<uint32_t>(dx);
    pos = p1 + static_cast<uint32_t>(dx);
    const __m128i pixels = _mm_shuffle_epi8(_mm_unpacklo_epi64(pair_of(p0), pair_of(p1)), interleave);
    const __m128i w = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<int16_t>(weights_of(p0))),
                                         _mm_set1_epi16(static_cast<int16_t>(weights_of(p1))));
    const __m128i sums = _mm_srli_epi16(_mm_maddubs_epi16(pixels, w), 7);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 4 * j), _mm_packus_epi16(sums, sums));
  }
  if (j < dst_width) {
    const __m128i pixels = _mm_shuffle_epi8(pair_of(pos), interleave);
    const __m128i w = _mm_set1_epi16(static_cast<int16_t>(weights_of(pos)));
    const __m128i sums = _mm_srli_epi16(_mm_maddubs_epi16(pixels, w), 7);
    const int v = _mm_cvtsi128_si32(_mm_packus_epi16(sums, sums));
    __builtin_memcpy(dst + 4 * j, &v, 4);
  }
}

}  // namespace yuv
