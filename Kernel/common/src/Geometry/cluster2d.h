// ege_Cluster2D, the ordered set of 2-D float points (landmarks, graph node
// positions, cue points): a point's index is its identity, and operations on
// two clusters pair the points by index. Points live in the array base,
// resized by its rule (a reallocation keeps no points; growing by add keeps
// them). Every change of the point count goes through the virtual size, add
// or free, so a derived class (the ball cluster) follows each change.
// Outside data is checked: stored counts before anything is allocated,
// indices and the sizes of paired clusters and arrays before anything
// changes (ert_RangeError). Stored as the tag, version 1.00, "size = n" and
// the points. One thread at a time.
#ifndef KERNEL_COMMON_SRC_GEOMETRY_CLUSTER2D_H_
#define KERNEL_COMMON_SRC_GEOMETRY_CLUSTER2D_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/tmplarr.h"
#include "Kernel/common/src/Geometry/object2d.h"
#include "Kernel/common/src/Tensor/alttype.h"
#include "Kernel/common/src/Tensor/float2dalt.h"
#include "Kernel/common/src/Tensor/floatpointarr.h"
#include "Kernel/common/src/Tensor/floatpolygon.h"
#include "Kernel/common/src/Tensor/mat2d.h"

class ege_Cluster3D;
class ege_RBFMap2D;
enum ege_RBFType : int32;

class ege_Cluster2D : public ege_Object2D, public ert_TmplArr<ets_Float2DVec> {
 public:
  typedef ert_TmplArr<ets_Float2DVec> Arr;

  ege_Cluster2D() {}
  ege_Cluster2D(const ege_Cluster2D& clusterA);
  explicit ege_Cluster2D(const ebs_Object& objectA);
  explicit ege_Cluster2D(const ets_Float2DVecArr& arrA);
  // z dropped.
  explicit ege_Cluster2D(const ege_Cluster3D& clusterA);
  // The named file, its form detected (ebs_Object::load).
  explicit ege_Cluster2D(const char* fileNameA);
  ~ege_Cluster2D() override {}

  // A 2-D or 3-D cluster (z dropped); other classes raise, nothing changes.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  // Same class number, same count and every point within 1e-4 relative.
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  // A failed read leaves the points read so far.
  esm_InStream& read(esm_InStream& inA) override;
  void free() override { Arr::free(); }

  ets_Float2DVec center() const override;
  // A green mark of size 2 at every point rounded to the nearest pixel,
  // drawn on a clone of the surface.
  void paint(egr_Graphics& graphicsA, int32 xA, int32 yA) const override;
  using ege_Object2D::paint;
  ege_Object2D& translate(const ets_Float2DVec& offsetA) override;
  ege_Object2D& scale(float factorA, const ets_Float2DVec& centerA) override;
  ege_Object2D& rotate(float angleA, const ets_Float2DVec& centerA) override;
  // object2DA must be a 2-D cluster and may be this one.
  ege_Object2D& rescale(const ege_Object2D& object2DA, const ets_FloatRect& sectionA, float tgtWidthA,
                        float tgtHeightA) override;
  ege_Object2D& invRescale(const ege_Object2D& object2DA, const ets_FloatRect& sectionA, float srcWidthA,
                           float srcHeightA) override;
  ege_Object2D& transform(const ets_VectorMap2D& mapA) override;

  virtual ege_Cluster2D& operator=(const ege_Cluster2D& clusterA);
  int32 size() const { return sizeE; }
  // The array rule; a negative count raises ert_RangeError.
  virtual void size(int32 sizeA);
  // The capacity doubles when full (1 when it was 0), keeping the points.
  virtual ege_Cluster2D& add(const ets_Float2DVec& pointA);
  // Appends clusterA's points; a cluster appending itself appends a copy of
  // what it held before.
  virtual ege_Cluster2D& add(const ege_Cluster2D& clusterA);
  // xCountA x yCountA points, x varying fastest.
  virtual ege_Cluster2D& grid(int32 xCountA, int32 yCountA, float xStartA, float yStartA, float xStepA, float yStepA);
  // From corner to corner of rectA (one count of 1 puts that axis at vecMin).
  virtual ege_Cluster2D& grid(int32 xCountA, int32 yCountA, const ets_FloatRect& rectA);
  virtual ege_Cluster2D& grid(int32 xCountA, int32 yCountA, float xStartA, float yStartA, float stepA);
  virtual ets_Float2DVec& copyPoint(int32 indexA, const ege_Cluster2D& clusterA, int32 indexOfA);

