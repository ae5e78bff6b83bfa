// Compiled with -mavx2 alone; called only when the processor has AVX2.
#include <immintrin.h>

#include "Kernel/common/src/LearnedFeature/intimages.h"
#include "Kernel/common/src/LearnedFeature/scanengine.h"

namespace vlf_internal {

void mixRowsAvx2(const uint8* r0A, const uint8* r1A, uint32 fA, int32 countA, uint16* outA) {
  // As mixRows: (r0 << 6) + floor( x f / 65536 ), x = (r1 - r0) << 6, in
  // 16-bit lanes, sixteen pixels per vector.
  const __m256i fs = _mm256_set1_epi16(static_cast<int16>(static_cast<uint16>(fA)));
  const __m256i upper = _mm256_set1_epi16(fA >= 0x8000u ? -1 : 0);
  auto mixed = [&](const uint8* aA, const uint8* bA) {
    const __m256i a = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(aA)));
    const __m256i b = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bA)));
    const __m256i x = _mm256_slli_epi16(_mm256_sub_epi16(b, a), 6);
    return _mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(a, 6), _mm256_mulhi_epi16(x, fs)),
                            _mm256_and_si256(x, upper));
  };
  int32 c = 0;
  for (; c + 32 <= countA; c += 32) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(outA + c), mixed(r0A + c, r1A + c));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(outA + c + 16), mixed(r0A + c + 16, r1A + c + 16));
  }
  for (; c + 16 <= countA; c += 16) _mm256_storeu_si256(reinterpret_cast<__m256i*>(outA + c), mixed(r0A + c, r1A + c));
  for (; c < countA; ++c) outA[c] = static_cast<uint16>((r0A[c] * (65536u - fA) + r1A[c] * fA) >> 10);
}

int32 resampleRowAvx2(const uint16* rowA, uint32 stepA, int32 countA, uint8* outA) {
  // Eight outputs read at most sixteen entries from their first one when
  // the step is at most 2 (what the level's choice gives): both neighbours
  // come from two eight-entry reads each, picked by lane.
  if (stepA > 0x20000u) return 0;
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i step = _mm256_set1_epi32(static_cast<int>(stepA));
  const __m256i low16 = _mm256_set1_epi32(0xffff);
  const __m256i seven = _mm256_set1_epi32(7);
  auto widened = [](const uint16* pA) { return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pA))); };
  // The positions k x step advance by 8 x step per group (wrapping as the
  // products do).
  const __m256i groupStep = _mm256_slli_epi32(step, 3);
  __m256i u = _mm256_mullo_epi32(lanes, step);
  int32 k = 0;
  for (; k + 8 <= countA; k += 8, u = _mm256_add_epi32(u, groupStep)) {
    const uint32 first = (static_cast<uint32>(k) * stepA) >> 16;
    const __m256i at = _mm256_sub_epi32(_mm256_srli_epi32(u, 16), _mm256_set1_epi32(static_cast<int>(first)));
    const __m256i g = _mm256_and_si256(u, low16);
    const __m256i high = _mm256_cmpgt_epi32(at, seven);
    const uint16* p = rowA + first;
    const __m256i left = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(widened(p), at),
                                            _mm256_permutevar8x32_epi32(widened(p + 8), at), high);
    const __m256i right = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(widened(p + 1), at),
                                             _mm256_permutevar8x32_epi32(widened(p + 9), at), high);
    // left (65536 - g) + right g = (left << 16) + (right - left) g: one
    // product, the same sum (below 2^30) in 32 bits.
    const __m256i mixed = _mm256_add_epi32(_mm256_slli_epi32(left, 16), _mm256_mullo_epi32(_mm256_sub_epi32(right, left), g));
    const __m256i v = _mm256_srli_epi32(mixed, 22);
    const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(outA + k), _mm_packus_epi16(words, words));
  }
  return k;
}

}  // namespace vlf_internal

void vlf_integralRowAvx2(const uint8* rowA, int32 widthA, const uint32* sumAboveA, const uint32* sqrAboveA,
                         uint32* sumA, uint32* sqrA) {
  sumA[0] = 0;
  sqrA[0] = 0;
  const __m256i lastLane = _mm256_set1_epi32(7);
  // Running sums of eight 32-bit lanes: within each half by two shifted
  // adds, then the low half's total added to the high half. Every sum
  // wraps as the scalar one does.
  auto prefix = [](__m256i vA) {
    vA = _mm256_add_epi32(vA, _mm256_slli_si256(vA, 4));
    vA = _mm256_add_epi32(vA, _mm256_slli_si256(vA, 8));
    const __m256i lowTotal = _mm256_shuffle_epi32(vA, 0xff);
    return _mm256_add_epi32(vA, _mm256_permute2x128_si256(lowTotal, lowTotal, 0x08));
  };
  auto put = [](uint32* outA, const uint32* aboveA, __m256i vA) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(outA),
                        _mm256_add_epi32(vA, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aboveA))));
  };
  // The sums carried from the pixels before, in every lane.
  __m256i sCarry = _mm256_setzero_si256();
  __m256i qCarry = _mm256_setzero_si256();
  int32 x = 0;
  // Sixteen pixels a step: the second eight take the first eight's total
  // before the carry, so only one add and one permute wait on the step
  // before. A pixel's square is its 16-bit lanes multiplied and added.
  for (; x + 16 <= widthA; x += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowA + x));
    const __m256i pa = _mm256_cvtepu8_epi32(bytes);
    const __m256i pb = _mm256_cvtepu8_epi32(_mm_srli_si128(bytes, 8));
    const __m256i sa = prefix(pa);
    const __m256i qa = prefix(_mm256_madd_epi16(pa, pa));
    const __m256i sb = _mm256_add_epi32(prefix(pb), _mm256_permutevar8x32_epi32(sa, lastLane));
    const __m256i qb = _mm256_add_epi32(prefix(_mm256_madd_epi16(pb, pb)), _mm256_permutevar8x32_epi32(qa, lastLane));
    const __m256i sLow = _mm256_add_epi32(sa, sCarry), sHigh = _mm256_add_epi32(sb, sCarry);
    const __m256i qLow = _mm256_add_epi32(qa, qCarry), qHigh = _mm256_add_epi32(qb, qCarry);
    sCarry = _mm256_permutevar8x32_epi32(sHigh, lastLane);
    qCarry = _mm256_permutevar8x32_epi32(qHigh, lastLane);
    put(sumA + x + 1, sumAboveA + x + 1, sLow);
    put(sumA + x + 9, sumAboveA + x + 9, sHigh);
    put(sqrA + x + 1, sqrAboveA + x + 1, qLow);
    put(sqrA + x + 9, sqrAboveA + x + 9, qHigh);
  }
  for (; x + 8 <= widthA; x += 8) {
    const __m256i p = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rowA + x)));
    const __m256i s = _mm256_add_epi32(prefix(p), sCarry);
    const __m256i q = _mm256_add_epi32(prefix(_mm256_madd_epi16(p, p)), qCarry);
    sCarry = _mm256_permutevar8x32_epi32(s, lastLane);
    qCarry = _mm256_permutevar8x32_epi32(q, lastLane);
    put(sumA + x + 1, sumAboveA + x + 1, s);
    put(sqrA + x + 1, sqrAboveA + x + 1, q);
  }
  uint32 s = static_cast<uint32>(_mm256_cvtsi256_si32(sCarry));
  uint32 q = static_cast<uint32>(_mm256_cvtsi256_si32(qCarry));
  vlf_integralRowTail(rowA, x, widthA, s, q, sumAboveA, sqrAboveA, sumA, sqrA);
}
