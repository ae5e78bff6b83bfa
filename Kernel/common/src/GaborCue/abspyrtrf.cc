/*
 * Turns an image into an amplitude pyramid by way of the frequency domain. transform lays out the
 * output image, sets up the frequency transform if the width or the parameters differ from the
 * last setup, makes one frequency image and derives each kernel's response from it, then has the
 * output work out its levels. The setup is kept between calls and guarded by initializedE;
 * assignment and reading clear that flag, so the next transform builds it anew. Neither the setup
 * nor the frequency image is stored or copied.
 */
#include "Kernel/common/src/GaborCue/abspyrtrf.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GaborCue/classcheck_internal.h"
#include "Kernel/common/src/VisualCue/classcheck_internal.h"

namespace {

const int32 kAbsPyrTrfVersion = 100;

}  // namespace

egc_AbsPyrTrf::egc_AbsPyrTrf(const egc_AbsPyrTrf& trafoA) : ert_RefCounted(), evc_Trafo() { operator=(trafoA); }

egc_AbsPyrTrf::egc_AbsPyrTrf(const ebs_Object& objectA) : ert_RefCounted(), evc_Trafo() { operator=(objectA); }

ebs_Object& egc_AbsPyrTrf::operator=(const ebs_Object& objectA) {
  egc_internal::checkAssignable(objectA, egc_CID_AbsPyrTrf);
  return operator=(static_cast<const egc_AbsPyrTrf&>(objectA));
}

evc_Trafo& egc_AbsPyrTrf::operator=(const evc_Trafo& trafoA) {
  operator=(static_cast<const ebs_Object&>(trafoA));
  return *this;
}

egc_AbsPyrTrf& egc_AbsPyrTrf::operator=(const egc_AbsPyrTrf& trafoA) {
  if (&trafoA == this) return *this;
  gaborParamE = trafoA.gaborParamE;
  // The setup in frqTrafoE stays behind in the source, so the next transform here must build its
  // own.
  initializedE = false;
  subPixelE = trafoA.subPixelE;
  return *this;
}

bool egc_AbsPyrTrf::operator==(const ebs_Object& objectA) const {
  return objectA.isA(classId()) && isEquivalent(static_cast<const evc_Trafo&>(objectA));
}

bool egc_AbsPyrTrf::isEquivalent(const evc_Trafo& trafoA) const {
  if (!trafoA.isA(classId())) return false;
  const egc_AbsPyrTrf& other = static_cast<const egc_AbsPyrTrf&>(trafoA);
  if (!(gaborParamE == other.gaborParamE) || subPixelE != other.subPixelE) return false;
  // Widths are compared only when both sides have been set up. One set up for 128 and one for 256
  // differ, while a fresh one with equal parameters matches either.
  return !initializedE || !other.initializedE || frqTrafoE.imageWidthE == other.frqTrafoE.imageWidthE;
}

const ebs_ClassId& egc_AbsPyrTrf::classId() const { return egc_classIdOf(egc_CID_AbsPyrTrf); }

const ebs_ClassId& egc_AbsPyrTrf::cueImageClassId() const { return egc_classIdOf(egc_CID_AbsPyrCueImg); }

evc_CueImage& egc_AbsPyrTrf::transform(const eim_Image& imageA, evc_CueImage& outCueImageA) const {
  if (!outCueImageA.isA(cueImageClassId())) {
    throw ert_Error("evc_CueImage& egc_AbsPyrTrf::transform( const eim_Image& imageA, evc_CueImage& outCueImageA ) "
                    "const: outCueImageA '%s' must be '%s'",
                    outCueImageA.classId().name, cueImageClassId().name);
  }
  egc_AbsPyrCueImg& out = static_cast<egc_AbsPyrCueImg&>(outCueImageA);
  // An input that the output holds (one of its response images) was freed
  // when the output was laid out anew below, then read: it is transformed
  // from a copy.
  for (int32 k = 0; k < out.imageArrE.size(); ++k) {
    if (&imageA == &out.imageArrE[k]) {
      const eim_FloatImage input(out.imageArrE[k]);
      // The copy is not an element of imageArrE, so the nested call finds no match and goes on to
      // the work below.
      return transform(input, outCueImageA);
    }
  }
  int32 height = imageA.height();
  int32 width = imageA.width();
  out.init(width, height, gaborParamE);
  out.subPixelE = subPixelE;
  if (!initializedE || !frqTrafoE.isSetUpFor(width, gaborParamE)) {
    // Cleared first, so that if init throws, the next call sets up again instead of using a
    // half-built transform.
    initializedE = false;
    frqTrafoE.init(gaborParamE, width);
    initializedE = true;
  }
  frqTrafoE.createFrqImage(imageA, frqImageE);
  for (int32 k = 0; k < frqTrafoE.kernelArrE.size(); ++k) {
    frqTrafoE.createResponseImage(k, frqImageE, out.imageArrE[k]);
  }
  // Has to follow the loop: the levels describe the response images, and the output refuses reads
  // until they are in.
  out.initLevels();
  return outCueImageA;
}

esm_OutStream& egc_AbsPyrTrf::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kAbsPyrTrfVersion, false);
  egc_internal::writeKey(outA, "gabor param = ");
  gaborParamE.write(outA);
  egc_internal::endLine(outA);
  evc_internal::writeField(outA, "sub pixel precision = ", subPixelE);
  return outA;
}

esm_InStream& egc_AbsPyrTrf::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kAbsPyrTrfVersion, false);
  egc_internal::expectKey(inA, "gabor param =");
  gaborParamE.read(inA);
  evc_internal::readField(inA, "sub pixel precision =", subPixelE);
  initializedE = false;
  return inA;
}
