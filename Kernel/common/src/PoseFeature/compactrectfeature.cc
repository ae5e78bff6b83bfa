#include "Kernel/common/src/PoseFeature/compactrectfeature.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/nearestint16.h"
#include "Kernel/common/src/Basic/timesfactor.h"
#include "Kernel/common/src/BitFeature/feature_internal.h"
#include "Kernel/common/src/PoseFeature/compactrect_wide.h"
#include "Kernel/common/src/PoseFeature/rectfeature.h"

namespace {

const int32 kVersion = 101;
const double kNoStageEnd = -1e20;
const char kConvertSignature[] =
    "vpf_CompactRectFeature& vpf_CompactRectFeature::operator=( const vpf_RectFeature& rectFeatureA )";

// Why the packed cascade does not fit the patch and table size, or null.
// An empty array is the unfilled feature and fits.
const char* layoutFault(int32 wA, int32 hA, int32 tblSizeA, const ebs_ShortArr& dataA) {
  const int32 size = dataA.size();
  if (size == 0) return nullptr;
  if (size < 2) return "data shorter than its header";
  int64 at = 2;
  auto next = [&](int16& valueA) {
    if (at >= size) return false;
    valueA = dataA[static_cast<int32>(at++)];
    return true;
  };
  int16 stages = dataA[1];
  if (stages < 0) return "negative stage count";
  // Sizes are read only by the stages: those of a rectangle feature
  // without terms convert, are written and read back as they are.
  if (stages > 0 && (wA < 0 || hA < 0)) return "negative patch size";
  for (int32 k = 0; k < stages; ++k) {
    int16 terms = 0;
    if (!next(terms)) return "data ends inside a stage";
    if (terms < 0) return "negative term count";
    for (int32 t = 0; t < terms; ++t) {
      if (tblSizeA < 1) return "tbl size below 1";
      int16 rects = 0;
      if (!next(rects)) return "data ends inside a term";
      if (rects < 0) return "negative rectangle count";
      for (int32 r = 0; r < rects; ++r) {
        if (at + 5 > size) return "data ends inside a rectangle";
        const int32 x = dataA[static_cast<int32>(at)], y = dataA[static_cast<int32>(at + 1)];
        const int32 w = dataA[static_cast<int32>(at + 2)], h = dataA[static_cast<int32>(at + 3)];
        if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > wA || y + h > hA) return "rectangle outside the patch";
        at += 5;
      }
      at += 1 + static_cast<int64>(tblSizeA);
      if (at > size) return "data ends inside a term";
    }
  }
  // Values after the cascade are kept as stored: nothing walks past it.
  return nullptr;
}

// A float held as a 64-bit integer, rounded halves to even; far beyond any
// product that matters, so saturating there changes nothing in range.
int64 nearestInt64(float valueA) {
  if (std::isnan(valueA)) return 0;
  const float rounded = std::nearbyint(valueA);
  if (rounded >= 2147483647.0f) return 2147483647;
  if (rounded <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int64>(rounded);
}

// Entries kept past a prepared cascade's code: the eight-window form reads
// a term's table as one or two vectors of 8.
const size_t kWidePadding = 16;

// The mean stage margin in activity units. A mean of 0 is 0 whatever the
// stored act adjust (0 x inf was NaN); other products keep their bits.
float meanMargin(int64 totalA, int32 stagesA, float actAdjustA) {
  return ebs_timesFactor(static_cast<float>(totalA / stagesA), actAdjustA);
}

int64 saturatingMul(int64 aA, int64 bA) {
  int64 product = 0;
  if (!__builtin_mul_overflow(aA, bA, &product)) return product;
  return (aA < 0) != (bA < 0) ? INT64_MIN : INT64_MAX;
}

int64 saturatingAdd(int64 aA, int64 bA) {
  int64 sum = 0;
  if (!__builtin_add_overflow(aA, bA, &sum)) return sum;
  return bA < 0 ? INT64_MIN : INT64_MAX;
}

// One scaled value into the packed array, or the conversion's error.
int16 scaled(float valueA, const char* kindA) {
  if (!(valueA >= -32767.0f && valueA <= 32767.0f)) {
    throw ert_Error("%s:%s (%f) out of range", kConvertSignature, kindA, static_cast<double>(valueA));
  }
  return ebs_nearestInt16(valueA);
}

}  // namespace

