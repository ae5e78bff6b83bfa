#include "Kernel/common/src/LearnedFeature/rowstage.h"

#include <algorithm>
#include <cmath>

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

void quadStageRejects(const PreparedQuadAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
                      const uint32* sumA, const uint32* sqrA, int32 stepA, const int32* windowA, const float* startA,
                      int32 countA, float thrA, uint8* rejectA) {
  // Bounds for stages of up to kMost atoms; longer ones run in full.
  constexpr int32 kMost = 16;
  float low[kMost], high[kMost];
  int32 order[kMost];
  bool bounded = atomCountA > 1 && atomCountA <= kMost;
  for (int32 n = 0; bounded && n < atomCountA; ++n) {
    low[n] = high[n] = atomsA[n].act[0];
    for (int32 b = 1; b < 16; ++b) {
      low[n] = std::min(low[n], atomsA[n].act[b]);
      high[n] = std::max(high[n], atomsA[n].act[b]);
    }
    bounded = std::isfinite(low[n]) && std::isfinite(high[n]);
    order[n] = n;
  }
  // Widest spread first (insertion: a stage has a few atoms).
  for (int32 n = 1; bounded && n < atomCountA; ++n) {
    const int32 v = order[n];
    int32 m = n;
    for (; m > 0 && high[order[m - 1]] - low[order[m - 1]] < high[v] - low[v]; --m) order[m] = order[m - 1];
    order[m] = v;
  }
  for (int32 k = 0; k < countA; ++k) {
    const int64 at = static_cast<int64>(windowA[k]) * stepA;
    auto activity = [&](int32 nA) { return quadAtomActivityAt(atomsA[nA], cornersA, sumA + at, sqrA + at); };
    const float start = startA[k];
    if (!bounded) {
      float a = start;
      for (int32 n = 0; n < atomCountA; ++n) a = a + activity(n);
      rejectA[k] = a < thrA ? 1 : 0;
      continue;
    }
    float value[kMost];
    uint32 known = 0;
    int32 decided = -1;
    for (int32 j = 0; j + 1 < atomCountA && decided < 0; ++j) {
      value[order[j]] = activity(order[j]);
      known |= 1u << order[j];
      float most = start, least = start;
      for (int32 n = 0; n < atomCountA; ++n) {
        const bool has = (known >> n & 1u) != 0;
        most = most + (has ? value[n] : high[n]);
        least = least + (has ? value[n] : low[n]);
      }
      if (most < thrA) decided = 1;
      if (!(least < thrA)) decided = 0;
    }
    if (decided < 0) {
      value[order[atomCountA - 1]] = activity(order[atomCountA - 1]);
      float a = start;
      for (int32 n = 0; n < atomCountA; ++n) a = a + value[n];
      decided = a < thrA ? 1 : 0;
    }
    rejectA[k] = static_cast<uint8>(decided);
  }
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
