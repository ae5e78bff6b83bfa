#include "Kernel/common/src/FeatureSpace/scalardist.h"

#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/nearestint16.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/FeatureSpace/fs_internal.h"
#include "Kernel/common/src/FeatureSpace/sampleset.h"
#include "Kernel/common/src/FeatureSpace/vecarrops.h"
#include "Kernel/common/src/Tensor/sparsemat.h"

namespace {

// The integral of exp(-t^2) from 0 to 3i/64, to six decimals.
const float kGaussTable[64] = {
    0.000000f, 0.046866f, 0.093526f, 0.139778f, 0.185327f, 0.230179f, 0.274057f, 0.316792f, 0.358233f, 0.398158f,
    0.436619f, 0.473426f, 0.508496f, 0.541694f, 0.573118f, 0.602666f, 0.630271f, 0.656058f, 0.679988f, 0.702053f,
    0.722395f, 0.741024f, 0.757977f, 0.773401f, 0.787342f, 0.799862f, 0.811104f, 0.821131f, 0.830019f, 0.837895f,
    0.844829f, 0.850893f, 0.856198f, 0.860806f, 0.864784f, 0.868217f, 0.871161f, 0.873669f, 0.875806f, 0.877614f,
    0.879136f, 0.880411f, 0.881479f, 0.882366f, 0.883100f, 0.883706f, 0.884203f, 0.884609f, 0.884940f, 0.885208f,
    0.885422f, 0.885598f, 0.885736f, 0.885848f, 0.885932f, 0.886000f, 0.886056f, 0.886098f, 0.886126f, 0.886154f,
    0.886182f, 0.886204f, 0.886204f, 0.886204f};

// True when maxA - minA of finite ends leaves float.
bool widthOverflows(float minA, float maxA) {
  return std::isfinite(minA) && std::isfinite(maxA) && std::isinf(maxA - minA);
}

// scaleA (xA - minA) / (maxA - minA), formed in double.
float wideRatio(float xA, float minA, float maxA, int32 scaleA) {
  return vfs_internal::narrowed(static_cast<double>(scaleA) * (static_cast<double>(xA) - minA) /
                                (static_cast<double>(maxA) - minA));
}

// The bin of xA: (bins x r) (x - min) rounded half to even as a 16-bit
// value, clamped to the bins. An empty range (r not finite) puts everything
// into bin 0 instead of rounding a NaN or infinity.
// A range of finite ends whose float width overflows (-3e38 to 3e38) had the
// factor 0 and put every value into bin 0: there the position is formed in
// double.
struct Binning {
  Binning(int32 binsA, float minA, float maxA) : bins(binsA), min(minA), max(maxA) {
    const float r = 1.0f / (maxA - minA);
    factor = static_cast<float>(binsA) * r;
    empty = !std::isfinite(r);
    wide = widthOverflows(minA, maxA);
  }
  int32 bin(float xA) const {
    if (empty) return 0;
    const float position = wide ? wideRatio(xA, min, max, bins) : factor * (xA - min);
    int32 b = ebs_nearestInt16(position);
    if (b > bins - 1) b = bins - 1;
    return b < 0 ? 0 : b;
  }
  int32 bins;
  float min;
  float max;
  float factor = 0.0f;
  bool empty = false;
  bool wide = false;
};

// The position of a value in a table of sizeA cells over [minA, maxA): the
// float position unless its steps overflowed for finite values and a
// non-empty range (the width of -3e38 to 3e38, or the value's distance
// times the size), which is then formed in double.
float tablePosition(float positionA, float valueA, float minA, float maxA, int32 sizeA) {
  const bool finite = std::isfinite(valueA) && std::isfinite(minA) && std::isfinite(maxA) && maxA != minA;
  if (finite && (!std::isfinite(positionA) || widthOverflows(minA, maxA))) return wideRatio(valueA, minA, maxA, sizeA);
  return positionA;
}

// Linear interpolation in the table at position posA (cell i, fraction f),
// the last cell towards maxA; a position outside the cells returns the value.
float lookUp(const ebs_FloatArr& tableA, float posA, float valueA, float maxA) {
  const int32 n = tableA.size();
  const float cell = std::floor(posA);
  if (!(cell >= 0.0f && cell <= static_cast<float>(n - 1))) return valueA;
  const int32 i = static_cast<int32>(cell);
  const float f = posA - cell;
  const float next = i < n - 1 ? tableA[i + 1] : maxA;
  return (1.0f - f) * tableA[i] + f * next;
}

ets_FloatVec& componentOf(ebs_ObjectCollection& sampleSetA, int32 iA, int32 indexA, const char* signatureA) {
  ets_FloatVec& vec = vfs_sampleVec(vfs_sample(sampleSetA, iA));
  // A component outside the vector would be read past it.
  if (indexA < 0 || indexA >= vec.size()) {
    throw ert_Error("%s:\nindex %i is outside the vector of sample %i (%i elements)", signatureA, indexA, iA,
                    vec.size());
  }
  return vec;
}

// One coordinate of the fit's pattern search: valueA + sA, then valueA - sA
// (both from the start value) replace it when their error is below curA.
void searchStep(float& valueA, float sA, float plusErrorA, float minusErrorA, double& curA) {
  const float start = valueA;
  if (curA > plusErrorA) {
    curA = plusErrorA;
    valueA = start + sA;
  }
  if (curA > minusErrorA) {
    curA = minusErrorA;
    valueA = start - sA;
  }
}

}  // namespace

