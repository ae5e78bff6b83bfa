#include "Kernel/common/src/GaborCue/spckernel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Image/compleximage.h"
#include "Kernel/common/src/GaborCue/classcheck_internal.h"

namespace {

const double kLevelBound = 2.4676478403823667;

float squaredLength(const ets_Float2DVec& vA) { return vA.x * vA.x + vA.y * vA.y; }

// The import rule of the short images, in float: (v - 0) * 65534 / (max -
// min) truncated, with max = 32767 * factor = -min.
int16 quantise(float vA, float scaleA) {
  float q = vA * scaleA;
  if (!(q > -32767.5f)) return -32767;
  if (!(q < 32767.5f)) return 32767;
  return static_cast<int16>(static_cast<int32>(q));
}

}  // namespace

egc_SpcKernel::egc_SpcKernel(const egc_SpcKernel& kernelA) : ert_RefCounted(), ebs_Object() { operator=(kernelA); }

egc_SpcKernel::egc_SpcKernel(const ebs_Object& objectA) : ert_RefCounted(), ebs_Object() { operator=(objectA); }

ebs_Object& egc_SpcKernel::operator=(const ebs_Object& objectA) {
  egc_internal::checkAssignable(objectA, egc_CID_SpcKernel);
  return operator=(static_cast<const egc_SpcKernel&>(objectA));
}

egc_SpcKernel& egc_SpcKernel::operator=(const egc_SpcKernel& kernelA) {
  if (&kernelA == this) return *this;
  kE = kernelA.kE;
  sigmaE = kernelA.sigmaE;
  precisionE = kernelA.precisionE;
  imageWidthE = kernelA.imageWidthE;
  levelE = kernelA.levelE;
  maxLevelE = kernelA.maxLevelE;
  factorE = kernelA.factorE;
  // Images and tables travel with the parameters that describe them.
  realImageE = kernelA.realImageE;
  imagImageE = kernelA.imagImageE;
  xPhaseArrE = kernelA.xPhaseArrE;
  yPhaseArrE = kernelA.yPhaseArrE;
  return *this;
}

bool egc_SpcKernel::operator==(const ebs_Object& objectA) const {
  if (!objectA.isA(classId())) return false;
  const egc_SpcKernel& other = static_cast<const egc_SpcKernel&>(objectA);
  return kE == other.kE && sigmaE == other.sigmaE && precisionE == other.precisionE &&
         imageWidthE == other.imageWidthE && levelE == other.levelE && maxLevelE == other.maxLevelE &&
         factorE == other.factorE;
}

const ebs_ClassId& egc_SpcKernel::classId() const { return egc_classIdOf(egc_CID_SpcKernel); }

esm_OutStream& egc_SpcKernel::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  throw ert_NotImplementedError("esm_OutStream& egc_SpcKernel::write( esm_OutStream& ) const: function is not available");
}

esm_InStream& egc_SpcKernel::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  throw ert_NotImplementedError("esm_InStream& egc_SpcKernel::read( esm_InStream& ): function is not available");
}

void egc_SpcKernel::free() {
  realImageE.clear();
  imagImageE.clear();
  xPhaseArrE.free();
  yPhaseArrE.free();
  sigmaE = 0.0f;
  precisionE = 0.0f;
  imageWidthE = 0;
  levelE = 0;
  maxLevelE = 0;
  factorE = 0.0f;
}

