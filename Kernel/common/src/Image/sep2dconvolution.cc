#include "Kernel/common/src/Image/sep2dconvolution.h"

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace {

bool oddSize(const ets_FloatVec& kernelA) { return (kernelA.size() & 1) == 1; }

void checkKernel(const ets_FloatVec& kernelA, const char* sigA) {
  if (!oddSize(kernelA)) throw ert_Error("%s: illegal kernel size %i", sigA, kernelA.size());
}

// The sum of an interior pixel: s points at the sample under k[0], taps
// stepA apart. Groups of four, then a pair when n >> 1 is odd, the last tap
// added last.
inline float interiorSum(const float* kA, int32 nA, const float* sA, int64 stepA) {
  float sum = 0.0f;
  int32 groups = nA >> 2;
  for (int32 g = 0; g < groups; ++g) {
    const float* k = kA + 4 * g;
    const float* s = sA + 4 * g * stepA;
    sum += ((k[1] * s[stepA] + k[0] * s[0]) + k[2] * s[2 * stepA]) + k[3] * s[3 * stepA];
  }
  if ((nA >> 1) & 1) {
    int32 i = 4 * groups;
    sum += kA[i] * sA[i * stepA];
    sum += kA[i + 1] * sA[(i + 1) * stepA];
  }
  return kA[nA - 1] * sA[(nA - 1) * stepA] + sum;
}

// The sum of a border pixel over taps [firstA, endA): in tap order, or, when
// groupedA and there are four or more, in four interleaved partial sums
// first and the rest in order.
inline float borderSum(const float* kA, int32 firstA, int32 endA, const float* sA, int64 stepA, bool groupedA) {
  int32 m = endA - firstA;
  int32 i = firstA;
  float sum = 0.0f;
  if (groupedA && m >= 4) {
    float p[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32 groupedEnd = firstA + 4 * (m / 4);
    for (; i < groupedEnd; i += 4) {
      for (int32 j = 0; j < 4; ++j) p[j] += kA[i + j] * sA[(i + j) * stepA];
    }
    sum = (p[0] + p[2]) + (p[1] + p[3]);
  }
  for (; i < endA; ++i) sum += kA[i] * sA[i * stepA];
  return sum;
}

// One pass along lines of lengthA samples: samples stepA apart, line l
// starting at l * lineStepA. s(x) addresses the sample under k[0] for
// output x, which lies h positions before x (possibly outside the line: the
// border sums only touch taps inside).
void convolveLines(const ets_FloatVec& kernelA, const float* srcA, float* dstA, int32 linesA, int64 lineStepA,
                   int32 lengthA, int64 stepA, bool groupedBorderA) {
  const float* k = kernelA.data;
  int32 n = kernelA.size(), h = n >> 1;
  for (int32 l = 0; l < linesA; ++l) {
    const float* in = srcA + l * lineStepA;
    float* out = dstA + l * lineStepA;
    for (int32 x = 0; x < h; ++x) {
      out[x * stepA] = borderSum(k, h - x, n, in - static_cast<int64>(h - x) * stepA, stepA, groupedBorderA);
    }
    for (int32 x = h; x < lengthA - h; ++x) {
      out[x * stepA] = interiorSum(k, n, in + static_cast<int64>(x - h) * stepA, stepA);
    }
    for (int32 x = lengthA - h; x < lengthA; ++x) {
      out[x * stepA] =
          borderSum(k, 0, lengthA + h - x, in + static_cast<int64>(x - h) * stepA, stepA, groupedBorderA);
    }
  }
}

// One pass along the rows (horizontalA) or the columns: the kernel check,
// the size, images shorter than the kernel, the 1-tap scale, then the sums.
void runPass(const ets_FloatVec& kernelA, const eim_FloatImage& srcA, eim_FloatImage& dstA, bool horizontalA,
             const char* sigA) {
  checkKernel(kernelA, sigA);
  if (&srcA == &dstA) {
    // Each output reads its neighbours: work from a copy.
    eim_FloatImage copy(srcA);
    runPass(kernelA, copy, dstA, horizontalA, sigA);
    return;
  }
  int32 w = srcA.width(), h = srcA.height();
  dstA.size(w, h);
  if ((horizontalA ? w : h) < kernelA.size()) {
    dstA.fill(0.0f);
  } else if (kernelA.size() == 1) {
    dstA = static_cast<const eim_Image&>(srcA);
    dstA *= kernelA[0];
  } else if (horizontalA) {
    convolveLines(kernelA, srcA.data, dstA.data, h, w, w, 1, true);
  } else {
    convolveLines(kernelA, srcA.data, dstA.data, w, 1, h, w, false);
  }
}

}  // namespace

eim_Sep2DConvolution& eim_Sep2DConvolution::operator=(const eim_Sep2DConvolution& srcA) {
  if (&srcA == this) return *this;
  xKernelE = srcA.xKernelE;
  yKernelE = srcA.yKernelE;
  return *this;
}

ebs_Object& eim_Sep2DConvolution::operator=(const ebs_Object& objectA) {
  if (!objectA.isA(eim_classIdOf(eim_CID_Sep2DConvolution))) {
    throw ert_Error("ebs_Object& eim_Sep2DConvolution::operator=( const ebs_Object& objectA ) : cannot convert class "
                    "'%s&' into '%s&'",
                    objectA.classId().name, "eim_Sep2DConvolution");
  }
  return operator=(static_cast<const eim_Sep2DConvolution&>(objectA));
}

bool eim_Sep2DConvolution::operator==(const ebs_Object&) const {
  throw ert_NotImplementedError("eim_Sep2DConvolution::operator==( const ebs_Object& objectA ) const\n");
}

const ebs_ClassId& eim_Sep2DConvolution::classId() const { return eim_classIdOf(eim_CID_Sep2DConvolution); }

esm_OutStream& eim_Sep2DConvolution::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), 100, true);
  bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write("x kernel = ");
  xKernelE.write(outA);
  if (text) {
    outA.put('\n');
    outA.write("y kernel = ");
  }
  yKernelE.write(outA);
  if (text) outA.put('\n');
  return outA;
}

