// vfs_MaxQSimNormer: a similarity normaliser (simnormer.h) that moves the values
// so that the mean of the floor(n / 4) largest values (summed largest first) lands on 0.5 and halves every distance:
// s' = (s + 1 - r) x 0.5 in float. Fewer than four values stay as
// they are. No fields: the stored form is the
// class line with 1.00 alone.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_MAXQSIMNORMER_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_MAXQSIMNORMER_H_

#include "Kernel/common/src/FeatureSpace/fs_internal.h"
#include "Kernel/common/src/FeatureSpace/simnormer.h"

class vfs_MaxQSimNormer : public vfs_SimNormer {
 public:
  vfs_MaxQSimNormer() {}
  VFS_COMMON_DECLARATIONS(vfs_MaxQSimNormer, vfs_SimNormer);
  ~vfs_MaxQSimNormer() override {}

  using vfs_SimNormer::operator==;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  void normalize(ebs_FloatArr& simArrA) const override;
  virtual vfs_MaxQSimNormer& operator=(const vfs_MaxQSimNormer& normerA);
};

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_MAXQSIMNORMER_H_
