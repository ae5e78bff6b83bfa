// vfs_Projector: the vector map onto the span of the rows r0 .. r(k-1) of its
// matrix, in the coordinates of the input: the sum over i of (ri . x) ri (the
// float dot product ebs_dot, rows added in order). The rows are neither
// checked for orthonormality nor orthonormalised; row 0's length n is the
// output length. An input shorter than a row raises "input vector too small"
// before the output changes; rows of unequal length raise the float vector's
// size error part way. Input and output may be one vector. Assignment also
// takes a plain float matrix as the basis. Stored form: the class line with
// 1.00, then "alt = " and the matrix. free empties the matrix. Equal to any
// vector map. Const in use.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_PROJECTOR_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_PROJECTOR_H_

#include "Kernel/common/src/FeatureSpace/fs_internal.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/vectormap.h"

class vfs_Projector : public ets_VectorMap {
 public:
  vfs_Projector() {}
  VFS_COMMON_DECLARATIONS(vfs_Projector, ets_VectorMap);
  ~vfs_Projector() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override { altE = ets_FloatMat(); }

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vfs_Projector& operator=(const vfs_Projector& projectorA);

  const ets_FloatMat& alt() const { return altE; }

 private:
  ets_FloatMat altE;
};

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_PROJECTOR_H_