ebs_FloatArr vfs_hist(const ebs_FloatArr& valueArrA, int32 binsA, float minA, float maxA) {
  ebs_FloatArr hist;
  hist.size(binsA);
  hist.fill(0.0f);
  if (binsA == 0) return hist;
  const Binning binning(binsA, minA, maxA);
  for (int32 i = 0; i < valueArrA.size(); ++i) hist[binning.bin(valueArrA[i])] += 1.0f;
  return hist;
}

ebs_FloatArr vfs_hist(const ebs_FloatArr& valueArrA, const ebs_FloatArr& weightArrA, int32 binsA, float minA,
                      float maxA) {
  static const char kSignature[] =
      "ebs_FloatArr vfs_hist( const ebs_FloatArr& valueArrA, const ebs_FloatArr& weightArrA, int32 binsA, float "
      "minA, float maxA )";
  ebs_FloatArr hist;
  hist.size(binsA);
  hist.fill(0.0f);
  // Weight i goes with value i: more weights are taken (the rest unread),
  // fewer would be read past.
  if (weightArrA.size() < valueArrA.size()) {
    throw ert_Error("%s:\n%i weights for %i values", kSignature, weightArrA.size(), valueArrA.size());
  }
  if (binsA == 0) return hist;
  const Binning binning(binsA, minA, maxA);
  for (int32 i = 0; i < valueArrA.size(); ++i) hist[binning.bin(valueArrA[i])] += weightArrA[i];
  return hist;
}

ebs_FloatArr vfs_equalizationTable(const ebs_FloatArr& valueArrA, int32 tableSizeA, int32 binsA, float minA,
                                   float maxA) {
  const ebs_IntArr counts(vfs_hist(valueArrA, binsA, minA, maxA));
  ebs_IntArr cum;
  cum.size(binsA);
  int32 running = 0;
  for (int32 j = 0; j < binsA; ++j) cum[j] = running += counts[j];
  const int32 total = binsA > 0 ? cum[binsA - 1] : 0;
  ebs_FloatArr table;
  table.size(tableSizeA);
  if (total <= 0) {
    // No values: the identity table, whose lookup leaves values unchanged.
    for (int32 i = 0; i < tableSizeA; ++i) {
      const float share = static_cast<float>(i) / static_cast<float>(tableSizeA);
      table[i] = widthOverflows(minA, maxA)
                     ? vfs_internal::narrowed(share * (static_cast<double>(maxA) - minA) + minA)
                     : share * (maxA - minA) + minA;
    }
    return table;
  }
  const float step = (maxA - minA) / static_cast<float>(total);
  const Binning binning(binsA, 0.0f, 1.0f);
  // A width of finite ends beyond float made every entry inf: the entries
  // of such a range are formed in double.
  const bool wide = widthOverflows(minA, maxA);
  for (int32 i = 0; i < tableSizeA; ++i) {
    const int32 b = binning.bin(static_cast<float>(i) / static_cast<float>(tableSizeA));
    const double wideStep = (static_cast<double>(maxA) - minA) / total;
    table[i] = wide ? vfs_internal::narrowed(static_cast<double>(cum[b]) * wideStep + minA)
                    : static_cast<float>(cum[b]) * step + minA;
  }
  return table;
}

