#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "Kernel/common/src/RectangleFeature/integralrow_internal.h"

#if defined(__x86_64__)

namespace {

// Inclusive prefix sums of eight 16-bit lanes (at most 8 x 255, no overflow).
inline __m128i PrefixSum16(__m128i vA) {
  vA = _mm_add_epi16(vA, _mm_slli_si128(vA, 2));
  vA = _mm_add_epi16(vA, _mm_slli_si128(vA, 4));
  return _mm_add_epi16(vA, _mm_slli_si128(vA, 8));
}

// Stores prefixA + carryA (+ the four values above) at dstA.
template <bool kAbove>
inline void Store4(int32_t* dstA, __m128i prefixA, __m128i carryA, const int32_t* aboveA) {
  __m128i sum = _mm_add_epi32(prefixA, carryA);
  if (kAbove) sum = _mm_add_epi32(sum, _mm_loadu_si128(reinterpret_cast<const __m128i*>(aboveA)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dstA), sum);
}

// The running sum stays in a vector register from block to block: the only
// dependency between blocks is one 32-bit add.
template <bool kAbove>
uint32_t Row(const uint8_t* srcA, int32_t countA, uint32_t carryA, const int32_t* aboveA, int32_t* dstA) {
  const __m128i zero = _mm_setzero_si128();
  __m128i carry = _mm_set1_epi32(static_cast<int32_t>(carryA));
  int32_t x = 0;
  for (; x + 16 <= countA; x += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(srcA + x));
    const __m128i lo = PrefixSum16(_mm_unpacklo_epi8(bytes, zero));
    // The upper eight start from the lower eight's total (at most 16 x 255).
    const __m128i top = _mm_shufflehi_epi16(lo, 0xff);
    const __m128i hi = _mm_add_epi16(PrefixSum16(_mm_unpackhi_epi8(bytes, zero)), _mm_unpackhi_epi64(top, top));
    // Written out: a loop over the four quarters is kept and spills them.
    const __m128i last = _mm_unpackhi_epi16(hi, zero);
    const int32_t* above = kAbove ? aboveA + x : nullptr;
    Store4<kAbove>(dstA + x, _mm_unpacklo_epi16(lo, zero), carry, above);
    Store4<kAbove>(dstA + x + 4, _mm_unpackhi_epi16(lo, zero), carry, kAbove ? above + 4 : nullptr);
    Store4<kAbove>(dstA + x + 8, _mm_unpacklo_epi16(hi, zero), carry, kAbove ? above + 8 : nullptr);
    Store4<kAbove>(dstA + x + 12, last, carry, kAbove ? above + 12 : nullptr);
    carry = _mm_add_epi32(carry, _mm_shuffle_epi32(last, 0xff));
  }
  carryA = static_cast<uint32_t>(_mm_cvtsi128_si32(carry));
  for (; x < countA; ++x) {
    carryA += srcA[x];
    dstA[x] = static_cast<int32_t>(kAbove ? carryA + static_cast<uint32_t>(aboveA[x]) : carryA);
  }
  return carryA;
}

}  // namespace

uint32_t erf_integralRowSse2(const uint8_t* srcA, int32_t countA, uint32_t carryA, const int32_t* aboveA,
                             int32_t* dstA) {
  return aboveA != nullptr ? Row<true>(srcA, countA, carryA, aboveA, dstA) : Row<false>(srcA, countA, carryA, aboveA, dstA);
}

#endif  // defined(__x86_64__)
