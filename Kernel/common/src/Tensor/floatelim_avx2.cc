// The elimination step eight lanes at a time; this file alone is compiled
// with -mavx2 and runs after a processor check. Sealed: it includes only
// intrinsics and plain declarations, so no inline code built for AVX2 can
// stand in for the portable build's. Products and differences are separate
// instructions per lane, as the portable loop computes them.
#include <immintrin.h>

#include "Kernel/common/src/Tensor/floatelim_step.h"

#if defined(__x86_64__)

namespace ets_internal {

namespace {

// Column usedA's element moved to colPosA in place, as one vector (a
// narrow store would stall the vector loads that follow).
inline void moveUsedColumn(float* rowA, int32_t usedA, int32_t colBaseA, __m256 colLaneA) {
  float* at = rowA + colBaseA;
  _mm256_store_ps(at, _mm256_blendv_ps(_mm256_load_ps(at), _mm256_broadcast_ss(rowA + usedA), colLaneA));
}

}  // namespace

void floatElimStepAvx2(float* const* rowsA, int32_t nA, int32_t pivotA, int32_t usedA, int32_t colPosA, float pA,
                       int32_t beginA, int32_t liveEndA, int32_t endA, float* rowMaxA) {
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const int32_t colBase = colPosA & ~7;
  const __m256 colLane = _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_set1_epi32(colPosA - colBase), lanes));
  // The first vector keeps only the lanes beyond usedA: used columns read 0.
  const __m256 keep = _mm256_castsi256_ps(_mm256_cmpgt_epi32(lanes, _mm256_set1_epi32(usedA - beginA)));
  float* pivot = rowsA[pivotA];
  moveUsedColumn(pivot, usedA, colBase, colLane);
  const __m256 p8 = _mm256_set1_ps(pA);
  _mm256_store_ps(pivot + beginA, _mm256_and_ps(_mm256_mul_ps(_mm256_load_ps(pivot + beginA), p8), keep));
  for (int32_t k = beginA + 8; k < endA; k += 8) {
    _mm256_store_ps(pivot + k, _mm256_mul_ps(_mm256_load_ps(pivot + k), p8));
  }
  const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
  // The vectors wholly among the working columns, then the one that ends
  // them (its lanes from liveEndA on belong to the right-hand side).
  const int32_t fullEnd = beginA + ((liveEndA - beginA) & ~7);
  const __m256 tailMask =
      _mm256_and_ps(absMask, _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(liveEndA - fullEnd), lanes)));
  const __m256 firstMask = fullEnd > beginA ? absMask : tailMask;
  for (int32_t l = 0; l < nA; ++l) {
    if (l == pivotA) continue;
    float* row = rowsA[l];
    const __m256 f8 = _mm256_broadcast_ss(row + colPosA);
    moveUsedColumn(row, usedA, colBase, colLane);
    // _mm256_max_ps returns its second operand when either is a NaN, so the
    // running maximum goes second and a NaN element never displaces it.
    const __m256 v0 =
        _mm256_and_ps(_mm256_sub_ps(_mm256_load_ps(row + beginA), _mm256_mul_ps(f8, _mm256_load_ps(pivot + beginA))),
                      keep);
    _mm256_store_ps(row + beginA, v0);
    __m256 m = _mm256_max_ps(_mm256_and_ps(v0, firstMask), _mm256_setzero_ps());
    int32_t k = beginA + 8;
    for (; k < fullEnd; k += 8) {
      const __m256 v = _mm256_sub_ps(_mm256_load_ps(row + k), _mm256_mul_ps(f8, _mm256_load_ps(pivot + k)));
      _mm256_store_ps(row + k, v);
      m = _mm256_max_ps(_mm256_and_ps(v, absMask), m);
    }
    if (k < liveEndA) {
      const __m256 v = _mm256_sub_ps(_mm256_load_ps(row + k), _mm256_mul_ps(f8, _mm256_load_ps(pivot + k)));
      _mm256_store_ps(row + k, v);
      m = _mm256_max_ps(_mm256_and_ps(v, tailMask), m);
      k += 8;
    }
    for (; k < endA; k += 8) {
      _mm256_store_ps(row + k, _mm256_sub_ps(_mm256_load_ps(row + k), _mm256_mul_ps(f8, _mm256_load_ps(pivot + k))));
    }
    // The lanes hold no NaN, so any order of the fold selects the same.
    __m128 m4 = _mm_max_ps(_mm256_castps256_ps128(m), _mm256_extractf128_ps(m, 1));
    m4 = _mm_max_ps(m4, _mm_movehl_ps(m4, m4));
    m4 = _mm_max_ss(m4, _mm_shuffle_ps(m4, m4, 1));
    rowMaxA[l] = _mm_cvtss_f32(m4);
  }
}

}  // namespace ets_internal

#endif
