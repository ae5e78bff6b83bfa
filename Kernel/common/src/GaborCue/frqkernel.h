// egc_FrqKernel: one Gabor kernel sampled on the grid of a W x W spectrum
// (zero frequency at row W/2, column W/2; the y frequency counts up the
// image, towards lower rows). Only the p x p block around the wave vector
// is kept (p a power of two from W/8 up to W), with its place in the
// spectrum and the frequency at its centre (k offset); the block is shifted,
// never cut, to stay inside the spectrum. create refuses |k|^2 or sigma^2
// near 0, W < 1, non-finite k, sigma or precision and a wave vector whose
// grid index int32 cannot hold (2^31 steps of 2 pi / W or more); any other
// wave vector, far beyond the spectrum too, gives a block shifted inside
// it. read refuses a block that does not fit its width exp and W.
// Equality compares the class only. One writer at a time.
#ifndef KERNEL_COMMON_SRC_GABORCUE_FRQKERNEL_H_
#define KERNEL_COMMON_SRC_GABORCUE_FRQKERNEL_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/GaborCue/gaborcuelib.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Tensor/rect.h"
#include "Kernel/common/src/Tensor/vec2d.h"

class egc_FrqKernel : public ebs_Object {
 public:
  egc_FrqKernel() {}
  egc_FrqKernel(const egc_FrqKernel& kernelA);
  explicit egc_FrqKernel(const ebs_Object& objectA);
  ~egc_FrqKernel() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  virtual egc_FrqKernel& operator=(const egc_FrqKernel& kernelA);

  void create(const ets_Float2DVec& kA, float sigmaA, float precisionA, int32 imageWidthA);
  void init();
  int32 blockWidth() const { return 1 << widthExpE; }

  ets_Float2DVec kE;
  float sigmaE = 0.0f;
  float precisionE = 0.0f;
  int32 imageWidthE = 0;
  eim_FloatImage kernelE;
  ets_Float2DVec kOffsetE;
  int32 widthExpE = 0;
  ets_IntRect sectionE;
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_FRQKERNEL_H_
