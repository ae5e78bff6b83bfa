#include "Kernel/common/src/FeatureSpace/simnormer.h"

#include "Kernel/common/src/FeatureSpace/fs_internal.h"

ebs_Object& vfs_SimNormer::operator=(const ebs_Object& objectA) {
  return operator=(vfs_internal::checkedSource<vfs_SimNormer>(
      objectA, vfs_CID_SimNormer, "ebs_Object& vfs_SimNormer::operator=( const ebs_Object& objectA )"));
}

bool vfs_SimNormer::operator==(const ebs_Object& objectA) const { return objectA.isA(vfs_classIdOf(vfs_CID_SimNormer)); }

const ebs_ClassId& vfs_SimNormer::classId() const { return vfs_classIdOf(vfs_CID_SimNormer); }
