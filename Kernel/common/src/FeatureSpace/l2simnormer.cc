#include "Kernel/common/src/FeatureSpace/l2simnormer.h"

#include <cmath>

VFS_COMMON_MEMBERS(vfs_L2SimNormer, vfs_SimNormer, vfs_CID_L2SimNormer)

vfs_L2SimNormer& vfs_L2SimNormer::operator=(const vfs_L2SimNormer& normerA) {
  if (this == &normerA) return *this;
  vfs_SimNormer::operator=(static_cast<const vfs_SimNormer&>(normerA));
  factorE = normerA.factorE;
  return *this;
}

esm_OutStream& vfs_L2SimNormer::write(esm_OutStream& outA) const {
  vfs_internal::writeFactorForm(*this, outA, factorE);
  return outA;
}

esm_InStream& vfs_L2SimNormer::read(esm_InStream& inA) {
  vfs_internal::readFactorForm(*this, inA, factorE);
  return inA;
}

void vfs_L2SimNormer::normalize(ebs_FloatArr& simArrA) const {
  const int32 n = simArrA.size();
  if (n <= 0) return;
  float* v = simArrA.data;
  float sum = 0.0f;
  for (int32 i = 0; i < n; ++i) sum += v[i] * v[i];
  if (!(sum > 0.0f)) return;
  const float ratio = static_cast<float>(n) / sum;
  const float s = static_cast<float>(std::sqrt(static_cast<double>(ratio)) * static_cast<double>(factorE));
  if (std::isfinite(sum) && std::isfinite(s)) {
    for (int32 i = 0; i < n; ++i) v[i] *= s;
    return;
  }
  // Squares beyond the float range summed to inf and a scale of 0 (every
  // value 0); squares summing to a subnormal gave an infinite scale (every
  // value inf or NaN): the sum of squares is taken in double there.
  double sumD = 0.0;
  for (int32 i = 0; i < n; ++i) sumD += static_cast<double>(v[i]) * v[i];
  vfs_internal::scaleInDouble(simArrA, std::sqrt(n / sumD) * static_cast<double>(factorE));
}
