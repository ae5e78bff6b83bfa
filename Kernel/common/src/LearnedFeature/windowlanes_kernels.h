// The lane kernels' bodies, included only by the instruction-set files
// (windowlanes_avx2.cc, windowlanes_avx512.cc): each compiles its own copy
// for its own instructions, hence the anonymous namespace. Every float step
// is the one-window form's own single operation, lane by lane; the AVX-512
// build keeps the eight-lane vectors and takes its wider permutes for the
// sixteen-entry look-ups.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_WINDOWLANES_KERNELS_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_WINDOWLANES_KERNELS_H_

#include <immintrin.h>

#include "Kernel/common/src/LearnedFeature/windowlanes.h"

namespace vlf_internal {

namespace {

// Eight windows' table entries (two groups' from startA on) at offsetA
// from their top-left entries.
inline __m256i entries(const uint32* const* startA, int32 offsetA) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(startA[0] + offsetA));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(startA[1] + offsetA));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
}

// How a vector's two groups lie: apart (two loads), the second the first
// repeated (a batch's padding: one load, both halves) or the second just
// right of the first in the same row (one load of eight entries). Each
// gives every lane the entry entries() gives it.
enum Pair { kApart, kRepeated, kAdjacent };

inline Pair pairOf(const uint32* const* startA) {
  return startA[1] == startA[0] ? kRepeated : (startA[1] == startA[0] + 4 ? kAdjacent : kApart);
}

template <Pair kPair>
inline __m256i entriesAs(const uint32* const* startA, int32 offsetA) {
  if (kPair == kRepeated) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(startA[0] + offsetA)));
  }
  if (kPair == kAdjacent) return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(startA[0] + offsetA));
  return entries(startA, offsetA);
}

// Vector vA's entries (groups 2 vA, 2 vA + 1 of startA) as its pair lies;
// vA is a constant once the loops over the vectors are unrolled.
template <Pair kPair0, Pair kPair1>
inline __m256i vectorEntries(const uint32* const* startA, int32 vA, int32 offsetA) {
  return vA == 0 ? entriesAs<kPair0>(startA, offsetA) : entriesAs<kPair1>(startA + 2, offsetA);
}

// tA[ b ] - tA[ c ] ... : the box sum of four corners, wrapping.
template <Pair kPair0, Pair kPair1>
inline __m256i boxSum(const uint32* const* startA, int32 vA, const int32* boxA) {
  auto at = [&](int32 offsetA) { return vectorEntries<kPair0, kPair1>(startA, vA, offsetA); };
  return _mm256_add_epi32(_mm256_sub_epi32(_mm256_sub_epi32(at(boxA[0]), at(boxA[1])), at(boxA[2])), at(boxA[3]));
}

// Per lane the entry indexA (0 .. 15) of a sixteen-entry table: with
// AVX-512 one two-table permute, else two permutes that read the low three
// bits and entries 8 .. 15 from the high half.
inline __m256i pick(__m256i lowA, __m256i highA, __m256i indexA) {
#if defined(__AVX512VL__)
  return _mm256_permutex2var_epi32(lowA, indexA, highA);
#else
  return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(lowA, indexA), _mm256_permutevar8x32_epi32(highA, indexA),
                            _mm256_cmpgt_epi32(indexA, _mm256_set1_epi32(7)));
#endif
}

inline __m256 pickFloat(const float* tableA, __m256i indexA) {
#if defined(__AVX512VL__)
  return _mm256_permutex2var_ps(_mm256_loadu_ps(tableA), indexA, _mm256_loadu_ps(tableA + 8));
#else
  const __m256 low = _mm256_permutevar8x32_ps(_mm256_loadu_ps(tableA), indexA);
  const __m256 high = _mm256_permutevar8x32_ps(_mm256_loadu_ps(tableA + 8), indexA);
  return _mm256_blendv_ps(low, high, _mm256_castsi256_ps(_mm256_cmpgt_epi32(indexA, _mm256_set1_epi32(7))));
#endif
}