float vfs_tableMap(const ebs_FloatArr& tableA, float valueA, float minA, float maxA) {
  const float pos = ((valueA - minA) * static_cast<float>(tableA.size())) / (maxA - minA);
  return lookUp(tableA, tablePosition(pos, valueA, minA, maxA, tableA.size()), valueA, maxA);
}

ebs_FloatArr vfs_tableMap(const ebs_FloatArr& valueArrA, const ebs_FloatArr& tableA, float minA, float maxA) {
  const float factor = static_cast<float>(tableA.size()) * (1.0f / (maxA - minA));
  ebs_FloatArr result;
  result.size(valueArrA.size());
  for (int32 i = 0; i < valueArrA.size(); ++i) {
    const float pos = tablePosition(factor * (valueArrA[i] - minA), valueArrA[i], minA, maxA, tableA.size());
    result[i] = lookUp(tableA, pos, valueArrA[i], maxA);
  }
  return result;
}

void vfs_tableMapSamples(ebs_ObjectCollection& sampleSetA, const ebs_FloatArr& tableA, int32 indexA, float minA,
                         float maxA) {
  static const char kSignature[] =
      "void vfs_tableMapSamples( ebs_ObjectCollection& sampleSetA, const ebs_FloatArr& tableA, int32 indexA, float "
      "minA, float maxA )";
  // A table that is (or views) a sample's own vector changed under the
  // lookup as that sample's element was replaced, so later samples were
  // looked up in another table: such a table is looked up in a copy.
  bool tableInSet = false;
  for (int32 i = 0; i < sampleSetA.size(); ++i) {
    const ets_FloatVec& vec = componentOf(sampleSetA, i, indexA, kSignature);
    tableInSet = tableInSet || vec.holdsPartOf(tableA);
  }
  ebs_FloatArr copy;
  if (tableInSet) copy = tableA;
  const ebs_FloatArr& table = tableInSet ? copy : tableA;
  const float factor = static_cast<float>(table.size()) * (1.0f / (maxA - minA));
  for (int32 i = 0; i < sampleSetA.size(); ++i) {
    float& x = vfs_sampleVec(vfs_sample(sampleSetA, i))[indexA];
    x = lookUp(table, tablePosition(factor * (x - minA), x, minA, maxA, table.size()), x, maxA);
  }
}

namespace {

// The standardised value resultA, or, where its float steps overflowed for
// finite values (3e38 less a mean of -3e38, or a width of 1e-40 inverted),
// (valueA - meanA) / widthA formed in double.
float standardized(float resultA, float valueA, float meanA, float widthA) {
  if (std::isfinite(resultA) || !std::isfinite(valueA) || !std::isfinite(meanA) || !std::isfinite(widthA) ||
      widthA == 0.0f) {
    return resultA;
  }
  return vfs_internal::narrowed((static_cast<double>(valueA) - meanA) / widthA);
}

}  // namespace

float vfs_standardize(float valueA, float meanA, float widthA) {
  return standardized((valueA - meanA) / widthA, valueA, meanA, widthA);
}

void vfs_standardizeSamples(ebs_ObjectCollection& sampleSetA, int32 indexA, float meanA, float widthA) {
  static const char kSignature[] =
      "void vfs_standardizeSamples( ebs_ObjectCollection& sampleSetA, int32 indexA, float meanA, float widthA )";
  for (int32 i = 0; i < sampleSetA.size(); ++i) componentOf(sampleSetA, i, indexA, kSignature);
  const float inverse = 1.0f / widthA;
  for (int32 i = 0; i < sampleSetA.size(); ++i) {
    float& x = vfs_sampleVec(vfs_sample(sampleSetA, i))[indexA];
    x = standardized((x - meanA) * inverse, x, meanA, widthA);
  }
}

