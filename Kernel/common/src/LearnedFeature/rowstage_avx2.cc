// Compiled with -mavx2 alone; called only when the processor has AVX2.
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "Kernel/common/src/LearnedFeature/rowstage.h"

namespace vlf_internal {

namespace {

// Eight entries stepA apart from atA: plain loads for steps 1 and 2 (step
// 2's lanes in the order 0, 1, 4, 5, 2, 3, 6, 7), gathered for others.
template <int kStep>
__m256i eightEntries(const uint32* atA, __m256i indexA) {
  const int* at = reinterpret_cast<const int*>(atA);
  if constexpr (kStep == 1) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  } else if constexpr (kStep == 2) {
    const __m256 a = _mm256_loadu_ps(reinterpret_cast<const float*>(at));
    const __m256 b = _mm256_loadu_ps(reinterpret_cast<const float*>(at + 8));
    return _mm256_castps_si256(_mm256_shuffle_ps(a, b, 0x88));
  } else {
    return _mm256_i32gather_epi32(at, indexA, 4);
  }
}

// The lane order of eightEntries< kStep > from the natural one and back
// (swapping the middle 64-bit pairs is its own inverse).
template <int kStep>
__m256i laneOrder(__m256i vA) {
  if constexpr (kStep == 2) {
    return _mm256_permute4x64_epi64(vA, 0xd8);
  } else {
    return vA;
  }
}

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
  // Eight windows whose variance test failed (normaliser 0) all take the
  // sum of the codes of the bins of the atoms' offsets alone.
  const __m256i flat = _mm256_set1_epi32(rectStageFlatSum(atomsA, atomCountA, cornersA, tableA));
  // Eight windows from i on.
  auto eight = [&](int32 i) {
    const uint32* row = tableA + static_cast<int64>(i) * stepA;
    // Step 2's lanes stay in the order its loads leave them, so the
    // normalisers are put in that order and the sums back at the end: two
    // permutes for eight windows instead of one per corner.
    const __m256i scale = laneOrder<kStep>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(scaleA + i)));
    if (_mm256_testz_si256(scale, scale) != 0) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(sumA + i), flat);
      return;
    }
    __m256i total = zero;
    for (int32 n = 0; n < atomCountA; ++n) {
      const PreparedRectAtom& a = atomsA[n];
      const PreparedCorner* c = cornersA + a.firstCorner;
      __m256i response = zero;
      // Box by box (the corners in fours): the box sum, then one product.
      for (int32 k = 0; k + 3 < a.corners; k += 4) {
        auto at = [&](int32 jA) { return eightEntries<kStep>(row + c[jA].offset, index); };
        const __m256i box = _mm256_sub_epi32(_mm256_sub_epi32(at(k), at(k + 1)), _mm256_sub_epi32(at(k + 2), at(k + 3)));
        response =
            _mm256_add_epi32(response, _mm256_mullo_epi32(box, _mm256_set1_epi32(static_cast<int>(c[k].weight))));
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
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sumA + i), laneOrder<kStep>(total));
  };
  byGroups<8>(countA, eight, [&](int32 iA) {
    rectStageRowPortable(atomsA, atomCountA, cornersA, tableA + static_cast<int64>(iA) * stepA, stepA, countA - iA,
                         scaleA + iA, sumA + iA);
  });
}

// The float of each unsigned lane, rounded once as the scalar conversion
// rounds: the high and low halves are exact floats, their sum the one
// rounding.
__m256 unsignedToFloat(__m256i vA) {
  const __m256 high = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(vA, 16)), _mm256_set1_ps(65536.0f));
  const __m256 low = _mm256_cvtepi32_ps(_mm256_and_si256(vA, _mm256_set1_epi32(0xffff)));
  return _mm256_add_ps(high, low);
}

// The same for four lanes.
__m128 unsignedToFloat4(__m128i vA) {
  const __m128 high = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(vA, 16)), _mm_set1_ps(65536.0f));
  const __m128 low = _mm_cvtepi32_ps(_mm_and_si128(vA, _mm_set1_epi32(0xffff)));
  return _mm_add_ps(high, low);
}

// For each set of eight lanes (bit l for lane l), the eight bytes 1 for
// the lanes in it and 0 for the others, in lane order.
constexpr std::array<uint64, 256> kLaneBytes = [] {
  std::array<uint64, 256> table{};
  for (uint32 m = 0; m < 256; ++m) {
    for (uint32 l = 0; l < 8; ++l) table[m] |= static_cast<uint64>(m >> l & 1u) << (8 * l);
  }
  return table;
}();

