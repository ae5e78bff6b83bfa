#include "Kernel/common/src/FeatureSpace/pairsims.h"

#include <cmath>
#include <limits>
#include <vector>

#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/nearestint16.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/FeatureSpace/fs_internal.h"
#include "Kernel/common/src/FeatureSpace/sampleset.h"
#include "Kernel/common/src/FeatureSpace/vecarrops.h"
#include "Kernel/common/src/GaborCue/dispcuearrthrrelator.h"
#include "Kernel/common/src/VisualCue/cue.h"

namespace {

// The upper-triangle stores, built whole, then handed to the samples.
template <class Sim>
void storeSims(ebs_ObjectCollection& sampleSetA, Sim simA) {
  const int32 n = sampleSetA.size();
  std::vector<ebs_ShortArr> stores(static_cast<size_t>(n));
  for (int32 i = 0; i < n; ++i) {
    ebs_ShortArr& store = stores[static_cast<size_t>(i)];
    store.size(n - i - 1);
    for (int32 j = i + 1; j < n; ++j) store[j - i - 1] = vfs_storedSim(simA(i, j));
  }
  for (int32 i = 0; i < n; ++i) vfs_sample(sampleSetA, i).add(vfs_SIM_ARR, stores[static_cast<size_t>(i)]);
}

// The stores of every sample, checked once: each an ebs_ShortArr (another
// class would be downcast) of at least n - i - 1 values (a shorter one
// would be read past).
std::vector<const ebs_ShortArr*> storesOf(const ebs_ObjectCollection& sampleSetA) {
  const int32 n = sampleSetA.size();
  std::vector<const ebs_ShortArr*> stores;
  for (int32 i = 0; i < n; ++i) {
    const ebs_ShortArr* store = dynamic_cast<const ebs_ShortArr*>(&vfs_sample(sampleSetA, i).object(vfs_SIM_ARR));
    if (store == nullptr || store->size() < n - i - 1) {
      throw ert_Error("sample set:\nsample %i holds no similarity store of %i values", i, n - i - 1);
    }
    stores.push_back(store);
  }
  return stores;
}

// The stored value of the pair (iA, jA), iA != jA.
int16 storedOf(const std::vector<const ebs_ShortArr*>& storesA, int32 iA, int32 jA) {
  return iA < jA ? (*storesA[static_cast<size_t>(iA)])[jA - iA - 1] : (*storesA[static_cast<size_t>(jA)])[iA - jA - 1];
}

const ets_FloatVecArr& classOf(const ebs_ObjectCollection& classArrA, int32 cA, const char* signatureA) {
  const ets_FloatVecArr* arr = dynamic_cast<const ets_FloatVecArr*>(&classArrA.object(cA));
  // Another class would be downcast.
  if (arr == nullptr) throw ert_Error("%s:\nelement %i holds no ets_FloatVecArr", signatureA, cA);
  return *arr;
}

// The dot product of aA and bA over aA's length; a shorter bA would be read
// past.
float dotOver(const ets_FloatVec& aA, const ets_FloatVec& bA, const char* signatureA) {
  if (bA.size() < aA.size()) {
    throw ert_Error("%s:\nvectors of %i and %i elements", signatureA, aA.size(), bA.size());
  }
  return ebs_dot(aA.data, bA.data, aA.size());
}

// True when a finite, non-zero vector of the class has a float v . v of 0 or
// inf (elements of 1e-25 or 1e20): its inverse length was inf or 0 and the
// class's within term NaN or 0 where it is finite.
bool selfDotsLeaveFloat(const ets_FloatVecArr& arrA) {
  for (int32 k = 0; k < arrA.size(); ++k) {
    const ets_FloatVec& v = arrA[k];
    const float dot = ebs_dot(v.data, v.data, v.size());
    if (dot != 0.0f && !std::isinf(dot)) continue;
    bool finite = true;
    bool zero = true;
    for (int32 j = 0; j < v.size(); ++j) {
      finite = finite && std::isfinite(v[j]);
      zero = zero && v[j] == 0.0f;
    }
    if (finite && !zero) return true;
  }
  return false;
}

double wideDot(const ets_FloatVec& aA, const ets_FloatVec& bA) {
  double dot = 0.0;
  for (int32 j = 0; j < aA.size(); ++j) dot += static_cast<double>(aA[j]) * bA[j];
  return dot;
}

// The within sum of a class, its dot products and inverse lengths in double
// (the pairs' sizes are checked by the float sum before).
double wideWithinSum(const ets_FloatVecArr& arrA) {
  const int32 m = arrA.size();
  std::vector<double> inverse(static_cast<size_t>(m));
  for (int32 k = 0; k < m; ++k) inverse[static_cast<size_t>(k)] = 1.0 / std::sqrt(wideDot(arrA[k], arrA[k]));
  double s = 0.0;
  for (int32 k = 0; k < m; ++k) {
    for (int32 l = 0; l < m; ++l) {
      s += wideDot(arrA[k], arrA[l]) * inverse[static_cast<size_t>(k)] * inverse[static_cast<size_t>(l)];
    }
  }
  return s;
}

}  // namespace

