/*
 * Gives the two detector bases their default behaviour. An untyped assignment first checks the
 * class of its source, then casts and hands over to the typed assignment, which is virtual, so a
 * derived override is reached. Equality asks only for the class of the right-hand side, and the
 * optional operations throw an error that names their signature.
 */
#include "Kernel/common/src/BitFeature/bitdetector.h"

#include "Kernel/common/src/BitFeature/bitfeaturelib.h"
#include "Kernel/common/src/BitFeature/feature_internal.h"

// The check must precede the static_cast, which verifies nothing itself. The cast also selects the
// typed overload; without it the call would pick this function again and recurse without end.
ebs_Object& vbf_Detector::operator=(const ebs_Object& objectA) {
  vbf_internal::checkAssignable(objectA, vbf_CID_Detector);
  return operator=(static_cast<const vbf_Detector&>(objectA));
}

// Copies nothing; a derived class with fields must override it for untyped assignment to carry
// them over.
vbf_Detector& vbf_Detector::operator=(const vbf_Detector&) { return *this; }

// Only the argument's class is tested, so an object of a derived class passes too.
bool vbf_Detector::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vbf_classIdOf(vbf_CID_Detector));
}

const ebs_ClassId& vbf_Detector::classId() const { return vbf_classIdOf(vbf_CID_Detector); }

// classId() is virtual, so the message names the class that last overrode it.
int32 vbf_Detector::process(const eim_ByteImage&, ets_Float3DVecArr&, ebs_FloatArr&) const {
  throw ert_Error("%s:\nFunction is not implemented in %s",
                  "int32 vbf_Detector::process( const eim_ByteImage& imageA, ets_Float3DVecArr& ulsArrA, "
                  "ebs_FloatArr& actArrA ) const",
                  classId().name);
}

int32 vbf_Detector::process(const eim_ByteImage&, const ets_Float3DVecArr&, ets_Float3DVecArr&,
                            ebs_FloatArr&) const {
  throw ert_Error("%s:\nFunction is not implemented in %s",
                  "int32 vbf_Detector::process( const eim_ByteImage& imageA, const ets_Float3DVecArr& inUlsArrA, "
                  "ets_Float3DVecArr& outUlsArrA, ebs_FloatArr& outActArrA ) const",
                  classId().name);
}

ebs_Object& vbf_LocalDetector::operator=(const ebs_Object& objectA) {
  vbf_internal::checkAssignable(objectA, vbf_CID_LocalDetector);
  return operator=(static_cast<const vbf_LocalDetector&>(objectA));
}

vbf_LocalDetector& vbf_LocalDetector::operator=(const vbf_LocalDetector&) { return *this; }

bool vbf_LocalDetector::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vbf_classIdOf(vbf_CID_LocalDetector));
}

const ebs_ClassId& vbf_LocalDetector::classId() const { return vbf_classIdOf(vbf_CID_LocalDetector); }

// The text names the reference its first form returned; a copy is returned.
ebs_FloatArr vbf_LocalDetector::actArr() const {
  throw ert_Error("const ebs_FloatArr& vbf_LocalDetector::actArr() const:\nFunction is not implemented");
}