template <int kStep>
void invDevKernel(const uint32* sumA, const uint32* sqrA, int64 widthA, int64 heightPitchA, float invAreaA,
                  float minVarianceA, int32 stepA, int32 countA, uint8* okA, float* invDevA, int32* scaleA) {
  const __m256i index = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(stepA));
  const __m256 invArea = _mm256_set1_ps(invAreaA);
  // Eight windows from i on.
  auto eight = [&](int32 i) {
    const int64 at = static_cast<int64>(i) * stepA;
    auto cornerSum = [&](const uint32* tA) {
      const uint32* t = tA + at;
      return _mm256_sub_epi32(_mm256_add_epi32(_mm256_sub_epi32(eightEntries<kStep>(t, index),
                                                                 eightEntries<kStep>(t + widthA, index)),
                                               eightEntries<kStep>(t + heightPitchA + widthA, index)),
                              eightEntries<kStep>(t + heightPitchA, index));
    };
    const __m256 sum = unsignedToFloat(laneOrder<kStep>(cornerSum(sumA)));
    const __m256 sqrSum = unsignedToFloat(laneOrder<kStep>(cornerSum(sqrA)));
    const __m256 mean = _mm256_mul_ps(sum, invArea);
    const __m256 variance = _mm256_sub_ps(_mm256_mul_ps(sqrSum, invArea), _mm256_mul_ps(mean, mean));
    const __m256 ok = _mm256_cmp_ps(variance, _mm256_set1_ps(minVarianceA), _CMP_GT_OQ);
    const int mask = _mm256_movemask_ps(ok);
    // The tests as bytes, in one store (little-endian lane order).
    const uint64 okBytes = kLaneBytes[static_cast<size_t>(mask)];
    std::memcpy(okA + i, &okBytes, sizeof(okBytes));
    if (mask == 0) {
      // Eight windows of flat image: no root or division to work out.
      _mm256_storeu_ps(invDevA + i, _mm256_setzero_ps());
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(scaleA + i), _mm256_setzero_si256());
      return;
    }
    // 1 / sqrt in double, four lanes at a time, rounded once to float.
    auto half = [&](__m128 vA) {
      return _mm256_cvtpd_ps(_mm256_div_pd(_mm256_set1_pd(1.0), _mm256_sqrt_pd(_mm256_cvtps_pd(vA))));
    };
    const __m256 inverse = _mm256_insertf128_ps(_mm256_castps128_ps256(half(_mm256_castps256_ps128(variance))),
                                                half(_mm256_extractf128_ps(variance, 1)), 1);
    const __m256 invDev = _mm256_and_ps(inverse, ok);
    // The normaliser: invDev x 16384 to the nearest int32 in the current
    // rounding mode, saturating at the top, 0 for not a number.
    const __m256 scaled = _mm256_mul_ps(invDev, _mm256_set1_ps(16384.0f));
    __m256i scale = _mm256_cvtps_epi32(scaled);
    scale = _mm256_blendv_epi8(scale, _mm256_set1_epi32(0x7fffffff),
                               _mm256_castps_si256(_mm256_cmp_ps(scaled, _mm256_set1_ps(2147483648.0f), _CMP_GE_OQ)));
    scale = _mm256_andnot_si256(_mm256_castps_si256(_mm256_cmp_ps(scaled, scaled, _CMP_UNORD_Q)), scale);
    scale = _mm256_and_si256(scale, _mm256_castps_si256(ok));
    _mm256_storeu_ps(invDevA + i, invDev);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(scaleA + i), scale);
  };
  byGroups<8>(countA, eight, [&](int32 iA) {
    rowInvDevPortable(sumA + static_cast<int64>(iA) * stepA, sqrA + static_cast<int64>(iA) * stepA, widthA,
                      heightPitchA, invAreaA, minVarianceA, stepA, countA - iA, okA + iA, invDevA + iA, scaleA + iA);
  });
}

// For each set of eight lanes (bit l for lane l), its lanes in order,
// three bits each from the lowest: the permute that packs them to the
// front.
constexpr std::array<uint32, 256> kPackedLanes = [] {
  std::array<uint32, 256> table{};
  for (uint32 m = 0; m < 256; ++m) {
    uint32 packed = 0, n = 0;
    for (uint32 l = 0; l < 8; ++l) {
      if ((m >> l & 1u) != 0) packed |= l << (3 * n++);
    }
    table[m] = packed;
  }
  return table;
}();

