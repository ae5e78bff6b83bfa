#include "Kernel/common/src/GaborCue/fft2d.h"

#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/GaborCue/fft2d_internal.h"
#include "Kernel/common/src/Image/compleximage.h"
#include "Kernel/common/src/Image/pixelimage.h"

namespace {

const char kImageSig[] =
    "void egc_FFT2D::imageTrafo( const eim_Image& inImageA, eim_Image& outImageA, bool reverseA ) const";

inline ebs_Complex mul(float wReA, float wImA, const ebs_Complex& zA) {
  return ebs_Complex(wReA * zA.re - wImA * zA.im, wReA * zA.im + wImA * zA.re);
}

// One 1-D transform of n points (tables of width n): bit-reversed load, the
// fused first radix-4 pass, the radix-2 stages, and the last stage, which in
// the forward direction writes the sum into the upper half and so centres
// the spectrum. kReverse reads a centred spectrum and conjugates nothing.
template <bool kReverse>
void transform1d(const ebs_Complex* inA, ebs_Complex* outA, int32 strideA, float scaleA, int32 nA,
                 const ebs_Complex* twA, const int32* revA) {
  int32 half = nA / 2;
  if (kReverse) {
    for (int32 k = 0; k < nA; ++k) outA[revA[k]] = inA[static_cast<int64>((k + half) & (nA - 1)) * strideA];
  } else if (scaleA == 1.0f) {
    for (int32 j = 0; j < nA; ++j) outA[revA[j]] = inA[static_cast<int64>(j) * strideA];
  } else {
    for (int32 j = 0; j < nA; ++j) {
      const ebs_Complex& v = inA[static_cast<int64>(j) * strideA];
      outA[revA[j]] = ebs_Complex(scaleA * v.re, scaleA * v.im);
    }
  }
  for (int32 g = 0; g < nA; g += 4) {
    ebs_Complex* a = outA + g;
    ebs_Complex s01(a[0].re + a[1].re, a[0].im + a[1].im);
    ebs_Complex d01(a[0].re - a[1].re, a[0].im - a[1].im);
    ebs_Complex s23(a[2].re + a[3].re, a[2].im + a[3].im);
    ebs_Complex d23(a[2].re - a[3].re, a[2].im - a[3].im);
    a[0] = ebs_Complex(s01.re + s23.re, s01.im + s23.im);
    a[2] = ebs_Complex(s01.re - s23.re, s01.im - s23.im);
    // -i * d23 = (d23.im, -d23.re); i * d23 = (-d23.im, d23.re)
    if (kReverse) {
      a[1] = ebs_Complex(d01.re - d23.im, d01.im + d23.re);
      a[3] = ebs_Complex(d01.re + d23.im, d01.im - d23.re);
    } else {
      a[1] = ebs_Complex(d01.re + d23.im, d01.im - d23.re);
      a[3] = ebs_Complex(d01.re - d23.im, d01.im + d23.re);
    }
  }
  for (int32 length = 8; length < nA; length *= 2) {
    int32 lhalf = length / 2;
    int32 step = nA / length;
    for (int32 j = 0; j < lhalf; ++j) {
      float wRe = twA[j * step].re;
      float wIm = kReverse ? twA[j * step].im : -twA[j * step].im;
      for (int32 g = 0; g < nA; g += length) {
        ebs_Complex& lo = outA[g + j];
        ebs_Complex& hi = outA[g + j + lhalf];
        ebs_Complex t = mul(wRe, wIm, hi);
        hi = ebs_Complex(lo.re - t.re, lo.im - t.im);
        lo = ebs_Complex(lo.re + t.re, lo.im + t.im);
      }
    }
  }
  for (int32 j = 0; j < half; ++j) {
    float wRe = twA[j].re;
    float wIm = kReverse ? twA[j].im : -twA[j].im;
    ebs_Complex& lo = outA[j];
    ebs_Complex& hi = outA[j + half];
    ebs_Complex t = mul(wRe, wIm, hi);
    ebs_Complex sum(lo.re + t.re, lo.im + t.im);
    ebs_Complex diff(lo.re - t.re, lo.im - t.im);
    if (kReverse) {
      hi = diff;
      lo = sum;
    } else {
      hi = sum;
      lo = diff;
    }
  }
}

int32 bitReverse(int32 valueA, int32 bitsA) {
  int32 result = 0;
  for (int32 i = 0; i < bitsA; ++i) {
    result = 2 * result + (valueA & 1);
    valueA >>= 1;
  }
  return result;
}

int32 log2Of(int32 valueA) {
  int32 e = 1;
  while ((int64{1} << e) < valueA) ++e;
  return e;
}

template <class P>
eim_PixelStore<P>* storeOf(eim_Image& imageA) {
  if (imageA.imageType() != eim_PixelKind<P>::type) return nullptr;
  return dynamic_cast<eim_PixelStore<P>*>(&imageA);
}

template <class P>
const eim_PixelStore<P>* storeOf(const eim_Image& imageA) {
  return eim_pixelStoreOf<P>(imageA);
}

}  // namespace