ebs_Object& vpf_CompactRectFeature::operator=(const ebs_Object& objectA) {
  if (objectA.isA(vpf_classIdOf(vpf_CID_CompactRectFeature))) {
    return operator=(static_cast<const vpf_CompactRectFeature&>(objectA));
  }
  if (objectA.isA(vpf_classIdOf(vpf_CID_RectFeature))) return operator=(static_cast<const vpf_RectFeature&>(objectA));
  throw ert_Error("ebs_Object& vpf_CompactRectFeature::operator=( const ebs_Object& objectA ) : cannot convert class "
                  "'%s&' into '%s&'",
                  objectA.classId().name, "vpf_CompactRectFeature");
}

vpf_CompactRectFeature& vpf_CompactRectFeature::operator=(const vpf_CompactRectFeature& featureA) {
  if (&featureA == this) return *this;
  vpf_Feature::operator=(static_cast<const vpf_Feature&>(featureA));
  patchWidthE = featureA.patchWidthE;
  patchHeightE = featureA.patchHeightE;
  tblSizeE = featureA.tblSizeE;
  dataE = featureA.dataE;
  actAdjustE = featureA.actAdjustE;
  return *this;
}

vpf_CompactRectFeature& vpf_CompactRectFeature::operator=(const vpf_RectFeature& rectFeatureA) {
  const vpf_RectFeature& f = rectFeatureA;
  const int32 terms = f.size();
  const int32 tbl = f.tblSizeE;
  // In 64 bits: a feature without terms keeps any stored width, and W + 1
  // overflowed at INT32_MAX (no corner is then read with it).
  const int64 row = static_cast<int64>(f.patchWidth()) + 1;
  auto endsStage = [&](int32 tA) {
    return tA < f.rejArrE.size() && static_cast<double>(f.rejArrE[tA]) > kNoStageEnd;
  };
  // Stages, and the table values shifted so each stage's margin starts at 0.
  int32 lastEnd = -1;
  ebs_IntArr stageSizes;
  ebs_FloatArr act(f.actArrE);
  float prev = 0.0f;
  for (int32 t = 0; t < terms; ++t) {
    if (!endsStage(t)) continue;
    stageSizes.append(t - lastEnd);
    lastEnd = t;
    const float cur = -f.rejArrE[t];
    for (int32 i = 0; i < tbl; ++i) act[t * tbl + i] += cur - prev;
    prev = cur;
  }
  // Counts beyond 16 bits were stored wrapped (a stage of 32768 terms as
  // -32768): the packed cascade skipped that stage, and its stored form was
  // refused on reading.
  const int32 kCountLimit = 32767;
  if (stageSizes.size() > kCountLimit) {
    throw ert_Error("%s:stage count (%i) out of range", kConvertSignature, stageSizes.size());
  }
  for (int32 k = 0; k < stageSizes.size(); ++k) {
    if (stageSizes[k] > kCountLimit) {
      throw ert_Error("%s:stage size (%i) out of range", kConvertSignature, stageSizes[k]);
    }
  }
  float maxW = f.wgtArrE.size() > 0 ? f.wgtArrE.max() : 0.0f;
  if (f.wgtArrE.size() > 0 && -f.wgtArrE.min() > maxW) maxW = -f.wgtArrE.min();
  float ws = 1.0f, g = 1.0f;
  if (maxW > 31.0f) {
    ws = 31.0f / maxW;
    g = static_cast<float>(static_cast<double>(maxW) * (1.0 / 31.0));
  }
  float maxA = act.size() > 0 ? act.max() : 0.0f;
  if (act.size() > 0 && -act.min() > maxA) maxA = -act.min();
  const float as = 32000.0f / maxA;
  const float q0 = std::nearbyint(g * 16384.0f);
  // A scale beyond 16 bits would be stored wrapped and scale every window wrongly.
  if (!(q0 <= 32767.0f)) throw ert_Error("%s:weight scale (%f) out of range", kConvertSignature, static_cast<double>(q0));

  ebs_ShortArr data;
  data.append(static_cast<int16>(q0));
  data.append(static_cast<int16>(stageSizes.size()));
  for (int32 k = 0, t = 0, r = 0; k < stageSizes.size(); ++k) {
    data.append(static_cast<int16>(stageSizes[k]));
    for (int32 n = 0; n < stageSizes[k]; ++n, ++t) {
      data.append(f.cntArrE[t]);
      for (int32 end = r + f.cntArrE[t]; r < end; ++r) {
        const int32 a = f.idxArrE[4 * r], b = f.idxArrE[4 * r + 1], e = f.idxArrE[4 * r + 2];
        data.append(static_cast<int16>(a % row));
        data.append(static_cast<int16>(a / row));
        data.append(static_cast<int16>(b - a));
        data.append(static_cast<int16>((e - a) / row));
        data.append(scaled(f.wgtArrE[r] * (ws * 1024.0f), "weight"));
      }
      data.append(scaled(f.thrArrE[t] * 1024.0f - 512.0f, "threshold"));
      for (int32 i = 0; i < tbl; ++i) data.append(scaled(act[t * tbl + i] * as, "activity"));
    }
  }
  patchWidthE = f.patchWidth();
  patchHeightE = f.patchHeight();
  tblSizeE = tbl;
  dataE = data;
  actAdjustE = 1.0f / as;
  return *this;
}

