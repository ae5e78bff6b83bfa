// ege_RBFMap2D, the smooth 2-D warp that carries n source points onto n
// destination points: an affine part fitted by least squares plus a
// weighted sum of radial basis functions centred on the source points. It is
// configured by the two clusters, the kernel type, the affine part's type
// and sigma; only these are streamed, compared and copied. The affine part
// and the weights are a cache that init computes (project and alt run it
// when the configuration changed). With fewer than 3 points the map is its
// affine part. A singular kernel matrix gives a warning per coordinate
// whose solve failed and keeps the weights the solve returned; one that is
// not finite gives both warnings and zero weights (the affine part). Errors:
// unequal cluster sizes, a type outside 1..11 with 3 points or more, a
// kernel of more than 1024 points (kRBFMaxKernelPoints: the n x n solve), and
// the affine fit's own. One thread at a time, also for reading (the cache).
#ifndef KERNEL_COMMON_SRC_GEOMETRY_RBFMAP2D_H_
#define KERNEL_COMMON_SRC_GEOMETRY_RBFMAP2D_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/rbftype.h"
#include "Kernel/common/src/Tensor/alttype.h"
#include "Kernel/common/src/Tensor/float2dalt.h"
#include "Kernel/common/src/Tensor/pointmap.h"

class ege_RBFMap2D : public ets_VectorMap2D {
 public:
  ege_RBFMap2D();
  ege_RBFMap2D(const ege_RBFMap2D& mapA);
  explicit ege_RBFMap2D(const ebs_Object& objectA);
  ~ege_RBFMap2D() override {}

  // A radial-basis map of this class; others raise, nothing changes.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  // Class, type, alt type, sigma and both clusters; not the cache.
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  // Replaces the configuration; the map is then uninitialised.
  esm_InStream& read(esm_InStream& inA) override;
  // Empties both clusters and the weights; the rest stays.
  void free() override;
  ets_VectorMap2D& operator=(const ets_VectorMap2D& mapA) override;
  using ets_VectorMap2D::map;
  const ets_VectorMap2D& map(const ets_Float2DVec& inVecA, ets_Float2DVec& outVecA) const override {
    project(inVecA, outVecA);
    return *this;
  }

  ege_RBFMap2D& operator=(const ege_RBFMap2D& mapA);

  void type(ege_RBFType typeA);
  ege_RBFType type() const { return typeE; }
  void altType(ets_AltType altTypeA);
  ets_AltType altType() const { return altTypeE; }
  // Re-initialises only the kinds that use the given sigma (4, 7, 8, 9).
  void sigma(float sigmaA);
  float sigma() const { return sigmaE; }
  // Unless forceA is false and the held cluster equals clusterA.
  void srcCluster(const ege_Cluster2D& clusterA, bool forceA);
  void dstCluster(const ege_Cluster2D& clusterA, bool forceA);
  const ege_Cluster2D& srcCluster() const { return srcClusterE; }
  const ege_Cluster2D& dstCluster() const { return dstClusterE; }
  bool initialized() const { return initializedE; }

  void init() const;
  // inVecA and outVecA may be one vector.
  void project(const ets_Float2DVec& srcA, ets_Float2DVec& dstA) const;
  // dstA gets srcA's count; srcA may be dstA.
  void project(const ege_Cluster2D& srcA, ege_Cluster2D& dstA) const;
  const ets_Float2DAlt& alt() const;
  // The weights of the last init (empty before).
  const ebs_FloatArr& xCoeffs() const { return xCoeffsE; }
  const ebs_FloatArr& yCoeffs() const { return yCoeffsE; }

 private:
  void copyConfiguration(const ege_RBFMap2D& mapA);

  ege_RBFType typeE;
  ets_AltType altTypeE;
  ege_Cluster2D srcClusterE;
  ege_Cluster2D dstClusterE;
  mutable float sigmaE;  // init sets it for the closest-pair kinds
  mutable ebs_FloatArr localScaleArrE;
  mutable ebs_FloatArr xCoeffsE;
  mutable ebs_FloatArr yCoeffsE;
  mutable ets_Float2DAlt altE;
  mutable bool initializedE;
  // Whether init left usable weights: without them only the affine part
  // maps (a basis function of a broken kernel could be NaN).
  mutable bool kernelInUseE;
};

#endif  // KERNEL_COMMON_SRC_GEOMETRY_RBFMAP2D_H_
