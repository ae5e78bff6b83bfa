// vfs_CascadeMap: the scalar map of a cascade of thresholded stages (scalar
// maps). Stage i passes when d = (score - threshold i) / 2 is 0 or more and
// adds d to the sum; the first stage that does not pass (NaN included) ends
// the cascade with (sum - n) / n, later stages unevaluated; passing all
// gives sum / n, and no stage gives 1. Stored form: the class line with
// 1.00, "map arr = " and "thr arr = ", read as stored; map refuses empty
// stages, stages that are no scalar maps and fewer thresholds than stages
// before it evaluates any. Equal to any scalar map. Const in use.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_CASCADEMAP_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_CASCADEMAP_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/FeatureSpace/fs_internal.h"
#include "Kernel/common/src/Tensor/scalarmap.h"

class vfs_CascadeMap : public ets_ScalarMap {
 public:
  vfs_CascadeMap() {}
  VFS_COMMON_DECLARATIONS(vfs_CascadeMap, ets_ScalarMap);
  ~vfs_CascadeMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  float map(const ets_FloatVec& vecA) const override;
  virtual vfs_CascadeMap& operator=(const vfs_CascadeMap& mapA);

  // Appends a stage: a clone of mapA with its threshold.
  void pushBack(const ets_ScalarMap& mapA, float thresholdA);
  int32 stageCount() const { return mapArrE.size(); }
  const ebs_ObjectArr& mapArr() const { return mapArrE; }
  const ebs_FloatArr& thrArr() const { return thrArrE; }

 private:
  ebs_ObjectArr mapArrE;
  ebs_FloatArr thrArrE;
};

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_CASCADEMAP_H_
