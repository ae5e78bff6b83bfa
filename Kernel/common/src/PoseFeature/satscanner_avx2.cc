// The scanner's contrast gate on eight neighbouring windows; this file
// alone is compiled with -mavx2 and runs after a processor check. Sealed:
// it includes only intrinsics and plain declarations. Every step is one
// IEEE operation per lane, the single window's in the same order: uint32
// to float (made of its two 16-bit halves, exact, so rounded once), the
// two products and their difference in float, the square root and the
// quotient in double, rounded to float.
#include <immintrin.h>

#include "Kernel/common/src/PoseFeature/satscanner_wide.h"

#if defined(__x86_64__)

namespace vpf_internal {

namespace {

inline __m256i load(const uint32_t* pA) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pA)); }

// The window sums: top-left - top-right - bottom-left + bottom-right,
// modulo 2^32.
inline __m256i windowSums(const uint32_t* topA, const uint32_t* bottomA, int32_t widthA) {
  return _mm256_add_epi32(_mm256_sub_epi32(_mm256_sub_epi32(load(topA), load(topA + widthA)), load(bottomA)),
                          load(bottomA + widthA));
}

// uint32 to float, rounded once: high half times 2^16 and the low half are
// exact floats, their sum the one rounding.
inline __m256 toFloat(__m256i vA) {
  const __m256 high = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(vA, 16)), _mm256_set1_ps(65536.0f));
  const __m256 low = _mm256_cvtepi32_ps(_mm256_and_si256(vA, _mm256_set1_epi32(0xFFFF)));
  return _mm256_add_ps(high, low);
}

}  // namespace

uint32_t windowGateEightAvx2(const uint32_t* topA, const uint32_t* bottomA, const uint32_t* sqrTopA,
                             const uint32_t* sqrBottomA, int32_t widthA, float areaA, double areaExactA,
                             float minVarA, float* invDevA) {
  const __m256 s = toFloat(windowSums(topA, bottomA, widthA));
  const __m256 q = toFloat(windowSums(sqrTopA, sqrBottomA, widthA));
  const __m256 v = _mm256_sub_ps(_mm256_mul_ps(q, _mm256_set1_ps(areaA)), _mm256_mul_ps(s, s));
  const uint32_t pass =
      static_cast<uint32_t>(_mm256_movemask_ps(_mm256_cmp_ps(v, _mm256_set1_ps(minVarA), _CMP_GT_OQ)));
  if (pass == 0) return 0;
  const __m256d area = _mm256_set1_pd(areaExactA);
  const __m128 low = _mm256_cvtpd_ps(_mm256_div_pd(area, _mm256_sqrt_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(v)))));
  const __m128 high =
      _mm256_cvtpd_ps(_mm256_div_pd(area, _mm256_sqrt_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(v, 1)))));
  _mm256_storeu_ps(invDevA, _mm256_set_m128(high, low));
  return pass;
}

}  // namespace vpf_internal

#endif
