// vpf_EigenShapeMap: a statistical shape model used as a graph map. map
// aligns the input graph onto the reference graph (least squares, rigid
// with mirroring), warps the reference nodes onto the aligned input with a
// linear radial-basis map fitted on the common nodes (so reference nodes the
// input lacks are placed too), projects that shape onto the leading subDimE
// eigen shapes (all of them for subDimE <= 0 or >= their number), rebuilds it
// and undoes the alignment. The output is the reference graph with these
// x-y positions and z 0. The model must be consistent: every reference node
// carries a group bit and every eigen row holds two values per node (read
// and map refuse other models), and the mean holds two values per node (a
// mean of another size is read as stored; map refuses it). map changes the
// working warp: one thread per object.
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_EIGENSHAPEMAP_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_EIGENSHAPEMAP_H_

#include "Kernel/common/src/Geometry/rbfmap2d.h"
#include "Kernel/common/src/Graph/mapbases.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/floatvec.h"

class vpf_EigenShapeMap : public egp_SpatialMap {
 public:
  vpf_EigenShapeMap() {}
  vpf_EigenShapeMap(const vpf_EigenShapeMap& mapA) : ert_RefCounted(), egp_SpatialMap() { operator=(mapA); }
  explicit vpf_EigenShapeMap(const ebs_Object& objectA) { operator=(objectA); }
  ~vpf_EigenShapeMap() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  using egp_SpatialMap::operator==;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  egp_SpatialMap& operator=(const egp_SpatialMap& mapA) override {
    operator=(static_cast<const ebs_Object&>(mapA));
    return *this;
  }
  using egp_SpatialMap::map;
  // outGraphA is written only at the end: it may be inGraphA.
  void map(const egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA) const override;
  virtual vpf_EigenShapeMap& operator=(const vpf_EigenShapeMap& mapA);

  // Raises "<signatureA>:\n<reason>" unless every reference node has a
  // group bit and every eigen row holds two values per node.
  void checkModel(const char* signatureA) const;

  egp_SpatialGraph refGraphE;
  ets_FloatVec avgE;
  ets_FloatMat eigenMatE;
  int32 subDimE = -1;

 private:
  mutable ege_RBFMap2D rbfMapE;
};

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_EIGENSHAPEMAP_H_
