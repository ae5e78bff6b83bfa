// Compiled with -mavx2 alone; called only when the processor has AVX2.
#include <immintrin.h>

#include "Kernel/common/src/LearnedFeature/rowstage.h"

namespace vlf_internal {

namespace {

// The kernel for one window step: kStep 1 or 2 read the table by plain
// loads, 0 stands for any other step (gathered). The step's branch stays
// out of the corner loop.
template <int kStep>
void rowKernel(const PreparedRectAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA, const uint32* tableA,
               int32 stepA, int32 countA, const int32* scaleA, int32* sumA) {
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i index = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(stepA));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i fifteen = _mm256_set1_epi32(15);
  const __m256i seven = _mm256_set1_epi32(7);
  // Eight windows from i on.
  auto eight = [&](int32 i) {
    const uint32* row = tableA + static_cast<int64>(i) * stepA;
    const __m256i scale = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(scaleA + i));
    __m256i total = zero;
    for (int32 n = 0; n < atomCountA; ++n) {
      const PreparedRectAtom& a = atomsA[n];
      const PreparedCorner* c = cornersA + a.firstCorner;
      __m256i response = zero;
      for (int32 k = 0; k < a.corners; ++k) {
        const int* at = reinterpret_cast<const int*>(row + c[k].offset);
        __m256i v;
        if constexpr (kStep == 1) {
          v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        } else if constexpr (kStep == 2) {
          // Entries 0, 2, .., 14 of sixteen: the even ones of each half,
          // then the halves' 64-bit pairs put in order.
          const __m256 a = _mm256_loadu_ps(reinterpret_cast<const float*>(at));
          const __m256 b = _mm256_loadu_ps(reinterpret_cast<const float*>(at + 8));
          v = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, 0x88)), 0xd8);
        } else {
          v = _mm256_i32gather_epi32(at, index, 4);
        }
        response = _mm256_add_epi32(response, _mm256_mullo_epi32(v, _mm256_set1_epi32(static_cast<int>(c[k].weight))));
      }
      const __m256i q =
          _mm256_add_epi32(_mm256_mullo_epi32(response, scale), _mm256_set1_epi32(static_cast<int>(a.argOffset)));
      const __m256i bin = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(q, 24), zero), fifteen);
      const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.code));
      const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.code + 8));
      // The permutes read the low three bits; bins 8 .. 15 come from the high half.
      const __m256i code = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(low, bin),
                                              _mm256_permutevar8x32_epi32(high, bin), _mm256_cmpgt_epi32(bin, seven));
      total = _mm256_add_epi32(total, code);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sumA + i), total);
  };
  int32 i = 0;
  for (; i + 8 <= countA; i += 8) eight(i);
  if (i == countA) return;
  if (countA >= 8) {
    // The last eight windows again, overlapping: the same sums.
    eight(countA - 8);
    return;
  }
  rectStageRowPortable(atomsA, atomCountA, cornersA, tableA + static_cast<int64>(i) * stepA, stepA, countA - i,
                       scaleA + i, sumA + i);
}

}  // namespace

void rectStageRowAvx2(const PreparedRectAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
                      const uint32* tableA, int32 stepA, int32 countA, const int32* scaleA, int32* sumA) {
  if (stepA == 1) {
    rowKernel<1>(atomsA, atomCountA, cornersA, tableA, stepA, countA, scaleA, sumA);
  } else if (stepA == 2) {
    rowKernel<2>(atomsA, atomCountA, cornersA, tableA, stepA, countA, scaleA, sumA);
  } else {
    rowKernel<0>(atomsA, atomCountA, cornersA, tableA, stepA, countA, scaleA, sumA);
  }
}

}  // namespace vlf_internal
