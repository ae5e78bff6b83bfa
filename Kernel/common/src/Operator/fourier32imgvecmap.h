// vop_Fourier32ImgVecMap: the windowed Fourier band-magnitude vector of a
// 32x32 byte image in 16-bit fixed point (window in 1/16384, pixels in
// 1/256, twiddles in 1/32768, each transform stage halving), the same kind
// of vector as vop_Fd2AbsVecMap's for a 32x32 image, within about one per
// cent. The window, the band's positions and weights and the rows the second
// pass needs are prepared once per parameter set (again after read or
// assignment). Other image classes or sizes raise before anything changes.
// The work array lives in the object: one map call at a time per object.
#ifndef KERNEL_COMMON_SRC_OPERATOR_FOURIER32IMGVECMAP_H_
#define KERNEL_COMMON_SRC_OPERATOR_FOURIER32IMGVECMAP_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/Image/imagevecmap.h"
#include "Kernel/common/src/Image/shortimage.h"
#include "Kernel/common/src/Operator/opcommon.h"

class vop_Fourier32ImgVecMap : public eim_ImageVecMap {
 public:
  vop_Fourier32ImgVecMap() {}
  VOP_COMMON_DECLARATIONS(vop_Fourier32ImgVecMap, eim_ImageVecMap);
  ~vop_Fourier32ImgVecMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  void map(const eim_Image& imageA, ets_FloatVec& vecA) const override;
  ets_FloatVec map(const eim_Image& imageA) const override { return eim_ImageVecMap::map(imageA); }
  virtual vop_Fourier32ImgVecMap& operator=(const vop_Fourier32ImgVecMap& mapA);

  float fMin() const { return fMinE; }
  float fMax() const { return fMaxE; }
  bool normalize() const { return normalizeE; }
  // The rows of the transposed work array the second pass covers (first >
  // last for an empty band), once prepared.
  int32 firstRow() const { return firstRowE; }
  int32 lastRow() const { return lastRowE; }

  // The in-place 32-point transform of 32 interleaved complex int16 values:
  // forward, scaled by 1/32, frequency k - 16 at position k.
  static void trafo32(int16* valuesA);

 private:
  void prepare() const;

  float fMinE = 0.0f;
  float fMaxE = 0.0f;
  bool normalizeE = true;
  // Prepared state, neither stored nor copied.
  mutable bool preparedE = false;
  mutable eim_ShortImage windowE;
  mutable ebs_ShortArr posArrE;
  mutable ebs_IntArr weightArrE;
  mutable int32 firstRowE = 32;
  mutable int32 lastRowE = 0;
  mutable eim_ShortImage workE;
};

#endif  // KERNEL_COMMON_SRC_OPERATOR_FOURIER32IMGVECMAP_H_
