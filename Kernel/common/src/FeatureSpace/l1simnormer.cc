#include "Kernel/common/src/FeatureSpace/l1simnormer.h"

#include <cmath>

VFS_COMMON_MEMBERS(vfs_L1SimNormer, vfs_SimNormer, vfs_CID_L1SimNormer)

vfs_L1SimNormer& vfs_L1SimNormer::operator=(const vfs_L1SimNormer& normerA) {
  if (this == &normerA) return *this;
  vfs_SimNormer::operator=(static_cast<const vfs_SimNormer&>(normerA));
  factorE = normerA.factorE;
  return *this;
}

esm_OutStream& vfs_L1SimNormer::write(esm_OutStream& outA) const {
  vfs_internal::writeFactorForm(*this, outA, factorE);
  return outA;
}

esm_InStream& vfs_L1SimNormer::read(esm_InStream& inA) {
  vfs_internal::readFactorForm(*this, inA, factorE);
  return inA;
}

void vfs_L1SimNormer::normalize(ebs_FloatArr& simArrA) const {
  const int32 n = simArrA.size();
  if (n <= 0) return;
  float* v = simArrA.data;
  float sum = 0.0f;
  for (int32 i = 0; i < n; ++i) sum += std::fabs(v[i]);
  // Also false for NaN: such an array has no usable scale.
  if (!(sum > 0.0f)) return;
  const float s = (static_cast<float>(n) * factorE) / sum;
  // Values near the float maximum summed to inf and a scale of 0 (every
  // value 0); subnormal values gave an infinite scale (every value inf or
  // NaN): such a scale is taken in double.
  if (std::isinf(sum) || !std::isfinite(s)) {
    double sumD = 0.0;
    for (int32 i = 0; i < n; ++i) sumD += std::fabs(static_cast<double>(v[i]));
    vfs_internal::scaleInDouble(simArrA, static_cast<double>(n) * factorE / sumD);
    return;
  }
  for (int32 i = 0; i < n; ++i) v[i] *= s;
}
