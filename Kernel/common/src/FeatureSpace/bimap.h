// vfs_BiMap: the vector map s Q(P(x)) + (1 - s) R(P(x)) with the weight
// s = S(W(x)) from a scalar map S, not clamped; the pre maps W and P are the
// identity when absent. A missing or foreign S, Q or R raises its "Missing
// or incorrect ..." message before the output changes; results of Q and R
// of different non-zero sizes raise the addition's size error. Input and
// output may be one vector. Stored form: the class line with 1.00, then
// "scalar map = ", "map Q =      ", "map R =      ", "weight pre map = " and
// "main pre map =   " with their references, read whatever they hold (map
// refuses a foreign S, Q or R, and any pre map that is no vector map). free
// empties S, Q and R. Equal to any vector map. map writes working storage:
// one call at a time per object.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_BIMAP_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_BIMAP_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/FeatureSpace/fs_internal.h"
#include "Kernel/common/src/Tensor/scalarmap.h"
#include "Kernel/common/src/Tensor/vectormap.h"

class vfs_BiMap : public ets_VectorMap {
 public:
  vfs_BiMap() {}
  VFS_COMMON_DECLARATIONS(vfs_BiMap, ets_VectorMap);
  ~vfs_BiMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vfs_BiMap& operator=(const vfs_BiMap& mapA);

  // Each cloned in.
  void set(const ets_ScalarMap& scalarMapA, const ets_VectorMap& mapQA, const ets_VectorMap& mapRA) {
    scalarMapE.assign(scalarMapA);
    mapQE.assign(mapQA);
    mapRE.assign(mapRA);
  }
  void weightPreMap(const ets_VectorMap& mapA) { weightPreMapE.assign(mapA); }
  void mainPreMap(const ets_VectorMap& mapA) { mainPreMapE.assign(mapA); }

 private:
  ebs_ObjectRef scalarMapE;
  ebs_ObjectRef mapQE;
  ebs_ObjectRef mapRE;
  ebs_ObjectRef weightPreMapE;
  ebs_ObjectRef mainPreMapE;
  mutable ets_FloatVec workVecE;
};

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_BIMAP_H_
