// Compiled with -mavx512f alone; called only when the processor has it.
#include <immintrin.h>

#include <cstdint>

#include "Kernel/common/src/LearnedFeature/rowstage.h"

// GCC 12's AVX-512 intrinsics start some results from an undefined vector,
// which its flow analysis takes for an uninitialised read.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace vlf_internal {

namespace {

// Sixteen table entries stepA apart from an address: kStep 1 or 2 read by
// plain loads (step 2 picks the even entries of two loads with one
// permute), 0 stands for any other step (gathered).
template <int kStep>
struct SixteenEntries {
  __m512i index;
  __m512i evens;
  explicit SixteenEntries(int32 stepA) {
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    index = _mm512_mullo_epi32(lanes, _mm512_set1_epi32(stepA));
    evens = _mm512_add_epi32(lanes, lanes);
  }
  __m512i operator()(const uint32* atA) const {
    if constexpr (kStep == 1) {
      return _mm512_loadu_si512(atA);
    } else if constexpr (kStep == 2) {
      return _mm512_permutex2var_epi32(_mm512_loadu_si512(atA), evens, _mm512_loadu_si512(atA + 16));
    } else {
      // Every lane gathered; the zero source only spares the compiler's
      // warning about the plain form's unset one.
      return _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xFFFF, index, atA, 4);
    }
  }
};

// Sixteen windows side by side, the table read by SixteenEntries. The
// bins' codes are one sixteen-entry table, looked up by one permute.
template <int kStep>
void rowKernel16(const PreparedRectAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
                 const uint32* tableA, int32 stepA, int32 countA, const int32* scaleA, int32* sumA) {
  const SixteenEntries<kStep> entries(stepA);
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
      auto at = [&](int32 kA) { return entries(row + c[kA].offset); };
      // Box by box (the corners in fours): the box sum, then one product.
      for (int32 k = 0; k + 3 < a.corners; k += 4) {
        const __m512i box =
            _mm512_sub_epi32(_mm512_sub_epi32(at(k), at(k + 1)), _mm512_sub_epi32(at(k + 2), at(k + 3)));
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

// The variance test, inverse deviation and normaliser of sixteen windows
// at a time: rowInvDevAvx2's operations lane by lane (the unsigned corner
// sums converted with one rounding, the float variance, the root and the
// division in double, rounded once to float), the roots and divisions of
// eight windows per double vector. Sixteen windows that all fail the test
// skip them.
template <int kStep>
void invDevKernel16(const uint32* sumA, const uint32* sqrA, int64 widthA, int64 heightPitchA, float invAreaA,
                    float minVarianceA, int32 stepA, int32 countA, uint8* okA, float* invDevA, int32* scaleA) {
  const SixteenEntries<kStep> entries(stepA);
  const __m512i zero = _mm512_setzero_si512();
  const __m512 invArea = _mm512_set1_ps(invAreaA);
  auto sixteen = [&](int32 i) {
    const int64 at = static_cast<int64>(i) * stepA;
    auto cornerSum = [&](const uint32* tA) {
      const uint32* t = tA + at;
      return _mm512_sub_epi32(
          _mm512_add_epi32(_mm512_sub_epi32(entries(t), entries(t + widthA)), entries(t + heightPitchA + widthA)),
          entries(t + heightPitchA));
    };
    // The zero-masked conversions: the plain ones start from an unset
    // vector, which GCC 12 reports as used uninitialized (an error under
    // -Werror).
    const __m512 sum = _mm512_maskz_cvtepu32_ps(0xFFFF, cornerSum(sumA));
    const __m512 sqrSum = _mm512_maskz_cvtepu32_ps(0xFFFF, cornerSum(sqrA));
    const __m512 mean = _mm512_mul_ps(sum, invArea);
    const __m512 variance = _mm512_sub_ps(_mm512_mul_ps(sqrSum, invArea), _mm512_mul_ps(mean, mean));
    const __mmask16 ok = _mm512_cmp_ps_mask(variance, _mm512_set1_ps(minVarianceA), _CMP_GT_OQ);
    // The tests as bytes in one store (zero-masked narrowing, as above).
    _mm_storeu_si128(reinterpret_cast<__m128i*>(okA + i),
                     _mm512_maskz_cvtepi32_epi8(0xFFFF, _mm512_maskz_set1_epi32(ok, 1)));
    if (ok == 0) {
      // Sixteen windows of flat image: no root or division to work out.
      _mm512_storeu_ps(invDevA + i, _mm512_setzero_ps());
      _mm512_storeu_si512(scaleA + i, zero);
      return;
    }
    // 1 / sqrt in double, eight lanes at a time, rounded once to float.
    auto half = [&](__m256 vA) {
      return _mm512_cvtpd_ps(_mm512_div_pd(_mm512_set1_pd(1.0), _mm512_sqrt_pd(_mm512_cvtps_pd(vA))));
    };
    const __m256 low = half(_mm512_castps512_ps256(variance));
    const __m256 high = half(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(variance), 1)));
    const __m512 inverse =
        _mm512_castpd_ps(_mm512_insertf64x4(_mm512_castps_pd(_mm512_castps256_ps512(low)), _mm256_castps_pd(high), 1));
    const __m512 invDev = _mm512_maskz_mov_ps(ok, inverse);
    // The normaliser: invDev x 16384 to the nearest int32 in the current
    // rounding mode, saturating at the top, 0 for not a number.
    const __m512 scaled = _mm512_mul_ps(invDev, _mm512_set1_ps(16384.0f));
    __m512i scale = _mm512_cvtps_epi32(scaled);
    scale = _mm512_mask_mov_epi32(scale, _mm512_cmp_ps_mask(scaled, _mm512_set1_ps(2147483648.0f), _CMP_GE_OQ),
                                  _mm512_set1_epi32(0x7fffffff));
    scale = _mm512_maskz_mov_epi32(static_cast<__mmask16>(ok & _mm512_cmp_ps_mask(scaled, scaled, _CMP_ORD_Q)), scale);
    _mm512_storeu_ps(invDevA + i, invDev);
    _mm512_storeu_si512(scaleA + i, scale);
  };
  // A row shorter than sixteen goes to the eight-window kernel whole.
  byGroups<16>(countA, sixteen, [&](int32) {
    rowInvDevAvx2(sumA, sqrA, widthA, heightPitchA, invAreaA, minVarianceA, stepA, countA, okA, invDevA, scaleA);
  });
}

}  // namespace

void rowInvDevAvx512(const uint32* sumA, const uint32* sqrA, int64 widthA, int64 heightPitchA, float invAreaA,
                     float minVarianceA, int32 stepA, int32 countA, uint8* okA, float* invDevA, int32* scaleA) {
  byStep(stepA, [&]<int kStep>() {
    invDevKernel16<kStep>(sumA, sqrA, widthA, heightPitchA, invAreaA, minVarianceA, stepA, countA, okA, invDevA,
                          scaleA);
  });
}

void rectStageRowAvx512(const PreparedRectAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
                        const uint32* tableA, int32 stepA, int32 countA, const int32* scaleA, int32* sumA) {
  byStep(stepA, [&]<int kStep>() {
    rowKernel16<kStep>(atomsA, atomCountA, cornersA, tableA, stepA, countA, scaleA, sumA);
  });
}

}  // namespace vlf_internal