int16 vfs_storedSim(float sA) { return ebs_nearestInt16(32768.0f * sA); }

void vfs_storeCueSims(ebs_ObjectCollection& sampleSetA) {
  const int32 n = sampleSetA.size();
  ebs_ObjectArr cues;
  for (int32 i = 0; i < n; ++i) {
    const ebs_Object& cue = vfs_sample(sampleSetA, i).object(vfs_FEATURE);
    // Another class would be downcast by the relator.
    if (dynamic_cast<const evc_Cue*>(&cue) == nullptr) {
      throw ert_Error("void vfs_storeCueSims( ebs_ObjectCollection& sampleSetA ):\nsample %i holds no cue", i);
    }
    cues.pushBack(cue);
  }
  egc_DispCueArrThrRelator relator;
  relator.thresholdE = 0.0f;
  storeSims(sampleSetA, [&](int32 iA, int32 jA) {
    return relator.sim(static_cast<const evc_Cue&>(cues.object(iA)), static_cast<const evc_Cue&>(cues.object(jA)));
  });
}

void vfs_storeBlockSims(ebs_ObjectCollection& sampleSetA, int32 blockSizeA, float fractionA) {
  ets_FloatVecArr vecs = vfs_sampleVecs(sampleSetA, -1);
  for (int32 i = 0; i < vecs.size(); ++i) vfs_blockNormalize(vecs[i], blockSizeA);
  ebs_FloatArr scratch;
  storeSims(sampleSetA,
            [&](int32 iA, int32 jA) { return vfs_blockSim(vecs[iA], vecs[jA], blockSizeA, fractionA, scratch); });
}

void vfs_storeDotSims(ebs_ObjectCollection& sampleSetA, int32 lengthA) {
  ets_FloatVecArr vecs = vfs_sampleVecs(sampleSetA, lengthA);
  for (int32 i = 0; i < vecs.size(); ++i) vecs[i].normalize();
  storeSims(sampleSetA, [&](int32 iA, int32 jA) {
    return dotOver(vecs[iA], vecs[jA], "void vfs_storeDotSims( ebs_ObjectCollection& sampleSetA, int32 lengthA )");
  });
}

void vfs_storedSimHists(const ebs_ObjectCollection& sampleSetA, ebs_IntArr& wHistA, ebs_IntArr& bHistA) {
  const std::vector<const ebs_ShortArr*> stores = storesOf(sampleSetA);
  const ebs_IntArr ids = vfs_sampleIds(sampleSetA);
  wHistA.size(65536);
  wHistA.fill(0);
  bHistA.size(65536);
  bHistA.fill(0);
  const int32 n = sampleSetA.size();
  for (int32 i = 0; i < n; ++i) {
    for (int32 j = i + 1; j < n; ++j) {
      ebs_IntArr& hist = ids[i] == ids[j] ? wHistA : bHistA;
      ++hist[storedOf(stores, i, j) + 32768];
    }
  }
}

void vfs_errorRates(const ebs_ObjectCollection& sampleSetA, float thresholdA, float* farPtrA, float* frrPtrA) {
  const std::vector<const ebs_ShortArr*> stores = storesOf(sampleSetA);
  const ebs_IntArr ids = vfs_sampleIds(sampleSetA);
  int64 within = 0;
  int64 rejected = 0;
  int64 between = 0;
  int64 accepted = 0;
  const int32 n = sampleSetA.size();
  for (int32 i = 0; i < n; ++i) {
    for (int32 j = i + 1; j < n; ++j) {
      const float s = static_cast<float>(storedOf(stores, i, j)) * 3.0517578e-05f;
      if (ids[i] == ids[j]) {
        ++within;
        if (s <= thresholdA) ++rejected;
      } else {
        ++between;
        if (s > thresholdA) ++accepted;
      }
    }
  }
  if (farPtrA != nullptr) *farPtrA = between == 0 ? 0.0f : static_cast<float>(accepted) / static_cast<float>(between);
  if (frrPtrA != nullptr) *frrPtrA = within == 0 ? 0.0f : static_cast<float>(rejected) / static_cast<float>(within);
}