const ebs_ClassId& vpf_CompactRectFeature::classId() const { return vpf_classIdOf(vpf_CID_CompactRectFeature); }

namespace {

// Whether every rectangle sum of a patch of 8-bit pixels fits int32, where
// reading the corners' difference as int32 or as uint32 is the same. In a
// larger patch a sum from 2^31 on was read as int32, negative (a 3000 x 3000
// rectangle of 250 as -2.04e9): those sums are read unsigned, as they are.
// The area compared with the bound, not times 255: two sizes near INT32_MAX
// made that product overflow int64 (a stored window on such a patch).
bool sumsFitInt32(int32 widthA, int32 heightA) { return static_cast<int64>(widthA) * heightA <= INT32_MAX / 255; }

template <bool kUnsigned>
int64 widenedSum(uint32 differenceA) {
  return kUnsigned ? static_cast<int64>(differenceA) : static_cast<int64>(static_cast<int32>(differenceA));
}

// The rectangles as stored: x, y, w, h, weight, corners found through the
// table's row width per window.
template <bool kUnsigned>
struct PackedRects {
  static constexpr bool kUnsignedSums = kUnsigned;
  const uint32* patch;
  int64 row;
  int64 operator()(const int16* rA) const {
    const uint32* top = patch + rA[1] * row + rA[0];
    const uint32* bottom = top + rA[3] * row;
    const int64 w = rA[2];
    return static_cast<int64>(rA[4]) * widenedSum<kUnsigned>(top[0] - top[w] - bottom[0] + bottom[w]);
  }
};

// The rectangles of a prepared cascade: four corner offsets and the weight.
template <bool kUnsigned>
struct OffsetRects {
  static constexpr bool kUnsignedSums = kUnsigned;
  const uint32* patch;
  int64 operator()(const int32* rA) const {
    return static_cast<int64>(rA[4]) * widenedSum<kUnsigned>(patch[rA[0]] - patch[rA[1]] - patch[rA[2]] + patch[rA[3]]);
  }
};

// The cascade from its stage count at dA on (five entries a rectangle,
// then the threshold and tblSizeA table entries a term) with weight scale
// sA. |weight x sum| < 2^46 for int32 sums, so a term of at most three
// rectangles sums below 2^48 and, when |sA| < 2^15, its product with sA and
// the threshold stay inside int64: kSmallScale evaluates those terms without the
// saturating steps (same values, fewer instructions); other terms saturate,
// which the clamp to the table maps to the same cell as the exact value.
template <bool kSmallScale, class T, class Rects>
float cascadeActivity(const T* dA, Rects rectA, int64 sA, int32 tblSizeA, float actAdjustA) {
  const T* d = dA;
  const int32 stages = *d++;
  const int64 last = tblSizeA - 1;
  auto cell = [last](int64 vA) {
    int64 idx = vA >> 24;
    idx = idx > last ? last : idx;
    return idx < 0 ? 0 : idx;
  };
  int64 acc = 0;
  int64 total = 0;
  for (int32 k = 0; k < stages; ++k) {
    const int32 terms = *d++;
    for (int32 t = 0; t < terms; ++t) {
      const int32 rects = *d++;
      int64 v = 0;
      // Edge and line terms (two or three rectangles) are most terms: as
      // straight code they save the short loop's branches.
      if (rects == 2) {
        v = rectA(d) + rectA(d + 5);
        d += 10;
      } else if (rects == 3) {
        v = rectA(d) + rectA(d + 5) + rectA(d + 10);
        d += 15;
      } else {
        for (int32 r = 0; r < rects; ++r, d += 5) v += rectA(d);
      }
      const int64 thr = static_cast<int64>(*d++) * 16384;
      if (kSmallScale && rects <= 3) {
        v = v * sA - thr;
      } else {
        if (rects > 0) v = saturatingMul(v, sA);
        v = saturatingAdd(v, -thr);
      }
      acc += d[cell(v)];
      d += tblSizeA;
    }
    if (terms > 0 && acc < 0) return static_cast<float>(-1.0 / (k + 1));
    total += acc;
  }
  return meanMargin(total, stages, actAdjustA);
}

template <class T, class Rects>
float cascadeActivity(const T* dA, Rects rectA, float invDevA, int32 tblSizeA, float actAdjustA) {
  const int64 s = nearestInt64(static_cast<float>(dA[0]) * invDevA);
  // Unsigned sums reach 2^32: their terms take the saturating steps.
  if (!Rects::kUnsignedSums && s > -32768 && s < 32768) {
    return cascadeActivity<true>(dA + 1, rectA, s, tblSizeA, actAdjustA);
  }
  return cascadeActivity<false>(dA + 1, rectA, s, tblSizeA, actAdjustA);
}

// Two windows side by side (patchA and patchA + 1) through the prepared
// cascade with weight scales |s| < 2^15: every term's steps are those of
// cascadeActivity<true> for each window; the code stream is read once for
// both and the two chains run side by side. A window that a stage rejects
// keeps that stage's answer while the other goes on.
void cascadeActivityPair(const int32* dA, const uint32* patchA, int64 s0A, int64 s1A, int32 tblSizeA,
                         float actAdjustA, float& a0A, float& a1A) {
  const int32* d = dA;
  const int32 stages = *d++;
  const int64 last = tblSizeA - 1;
  auto cell = [last](int64 vA) {
    int64 idx = vA >> 24;
    idx = idx > last ? last : idx;
    return idx < 0 ? 0 : idx;
  };
  auto rect = [patchA](const int32* rA, int64& v0A, int64& v1A) {
    const uint32* p = patchA;
    const int32 sum0 = static_cast<int32>(p[rA[0]] - p[rA[1]] - p[rA[2]] + p[rA[3]]);
    ++p;
    const int32 sum1 = static_cast<int32>(p[rA[0]] - p[rA[1]] - p[rA[2]] + p[rA[3]]);
    v0A += static_cast<int64>(rA[4]) * sum0;
    v1A += static_cast<int64>(rA[4]) * sum1;
  };
  int64 acc0 = 0, acc1 = 0, total0 = 0, total1 = 0;
  int32 rejected0 = -1, rejected1 = -1;
  for (int32 k = 0; k < stages; ++k) {
    const int32 terms = *d++;
    for (int32 t = 0; t < terms; ++t) {
      const int32 rects = *d++;
      int64 v0 = 0, v1 = 0;
      if (rects == 2) {
        rect(d, v0, v1);
        rect(d + 5, v0, v1);
        d += 10;
      } else {
        for (int32 r = 0; r < rects; ++r, d += 5) rect(d, v0, v1);
      }
      const int64 thr = static_cast<int64>(*d++) * 16384;
      if (rects <= 3) {
        v0 = v0 * s0A - thr;
        v1 = v1 * s1A - thr;
      } else {
        v0 = saturatingAdd(saturatingMul(v0, s0A), -thr);
        v1 = saturatingAdd(saturatingMul(v1, s1A), -thr);
      }
      acc0 += d[cell(v0)];
      acc1 += d[cell(v1)];
      d += tblSizeA;
    }
    if (terms > 0) {
      if (acc0 < 0 && rejected0 < 0) rejected0 = k;
      if (acc1 < 0 && rejected1 < 0) rejected1 = k;
      if (rejected0 >= 0 && rejected1 >= 0) break;
    }
    total0 += acc0;
    total1 += acc1;
  }
  a0A = rejected0 >= 0 ? static_cast<float>(-1.0 / (rejected0 + 1)) : meanMargin(total0, stages, actAdjustA);
  a1A = rejected1 >= 0 ? static_cast<float>(-1.0 / (rejected1 + 1)) : meanMargin(total1, stages, actAdjustA);
}

}  // namespace

