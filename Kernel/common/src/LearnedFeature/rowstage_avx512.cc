// Compiled with -mavx512f alone; called only when the processor has it.
#include <immintrin.h>

#include <cstdint>

#include "Kernel/common/src/LearnedFeature/rowstage.h"

// GCC 12's AVX-512 intrinsics start some results from an undefined vector,
// which its flow analysis takes for an uninitialised read.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace vlf_internal {

namespace {

// Sixteen windows side by side: kStep 1 or 2 read the table by plain loads
// (step 2 picks the even entries of two loads with one permute), 0 stands
// for any other step (gathered). The bins' codes are one sixteen-entry
// table, looked up by one permute.
template <int kStep>
void rowKernel16(const PreparedRectAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
                 const uint32* tableA, int32 stepA, int32 countA, const int32* scaleA, int32* sumA) {
  const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i index = _mm512_mullo_epi32(lanes, _mm512_set1_epi32(stepA));
  const __m512i evens = _mm512_add_epi32(lanes, lanes);
  const __m512i zero = _mm512_setzero_si512();
  const __m512i fifteen = _mm512_set1_epi32(15);
  // A window whose variance test failed has normaliser 0, so its sum is
  // the codes of the bins of the atoms' offsets alone: one sum for every
  // such window. About a sixth of the sixteens are all such windows (flat
  // parts of the image) and take it without reading the tables.
  const __m512i flat = _mm512_set1_epi32(rectStageFlatSum(atomsA, atomCountA, cornersA, tableA));
  auto sixteen = [&](int32 i) {
    const uint32* row = tableA + static_cast<int64>(i) * stepA;
    const __m512i scale = _mm512_loadu_si512(scaleA + i);
    if (_mm512_test_epi32_mask(scale, scale) == 0) {
      _mm512_storeu_si512(sumA + i, flat);
      return;
    }
    __m512i total = zero;
    for (int32 n = 0; n < atomCountA; ++n) {
      const PreparedRectAtom& a = atomsA[n];
      const PreparedCorner* c = cornersA + a.firstCorner;
      __m512i response = zero;
      auto entries = [&](int32 kA) {
        const uint32* at = row + c[kA].offset;
        if constexpr (kStep == 1) {
          return _mm512_loadu_si512(at);
        } else if constexpr (kStep == 2) {
          return _mm512_permutex2var_epi32(_mm512_loadu_si512(at), evens, _mm512_loadu_si512(at + 16));
        } else {
          // Every lane gathered; the zero source only spares the compiler's
          // warning about the plain form's unset one.
          return _mm512_mask_i32gather_epi32(zero, 0xFFFF, index, at, 4);
        }
      };
      // Box by box (the corners in fours): the box sum, then one product.
      for (int32 k = 0; k + 3 < a.corners; k += 4) {
        const __m512i box = _mm512_sub_epi32(_mm512_sub_epi32(entries(k), entries(k + 1)),
                                             _mm512_sub_epi32(entries(k + 2), entries(k + 3)));
        response =
            _mm512_add_epi32(response, _mm512_mullo_epi32(box, _mm512_set1_epi32(static_cast<int>(c[k].weight))));
      }
      const __m512i q =
          _mm512_add_epi32(_mm512_mullo_epi32(response, scale), _mm512_set1_epi32(static_cast<int>(a.argOffset)));
      const __m512i bin = _mm512_min_epi32(_mm512_max_epi32(_mm512_srai_epi32(q, 24), zero), fifteen);
      total = _mm512_add_epi32(total, _mm512_permutexvar_epi32(bin, _mm512_loadu_si512(a.code)));
    }
    _mm512_storeu_si512(sumA + i, total);
  };
  // A row shorter than sixteen goes to the eight-window kernel whole.
  byGroups<16>(countA, sixteen, [&](int32) {
    rectStageRowAvx2(atomsA, atomCountA, cornersA, tableA, stepA, countA, scaleA, sumA);
  });
}

}  // namespace

void rectStageRowAvx512(const PreparedRectAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
                        const uint32* tableA, int32 stepA, int32 countA, const int32* scaleA, int32* sumA) {
  byStep(stepA, [&]<int kStep>() {
    rowKernel16<kStep>(atomsA, atomCountA, cornersA, tableA, stepA, countA, scaleA, sumA);
  });
}

}  // namespace vlf_internal
