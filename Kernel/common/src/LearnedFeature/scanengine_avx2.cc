// Compiled with -mavx2 alone; called only when the processor has AVX2.
#include <immintrin.h>

#include "Kernel/common/src/LearnedFeature/scanengine.h"

namespace vlf_internal {

int32 resampleRowAvx2(const uint16* rowA, uint32 stepA, int32 countA, uint8* outA) {
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i step = _mm256_set1_epi32(static_cast<int>(stepA));
  const __m256i low16 = _mm256_set1_epi32(0xffff);
  const __m256i one = _mm256_set1_epi32(0x10000);
  int32 k = 0;
  for (; k + 8 <= countA; k += 8) {
    const __m256i u = _mm256_mullo_epi32(_mm256_add_epi32(_mm256_set1_epi32(k), lanes), step);
    const __m256i i = _mm256_srli_epi32(u, 16);
    const __m256i g = _mm256_and_si256(u, low16);
    // One 32-bit read per output holds both neighbours: row[ i ] low,
    // row[ i + 1 ] high (the row's spare entry covers the last one).
    const __m256i pair = _mm256_i32gather_epi32(reinterpret_cast<const int*>(rowA), i, 2);
    const __m256i left = _mm256_and_si256(pair, low16);
    const __m256i right = _mm256_srli_epi32(pair, 16);
    const __m256i mixed = _mm256_add_epi32(_mm256_mullo_epi32(left, _mm256_sub_epi32(one, g)),
                                           _mm256_mullo_epi32(right, g));
    const __m256i v = _mm256_srli_epi32(mixed, 22);
    const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(outA + k), _mm_packus_epi16(words, words));
  }
  return k;
}

}  // namespace vlf_internal
