#include "Kernel/common/src/GaborCue/frqkernel.h"

#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/safelog2.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GaborCue/classcheck_internal.h"
#include "Kernel/common/src/VisualCue/classcheck_internal.h"

namespace {

const int32 kFrqKernelVersion = 100;
const double kTwoPi = 6.283185307179586;
const char kCreateSig[] =
    "void egc_FrqKernel::create( const ets_Float2DVec& kA, float sigmaA, float precisionA, int32 imageWidthA )";

}  // namespace

egc_FrqKernel::egc_FrqKernel(const egc_FrqKernel& kernelA) : ert_RefCounted(), ebs_Object() { operator=(kernelA); }

egc_FrqKernel::egc_FrqKernel(const ebs_Object& objectA) : ert_RefCounted(), ebs_Object() { operator=(objectA); }

ebs_Object& egc_FrqKernel::operator=(const ebs_Object& objectA) {
  egc_internal::checkAssignable(objectA, egc_CID_FrqKernel);
  return operator=(static_cast<const egc_FrqKernel&>(objectA));
}

egc_FrqKernel& egc_FrqKernel::operator=(const egc_FrqKernel& kernelA) {
  if (&kernelA == this) return *this;
  kernelE = kernelA.kernelE;
  kE = kernelA.kE;
  sigmaE = kernelA.sigmaE;
  precisionE = kernelA.precisionE;
  kOffsetE = kernelA.kOffsetE;
  widthExpE = kernelA.widthExpE;
  sectionE = kernelA.sectionE;
  imageWidthE = kernelA.imageWidthE;
  return *this;
}

bool egc_FrqKernel::operator==(const ebs_Object& objectA) const { return objectA.isA(classId()); }

const ebs_ClassId& egc_FrqKernel::classId() const { return egc_classIdOf(egc_CID_FrqKernel); }

void egc_FrqKernel::init() {
  sigmaE = 0.0f;
  precisionE = 0.0f;
  widthExpE = 0;
  imageWidthE = 0;
}

void egc_FrqKernel::free() {
  kernelE.clear();
  init();
}

void egc_FrqKernel::create(const ets_Float2DVec& kA, float sigmaA, float precisionA, int32 imageWidthA) {
  kE = kA;
  sigmaE = sigmaA;
  precisionE = precisionA;
  imageWidthE = imageWidthA;
  double k2 = static_cast<double>(kA.x * kA.x + kA.y * kA.y);
  if (std::fabs(k2) < 1e-20) throw ert_RangeError("%s: k^2 = 0 (approx)", kCreateSig);
  double s2 = static_cast<double>(sigmaA * sigmaA);
  if (std::fabs(s2) < 1e-20) throw ert_RangeError("%s: sigma^2 = 0 (approx)", kCreateSig);
  if (imageWidthA < 1) throw ert_RangeError("%s: %d", kCreateSig, imageWidthA);
  // Everything below becomes a grid index or a block size.
  if (!std::isfinite(k2) || !std::isfinite(s2) || !std::isfinite(precisionA)) {
    throw ert_RangeError("%s: k, sigma and precision must be finite", kCreateSig);
  }
  int32 w = imageWidthA;
  double dk = kTwoPi / w;
  widthExpE = 0;
  // The block side, clamped in double before it becomes an integer: only
  // its relation to W matters beyond W. In 64 bits: from W = 2^30 on the
  // clamp 2 W is no int32 (a float-cast overflow on an empty image that
  // wide); the block is then W wide, which the kernel image refuses.
  double side = std::sqrt((k2 + k2) / (dk * dk * s2)) * precisionA;
  if (!(side >= 0.0)) side = 0.0;
  if (side > 2.0 * w) side = 2.0 * w;
  int64 size = static_cast<int64>(side) + 1;
  if (size < (w >> 3)) size = w >> 3;
  int32 p = 1;
  if (size > 1) {
    int64 pow2 = 2;
    while (pow2 < size) pow2 *= 2;
    if (pow2 > w) {
      widthExpE = ebs_safeLog2(w);
      p = w;
    } else {
      p = static_cast<int32>(pow2);
      widthExpE = ebs_safeLog2(p);
    }
  }
  double gx = static_cast<double>(kA.x) / dk;
  double gy = static_cast<double>(kA.y) / dk;
  // Any wave vector is taken: a block beyond the spectrum is shifted back
  // inside it. Only the grid index must be an int32; the block's edges
  // around it are worked out in 64 bits before the shift.
  if (!(std::fabs(gx) < 2147483648.0 && std::fabs(gy) < 2147483648.0)) {
    throw ert_RangeError("%s: k = ( %g, %g ) lies 2^31 or more grid steps from the origin", kCreateSig,
                         static_cast<double>(kA.x), static_cast<double>(kA.y));
  }
  kernelE.size(p, p);
  int32 kxi = static_cast<int32>(gx);
  int32 kyi = static_cast<int32>(gy);
  double offX = static_cast<float>(kxi * dk);
  double offY = static_cast<float>(kyi * dk);
  int32 half = p / 2;
  int64 hw = w / 2;
  int64 minX = hw + kxi - half;
  int64 maxX = hw + kxi + half;
  int64 minY = hw - kyi - half;
  int64 maxY = hw - kyi + half;
  if (minX < 0) {
    maxX -= minX;
    offX = static_cast<float>(offX - minX * dk);
    minX = 0;
  } else if (maxX > w) {
    int64 over = maxX - w;
    minX -= over;
    offX = static_cast<float>(offX - over * dk);
    maxX = w;
  }
  if (minY < 0) {
    maxY -= minY;
    offY = static_cast<float>(offY + minY * dk);
    minY = 0;
  } else if (maxY > w) {
    int64 over = maxY - w;
    minY -= over;
    offY = static_cast<float>(offY + over * dk);
    maxY = w;
  }
  // Now 0 <= min <= max <= W on both axes.
  ets_IntRect section(static_cast<int32>(minX), static_cast<int32>(minY), static_cast<int32>(maxX),
                      static_cast<int32>(maxY));
  kOffsetE = ets_Float2DVec(static_cast<float>(offX), static_cast<float>(offY));
  sectionE = section;
  double factor = s2 / (k2 * -2.0);
  double kx = kA.x;
  double ky = kA.y;
  double y = static_cast<double>(kOffsetE.y) + half * dk;
  for (int32 r = 0; r < p; ++r) {
    double x = static_cast<double>(kOffsetE.x) - half * dk;
    float* row = kernelE.data + static_cast<int64>(r) * p;
    for (int32 c = 0; c < p; ++c) {
      double carrier = std::exp(factor * ((x - kx) * (x - kx) + (y - ky) * (y - ky)));
      double dc = std::exp(factor * (x * x + y * y + k2));
      row[c] = static_cast<float>(kTwoPi * (carrier - dc));
      x += dk;
    }
    y -= dk;
  }
}

