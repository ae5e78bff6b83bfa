// ege_Cluster3D, the ordered set of 3-D float points (spatial graph nodes,
// face model vertices): built like the 2-D cluster, whose points it takes
// and gives (z = 0 in, z dropped out). Points live in the array base, resized
// by its rule; every change of the point count goes through the virtual
// size, add or free. Stored counts are checked before allocation, indices
// and the sizes of paired arrays before anything changes (ert_RangeError).
// Stored as the tag, the 3-D object's version line, the cluster's version
// line, "size = n" and the points. One thread at a time.
#ifndef KERNEL_COMMON_SRC_GEOMETRY_CLUSTER3D_H_
#define KERNEL_COMMON_SRC_GEOMETRY_CLUSTER3D_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/tmplarr.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/object2d.h"
#include "Kernel/common/src/Tensor/float3dalt.h"
#include "Kernel/common/src/Tensor/floatpointarr.h"
#include "Kernel/common/src/Tensor/mat3d.h"

class ege_Cluster3D : public ege_Object3D, public ert_TmplArr<ets_Float3DVec> {
 public:
  typedef ert_TmplArr<ets_Float3DVec> Arr;

  ege_Cluster3D() {}
  ege_Cluster3D(const ege_Cluster3D& clusterA);
  // z = 0.
  explicit ege_Cluster3D(const ege_Cluster2D& clusterA);
  explicit ege_Cluster3D(const ebs_Object& objectA);
  ~ege_Cluster3D() override {}

  // A 3-D cluster, or a 2-D one (z = 0); other classes raise, nothing changes.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override { Arr::free(); }

  ets_Float3DVec center() const override;
  // A green mark of size 2 at every point's x and y rounded to the nearest
  // pixel, drawn on a clone of the surface.
  void paint(egr_Graphics& graphicsA, int32 xA, int32 yA) const override;
  using ege_Object3D::paint;
  ege_Object3D& translate(const ets_Float3DVec& offsetA) override;
  ege_Object3D& scale(float factorA, const ets_Float3DVec& centerA) override;
  ege_Object3D& transform(const ets_VectorMap3D& mapA) override;

  virtual ege_Cluster3D& operator=(const ege_Cluster3D& clusterA);
  int32 size() const { return sizeE; }
  virtual void size(int32 sizeA);
  virtual ege_Cluster3D& add(const ets_Float3DVec& pointA);
  virtual ege_Cluster3D& add(const ege_Cluster3D& clusterA);
  virtual ege_Cluster3D& grid(int32 xCountA, int32 yCountA, int32 zCountA, float xStartA, float yStartA,
                              float zStartA, float xStepA, float yStepA, float zStepA);
  virtual ege_Cluster3D& grid(int32 xCountA, int32 yCountA, int32 zCountA, float xStartA, float yStartA,
                              float zStartA, float stepA);
  virtual ets_Float3DVec& copyPoint(int32 indexA, const ege_Cluster3D& clusterA, int32 indexOfA);

  ege_Cluster3D& operator=(const ege_Cluster2D& cluster2DA);
  ege_Cluster3D& select(const ege_Cluster3D& clusterA, const ebs_IntArr& indexArrA);
  // x and y from the 2-D cluster's points (same count), z kept.
  ege_Cluster3D& xy(const ege_Cluster2D& cluster2DA);
  // Circles of latitude about the y axis from the north pole down, spacingA
  // apart along each circle; a latitude step that cannot advance or a
  // spacing of 0 raises ert_RangeError before any point changes (a negative
  // spacing gives the circles the counts it makes, none where negative; a
  // step that is not a number ends the walk after the first circle).
  ege_Cluster3D& sphere(float radiusA, float spacingA, float latitudeSpacingA);

  float rmsRadius() const;
  ets_Float3DMat scatterMat() const;
  // The x-y extent truncated to integers (the largest coordinates may lose
  // their fraction); empty: the inverted box of the int32 extremes.
  ets_FloatRect boundingBox() const;
  ebs_IntArr& aboveZ(float zA, ebs_IntArr& indexArrA) const;
  ebs_IntArr aboveZ(float zA) const;
  ebs_FloatArr& distance2Arr(const ege_Cluster3D& clusterA, ebs_FloatArr& distArrA) const;
  ebs_FloatArr distance2Arr(const ege_Cluster3D& clusterA) const;
  ets_Float3DVecArr diffArr(const ege_Cluster3D& clusterA) const;
  // The transform of the given kind mapping this cluster onto clusterA
  // (same count); see alt3d.cc.
  ets_Float3DAlt alt(const ege_Cluster3D& clusterA, ets_AltType altTypeA) const;

  ege_Cluster3D& translateX(float offsetA);
  ege_Cluster3D& translateY(float offsetA);
  ege_Cluster3D& translateZ(float offsetA);
  ege_Cluster3D& translateXY(const ets_Float2DVecArr& offsetArrA);
  ege_Cluster3D& operator+=(const ets_Float3DVecArr& vecArrA);
  ege_Cluster3D& operator-=(const ets_Float3DVecArr& vecArrA);
  ege_Cluster3D& xScale(float factorA, float centerA);
  ege_Cluster3D& yScale(float factorA, float centerA);
  ege_Cluster3D& zScale(float factorA, float centerA);
  ege_Cluster3D& rotateX(float angleA, const ets_Float3DVec& centerA);
  ege_Cluster3D& rotateY(float angleA, const ets_Float3DVec& centerA);
  ege_Cluster3D& rotateZ(float angleA, const ets_Float3DVec& centerA);
};

typedef ege_GeometryPtr<ege_Cluster3D, ege_CID_Cluster3D, false> ege_Cluster3DPtr;

#endif  // KERNEL_COMMON_SRC_GEOMETRY_CLUSTER3D_H_
