#include "Kernel/common/src/Image/sep2dconvolution.h"

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace {

bool oddSize(const ets_FloatVec& kernelA) { return (kernelA.size() & 1) == 1; }

void checkKernel(const ets_FloatVec& kernelA, const char* sigA) {
  if (!oddSize(kernelA)) throw ert_Error("%s: illegal kernel size %i", sigA, kernelA.size());
}

// The sum of a horizontal border pixel over taps [firstA, endA): with four
// or more, four interleaved partial sums first, then the rest in tap order.
// sFirstA points at the sample under k[firstA] (never outside the row).
inline float borderSum(const float* kA, int32 firstA, int32 endA, const float* sFirstA) {
  const float* k = kA + firstA;
  int32 m = endA - firstA;
  int32 i = 0;
  float sum = 0.0f;
  if (m >= 4) {
    float p[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32 groupedEnd = 4 * (m / 4);
    for (; i < groupedEnd; i += 4) {
      for (int32 j = 0; j < 4; ++j) p[j] += k[i + j] * sFirstA[i + j];
    }
    sum = (p[0] + p[2]) + (p[1] + p[3]);
  }
  for (; i < m; ++i) sum += k[i] * sFirstA[i];
  return sum;
}

// The interior sums of countA adjacent outputs. Each pixel's sum: groups of
// four taps ((k1 s1 + k0 s0) + k2 s2) + k3 s3 added to a running sum from 0,
// then a pair tap by tap when n >> 1 is odd, the last tap added last. The
// loops run one group (or tap) across all outputs at a time, so they
// vectorise across pixels without changing any pixel's order. sA points at
// the sample under k[0] for the first output; taps lie tapStepA apart.
void interiorRun(const float* kA, int32 nA, const float* __restrict sA, int64 tapStepA, float* __restrict outA,
                 int32 countA) {
  // The running sum starts at +0: the first addition is written as 0 + v
  // (never plain v, which would keep a -0).
  int32 groups = nA >> 2;
  for (int32 g = 0; g < groups; ++g) {
    const float k0 = kA[4 * g], k1 = kA[4 * g + 1], k2 = kA[4 * g + 2], k3 = kA[4 * g + 3];
    const float* __restrict s0 = sA + 4 * g * tapStepA;
    const float* __restrict s1 = s0 + tapStepA;
    const float* __restrict s2 = s1 + tapStepA;
    const float* __restrict s3 = s2 + tapStepA;
    if (g == 0) {
      for (int32 x = 0; x < countA; ++x) outA[x] = 0.0f + (((k1 * s1[x] + k0 * s0[x]) + k2 * s2[x]) + k3 * s3[x]);
    } else {
      for (int32 x = 0; x < countA; ++x) outA[x] += ((k1 * s1[x] + k0 * s0[x]) + k2 * s2[x]) + k3 * s3[x];
    }
  }
  if ((nA >> 1) & 1) {
    int32 i = 4 * groups;
    for (int32 t = i; t < i + 2; ++t) {
      const float k = kA[t];
      const float* __restrict st = sA + t * tapStepA;
      if (t == 0) {
        for (int32 x = 0; x < countA; ++x) outA[x] = 0.0f + k * st[x];
      } else {
        for (int32 x = 0; x < countA; ++x) outA[x] += k * st[x];
      }
    }
  }
  const float kLast = kA[nA - 1];
  const float* __restrict sLast = sA + (nA - 1) * tapStepA;
  for (int32 x = 0; x < countA; ++x) outA[x] = kLast * sLast[x] + outA[x];
}

// Border sums of countA adjacent outputs over taps [firstA, endA), tap by
// tap from 0 in tap order, across the outputs one tap at a time. sFirstA
// points at the sample under k[firstA] for the first output.
void borderRun(const float* kA, int32 firstA, int32 endA, const float* __restrict sFirstA, int64 tapStepA,
               float* __restrict outA, int32 countA) {
  for (int32 x = 0; x < countA; ++x) outA[x] = 0.0f;
  for (int32 t = firstA; t < endA; ++t) {
    const float k = kA[t];
    const float* __restrict st = sFirstA + (t - firstA) * tapStepA;
    for (int32 x = 0; x < countA; ++x) outA[x] += k * st[x];
  }
}

// Along the rows: the few border pixels of each row one by one (grouped
// partial sums), the interior across the row.
void convolveRows(const ets_FloatVec& kernelA, const float* srcA, float* dstA, int32 widthA, int32 heightA) {
  const float* k = kernelA.data;
  int32 n = kernelA.size(), h = n >> 1;
  for (int32 y = 0; y < heightA; ++y) {
    const float* in = srcA + static_cast<int64>(y) * widthA;
    float* out = dstA + static_cast<int64>(y) * widthA;
    for (int32 x = 0; x < h; ++x) out[x] = borderSum(k, h - x, n, in);
    interiorRun(k, n, in, 1, out + h, widthA - 2 * h);
    for (int32 x = widthA - h; x < widthA; ++x) out[x] = borderSum(k, 0, widthA + h - x, in + (x - h));
  }
}

// Along the columns, a whole output row at a time: its taps are whole rows
// of the source, h rows above to h rows below (border rows only those
// inside).
void convolveColumns(const ets_FloatVec& kernelA, const float* srcA, float* dstA, int32 widthA, int32 heightA) {
  const float* k = kernelA.data;
  int32 n = kernelA.size(), h = n >> 1;
  const int64 w = widthA;
  for (int32 y = 0; y < heightA; ++y) {
    float* out = dstA + y * w;
    if (y < h) {
      borderRun(k, h - y, n, srcA, w, out, widthA);
    } else if (y >= heightA - h) {
      borderRun(k, 0, heightA + h - y, srcA + (y - h) * w, w, out, widthA);
    } else {
      interiorRun(k, n, srcA + (y - h) * w, w, out, widthA);
    }
  }
}

// One pass along the rows (horizontalA) or the columns: the kernel check,
// the size, images shorter than the kernel, the 1-tap scale, then the sums.
void runPass(const ets_FloatVec& kernelA, const eim_FloatImage& srcA, eim_FloatImage& dstA, bool horizontalA,
             const char* sigA) {
  checkKernel(kernelA, sigA);
  if (&srcA == &dstA || dstA.holdsPartOf(srcA)) {
    // Each output reads its neighbours: work from a copy (into itself, or
    // from a view borrowing the destination's block, which the sizing may
    // free).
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
    convolveRows(kernelA, srcA.data, dstA.data, w, h);
  } else {
    convolveColumns(kernelA, srcA.data, dstA.data, w, h);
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
  return operator=(ebs_assignableAs<eim_Sep2DConvolution>(objectA, eim_classIdOf(eim_CID_Sep2DConvolution)));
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
