/*
 * Normalises a similarity array in place from the mean of its top quarter; reading and writing
 * handle just the head, since no parameters are kept.
 */
#include "Kernel/common/src/FeatureSpace/maxqsimnormer.h"

#include <cmath>

#include "Kernel/common/src/Basic/intarr.h"

VFS_COMMON_MEMBERS(vfs_MaxQSimNormer, vfs_SimNormer, vfs_CID_MaxQSimNormer)

vfs_MaxQSimNormer& vfs_MaxQSimNormer::operator=(const vfs_MaxQSimNormer& normerA) {
  if (this == &normerA) return *this;
  vfs_SimNormer::operator=(static_cast<const vfs_SimNormer&>(normerA));
  return *this;
}

esm_OutStream& vfs_MaxQSimNormer::write(esm_OutStream& outA) const {
  vfs_internal::writeHead(*this, outA, 100);
  return outA;
}

esm_InStream& vfs_MaxQSimNormer::read(esm_InStream& inA) {
  vfs_internal::readHead(*this, inA, 100);
  return inA;
}

void vfs_MaxQSimNormer::normalize(ebs_FloatArr& simArrA) const {
  const int32 n = simArrA.size();
  const int32 k = n >> 2;
  // Nine values give k = 2; three give 0, which would make the mean below 0 / 0.
  if (k == 0) return;
  ebs_FloatArr sorted;
  // Ranking by index leaves simArrA in its order, so each result stays at its input's position.
  const ebs_IntArr order = sorted.sortWithIndex(simArrA, 1);
  float sum = 0.0f;
  for (int32 j = 0; j < k; ++j) sum += simArrA[order[j]];
  float top = sum / static_cast<float>(k);
  // Top values near the float maximum summed to inf, and every value became
  // -inf: their mean, which is finite, is then formed in double.
  if (std::isinf(sum)) {
    double sumD = 0.0;
    for (int32 j = 0; j < k; ++j) sumD += simArrA[order[j]];
    top = static_cast<float>(sumD / k);
  }
  // Top values 0.9 and 0.7 give t = 0.2, and 0.8 maps to (0.8 + 0.2) x 0.5 = 0.5.
  const float t = 1.0f - top;
  vfs_internal::shiftHalf(simArrA, t);
}