bool egc_SpcKernel::create(const ets_Float2DVec& kA, float sigmaA, float precisionA, int32 imageWidthA,
                           int32 maxLevelA) {
  // The vectors' tolerance finds no difference to a NaN or infinite
  // component: such a k matched the stored one, and the kernel built for
  // another k was kept and reported as standing for it.
  if (std::isfinite(kA.x) && std::isfinite(kA.y) && imageWidthA == imageWidthE && kA == kE && sigmaA == sigmaE &&
      precisionA == precisionE && maxLevelA == maxLevelE) {
    return false;
  }
  int32 level = 0;
  ets_Float2DVec kLevel = kA;
  ets_Float2DVec kNext(kA.x + kA.x, kA.y + kA.y);
  // A zero wave vector never grows: it stops here (and fails the k check
  // below) instead of doubling up to a maxLevelA of 2^31 - 1.
  bool zero = kA.x == 0.0f && kA.y == 0.0f;
  while (!zero && level < maxLevelA && static_cast<double>(squaredLength(kNext)) <= kLevelBound) {
    kLevel = kNext;
    kNext = ets_Float2DVec(kNext.x + kNext.x, kNext.y + kNext.y);
    ++level;
  }
  int32 widthAtLevel = level < 31 ? imageWidthA >> level : 0;
  double k2 = static_cast<double>(squaredLength(kLevel));
  double s2 = static_cast<double>(sigmaA * sigmaA);
  if (std::fabs(s2) < 1e-20) {
    throw ert_RangeError("void egc_SpcKernel::create( const ets_Float2DVec&, float sigmaA, float, int32, int32 ): "
                         "sigma^2 = 0 (approx)");
  }
  if (std::fabs(k2) < 1e-20) {
    throw ert_RangeError("void egc_SpcKernel::create( const ets_Float2DVec&, float, float, int32, int32 ): k^2 = 0 "
                         "(approx)");
  }
  if (imageWidthA <= 0) {
    throw ert_RangeError("void egc_SpcKernel::create( const ets_Float2DVec&, float, float, int32 imageWidthA, int32 ): "
                         "improper value of imageWidthA: %d",
                         imageWidthA);
  }
  static const char kSig[] = "void egc_SpcKernel::create( const ets_Float2DVec&, float, float, int32, int32 )";
  // Below a pixel at the level the capped size is widthAtLevel - 1 = -1,
  // and the temporary sample image of that side raises its own size error.
  if (widthAtLevel < 1) eim_ComplexImage().size(widthAtLevel - 1, widthAtLevel - 1);
  if (!std::isfinite(k2) || !std::isfinite(s2) || !std::isfinite(precisionA)) {
    throw ert_RangeError("%s: k, sigma and precision must be finite", kSig);
  }
  // The radius in double, clamped before it becomes an integer.
  double radius = precisionA * 0.77 * std::sqrt(2.0 * s2 / k2);
  if (!(radius >= 0.0)) radius = 0.0;
  if (radius > widthAtLevel) radius = widthAtLevel;
  // The side in 64 bits: a radius capped at a width of INT32_MAX overflowed
  // the int32 side + 1.
  int64 side = static_cast<int64>(radius) + 1;
  if (widthAtLevel <= side) side = widthAtLevel - 1;
  int32 size = static_cast<int32>(side);
  if (size % 2 == 0) size += 1;
  int32 half = size / 2;
  // The sample images first: they refuse a side whose square is beyond
  // their bound, as a large stored precision on a wide image asks for
  // (size x size was formed in int32 before them and overflowed from a side
  // of 46341 on). Within their bound the square fits.
  eim_ShortImage realImage;
  eim_ShortImage imagImage;
  realImage.size(size, size);
  imagImage.size(size, size);
  int32 count = size * size;
  // More than 2^23 samples (a side of 2897 and more) leave the quantisation
  // no coefficient range (M = 2^23 / count = 0): the factor was largest / 0,
  // inf, every coefficient 0 and every response NaN, for a kernel reported
  // as built.
  if (count > 8388608) {
    throw ert_RangeError("%s: %d x %d samples leave the quantised kernel no range", kSig, size, size);
  }
  std::vector<float> re(static_cast<size_t>(count));
  std::vector<float> im(static_cast<size_t>(count));
  double a = k2 / s2;
  double b = -k2 / (2.0 * s2);
  float sumRe = 0.0f;
  float sumIm = 0.0f;
  for (int32 r = 0; r < size; ++r) {
    int32 y = r - half;
    for (int32 c = 0; c < size; ++c) {
      int32 x = half - c;
      double envelope = a * std::exp(b * static_cast<double>(x * x + y * y));
      float argument = kLevel.x * static_cast<float>(x) + kLevel.y * static_cast<float>(y);
      float vr = static_cast<float>(std::cos(static_cast<double>(argument)) * envelope);
      float vi = static_cast<float>(std::sin(static_cast<double>(argument)) * envelope);
      re[r * size + c] = vr;
      im[r * size + c] = vi;
      sumRe += vr;
      sumIm += vi;
    }
  }
  float meanRe = -sumRe / static_cast<float>(count);
  float meanIm = -sumIm / static_cast<float>(count);
  float largest = 0.0f;
  bool finite = true;
  for (int32 i = 0; i < count; ++i) {
    re[i] += meanRe;
    im[i] += meanIm;
    finite = finite && std::isfinite(re[i]) && std::isfinite(im[i]);
    largest = std::max(largest, std::max(std::fabs(re[i]), std::fabs(im[i])));
  }
  // An envelope past the float range (k near 1e19 with sigma near 1e-10:
  // every factor finite, their quotient not) gave inf samples, a NaN mean
  // removal and an inf factor, reported as built.
  if (!finite) throw ert_RangeError("%s: the kernel's samples pass the float range", kSig);
  float m = std::min(32767.0f, static_cast<float>(8388608 / count));
  // The factor comes from the largest magnitude (the centre's real value in
  // every kernel where that is the largest), so no coefficient wraps; a 1 x 1
  // kernel is 0 after the mean removal and keeps factor and coefficients 0.
  float factor = largest / m;
  float scale = 0.0f;
  if (factor > 0.0f) {
    float maximum = 32767.0f * factor;
    float minimum = -maximum;
    scale = 65534.0f / (maximum - minimum);
    // Finite samples whose scale is not: a centre near 1.8e38 made the range
    // inf and every coefficient 0 beside a finite factor; samples near 1e-36
    // made the scale inf and every coefficient +-32767, the zeros too.
    if (!(scale > 0.0f) || !std::isfinite(scale)) {
      throw ert_RangeError("%s: the kernel's quantisation scale passes the float range", kSig);
    }
  }
  for (int32 i = 0; i < count; ++i) {
    realImage.data[i] = quantise(re[i], scale);
    imagImage.data[i] = quantise(im[i], scale);
  }
  int32 n = 1 << level;
  ebs_ComplexArr xPhase(n);
  ebs_ComplexArr yPhase(n);
  float hLevel = static_cast<float>(n - 1) * 0.5f;
  float cx0 = std::cos(hLevel * kA.x);
  float sx0 = std::sin(hLevel * kA.x);
  float cy0 = std::cos(hLevel * kA.y);
  float sy0 = std::sin(hLevel * kA.y);
  float cx = std::cos(kA.x);
  float sx = std::sin(kA.x);
  float cy = std::cos(kA.y);
  float sy = std::sin(kA.y);
  xPhase[0] = ebs_Complex(cx0, -sx0);
  yPhase[0] = ebs_Complex(cy0, sy0);
  for (int32 i = 1; i < n; ++i) {
    const ebs_Complex& px = xPhase[i - 1];
    xPhase[i] = ebs_Complex(px.re * cx - px.im * sx, px.re * sx + px.im * cx);
    const ebs_Complex& py = yPhase[i - 1];
    yPhase[i] = ebs_Complex(py.re * cy + py.im * sy, py.im * cy - py.re * sy);
  }
  // Everything checked and built: the kernel takes it all at once.
  kE = kA;
  sigmaE = sigmaA;
  precisionE = precisionA;
  imageWidthE = imageWidthA;
  maxLevelE = maxLevelA;
  levelE = level;
  factorE = factor;
  realImageE = realImage;
  imagImageE = imagImage;
  xPhaseArrE = xPhase;
  yPhaseArrE = yPhase;
  return true;
}
