// vop_Fd2AbsVecMap: reads its input as a square gray image (row by row),
// fades it towards its mean outside a central disc, and returns, for the
// frequencies of the upper half plane whose radius lies in [f min, f max)
// (radians per pixel), the spectrum's magnitude times the radius, scaled to
// unit length (an all-zero result stays zero). A width of 0 or below other
// than -1, or an input that is not width x height values, raises before the
// image is loaded; the transform raises for sides that are not a power of
// two of at least 8 or images that are not square. The output is written
// only on success. Work images, result and transform tables are kept in the
// object between calls: one map call at a time per object.
#ifndef KERNEL_COMMON_SRC_OPERATOR_FD2ABSVECMAP_H_
#define KERNEL_COMMON_SRC_OPERATOR_FD2ABSVECMAP_H_

#include "Kernel/common/src/GaborCue/fft2d.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Operator/opcommon.h"
#include "Kernel/common/src/Tensor/vectormap.h"

class vop_Fd2AbsVecMap : public ets_VectorMap {
 public:
  vop_Fd2AbsVecMap() {}
  VOP_COMMON_DECLARATIONS(vop_Fd2AbsVecMap, ets_VectorMap);
  ~vop_Fd2AbsVecMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vop_Fd2AbsVecMap& operator=(const vop_Fd2AbsVecMap& mapA);

  int32 width() const { return widthE; }
  float fMin() const { return fMinE; }
  float fMax() const { return fMaxE; }

 private:
  int32 widthE = -1;
  float fMinE = 0.0f;
  float fMaxE = 3.14159274f;
  // Working storage, neither stored nor copied.
  mutable egc_FFT2D fftE;
  mutable eim_FloatImage imageE;
  mutable eim_FloatImage spectrumE;
  mutable ets_FloatVec resultE;
};

#endif  // KERNEL_COMMON_SRC_OPERATOR_FD2ABSVECMAP_H_
