// epi_PoseEst: a module that estimates how a reference landmark graph with
// 3-D node positions is turned and scaled onto the carrier's landmark graph
// and stores that scaled rotation as the graph's principal matrix. Every
// triangle of a fixed list over the reference nodes is a minimal hypothesis
// solved in closed form (two candidates mirrored in depth) and rated by the
// root mean square image deviation over the evaluated nodes; either the best
// candidate is taken or all within a threshold are averaged in Euler angles,
// and a least-squares fit over all corresponding nodes stands in when the
// search gives nothing (no pairs at all: the identity stays). The reference
// graph is held inline or named by file; a named one loads only when the
// platform's access test accepts the file found along ORN_PATH. Triangle
// models and the node correspondence are work data, rebuilt when the inputs
// they came from change; a triangle with a corner outside the reference
// graph takes no part. Processes approved carriers only by default. One
// thread at a time.
#ifndef KERNEL_COMMON_SRC_API_POSEEST_H_
#define KERNEL_COMMON_SRC_API_POSEEST_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/bitfield.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectfref.h"
#include "Kernel/common/src/Tensor/floatpointarr.h"
#include "Kernel/common/src/Tensor/intvecarr.h"
#include "Kernel/common/src/Tensor/mat3darr.h"

class egp_SpatialGraph;

class epi_PoseEst : public epi_Module {
 public:
  epi_PoseEst();
  epi_PoseEst(const epi_PoseEst& estA);
  ~epi_PoseEst() override;

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  // A loaded reference graph is kept and its name dropped, so the graph is
  // written inline; a named one is loaded first (raises when inaccessible).
  void collectivate() override;
  // Drops the reference graph, the triangles and every work table.
  void free() override;
  void inProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;
  epi_DataFlowType dataFlowType() const override { return epi_DATA_PROCESS; }

  // The persistent fields, then the module part; work data stays.
  epi_PoseEst& operator=(const epi_PoseEst& estA);
  // The persistent fields; reference graphs agree by name or by content.
  // Any object given as an ebs_Object compares by class only.
  bool operator==(const epi_PoseEst& estA) const;
  using ebs_Object::operator==;
  // Ids, masks, mode and threshold to their defaults; graph and triangles stay.
  void init();

  const ets_Int3DVecArr& triangleArr() const { return triangleArrE; }
  void triangleArr(const ets_Int3DVecArr& arrA);
  const ebs_ObjectFRef& referenceGraph() const { return referenceGraphE; }
  void referenceGraph(const ebs_ObjectFRef& refA);

  // The pose fit, in the order inProcess runs it; public for checking.
  // The rows of matA become the frame of the two edges (x along the first,
  // z along the normal); colinear edges raise.
  static void computeFrontalMatrix(ets_Float3DMat& matA, const ets_Float3DVec& h1A, const ets_Float3DVec& h2A);
  void linearRansacInit() const;
  bool triangleUsable(const ets_Int3DVec& triangleA, const egp_SpatialGraph& graphA) const;
  float nodeDeviation(const egp_SpatialGraph& graphA, const ets_Float3DMat& trafoA, const ets_Float3DVec& refAnchorA,
                      const ets_Float2DVec& imageAnchorA) const;
  void linearRansac(egp_SpatialGraph& graphA) const;
  static void zyxAngles(const ets_Float3DMat& matA, float& gammaA, float& betaA, float& alphaA);
  void averagedPose(ets_Float3DMat& matA) const;
  void fallbackPose(egp_SpatialGraph& graphA) const;
  bool poseFound() const { return poseFoundE; }
  // Brings the correspondence table up to date for the observed graph.
  void updateCorrespondence(const egp_SpatialGraph& graphA) const;
  const ebs_IntArr& correspondence() const { return nodeMapE; }

  epi_DCRID inGraphIdE;
  epi_DCRID outGraphIdE;
  ebs_BitField selectGroupMaskE;
  ebs_BitField evaluationGroupMaskE;
  epi_PoseEstMode poseEstModeE;
  float maxAverageNodeDeviationE;

 private:
  // The stored form into this module as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
  // The reference graph's object, loaded when named and accessible; null
  // when there is none.
  const ebs_Object* resolvedReference() const;
  const egp_SpatialGraph& reference() const;

  ebs_ObjectFRef referenceGraphE;
  ets_Int3DVecArr triangleArrE;

  // Work data: never stored, copied or compared.
  mutable bool initializedE;
  mutable ets_Float3DMatArr frontalMatArrE;
  mutable ets_Float2DVecArr firstEdgeArrE;
  mutable ets_Float2DVecArr secondEdgeArrE;
  mutable ebs_IntArr nodeMapE;
  mutable int32 mappedNodeCountE;  // observed node count the table belongs to
  mutable float scaleSumE, zSumE, ySumE, xSumE, weightSumE;
  mutable bool poseFoundE;
};

#endif  // KERNEL_COMMON_SRC_API_POSEEST_H_