esm_OutStream& egc_FrqKernel::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kFrqKernelVersion, false);
  egc_internal::writeKey(outA, "kernel =      ");
  kernelE.write(outA);
  egc_internal::endLine(outA);
  egc_internal::writeKey(outA, "k =           ");
  kE.write(outA);
  egc_internal::endLine(outA);
  evc_internal::writeField(outA, "sigma =       ", sigmaE);
  evc_internal::writeField(outA, "precision =   ", precisionE);
  egc_internal::writeKey(outA, "k offset =    ");
  kOffsetE.write(outA);
  egc_internal::endLine(outA);
  evc_internal::writeField(outA, "width exp =   ", widthExpE);
  egc_internal::writeKey(outA, "section =     ");
  sectionE.write(outA);
  egc_internal::endLine(outA);
  evc_internal::writeField(outA, "image width = ", imageWidthE);
  return outA;
}

esm_InStream& egc_FrqKernel::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kFrqKernelVersion, false);
  egc_FrqKernel stored;
  egc_internal::expectKey(inA, "kernel =");
  stored.kernelE.read(inA);
  egc_internal::expectKey(inA, "k =");
  stored.kE.read(inA);
  evc_internal::readField(inA, "sigma =", stored.sigmaE);
  evc_internal::readField(inA, "precision =", stored.precisionE);
  egc_internal::expectKey(inA, "k offset =");
  stored.kOffsetE.read(inA);
  evc_internal::readField(inA, "width exp =", stored.widthExpE);
  egc_internal::expectKey(inA, "section =");
  stored.sectionE.read(inA);
  evc_internal::readField(inA, "image width =", stored.imageWidthE);
  // The transform copies the section of a W x W spectrum and multiplies it
  // by the block: both must agree with the width exp and lie inside W (or
  // the kernel is empty, as a new one is).
  const ets_IntRect& s = stored.sectionE;
  int32 e = stored.widthExpE;
  int32 w = stored.imageWidthE;
  bool empty = stored.kernelE.size() == 0 && e == 0 && s.vecMin.x == s.vecMax.x && s.vecMin.y == s.vecMax.y;
  bool block = e >= 0 && e <= 15 && w >= (1 << e) && stored.kernelE.width() == (1 << e) &&
               stored.kernelE.height() == (1 << e) && s.vecMin.x >= 0 && s.vecMin.y >= 0 && s.vecMax.x <= w &&
               s.vecMax.y <= w && static_cast<int64>(s.vecMax.x) - s.vecMin.x == 2 * ((1 << e) / 2) &&
               static_cast<int64>(s.vecMax.y) - s.vecMin.y == 2 * ((1 << e) / 2);
  // A freed kernel (no values, width exp and image width 0) keeps the
  // section of its last block: its stored form was refused on reading. The
  // section is still a block's square, so nothing reads beyond what a block
  // of the reader's largest side would.
  int64 side = static_cast<int64>(s.vecMax.x) - s.vecMin.x;
  bool freed = stored.kernelE.size() == 0 && e == 0 && w == 0 && s.vecMin.x >= 0 && s.vecMin.y >= 0 &&
               static_cast<int64>(s.vecMax.y) - s.vecMin.y == side && side >= 2 && side <= (1 << 15) &&
               (side & (side - 1)) == 0;
  bool fits = empty || block || freed;
  if (!fits) {
    throw ert_Error("esm_InStream& egc_FrqKernel::read( esm_InStream& inA ):\nthe block (width exp %i, section %i %i "
                    "%i %i) does not fit the image width %i",
                    e, s.vecMin.x, s.vecMin.y, s.vecMax.x, s.vecMax.y, w);
  }
  operator=(stored);
  return inA;
}
