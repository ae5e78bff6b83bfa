// SSE2 scaling row kernels (this file alone is compiled with -msse2). Every
// access is an unaligned one, so the aligned and unaligned twins share their
// bodies; the scalers still choose between them by their alignment rules.
// Box kernels average with rounding pavg steps and may come out one higher
// than the plain kernels; the others give the plain kernels' bytes.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "yuv/scale_row.h"

namespace yuv {

namespace {

// Turns source rows into destination rows in fixed blocks of SSE2 registers. Apart from
// ScaleARGBCols_SSE2, which goes pixel by pixel, the row loops finish a block before they test the
// width, so a width must be a positive multiple of the block; anything else reads and writes
// beyond it. The exported plane halving kernels only forward to shared bodies, which split bytes
// into 16-bit lanes, average or select there and pack back. The ARGB kernels instead move whole
// 32-bit pixels and average their bytes in place.
inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Keeps the even-indexed byte of each 16-bit lane; a right shift by 8 yields the odd one. Together
// they split a register into the left and right samples of its pairs.
const __m128i kLowBytes = _mm_set1_epi16(0x00ff);

// 16 outputs from 32 source bytes.
inline __m128i Odd(__m128i a, __m128i b) {
  // Shifting leaves the odd byte of each pair as a value of at most 255, so the saturating pack
  // never clips. Outputs from a fill the low half and those from b the high half, which keeps the
  // row order.
  return _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
}
inline __m128i PairAverage(__m128i a, __m128i b) {
  // The 16-bit average computes (left + right + 1) >> 1, the very formula of
  // ScaleRowDown2Linear_C, so the linear results match it byte for byte.
  const __m128i ra = _mm_avg_epu16(_mm_and_si128(a, kLowBytes), _mm_srli_epi16(a, 8));
  const __m128i rb = _mm_avg_epu16(_mm_and_si128(b, kLowBytes), _mm_srli_epi16(b, 8));
  return _mm_packus_epi16(ra, rb);
}

void Down2(const uint8_t* src, uint8_t* dst, int dst_width) {
  do {
    Store(dst, Odd(Load(src), Load(src + 16)));
    src += 32;
    dst += 16;
    dst_width -= 16;
  } while (dst_width > 0);
}

void Down2Linear(const uint8_t* src, uint8_t* dst, int dst_width) {
  do {
    Store(dst, PairAverage(Load(src), Load(src + 16)));
    src += 32;
    dst += 16;
    dst_width -= 16;
  } while (dst_width > 0);
}

void Down2Box(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst, int dst_width) {
  const uint8_t* t = src + src_stride;
  do {
    // Rows are averaged first and columns second, each time rounding up. With 0, 1 above 0, 0 the
    // column averages are 0 and 1 and the result is 1, where the plain kernel gives (1 + 2) >> 2 =
    // 0.
    const __m128i a = _mm_avg_epu8(Load(src), Load(t));
    const __m128i b = _mm_avg_epu8(Load(src + 16), Load(t + 16));
    Store(dst, PairAverage(a, b));
    src += 32;
    t += 32;
    dst += 16;
    dst_width -= 16;
  } while (dst_width > 0);
}

// Second of each pair of 32-bit pixels, and the pixel averages of pairs.
inline __m128i OddPixels(__m128i a, __m128i b) {
  // The float shuffle only moves bits, so any pixel value survives. The selector picks lanes 1 and
  // 3 of a, then 1 and 3 of b.
  return _mm_castps_si128(
      _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
}
// Lanes 0 and 2 of each input, the left partners of what OddPixels returns in the same order;
// averaging the two results therefore averages neighbouring pixels.
inline __m128i EvenPixels(__m128i a, __m128i b) {
  return _mm_castps_si128(
      _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
}

// pavg(pavg(s[k], t[k]), pavg(s[k+1], t[k+1])) for one pixel, 4 bytes.
inline uint32_t BoxPixel(const uint8_t* s, const uint8_t* t) {
  // Loads exactly 8 bytes, two pixels, from each row. Shifting the row average by 4 bytes brings
  // the right pixel over the left, so one more average finishes the box in the same rounding order
  // as ScaleARGBRowDown2Box_SSE2.
  const __m128i m = _mm_avg_epu8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)),
                                 _mm_loadl_epi64(reinterpret_cast<const __m128i*>(t)));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_avg_epu8(m, _mm_srli_si128(m, 4))));
}

inline uint32_t LoadPixel(const uint8_t* p) {
  uint32_t v;
  // Copying through memcpy allows any alignment and avoids reading bytes through a pointer of
  // another type.
  __builtin_memcpy(&v, p, 4);
  return v;
}

