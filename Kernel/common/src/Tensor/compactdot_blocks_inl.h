// The block arithmetic both SIMD kernel files share. Included only by them:
// every name has internal linkage, so each file keeps the copy compiled for
// its own instruction set (none can stand in for another at link time).
#ifndef KERNEL_COMMON_SRC_TENSOR_COMPACTDOT_BLOCKS_INL_H_
#define KERNEL_COMMON_SRC_TENSOR_COMPACTDOT_BLOCKS_INL_H_

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace {

// The sixteen values of one block as floats (v[0]: values 0-3, ...).
struct Values {
  __m128 v[4];
};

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
inline Values valuesOfWords(__m128i w0, __m128i w1) {
  Values values;
  floatsOfWords(w0, &values.v[0], &values.v[1]);
  floatsOfWords(w1, &values.v[2], &values.v[3]);
  return values;
}

// Sixteen signed bytes holding q * 2^(8 - bits) each.
inline Values valuesOfBytes(__m128i bytesA) {
  const __m128i zero = _mm_setzero_si128();
  return valuesOfWords(_mm_unpacklo_epi8(zero, bytesA), _mm_unpackhi_epi8(zero, bytesA));
}

// Adds the products of values v and data x, as doubles, to the running sums
// lo (products 0, 1) and hi (products 2, 3). The upper pair moves down by
// an integer shuffle: it runs beside the conversions, which share their
// unit with the additions.
inline void addProducts(__m128 vA, const float* xA, __m128d* loA, __m128d* hiA) {
  const __m128 p = _mm_mul_ps(vA, _mm_loadu_ps(xA));
  *loA = _mm_add_pd(*loA, _mm_cvtps_pd(p));
  *hiA = _mm_add_pd(*hiA, _mm_cvtps_pd(_mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(p), 0xee))));
}

// The float products of the blocks summed in double with one running sum
// per value position k of a block (sixteen independent chains, so the
// additions overlap), reduced as the portable loop does; sumA + that total.
template <class ValuesOf>
double sumBlocks(int32_t blocksA, const float* dataA, double sumA, ValuesOf valuesOfA) {
  // Named sums rather than an array: they stay in registers.
  __m128d s0 = _mm_setzero_pd(), s1 = s0, s2 = s0, s3 = s0, s4 = s0, s5 = s0, s6 = s0, s7 = s0;
  for (int32_t b = 0; b < blocksA; ++b) {
    const Values values = valuesOfA(b);
    const float* x = dataA + static_cast<ptrdiff_t>(b) * 16;
    addProducts(values.v[0], x, &s0, &s1);
    addProducts(values.v[1], x + 4, &s2, &s3);
    addProducts(values.v[2], x + 8, &s4, &s5);
    addProducts(values.v[3], x + 12, &s6, &s7);
  }
  const __m128d total = _mm_add_pd(_mm_add_pd(_mm_add_pd(s0, s1), _mm_add_pd(s2, s3)),
                                   _mm_add_pd(_mm_add_pd(s4, s5), _mm_add_pd(s6, s7)));
  return sumA + _mm_cvtsd_f64(_mm_add_sd(total, _mm_unpackhi_pd(total, total)));
}

}  // namespace

#endif  // KERNEL_COMMON_SRC_TENSOR_COMPACTDOT_BLOCKS_INL_H_
