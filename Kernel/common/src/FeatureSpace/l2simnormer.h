// vfs_L2SimNormer: a similarity normaliser (simnormer.h) that scales the whole
// array by one factor, positive for a positive factor, so order and signs
// stay: the root mean square becomes factor (default 0.25): every value is
// multiplied by sqrt( n / Q ) x factor (n / Q in float, the root and the
// product in double, rounded once), Q the float sum of squares in index order;
// an empty array or Q not above 0 leaves the array as it was. Stored form: the
// class line with 1.00, then "factor = " and the float.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_L2SIMNORMER_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_L2SIMNORMER_H_

#include "Kernel/common/src/FeatureSpace/fs_internal.h"
#include "Kernel/common/src/FeatureSpace/simnormer.h"

class vfs_L2SimNormer : public vfs_SimNormer {
 public:
  vfs_L2SimNormer() {}
  explicit vfs_L2SimNormer(float factorA) : factorE(factorA) {}
  VFS_COMMON_DECLARATIONS(vfs_L2SimNormer, vfs_SimNormer);
  ~vfs_L2SimNormer() override {}

  using vfs_SimNormer::operator==;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  void normalize(ebs_FloatArr& simArrA) const override;
  virtual vfs_L2SimNormer& operator=(const vfs_L2SimNormer& normerA);

  float factor() const { return factorE; }
  void factor(float factorA) { factorE = factorA; }

 private:
  float factorE = 0.25f;
};

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_L2SIMNORMER_H_
