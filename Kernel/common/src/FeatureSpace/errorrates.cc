#include "Kernel/common/src/FeatureSpace/errorrates.h"

#include <cmath>
#include <limits>
#include <vector>

#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/FeatureSpace/fs_internal.h"
#include "Kernel/common/src/Statistics/kernel.h"
#include "Kernel/common/src/Tensor/floatvecarr.h"

namespace {

const int32 kSimBins = 65536;

int64 sumOf(const ebs_IntArr& histA, int32 firstA, int32 endA) {
  int64 s = 0;
  for (int32 i = firstA; i < endA; ++i) s += histA[i];
  return s;
}

float thresholdOf(int32 binA, int32 sizeA) {
  const int32 h = sizeA >> 1;
  return static_cast<float>(binA - h) / static_cast<float>(h);
}

// The target count of vfs_frr: the product truncated, saturating at the
// int64 range (NaN as 0) instead of overflowing the conversion.
int64 targetOf(float productA) {
  if (!(productA == productA)) return 0;
  if (productA >= 9.2233720e18f) return std::numeric_limits<int64>::max();
  if (productA <= -9.2233720e18f) return std::numeric_limits<int64>::min();
  return static_cast<int64>(productA);
}

// Element i the share shareA gives the running sum of bins 0 to i (or i to
// n - 1 for the tail).
template <class Hist, class Sum, class Share>
ebs_FloatArr distOf(const Hist& histA, bool tailA, Share shareA) {
  ebs_FloatArr result;
  const int32 n = histA.size();
  result.size(n);
  Sum running = 0;
  for (int32 k = 0; k < n; ++k) {
    const int32 i = tailA ? n - 1 - k : k;
    running += histA[i];
    result[i] = shareA(running);
  }
  return result;
}

// An all-zero histogram has no scale: its distribution is all zero.
ebs_FloatArr intDist(const ebs_IntArr& histA, bool tailA) {
  const int64 total = sumOf(histA, 0, histA.size());
  const float scale = total == 0 ? 0.0f : static_cast<float>(1.0 / static_cast<double>(total));
  return distOf<ebs_IntArr, int64>(
      histA, tailA, [&](int64 runningA) { return total == 0 ? 0.0f : static_cast<float>(runningA) * scale; });
}

bool finiteBins(const ebs_FloatArr& histA) {
  for (int32 i = 0; i < histA.size(); ++i) {
    if (!std::isfinite(histA[i])) return false;
  }
  return true;
}

double wideSum(const ebs_FloatArr& histA) {
  double sum = 0.0;
  for (int32 i = 0; i < histA.size(); ++i) sum += histA[i];
  return sum;
}

ebs_FloatArr floatDist(const ebs_FloatArr& histA, bool tailA) {
  const float total = histA.sum();
  // Finite bins whose total leaves float (four of 3e38) had the scale 0 and
  // shares of 0 and NaN: their shares are formed in double.
  if (std::isinf(total) && finiteBins(histA)) {
    const double wide = wideSum(histA);
    return distOf<ebs_FloatArr, double>(histA, tailA,
                                        [&](double runningA) { return vfs_internal::narrowed(runningA / wide); });
  }
  const float scale = total == 0.0f ? 0.0f : 1.0f / total;
  return distOf<ebs_FloatArr, float>(
      histA, tailA, [&](float runningA) { return total == 0.0f ? 0.0f : runningA * scale; });
}

// The false rejection rate of float histograms with the sums bSumA and
// wSumA, accumulated in Real (float, or double where float overflowed).
template <class Real>
float floatFrr(const ebs_FloatArr& wHistA, const ebs_FloatArr& bHistA, float farA, float& thrA, Real bSumA,
               Real wSumA) {
  const int32 n = bHistA.size();
  const Real target = bSumA * farA;
  int32 t = n - 1;
  if (target > 0) {
    Real added = 0;
    while (t >= 1) {
      added += bHistA[t--];
      if (added >= target) break;
    }
    if (!(added >= target)) t = -1;
  }
  thrA = thresholdOf(t, wHistA.size());
  const int32 last = t < wHistA.size() ? t : wHistA.size() - 1;
  Real rejected = 0;
  for (int32 k = last; k >= 0; --k) rejected += wHistA[k];
  return vfs_internal::narrowed(rejected / wSumA);  // NaN without within-class pairs, as above
}

// The classes of the collection, checked before anything is counted.
std::vector<const ets_FloatVecArr*> classesOf(const ebs_ObjectCollection& classArrA, const char* signatureA,
                                              std::vector<ebs_ObjectPtr>& holdA) {
  std::vector<const ets_FloatVecArr*> classes;
  for (int32 c = 0; c < classArrA.size(); ++c) {
    holdA.push_back(classArrA.objectPtr(c));
    const ets_FloatVecArr* arr = dynamic_cast<const ets_FloatVecArr*>(holdA.back().get());
    // Another class would be downcast.
    if (arr == nullptr) throw ert_Error("%s:\nelement %i holds no ets_FloatVecArr", signatureA, c);
    classes.push_back(arr);
  }
  return classes;
}

template <class Sim>
void fillSimHists(const ebs_ObjectCollection& classArrA, ebs_IntArr& wHistA, ebs_IntArr& bHistA,
                  const char* signatureA, Sim simA) {
  std::vector<ebs_ObjectPtr> hold;
  const std::vector<const ets_FloatVecArr*> classes = classesOf(classArrA, signatureA, hold);
  wHistA.size(kSimBins);
  bHistA.size(kSimBins);
  wHistA.fill(0);
  bHistA.fill(0);
  const int32 count = static_cast<int32>(classes.size());
  for (int32 i = 0; i < count; ++i) {
    const ets_FloatVecArr& classI = *classes[static_cast<size_t>(i)];
    for (int32 a = 0; a < classI.size(); ++a) {
      const ets_FloatVec& p = classI[a];
      for (int32 j = 0; j < count; ++j) {
        const ets_FloatVecArr& classJ = *classes[static_cast<size_t>(j)];
        for (int32 b = 0; b < classJ.size(); ++b) {
          if (j == i && b == a) continue;
          const ets_FloatVec& q = classJ[b];
          // The similarity reads p's length from q: a shorter q would be read past.
          if (q.size() < p.size()) {
            throw ert_Error("%s:\nvector %i of class %i (%i elements) is shorter than vector %i of class %i (%i)",
                            signatureA, b, j, q.size(), a, i, p.size());
          }
          ebs_IntArr& hist = j == i ? wHistA : bHistA;
          ++hist[vfs_simBin(simA(p, q))];
        }
      }
    }
  }
}

}  // namespace