// The unsigned value as a float, rounded once: the high and low 16 bits
// convert exactly, the high part's scaling is exact, the sum rounds.
inline __m256 unsignedToFloat(__m256i vA) {
  const __m256 high = _mm256_cvtepi32_ps(_mm256_srli_epi32(vA, 16));
  const __m256 low = _mm256_cvtepi32_ps(_mm256_and_si256(vA, _mm256_set1_epi32(0xffff)));
  return _mm256_add_ps(_mm256_mul_ps(high, _mm256_set1_ps(65536.0f)), low);
}

// The bin search of the one-window form (thresholds in any order): three
// look-ups by index steps after the first comparison.
inline __m256i bins(__m256i qA, const uint8* thrA) {
  const __m256i low = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(thrA)));
  const __m256i high = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(thrA + 8)));
  // q >= t is not t > q.
  auto step = [&](__m256i binA, __m256i indexA, int32 addA) {
    const __m256i below = _mm256_cmpgt_epi32(pick(low, high, indexA), qA);
    return _mm256_add_epi32(binA, _mm256_andnot_si256(below, _mm256_set1_epi32(addA)));
  };
  __m256i bin = step(_mm256_setzero_si256(), _mm256_set1_epi32(7), 8);
  bin = step(bin, _mm256_add_epi32(bin, _mm256_set1_epi32(3)), 4);
  bin = step(bin, _mm256_add_epi32(bin, _mm256_set1_epi32(1)), 2);
  return step(bin, bin, 1);
}

// The activity of the bin of ( offsetA + rA ) x weightA, rounded by the
// processor's conversion as the one-window form rounds.
inline __m256 binActivity(__m256 rA, float offsetA, float weightA, const uint8* thrA, const float* actA) {
  const __m256 arg = _mm256_mul_ps(_mm256_add_ps(_mm256_set1_ps(offsetA), rA), _mm256_set1_ps(weightA));
  return pickFloat(actA, bins(_mm256_cvtps_epi32(arg), thrA));
}

// The kernels for kVecs vectors of eight lanes (groups 2v, 2v + 1 in
// vector v): one pass over the atoms serves them all, the atoms' corners
// and factors loaded once. The loops over the vectors are unrolled, so
// that the vectors stay in registers.
// kPair0, kPair1: how the groups of vector 0 and 1 lie.
template <int kVecs, Pair kPair0, Pair kPair1>
void rectStage(const PreparedRectAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
               const LaneWindows& windowsA, const int32* scaleA, int32* sumA) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i fifteen = _mm256_set1_epi32(15);
  __m256i scale[kVecs], total[kVecs];
  #pragma GCC unroll 2
  for (int32 v = 0; v < kVecs; ++v) {
    scale[v] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(scaleA + 8 * v));
    total[v] = zero;
  }
  for (int32 n = 0; n < atomCountA; ++n) {
    const PreparedRectAtom& a = atomsA[n];
    const PreparedCorner* c = cornersA + a.firstCorner;
    // Box by box (the corners in fours): the box sum, then one product.
    auto at = [&](int32 vA, int32 kA) { return vectorEntries<kPair0, kPair1>(windowsA.sum, vA, c[kA].offset); };
    __m256i response[kVecs];
    #pragma GCC unroll 2
    for (int32 v = 0; v < kVecs; ++v) response[v] = zero;
    for (int32 k = 0; k + 3 < a.corners; k += 4) {
      const __m256i weight = _mm256_set1_epi32(static_cast<int>(c[k].weight));
      #pragma GCC unroll 2
      for (int32 v = 0; v < kVecs; ++v) {
        const __m256i box =
            _mm256_sub_epi32(_mm256_sub_epi32(at(v, k), at(v, k + 1)), _mm256_sub_epi32(at(v, k + 2), at(v, k + 3)));
        response[v] = _mm256_add_epi32(response[v], _mm256_mullo_epi32(box, weight));
      }
    }
    const __m256i offset = _mm256_set1_epi32(static_cast<int>(a.argOffset));
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.code));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.code + 8));
    #pragma GCC unroll 2
    for (int32 v = 0; v < kVecs; ++v) {
      const __m256i q = _mm256_add_epi32(_mm256_mullo_epi32(response[v], scale[v]), offset);
      const __m256i bin = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(q, 24), zero), fifteen);
      total[v] = _mm256_add_epi32(total[v], pick(low, high, bin));
    }
  }
  #pragma GCC unroll 2
  for (int32 v = 0; v < kVecs; ++v) _mm256_storeu_si256(reinterpret_cast<__m256i*>(sumA + 8 * v), total[v]);
}

