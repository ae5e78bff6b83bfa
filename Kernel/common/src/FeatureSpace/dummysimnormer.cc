/*
 * Copies and streams a normaliser that has no state of its own, so assignment only forwards to the
 * base and streaming handles just the head.
 */
#include "Kernel/common/src/FeatureSpace/dummysimnormer.h"

VFS_COMMON_MEMBERS(vfs_DummySimNormer, vfs_SimNormer, vfs_CID_DummySimNormer)

vfs_DummySimNormer& vfs_DummySimNormer::operator=(const vfs_DummySimNormer& normerA) {
  if (this == &normerA) return *this;
  vfs_SimNormer::operator=(static_cast<const vfs_SimNormer&>(normerA));
  return *this;
}

esm_OutStream& vfs_DummySimNormer::write(esm_OutStream& outA) const {
  vfs_internal::writeHead(*this, outA, 100);
  return outA;
}

esm_InStream& vfs_DummySimNormer::read(esm_InStream& inA) {
  // Same 100 as in write, stored as 1.00; change both together.
  vfs_internal::readHead(*this, inA, 100);
  return inA;
}
