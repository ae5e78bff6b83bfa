/*
 * Centres an array of similarities in place with one offset taken from its mean; the stored form
 * is just a versioned head.
 */
#include "Kernel/common/src/FeatureSpace/avgsimnormer.h"

#include "Kernel/common/src/Basic/intarr.h"

VFS_COMMON_MEMBERS(vfs_AvgSimNormer, vfs_SimNormer, vfs_CID_AvgSimNormer)

vfs_AvgSimNormer& vfs_AvgSimNormer::operator=(const vfs_AvgSimNormer& normerA) {
  if (this == &normerA) return *this;
  vfs_SimNormer::operator=(static_cast<const vfs_SimNormer&>(normerA));
  return *this;
}

esm_OutStream& vfs_AvgSimNormer::write(esm_OutStream& outA) const {
  vfs_internal::writeHead(*this, outA, 100);
  return outA;
}

esm_InStream& vfs_AvgSimNormer::read(esm_InStream& inA) {
  vfs_internal::readHead(*this, inA, 100);
  return inA;
}

void vfs_AvgSimNormer::normalize(ebs_FloatArr& simArrA) const {
  // For 0.2 and 0.6 the mean is 0.4 and t is 0.6, giving 0.4 and 0.6.
  const float t = 1.0f - simArrA.mean();
  vfs_internal::shiftHalf(simArrA, t);
}