egc_FFT2D::egc_FFT2D(const egc_FFT2D& fftA) : egc_FFT2D() { operator=(fftA); }

egc_FFT2D& egc_FFT2D::operator=(const egc_FFT2D&) {
  throw ert_NotImplementedError("egc_FFT2D& egc_FFT2D::operator=( const egc_FFT2D& ) : not implemented");
}

void egc_FFT2D::width(int32 widthA) const {
  int64 p = 2;
  while (p < widthA) p *= 2;
  if (widthA != p && widthA >= 8) throw ert_RangeError("width : width is not a power of 2 : %d", widthA);
  if (widthA < 1) throw ert_RangeError("width : widthA < 1");
  if (widthA == widthE) return;
  // The n x n buffers must be countable in int32 elements of 8 bytes.
  if (static_cast<int64>(widthA) * widthA > INT32_MAX / 8) {
    throw ert_RangeError("width : width %d is too large for its n x n buffers", widthA);
  }
  if (widthA < 8) {
    widthE = widthA;
    return;
  }
  // The width is recorded only once every table has its new size: a failed
  // allocation leaves no width that claims tables it does not have.
  widthE = 0;
  int32 n = widthA;
  int32 half = n / 2;
  twiddleArrE.size(half);
  float angle = 3.14159274f / static_cast<float>(half);
  twiddleArrE[0] = ebs_Complex(1.0f, 0.0f);
  for (int32 m = 1; m < half; ++m) {
    float a = static_cast<float>(m) * angle;
    twiddleArrE[m] = ebs_Complex(std::cos(a), std::sin(a));
  }
  bitReversalArrE.size(n);
  int32 bits = log2Of(n);
  for (int32 j = 0; j < n; ++j) bitReversalArrE[j] = bitReverse(j, bits);
  passArrE.size(n * n);
  imageArrE.size(n * n);
  widthE = n;
}

void egc_FFT2D::requireTables(const char* sigA) const {
  if (widthE < 8 || twiddleArrE.size() != widthE / 2 || bitReversalArrE.size() != widthE) {
    throw ert_Error("%s: no tables for width %d (set a power of two of at least 8 first)", sigA, widthE);
  }
}

void egc_FFT2D::trafo1d(const ebs_Complex* inA, ebs_Complex* outA, int32 strideA, float scaleA) const {
  if (inA == outA) throw ert_Error("trafo1d : this version does not support in-place transforms");
  requireTables("trafo1d");
  transform1d<false>(inA, outA, strideA, scaleA, widthE, twiddleArrE.data, bitReversalArrE.data);
}

void egc_FFT2D::revTrafo1d(const ebs_Complex* inA, ebs_Complex* outA, int32 strideA) const {
  if (inA == outA) throw ert_Error("revTrafo1d: this version does not support in-place transforms");
  requireTables("revTrafo1d");
  transform1d<true>(inA, outA, strideA, 1.0f, widthE, twiddleArrE.data, bitReversalArrE.data);
}

void egc_FFT2D::columns(const ebs_Complex* inA, ebs_Complex* outA, float scaleA, bool reverseA) const {
  // Four columns at a time, one per vector lane, with the one-column
  // transform's operations in its order: the same bits, a quarter of the
  // passes, and every row read once for four columns.
  int32 n = widthE;
  workArrE.size(8 * n);
  const float* in = reinterpret_cast<const float*>(inA);
  float* out = reinterpret_cast<float*>(outA);
  const float* tw = reinterpret_cast<const float*>(twiddleArrE.data);
  for (int32 c0 = 0; c0 < n; c0 += 4) {
    egc_internal::fftColumns4(in, out, n, c0, scaleA, reverseA, tw, bitReversalArrE.data, workArrE.data);
  }
}

void egc_FFT2D::trafo2d(const ebs_Complex* inA, ebs_Complex* outA) const {
  requireTables("trafo2d");
  int32 n = widthE;
  float scale = 1.0f / static_cast<float>(n * n);
  columns(inA, passArrE.data, scale, false);
  columns(passArrE.data, outA, 1.0f, false);
}

