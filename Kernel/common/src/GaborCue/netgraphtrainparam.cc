/*
 * Bundles the five parts of a net graph's training setup into one object that is copied, compared
 * and stored as a whole. Both constructors go through assignment, and assignment from a base
 * reference goes through a class check to the one overload that copies the members. write and read
 * hand each member its own part of the stream behind a key, so they must name the members in the
 * same order. A new member belongs in the copy, the comparison, write and read alike.
 */
#include "Kernel/common/src/GaborCue/netgraphtrainparam.h"

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GaborCue/classcheck_internal.h"

namespace {

const int32 kNetGraphTrainParamVersion = 100;

void writeMember(esm_OutStream& outA, const char* keyA, const ebs_Object& memberA) {
  egc_internal::writeKey(outA, keyA);
  memberA.write(outA);
  egc_internal::endLine(outA);
}

// Takes the key before the member reads itself, so each member starts right behind its own key.
void readMember(esm_InStream& inA, const char* keyA, ebs_Object& memberA) {
  egc_internal::expectKey(inA, keyA);
  memberA.read(inA);
}

}  // namespace

egc_NetGraphTrainParam::egc_NetGraphTrainParam(const egc_NetGraphTrainParam& paramA)
    : ert_RefCounted(), evc_GraphTrainParam() {
  operator=(paramA);
}

egc_NetGraphTrainParam::egc_NetGraphTrainParam(const ebs_Object& objectA) : ert_RefCounted(), evc_GraphTrainParam() {
  operator=(objectA);
}

// The class check must come before the static_cast, which itself checks nothing at run time.
ebs_Object& egc_NetGraphTrainParam::operator=(const ebs_Object& objectA) {
  egc_internal::checkAssignable(objectA, egc_CID_NetGraphTrainParam);
  return operator=(static_cast<const egc_NetGraphTrainParam&>(objectA));
}

// The cast to ebs_Object selects the checking overload. Passing paramA on unchanged would call
// this same operator again without end.
evc_GraphTrainParam& egc_NetGraphTrainParam::operator=(const evc_GraphTrainParam& paramA) {
  operator=(static_cast<const ebs_Object&>(paramA));
  return *this;
}

egc_NetGraphTrainParam& egc_NetGraphTrainParam::operator=(const egc_NetGraphTrainParam& paramA) {
  if (&paramA == this) return *this;
  trainDataParamE = paramA.trainDataParamE;
  activitySchemeE = paramA.activitySchemeE;
  trainParamE = paramA.trainParamE;
  learnParamE = paramA.learnParamE;
  rawNodeNetE = paramA.rawNodeNetE;
  return *this;
}

bool egc_NetGraphTrainParam::operator==(const ebs_Object& objectA) const {
  // Another class compares as unequal rather than raising an error, and the cast below relies on
  // this test.
  if (!objectA.isA(classId())) return false;
  const egc_NetGraphTrainParam& other = static_cast<const egc_NetGraphTrainParam&>(objectA);
  return trainDataParamE == other.trainDataParamE && activitySchemeE == other.activitySchemeE &&
         trainParamE == other.trainParamE && learnParamE == other.learnParamE && rawNodeNetE == other.rawNodeNetE;
}

const ebs_ClassId& egc_NetGraphTrainParam::classId() const { return egc_classIdOf(egc_CID_NetGraphTrainParam); }

esm_OutStream& egc_NetGraphTrainParam::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kNetGraphTrainParamVersion, false);
  // The keys are padded so that the values line up in text; read names them without the padding.
  writeMember(outA, "train data param = ", trainDataParamE);
  writeMember(outA, "activity scheme =  ", activitySchemeE);
  writeMember(outA, "train param =      ", trainParamE);
  writeMember(outA, "learn param =      ", learnParamE);
  writeMember(outA, "raw node net =     ", rawNodeNetE);
  return outA;
}

esm_InStream& egc_NetGraphTrainParam::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kNetGraphTrainParamVersion, false);
  readMember(inA, "train data param =", trainDataParamE);
  readMember(inA, "activity scheme =", activitySchemeE);
  readMember(inA, "train param =", trainParamE);
  readMember(inA, "learn param =", learnParamE);
  readMember(inA, "raw node net =", rawNodeNetE);
  return inA;
}
