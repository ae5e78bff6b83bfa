// egp_RigidFit, the abstract fit of a 3-D transform carrying a source
// spatial graph's nodes onto a destination graph's, and egp_StdRigidFit, its
// one implementation: nodes paired by id (ids below 0 and nodes without
// group bits left out), a rigid fit in full 3-D, from 3-D onto the x-y plane
// or within the plane, as two stored flags choose. Source-in-plane with a
// 3-D destination is refused. The graphs are only read (their node indices
// may be rebuilt): one thread at a time.
#ifndef KERNEL_COMMON_SRC_GRAPH_RIGIDFIT_H_
#define KERNEL_COMMON_SRC_GRAPH_RIGIDFIT_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Tensor/float3dalt.h"

class egp_RigidFit : public ebs_Object {
 public:
  egp_RigidFit() {}
  egp_RigidFit(const egp_RigidFit&) : ert_RefCounted(), ebs_Object() {}
  ~egp_RigidFit() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  virtual egp_RigidFit& operator=(const egp_RigidFit&) { return *this; }
  virtual ets_Float3DAlt alt(const egp_SpatialGraph& srcA, const egp_SpatialGraph& dstA) const = 0;
};

class egp_StdRigidFit : public egp_RigidFit {
 public:
  egp_StdRigidFit() : limitSrcToXYE(false), limitDstToXYE(false) {}
  egp_StdRigidFit(bool limitSrcToXYA, bool limitDstToXYA) : limitSrcToXYE(limitSrcToXYA), limitDstToXYE(limitDstToXYA) {}
  egp_StdRigidFit(const egp_StdRigidFit& fitA)
      : ert_RefCounted(), egp_RigidFit(), limitSrcToXYE(false), limitDstToXYE(false) {
    operator=(fitA);
  }
  explicit egp_StdRigidFit(const ebs_Object& objectA) : limitSrcToXYE(false), limitDstToXYE(false) {
    operator=(objectA);
  }
  ~egp_StdRigidFit() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  // Version 1.00 with the two flags; a text without a flag's line keeps it.
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  egp_RigidFit& operator=(const egp_RigidFit& fitA) override;
  ets_Float3DAlt alt(const egp_SpatialGraph& srcA, const egp_SpatialGraph& dstA) const override;
  virtual egp_StdRigidFit& operator=(const egp_StdRigidFit& fitA);

  bool limitSrcToXYE;
  bool limitDstToXYE;
};

#endif  // KERNEL_COMMON_SRC_GRAPH_RIGIDFIT_H_
