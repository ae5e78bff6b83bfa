// vtp_Topology: the pairwise-Gaussian 3-D shape of the landmark nodes of a
// face. n nodes (ids and mean positions m, 3n floats) and one symmetric 3x3
// precision per unordered pair (i > j, pair k = i(i-1)/2 + j, six floats
// xx, xy, xz, yy, yz, zz at 6k) of the vector from node j to node i. The
// shape error of a parameter vector p (3n floats laid out as m) is
// (p - m)^T M (p - m) with M the block Laplacian of precisionMat. read
// refuses stored arrays whose sizes do not fit the ids (pos vec 3n, prec vec
// 3n(n-1)), so every pair walk stays inside them; scale refuses coincident
// reference nodes. Any two topologies compare equal (classes only).
#ifndef KERNEL_COMMON_SRC_TOPOLOGY_TOPOLOGY_H_
#define KERNEL_COMMON_SRC_TOPOLOGY_TOPOLOGY_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/DetectionFramework/refdistance.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/mat3d.h"

class vtp_Topology : public ebs_Object {
 public:
  vtp_Topology() {}
  vtp_Topology(const vtp_Topology& topologyA) : ert_RefCounted(), ebs_Object() { operator=(topologyA); }
  explicit vtp_Topology(const ebs_Object& objectA) { operator=(objectA); }
  ~vtp_Topology() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  virtual vtp_Topology& operator=(const vtp_Topology& topologyA);

  int32 nodes() const { return idArrE.size(); }

  // Pair terms in float summed in double; pA must hold 3n values.
  float error(const ets_FloatVec& pA) const;
  // 3n x 3n block Laplacian of the pair precisions.
  void precisionMat(ets_FloatMat& matA) const;
  // n x n Laplacian of the weights trace(P) x 0.33333334.
  void isotropicMat(ets_FloatMat& matA) const;
  // M m (3n values).
  void precisionVec(ets_FloatVec& vecA) const;
  // (L (x) I3) m, interleaved (3n values).
  void isotropicVec(ets_FloatVec& vecA) const;
  // L m per axis (n values each).
  void isotropicVec(ets_FloatVec& xA, ets_FloatVec& yA, ets_FloatVec& zA) const;
  // m_k := A m_k, P := B^T P B with B = A^-1 (zero for a singular A).
  void transform(const ets_Float3DMat& matA);
  // The mean shape scaled so that the reference nodes stand value apart.
  void scale(const vde_RefDistance& refDistanceA);
  // Sum of ln det P over the pairs with det P > 0.
  float logDet() const;
  // One node per topology node (id, mean position or pA's), no edges.
  egp_SpatialGraph graph() const;
  egp_SpatialGraph graph(const ets_FloatVec& pA) const;
  // The restriction of topologyA to those of its ids in idArrA, in
  // topologyA's order.
  void subset(const vtp_Topology& topologyA, const ebs_IntArr& idArrA);

  ebs_IntArr idArrE;
  ets_FloatVec posVecE;
  ets_FloatVec precVecE;

 private:
  egp_SpatialGraph graphOf(const float* posA) const;
};

#endif  // KERNEL_COMMON_SRC_TOPOLOGY_TOPOLOGY_H_