bool vpf_internal::eightWideAvailable() {
#if defined(__x86_64__)
  static const bool available = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return available;
#else
  return false;
#endif
}

float vpf_CompactRectFeature::activity(const uint32* iPatchA, int32 iWidthA, float invDevA) const {
  // An unfilled feature or one of no stages scores 0: the final division by
  // the stage count would divide by 0.
  if (dataE.size() < 2 || dataE[1] <= 0) return 0.0f;
  if (!sumsFitInt32(patchWidthE, patchHeightE)) {
    return cascadeActivity(dataE.data, PackedRects<true>{iPatchA, iWidthA}, invDevA, tblSizeE, actAdjustE);
  }
  return cascadeActivity(dataE.data, PackedRects<false>{iPatchA, iWidthA}, invDevA, tblSizeE, actAdjustE);
}

vpf_CompactRectFeature::Prepared::Prepared(const vpf_CompactRectFeature& featureA, int32 rowWidthA)
    : featureE(&featureA), rowWidthE(rowWidthA), tblSizeE(featureA.tblSizeE), actAdjustE(featureA.actAdjustE) {
  const ebs_ShortArr& data = featureA.dataE;
  // A layout that does not hold together, or corners beyond 32-bit
  // offsets, stay with the feature's own evaluation.
  if (data.size() < 2 || data[1] <= 0 || rowWidthA < 0 ||
      layoutFault(featureA.patchWidthE, featureA.patchHeightE, tblSizeE, data) != nullptr ||
      (static_cast<int64>(featureA.patchHeightE) + 1) * rowWidthA >= INT32_MAX) {
    return;
  }
  codeE.reserve(static_cast<size_t>(data.size()) + kWidePadding);
  codeE.push_back(data[0]);
  codeE.push_back(data[1]);
  int32 at = 2;
  // The eight-window form keeps running margins in 32 bits: the largest
  // table magnitudes of all terms must add up to less than 2^31.
  int64 marginBound = 0;
  bool narrowTerms = true;
  for (int32 k = 0; k < data[1]; ++k) {
    const int32 terms = data[at++];
    codeE.push_back(terms);
    for (int32 t = 0; t < terms; ++t) {
      const int32 rects = data[at++];
      codeE.push_back(rects);
      narrowTerms = narrowTerms && rects <= 3;
      for (int32 r = 0; r < rects; ++r, at += 5) {
        const int32 top = data[at + 1] * rowWidthA + data[at];
        const int32 bottom = top + data[at + 3] * rowWidthA;
        codeE.insert(codeE.end(), {top, top + data[at + 2], bottom, bottom + data[at + 2], data[at + 4]});
      }
      codeE.insert(codeE.end(), data.data + at, data.data + at + 1 + tblSizeE);
      int32 largest = 0;
      for (int32 i = 1; i <= tblSizeE; ++i) largest = std::max(largest, std::abs(static_cast<int32>(data[at + i])));
      marginBound += largest;
      at += 1 + tblSizeE;
    }
  }
  // The tables of 8 or 16 entries are read whole.
  codeE.insert(codeE.end(), kWidePadding, 0);
  wideE = vpf_internal::eightWideAvailable() && narrowTerms && marginBound < INT32_MAX &&
          sumsFitInt32(featureA.patchWidthE, featureA.patchHeightE);
}