float vfs_gaussIntegral(float xA) {
  if (std::isnan(xA)) return xA;
  const float s = xA >= 0.0f ? 1.0f : -1.0f;
  const float a = s * xA;
  const float cell = std::nearbyint(a * 21.333334f - 0.49999f);
  if (cell > 62.0f) return s * 0.886204f;
  const int32 i = static_cast<int32>(cell);
  const float t = (static_cast<float>(i) * -0.046875f + a) * 21.333334f;
  const float upper = t * kGaussTable[i + 1];
  return static_cast<float>(s * ((1.0 - t) * kGaussTable[i] + upper));
}

void vfs_estimateGauss(const ebs_FloatArr& histA, float* centerPtrA, float* widthPtrA, float minA, float maxA) {
  const int32 n = histA.size();
  // The estimate starts from bin 0: an empty histogram would be read past.
  if (n < 1) {
    throw ert_Error(
        "void vfs_estimateGauss( const ebs_FloatArr& histA, float* centerPtrA, float* widthPtrA, float minA, float "
        "maxA ):\nhistogram is empty");
  }
  const float total = histA.sum();
  float below = 0.0f;
  float best = 3.402823e+38f;
  int32 m = 0;
  bool overflowed = false;
  for (int32 i = 0; i < n; ++i) {
    const float above = total - below;
    const float d = (above - below) * (above - below);
    overflowed = overflowed || (std::isinf(d) && std::isfinite(above - below));
    if (d < best) {
      best = d;
      m = i;
    }
    below += histA[i];
  }
  if (overflowed) {
    // Weights whose imbalance squared leaves float (bins of 1e20) never
    // beat the start value, and the centre fell on bin 0: the median is then
    // sought on the squares in double, from no start value.
    double wideBelow = 0.0;
    double wideBest = INFINITY;
    double wideTotal = 0.0;
    for (int32 i = 0; i < n; ++i) wideTotal += histA[i];
    for (int32 i = 0; i < n; ++i) {
      const double imbalance = (wideTotal - wideBelow) - wideBelow;
      if (imbalance * imbalance < wideBest) {
        wideBest = imbalance * imbalance;
        m = i;
      }
      wideBelow += histA[i];
    }
  }
  // A range of finite ends wider than float (-3e38 to 3e38) gave a centre
  // and width of inf or NaN: their products are formed in double there.
  const bool wide = widthOverflows(minA, maxA);
  const double wideWidth = static_cast<double>(maxA) - minA;
  *centerPtrA = wide ? vfs_internal::narrowed(static_cast<double>(m) / n * wideWidth + minA)
                     : static_cast<float>(m) / static_cast<float>(n) * (maxA - minA) + minA;
  if (n <= 1) {
    *widthPtrA = (1.0f / static_cast<float>(n)) * (maxA - minA);
    return;
  }
  float mass = histA[m];
  int32 k = 1;
  for (; k < n; ++k) {
    if (m - k >= 0) mass += histA[m - k];
    if (m + k < n) mass += histA[m + k];
    if (static_cast<double>(mass) > 0.84273 * static_cast<double>(total)) break;
  }
  *widthPtrA = wide ? vfs_internal::narrowed(static_cast<double>(k) / n * wideWidth)
                    : static_cast<float>(k) / static_cast<float>(n) * (maxA - minA);
}

