/*
 * Sums section times real part and section times imaginary part in one pass, sixteen samples per
 * step, then narrows both to four lanes so that spcDotStep8 and spcDotFold can finish.
 */
#include <immintrin.h>

#include "Kernel/common/src/GaborCue/spcdot_internal.h"

#if defined(__x86_64__)

namespace egc_internal {

void spcDotPairAvx2(const int16* sectionA, const int16* realA, const int16* imagA, int32 countA, int32& reA,
                    int32& imA) {
  __m256i re = _mm256_setzero_si256();
  __m256i im = _mm256_setzero_si256();
  int32 i = 0;
  for (; i + 16 <= countA; i += 16) {
    __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sectionA + i));
    re = _mm256_add_epi32(re, _mm256_madd_epi16(s, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(realA + i))));
    im = _mm256_add_epi32(im, _mm256_madd_epi16(s, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(imagA + i))));
  }
  __m128i re4 = _mm_add_epi32(_mm256_castsi256_si128(re), _mm256_extracti128_si256(re, 1));
  __m128i im4 = _mm_add_epi32(_mm256_castsi256_si128(im), _mm256_extracti128_si256(im, 1));
  // As countA is a multiple of 8, at most one group is left: 40 gives two loop turns and this
  // step.
  if (i < countA) spcDotStep8(sectionA + i, realA + i, imagA + i, re4, im4);  // the last eight
  spcDotFold(re4, im4, reA, imA);
}

}  // namespace egc_internal

#endif
