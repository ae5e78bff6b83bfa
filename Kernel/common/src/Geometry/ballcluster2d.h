// ege_BallCluster2D, a 2-D point cluster whose points carry a radius each (a
// set of discs). Radius i belongs to point i; every operation that changes
// the point count or copies points keeps the radius array in step (reading
// alone takes the stored radius count as it stands), the scaling operations
// scale the radii with the points, and moving operations leave them. Radii
// that no operation gives a value (grown by sizing, or left behind by a
// reallocation) are 0; assigning a plain cluster gives radii 0. A point
// without a radius (a stored cluster may hold fewer radii than points) is
// read as a ball of radius 0. Point indices are checked (ert_RangeError).
// Stored as the cluster,
// the class's version 1.00 and the radius array. One thread at a time.
#ifndef KERNEL_COMMON_SRC_GEOMETRY_BALLCLUSTER2D_H_
#define KERNEL_COMMON_SRC_GEOMETRY_BALLCLUSTER2D_H_

#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/geometryptr.h"
#include "Kernel/common/src/Tensor/floatvec.h"

class ege_BallCluster2D : public ege_Cluster2D {
 public:
  ege_BallCluster2D() {}
  ege_BallCluster2D(const ege_BallCluster2D& clusterA);
  // A ball cluster is copied whole; a plain cluster's points get radius 0.
  explicit ege_BallCluster2D(const ege_Cluster2D& clusterA);
  // The named file, its form detected (ebs_Object::load).
  explicit ege_BallCluster2D(const char* fileNameA);
  ~ege_BallCluster2D() override {}

  // Ball clusters whole, plain clusters with radius 0; others raise.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  // One green circle per ball, on a clone of the surface.
  void paint(egr_Graphics& graphicsA, int32 xA, int32 yA) const override;
  using ege_Cluster2D::paint;
  ege_Object2D& scale(float factorA, const ets_Float2DVec& centerA) override;
  ege_Object2D& rescale(const ege_Object2D& object2DA, const ets_FloatRect& sectionA, float tgtWidthA,
                        float tgtHeightA) override;
  ege_Object2D& invRescale(const ege_Object2D& object2DA, const ets_FloatRect& sectionA, float srcWidthA,
                           float srcHeightA) override;
  // Radii scale by the square root of the magnitude of an affine map's or
  // a matrix's determinant; other maps leave them.
  ege_Object2D& transform(const ets_VectorMap2D& mapA) override;

  ege_Cluster2D& operator=(const ege_Cluster2D& clusterA) override;
  ege_BallCluster2D& operator=(const ege_BallCluster2D& clusterA);
  using ege_Cluster2D::size;
  void size(int32 sizeA) override;
  // Radius 0.
  ege_Cluster2D& add(const ets_Float2DVec& pointA) override;
  // A ball cluster's radii come along, a plain cluster's points get 0.
  ege_Cluster2D& add(const ege_Cluster2D& clusterA) override;
  ege_BallCluster2D& add(const ets_Float2DVec& pointA, float radiusA);
  // From a ball cluster the radius comes along; from a plain one the
  // radius stays.
  ets_Float2DVec& copyPoint(int32 indexA, const ege_Cluster2D& clusterA, int32 indexOfA) override;
  // The name ball-cluster callers use for the same operation.
  ets_Float2DVec& setPoint(int32 indexA, const ege_Cluster2D& clusterA, int32 srcIndexA) {
    return copyPoint(indexA, clusterA, srcIndexA);
  }

  // About the cluster's centre.
  virtual ege_BallCluster2D& scale(float factorA);
  // The square around ball indexA. An index outside the points raises
  // ert_RangeError: it would read beyond the point block.
  ets_FloatRect ballBox(int32 indexA) const;
  // Radius indexA, 0 where the stored radii end; a negative index raises
  // ert_RangeError.
  float radiusOf(int32 indexA) const;

  ets_FloatVec radiusArrE;

 private:
  void multiplyRadii(float factorA);
};

typedef ege_GeometryPtr<ege_BallCluster2D, ege_CID_BallCluster2D, false, true> ege_BallCluster2DPtr;

#endif  // KERNEL_COMMON_SRC_GEOMETRY_BALLCLUSTER2D_H_