float vfs_gaussFitError(const ebs_FloatArr& histA, float minA, float maxA, float centerA, float widthA) {
  const int32 n = histA.size();
  if (n <= 0) return 0.0f;
  const float total = histA.sum();
  const float step = (maxA - minA) / static_cast<float>(n);
  const float inverse = 1.0f / widthA;
  float g = 0.0f;
  float h = 0.0f;
  float e = 0.0f;
  for (int32 i = 0; i < n; ++i) {
    const float u = (static_cast<float>(i) * step + (minA - centerA)) * inverse;
    g = static_cast<float>(std::exp(static_cast<double>(-(u * u))) * static_cast<double>(step) + static_cast<double>(g));
    h = static_cast<float>(static_cast<double>(h) + 1.77245 / static_cast<double>(total) * static_cast<double>(widthA) *
                                                        static_cast<double>(histA[i]));
    e = e + (g - h) * (g - h);
  }
  return e;
}

void vfs_fitGauss(const ebs_FloatArr& histA, float* centerPtrA, float* widthPtrA, float minA, float maxA) {
  float c = *centerPtrA;
  float w = *widthPtrA;
  double best = vfs_gaussFitError(histA, minA, maxA, c, w);
  // The steps are products in double, each rounded once to float.
  float s = static_cast<float>(0.01 * static_cast<double>(maxA - minA));
  const float sMin = static_cast<float>(0.00001 * static_cast<double>(maxA - minA));
  int32 r = 0;
  do {
    double cur = best;
    const float e1 = vfs_gaussFitError(histA, minA, maxA, c + s, w);
    const float e2 = vfs_gaussFitError(histA, minA, maxA, c - s, w);
    searchStep(c, s, e1, e2, cur);
    const float e3 = vfs_gaussFitError(histA, minA, maxA, c, w + s);
    const float e4 = vfs_gaussFitError(histA, minA, maxA, c, w - s);
    searchStep(w, s, e3, e4, cur);
    if (best > cur) {
      best = cur;
    } else {
      s *= 0.5f;
    }
    ++r;
  } while (s > sMin && r <= 99);
  *centerPtrA = c;
  *widthPtrA = w;
}

ets_SparseAlt vfs_gaussNormAlt(const ets_FloatVecArr& vecArrA, const ebs_FloatArr* weightArrPtrA) {
  static const char kSignature[] =
      "ets_SparseAlt vfs_gaussNormAlt( const ets_FloatVecArr& vecArrA, const ebs_FloatArr* weightArrPtrA )";
  // The first vector gives the size: an empty array would be read past.
  if (vecArrA.size() == 0) throw ert_Error("%s:\nvector array is empty", kSignature);
  // Every vector gives its first d components and vector i takes weight i:
  // longer vectors and more weights are taken, shorter or fewer would be
  // read past.
  const int32 d = vecArrA[0].size();
  for (int32 i = 1; i < vecArrA.size(); ++i) {
    if (vecArrA[i].size() < d) {
      throw ert_Error("%s:\nvector %i has %i elements, the first %i", kSignature, i, vecArrA[i].size(), d);
    }
  }
  if (weightArrPtrA != nullptr && weightArrPtrA->size() < vecArrA.size()) {
    throw ert_Error("%s:\n%i weights for %i vectors", kSignature, weightArrPtrA->size(), vecArrA.size());
  }
  ebs_FloatArr scale;
  scale.size(d);
  ets_FloatVec offset;
  offset.size(d);
  for (int32 k = 0; k < d; ++k) {
    const ebs_FloatArr values = vfs_component(vecArrA, k);
    const float lo = values.min();
    const float hi = values.max();
    const ebs_FloatArr hist =
        weightArrPtrA == nullptr ? vfs_hist(values, 256, lo, hi) : vfs_hist(values, *weightArrPtrA, 256, lo, hi);
    float c = 0.0f;
    float w = 0.0f;
    vfs_estimateGauss(hist, &c, &w, lo, hi);
    vfs_fitGauss(hist, &c, &w, lo, hi);
    scale[k] = 1.0f / w;
    const float shift = c / w;
    // A fit of width 0 (a constant component) has no finite scale: that
    // component passes unchanged.
    if (!std::isfinite(scale[k]) || !std::isfinite(shift)) {
      scale[k] = 1.0f;
      offset[k] = 0.0f;
    } else {
      offset[k] = -shift;
    }
  }
  ets_SparseMat mat;
  mat.setDiagonal(scale);
  return ets_SparseAlt(offset, mat);
}
