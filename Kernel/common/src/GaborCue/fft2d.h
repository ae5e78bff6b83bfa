// egc_FFT2D: the 2-D FFT of square complex images whose side n is a power of
// two, at least 8, in single precision (radix 2, decimation in time, the
// first two stages fused). The forward transform is scaled by 1/n^2 and
// centred (zero frequency at row n/2, column n/2); the reverse transform
// reads a centred spectrum and undoes it exactly, unscaled. Tables are built
// once per width and kept; the 1-D and 2-D transforms refuse a width without
// tables (below 8). The image transform adapts the width to its input.
// Working storage is changed by the const transforms, so one object serves
// one thread at a time. Not copyable (copying raises).
#ifndef KERNEL_COMMON_SRC_GABORCUE_FFT2D_H_
#define KERNEL_COMMON_SRC_GABORCUE_FFT2D_H_

#include "Kernel/common/src/Basic/complexarr.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Image/image.h"
#include "Kernel/common/src/Image/imageptr.h"

class egc_FFT2D {
 public:
  egc_FFT2D() {}
  // Both raise ert_NotImplementedError: the tables are working storage.
  egc_FFT2D(const egc_FFT2D& fftA);
  egc_FFT2D& operator=(const egc_FFT2D& fftA);
  virtual ~egc_FFT2D() {}

  void init() { widthE = 0; }
  int32 width() const { return widthE; }
  // Widths 1 to 7 are only recorded; from 8 on they must be powers of two.
  void width(int32 widthA) const;

  // n elements inA[0], inA[strideA], ... into outA[0 .. n-1] (not in place).
  void trafo1d(const ebs_Complex* inA, ebs_Complex* outA, int32 strideA, float scaleA) const;
  void revTrafo1d(const ebs_Complex* inA, ebs_Complex* outA, int32 strideA) const;
  // n x n row-major buffers; inA and outA may be the same buffer.
  void trafo2d(const ebs_Complex* inA, ebs_Complex* outA) const;
  void revTrafo2d(const ebs_Complex* inA, ebs_Complex* outA) const;

  // Byte, float, complex or amplitude-phase images in and out; a complex
  // image may be its own output.
  void imageTrafo(const eim_Image& inImageA, eim_Image& outImageA, bool reverseA) const;
  void imageTrafo(const eim_Image& inImageA, eim_Image& outImageA) const { imageTrafo(inImageA, outImageA, false); }
  void revImageTrafo(const eim_Image& inImageA, eim_Image& outImageA) const { imageTrafo(inImageA, outImageA, true); }
  // An empty output pointer first receives a new complex image.
  void imageTrafo(const eim_ImagePtr& inImagePtrA, eim_ImagePtr& outImagePtrA) const;
  void revImageTrafo(const eim_ImagePtr& inImagePtrA, eim_ImagePtr& outImagePtrA) const;

 private:
  void requireTables(const char* sigA) const;
  void columns(const ebs_Complex* inA, ebs_Complex* outA, float scaleA, bool reverseA) const;

  mutable int32 widthE = 0;
  mutable ebs_ComplexArr twiddleArrE;
  mutable ebs_IntArr bitReversalArrE;
  mutable ebs_ComplexArr passArrE;
  mutable ebs_ComplexArr imageArrE;
  mutable ebs_FloatArr workArrE;  // four columns in vector lanes
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_FFT2D_H_