float vpf_CompactRectFeature::Prepared::activity(const uint32* iPatchA, float invDevA) const {
  if (codeE.empty()) return featureE->activity(iPatchA, rowWidthE, invDevA);
  if (!sumsFitInt32(featureE->patchWidthE, featureE->patchHeightE)) {
    return cascadeActivity(codeE.data(), OffsetRects<true>{iPatchA}, invDevA, tblSizeE, actAdjustE);
  }
  return cascadeActivity(codeE.data(), OffsetRects<false>{iPatchA}, invDevA, tblSizeE, actAdjustE);
}

void vpf_CompactRectFeature::Prepared::activityPair(const uint32* iPatchA, float invDev0A, float invDev1A,
                                                  float& act0A, float& act1A) const {
  if (!codeE.empty() && sumsFitInt32(featureE->patchWidthE, featureE->patchHeightE)) {
    const int64 s0 = nearestInt64(static_cast<float>(codeE[0]) * invDev0A);
    const int64 s1 = nearestInt64(static_cast<float>(codeE[0]) * invDev1A);
    if (s0 > -32768 && s0 < 32768 && s1 > -32768 && s1 < 32768) {
      cascadeActivityPair(codeE.data() + 1, iPatchA, s0, s1, tblSizeE, actAdjustE, act0A, act1A);
      return;
    }
  }
  act0A = activity(iPatchA, invDev0A);
  act1A = activity(iPatchA + 1, invDev1A);
}

