// The block arithmetic both SIMD kernel files share. Included only by them:
// every name has internal linkage, so each file keeps the copy compiled for
// its own instruction set (none can stand in for another at link time).
#ifndef KERNEL_COMMON_SRC_TENSOR_COMPACTDOT_BLOCKS_INL_H_
#define KERNEL_COMMON_SRC_TENSOR_COMPACTDOT_BLOCKS_INL_H_

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace {

// The four running sums of one block: (s0, s1) and (s2, s3).
struct Sums {
  __m128d s01, s23;
};

// The sums of one block from its values as floats (v0: values 0-3, ...,
// v3: 12-15): products in float, each sum over k, k + 4, k + 8, k + 12.
inline Sums blockSums(__m128 v0, __m128 v1, __m128 v2, __m128 v3, const float* x) {
  const __m128 p0 = _mm_mul_ps(v0, _mm_loadu_ps(x));
  const __m128 p1 = _mm_mul_ps(v1, _mm_loadu_ps(x + 4));
  const __m128 p2 = _mm_mul_ps(v2, _mm_loadu_ps(x + 8));
  const __m128 p3 = _mm_mul_ps(v3, _mm_loadu_ps(x + 12));
  // The portable sums start from +0, which differs from starting at the
  // first product only for a -0 product: the block total may then be -0
  // instead of +0, and the overall sum (which starts at +0 and so is never
  // -0) comes out the same.
  __m128d s01 = _mm_cvtps_pd(p0);
  __m128d s23 = _mm_cvtps_pd(_mm_movehl_ps(p0, p0));
  s01 = _mm_add_pd(s01, _mm_cvtps_pd(p1));
  s23 = _mm_add_pd(s23, _mm_cvtps_pd(_mm_movehl_ps(p1, p1)));
  s01 = _mm_add_pd(s01, _mm_cvtps_pd(p2));
  s23 = _mm_add_pd(s23, _mm_cvtps_pd(_mm_movehl_ps(p2, p2)));
  s01 = _mm_add_pd(s01, _mm_cvtps_pd(p3));
  s23 = _mm_add_pd(s23, _mm_cvtps_pd(_mm_movehl_ps(p3, p3)));
  return Sums{s01, s23};
}

// Eight int16 values as floats without a conversion instruction (the
// products' conversions to double already keep that unit busy): v + 2^15
// fits 16 bits, so 0x4b00 above it are the bits of the float 2^23 + 2^15 +
// v, and subtracting 2^23 + 2^15 is exact.
inline void floatsOfWords(__m128i wordsA, __m128* loA, __m128* hiA) {
  const __m128i biased = _mm_xor_si128(wordsA, _mm_set1_epi16(static_cast<int16_t>(0x8000)));
  const __m128i exponent = _mm_set1_epi16(0x4b00);
  const __m128 offset = _mm_set1_ps(8421376.0f);  // 2^23 + 2^15
  *loA = _mm_sub_ps(_mm_castsi128_ps(_mm_unpacklo_epi16(biased, exponent)), offset);
  *hiA = _mm_sub_ps(_mm_castsi128_ps(_mm_unpackhi_epi16(biased, exponent)), offset);
}

// The sixteen values q * 2^(16 - bits) of a block as int16 (w0: values 0-7).
inline Sums sumsOfWords(__m128i w0, __m128i w1, const float* x) {
  __m128 v0, v1, v2, v3;
  floatsOfWords(w0, &v0, &v1);
  floatsOfWords(w1, &v2, &v3);
  return blockSums(v0, v1, v2, v3, x);
}

// Sixteen signed bytes holding q * 2^(8 - bits) each.
inline Sums sumsOfBytes(__m128i bytesA, const float* x) {
  const __m128i zero = _mm_setzero_si128();
  return sumsOfWords(_mm_unpacklo_epi8(zero, bytesA), _mm_unpackhi_epi8(zero, bytesA), x);
}

// Adds the block totals (s0 + s1) + (s2 + s3) to sumA in block order, two
// blocks at a time.
template <class SumsOf>
double sumBlocks(int32_t blocksA, const float* dataA, double sumA, SumsOf sumsOfA) {
  int32_t b = 0;
  for (; b + 2 <= blocksA; b += 2) {
    const Sums a = sumsOfA(b, dataA + static_cast<ptrdiff_t>(b) * 16);
    const Sums c = sumsOfA(b + 1, dataA + static_cast<ptrdiff_t>(b + 1) * 16);
    // (s0 + s1) and (s2 + s3) of both blocks side by side, then the totals.
    const __m128d first = _mm_add_pd(_mm_unpacklo_pd(a.s01, c.s01), _mm_unpackhi_pd(a.s01, c.s01));
    const __m128d second = _mm_add_pd(_mm_unpacklo_pd(a.s23, c.s23), _mm_unpackhi_pd(a.s23, c.s23));
    const __m128d totals = _mm_add_pd(first, second);
    sumA += _mm_cvtsd_f64(totals);
    sumA += _mm_cvtsd_f64(_mm_unpackhi_pd(totals, totals));
  }
  if (b < blocksA) {
    const Sums a = sumsOfA(b, dataA + static_cast<ptrdiff_t>(b) * 16);
    const __m128d first = _mm_add_sd(a.s01, _mm_unpackhi_pd(a.s01, a.s01));
    const __m128d second = _mm_add_sd(a.s23, _mm_unpackhi_pd(a.s23, a.s23));
    sumA += _mm_cvtsd_f64(_mm_add_sd(first, second));
  }
  return sumA;
}

}  // namespace

#endif  // KERNEL_COMMON_SRC_TENSOR_COMPACTDOT_BLOCKS_INL_H_
