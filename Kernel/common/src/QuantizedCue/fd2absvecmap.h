// vqc_Fd2AbsVecMap reads its input as an image (width -1: square), fades it
// towards its mean outside a central disc, and returns, for the rows above
// the centre row of the centred amplitude spectrum, radius times amplitude
// of every frequency whose radius lies in [f min, f max) * cx / pi, scaled
// to unit length (a result of zeros, or an empty one, stays as it is). A
// width of 0 or below -1, or an input that is not width x height values,
// raises before the image is loaded; the transform refuses images that are
// not square or whose side is no power of two of at least 8. The output is
// written only on success.
//
// The operator library's band map does the same up to the band; here the
// band limits use 1/pi as 0.318309886184 and the squares are summed by
// ebs_dot, which can differ from it in the last bits. Work images, the
// result and the transform tables are kept in the object and neither
// stored nor copied: one map call at a time per object. Stored form 1.00.
#ifndef KERNEL_COMMON_SRC_QUANTIZEDCUE_FD2ABSVECMAP_H_
#define KERNEL_COMMON_SRC_QUANTIZEDCUE_FD2ABSVECMAP_H_

#include "Kernel/common/src/Operator/fd2absvecmap.h"
#include "Kernel/common/src/QuantizedCue/vqc_internal.h"
#include "Kernel/common/src/Tensor/vectormap.h"

class vqc_Fd2AbsVecMap : public ets_VectorMap {
 public:
  vqc_Fd2AbsVecMap() {}
  VQC_COMMON_DECLARATIONS(vqc_Fd2AbsVecMap, ets_VectorMap);
  ~vqc_Fd2AbsVecMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vqc_Fd2AbsVecMap& operator=(const vqc_Fd2AbsVecMap& mapA);

  int32 widthE = -1;
  float fMinE = 0.0f;
  float fMaxE = 3.14159274f;

 private:
  mutable vop_Fd2AbsWork workE;
};

#endif  // KERNEL_COMMON_SRC_QUANTIZEDCUE_FD2ABSVECMAP_H_
