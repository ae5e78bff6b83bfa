/*
 * Copies, stores and scores the result of a staged evaluation. Both constructors that take an
 * object and the generic assignment end in the one typed assignment, and a generic source passes a
 * class check on the way. Write and read go through the base part, the version and the fields in
 * the same order, so a change to one needs the same change in the other.
 */
#include "Kernel/common/src/LearnedFeature/opinion.h"

#include <cmath>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"

using vlf_internal::readField;
using vlf_internal::writeField;

namespace {

const int32 kOpinionVersion = 100;

}  // namespace

// Once e has shrunk to 0 the fraction is exactly 1 or -1, so large inputs saturate. At tA = 0 the
// second branch gives (1 - 1) / (1 + 1) = 0.
double vlf_halfTanh(double tA) {
  if (tA > 0.0) {
    const double e = std::exp(-tA);
    return (1.0 - e) / (1.0 + e);
  }
  const double e = std::exp(tA);
  return (e - 1.0) / (e + 1.0);
}

vlf_Opinion::vlf_Opinion(const vlf_Opinion& opinionA) : ert_RefCounted(), ebs_Object(opinionA) {
  operator=(opinionA);
}

vlf_Opinion::vlf_Opinion(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vlf_Opinion::operator=(const ebs_Object& objectA) {
  return operator=(vlf_internal::assignable<vlf_Opinion>(objectA, vlf_CID_Opinion));
}

vlf_Opinion& vlf_Opinion::operator=(const vlf_Opinion& opinionA) {
  if (this == &opinionA) return *this;
  activityE = opinionA.activityE;
  stageE = opinionA.stageE;
  stagesE = opinionA.stagesE;
  statusE = opinionA.statusE;
  confidenceE = opinionA.confidenceE;
  hitE = opinionA.hitE;
  return *this;
}

bool vlf_Opinion::operator==(const ebs_Object& objectA) const { return objectA.isA(vlf_classIdOf(vlf_CID_Opinion)); }

const ebs_ClassId& vlf_Opinion::classId() const { return vlf_classIdOf(vlf_CID_Opinion); }

esm_OutStream& vlf_Opinion::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kOpinionVersion, true);
  writeField(outA, "activity =   ", activityE);
  writeField(outA, "stage =      ", stageE);
  writeField(outA, "stages =     ", stagesE);
  writeField(outA, "status =     ", statusE);
  writeField(outA, "confidence = ", confidenceE);
  writeField(outA, "hit = ", hitE);
  return outA;
}

esm_InStream& vlf_Opinion::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kOpinionVersion, true);
  readField(inA, "activity =", activityE);
  readField(inA, "stage =", stageE);
  readField(inA, "stages =", stagesE);
  readField(inA, "status =", statusE);
  readField(inA, "confidence =", confidenceE);
  readField(inA, "hit =", hitE);
  return inA;
}

double vlf_Opinion::score() const {
  const double base = static_cast<double>(statusE > 0 ? stagesE : stageE);
  // The product is taken in single precision, as the stored scores were.
  const double c = static_cast<double>(confidenceE * 0.001f);
  // The squashed confidence lies in -1 to 1, so this adds 0 to 1 to the base: stage 2 with
  // confidence 1000 has c = 1 and scores about 2.73.
  return (base + 0.5) + 0.5 * vlf_halfTanh(c);
}
