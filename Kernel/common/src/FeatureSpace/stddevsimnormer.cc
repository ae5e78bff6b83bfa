#include "Kernel/common/src/FeatureSpace/stddevsimnormer.h"

#include <cmath>

VFS_COMMON_MEMBERS(vfs_StdDevSimNormer, vfs_SimNormer, vfs_CID_StdDevSimNormer)

vfs_StdDevSimNormer& vfs_StdDevSimNormer::operator=(const vfs_StdDevSimNormer& normerA) {
  if (this == &normerA) return *this;
  vfs_SimNormer::operator=(static_cast<const vfs_SimNormer&>(normerA));
  factorE = normerA.factorE;
  return *this;
}

esm_OutStream& vfs_StdDevSimNormer::write(esm_OutStream& outA) const {
  vfs_internal::writeFactorForm(*this, outA, factorE);
  return outA;
}

esm_InStream& vfs_StdDevSimNormer::read(esm_InStream& inA) {
  vfs_internal::readFactorForm(*this, inA, factorE);
  return inA;
}

void vfs_StdDevSimNormer::normalize(ebs_FloatArr& simArrA) const {
  const int32 n = simArrA.size();
  if (n <= 0) return;
  float* v = simArrA.data;
  float sum = 0.0f;
  float sumSq = 0.0f;
  bool equal = true;
  for (int32 i = 0; i < n; ++i) {
    sum += v[i];
    sumSq += v[i] * v[i];
    equal = equal && v[i] == v[0];
  }
  // Equal values have no deviation, but the rounding of Q / n - m * m left
  // one for most of them (three of 0.9 gave d = 3.5e-4 and every value
  // times 290): they stay as they are.
  if (equal) return;
  const float count = static_cast<float>(n);
  const float mean = sum / count;
  const float d = std::sqrt(sumSq / count - mean * mean);
  const float s = factorE / d;
  // Sums beyond the float range (values above 1e19) gave d inf and every
  // value 0, or d NaN and nothing scaled; a factor far above d an infinite
  // scale (values inf or NaN). The deviation is then taken in double, from
  // the differences to the mean, so that equal values still give 0.
  if (std::isinf(sum) || std::isinf(sumSq) || (d > 0.0f && !std::isfinite(s))) {
    double meanD = 0.0;
    for (int32 i = 0; i < n; ++i) meanD += v[i];
    meanD /= n;
    double varD = 0.0;
    for (int32 i = 0; i < n; ++i) varD += (v[i] - meanD) * (v[i] - meanD);
    const double dD = std::sqrt(varD / n);
    if (dD > 0.0) vfs_internal::scaleInDouble(simArrA, factorE / dD);
    return;
  }
  // Equal values give 0, rounding below 0 gives NaN: the values stay.
  if (!(d > 0.0f)) return;
  for (int32 i = 0; i < n; ++i) v[i] *= s;
}