// One quad atom for four windows (their tables at sumA + atA[ l ] and
// sqrA + atA[ l ]), quadAtomActivityAt's operations lane by lane: the box
// and grid sums in 32 bits that wrap, the box's deviation in float, the
// root and the division of all four in one packed double operation each
// (IEEE-exact: the bits of one by one), the argument rounded by the
// processor's conversion, the bin by index steps over the thresholds.
void quadAtomFour(const PreparedQuadAtom& atomA, const PreparedCorner* cornersA, const uint32* sumA,
                  const uint32* sqrA, const int64* atA, float* activityA) {
  // The lanes written out: four independent chains in registers.
  const uint32 *t0 = sumA + atA[0], *t1 = sumA + atA[1], *t2 = sumA + atA[2], *t3 = sumA + atA[3];
  const int32 b0 = atomA.box[0], b1 = atomA.box[1], b2 = atomA.box[2], b3 = atomA.box[3];
  auto box = [&](const uint32* tA) { return static_cast<int32>(tA[b0] - tA[b1] - tA[b2] + tA[b3]); };
  const __m128i s = _mm_setr_epi32(box(t0), box(t1), box(t2), box(t3));
  const __m128i sq =
      _mm_setr_epi32(box(sqrA + atA[0]), box(sqrA + atA[1]), box(sqrA + atA[2]), box(sqrA + atA[3]));
  const __m128 sf = unsignedToFloat4(s);
  const __m128 sqf = unsignedToFloat4(sq);
  const __m128 d = _mm_sub_ps(_mm_mul_ps(sqf, _mm_set1_ps(atomA.n)), _mm_mul_ps(sf, sf));
  const __m128 pass = _mm_cmpgt_ps(d, _mm_set1_ps(atomA.floor));
  __m128 r = _mm_setzero_ps();
  if (_mm_movemask_ps(pass) != 0) {
    const PreparedCorner* c = cornersA + atomA.firstCorner;
    uint32 v0 = 0, v1 = 0, v2 = 0, v3 = 0;
    for (int32 k = 0; k < atomA.corners; ++k) {
      const int32 o = c[k].offset;
      const uint32 w = c[k].weight;
      v0 += w * t0[o];
      v1 += w * t1[o];
      v2 += w * t2[o];
      v3 += w * t3[o];
    }
    const __m256d value = _mm256_cvtps_pd(_mm_cvtepi32_ps(
        _mm_setr_epi32(static_cast<int32>(v0), static_cast<int32>(v1), static_cast<int32>(v2), static_cast<int32>(v3))));
    // A box that fails the floor takes its root of 1 instead: its quotient
    // is not used, and no invalid operation is raised for it.
    const __m256d root = _mm256_sqrt_pd(_mm256_cvtps_pd(_mm_blendv_ps(_mm_set1_ps(1.0f), d, pass)));
    r = _mm_and_ps(_mm256_cvtpd_ps(_mm256_div_pd(value, root)), pass);
  }
  const __m128i q =
      _mm_cvtps_epi32(_mm_mul_ps(_mm_add_ps(_mm_set1_ps(atomA.argOffset), r), _mm_set1_ps(atomA.argWeight)));
  // The threshold of each lane's index: the byte at the index, the other
  // three bytes of the lane cleared.
  const __m128i thr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(atomA.thr));
  const __m128i clearHigh = _mm_set1_epi32(static_cast<int32>(0x80808000u));
  auto step = [&](__m128i binA, __m128i indexA, int32 addA) {
    const __m128i t = _mm_shuffle_epi8(thr, _mm_or_si128(indexA, clearHigh));
    // q >= t is not t > q.
    return _mm_add_epi32(binA, _mm_andnot_si128(_mm_cmpgt_epi32(t, q), _mm_set1_epi32(addA)));
  };
  __m128i bin = step(_mm_setzero_si128(), _mm_set1_epi32(7), 8);
  bin = step(bin, _mm_add_epi32(bin, _mm_set1_epi32(3)), 4);
  bin = step(bin, _mm_add_epi32(bin, _mm_set1_epi32(1)), 2);
  bin = step(bin, bin, 1);
  const __m256i index = _mm256_castsi128_si256(bin);
  const __m256 low = _mm256_permutevar8x32_ps(_mm256_loadu_ps(atomA.act), index);
  const __m256 high = _mm256_permutevar8x32_ps(_mm256_loadu_ps(atomA.act + 8), index);
  const __m128 upper = _mm_castsi128_ps(_mm_cmpgt_epi32(bin, _mm_set1_epi32(7)));
  _mm_storeu_ps(activityA, _mm_blendv_ps(_mm256_castps256_ps128(low), _mm256_castps256_ps128(high), upper));
}

}  // namespace

