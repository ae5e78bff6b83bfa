// vfs_Hist2DScalarMap: the scalar map that reads a confidence from a stored
// 8-bit image: u = ((1 - tx) + vx . x) / 2 and v = ((1 - ty) + vy . x) / 2,
// each clamped to [0, 1] (NaN to 0), pick column (W - 1) u and row (H - 1) v
// (rounded to nearest, ties to even), and the pixel there divided by 256 is
// the result. Elements of x beyond vx and vy are ignored; an x shorter than
// either, or an empty image, raises. Stored form: the class line with 1.00,
// then "vx =", "vy =", "tx =", "ty =" and "conf image =", each label padded
// to 13 characters. Reading takes a table of any size (map refuses one over
// 32,768 columns or rows) and keeps the fields read before a stream that
// breaks. Equal to any scalar map. Const in use.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_HIST2DSCALARMAP_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_HIST2DSCALARMAP_H_

#include "Kernel/common/src/FeatureSpace/fs_internal.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/scalarmap.h"

class vfs_Hist2DScalarMap : public ets_ScalarMap {
 public:
  vfs_Hist2DScalarMap() {}
  VFS_COMMON_DECLARATIONS(vfs_Hist2DScalarMap, ets_ScalarMap);
  ~vfs_Hist2DScalarMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  float map(const ets_FloatVec& vecA) const override;
  virtual vfs_Hist2DScalarMap& operator=(const vfs_Hist2DScalarMap& mapA);

  // Directions, offsets and table, taken as given (map refuses a table over
  // 32,768 columns or rows).
  void set(const ets_FloatVec& vxA, const ets_FloatVec& vyA, float txA, float tyA, const eim_ByteImage& confImageA);
  void init() {
    txE = 0.0f;
    tyE = 0.0f;
  }

 private:
  ets_FloatVec vxE;
  ets_FloatVec vyE;
  float txE = 0.0f;
  float tyE = 0.0f;
  eim_ByteImage confImageE;
};

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_HIST2DSCALARMAP_H_
