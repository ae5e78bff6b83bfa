/*
 * Filters a square image with a bank of kernels through the frequency domain. init fixes the width
 * and builds one kernel per wave vector. createFrqImage then turns an image into a spectrum the
 * caller holds, and createResponseImage can be run on that spectrum for one kernel after another.
 * The FFT objects sit in an array indexed by the base-2 logarithm of their width, and they and the
 * product image are scratch state shared by the const methods.
 */
#include "Kernel/common/src/GaborCue/frqtrafo.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/safelog2.h"
#include "Kernel/common/src/GaborCue/classcheck_internal.h"

egc_FrqTrafo::egc_FrqTrafo(const egc_FrqTrafo& trafoA) : ert_RefCounted(), ebs_Object() { operator=(trafoA); }

egc_FrqTrafo::egc_FrqTrafo(const ebs_Object& objectA) : ert_RefCounted(), ebs_Object() { operator=(objectA); }

// The static_cast checks nothing itself, so the class check has to come before it.
ebs_Object& egc_FrqTrafo::operator=(const ebs_Object& objectA) {
  egc_internal::checkAssignable(objectA, egc_CID_FrqTrafo);
  return operator=(static_cast<const egc_FrqTrafo&>(objectA));
}

// Copies the width and the kernels only. The FFT objects and the product image are scratch: fftFor
// adds missing entries, and each response refills the product.
egc_FrqTrafo& egc_FrqTrafo::operator=(const egc_FrqTrafo& trafoA) {
  if (&trafoA == this) return *this;
  imageWidthE = trafoA.imageWidthE;
  kernelArrE.size(trafoA.kernelArrE.size());
  for (int32 i = 0; i < kernelArrE.size(); ++i) kernelArrE[i] = trafoA.kernelArrE[i];
  return *this;
}

bool egc_FrqTrafo::operator==(const ebs_Object& objectA) const { return objectA.isA(classId()); }

const ebs_ClassId& egc_FrqTrafo::classId() const { return egc_classIdOf(egc_CID_FrqTrafo); }

esm_OutStream& egc_FrqTrafo::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  throw ert_NotImplementedError(
      "esm_OutStream& egc_FrqTrafo::write( esm_OutStream& outA ) const: function is not available");
}

esm_InStream& egc_FrqTrafo::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  throw ert_NotImplementedError("esm_InStream& egc_FrqTrafo::read( esm_InStream& inA ): function is not available");
}

// imageWidthE stays, so createFrqImage still accepts images of the old width, while
// createResponseImage refuses every index until init has run again.
void egc_FrqTrafo::free() {
  kernelArrE.free();
  fftArrE.free();
  productImageE.clear();
}

void egc_FrqTrafo::init(const egc_GaborParam& gaborParamA, int32 imageWidthA) {
  imageWidthE = imageWidthA;
  int32 n = gaborParamA.size();
  // Checked before the array is resized, so refused parameters leave the previous kernels in
  // place.
  if (gaborParamA.sigmaArrE.size() < n || gaborParamA.precisionArrE.size() < n) {
    throw ert_Error("void egc_FrqTrafo::init( const egc_GaborParam& gaborParamA, int32 imageWidthA ): the "
                    "parameters hold %i wave vectors but %i sigmas and %i precisions",
                    n, gaborParamA.sigmaArrE.size(), gaborParamA.precisionArrE.size());
  }
  kernelArrE.size(n);
  for (int32 i = 0; i < n; ++i) {
    kernelArrE[i].create(gaborParamA.kArrE[i], gaborParamA.sigmaArrE[i], gaborParamA.precisionArrE[i], imageWidthE);
  }
  int32 e = ebs_safeLog2(imageWidthE);
  // Exponents index this array, so it needs one entry more than the largest: width 128 gives e = 7
  // and entries 0 to 7.
  fftArrE.size(e + 1);
}

