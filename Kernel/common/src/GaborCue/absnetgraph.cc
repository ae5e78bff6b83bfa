/*
 * Provides a cue graph whose nodes are judged by nets, adding to the base graph access to the
 * Gabor parameters and the matching transform. It has no fields of its own: copying and storing
 * pass through the base class, and the parameters are looked up in the held collection on each
 * call.
 */
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GaborCue/absnetcue.h"
#include "Kernel/common/src/GaborCue/classcheck_internal.h"

namespace {

const int32 kAbsNetGraphVersion = 100;

}  // namespace

egc_AbsNetGraph::egc_AbsNetGraph(const egc_AbsNetGraph& graphA) : ert_RefCounted(), evc_CueGraph() {
  operator=(graphA);
}

egc_AbsNetGraph::egc_AbsNetGraph(const ebs_Object& objectA) : ert_RefCounted(), evc_CueGraph() {
  operator=(objectA);
}

ebs_Object& egc_AbsNetGraph::operator=(const ebs_Object& objectA) {
  egc_internal::checkAssignable(objectA, egc_CID_AbsNetGraph);
  return operator=(static_cast<const egc_AbsNetGraph&>(objectA));
}

evc_CueGraph& egc_AbsNetGraph::operator=(const evc_CueGraph& graphA) {
  operator=(static_cast<const ebs_Object&>(graphA));
  return *this;
}

egc_AbsNetGraph& egc_AbsNetGraph::operator=(const egc_AbsNetGraph& graphA) {
  if (&graphA == this) return *this;
  // The qualified name calls the base version directly; an unqualified call would come back here
  // through the class-checking overloads.
  evc_CueGraph::operator=(static_cast<const evc_CueGraph&>(graphA));
  return *this;
}

const ebs_ClassId& egc_AbsNetGraph::classId() const { return egc_classIdOf(egc_CID_AbsNetGraph); }

// The result refers into the held array, so it must not be used after that collection is replaced
// or released. trafo goes through here and fails the same way without a net array.
const egc_GaborParam& egc_AbsNetGraph::gaborParam() const {
  static const char kSig[] = "const egc_GaborParam& egc_AbsNetGraph::gaborParam() const";
  const ebs_Object* held = cueCollectionRefE.get();
  if (held == nullptr) throw ert_Error("%s: the graph holds no cue collection", kSig);
  if (!held->isA(egc_classIdOf(egc_CID_AbsNetCueArr))) {
    throw ert_Error("%s: cannot extract gabor parameter form cue data collection '%s'", kSig, held->classId().name);
  }
  return static_cast<const egc_AbsNetCueArr*>(held)->gaborParam();
}

ebs_ObjectPtr egc_AbsNetGraph::trafo(int32 precisionA) const {
  return egc_createTrafo(egc_classIdOf(egc_CID_AbsCue), gaborParam(), precisionA);
}

esm_OutStream& egc_AbsNetGraph::write(esm_OutStream& outA) const {
  evc_CueGraph::write(outA);
  ebs_writeVersion(outA, classId(), kAbsNetGraphVersion, false);
  return outA;
}

esm_InStream& egc_AbsNetGraph::read(esm_InStream& inA) {
  // The base graph comes first and this class's version after it, matching the order in write.
  evc_CueGraph::read(inA);
  ebs_version(inA, classId(), kAbsNetGraphVersion, false);
  return inA;
}
