// egc_SpcKernel: one Gabor kernel for convolution in the spatial domain. It
// picks the pyramid level at which the wave vector stays below about pi/2,
// samples the kernel there on an odd square, removes its mean, quantises
// both parts to int16 (the factor turns integer dot products back into
// responses; it comes from the largest magnitude, so no coefficient leaves
// +-32767) and keeps the phase factors that move a level response to the
// full-resolution pixel. Arguments are taken only after the checks: taken
// before a refusal (sigma or k near 0, a width not above 0), a second create
// with the same arguments would find them stored and return as done, with
// the previous build's images and tables. A level at which the image is
// less than a pixel wide gives a sample image of side -1, refused with that
// image's size error. A kernel without a finite factor (more than 2^23
// samples, samples or a quantisation scale past the float range) raises a
// range error, and a k that is not finite never counts as stored. Assignment
// carries images and tables. No stored form. One writer at a time.
#ifndef KERNEL_COMMON_SRC_GABORCUE_SPCKERNEL_H_
#define KERNEL_COMMON_SRC_GABORCUE_SPCKERNEL_H_

#include "Kernel/common/src/Basic/complexarr.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/GaborCue/gaborcuelib.h"
#include "Kernel/common/src/Image/shortimage.h"
#include "Kernel/common/src/Tensor/vec2d.h"

class egc_SpcKernel : public ebs_Object {
 public:
  egc_SpcKernel() {}
  egc_SpcKernel(const egc_SpcKernel& kernelA);
  explicit egc_SpcKernel(const ebs_Object& objectA);
  ~egc_SpcKernel() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  virtual egc_SpcKernel& operator=(const egc_SpcKernel& kernelA);

  // False when the kernel already stood for these arguments (kept as is).
  bool create(const ets_Float2DVec& kA, float sigmaA, float precisionA, int32 imageWidthA, int32 maxLevelA);
  int32 size() const { return realImageE.width(); }

  ets_Float2DVec kE;
  float sigmaE = 0.0f;
  float precisionE = 0.0f;
  int32 imageWidthE = 0;
  int32 levelE = 0;
  int32 maxLevelE = 0;
  float factorE = 0.0f;
  eim_ShortImage realImageE;
  eim_ShortImage imagImageE;
  ebs_ComplexArr xPhaseArrE;
  ebs_ComplexArr yPhaseArrE;
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_SPCKERNEL_H_
