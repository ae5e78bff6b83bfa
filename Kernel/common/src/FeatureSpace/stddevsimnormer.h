// vfs_StdDevSimNormer: a similarity normaliser (simnormer.h) that scales the
// whole array by one factor, positive for a positive factor, so order and
// signs stay: the population standard deviation becomes factor (default 0.1):
// every value is multiplied by factor / d, d = sqrt( Q / n - m x m ) in float
// from one pass of sums (m = S / n). The mean is not subtracted. An empty
// array, or d not above 0 (equal values, rounding below 0) leaves the array as
// it was. Stored form: the class line with 1.00, then "factor = " and the
// float.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_STDDEVSIMNORMER_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_STDDEVSIMNORMER_H_

#include "Kernel/common/src/FeatureSpace/fs_internal.h"
#include "Kernel/common/src/FeatureSpace/simnormer.h"

class vfs_StdDevSimNormer : public vfs_SimNormer {
 public:
  vfs_StdDevSimNormer() {}
  explicit vfs_StdDevSimNormer(float factorA) : factorE(factorA) {}
  VFS_COMMON_DECLARATIONS(vfs_StdDevSimNormer, vfs_SimNormer);
  ~vfs_StdDevSimNormer() override {}

  using vfs_SimNormer::operator==;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  void normalize(ebs_FloatArr& simArrA) const override;
  virtual vfs_StdDevSimNormer& operator=(const vfs_StdDevSimNormer& normerA);

  float factor() const { return factorE; }
  void factor(float factorA) { factorE = factorA; }

 private:
  float factorE = 0.1f;
};

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_STDDEVSIMNORMER_H_
