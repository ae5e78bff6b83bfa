/*
 * Computes one row of an integral image 32 source bytes at a time. Row turns each block into
 * 16-bit prefix sums and widens them to 32 bits in four groups of eight; Store8 then adds the
 * running sum and, if there is one, the row above. The bytes left over, at most 31, go to the SSE2
 * row together with the running sum reached so far.
 */
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "Kernel/common/src/RectangleFeature/integralrow_internal.h"

#if defined(__x86_64__)

namespace {

// Inclusive prefix sums of sixteen 16-bit lanes: within each 128-bit half,
// then the lower half's total carried into the upper half.
inline __m256i PrefixSum16(__m256i vA) {
  // The byte shifts stay inside each 128-bit half, so after moves of one, two and four lanes each
  // half holds sums of its own lanes alone: sixteen ones become 1 to 8 twice.
  vA = _mm256_add_epi16(vA, _mm256_slli_si256(vA, 2));
  vA = _mm256_add_epi16(vA, _mm256_slli_si256(vA, 4));
  vA = _mm256_add_epi16(vA, _mm256_slli_si256(vA, 8));
  const __m256i top = _mm256_shufflehi_epi16(vA, 0xff);
  const __m256i each = _mm256_unpackhi_epi64(top, top);  // each half's total in all its lanes
  // Control 0x08 zeroes the lower half and puts the lower half's total into the upper one, so
  // sixteen ones end as 1 to 16.
  return _mm256_add_epi16(vA, _mm256_permute2x128_si256(each, each, 0x08));
}

template <bool kAbove>
inline void Store8(int32_t* dstA, __m256i prefixA, __m256i carryA, const int32_t* aboveA) {
  __m256i sum = _mm256_add_epi32(prefixA, carryA);
  if (kAbove) sum = _mm256_add_epi32(sum, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aboveA)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dstA), sum);
}

template <bool kAbove>
uint32_t Row(const uint8_t* srcA, int32_t countA, uint32_t carryA, const int32_t* aboveA, int32_t* dstA) {
  __m256i carry = _mm256_set1_epi32(static_cast<int32_t>(carryA));
  const __m256i lastLane = _mm256_set1_epi32(7);
  int32_t x = 0;
  for (; x + 32 <= countA; x += 32) {
    const __m128i bytesLo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(srcA + x));
    const __m128i bytesHi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(srcA + x + 16));
    const __m256i lo = PrefixSum16(_mm256_cvtepu8_epi16(bytesLo));
    // The upper sixteen start from the lower sixteen's total (at most 32 x 255).
    const __m256i loTotal = _mm256_permutevar8x32_epi32(_mm256_shufflehi_epi16(lo, 0xff), lastLane);
    const __m256i hi = _mm256_add_epi16(PrefixSum16(_mm256_cvtepu8_epi16(bytesHi)), loTotal);
    const __m256i last = _mm256_cvtepu16_epi32(_mm256_extracti128_si256(hi, 1));
    const int32_t* above = kAbove ? aboveA + x : nullptr;
    Store8<kAbove>(dstA + x, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(lo)), carry, above);
    Store8<kAbove>(dstA + x + 8, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(lo, 1)), carry,
                   kAbove ? above + 8 : nullptr);
    Store8<kAbove>(dstA + x + 16, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(hi)), carry,
                   kAbove ? above + 16 : nullptr);
    Store8<kAbove>(dstA + x + 24, last, carry, kAbove ? above + 24 : nullptr);
    // Lane 7 of last is the sum of the whole block. The four stores above need the carry from
    // before this block, so it is raised only after them.
    carry = _mm256_add_epi32(carry, _mm256_permutevar8x32_epi32(last, lastLane));
  }
  carryA = static_cast<uint32_t>(_mm256_cvtsi256_si32(carry));
  // The rest through the SSE2 row, which ends with single bytes.
  return erf_integralRowSse2(srcA + x, countA - x, carryA, kAbove ? aboveA + x : nullptr, dstA + x);
}

}  // namespace

uint32_t erf_integralRowAvx2(const uint8_t* srcA, int32_t countA, uint32_t carryA, const int32_t* aboveA,
                             int32_t* dstA) {
  return aboveA != nullptr ? Row<true>(srcA, countA, carryA, aboveA, dstA) : Row<false>(srcA, countA, carryA, aboveA, dstA);
}

#endif  // defined(__x86_64__)
