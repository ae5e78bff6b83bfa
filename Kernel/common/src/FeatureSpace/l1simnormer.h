// vfs_L1SimNormer: a similarity normaliser (simnormer.h) that scales the whole
// array by one factor, positive for a positive factor, so order and signs
// stay: the mean absolute value becomes factor (default 0.25): every value is
// multiplied by n x factor / A, A the float sum of the absolute values; an
// empty array or A not above 0 (all zero, NaN) leaves the array as it was.
// Stored form: the class line with 1.00, then "factor = " and the float.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_L1SIMNORMER_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_L1SIMNORMER_H_

#include "Kernel/common/src/FeatureSpace/fs_internal.h"
#include "Kernel/common/src/FeatureSpace/simnormer.h"

class vfs_L1SimNormer : public vfs_SimNormer {
 public:
  vfs_L1SimNormer() {}
  explicit vfs_L1SimNormer(float factorA) : factorE(factorA) {}
  VFS_COMMON_DECLARATIONS(vfs_L1SimNormer, vfs_SimNormer);
  ~vfs_L1SimNormer() override {}

  using vfs_SimNormer::operator==;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  void normalize(ebs_FloatArr& simArrA) const override;
  virtual vfs_L1SimNormer& operator=(const vfs_L1SimNormer& normerA);

  float factor() const { return factorE; }
  void factor(float factorA) { factorE = factorA; }

 private:
  float factorE = 0.25f;
};

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_L1SIMNORMER_H_