void vpf_CompactRectFeature::Prepared::activityRun(const uint32* iPatchA, const float* invDevA, uint32 maskA,
                                                 int32 countA, float* actA) const {
#if defined(__x86_64__)
  if (wideE && countA == 8 && maskA != 0) {
    // The weight scales as activity() rounds them; the eight-window form
    // takes 0 <= s < 2^15 (skipped windows run with 0, their answers unused).
    int32_t scales[8];
    if (vpf_internal::compactScalesEightAvx2(static_cast<float>(codeE[0]), invDevA, maskA, scales)) {
      int32_t rejected[8];
      int64_t total[8];
      vpf_internal::compactCascadeEightAvx2(codeE.data() + 1, iPatchA, scales, tblSizeE, rejected, total);
      const int32 stages = codeE[1];
      for (int32 i = 0; i < 8; ++i) {
        if ((maskA >> i & 1u) == 0) continue;
        actA[i] = rejected[i] >= 0 ? static_cast<float>(-1.0 / (rejected[i] + 1))
                                   : meanMargin(total[i], stages, actAdjustE);
      }
      return;
    }
  }
#endif
  for (int32 i = 0; i < countA; ++i) {
    if ((maskA >> i & 1u) == 0) continue;
    if (i + 1 < countA && (maskA >> (i + 1) & 1u) != 0) {
      activityPair(iPatchA + i, invDevA[i], invDevA[i + 1], actA[i], actA[i + 1]);
      ++i;
    } else {
      actA[i] = activity(iPatchA + i, invDevA[i]);
    }
  }
}

float vpf_CompactRectFeature::activity(const uint8*, int32, float, float) const {
  throw ert_Error("%s:\nfunction is not available",
                  "float vpf_CompactRectFeature::activity( const uint8* patchA,\tint32 imageWidthA, float avgA, float "
                  "invDevA ) const");
}

template <class Visit>
void vpf_CompactRectFeature::forEachRect(Visit visitA) const {
  const int32 stages = dataE[1];
  int32 at = 2;
  for (int32 k = 0; k < stages; ++k) {
    const int32 terms = dataE[at++];
    for (int32 t = 0; t < terms; ++t) {
      const int32 rects = dataE[at++];
      for (int32 r = 0; r < rects; ++r, at += 5) visitA(dataE.data + at);
      at += 1 + tblSizeE;
    }
  }
}

