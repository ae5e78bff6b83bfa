// vfs_WindowSimNormer: a similarity normaliser that hands the values inside
// the window [min sim, max sim) (NaN never inside), mapped linearly onto
// [0, 1), to an inner normaliser as one group and maps its results back to
// their positions; values outside stay. Without an inner normaliser, or
// with no value inside, nothing changes (the inner one is then not called).
// Stored form: the class line with 1.00, "min sim = ", "max sim = " and
// "sim normer = " with the reference; a reference holding anything but a
// normaliser is refused on read, keeping what the normaliser had.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_WINDOWSIMNORMER_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_WINDOWSIMNORMER_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/FeatureSpace/fs_internal.h"
#include "Kernel/common/src/FeatureSpace/simnormer.h"

class vfs_WindowSimNormer : public vfs_SimNormer {
 public:
  vfs_WindowSimNormer() {}
  VFS_COMMON_DECLARATIONS(vfs_WindowSimNormer, vfs_SimNormer);
  ~vfs_WindowSimNormer() override {}

  using vfs_SimNormer::operator==;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  void normalize(ebs_FloatArr& simArrA) const override;
  virtual vfs_WindowSimNormer& operator=(const vfs_WindowSimNormer& normerA);

  // The window and the inner normaliser (cloned in).
  void set(float minSimA, float maxSimA, const vfs_SimNormer& normerA) {
    minSimE = minSimA;
    maxSimE = maxSimA;
    simNormerE.assign(normerA);
  }
  void init() {
    minSimE = 0.0f;
    maxSimE = 1.0f;
  }

 private:
  float minSimE = 0.0f;
  float maxSimE = 1.0f;
  ebs_ObjectRef simNormerE;
};

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_WINDOWSIMNORMER_H_
