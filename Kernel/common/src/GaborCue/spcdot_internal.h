// The spatial transform's inner product: one image section against the
// real and the imaginary part of one kernel in a single pass. Integer sums
// are exact modulo 2^32 in any grouping, so the SSE2 (the x86-64 baseline),
// AVX2 and portable forms give the same bits.
#ifndef KERNEL_COMMON_SRC_GABORCUE_SPCDOT_INTERNAL_H_
#define KERNEL_COMMON_SRC_GABORCUE_SPCDOT_INTERNAL_H_

#include "Kernel/common/src/Basic/types.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace egc_internal {

#if defined(__SSE2__)
// Static: the AVX2 file's copies (VEX-encoded) must not stand in for the
// baseline file's at link time.

// Eight more products into the four lane sums of each part.
static inline void spcDotStep8(const int16* sectionA, const int16* realA, const int16* imagA, __m128i& reA,
                               __m128i& imA) {
  __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sectionA));
  reA = _mm_add_epi32(reA, _mm_madd_epi16(s, _mm_loadu_si128(reinterpret_cast<const __m128i*>(realA))));
  imA = _mm_add_epi32(imA, _mm_madd_epi16(s, _mm_loadu_si128(reinterpret_cast<const __m128i*>(imagA))));
}

// The four lane sums of both parts folded at once: (re, im) pairs, twice.
static inline void spcDotFold(__m128i reA, __m128i imA, int32& outReA, int32& outImA) {
  __m128i sum = _mm_add_epi32(_mm_unpacklo_epi32(reA, imA), _mm_unpackhi_epi32(reA, imA));
  sum = _mm_add_epi32(sum, _mm_unpackhi_epi64(sum, sum));
  outReA = _mm_cvtsi128_si32(sum);
  outImA = _mm_cvtsi128_si32(_mm_srli_si128(sum, 4));
}
#endif

// reA / imA = sum of sectionA[i] * realA[i] / imagA[i] over i < countA;
// countA is a multiple of 8.
void spcDotPair(const int16* sectionA, const int16* realA, const int16* imagA, int32 countA, int32& reA,
                int32& imA);

#if defined(__x86_64__)
void spcDotPairAvx2(const int16* sectionA, const int16* realA, const int16* imagA, int32 countA, int32& reA,
                    int32& imA);
#endif

}  // namespace egc_internal

#endif  // KERNEL_COMMON_SRC_GABORCUE_SPCDOT_INTERNAL_H_