esm_InStream& eim_Sep2DConvolution::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), 100, true);
  bool text = inA.ioType() == esm_IO_ASCII;
  ets_FloatVec x, y;
  if (text) inA.expect("x kernel =");
  x.read(inA);
  if (text) inA.expect("y kernel =");
  y.read(inA);
  // Kernels come from outside: a size the passes cannot centre is refused here.
  checkKernel(x, "esm_InStream& eim_Sep2DConvolution::read( esm_InStream& inA ): x kernel");
  checkKernel(y, "esm_InStream& eim_Sep2DConvolution::read( esm_InStream& inA ): y kernel");
  xKernelE = x;
  yKernelE = y;
  return inA;
}

void eim_Sep2DConvolution::free() {
  xKernelE.free();
  yKernelE.free();
  tmpImageE.clear();
}

void eim_Sep2DConvolution::xKernel(const ets_FloatVec& kernelA) {
  if (!oddSize(kernelA)) throw ert_Error("eim_Sep2DConvolution::xKernel( const ets_FloatVec& ): illegal kernel size.\n");
  xKernelE = kernelA;
}

void eim_Sep2DConvolution::yKernel(const ets_FloatVec& kernelA) {
  if (!oddSize(kernelA)) throw ert_Error("eim_Sep2DConvolution::yKernel( const ets_FloatVec& ): illegal kernel size.\n");
  yKernelE = kernelA;
}

void eim_Sep2DConvolution::convolve(const eim_FloatImage& srcA, eim_FloatImage& dstA) {
  const char* sig = "void eim_Sep2DConvolution::convolve( const eim_FloatImage& srcA, eim_FloatImage& dstA )";
  checkKernel(xKernelE, sig);
  checkKernel(yKernelE, sig);
  convolveX(srcA, tmpImageE);
  convolveY(tmpImageE, dstA);
}

void eim_Sep2DConvolution::convolveX(const eim_FloatImage& srcA, eim_FloatImage& dstA) const {
  runPass(xKernelE, srcA, dstA, true,
          "void eim_Sep2DConvolution::convolveX( const eim_FloatImage& srcA, eim_FloatImage& dstA )");
}

void eim_Sep2DConvolution::convolveY(const eim_FloatImage& srcA, eim_FloatImage& dstA) const {
  runPass(yKernelE, srcA, dstA, false,
          "void eim_Sep2DConvolution::convolveY( const eim_FloatImage& srcA, eim_FloatImage& dstA )");
}