void vpf_CompactRectFeature::transform(const char* signatureA, int turnA) {
  if (dataE.size() < 2) throw ert_Error("%s:\nFeature is empty", signatureA);
  const int32 w0 = patchWidthE, h0 = patchHeightE;
  // The far side of a patch wider or higher than 32767 is no int16 place: a
  // rectangle at the near edge of such a patch was stored wrapped (negative)
  // and read before the window's table. Refused before anything moves.
  auto turned = [&](const int16* rA, int32* outA) {
    const int32 x = rA[0], y = rA[1], w = rA[2], h = rA[3];
    const int32 fromRight = static_cast<int32>(static_cast<int64>(w0) - x - w);
    const int32 fromBottom = static_cast<int32>(static_cast<int64>(h0) - y - h);
    const int32 kTurned[4][4] = {
        {fromRight, y, w, h}, {x, fromBottom, w, h}, {y, fromRight, h, w}, {fromBottom, x, h, w}};
    for (int32 i = 0; i < 4; ++i) outA[i] = kTurned[turnA][i];
  };
  forEachRect([&](int16* rA) {
    int32 out[4];
    turned(rA, out);
    if (out[0] != static_cast<int16>(out[0]) || out[1] != static_cast<int16>(out[1])) {
      vbf_internal::refuse(signatureA, "rectangle (%i, %i) %i x %i turned out of the 16-bit range of the %i x %i patch",
                           rA[0], rA[1], rA[2], rA[3], w0, h0);
    }
  });
  forEachRect([&](int16* rA) {
    int32 out[4];
    turned(rA, out);
    for (int32 i = 0; i < 4; ++i) rA[i] = static_cast<int16>(out[i]);
  });
  if (turnA >= 2) {
    patchWidthE = h0;
    patchHeightE = w0;
  }
}

void vpf_CompactRectFeature::mirrorX() { transform("void vpf_CompactRectFeature::mirrorX()", 0); }
void vpf_CompactRectFeature::mirrorY() { transform("void vpf_CompactRectFeature::mirrorY()", 1); }
void vpf_CompactRectFeature::rotateLeft90() { transform("void vpf_CompactRectFeature::rotateLeft90()", 2); }
void vpf_CompactRectFeature::rotateRight90() { transform("void vpf_CompactRectFeature::rotateRight90()", 3); }

esm_OutStream& vpf_CompactRectFeature::write(esm_OutStream& outA) const {
  // Refused before anything is written, as the reader refuses it: written,
  // a packed cascade that does not fit its patch or its data (the members
  // are public) made a feature no read gave back.
  if (const char* fault = layoutFault(patchWidthE, patchHeightE, tblSizeE, dataE)) {
    vbf_internal::refuse("esm_OutStream& vpf_CompactRectFeature::write( esm_OutStream& outA ) const", "%s", fault);
  }
  vbf_internal::writeHead(*this, outA, kVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.value("patch width =", 15, patchWidthE);
  fields.value("patch height =", 15, patchHeightE);
  fields.value("tbl size =", 15, tblSizeE);
  fields.object("data =", 15, dataE);
  fields.value("act adjust =", 15, actAdjustE);
  return outA;
}

esm_InStream& vpf_CompactRectFeature::read(esm_InStream& inA) {
  vbf_internal::readHead(*this, inA, kVersion);
  vpf_CompactRectFeature in;
  vbf_internal::FieldReader fields(inA);
  fields.value("patch width =", in.patchWidthE);
  fields.value("patch height =", in.patchHeightE);
  fields.value("tbl size =", in.tblSizeE);
  fields.object("data =", in.dataE);
  fields.value("act adjust =", in.actAdjustE);
  if (const char* fault = layoutFault(in.patchWidthE, in.patchHeightE, in.tblSizeE, in.dataE)) {
    vbf_internal::refuseRead(classId(), "%s", fault);
  }
  operator=(in);
  return inA;
}