void egc_FFT2D::revTrafo2d(const ebs_Complex* inA, ebs_Complex* outA) const {
  requireTables("revTrafo2d");
  columns(inA, passArrE.data, 1.0f, true);
  columns(passArrE.data, outA, 1.0f, true);
}

void egc_FFT2D::imageTrafo(const eim_Image& inImageA, eim_Image& outImageA, bool reverseA) const {
  int32 n = inImageA.width();
  if (n != widthE) width(n);
  if (n != inImageA.height()) {
    throw ert_RangeError("%s: ( inImageA.width() = %i ) != ( inImageA.height() = %i )", kImageSig, n,
                         inImageA.height());
  }
  if (n < 8) throw ert_NotImplementedError("transformXXX : image width < 8: not implemented");
  outImageA.size(n, n);
  int32 count = n * n;
  eim_PixelStore<ebs_Complex>* complexOut = storeOf<ebs_Complex>(outImageA);
  ebs_Complex* source = complexOut != nullptr ? complexOut->data : imageArrE.data;
  const ebs_Complex* from = source;
  if (const eim_PixelStore<uint8>* bytes = storeOf<uint8>(inImageA)) {
    for (int32 i = 0; i < count; ++i) source[i] = ebs_Complex(bytes->data[i], 0.0f);
  } else if (const eim_PixelStore<float>* floats = storeOf<float>(inImageA)) {
    for (int32 i = 0; i < count; ++i) source[i] = ebs_Complex(floats->data[i], 0.0f);
  } else if (const eim_PixelStore<ebs_Complex>* complexIn = storeOf<ebs_Complex>(inImageA)) {
    from = complexIn->data;
  } else if (const eim_PixelStore<ebs_AbsPhase>* polar = storeOf<ebs_AbsPhase>(inImageA)) {
    for (int32 i = 0; i < count; ++i) source[i] = ebs_Complex(polar->data[i]);
  } else {
    throw ert_Error("%s: unhandled image type", kImageSig);
  }
  ebs_Complex* destination = complexOut != nullptr ? complexOut->data : imageArrE.data;
  if (reverseA) {
    revTrafo2d(from, destination);
  } else {
    trafo2d(from, destination);
  }
  if (complexOut != nullptr) return;
  if (eim_PixelStore<float>* floats = storeOf<float>(outImageA)) {
    for (int32 i = 0; i < count; ++i) floats->data[i] = ebs_magnitude(destination[i]);
  } else if (eim_PixelStore<uint8>* bytes = storeOf<uint8>(outImageA)) {
    // The rounded modulus keeps its low 8 bits; beyond int32 it wraps to 0
    // instead of an undefined conversion.
    for (int32 i = 0; i < count; ++i) {
      double rounded = static_cast<double>(ebs_magnitude(destination[i])) + 0.5;
      bytes->data[i] = static_cast<uint8>(eim_truncWrap(rounded) & 0xff);
    }
  } else if (eim_PixelStore<ebs_AbsPhase>* polar = storeOf<ebs_AbsPhase>(outImageA)) {
    for (int32 i = 0; i < count; ++i) polar->data[i] = ebs_AbsPhase(ebs_magnitude(destination[i]), ebs_Phase(destination[i]));
  } else {
    throw ert_Error("%s: unhandled image type", kImageSig);
  }
}

namespace {

void pointerTrafo(const egc_FFT2D& fftA, const eim_ImagePtr& inA, eim_ImagePtr& outA, bool reverseA,
                  const char* sigA) {
  if (inA.get() == nullptr) throw ert_Error("%s: the input pointer holds no image", sigA);
  if (outA.get() == nullptr) outA.adopt(new eim_ComplexImage());
  fftA.imageTrafo(*inA, *outA, reverseA);
}

}  // namespace

void egc_FFT2D::imageTrafo(const eim_ImagePtr& inImagePtrA, eim_ImagePtr& outImagePtrA) const {
  pointerTrafo(*this, inImagePtrA, outImagePtrA, false,
               "void egc_FFT2D::imageTrafo( const eim_ImagePtr& inImagePtrA, eim_ImagePtr& outImagePtrA ) const");
}

void egc_FFT2D::revImageTrafo(const eim_ImagePtr& inImagePtrA, eim_ImagePtr& outImagePtrA) const {
  pointerTrafo(*this, inImagePtrA, outImagePtrA, true,
               "void egc_FFT2D::revImageTrafo( const eim_ImagePtr& inImagePtrA, eim_ImagePtr& outImagePtrA ) const");
}