inline void StorePixel(uint8_t* p, uint32_t v) { __builtin_memcpy(p, &v, 4); }

}  // namespace

void ScaleRowDown2_SSE2(const uint8_t* src, ptrdiff_t, uint8_t* dst, int dst_width) {
  Down2(src, dst, dst_width);
}
void ScaleRowDown2_Unaligned_SSE2(const uint8_t* src, ptrdiff_t, uint8_t* dst, int dst_width) {
  Down2(src, dst, dst_width);
}
void ScaleRowDown2Linear_SSE2(const uint8_t* src, ptrdiff_t, uint8_t* dst, int dst_width) {
  Down2Linear(src, dst, dst_width);
}
void ScaleRowDown2Linear_Unaligned_SSE2(const uint8_t* src, ptrdiff_t, uint8_t* dst,
                                        int dst_width) {
  Down2Linear(src, dst, dst_width);
}
void ScaleRowDown2Box_SSE2(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst,
                           int dst_width) {
  Down2Box(src, src_stride, dst, dst_width);
}
void ScaleRowDown2Box_Unaligned_SSE2(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst,
                                     int dst_width) {
  Down2Box(src, src_stride, dst, dst_width);
}

void ScaleRowDown4_SSE2(const uint8_t* src, ptrdiff_t, uint8_t* dst, int dst_width) {
  const __m128i byte0 = _mm_set1_epi32(0xff);
  do {
    // Picks byte 2 of every group of four, the sample ScaleRowDown4_C takes at 4 * i + 2.
    const __m128i a = _mm_and_si128(_mm_srli_epi32(Load(src), 16), byte0);
    const __m128i b = _mm_and_si128(_mm_srli_epi32(Load(src + 16), 16), byte0);
    const __m128i w = _mm_packs_epi32(a, b);
    // Eight bytes are the whole output of a block, so just the low half is stored; a full store
    // would overrun the row at its last block.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(w, w));
    src += 32;
    dst += 8;
    dst_width -= 8;
  } while (dst_width > 0);
}

void ScaleRowDown4Box_SSE2(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst,
                           int dst_width) {
  const __m128i word0 = _mm_set1_epi32(0xffff);
  do {
    __m128i m[2];
    for (int h = 0; h < 2; ++h) {
      const uint8_t* s = src + 16 * h;
      // Four averages follow one another: rows 0 with 1 and 2 with 3, then those two, then
      // neighbouring columns, then pairs of columns. Each rounds up, so a lone 1 among sixteen
      // samples of 0 comes out as 1, where the plain kernel gives (1 + 8) >> 4 = 0.
      const __m128i r01 = _mm_avg_epu8(Load(s), Load(s + src_stride));
      const __m128i r23 = _mm_avg_epu8(Load(s + 2 * src_stride), Load(s + 3 * src_stride));
      const __m128i rows = _mm_avg_epu8(r01, r23);
      const __m128i pairs = _mm_avg_epu16(_mm_and_si128(rows, kLowBytes), _mm_srli_epi16(rows, 8));
      // Both operands have a zero upper half, and averaging 0 with 0 gives 0, so each 32-bit lane
      // holds one clean value for the signed pack below.
      m[h] = _mm_avg_epu16(_mm_and_si128(pairs, word0), _mm_srli_epi32(pairs, 16));
    }
    const __m128i w = _mm_packs_epi32(m[0], m[1]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(w, w));
    src += 32;
    dst += 8;
    dst_width -= 8;
  } while (dst_width > 0);
}

void ScaleAddRows_SSE2(const uint8_t* src, ptrdiff_t src_stride, uint16_t* dst, int src_width,
                       int src_height) {
  const __m128i zero = _mm_setzero_si128();
  do {
    // Sums 16 columns over all rows before moving right, so the totals stay in registers and dst
    // is written once per block; it needs no clearing beforehand.
    __m128i lo = zero;
    __m128i hi = zero;
    const uint8_t* s = src;
    for (int y = 0; y < src_height; ++y, s += src_stride) {
      const __m128i v = Load(s);
      // Bytes are widened to 16 bits by interleaving with zero, and the add saturates at 65535
      // instead of wrapping, as the clamp in ScaleAddRows_C does.
      lo = _mm_adds_epu16(lo, _mm_unpacklo_epi8(v, zero));
      hi = _mm_adds_epu16(hi, _mm_unpackhi_epi8(v, zero));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8), hi);
    src += 16;
    dst += 16;
    src_width -= 16;
  } while (src_width > 0);
}

