// vfs_AvgSimNormer: a similarity normaliser (simnormer.h) that moves the values
// so that the mean of all values lands on 0.5 and halves every distance:
// s' = (s + 1 - r) x 0.5 in float. An empty array only raises
// the mean's "array is empty" warning. No fields: the stored form is the
// class line with 1.00 alone.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_AVGSIMNORMER_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_AVGSIMNORMER_H_

#include "Kernel/common/src/FeatureSpace/fs_internal.h"
#include "Kernel/common/src/FeatureSpace/simnormer.h"

class vfs_AvgSimNormer : public vfs_SimNormer {
 public:
  vfs_AvgSimNormer() {}
  VFS_COMMON_DECLARATIONS(vfs_AvgSimNormer, vfs_SimNormer);
  ~vfs_AvgSimNormer() override {}

  using vfs_SimNormer::operator==;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  void normalize(ebs_FloatArr& simArrA) const override;
  virtual vfs_AvgSimNormer& operator=(const vfs_AvgSimNormer& normerA);
};

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_AVGSIMNORMER_H_
