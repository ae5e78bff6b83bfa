#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GaborCue/classcheck_internal.h"
#include "Kernel/common/src/GaborCue/dispcuearr_internal.h"
#include "Kernel/common/src/GaborCue/dispcuearrthrrelator.h"
#include "Kernel/common/src/VisualCue/classcheck_internal.h"

namespace {

const int32 kRelatorVersion = 100;

}  // namespace

egc_DispCueArrThrWgtRelator::egc_DispCueArrThrWgtRelator(const egc_DispCueArrThrWgtRelator& relatorA)
    : ert_RefCounted(), evc_DispSimRelator() {
  operator=(relatorA);
}

egc_DispCueArrThrWgtRelator::egc_DispCueArrThrWgtRelator(const ebs_Object& objectA)
    : ert_RefCounted(), evc_DispSimRelator() {
  operator=(objectA);
}

ebs_Object& egc_DispCueArrThrWgtRelator::operator=(const ebs_Object& objectA) {
  egc_internal::checkAssignable(objectA, egc_CID_DispCueArrThrWgtRelator);
  return operator=(static_cast<const egc_DispCueArrThrWgtRelator&>(objectA));
}

evc_DispSimRelator& egc_DispCueArrThrWgtRelator::operator=(const evc_DispSimRelator& relatorA) {
  operator=(static_cast<const ebs_Object&>(relatorA));
  return *this;
}

egc_DispCueArrThrWgtRelator& egc_DispCueArrThrWgtRelator::operator=(const egc_DispCueArrThrWgtRelator& relatorA) {
  if (&relatorA == this) return *this;
  evc_DispSimRelator::operator=(static_cast<const evc_DispSimRelator&>(relatorA));
  thresholdE = relatorA.thresholdE;
  nodeWeightArrE = relatorA.nodeWeightArrE;
  return *this;
}

const ebs_ClassId& egc_DispCueArrThrWgtRelator::classId() const {
  return egc_classIdOf(egc_CID_DispCueArrThrWgtRelator);
}

void egc_DispCueArrThrWgtRelator::init() {
  thresholdE = 0.0f;
  nodeWeightArrE.size(0);
}

bool egc_DispCueArrThrWgtRelator::isCompatibleCue1(const ebs_ClassId& classIdA) const {
  return classIdA.isA(egc_classIdOf(egc_CID_APhHomCueArr));
}

bool egc_DispCueArrThrWgtRelator::isCompatibleCue2(const ebs_ClassId& classIdA) const {
  return classIdA.isA(egc_classIdOf(egc_CID_APhHomCueArr));
}

float egc_DispCueArrThrWgtRelator::sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const {
  return egc_internal::dispArrSim(cue1A, cue2A, thresholdE, &nodeWeightArrE,
                                  "float egc_DispCueArrThrWgtRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A "
                                  ") const");
}

float egc_DispCueArrThrWgtRelator::disp(const evc_Cue& cue1A, const evc_Cue& cue2A, ets_Float2DVec& vecA) const {
  return cue1A.disp(cue2A, vecA);
}

esm_OutStream& egc_DispCueArrThrWgtRelator::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kRelatorVersion, false);
  evc_internal::writeField(outA, "threshold = ", thresholdE);
  egc_internal::writeKey(outA, "node weight arr = ");
  nodeWeightArrE.write(outA);
  egc_internal::endLine(outA);
  return outA;
}

esm_InStream& egc_DispCueArrThrWgtRelator::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kRelatorVersion, false);
  // Both fields are taken once both are read: a form cut inside the weights
  // left the stored threshold with the old (or half-read) weights.
  float threshold = 0.0f;
  ebs_FloatArr weights;
  evc_internal::readField(inA, "threshold =", threshold);
  egc_internal::expectKey(inA, "node weight arr =");
  weights.read(inA);
  thresholdE = threshold;
  nodeWeightArrE = weights;
  return inA;
}