float vfs_overlapRate(const ebs_ObjectCollection& sampleSetA) {
  const std::vector<const ebs_ShortArr*> stores = storesOf(sampleSetA);
  const ebs_IntArr ids = vfs_sampleIds(sampleSetA);
  const int32 n = sampleSetA.size();
  if (n == 0) return std::numeric_limits<float>::quiet_NaN();  // 0 / 0
  int32 count = 0;
  for (int32 i = 0; i < n; ++i) {
    int32 lowestSame = 32767;
    int32 highestOther = -32767;
    for (int32 j = 0; j < n; ++j) {
      if (j == i) continue;
      const int32 q = storedOf(stores, i, j);
      if (ids[i] == ids[j]) {
        if (q < lowestSame) lowestSame = q;
      } else if (q > highestOther) {
        highestOther = q;
      }
    }
    if (lowestSame <= highestOther) ++count;
  }
  return static_cast<float>(count) / static_cast<float>(n);
}

float vfs_separability(const ebs_ObjectCollection& classArrA, float* withinPtrA, float* betweenPtrA) {
  static const char kSignature[] =
      "float vfs_separability( const ebs_ObjectCollection& classArrA, float* withinPtrA, float* betweenPtrA )";
  const int32 classes = classArrA.size();
  // Without classes both terms divide 0 by 0 (NaN), as the sums define.
  float within = 0.0f;
  ets_FloatVecArr means(classes);
  for (int32 c = 0; c < classes; ++c) {
    const ets_FloatVecArr& arr = classOf(classArrA, c, kSignature);
    const int32 m = arr.size();
    // The sum of the class's vectors, the mean's first step, is taken first:
    // vectors of different sizes raise its size error before the pairs
    // below would read a shorter one past its end.
    const ets_FloatVec sum = arr.sum();
    std::vector<float> inverse(static_cast<size_t>(m));
    for (int32 k = 0; k < m; ++k) {
      inverse[static_cast<size_t>(k)] = 1.0f / std::sqrt(ebs_dot(arr[k].data, arr[k].data, arr[k].size()));
    }
    float s = 0.0f;
    for (int32 k = 0; k < m; ++k) {
      for (int32 l = 0; l < m; ++l) {
        s += dotOver(arr[k], arr[l], kSignature) * inverse[static_cast<size_t>(k)] * inverse[static_cast<size_t>(l)];
      }
    }
    if (selfDotsLeaveFloat(arr)) s = vfs_internal::narrowed(wideWithinSum(arr));
    // An empty class contributes 0 / 0, so the within term is not finite.
    within += s / (static_cast<float>(m) * static_cast<float>(m));
    if (m > 0) {
      means[c] = sum;
      means[c] *= static_cast<float>(1.0 / m);
      vfs_internal::meanBeyondFloat(means[c], arr);
      means[c].normalize();
    }
  }
  within /= static_cast<float>(classes);
  float between = 0.0f;
  for (int32 k = 0; k < classes; ++k) {
    for (int32 l = 0; l < classes; ++l) {
      // An empty class has an empty mean: its dot products are 0.
      if (means[k].size() == 0 || means[l].size() == 0) continue;
      // Means of different sizes: the shorter would be read past.
      if (means[k].size() != means[l].size()) {
        throw ert_Error("%s:\nclass means of %i and %i elements", kSignature, means[k].size(), means[l].size());
      }
      between += ebs_dot(means[k].data, means[l].data, means[k].size());
    }
  }
  between /= static_cast<float>(classes) * static_cast<float>(classes);
  if (withinPtrA != nullptr) *withinPtrA = within;
  if (betweenPtrA != nullptr) *betweenPtrA = between;
  return within / between;
}

float vfs_separability(const ets_FloatVecArr& vecArrA, const ebs_IntArr& idArrA, float* withinPtrA,
                       float* betweenPtrA) {
  ebs_ObjectArr classes;
  vfs_classViews(vecArrA, idArrA, classes);
  return vfs_separability(classes, withinPtrA, betweenPtrA);
}
