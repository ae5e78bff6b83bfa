#include "Kernel/common/src/GaborCue/abshomcuearr.h"

#include <algorithm>
#include <cstring>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GaborCue/classcheck_internal.h"
#include "Kernel/common/src/GaborCue/emptyjets_internal.h"

namespace {

const int32 kAbsHomCueArrVersion = 100;

}  // namespace

egc_AbsHomCueArr::egc_AbsHomCueArr(const egc_AbsHomCueArr& arrA) : ert_RefCounted(), evc_CueCollection() {
  operator=(arrA);
}

egc_AbsHomCueArr::egc_AbsHomCueArr(const ebs_Object& objectA) : ert_RefCounted(), evc_CueCollection() {
  operator=(objectA);
}

ebs_Object& egc_AbsHomCueArr::operator=(const ebs_Object& objectA) {
  if (objectA.isA(classId())) return operator=(static_cast<const egc_AbsHomCueArr&>(objectA));
  if (objectA.isA(egc_classIdOf(egc_CID_APhHomCueArr))) return operator=(static_cast<const egc_APhHomCueArr&>(objectA));
  throw ert_Error("ebs_Object& egc_AbsHomCueArr::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' "
                  "into '%s&'",
                  objectA.classId().name, classId().name);
}

evc_CueCollection& egc_AbsHomCueArr::operator=(const evc_CueCollection& collectionA) {
  operator=(static_cast<const ebs_Object&>(collectionA));
  return *this;
}

egc_AbsHomCueArr& egc_AbsHomCueArr::operator=(const egc_AbsHomCueArr& arrA) {
  if (&arrA == this) return *this;
  size(arrA.countE, arrA.gaborParam());
  int32 n = std::min(dataE.size(), arrA.dataE.size());
  if (n > 0) std::memcpy(dataE.data, arrA.dataE.data, sizeof(float) * n);
  return *this;
}

egc_AbsHomCueArr& egc_AbsHomCueArr::operator=(const egc_APhHomCueArr& arrA) {
  size(arrA.size(), arrA.gaborParam());
  int32 n = std::min(dataE.size(), arrA.storeE.size());
  for (int32 e = 0; e < n; ++e) dataE[e] = arrA.storeE[e].abs;
  return *this;
}

const ebs_ClassId& egc_AbsHomCueArr::classId() const { return egc_classIdOf(egc_CID_AbsHomCueArr); }

void egc_AbsHomCueArr::size(int32 sizeA, const egc_GaborParam& gaborParamA) {
  int64 entries = static_cast<int64>(sizeA) * gaborParamA.size();
  if (sizeA < 0 || entries > INT32_MAX) {
    throw ert_RangeError("void egc_AbsHomCueArr::size( int32 sizeA, const egc_GaborParam& gaborParamA ): %i jets "
                         "cannot be held",
                         sizeA);
  }
  viewE.gaborParamE = gaborParamA;
  countE = sizeA;
  kernelCountE = gaborParamA.size();
  dataE.size(static_cast<int32>(entries));
  viewE.view(dataE.data, kernelCountE);
}

void egc_AbsHomCueArr::checkIndex(int32 indexA, const char* sigA) const {
  if (indexA < 0 || indexA >= countE) {
    throw ert_RangeError("%s: indexA = %i is out of range [ 0, %i ]", sigA, indexA, countE - 1);
  }
}

const evc_Cue& egc_AbsHomCueArr::cue(int32 indexA) const {
  checkIndex(indexA, "const evc_Cue& egc_AbsHomCueArr::cue( int32 indexA ) const");
  viewE.view(dataE.data + static_cast<int64>(indexA) * kernelCountE, kernelCountE);
  return viewE;
}

void egc_AbsHomCueArr::cue(int32 indexA, const egc_AbsCue& cueA) {
  static const char kSig[] = "void egc_AbsHomCueArr::cue( int32 indexA, const egc_AbsCue& cueA )";
  checkIndex(indexA, kSig);
  if (cueA.size() < kernelCountE) {
    throw ert_Error("%s: cueA has %i amplitudes, the array's jets %i", kSig, cueA.size(), kernelCountE);
  }
  // cueA may be a view into this array's data that overlaps jet indexA.
  if (kernelCountE > 0) {
    std::memmove(dataE.data + static_cast<int64>(indexA) * kernelCountE, cueA.entriesE, sizeof(float) * kernelCountE);
  }
}

// A jet this array handed out is its view, which fetching every jet of the
// comparison moves: given one, each jet was compared with itself. Such a
// jet is compared as a copy.
float egc_AbsHomCueArr::sim(const evc_Cue& cueA) const {
  if (&cueA == &viewE) return sim(egc_AbsCue(viewE));
  const evc_Cue* partner = egc_internal::alikePartner(*this, kernelCountE, cueA);
  if (partner != nullptr && cue(0).sim(*partner) == 0.0f) return 0.0f;
  return evc_CueCollection::sim(cueA);
}

ebs_ObjectPtr egc_AbsHomCueArr::trafo(int32 precisionA) const {
  return egc_createTrafo(egc_classIdOf(egc_CID_AbsCue), gaborParam(), precisionA);
}

esm_OutStream& egc_AbsHomCueArr::write(esm_OutStream& outA) const {
  // init drops the jet count and keeps the amplitudes: written under the
  // new count, they made a form that was refused when read back. Such an
  // array is refused here, before anything is written.
  if (static_cast<int64>(countE) * gaborParam().size() != dataE.size()) {
    throw ert_Error("esm_OutStream& egc_AbsHomCueArr::write( esm_OutStream& outA ) const:\n%i amplitudes held for %i "
                    "jets of %i kernels",
                    dataE.size(), countE, gaborParam().size());
  }
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kAbsHomCueArrVersion, false);
  egc_internal::writeKey(outA, "gabor param = ");
  gaborParam().write(outA);
  egc_internal::endLine(outA);
  egc_internal::writeKey(outA, "number of cues = ");
  outA.write(countE);
  egc_internal::endLine(outA);
  egc_internal::writeKey(outA, "cue data:");
  egc_internal::endLine(outA);
  dataE.write(outA);
  return outA;
}

esm_InStream& egc_AbsHomCueArr::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kAbsHomCueArrVersion, false);
  egc_GaborParam param;
  egc_internal::expectKey(inA, "gabor param =");
  param.read(inA);
  egc_internal::expectKey(inA, "number of cues = ");
  int32 count = 0;
  inA.read(count);
  egc_internal::expectKey(inA, "cue data:");
  ebs_FloatArr data;
  data.read(inA);
  if (count < 0 || static_cast<int64>(count) * param.size() != data.size()) {
    throw ert_Error("esm_InStream& egc_AbsHomCueArr::read( esm_InStream& inA ):\n%i amplitudes stored for %i jets of "
                    "%i kernels",
                    data.size(), count, param.size());
  }
  size(count, param);
  if (data.size() > 0) std::memcpy(dataE.data, data.data, sizeof(float) * data.size());
  return inA;
}
