#include "Kernel/common/src/GaborCue/aphpyrtrf.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GaborCue/classcheck_internal.h"
#include "Kernel/common/src/GaborCue/phase_internal.h"

namespace {

const int32 kAPhPyrTrfVersion = 100;

}  // namespace

egc_APhPyrTrf::egc_APhPyrTrf(const egc_APhPyrTrf& trafoA) : ert_RefCounted(), evc_Trafo() { operator=(trafoA); }

egc_APhPyrTrf::egc_APhPyrTrf(const ebs_Object& objectA) : ert_RefCounted(), evc_Trafo() { operator=(objectA); }

ebs_Object& egc_APhPyrTrf::operator=(const ebs_Object& objectA) {
  egc_internal::checkAssignable(objectA, egc_CID_APhPyrTrf);
  return operator=(static_cast<const egc_APhPyrTrf&>(objectA));
}

evc_Trafo& egc_APhPyrTrf::operator=(const evc_Trafo& trafoA) {
  operator=(static_cast<const ebs_Object&>(trafoA));
  return *this;
}

egc_APhPyrTrf& egc_APhPyrTrf::operator=(const egc_APhPyrTrf& trafoA) {
  if (&trafoA == this) return *this;
  gaborParamE = trafoA.gaborParamE;
  initializedE = false;
  return *this;
}

bool egc_APhPyrTrf::operator==(const ebs_Object& objectA) const {
  return objectA.isA(classId()) && isEquivalent(static_cast<const evc_Trafo&>(objectA));
}

bool egc_APhPyrTrf::isEquivalent(const evc_Trafo& trafoA) const {
  if (!trafoA.isA(classId())) return false;
  const egc_APhPyrTrf& other = static_cast<const egc_APhPyrTrf&>(trafoA);
  if (!(gaborParamE == other.gaborParamE)) return false;
  return !initializedE || !other.initializedE || frqTrafoE.imageWidthE == other.frqTrafoE.imageWidthE;
}

const ebs_ClassId& egc_APhPyrTrf::classId() const { return egc_classIdOf(egc_CID_APhPyrTrf); }

const ebs_ClassId& egc_APhPyrTrf::cueImageClassId() const { return egc_classIdOf(egc_CID_APhPyrCueImg); }

evc_CueImage& egc_APhPyrTrf::transform(const eim_Image& imageA, evc_CueImage& outCueImageA) const {
  if (!outCueImageA.isA(cueImageClassId())) {
    throw ert_Error("evc_CueImage& egc_APhPyrTrf::transform( const eim_Image& imageA, evc_CueImage& outCueImageA ) "
                    "const: outCueImageA '%s' must be '%s'",
                    outCueImageA.classId().name, cueImageClassId().name);
  }
  egc_APhPyrCueImg& out = static_cast<egc_APhPyrCueImg&>(outCueImageA);
  // An input that the output holds (one of its kernel images) was freed when
  // the output was laid out anew below, then read: it is transformed from a
  // copy.
  for (int32 k = 0; k < out.kernelImageArrE.size(); ++k) {
    if (&imageA == &out.kernelImageArrE[k]) {
      const eim_AbsPhaseImage input(out.kernelImageArrE[k]);
      return transform(input, outCueImageA);
    }
  }
  if (!initializedE || !frqTrafoE.isSetUpFor(imageA.width(), gaborParamE)) {
    // A set-up that fails half-way (a width the kernels refuse, an
    // allocation) leaves half-built kernels or offsets recorded for the new
    // width; marked uninitialised, the next transform of that width sets them
    // up again instead of using them.
    initializedE = false;
    frqTrafoE.init(gaborParamE, imageA.width());
    kOffsetArrE.size(frqTrafoE.kernelArrE.size());
    for (int32 k = 0; k < kOffsetArrE.size(); ++k) kOffsetArrE[k] = frqTrafoE.kernelArrE[k].kOffsetE;
    initializedE = true;
  }
  out.init(imageA.width(), imageA.height(), gaborParamE, kOffsetArrE);
  frqTrafoE.createFrqImage(imageA, frqImageE);
  for (int32 k = 0; k < frqTrafoE.kernelArrE.size(); ++k) {
    frqTrafoE.createResponseImage(k, frqImageE, out.kernelImageArrE[k]);
    phaseCorrection(out.kernelImageArrE[k], frqTrafoE.kernelArrE[k].kOffsetE, out.width());
  }
  out.initLevels();
  return outCueImageA;
}

void egc_APhPyrTrf::phaseCorrection(eim_AbsPhaseImage& imageA, const ets_Float2DVec& kOffsetA, int32 fullWidthA) {
  int32 w = imageA.width();
  if (w == 0) {
    throw ert_RangeError("egc_APhPyrTrf::phaseCorrection( eim_AbsPhaseImage&, const ets_Float2DVec&, int32 ): width "
                         "of subsampled image is zero");
  }
  float kx = kOffsetA.x;
  float ky = kOffsetA.y;
  if (kx == 0.0f && ky == 0.0f) return;
  int32 f = fullWidthA / w;
  uint16 px = egc_internal::phaseUnits(kx * static_cast<float>(f));
  // Rows 0 .. w - 1 of a square image; an image lower than it is wide would
  // be written past its last row, so only its own rows are corrected.
  int32 rows = imageA.height() < w ? imageA.height() : w;
  for (int32 i = 0; i < rows; ++i) {
    int32 r = w - i;
    uint16 rowPhase = egc_internal::phaseUnits((ky * static_cast<float>(f)) * static_cast<float>(r));
    ebs_AbsPhase* row = imageA.data + static_cast<int64>(i) * w;
    for (int32 c = 0; c < w; ++c) {
      row[c].phase.code = static_cast<uint16>(row[c].phase.code + rowPhase + static_cast<uint32>(c) * px);
    }
  }
}

esm_OutStream& egc_APhPyrTrf::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kAPhPyrTrfVersion, false);
  egc_internal::writeKey(outA, "gabor param = ");
  gaborParamE.write(outA);
  egc_internal::endLine(outA);
  return outA;
}

esm_InStream& egc_APhPyrTrf::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kAPhPyrTrfVersion, false);
  egc_internal::expectKey(inA, "gabor param =");
  gaborParamE.read(inA);
  initializedE = false;
  return inA;
}
