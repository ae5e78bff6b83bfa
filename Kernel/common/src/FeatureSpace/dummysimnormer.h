// vfs_DummySimNormer: the similarity normaliser (simnormer.h) to configure
// where none is wanted; normalize leaves every array unchanged. No fields:
// the stored form is the class line with 1.00 alone.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_DUMMYSIMNORMER_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_DUMMYSIMNORMER_H_

#include "Kernel/common/src/FeatureSpace/fs_internal.h"
#include "Kernel/common/src/FeatureSpace/simnormer.h"

class vfs_DummySimNormer : public vfs_SimNormer {
 public:
  vfs_DummySimNormer() {}
  VFS_COMMON_DECLARATIONS(vfs_DummySimNormer, vfs_SimNormer);
  ~vfs_DummySimNormer() override {}

  using vfs_SimNormer::operator==;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  void normalize(ebs_FloatArr&) const override {}
  virtual vfs_DummySimNormer& operator=(const vfs_DummySimNormer& normerA);
};

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_DUMMYSIMNORMER_H_
