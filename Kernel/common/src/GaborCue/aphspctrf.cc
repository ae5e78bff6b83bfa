#include "Kernel/common/src/GaborCue/aphspctrf.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GaborCue/classcheck_internal.h"

namespace {

const int32 kAPhSpcTrfVersion = 100;

}  // namespace

egc_APhSpcTrf::egc_APhSpcTrf(const egc_APhSpcTrf& trafoA) : ert_RefCounted(), evc_Trafo() { operator=(trafoA); }

egc_APhSpcTrf::egc_APhSpcTrf(const ebs_Object& objectA) : ert_RefCounted(), evc_Trafo() { operator=(objectA); }

ebs_Object& egc_APhSpcTrf::operator=(const ebs_Object& objectA) {
  egc_internal::checkAssignable(objectA, egc_CID_APhSpcTrf);
  return operator=(static_cast<const egc_APhSpcTrf&>(objectA));
}

evc_Trafo& egc_APhSpcTrf::operator=(const evc_Trafo& trafoA) {
  operator=(static_cast<const ebs_Object&>(trafoA));
  return *this;
}

egc_APhSpcTrf& egc_APhSpcTrf::operator=(const egc_APhSpcTrf& trafoA) {
  if (&trafoA != this) gaborParamE = trafoA.gaborParamE;
  return *this;
}

bool egc_APhSpcTrf::operator==(const ebs_Object& objectA) const {
  return objectA.isA(classId()) && isEquivalent(static_cast<const evc_Trafo&>(objectA));
}

bool egc_APhSpcTrf::isEquivalent(const evc_Trafo& trafoA) const {
  return trafoA.isA(classId()) && gaborParamE == static_cast<const egc_APhSpcTrf&>(trafoA).gaborParamE;
}

const ebs_ClassId& egc_APhSpcTrf::classId() const { return egc_classIdOf(egc_CID_APhSpcTrf); }

const ebs_ClassId& egc_APhSpcTrf::cueImageClassId() const { return egc_classIdOf(egc_CID_APhSpcCueImg); }

evc_CueImage& egc_APhSpcTrf::transform(const eim_Image& imageA, evc_CueImage& outCueImageA) const {
  if (!outCueImageA.isA(cueImageClassId())) {
    throw ert_Error("evc_CueImage& egc_APhSpcTrf::transform( const eim_Image&, evc_CueImage& outCueImageA ) const: "
                    "outCueImageA '%s' must be '%s'",
                    outCueImageA.classId().name, cueImageClassId().name);
  }
  static_cast<egc_APhSpcCueImg&>(outCueImageA).image(imageA, gaborParamE);
  return outCueImageA;
}

esm_OutStream& egc_APhSpcTrf::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kAPhSpcTrfVersion, false);
  egc_internal::writeKey(outA, "gabor param = ");
  gaborParamE.write(outA);
  egc_internal::endLine(outA);
  return outA;
}

esm_InStream& egc_APhSpcTrf::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kAPhSpcTrfVersion, false);
  egc_internal::expectKey(inA, "gabor param =");
  gaborParamE.read(inA);
  return inA;
}