// valueA / sqrt( dA ) lane by lane in double, rounded once to float.
inline __m256 quotients(__m256 valueA, __m256 dA) {
#if defined(__AVX512F__)
  // Eight lanes in one double vector; the zero-masked forms with every
  // lane set, as the plain ones' unset sources are reported as used
  // uninitialized by GCC 12.
  const __mmask8 all = 0xff;
  const __m512d root = _mm512_maskz_sqrt_pd(all, _mm512_maskz_cvtps_pd(all, dA));
  return _mm512_maskz_cvtpd_ps(all, _mm512_div_pd(_mm512_maskz_cvtps_pd(all, valueA), root));
#else
  auto half = [](__m128 vA, __m128 dA) {
    return _mm256_cvtpd_ps(_mm256_div_pd(_mm256_cvtps_pd(vA), _mm256_sqrt_pd(_mm256_cvtps_pd(dA))));
  };
  const __m128 low = half(_mm256_castps256_ps128(valueA), _mm256_castps256_ps128(dA));
  const __m128 high = half(_mm256_extractf128_ps(valueA, 1), _mm256_extractf128_ps(dA, 1));
  return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
#endif
}

template <int kVecs, Pair kPair0, Pair kPair1>
void quadStage(const PreparedQuadAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
               const LaneWindows& windowsA, float* activityA) {
  __m256 acc[kVecs];
  #pragma GCC unroll 2
  for (int32 v = 0; v < kVecs; ++v) acc[v] = _mm256_loadu_ps(activityA + 8 * v);
  // Each atom's quotients binned in the next atom's turn: an atom is one
  // long dependent chain (grid sum, root, division, the bin search), and
  // with the bins of one beside the sums of the next the processor runs
  // the two side by side; the activities are still added in the atoms'
  // order.
  __m256 last[kVecs];
  #pragma GCC unroll 2
  for (int32 v = 0; v < kVecs; ++v) last[v] = _mm256_setzero_ps();
  // The activities of atom nA's quotients (in last).
  auto addLast = [&](int32 nA) {
    const PreparedQuadAtom& b = atomsA[nA];
    #pragma GCC unroll 2
    for (int32 v = 0; v < kVecs; ++v) {
      acc[v] = _mm256_add_ps(acc[v], binActivity(last[v], b.argOffset, b.argWeight, b.thr, b.act));
    }
  };
  for (int32 n = 0; n < atomCountA; ++n) {
    const PreparedQuadAtom& a = atomsA[n];
    __m256 d[kVecs], valid[kVecs];
    int32 any = 0;
    #pragma GCC unroll 2
    for (int32 v = 0; v < kVecs; ++v) {
      const __m256 s = unsignedToFloat(boxSum<kPair0, kPair1>(windowsA.sum, v, a.box));
      const __m256 sq = unsignedToFloat(boxSum<kPair0, kPair1>(windowsA.sqr, v, a.box));
      d[v] = _mm256_sub_ps(_mm256_mul_ps(sq, _mm256_set1_ps(a.n)), _mm256_mul_ps(s, s));
      valid[v] = _mm256_cmp_ps(d[v], _mm256_set1_ps(a.floor), _CMP_GT_OQ);
      any |= _mm256_movemask_ps(valid[v]);
    }
    __m256 r[kVecs];
    #pragma GCC unroll 2
    for (int32 v = 0; v < kVecs; ++v) r[v] = _mm256_setzero_ps();
    if (any != 0) {
      const PreparedCorner* c = cornersA + a.firstCorner;
      // Two sums of alternate corners (32-bit sums that wrap: the same
      // total), two shorter chains.
      __m256i sum[kVecs], other[kVecs];
      #pragma GCC unroll 2
      for (int32 v = 0; v < kVecs; ++v) sum[v] = other[v] = _mm256_setzero_si256();
      auto add = [&](__m256i* toA, int32 kA) {
        const __m256i weight = _mm256_set1_epi32(static_cast<int>(c[kA].weight));
        #pragma GCC unroll 2
        for (int32 v = 0; v < kVecs; ++v) {
          toA[v] = _mm256_add_epi32(
              toA[v], _mm256_mullo_epi32(vectorEntries<kPair0, kPair1>(windowsA.sum, v, c[kA].offset), weight));
        }
      };
      int32 k = 0;
      for (; k + 1 < a.corners; k += 2) {
        add(sum, k);
        add(other, k + 1);
      }
      if (k < a.corners) add(sum, k);
      #pragma GCC unroll 2
      for (int32 v = 0; v < kVecs; ++v) {
        const __m256 value = _mm256_cvtepi32_ps(_mm256_add_epi32(sum[v], other[v]));
        r[v] = _mm256_and_ps(quotients(value, d[v]), valid[v]);
      }
    }
    if (n > 0) addLast(n - 1);
    #pragma GCC unroll 2
    for (int32 v = 0; v < kVecs; ++v) last[v] = r[v];
  }
  if (atomCountA > 0) addLast(atomCountA - 1);
  #pragma GCC unroll 2
  for (int32 v = 0; v < kVecs; ++v) _mm256_storeu_ps(activityA + 8 * v, acc[v]);
}

