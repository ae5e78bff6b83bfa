// vtp_Mesh: the triangle mesh of a face model. n nodes (positions, ids,
// mirror partners or -1) and triangles of three node indices in winding
// order; the normal of (p1, p2, p3) is (p2 - p1) x (p3 - p2) and the triangle
// is front-facing when its z is positive. principalAlt accumulates every
// affine transform applied since the mesh was defined. Points given as
// ets_Float2DVec are compared with the x-y projection.
// read refuses node arrays of unequal length and triangle or mirror indices
// outside the node range, so every operation may index with them; the
// editing operations (virtual, so that a model keeps its per-node data in
// step) and the triangle queries check the indices they are given. Any two
// meshes compare equal (classes only).
#ifndef KERNEL_COMMON_SRC_TOPOLOGY_MESH_H_
#define KERNEL_COMMON_SRC_TOPOLOGY_MESH_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Geometry/cluster3d.h"
#include "Kernel/common/src/Geometry/rbfmap3d.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Tensor/float3dalt.h"
#include "Kernel/common/src/Tensor/floatpointarr.h"
#include "Kernel/common/src/Tensor/intvecarr.h"
#include "Kernel/common/src/Tensor/rect.h"

class vtp_Mesh : public ebs_Object {
 public:
  vtp_Mesh() { principalAlt.setIdentity(); }
  vtp_Mesh(const vtp_Mesh& meshA) : ert_RefCounted(), ebs_Object() {
    principalAlt.setIdentity();
    operator=(meshA);
  }
  explicit vtp_Mesh(const ebs_Object& objectA) {
    principalAlt.setIdentity();
    operator=(objectA);
  }
  ~vtp_Mesh() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  // Empties the node and triangle arrays; principalAlt stays.
  void free() override;
  virtual vtp_Mesh& operator=(const vtp_Mesh& meshA);
  // Editing (the model follows through its overrides).
  virtual void splitEdge(const ets_Int2DVec& edgeA, const ets_Float3DVec& posA, int32 idA);
  virtual void splitTriangle(int32 triangleA, const ets_Float3DVec& posA, int32 idA);
  virtual bool addTriangle(const ets_Float2DVec& point1A, const ets_Float2DVec& point2A, int32 idA);
  virtual bool removeNode(int32 indexA);

  int32 nodes() const { return posArr.size(); }
  int32 triangles() const { return triagArr.size(); }

  // Queries.
  float distance(int32 id1A, int32 id2A) const;
  ets_Float3DVec centerOfGravity() const;
  float rmsRadius() const;
  ets_FloatRect boundingRect() const;
  ets_Int2DVec longestEdge() const;
  void cluster(ege_Cluster3D& clusterA) const;
  egp_SpatialGraph graph(bool allNodesA) const;
  // Makes the two nodes partners; -1 on one side unlinks the other side.
  void setSymmetry(int32 index1A, int32 index2A);
  static bool commonSurface(const ets_Int3DVec& t1A, const ets_Int3DVec& t2A);
  static int32 getIndex(const ets_Int2DVecArr& edgeArrA, const ets_Int2DVec& edgeA);
  // Sorts [index1A, index2A) ascending by (x, y).
  static void sortEdges(ets_Int2DVecArr& edgeArrA, int32 index1A, int32 index2A);

  // Transforms; the affine ones compose into principalAlt.
  void translate(const ets_Float3DVec& vecA);
  void scale(float factorA, const ets_Float3DVec* centerA);
  void transform(const ets_Float3DMat& matA, const ets_Float3DVec* centerA);
  void transform(const ets_Float3DAlt& altA);
  void transform(const ege_RBFMap3D& mapA);
  void map(const ets_VectorMap3D& mapA, const ets_Float3DVec* centerA);
  void alignToPrincipal();
  void resetPrincipalAlt() { principalAlt.setIdentity(); }
  ege_RBFMap3D morph(const egp_SpatialGraph& graphA);
  ets_Float3DVec normalsCenter() const;

  // Locating and editing helpers.
  int32 triangleAt(const ets_Float2DVec& pointA) const;
  int32 nearestTriangle(const ets_Float2DVec& pointA) const;
  int32 nearestNode(const ets_Float2DVec& pointA) const;
  bool isBorderEdge(const ets_Int2DVec& edgeA) const;
  ets_Float3DVec edgeCenter(const ets_Int2DVec& edgeA) const;
  bool refine(const ets_Float2DVec& pointA);

  // Triangle queries.
  bool symTriangle(int32 triangleA, ets_Int3DVec& symTriangleA) const;
  int32 triangleIndex(const ets_Int2DVec& edgeA, bool forwardA) const;
  void boundingBox(ets_Float3DVec& minA, ets_Float3DVec& maxA) const;

  ets_Float3DVecArr posArr;
  ebs_IntArr idArr;
  ebs_IntArr symMap;
  ets_Int3DVecArr triagArr;
  ets_Float3DAlt principalAlt;

 protected:
  // Appends a node (mirror -1) or a triangle, growing the capacity by
  // doubling.
  int32 appendNode(const ets_Float3DVec& posA, int32 idA);
  void appendTriangle(const ets_Int3DVec& triangleA);
  bool isFrontFacing(int32 triangleA) const;
};

// Each corner of triangleA equal to oldIndexA becomes newIndexA.
void vtp_replaceIndex(ets_Int3DVec& triangleA, int32 oldIndexA, int32 newIndexA);

#endif  // KERNEL_COMMON_SRC_TOPOLOGY_MESH_H_
