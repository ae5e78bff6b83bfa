// egc_FrqTrafo: the responses of a whole Gabor family on a square image of
// power-of-two side W through the frequency domain: one W x W forward FFT,
// then per kernel the product of its block of the spectrum with the kernel
// and a p x p inverse FFT, which gives the response sampled every W/p pixels
// and demodulated by the kernel's k offset. kernelArrE is read by the jet
// transforms (count and k offsets). FFT objects missing for a size (after
// free or a copy) are built on demand; a kernel index outside the family and
// a spectrum of another size raise ert_Error. No stored form (read and write
// raise after the class tag). Working storage is changed by the const
// operations: one thread at a time.
#ifndef KERNEL_COMMON_SRC_GABORCUE_FRQTRAFO_H_
#define KERNEL_COMMON_SRC_GABORCUE_FRQTRAFO_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/GaborCue/fft2d.h"
#include "Kernel/common/src/GaborCue/frqkernel.h"
#include "Kernel/common/src/GaborCue/gaborparam.h"
#include "Kernel/common/src/Image/compleximage.h"

class egc_FrqTrafo : public ebs_Object {
 public:
  egc_FrqTrafo() {}
  egc_FrqTrafo(const egc_FrqTrafo& trafoA);
  explicit egc_FrqTrafo(const ebs_Object& objectA);
  ~egc_FrqTrafo() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  virtual egc_FrqTrafo& operator=(const egc_FrqTrafo& trafoA);

  void init(const egc_GaborParam& gaborParamA, int32 imageWidthA);
  void init() { imageWidthE = 0; }
  // Whether the kernels are those init made for imageWidthA and a family of
  // gaborParamA's kernel count. The transforms that keep them while the width
  // stays ask this too: parameters set directly after a transform (the flag
  // left set) kept the old family's kernels, and the pyramids wrote
  // responses past their kernel images for a family of fewer kernels, the
  // homogeneous transforms refused one of more; a family of the same count
  // but other wave vectors, sigmas or precisions kept the old responses
  // under the new parameters, so each kernel's own values are compared too.
  bool isSetUpFor(int32 imageWidthA, const egc_GaborParam& gaborParamA) const;
  void createFrqImage(const eim_Image& inImageA, eim_ComplexImage& frqImageA) const;
  void createResponseImage(int32 indexA, const eim_ComplexImage& frqImageA, eim_Image& outImageA) const;
  // The same response under the name the homogeneous transforms use.
  void kernelTrafo(int32 kernelA, const eim_ComplexImage& frqImageA, eim_Image& outImageA) const {
    createResponseImage(kernelA, frqImageA, outImageA);
  }

  int32 imageWidthE = 0;
  ert_TmplArr<egc_FrqKernel> kernelArrE;

 private:
  const egc_FFT2D& fftFor(int32 exponentA) const;

  mutable ert_TmplArr<egc_FFT2D> fftArrE;
  mutable eim_ComplexImage productImageE;
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_FRQTRAFO_H_
