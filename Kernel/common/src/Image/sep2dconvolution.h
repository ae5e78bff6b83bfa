// eim_Sep2DConvolution (class 0x401d): a separable filter of float images,
// a horizontal and a vertical kernel of odd size applied as correlations
// with zero padding: first along the rows into the object's work image, then
// along the columns into the destination. Every pixel's sum keeps one fixed
// order of float additions (the interior unrolled by four taps, the borders
// in tap order), so results are reproducible to the bit. The work image is
// reused by every call, so one object serves one convolve at a time and
// repeated calls of one size allocate nothing.
#ifndef KERNEL_COMMON_SRC_IMAGE_SEP2DCONVOLUTION_H_
#define KERNEL_COMMON_SRC_IMAGE_SEP2DCONVOLUTION_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Tensor/floatvec.h"

class eim_Sep2DConvolution : public ebs_Object {
 public:
  eim_Sep2DConvolution() {}
  explicit eim_Sep2DConvolution(const ebs_Object& objectA) { operator=(objectA); }
  eim_Sep2DConvolution(const eim_Sep2DConvolution& srcA) : ert_RefCounted(), ebs_Object() { operator=(srcA); }
  ~eim_Sep2DConvolution() override {}

  // Copies both kernels; the work image stays.
  eim_Sep2DConvolution& operator=(const eim_Sep2DConvolution& srcA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  // Not provided: always raises ert_NotImplementedError.
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  // Both kernels must have an odd size; otherwise ert_Error and the object
  // keeps its kernels.
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  // Odd sizes only (ert_Error otherwise, the kernel unchanged).
  void xKernel(const ets_FloatVec& kernelA);
  void yKernel(const ets_FloatVec& kernelA);
  const ets_FloatVec& xKernel() const { return xKernelE; }
  const ets_FloatVec& yKernel() const { return yKernelE; }

  // dstA gets srcA's size; srcA and dstA may be the same image. A kernel
  // longer than the image's width (height) gives all zeros. A kernel
  // without an odd size raises ert_Error before any pixel changes.
  void convolve(const eim_FloatImage& srcA, eim_FloatImage& dstA);
  void convolveX(const eim_FloatImage& srcA, eim_FloatImage& dstA) const;
  void convolveY(const eim_FloatImage& srcA, eim_FloatImage& dstA) const;

 private:
  ets_FloatVec xKernelE;
  ets_FloatVec yKernelE;
  eim_FloatImage tmpImageE;
};

#endif  // KERNEL_COMMON_SRC_IMAGE_SEP2DCONVOLUTION_H_
