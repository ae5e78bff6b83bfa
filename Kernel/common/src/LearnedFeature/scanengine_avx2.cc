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

int32 resampleRowAvx2(const uint16* rowA, const ResampleColumns& columnsA, uint8* outA) {
  // Entries read two by two as 32-bit lanes, from the group's first entry
  // (even offsets) and from the one after it (odd offsets): eight lanes
  // each cover the sixteen entries a group can reach, one permute of each
  // and a blend give every output its left (low half) and right (high
  // half) neighbour.
  const __m256i rightMinusLeft = _mm256_set1_epi32(0x0001ffff);
  auto group = [&](int32 grA) {
    const uint16* p = rowA + columnsA.first[static_cast<size_t>(grA)];
    const __m256i* lane = reinterpret_cast<const __m256i*>(columnsA.lanes.data() + static_cast<size_t>(grA) * 24);
    const __m256i at = _mm256_loadu_si256(lane);
    const __m256i even = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i odd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
    const __m256i pairs = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(even, at),
                                             _mm256_permutevar8x32_epi32(odd, at), _mm256_loadu_si256(lane + 1));
    // left (65536 - g) + right g = (left << 16) + (right - left) g, below
    // 2^30: right - left as the pair's 16-bit halves multiplied by -1 and 1.
    const __m256i y = _mm256_madd_epi16(pairs, rightMinusLeft);
    const __m256i mixed = _mm256_add_epi32(_mm256_slli_epi32(pairs, 16), _mm256_mullo_epi32(y, _mm256_loadu_si256(lane + 2)));
    return _mm256_srli_epi32(mixed, 22);
  };
  auto words = [](__m256i vA) { return _mm_packus_epi32(_mm256_castsi256_si128(vA), _mm256_extracti128_si256(vA, 1)); };
  int32 gr = 0;
  for (; gr + 2 <= columnsA.groups; gr += 2) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(outA + 8 * gr), _mm_packus_epi16(words(group(gr)), words(group(gr + 1))));
  }
  if (gr < columnsA.groups) {
    const __m128i w = words(group(gr));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(outA + 8 * gr), _mm_packus_epi16(w, w));
  }
  return 8 * columnsA.groups;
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
