/*
 * Narrows assignment from a plain ebs_Object to the right family and passes it on to that family's
 * own virtual assignment, while comparison asks only for the class. The bases hold no data, so
 * nothing is copied here. The work operations of vtr_Track end in notImplemented, so a derived
 * track is usable only as far as it replaces them.
 */
#include "Kernel/common/src/Tracker/interfaces.h"

#include "Kernel/common/src/Tracker/tr_internal.h"

using vtr_internal::assignable;

// ---- vtr_Flow ----

ebs_Object& vtr_Flow::operator=(const ebs_Object& objectA) {
  // The checked reference has the static type vtr_Flow, so this picks the family's virtual
  // overload; a derived flow that overrides it, as vtr_GaborFlow does, takes over its parameters
  // from there.
  return operator=(assignable<vtr_Flow>(objectA, vtr_CID_Flow));
}

bool vtr_Flow::operator==(const ebs_Object& objectA) const { return objectA.isA(vtr_classIdOf(vtr_CID_Flow)); }

const ebs_ClassId& vtr_Flow::classId() const { return vtr_classIdOf(vtr_CID_Flow); }

// ---- vtr_Filter ----

ebs_Object& vtr_Filter::operator=(const ebs_Object& objectA) {
  return operator=(assignable<vtr_Filter>(objectA, vtr_CID_Filter));
}

bool vtr_Filter::operator==(const ebs_Object& objectA) const { return objectA.isA(vtr_classIdOf(vtr_CID_Filter)); }

const ebs_ClassId& vtr_Filter::classId() const { return vtr_classIdOf(vtr_CID_Filter); }

// ---- vtr_Revisor ----

ebs_Object& vtr_Revisor::operator=(const ebs_Object& objectA) {
  return operator=(assignable<vtr_Revisor>(objectA, vtr_CID_Revisor));
}

bool vtr_Revisor::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vtr_classIdOf(vtr_CID_Revisor));
}

const ebs_ClassId& vtr_Revisor::classId() const { return vtr_classIdOf(vtr_CID_Revisor); }

// ---- vtr_Track ----

ebs_Object& vtr_Track::operator=(const ebs_Object& objectA) {
  return operator=(assignable<vtr_Track>(objectA, vtr_CID_Track));
}

bool vtr_Track::operator==(const ebs_Object& objectA) const { return objectA.isA(vtr_classIdOf(vtr_CID_Track)); }

const ebs_ClassId& vtr_Track::classId() const { return vtr_classIdOf(vtr_CID_Track); }

// classId is virtual, so the message names the derived class. The throw must stay unconditional:
// callers with a return type have no return statement and rely on [[noreturn]].
void vtr_Track::notImplemented(const char* signatureA) const {
  throw ert_Error("%s:\nfunction is not implemented in %s", signatureA, classId().name);
}

const egp_SpatialGraph& vtr_Track::graph() const {
  notImplemented("const egp_SpatialGraph& vtr_Track::graph() const");
}

float vtr_Track::confidence() const { notImplemented("float vtr_Track::confidence() const"); }

int32 vtr_Track::trackId() const { notImplemented("int32 vtr_Track::trackId() const"); }

vde_TrackInfo vtr_Track::trackInfo() const { notImplemented("vde_TrackInfo vtr_Track::trackInfo() const"); }

// vtr_MultiTracker hands quality and smoothness to its prototype track on read and in its setters,
// so a track class used there has to replace both or those calls raise.
void vtr_Track::quality(float) { notImplemented("void vtr_Track::quality( float qualityA )"); }

void vtr_Track::smoothness(float) { notImplemented("void vtr_Track::smoothness( float smoothnessA )"); }

void vtr_Track::init(vde_Detector*, const eim_Image&, const egp_SpatialGraph&, float, double, int32) {
  notImplemented(
      "void vtr_Track::init( vde_Detector* detectorPtrA, const eim_Image& imageA, const egp_SpatialGraph& graphA, "
      "float confidenceA, double timeA, int32 idA )");
}

float vtr_Track::process(const eim_Image&, double) {
  notImplemented("float vtr_Track::process( const eim_Image& imageA, double timeA )");
}

void vtr_Track::inject(const eim_Image&, const egp_SpatialGraph&, float, double) {
  notImplemented(
      "void vtr_Track::inject( const eim_Image& imageA, const egp_SpatialGraph& graphA, float confidenceA, double "
      "timeA )");
}