template <int kVecs, Pair kPair0, Pair kPair1>
void waveStage(const PreparedWaveAtom* atomsA, int32 atomCountA, const float* cellsA, float meanFactorA,
               const LaneWindows& windowsA, float* activityA) {
  __m256 acc[kVecs];
  #pragma GCC unroll 2
  for (int32 v = 0; v < kVecs; ++v) acc[v] = _mm256_loadu_ps(activityA + 8 * v);
  for (int32 n = 0; n < atomCountA; ++n) {
    const PreparedWaveAtom& a = atomsA[n];
    __m256 r[kVecs];
    #pragma GCC unroll 2
    for (int32 v = 0; v < kVecs; ++v) r[v] = _mm256_setzero_ps();
    if (a.cols > 0) {
      __m256 s[kVecs], d[kVecs], valid[kVecs];
      int32 any = 0;
      #pragma GCC unroll 2
      for (int32 v = 0; v < kVecs; ++v) {
        s[v] = unsignedToFloat(boxSum<kPair0, kPair1>(windowsA.sum, v, a.box));
        const __m256 q = unsignedToFloat(boxSum<kPair0, kPair1>(windowsA.sqr, v, a.box));
        d[v] = _mm256_sub_ps(_mm256_mul_ps(q, _mm256_set1_ps(a.n)), _mm256_mul_ps(s[v], s[v]));
        // Not d <= floor: a NaN goes on, as in the one-window form.
        valid[v] = _mm256_cmp_ps(d[v], _mm256_set1_ps(a.floor), _CMP_NLE_UQ);
        any |= _mm256_movemask_ps(valid[v]);
      }
      if (any != 0) {
        const int32 cols = a.cols;
        const float* cell = cellsA + a.firstCell;
        const float* gauss = cell + 2 * cols * cols;
        __m256 mean[kVecs], sumA2[kVecs], sumB2[kVecs];
        #pragma GCC unroll 2
        for (int32 v = 0; v < kVecs; ++v) {
          mean[v] = _mm256_mul_ps(_mm256_set1_ps(meanFactorA), s[v]);
          sumA2[v] = _mm256_setzero_ps();
          sumB2[v] = _mm256_setzero_ps();
        }
        for (int32 j = 0; j < cols; ++j) {
          const int32 upper = a.top + j * a.rowStep;
          const int32 lower = upper + a.rowStep;
          __m256 wa[kVecs], wb[kVecs];
          __m256i leftDiff[kVecs];
          #pragma GCC unroll 2
          for (int32 v = 0; v < kVecs; ++v) {
            wa[v] = _mm256_setzero_ps();
            wb[v] = _mm256_setzero_ps();
            leftDiff[v] = _mm256_sub_epi32(vectorEntries<kPair0, kPair1>(windowsA.sum, v, lower),
                                           vectorEntries<kPair0, kPair1>(windowsA.sum, v, upper));
          }
          for (int32 i = 0; i < cols; ++i) {
            const int32 right = (i + 1) * a.colStep;
            const float* f = cell + 2 * (j * cols + i);
            #pragma GCC unroll 2
            for (int32 v = 0; v < kVecs; ++v) {
              const __m256i rightDiff = _mm256_sub_epi32(vectorEntries<kPair0, kPair1>(windowsA.sum, v, lower + right),
                                                         vectorEntries<kPair0, kPair1>(windowsA.sum, v, upper + right));
              __m256 value = _mm256_sub_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(rightDiff, leftDiff[v])), mean[v]);
              if (a.window != 0) value = _mm256_mul_ps(value, _mm256_set1_ps(gauss[i]));
              wa[v] = _mm256_add_ps(wa[v], _mm256_mul_ps(_mm256_set1_ps(f[0]), value));
              wb[v] = _mm256_add_ps(wb[v], _mm256_mul_ps(_mm256_set1_ps(f[1]), value));
              leftDiff[v] = rightDiff;
            }
          }
          #pragma GCC unroll 2
          for (int32 v = 0; v < kVecs; ++v) {
            if (a.window != 0) {
              wa[v] = _mm256_mul_ps(wa[v], _mm256_set1_ps(gauss[j]));
              wb[v] = _mm256_mul_ps(wb[v], _mm256_set1_ps(gauss[j]));
            }
            sumA2[v] = _mm256_add_ps(sumA2[v], wa[v]);
            sumB2[v] = _mm256_add_ps(sumB2[v], wb[v]);
          }
        }
        #pragma GCC unroll 2
        for (int32 v = 0; v < kVecs; ++v) {
          const __m256 energy =
              _mm256_div_ps(_mm256_add_ps(_mm256_mul_ps(sumA2[v], sumA2[v]), _mm256_mul_ps(sumB2[v], sumB2[v])), d[v]);
          r[v] = _mm256_and_ps(energy, valid[v]);
        }
      }
    }
    // The one-window form adds r to the offset: the same sum.
    #pragma GCC unroll 2
    for (int32 v = 0; v < kVecs; ++v) {
      acc[v] = _mm256_add_ps(acc[v], binActivity(r[v], a.argOffset, a.argWeight, a.thr, a.act));
    }
  }
  #pragma GCC unroll 2
  for (int32 v = 0; v < kVecs; ++v) _mm256_storeu_ps(activityA + 8 * v, acc[v]);
}

