// Compiled with -mavx2 alone; called only when the processor has AVX2.
#include <immintrin.h>

#include "Kernel/common/src/LearnedFeature/scanengine.h"

namespace vlf_internal {

int32 resampleRowAvx2(const uint16* rowA, uint32 stepA, int32 countA, uint8* outA) {
  // Eight outputs read at most sixteen entries from their first one when
  // the step is at most 2 (what the level's choice gives): both neighbours
  // come from two eight-entry reads each, picked by lane.
  if (stepA > 0x20000u) return 0;
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i step = _mm256_set1_epi32(static_cast<int>(stepA));
  const __m256i low16 = _mm256_set1_epi32(0xffff);
  const __m256i one = _mm256_set1_epi32(0x10000);
  const __m256i seven = _mm256_set1_epi32(7);
  auto widened = [](const uint16* pA) { return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pA))); };
  int32 k = 0;
  for (; k + 8 <= countA; k += 8) {
    const uint32 first = (static_cast<uint32>(k) * stepA) >> 16;
    const __m256i u = _mm256_mullo_epi32(_mm256_add_epi32(_mm256_set1_epi32(k), lanes), step);
    const __m256i at = _mm256_sub_epi32(_mm256_srli_epi32(u, 16), _mm256_set1_epi32(static_cast<int>(first)));
    const __m256i g = _mm256_and_si256(u, low16);
    const __m256i high = _mm256_cmpgt_epi32(at, seven);
    const uint16* p = rowA + first;
    const __m256i left = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(widened(p), at),
                                            _mm256_permutevar8x32_epi32(widened(p + 8), at), high);
    const __m256i right = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(widened(p + 1), at),
                                             _mm256_permutevar8x32_epi32(widened(p + 9), at), high);
    const __m256i mixed = _mm256_add_epi32(_mm256_mullo_epi32(left, _mm256_sub_epi32(one, g)),
                                           _mm256_mullo_epi32(right, g));
    const __m256i v = _mm256_srli_epi32(mixed, 22);
    const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(outA + k), _mm_packus_epi16(words, words));
  }
  return k;
}

}  // namespace vlf_internal
