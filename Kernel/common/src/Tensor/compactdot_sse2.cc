// SSE2 block sums of the quantised dot product (see compactdot_simd.h).
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "Kernel/common/src/Tensor/compactdot_blocks_inl.h"
#include "Kernel/common/src/Tensor/compactdot_simd.h"

double ets_compactBlocks4Sse2(const int16_t* wordsA, int32_t blocksA, const float* dataA, double sumA) {
  const __m128i high = _mm_set1_epi8(static_cast<char>(0xf0));
  return sumBlocks(blocksA, dataA, sumA, [&](int32_t bA) {
    // Byte j holds values 2j (low half) and 2j + 1: each moved to the top
    // of a byte of its own.
    const __m128i packed = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(wordsA + static_cast<ptrdiff_t>(bA) * 4));
    const __m128i even = _mm_and_si128(_mm_slli_epi16(packed, 4), high);
    const __m128i odd = _mm_and_si128(packed, high);
    return valuesOfBytes(_mm_unpacklo_epi8(even, odd));
  });
}

double ets_compactBlocks8Sse2(const int16_t* wordsA, int32_t blocksA, const float* dataA, double sumA) {
  return sumBlocks(blocksA, dataA, sumA, [&](int32_t bA) {
    return valuesOfBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(wordsA + static_cast<ptrdiff_t>(bA) * 8)));
  });
}

double ets_compactBlocks16Sse2(const int16_t* wordsA, int32_t blocksA, const float* dataA, double sumA) {
  return sumBlocks(blocksA, dataA, sumA, [&](int32_t bA) {
    const __m128i* block = reinterpret_cast<const __m128i*>(wordsA + static_cast<ptrdiff_t>(bA) * 16);
    return valuesOfWords(_mm_loadu_si128(block), _mm_loadu_si128(block + 1));
  });
}
