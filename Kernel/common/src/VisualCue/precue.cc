/*
 * Implements what pre-cues and their creators share: assignment with a class test, equality by
 * class, and the making of a new pre-cue. Assignment from a general object first passes
 * checkAssignable and then goes to the virtual typed operator=, which a derived class can override
 * to copy its fields. newPreCue asks preCueClassId for the class, creates an object of it and lets
 * the derived creator's createPreCue fill it.
 */
#include "Kernel/common/src/VisualCue/precue.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/VisualCue/classcheck_internal.h"

ebs_Object& evc_PreCue::operator=(const ebs_Object& objectA) {
  evc_internal::checkAssignable(objectA, evc_CID_PreCue);
  return operator=(static_cast<const evc_PreCue&>(objectA));
}

bool evc_PreCue::operator==(const ebs_Object& objectA) const { return objectA.isA(evc_classIdOf(evc_CID_PreCue)); }

const ebs_ClassId& evc_PreCue::classId() const { return evc_classIdOf(evc_CID_PreCue); }

// Goes through the ebs_Object overload so that the class test also runs when the target is known
// only as a pre-image.
eim_PreImage& evc_PreCue::operator=(const eim_PreImage& preImageA) {
  operator=(static_cast<const ebs_Object&>(preImageA));
  return *this;
}

// With no fields here there is nothing to copy; fields of a derived class keep their values unless
// it overrides this.
evc_PreCue& evc_PreCue::operator=(const evc_PreCue&) { return *this; }

bool evc_PreCue::hasGraph() const { return false; }

void evc_PreCue::getGraph(egp_SpatialGraph&) const {
  throw ert_Error("%s:\nFunction is not available in %s",
                  "virtual void evc_PreCue::getGraph( egp_SpatialGraph& graphA ) const", classId().name);
}

evc_PreCueCreator::evc_PreCueCreator(const evc_PreCueCreator& creatorA) : ert_RefCounted(), ebs_Object() {
  // During construction the virtual call resolves to this class's own version, never to that of a
  // derived creator.
  operator=(creatorA);
}

evc_PreCueCreator::evc_PreCueCreator(const ebs_Object& objectA) : ert_RefCounted(), ebs_Object() {
  operator=(objectA);
}

ebs_Object& evc_PreCueCreator::operator=(const ebs_Object& objectA) {
  evc_internal::checkAssignable(objectA, evc_CID_PreCueCreator);
  return operator=(static_cast<const evc_PreCueCreator&>(objectA));
}

bool evc_PreCueCreator::operator==(const ebs_Object& objectA) const {
  return objectA.isA(evc_classIdOf(evc_CID_PreCueCreator));
}

const ebs_ClassId& evc_PreCueCreator::classId() const { return evc_classIdOf(evc_CID_PreCueCreator); }

evc_PreCueCreator& evc_PreCueCreator::operator=(const evc_PreCueCreator&) { return *this; }

ebs_ObjectRef evc_PreCueCreator::newPreCue(const eim_Image& imageA, const egp_SpatialGraph& graphA,
                                           int32 idA) const {
  const ebs_ClassId& preCueClass = preCueClassId();
  // The new object is filled as a pre-cue: any other class is refused
  // rather than taken for one.
  if (!preCueClass.isA(evc_classIdOf(evc_CID_PreCue))) {
    throw ert_Error("virtual ebs_ObjectRef evc_PreCueCreator::newPreCue( const eim_Image& imageA, const "
                    "egp_SpatialGraph& graphA, int32 idA ) const:\n'%s' is not a pre-cue",
                    preCueClass.name != nullptr ? preCueClass.name : "");
  }
  // An abstract class such as evc_PreCue itself passes the test above and fails here, at creation.
  ebs_ObjectRef preCue(preCueClass);
  // The cast is unchecked and relies on the isA test above.
  createPreCue(imageA, graphA, idA, static_cast<evc_PreCue&>(*preCue.get()));
  return preCue;
}

ebs_ObjectRef evc_PreCueCreator::createPreCue(const eim_Image& imageA, const egp_SpatialGraph& graphA,
                                              int32 idA) const {
  return newPreCue(imageA, graphA, idA);
}
