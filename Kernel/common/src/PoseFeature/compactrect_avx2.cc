// The compact cascade on eight neighbouring windows; this file alone is
// compiled with -mavx2 and runs after a processor check. Sealed: it
// includes only intrinsics and plain declarations.
//
// Each term's steps are the single window's, lane by lane: rectangle sums
// wrap in 32 bits and are taken as int32, the weighted sums and their
// products with the weight scale are exact in 64 bits (at most three
// rectangles, scale below 2^15), the cell is the product less the
// threshold, shifted down by 24 and clamped to the table. The 64-bit steps
// run on two halves, the even windows in one vector and the odd ones in the
// other; the running margin is exact in 32 bits by the caller's bound.
#include <immintrin.h>

#include "Kernel/common/src/PoseFeature/compactrect_wide.h"

#if defined(__x86_64__)

namespace vpf_internal {

namespace {

// a x s modulo 2^64 for 0 <= s < 2^32 in the low half of each lane: the
// exact product whenever it fits int64.
inline __m256i mulScale(__m256i aA, __m256i sA) {
  const __m256i low = _mm256_mul_epu32(aA, sA);
  const __m256i high = _mm256_mul_epu32(_mm256_srli_epi64(aA, 32), sA);
  return _mm256_add_epi64(low, _mm256_slli_epi64(high, 32));
}

// floor(vA / 2^24) clamped to 0 .. lastA, per 64-bit lane.
inline __m256i cellOf(__m256i vA, __m256i lastA) {
  const __m256i negative = _mm256_cmpgt_epi64(_mm256_setzero_si256(), vA);
  const __m256i shifted = _mm256_srli_epi64(vA, 24);
  const __m256i over = _mm256_cmpgt_epi64(shifted, lastA);
  return _mm256_andnot_si256(negative, _mm256_blendv_epi8(shifted, lastA, over));
}

inline __m256i load(const void* pA) { return _mm256_loadu_si256(static_cast<const __m256i*>(pA)); }

// The table entries of eight cells: kTable 8 and 16 pick them from one or
// two registers (tables of at most 8 or 16 entries), 0 gathers them.
template <int kTable>
inline __m256i lookup(const int32_t* tableA, __m256i cellA) {
  if (kTable == 8) return _mm256_permutevar8x32_epi32(load(tableA), cellA);
  if (kTable == 16) {
    const __m256i low = _mm256_permutevar8x32_epi32(load(tableA), cellA);
    const __m256i high = _mm256_permutevar8x32_epi32(load(tableA + 8), cellA);
    return _mm256_blendv_epi8(low, high, _mm256_cmpgt_epi32(cellA, _mm256_set1_epi32(7)));
  }
  return _mm256_i32gather_epi32(reinterpret_cast<const int*>(tableA), cellA, 4);
}

template <int kTable>
void cascadeEight(const int32_t* codeA, const uint32_t* patchA, const int32_t* scaleA, int32_t tblSizeA,
                  int32_t* rejectedA, int64_t* totalA) {
  const int32_t* d = codeA;
  const int32_t stages = *d++;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i scaleEven = load(scaleA);
  const __m256i scaleOdd = _mm256_srli_epi64(scaleEven, 32);
  const __m256i last = _mm256_set1_epi64x(tblSizeA - 1);
  __m256i acc = zero;
  __m256i totalLow = zero;
  __m256i totalHigh = zero;
  __m256i rejected = _mm256_set1_epi32(-1);
  __m256i alive = _mm256_set1_epi32(-1);
  for (int32_t k = 0; k < stages; ++k) {
    const int32_t terms = *d++;
    for (int32_t t = 0; t < terms; ++t) {
      const int32_t rects = *d++;
      __m256i even = zero;
      __m256i odd = zero;
      for (int32_t r = 0; r < rects; ++r, d += 5) {
        const __m256i sum =
            _mm256_add_epi32(_mm256_sub_epi32(_mm256_sub_epi32(load(patchA + d[0]), load(patchA + d[1])),
                                              load(patchA + d[2])),
                             load(patchA + d[3]));
        const __m256i weight = _mm256_set1_epi32(d[4]);
        even = _mm256_add_epi64(even, _mm256_mul_epi32(sum, weight));
        odd = _mm256_add_epi64(odd, _mm256_mul_epi32(_mm256_srli_epi64(sum, 32), weight));
      }
      const __m256i thr = _mm256_set1_epi64x(static_cast<int64_t>(*d++) * 16384);
      const __m256i cellEven = cellOf(_mm256_sub_epi64(mulScale(even, scaleEven), thr), last);
      const __m256i cellOdd = cellOf(_mm256_sub_epi64(mulScale(odd, scaleOdd), thr), last);
      // Cells are small and non-negative: the odd ones fill the high halves.
      acc = _mm256_add_epi32(acc, lookup<kTable>(d, _mm256_or_si256(cellEven, _mm256_slli_epi64(cellOdd, 32))));
      d += tblSizeA;
    }
    if (terms > 0) {
      const __m256i negative = _mm256_cmpgt_epi32(zero, acc);
      rejected = _mm256_blendv_epi8(rejected, _mm256_set1_epi32(k), _mm256_and_si256(negative, alive));
      alive = _mm256_andnot_si256(negative, alive);
      if (_mm256_testz_si256(alive, alive)) break;
    }
    totalLow = _mm256_add_epi64(totalLow, _mm256_cvtepi32_epi64(_mm256_castsi256_si128(acc)));
    totalHigh = _mm256_add_epi64(totalHigh, _mm256_cvtepi32_epi64(_mm256_extracti128_si256(acc, 1)));
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(rejectedA), rejected);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(totalA), totalLow);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(totalA + 4), totalHigh);
}

}  // namespace

bool compactScalesEightAvx2(float q0A, const float* invDevA, uint32_t maskA, int32_t* scalesA) {
  const __m256 rounded = _mm256_round_ps(_mm256_mul_ps(_mm256_set1_ps(q0A), _mm256_loadu_ps(invDevA)),
                                         _MM_FROUND_CUR_DIRECTION | _MM_FROUND_NO_EXC);
  // Ordered comparisons: a NaN is out of range.
  const __m256 inRange = _mm256_and_ps(_mm256_cmp_ps(rounded, _mm256_setzero_ps(), _CMP_GE_OQ),
                                       _mm256_cmp_ps(rounded, _mm256_set1_ps(32768.0f), _CMP_LT_OQ));
  if ((static_cast<uint32_t>(_mm256_movemask_ps(inRange)) & maskA) != maskA) return false;
  const __m256i bits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
  const __m256i lanes = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<int32_t>(maskA)), bits), bits);
  const __m256i scales = _mm256_and_si256(_mm256_cvttps_epi32(rounded), lanes);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(scalesA), scales);
  return true;
}

void compactCascadeEightAvx2(const int32_t* codeA, const uint32_t* patchA, const int32_t* scaleA, int32_t tblSizeA,
                             int32_t* rejectedA, int64_t* totalA) {
  if (tblSizeA <= 8) {
    cascadeEight<8>(codeA, patchA, scaleA, tblSizeA, rejectedA, totalA);
  } else if (tblSizeA <= 16) {
    cascadeEight<16>(codeA, patchA, scaleA, tblSizeA, rejectedA, totalA);
  } else {
    cascadeEight<0>(codeA, patchA, scaleA, tblSizeA, rejectedA, totalA);
  }
}

}  // namespace vpf_internal

#endif
