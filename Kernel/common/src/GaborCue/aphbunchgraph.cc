/*
 * Adds to the general cue graph a typed way to reach the Gabor parameters of its bunch array, and
 * builds the image transform from them. It has no data of its own: assignment, writing and reading
 * hand the content to the base class, and the stream gains just a version record.
 */
#include "Kernel/common/src/GaborCue/aphbunchgraph.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GaborCue/classcheck_internal.h"

namespace {

const int32 kBunchGraphVersion = 100;

}  // namespace

egc_APhBunchGraph::egc_APhBunchGraph(const egc_APhBunchGraph& graphA) : ert_RefCounted(), evc_CueGraph() {
  operator=(graphA);
}

egc_APhBunchGraph::egc_APhBunchGraph(const ebs_Object& objectA) : ert_RefCounted(), evc_CueGraph() {
  operator=(objectA);
}

ebs_Object& egc_APhBunchGraph::operator=(const ebs_Object& objectA) {
  // Assignment from a general cue graph also passes through this check, since that overload
  // forwards here.
  egc_internal::checkAssignable(objectA, egc_CID_APhBunchGraph);
  return operator=(static_cast<const egc_APhBunchGraph&>(objectA));
}

evc_CueGraph& egc_APhBunchGraph::operator=(const evc_CueGraph& graphA) {
  operator=(static_cast<const ebs_Object&>(graphA));
  return *this;
}

egc_APhBunchGraph& egc_APhBunchGraph::operator=(const egc_APhBunchGraph& graphA) {
  if (&graphA == this) return *this;
  evc_CueGraph::operator=(static_cast<const evc_CueGraph&>(graphA));
  return *this;
}

const ebs_ClassId& egc_APhBunchGraph::classId() const { return egc_classIdOf(egc_CID_APhBunchGraph); }

const egc_GaborParam& egc_APhBunchGraph::gaborParam() const {
  static const char kSig[] = "const egc_GaborParam& egc_APhBunchGraph::gaborParam() const";
  const ebs_Object* held = cueCollectionRefE.get();
  if (held == nullptr) throw ert_Error("%s: the graph holds no cue collection", kSig);
  // The collection is held as a general object, so its class is tested before the cast. The
  // returned reference points into that collection and is valid only as long as the collection
  // lives.
  if (!held->isA(egc_classIdOf(egc_CID_APhBunchCueArr))) {
    throw ert_Error("%s: cannot extract gabor parameter form cue data collection '%s'", kSig, held->classId().name);
  }
  return static_cast<const egc_APhBunchCueArr*>(held)->gaborParam();
}

ebs_ObjectPtr egc_APhBunchGraph::trafo(int32 precisionA) const {
  return egc_createTrafo(egc_classIdOf(egc_CID_APhCue), gaborParam(), precisionA);
}

esm_OutStream& egc_APhBunchGraph::write(esm_OutStream& outA) const {
  evc_CueGraph::write(outA);
  // The version record follows the base graph's data, and read() takes the two in this order.
  ebs_writeVersion(outA, classId(), kBunchGraphVersion, false);
  return outA;
}

esm_InStream& egc_APhBunchGraph::read(esm_InStream& inA) {
  evc_CueGraph::read(inA);
  ebs_version(inA, classId(), kBunchGraphVersion, false);
  return inA;
}