  ege_Cluster2D& operator=(const ets_Float2DVecArr& arrA);
  ege_Cluster2D& operator=(const ege_Cluster3D& clusterA);
  // The points clusterA[indexArrA[i]]; clusterA may be this cluster.
  ege_Cluster2D& select(const ege_Cluster2D& clusterA, const ebs_IntArr& indexArrA);

  float rmsRadius() const;
  // Sums of dx*dx, dx*dy, dy*dy about the centre, not divided by the count.
  ets_Float2DMat scatterMat() const;
  // (0, 0, 0, 0) for an empty cluster.
  ets_FloatRect boundingBox() const;
  // Ascending indices of the points inside the half-open rectangle (or not
  // inside it: NaN coordinates are outside).
  ebs_IntArr& insideIndexArr(const ets_FloatRect& rectA, ebs_IntArr& indexArrA) const;
  ebs_IntArr insideIndexArr(const ets_FloatRect& rectA) const;
  ebs_IntArr& outsideIndexArr(const ets_FloatRect& rectA, ebs_IntArr& indexArrA) const;
  ebs_IntArr outsideIndexArr(const ets_FloatRect& rectA) const;
  // Per point of this cluster; clusterA must hold at least as many points.
  ebs_FloatArr& distance2Arr(const ege_Cluster2D& clusterA, ebs_FloatArr& distArrA) const;
  ebs_FloatArr distance2Arr(const ege_Cluster2D& clusterA) const;
  ets_Float2DVecArr diffArr(const ege_Cluster2D& clusterA) const;
  // The radial-basis map of the given kinds from these points onto dstA's
  // (same count), initialised (rbfmap2d.h).
  ege_RBFMap2D rbfMap(const ege_Cluster2D& dstA, ets_AltType altTypeA, ege_RBFType rbfTypeA) const;
  // Corners by gift wrapping from the lowest point (ege_convexHull).
  ets_FloatPolygon convexHull() const;
  // The transform of the given kind mapping this cluster onto clusterA
  // (same count); see alt2d.cc.
  ets_Float2DAlt alt(const ege_Cluster2D& clusterA, ets_AltType altTypeA) const;
  // The indices k of the pairs (this[k], clusterA[k]) rejected, in the order
  // of rejection: fit RIGID_MIRROR to the pairs left, drop every pair whose
  // squared residual exceeds distA * distA, and fit again until none is
  // dropped. This cluster must hold at least clusterA's count of points
  // (ert_RangeError otherwise).
  ebs_IntArr outlierIndexArr(const ege_Cluster2D& clusterA, float distA) const;

  ege_Cluster2D& translateX(float dxA);
  ege_Cluster2D& translateY(float dyA);
  // The array must hold at least as many vectors as the cluster has points.
  ege_Cluster2D& operator+=(const ets_Float2DVecArr& arrA);
  ege_Cluster2D& operator-=(const ets_Float2DVecArr& arrA);
  ege_Cluster2D& scaleX(float factorA, const ets_Float2DVec& centerA);
  ege_Cluster2D& scaleY(float factorA, const ets_Float2DVec& centerA);

 protected:
  // Room for capacityA points, keeping the points held (no virtual call).
  void reserveKeeping(int32 capacityA);
};

typedef ege_GeometryPtr<ege_Cluster2D, ege_CID_Cluster2D, false> ege_Cluster2DPtr;

#endif  // KERNEL_COMMON_SRC_GEOMETRY_CLUSTER2D_H_
