// ege_RBFMap3D, the smooth 3-D warp that carries n source points onto n
// destination points: an affine part fitted by least squares plus a
// weighted sum of radial basis functions centred on the source points (the
// kernel kinds of the 2-D map). Configured by the two clusters, the kernel
// type, the affine part's type and sigma, which alone are streamed, compared
// and copied. The affine part and weights are computed by init, which the
// assignments and the copy constructor run at once; after a setter or read
// the next map runs it first, so a map never reads weights of another
// configuration. With 3 points or fewer the map is its affine part. A
// singular kernel matrix gives a warning per coordinate whose solve failed
// and keeps the weights returned; one that is not finite gives the three
// warnings and zero weights (the affine part alone). Errors: unequal cluster
// sizes, a type outside 1..11 with 4 points or more, a kernel of more than
// 1024 points (kRBFMaxKernelPoints: the n x n solve), and the affine fit's
// own. One thread at a time, also for reading.
#ifndef KERNEL_COMMON_SRC_GEOMETRY_RBFMAP3D_H_
#define KERNEL_COMMON_SRC_GEOMETRY_RBFMAP3D_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Geometry/cluster3d.h"
#include "Kernel/common/src/Geometry/rbftype.h"
#include "Kernel/common/src/Tensor/alttype.h"
#include "Kernel/common/src/Tensor/float3dalt.h"
#include "Kernel/common/src/Tensor/pointmap.h"

class ege_RBFMap3D : public ets_VectorMap3D {
 public:
  ege_RBFMap3D();
  // The configuration, then init (its errors pass on).
  ege_RBFMap3D(const ege_RBFMap3D& mapA);
  explicit ege_RBFMap3D(const ebs_Object& objectA);
  ~ege_RBFMap3D() override {}

  // A radial-basis map of this class, then init; others raise, nothing
  // changes. An init that raises has already copied the configuration.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  // Class, type, alt type, sigma and both clusters; not the derived fields.
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  // Empties both clusters and the weights: the map is then its affine part.
  void free() override;
  using ets_VectorMap3D::map;
  // inA and outA may be one vector.
  const ets_VectorMap3D& map(const ets_Float3DVec& inA, ets_Float3DVec& outA) const override;
  // dstA gets srcA's count; srcA may be dstA.
  void map(const ege_Cluster3D& srcA, ege_Cluster3D& dstA) const;

  ege_RBFMap3D& operator=(const ege_RBFMap3D& mapA);

  void type(ege_RBFType typeA);
  ege_RBFType type() const { return typeE; }
  void altType(ets_AltType altTypeA);
  ets_AltType altType() const { return altTypeE; }
  void sigma(float sigmaA);
  float sigma() const { return sigmaE; }
  void srcCluster(const ege_Cluster3D& clusterA);
  void dstCluster(const ege_Cluster3D& clusterA);
  const ege_Cluster3D& srcCluster() const { return srcClusterE; }
  const ege_Cluster3D& dstCluster() const { return dstClusterE; }

  void init() const;
  const ets_Float3DAlt& alt() const { return altE; }
  const ebs_FloatArr& xCoeffs() const { return xCoeffsE; }
  const ebs_FloatArr& yCoeffs() const { return yCoeffsE; }
  const ebs_FloatArr& zCoeffs() const { return zCoeffsE; }

 private:
  void copyConfiguration(const ege_RBFMap3D& mapA);

  ege_RBFType typeE;
  ets_AltType altTypeE;
  ege_Cluster3D srcClusterE;
  ege_Cluster3D dstClusterE;
  mutable float sigmaE;  // init sets it for the closest-pair kinds
  mutable ebs_FloatArr localScaleArrE;
  mutable ebs_FloatArr xCoeffsE;
  mutable ebs_FloatArr yCoeffsE;
  mutable ebs_FloatArr zCoeffsE;
  mutable ets_Float3DAlt altE;
  // The configuration changed since the last init that completed.
  mutable bool staleE;
  // Whether that init left usable weights.
  mutable bool kernelInUseE;
};

#endif  // KERNEL_COMMON_SRC_GEOMETRY_RBFMAP3D_H_
