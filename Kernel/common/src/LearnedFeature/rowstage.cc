#include "Kernel/common/src/LearnedFeature/rowstage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Kernel/common/src/LearnedFeature/compactdata_internal.h"
#include "Kernel/common/src/LearnedFeature/compactrectfeature.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"

namespace vlf_internal {

void rectStageRowPortable(const PreparedRectAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
                          const uint32* tableA, int32 stepA, int32 countA, const int32* scaleA, int32* sumA) {
  for (int32 i = 0; i < countA; ++i) {
    sumA[i] = rectStageSumAt(atomsA, atomCountA, cornersA, tableA + static_cast<int64>(i) * stepA, scaleA[i]);
  }
}

float quadAtomActivityAt(const PreparedQuadAtom& atomA, const PreparedCorner* cornersA, const uint32* sumA,
                         const uint32* sqrA) {
  auto box = [&](const uint32* tA) {
    return tA[atomA.box[0]] - tA[atomA.box[1]] - tA[atomA.box[2]] + tA[atomA.box[3]];
  };
  const float s = static_cast<float>(box(sumA));
  const float sq = static_cast<float>(box(sqrA));
  const float d = sq * atomA.n - s * s;
  float r = 0.0f;
  if (d > atomA.floor) {
    const PreparedCorner* c = cornersA + atomA.firstCorner;
    uint32 v = 0;
    for (int32 k = 0; k < atomA.corners; ++k) v += c[k].weight * sumA[c[k].offset];
    const double value = static_cast<double>(static_cast<float>(static_cast<int32>(v)));
    r = static_cast<float>(value / std::sqrt(static_cast<double>(d)));
  }
  return atomA.act[binOf(roundToInt32OrMin((atomA.argOffset + r) * atomA.argWeight), atomA.thr)];
}

namespace {

// quadAtomActivityAt for two windows at once: the same operations in the
// same precisions, the root and the division of both windows as one packed
// double operation each (IEEE-exact, so the same bits as one by one), which
// halves their share of the divider, the longest step of the chain.
inline void quadAtomActivityPair(const PreparedQuadAtom& atomA, const PreparedCorner* cornersA, const uint32* sum0A,
                                 const uint32* sqr0A, const uint32* sum1A, const uint32* sqr1A, float& out0A,
                                 float& out1A) {
#if defined(__SSE2__)
  auto box = [&](const uint32* tA) {
    return tA[atomA.box[0]] - tA[atomA.box[1]] - tA[atomA.box[2]] + tA[atomA.box[3]];
  };
  const float s0 = static_cast<float>(box(sum0A)), s1 = static_cast<float>(box(sum1A));
  const float sq0 = static_cast<float>(box(sqr0A)), sq1 = static_cast<float>(box(sqr1A));
  const float d0 = sq0 * atomA.n - s0 * s0;
  const float d1 = sq1 * atomA.n - s1 * s1;
  const bool pass0 = d0 > atomA.floor, pass1 = d1 > atomA.floor;
  float r0 = 0.0f, r1 = 0.0f;
  if (pass0 || pass1) {
    const PreparedCorner* c = cornersA + atomA.firstCorner;
    uint32 v0 = 0, v1 = 0;
    for (int32 k = 0; k < atomA.corners; ++k) {
      v0 += c[k].weight * sum0A[c[k].offset];
      v1 += c[k].weight * sum1A[c[k].offset];
    }
    const __m128d value = _mm_set_pd(static_cast<double>(static_cast<float>(static_cast<int32>(v1))),
                                     static_cast<double>(static_cast<float>(static_cast<int32>(v0))));
    // A box that fails the floor takes its root of 1 instead: its quotient
    // is not used, and no invalid operation is raised for it.
    const __m128d d = _mm_set_pd(pass1 ? static_cast<double>(d1) : 1.0, pass0 ? static_cast<double>(d0) : 1.0);
    const __m128 r = _mm_cvtpd_ps(_mm_div_pd(value, _mm_sqrt_pd(d)));
    if (pass0) r0 = _mm_cvtss_f32(r);
    if (pass1) r1 = _mm_cvtss_f32(_mm_shuffle_ps(r, r, 1));
  }
  out0A = atomA.act[binOf(roundToInt32OrMin((atomA.argOffset + r0) * atomA.argWeight), atomA.thr)];
  out1A = atomA.act[binOf(roundToInt32OrMin((atomA.argOffset + r1) * atomA.argWeight), atomA.thr)];
#else
  out0A = quadAtomActivityAt(atomA, cornersA, sum0A, sqr0A);
  out1A = quadAtomActivityAt(atomA, cornersA, sum1A, sqr1A);
#endif
}

}  // namespace

void planQuadStage(const PreparedQuadAtom* atomsA, int32 atomCountA, QuadStagePlan& planA) {
  constexpr int32 kMost = 16;
  planA.atoms = atomCountA;
  bool bounded = atomCountA > 1 && atomCountA <= kMost;
  for (int32 n = 0; bounded && n < atomCountA; ++n) {
    // Every bin checked: std::min and std::max pass over a bin that is not
    // a number, which would leave it out of the bounds while the full sum
    // takes it in. Once all are finite, the bounds in pairs (a shorter
    // chain than bin after bin, and the same extremes).
    const float* act = atomsA[n].act;
    // Exponent bits all set: infinite or not a number.
    uint32 bits[16];
    std::memcpy(bits, act, sizeof(bits));
    uint32 notFinite = 0;
    for (int32 b = 0; b < 16; ++b) notFinite |= static_cast<uint32>((bits[b] & 0x7f800000u) == 0x7f800000u);
    bounded = notFinite == 0;
    float lo[8], hi[8];
    for (int32 b = 0; b < 8; ++b) {
      lo[b] = std::min(act[b], act[b + 8]);
      hi[b] = std::max(act[b], act[b + 8]);
    }
    for (int32 w = 4; w > 0; w /= 2) {
      for (int32 b = 0; b < w; ++b) {
        lo[b] = std::min(lo[b], lo[b + w]);
        hi[b] = std::max(hi[b], hi[b + w]);
      }
    }
    planA.low[n] = lo[0];
    planA.high[n] = hi[0];
    planA.order[n] = n;
  }
  // Widest spread first (insertion: a stage has a few atoms).
  for (int32 n = 1; bounded && n < atomCountA; ++n) {
    const int32 v = planA.order[n];
    int32 m = n;
    for (; m > 0 && planA.high[planA.order[m - 1]] - planA.low[planA.order[m - 1]] < planA.high[v] - planA.low[v];
         --m) {
      planA.order[m] = planA.order[m - 1];
    }
    planA.order[m] = v;
  }
  planA.bounded = bounded;
}

void quadAtomActivitiesPortable(const PreparedQuadAtom& atomA, const PreparedCorner* cornersA, const uint32* sumA,
                                const uint32* sqrA, const int64* atA, int32 countA, float* activityA) {
  int32 q = 0;
  for (; q + 1 < countA; q += 2) {
    quadAtomActivityPair(atomA, cornersA, sumA + atA[q], sqrA + atA[q], sumA + atA[q + 1], sqrA + atA[q + 1],
                         activityA[q], activityA[q + 1]);
  }
  if (q < countA) activityA[q] = quadAtomActivityAt(atomA, cornersA, sumA + atA[q], sqrA + atA[q]);
}

void quadAtomActivities(const PreparedQuadAtom& atomA, const PreparedCorner* cornersA, const uint32* sumA,
                        const uint32* sqrA, const int64* atA, int32 countA, float* activityA) {
#if defined(__x86_64__) || defined(__i386__)
  if (rowStageHasAvx2()) {
    quadAtomActivitiesAvx2(atomA, cornersA, sumA, sqrA, atA, countA, activityA);
    return;
  }
#endif
  quadAtomActivitiesPortable(atomA, cornersA, sumA, sqrA, atA, countA, activityA);
}

void quadStageRejects(const PreparedQuadAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
                      const uint32* sumA, const uint32* sqrA, int32 stepA, const int32* windowA, const float* startA,
                      int32 countA, float thrA, uint8* rejectA) {
  QuadStagePlan plan;
  planQuadStage(atomsA, atomCountA, plan);
  quadStageRejects(plan, atomsA, cornersA, sumA, sqrA, stepA, windowA, startA, countA, thrA, rejectA);
}

void quadStageRejects(const QuadStagePlan& planA, const PreparedQuadAtom* atomsA, const PreparedCorner* cornersA,
                      const uint32* sumA, const uint32* sqrA, int32 stepA, const int32* windowA, const float* startA,
                      int32 countA, float thrA, uint8* rejectA) {
  const int32 atomCountA = planA.atoms;
  if (!planA.bounded) {
    for (int32 k = 0; k < countA; ++k) {
      const int64 at = static_cast<int64>(windowA[k]) * stepA;
      float a = startA[k];
      for (int32 n = 0; n < atomCountA; ++n) a = a + quadAtomActivityAt(atomsA[n], cornersA, sumA + at, sqrA + at);
      rejectA[k] = a < thrA ? 1 : 0;
    }
    return;
  }
  const float* high = planA.high;
  const float* low = planA.low;
  // Atom by atom over a chunk of windows rather than window by window: one
  // window's atom is a long dependent chain (box sums, root, division, bin
  // search), and the windows still undecided run theirs side by side, so the
  // processor overlaps them. Each window still adds the same terms in the
  // same order.
  constexpr int32 kChunk = 64;
  // The first decision after two atoms, not one: the first atom alone
  // settles few windows (about a quarter), and every decision puts its
  // unpredictable branches and the packing of the windows left between one
  // atom's chains and the next; with two atoms' chains side by side the
  // processor overlaps more than the few atoms saved would cost. Where a
  // window is decided does not change its answer.
  constexpr int32 kFirstCheck = 2;
  float value[kChunk][16];
  int32 live[kChunk];
  int64 at[kChunk];
  float activity[kChunk];
  for (int32 k0 = 0; k0 < countA; k0 += kChunk) {
    const int32 chunk = std::min(kChunk, countA - k0);
    int32 liveCount = chunk;
    for (int32 q = 0; q < chunk; ++q) {
      live[q] = q;
      at[q] = static_cast<int64>(windowA[k0 + q]) * stepA;
    }
    uint32 known = 0;
    for (int32 j = 0; liveCount > 0; ++j) {
      const int32 atom = planA.order[j];
      quadAtomActivities(atomsA[atom], cornersA, sumA, sqrA, at, liveCount, activity);
      for (int32 q = 0; q < liveCount; ++q) value[live[q]][atom] = activity[q];
      known |= 1u << atom;
      if (j + 1 < kFirstCheck && j + 1 < atomCountA) continue;
      if (j + 1 == atomCountA) {
        for (int32 q = 0; q < liveCount; ++q) {
          const int32 i = live[q];
          float a = startA[k0 + i];
          for (int32 n = 0; n < atomCountA; ++n) a = a + value[i][n];
          rejectA[k0 + i] = a < thrA ? 1 : 0;
        }
        break;
      }
      int32 kept = 0;
      for (int32 q = 0; q < liveCount; ++q) {
        const int32 i = live[q];
        const float start = startA[k0 + i];
        float most = start, least = start;
        for (int32 n = 0; n < atomCountA; ++n) {
          const bool has = (known >> n & 1u) != 0;
          most = most + (has ? value[i][n] : high[n]);
          least = least + (has ? value[i][n] : low[n]);
        }
        // Passes whatever the rest adds, else rejected whatever it adds,
        // else undecided (whose answer written here is replaced later).
        // Without branches: which windows are decided is not predictable.
        const bool passes = !(least < thrA);
        const bool undecided = !passes && !(most < thrA);
        rejectA[k0 + i] = static_cast<uint8>(!passes);
        at[kept] = at[q];
        live[kept] = i;
        kept += static_cast<int32>(undecided);
      }
      liveCount = kept;
    }
  }
}

int32 rectStageFlatSum(const PreparedRectAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
                       const uint32* tableA) {
  return rectStageSumAt(atomsA, atomCountA, cornersA, tableA, 0);
}

int32 listPassingPortable(const int32* sumA, const uint8* okA, int32 countA, int64 firstPassA, int32* listedA,
                          int32* listedSumA) {
  // Without branches: which windows pass is not predictable.
  int32 n = 0;
  for (int32 i = 0; i < countA; ++i) {
    listedA[n] = i;
    listedSumA[n] = sumA[i];
    n += static_cast<int32>((okA[i] != 0) & (sumA[i] >= firstPassA));
  }
  return n;
}

int32 listPassing(const int32* sumA, const uint8* okA, int32 countA, int64 firstPassA, int32* listedA,
                  int32* listedSumA) {
#if defined(__x86_64__) || defined(__i386__)
  if (rowStageHasAvx2()) return listPassingAvx2(sumA, okA, countA, firstPassA, listedA, listedSumA);
#endif
  return listPassingPortable(sumA, okA, countA, firstPassA, listedA, listedSumA);
}

bool windowInvDevAt(const uint32* sumA, const uint32* sqrA, int64 widthA, int64 heightPitchA, float invAreaA,
                    float minVarianceA, float& invDevA) {
  auto cornerSum = [&](const uint32* tA) {
    return tA[0] - tA[widthA] + tA[heightPitchA + widthA] - tA[heightPitchA];
  };
  const float sum = static_cast<float>(cornerSum(sumA));
  const float sqrSum = static_cast<float>(cornerSum(sqrA));
  const float mean = sum * invAreaA;
  const float variance = sqrSum * invAreaA - mean * mean;
  if (!(variance > minVarianceA)) return false;
  invDevA = static_cast<float>(1.0 / std::sqrt(static_cast<double>(variance)));
  return true;
}

void rowInvDevPortable(const uint32* sumA, const uint32* sqrA, int64 widthA, int64 heightPitchA, float invAreaA,
                       float minVarianceA, int32 stepA, int32 countA, uint8* okA, float* invDevA, int32* scaleA) {
  for (int32 i = 0; i < countA; ++i) {
    const int64 at = static_cast<int64>(i) * stepA;
    float invDev = 0.0f;
    okA[i] = windowInvDevAt(sumA + at, sqrA + at, widthA, heightPitchA, invAreaA, minVarianceA, invDev) ? 1 : 0;
    invDevA[i] = invDev;
    scaleA[i] = okA[i] != 0 ? vlf_CompactRectFeature::scaleOfInvDev(invDev) : 0;
  }
}

void rowInvDev(const uint32* sumA, const uint32* sqrA, int64 widthA, int64 heightPitchA, float invAreaA,
               float minVarianceA, int32 stepA, int32 countA, uint8* okA, float* invDevA, int32* scaleA) {
#if defined(__x86_64__) || defined(__i386__)
  if (rowStageHasAvx512()) {
    rowInvDevAvx512(sumA, sqrA, widthA, heightPitchA, invAreaA, minVarianceA, stepA, countA, okA, invDevA, scaleA);
    return;
  }
  if (rowStageHasAvx2()) {
    rowInvDevAvx2(sumA, sqrA, widthA, heightPitchA, invAreaA, minVarianceA, stepA, countA, okA, invDevA, scaleA);
    return;
  }
#endif
  rowInvDevPortable(sumA, sqrA, widthA, heightPitchA, invAreaA, minVarianceA, stepA, countA, okA, invDevA, scaleA);
}

bool rowStageHasAvx512() {
#if defined(__x86_64__) || defined(__i386__)
  // The sixteen-window kernel needs AVX2 for its short rows as well.
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

bool rowStageHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

void rectStageRow(const PreparedRectAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
                  const uint32* tableA, int32 stepA, int32 countA, const int32* scaleA, int32* sumA) {
#if defined(__x86_64__) || defined(__i386__)
  if (rowStageHasAvx512()) {
    rectStageRowAvx512(atomsA, atomCountA, cornersA, tableA, stepA, countA, scaleA, sumA);
    return;
  }
  if (rowStageHasAvx2()) {
    rectStageRowAvx2(atomsA, atomCountA, cornersA, tableA, stepA, countA, scaleA, sumA);
    return;
  }
#endif
  rectStageRowPortable(atomsA, atomCountA, cornersA, tableA, stepA, countA, scaleA, sumA);
}

}  // namespace vlf_internal
