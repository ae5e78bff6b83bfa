/*
 * Keeps one net per node and lends them out through a single member cue. That member also holds
 * the parameter set for the whole array, so size, copying and reading all set it there. cue points
 * the member at the requested net and returns it, which means a later call changes what an earlier
 * reference shows.
 */
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GaborCue/absnetcue.h"
#include "Kernel/common/src/GaborCue/classcheck_internal.h"

namespace {

const int32 kAbsNetCueArrVersion = 100;

}  // namespace

egc_AbsNetCueArr::egc_AbsNetCueArr(const egc_AbsNetCueArr& arrA) : ert_RefCounted(), evc_CueCollection() {
  operator=(arrA);
}

egc_AbsNetCueArr::egc_AbsNetCueArr(const ebs_Object& objectA) : ert_RefCounted(), evc_CueCollection() {
  operator=(objectA);
}

ebs_Object& egc_AbsNetCueArr::operator=(const ebs_Object& objectA) {
  egc_internal::checkAssignable(objectA, egc_CID_AbsNetCueArr);
  return operator=(static_cast<const egc_AbsNetCueArr&>(objectA));
}

evc_CueCollection& egc_AbsNetCueArr::operator=(const evc_CueCollection& collectionA) {
  operator=(static_cast<const ebs_Object&>(collectionA));
  return *this;
}

egc_AbsNetCueArr& egc_AbsNetCueArr::operator=(const egc_AbsNetCueArr& arrA) {
  if (&arrA == this) return *this;
  // Sets the parameters along with the count; the net last bound to the member is not copied,
  // because cue binds it afresh.
  size(arrA.size(), arrA.gaborParam());
  netArrE = arrA.netArrE;
  return *this;
}

const ebs_ClassId& egc_AbsNetCueArr::classId() const { return egc_classIdOf(egc_CID_AbsNetCueArr); }

void egc_AbsNetCueArr::size(int32 sizeA, const egc_GaborParam& gaborParamA) {
  netArrE.size(sizeA);
  memberE.gaborParamE = gaborParamA;
}

// After cue( 0 ) and cue( 1 ) both references name the same object, now bound to net 1. The entry
// itself is not checked here: a missing net shows only when sim is called. An empty array rejects
// every index.
const evc_Cue& egc_AbsNetCueArr::cue(int32 indexA) const {
  if (indexA < 0 || indexA >= size()) {
    throw ert_RangeError("const evc_Cue& egc_AbsNetCueArr::cue( int32 indexA ) const: indexA = %i is out of range [ 0, "
                         "%i ]",
                         indexA, size() - 1);
  }
  // The member shares the node's net (no clone): reference counting only.
  memberE.netRefE.ptr() = netArrE[indexA].ptr();
  return memberE;
}

ebs_ObjectPtr egc_AbsNetCueArr::trafo(int32 precisionA) const {
  return egc_createTrafo(egc_classIdOf(egc_CID_AbsCue), gaborParam(), precisionA);
}

esm_OutStream& egc_AbsNetCueArr::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kAbsNetCueArrVersion, false);
  egc_internal::writeKey(outA, "gabor param = ");
  gaborParam().write(outA);
  egc_internal::endLine(outA);
  egc_internal::writeKey(outA, "net arr = ");
  netArrE.write(outA);
  egc_internal::endLine(outA);
  return outA;
}

esm_InStream& egc_AbsNetCueArr::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kAbsNetCueArrVersion, false);
  egc_GaborParam param;
  egc_internal::expectKey(inA, "gabor param =");
  param.read(inA);
  egc_internal::expectKey(inA, "net arr =");
  netArrE.read(inA);
  // This class writes no count of its own, so the length comes from the net array just read; the
  // call also puts the parameters into the member.
  size(netArrE.size(), param);
  return inA;
}