int32 vfs_simBin(float sA) {
  // Similarities beyond -1 .. 1 (and NaN) are kept in range: a 16-bit wrap
  // would count 1.5 as a strongly dissimilar pair.
  if (!(sA == sA)) return 32768;
  if (sA > 1.0f) return 32767 + 32768;
  if (sA < -1.0f) return -32767 + 32768;
  return static_cast<int16>(std::nearbyint(sA * 32767.0f)) + 32768;
}

float vfs_eer(const ebs_IntArr& wHistA, const ebs_IntArr& bHistA, float* thrPtrA) {
  if (wHistA.size() != bHistA.size()) {
    throw ert_Error(
        "float vfs_eer( const ebs_IntArr& wHistA, const ebs_IntArr& bHistA, float* thrPtrA ): histogram size mismatch");
  }
  const int32 n = wHistA.size();
  int32 i = 0;
  float rate = std::numeric_limits<float>::quiet_NaN();
  if (n > 0) {
    double sb = 0;
    for (int32 k = 0; k < n; ++k) sb += bHistA[k];
    double sw = 0;
    for (int32 k = 0; k < n; ++k) sw += wHistA[k];
    double r = sb - bHistA[0];
    double c = wHistA[0];
    while (!(sb * c >= sw * r)) {
      if (++i >= n) break;
      r -= bHistA[i];
      c += wHistA[i];
    }
    rate = static_cast<float>(r / sb);
  }
  if (thrPtrA != nullptr) *thrPtrA = thresholdOf(i, n);
  return rate;
}

float vfs_frr(const ebs_IntArr& wHistA, const ebs_IntArr& bHistA, float farA, float* thrPtrA) {
  const int64 target = targetOf(static_cast<float>(sumOf(bHistA, 0, bHistA.size())) * farA);
  int32 t = bHistA.size() - 1;
  if (target > 0 && t >= 0) {
    int64 added = 0;
    do {
      added += bHistA[t--];
    } while (added < target && t >= 0);
  }
  if (thrPtrA != nullptr) *thrPtrA = thresholdOf(t, wHistA.size());
  const int32 end = t + 1 < wHistA.size() ? t + 1 : wHistA.size();
  // No within-class pair gives 0 / 0: NaN, a rate that is not there rather
  // than a perfect one.
  return static_cast<float>(sumOf(wHistA, 0, end)) / static_cast<float>(sumOf(wHistA, 0, wHistA.size()));
}

float vfs_frr(const ebs_FloatArr& wHistA, const ebs_FloatArr& bHistA, float farA, float* thrPtrA) {
  const float bSum = bHistA.sum();
  const float wSum = wHistA.sum();
  float thr = 0.0f;
  float rate = floatFrr<float>(wHistA, bHistA, farA, thr, bSum, wSum);
  // Finite bins whose sums or target leave float (bins of 3e38) found the
  // target never reached and the rate 0: those are formed in double.
  const bool overflowed = std::isinf(bSum) || std::isinf(wSum) || std::isinf(bSum * farA);
  if (overflowed && std::isfinite(farA) && finiteBins(wHistA) && finiteBins(bHistA)) {
    rate = floatFrr<double>(wHistA, bHistA, farA, thr, wideSum(bHistA), wideSum(wHistA));
  }
  if (thrPtrA != nullptr) *thrPtrA = thr;
  return rate;
}

ebs_FloatArr vfs_cumDist(const ebs_IntArr& histA) { return intDist(histA, false); }
ebs_FloatArr vfs_cumDist(const ebs_FloatArr& histA) { return floatDist(histA, false); }
ebs_FloatArr vfs_tailDist(const ebs_IntArr& histA) { return intDist(histA, true); }
ebs_FloatArr vfs_tailDist(const ebs_FloatArr& histA) { return floatDist(histA, true); }

void vfs_kernelSimHists(const ebs_ObjectCollection& classArrA, ebs_IntArr& wHistA, ebs_IntArr& bHistA) {
  est_GaussianKernel kernel;
  kernel.sigma(500.0f);
  fillSimHists(classArrA, wHistA, bHistA,
               "void vfs_kernelSimHists( const ebs_ObjectCollection& classArrA, ebs_IntArr& wHistA, "
               "ebs_IntArr& bHistA )",
               [&kernel](const ets_FloatVec& pA, const ets_FloatVec& qA) { return kernel.relation(pA, qA); });
}

void vfs_dotSimHists(const ebs_ObjectCollection& classArrA, ebs_IntArr& wHistA, ebs_IntArr& bHistA) {
  fillSimHists(classArrA, wHistA, bHistA,
               "void vfs_dotSimHists( const ebs_ObjectCollection& classArrA, ebs_IntArr& wHistA, ebs_IntArr& bHistA )",
               [](const ets_FloatVec& pA, const ets_FloatVec& qA) { return ebs_dot(pA.data, qA.data, pA.size()); });
}
