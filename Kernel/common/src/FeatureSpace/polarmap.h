// vfs_PolarMap: the vector map between Cartesian and hyperspherical
// coordinates, keeping the size. To polar form ("to polar" true) x becomes
// its angles theta_0 .. theta_(n-2) followed by its Euclidean length (the
// last angle covers the full circle: about atan2(x[n-2], x[n-1])); an empty
// or all-zero input comes back unchanged, a single value as its absolute
// value. From polar form the angles and the length become Cartesian
// coordinates again (y[i] = r cos theta_0 .. cos theta_(i-1) sin theta_i);
// an empty input gives an empty vector. Float and double steps as the
// stored results need them. Input and output may be one vector. Stored form:
// the class line with 1.00, then "to polar = " and the flag. Equal to any
// vector map. Const in use.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_POLARMAP_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_POLARMAP_H_

#include "Kernel/common/src/FeatureSpace/fs_internal.h"
#include "Kernel/common/src/Tensor/vectormap.h"

class vfs_PolarMap : public ets_VectorMap {
 public:
  vfs_PolarMap() {}
  explicit vfs_PolarMap(bool toPolarA) : toPolarE(toPolarA) {}
  VFS_COMMON_DECLARATIONS(vfs_PolarMap, ets_VectorMap);
  ~vfs_PolarMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vfs_PolarMap& operator=(const vfs_PolarMap& mapA);

  bool toPolar() const { return toPolarE; }

 private:
  bool toPolarE = true;
};

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_POLARMAP_H_