void ScaleColsUp2_SSE2(uint8_t* dst, const uint8_t* src, int dst_width, int, int) {
  do {
    const __m128i v = Load(src);
    // Interleaving a register with itself doubles each byte, so 16 source samples fill 32 outputs.
    // x and dx play no part.
    Store(dst, _mm_unpacklo_epi8(v, v));
    Store(dst + 16, _mm_unpackhi_epi8(v, v));
    src += 16;
    dst += 32;
    dst_width -= 32;
  } while (dst_width > 0);
}

void ScaleARGBRowDown2_SSE2(const uint8_t* src, ptrdiff_t, uint8_t* dst, int dst_width) {
  do {
    Store(dst, OddPixels(Load(src), Load(src + 16)));
    src += 32;
    dst += 16;
    dst_width -= 4;
  } while (dst_width > 0);
}

void ScaleARGBRowDown2Linear_SSE2(const uint8_t* src, ptrdiff_t, uint8_t* dst, int dst_width) {
  do {
    const __m128i a = Load(src);
    const __m128i b = Load(src + 16);
    // Byte averages work on each channel separately and round like the plain linear kernel, so the
    // results are equal.
    Store(dst, _mm_avg_epu8(EvenPixels(a, b), OddPixels(a, b)));
    src += 32;
    dst += 16;
    dst_width -= 4;
  } while (dst_width > 0);
}

void ScaleARGBRowDown2Box_SSE2(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst,
                               int dst_width) {
  const uint8_t* t = src + src_stride;
  do {
    const __m128i a = _mm_avg_epu8(Load(src), Load(t));
    const __m128i b = _mm_avg_epu8(Load(src + 16), Load(t + 16));
    Store(dst, _mm_avg_epu8(EvenPixels(a, b), OddPixels(a, b)));
    src += 32;
    t += 32;
    dst += 16;
    dst_width -= 4;
  } while (dst_width > 0);
}

void ScaleARGBRowDownStep_SSE2(const uint8_t* src, ptrdiff_t, int src_step, uint8_t* dst,
                               int dst_width) {
  const ptrdiff_t step = static_cast<ptrdiff_t>(src_step) * 4;
  do {
    // SSE2 has no gather load, so the four pixels are fetched one by one. The step may be
    // negative; the pixels still land in walking order.
    const __m128i v = _mm_setr_epi32(static_cast<int>(LoadPixel(src)),
                                     static_cast<int>(LoadPixel(src + step)),
                                     static_cast<int>(LoadPixel(src + 2 * step)),
                                     static_cast<int>(LoadPixel(src + 3 * step)));
    Store(dst, v);
    src += 4 * step;
    dst += 16;
    dst_width -= 4;
  } while (dst_width > 0);
}

void ScaleARGBRowDownStepBox_SSE2(const uint8_t* src, ptrdiff_t src_stride, int src_step,
                                  uint8_t* dst, int dst_width) {
  const ptrdiff_t step = static_cast<ptrdiff_t>(src_step) * 4;
  do {
    // src advances inside this loop, four steps per block, so the outer loop moves only dst and
    // the width.
    for (int k = 0; k < 4; ++k, src += step) StorePixel(dst + 4 * k, BoxPixel(src, src + src_stride));
    dst += 16;
    dst_width -= 4;
  } while (dst_width > 0);
}

// The pixel index is the upper half of x read as unsigned 16 bits, which is
// why the scalers use this kernel only for sources below 32768 pixels.
void ScaleARGBCols_SSE2(uint8_t* dst, const uint8_t* src, int dst_width, int x, int dx) {
  // Unsigned arithmetic makes a mirrored walk well defined: adding dx = -65536 to 0x00020000 wraps
  // to 0x00010000, one pixel to the left. A wrap below zero after the last pixel is never used as
  // an index.
  uint32_t pos = static_cast<uint32_t>(x);
  for (int j = 0; j < dst_width; ++j, pos += static_cast<uint32_t>(dx)) {
    StorePixel(dst + 4 * j, LoadPixel(src + (pos >> 16) * 4));
  }
}

void ScaleARGBColsUp2_SSE2(uint8_t* dst, const uint8_t* src, int dst_width, int, int) {
  do {
    const __m128i v = Load(src);
    // Doubles whole pixels instead of bytes: 4 source pixels become 8, so dst_width falls by 8
    // while dst moves on 32 bytes.
    Store(dst, _mm_unpacklo_epi32(v, v));
    Store(dst + 16, _mm_unpackhi_epi32(v, v));
    src += 16;
    dst += 32;
    dst_width -= 8;
  } while (dst_width > 0);
}

}  // namespace yuv
