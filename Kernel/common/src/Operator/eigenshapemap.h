// vop_EigenShapeMap: pulls a landmark graph onto a principal-component
// shape model. The input is aligned (rigid with mirror) to the reference
// graph, carried to every reference node by a linear radial-basis warp,
// projected onto the leading eigen shapes (sub dim of them; 0 or less keeps
// all), rebuilt, and moved back into the input's frame; the output is the
// reference graph with those positions (z = 0). A model whose reference
// nodes have flag word 0, whose average is neither empty nor 2n long, or
// whose eigen rows are not 2n long is refused when read and by map; so is,
// by map, a rebuilt shape that no float holds. map refits the warp inside
// the object: one map call at a time per object.
#ifndef KERNEL_COMMON_SRC_OPERATOR_EIGENSHAPEMAP_H_
#define KERNEL_COMMON_SRC_OPERATOR_EIGENSHAPEMAP_H_

#include "Kernel/common/src/Geometry/rbfmap2d.h"
#include "Kernel/common/src/Graph/mapbases.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Operator/opcommon.h"
#include "Kernel/common/src/Tensor/floatmat.h"

class vop_EigenShapeMap : public egp_SpatialMap {
 public:
  vop_EigenShapeMap() {}
  VOP_COMMON_DECLARATIONS(vop_EigenShapeMap, egp_SpatialMap);
  ~vop_EigenShapeMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using egp_SpatialMap::map;
  // inGraphA and outGraphA may be one graph; outGraphA is written last.
  void map(const egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA) const override;
  virtual vop_EigenShapeMap& operator=(const vop_EigenShapeMap& mapA);

  const egp_SpatialGraph& refGraph() const { return refGraphE; }
  int32 subDim() const { return subDimE; }

 private:
  egp_SpatialGraph refGraphE;
  ets_FloatVec avgE;
  ets_FloatMat eigenMatE;
  int32 subDimE = -1;
  mutable ege_RBFMap2D warpE;  // working storage, refitted by every map
};

#endif  // KERNEL_COMMON_SRC_OPERATOR_EIGENSHAPEMAP_H_