bool egc_FrqTrafo::isSetUpFor(int32 imageWidthA, const egc_GaborParam& gaborParamA) const {
  int32 n = gaborParamA.size();
  if (imageWidthE != imageWidthA || kernelArrE.size() != n) return false;
  if (gaborParamA.sigmaArrE.size() < n || gaborParamA.precisionArrE.size() < n) return false;
  for (int32 i = 0; i < n; ++i) {
    const egc_FrqKernel& kernel = kernelArrE[i];
    // The values are compared exactly, and written as !(a == b) so that a NaN counts as a
    // difference.
    if (kernel.imageWidthE != imageWidthA || !(kernel.kE.x == gaborParamA.kArrE[i].x) ||
        !(kernel.kE.y == gaborParamA.kArrE[i].y) || !(kernel.sigmaE == gaborParamA.sigmaArrE[i]) ||
        !(kernel.precisionE == gaborParamA.precisionArrE[i])) {
      return false;
    }
  }
  return true;
}

const egc_FFT2D& egc_FrqTrafo::fftFor(int32 exponentA) const {
  // Entries missing after free or a copy are made here; tables follow on
  // first use.
  if (fftArrE.size() <= exponentA) fftArrE.size(exponentA + 1);
  return fftArrE[exponentA];
}

void egc_FrqTrafo::createFrqImage(const eim_Image& inImageA, eim_ComplexImage& frqImageA) const {
  if (inImageA.width() != imageWidthE) {
    throw ert_Error("void egc_FrqTrafo::createFrqImage( const eim_Image& inImageA, eim_ComplexImage& frqImageA ) "
                    "const: inImageA.width() %i differs from initilaized width %i",
                    inImageA.width(), imageWidthE);
  }
  int32 e = ebs_safeLog2(inImageA.width());
  fftFor(e).imageTrafo(inImageA, frqImageA);
}

void egc_FrqTrafo::createResponseImage(int32 indexA, const eim_ComplexImage& frqImageA, eim_Image& outImageA) const {
  static const char kSig[] =
      "void egc_FrqTrafo::createResponseImage( int32 indexA, const eim_ComplexImage& frqImageA, eim_Image& outImageA ) "
      "const";
  if (indexA < 0 || indexA >= kernelArrE.size()) {
    // With no kernels the message shows the range [ 0, -1 ].
    throw ert_RangeError("%s: indexA = %i is out of range [ 0, %i ]", kSig, indexA, kernelArrE.size() - 1);
  }
  if (frqImageA.width() != imageWidthE || frqImageA.height() != imageWidthE) {
    throw ert_Error("%s: the spectrum is %i x %i, the kernels are made for %i x %i", kSig, frqImageA.width(),
                    frqImageA.height(), imageWidthE, imageWidthE);
  }
  const egc_FrqKernel& kernel = kernelArrE[indexA];
  // Only a kernel made for this width with its block in place is used. A
  // failed init leaves kernels of the previous width behind: their blocks lay
  // partly outside this spectrum and answered from its overlap as if done. A
  // freed kernel keeps only its section, which would size the product.
  const ets_IntRect& s = kernel.sectionE;
  // The exponent is bounded before the shift, because a negative count is undefined and 1 << 31
  // does not fit a positive int32. An exponent of 5 gives p = 32, and a bad one gives 0, which is
  // refused below.
  int32 p = kernel.widthExpE >= 0 && kernel.widthExpE <= 30 ? 1 << kernel.widthExpE : 0;
  // vecMax is an exclusive corner and may equal the width: in a 128-wide spectrum a section from
  // 96 to 128 passes.
  if (kernel.imageWidthE != imageWidthE || p == 0 || kernel.kernelE.width() != p || kernel.kernelE.height() != p ||
      s.vecMin.x < 0 || s.vecMin.y < 0 || s.vecMax.x > imageWidthE || s.vecMax.y > imageWidthE) {
    throw ert_Error("%s: kernel %i (width exp %i, image width %i) holds no block inside the %i x %i spectrum", kSig,
                    indexA, kernel.widthExpE, kernel.imageWidthE, imageWidthE, imageWidthE);
  }
  // The multiplication works in place, so it is done on a copy of the section; the caller's
  // spectrum stays intact for the next kernel.
  productImageE.copy(frqImageA, kernel.sectionE);
  productImageE *= kernel.kernelE;
  // The kernel's exponent picks the FFT here, not the image's.
  fftFor(kernel.widthExpE).revImageTrafo(productImageE, outImageA);
}
