// vop_PrjVecMap: a projection on the sub space spanned by the rows of a held
// float matrix (ets_FloatMat) or bit-quantised matrix (ets_CompactMat, rows
// expanded on every call). Into the sub space (the default) the output is
// the coordinates, one dot product of a row with the input each; otherwise
// the residual, the input minus every row times its dot product with the
// input (rows used as they stand, not orthonormalised). A non-empty
// adjustment vector is then added. An empty sub space, or rows whose length
// is not the input's, raise before the output is touched; a foreign one
// raises after the residual mode has copied the input into the output.
// Stored form 1.01; 1.00 forms carry a sub-space dimension that must be
// -1. Const in use.
#ifndef KERNEL_COMMON_SRC_OPERATOR_PRJVECMAP_H_
#define KERNEL_COMMON_SRC_OPERATOR_PRJVECMAP_H_

#include <vector>

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Operator/opcommon.h"
#include "Kernel/common/src/Tensor/vectormap.h"

class vop_PrjVecMap : public ets_VectorMap {
 public:
  vop_PrjVecMap() {}
  VOP_COMMON_DECLARATIONS(vop_PrjVecMap, ets_VectorMap);
  ~vop_PrjVecMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vop_PrjVecMap& operator=(const vop_PrjVecMap& mapA);

  const ebs_ObjectRef& subSpace() const { return subSpaceE; }
  bool intoSubSpace() const { return intoSubSpaceE; }
  const ets_FloatVec& adjVec() const { return adjVecE; }

 private:
  ebs_ObjectRef subSpaceE;
  bool intoSubSpaceE = true;
  ets_FloatVec adjVecE;
};

// The rows of a held sub-space matrix (ets_FloatMat rows, or the first
// height rows of an ets_CompactMat expanded into expandedA, which must
// outlive the result), each checked to have sizeA elements; an empty or
// foreign object and rows of another length raise with signatureA.
std::vector<const ets_FloatVec*> vop_subSpaceRows(const ebs_ObjectRef& subSpaceA, int32 sizeA,
                                                  std::vector<ets_FloatVec>& expandedA, const char* signatureA);

// outA minus each row's component, every coefficient taken with inA (rows and
// both vectors of one size, outA not inA).
void vop_removeRows(const std::vector<const ets_FloatVec*>& rowsA, const ets_FloatVec& inA, ets_FloatVec& outA);

#endif  // KERNEL_COMMON_SRC_OPERATOR_PRJVECMAP_H_