void quadAtomActivitiesAvx2(const PreparedQuadAtom& atomA, const PreparedCorner* cornersA, const uint32* sumA,
                            const uint32* sqrA, const int64* atA, int32 countA, float* activityA) {
  int32 q = 0;
  for (; q + 4 <= countA; q += 4) quadAtomFour(atomA, cornersA, sumA, sqrA, atA + q, activityA + q);
  const int32 rest = countA - q;
  if (rest == 0) return;
  if (rest == 1) {
    activityA[q] = quadAtomActivityAt(atomA, cornersA, sumA + atA[q], sqrA + atA[q]);
    return;
  }
  // Two or three windows: the last one again in the lanes beyond them.
  int64 at[4];
  float activity[4];
  for (int32 l = 0; l < 4; ++l) at[l] = atA[q + std::min(l, rest - 1)];
  quadAtomFour(atomA, cornersA, sumA, sqrA, at, activity);
  for (int32 l = 0; l < rest; ++l) activityA[q + l] = activity[l];
}

int32 listPassingAvx2(const int32* sumA, const uint8* okA, int32 countA, int64 firstPassA, int32* listedA,
                      int32* listedSumA) {
  // sum >= firstPass as sum > firstPass - 1 in int32: a first pass beyond
  // the range lets no sum through, one at its bottom every sum.
  if (firstPassA > INT32_MAX) return 0;
  const bool all = firstPassA <= INT32_MIN;
  const __m256i below = _mm256_set1_epi32(all ? 0 : static_cast<int32>(firstPassA - 1));
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i shifts = _mm256_setr_epi32(0, 3, 6, 9, 12, 15, 18, 21);
  int32 n = 0, i = 0;
  // The windows from i on that pass, where firstA .. firstA + 7 are not
  // before i: packed to the front of the eight lanes by one permute and
  // stored as a whole (the lanes beyond them are overwritten later or lie
  // in the room past the list), without a branch per window (which pass
  // is not predictable).
  auto eight = [&](int32 firstA) {
    const __m256i sums = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sumA + firstA));
    const __m256i ok = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(okA + firstA)));
    __m256i pass = _mm256_andnot_si256(_mm256_cmpeq_epi32(ok, _mm256_setzero_si256()), _mm256_set1_epi32(-1));
    if (!all) pass = _mm256_and_si256(pass, _mm256_cmpgt_epi32(sums, below));
    uint32 bits = static_cast<uint32>(_mm256_movemask_ps(_mm256_castsi256_ps(pass)));
    bits &= ~0u << (i - firstA);
    const __m256i order = _mm256_and_si256(
        _mm256_srlv_epi32(_mm256_set1_epi32(static_cast<int32>(kPackedLanes[bits])), shifts), _mm256_set1_epi32(7));
    const __m256i index = _mm256_add_epi32(_mm256_set1_epi32(firstA), lanes);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(listedA + n), _mm256_permutevar8x32_epi32(index, order));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(listedSumA + n), _mm256_permutevar8x32_epi32(sums, order));
    n += __builtin_popcount(bits);
  };
  for (; i + 8 <= countA; i += 8) eight(i);
  if (i == countA) return n;
  if (countA >= 8) {
    // The rest as the last eight, the windows already taken masked off.
    eight(countA - 8);
    return n;
  }
  // The rest one by one, their indices counted from i.
  const int32 rest = listPassingPortable(sumA + i, okA + i, countA - i, firstPassA, listedA + n, listedSumA + n);
  for (int32 k = n; k < n + rest; ++k) listedA[k] += i;
  return n + rest;
}

void rowInvDevAvx2(const uint32* sumA, const uint32* sqrA, int64 widthA, int64 heightPitchA, float invAreaA,
                   float minVarianceA, int32 stepA, int32 countA, uint8* okA, float* invDevA, int32* scaleA) {
  byStep(stepA, [&]<int kStep>() {
    invDevKernel<kStep>(sumA, sqrA, widthA, heightPitchA, invAreaA, minVarianceA, stepA, countA, okA, invDevA, scaleA);
  });
}

void rectStageRowAvx2(const PreparedRectAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
                      const uint32* tableA, int32 stepA, int32 countA, const int32* scaleA, int32* sumA) {
  byStep(stepA, [&]<int kStep>() {
    rowKernel<kStep>(atomsA, atomCountA, cornersA, tableA, stepA, countA, scaleA, sumA);
  });
}

}  // namespace vlf_internal