// runA.template operator()< kVecs, kPair0, kPair1 >() for the batch: one
// vector for two groups, two for four, each vector's pair as its groups lie
// in both tables (apart where the tables disagree, or for the rare mixes
// not instantiated).
template <class Run>
void byPairs(const LaneWindows& windowsA, Run runA) {
  auto pairAt = [&](int32 vA) {
    const Pair p = pairOf(windowsA.sum + 2 * vA);
    return p == pairOf(windowsA.sqr + 2 * vA) ? p : kApart;
  };
  const Pair first = pairAt(0);
  if (windowsA.groups <= 2) {
    if (first == kRepeated) {
      runA.template operator()<1, kRepeated, kApart>();
    } else if (first == kAdjacent) {
      runA.template operator()<1, kAdjacent, kApart>();
    } else {
      runA.template operator()<1, kApart, kApart>();
    }
    return;
  }
  const Pair second = pairAt(1);
  if (first == kAdjacent && second == kAdjacent) {
    runA.template operator()<2, kAdjacent, kAdjacent>();
  } else if (first == kAdjacent && second == kRepeated) {
    runA.template operator()<2, kAdjacent, kRepeated>();
  } else if (first == kAdjacent) {
    runA.template operator()<2, kAdjacent, kApart>();
  } else if (second == kAdjacent) {
    runA.template operator()<2, kApart, kAdjacent>();
  } else if (second == kRepeated) {
    runA.template operator()<2, kApart, kRepeated>();
  } else {
    runA.template operator()<2, kApart, kApart>();
  }
}

}  // namespace

}  // namespace vlf_internal

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_WINDOWLANES_KERNELS_H_
