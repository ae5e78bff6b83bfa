/*
 * Gives the two abstract bases their class-checked assignment, equality and class ids. Assigning
 * from an ebs_Object runs the class check first, which throws before anything changes, and then
 * passes on to the virtual typed assignment. The constructors from an object take the same path.
 */
#include "Kernel/common/src/VisualCue/clustering.h"

#include "Kernel/common/src/VisualCue/classcheck_internal.h"

// While a base is under construction, virtual calls stop at that base. The typed assignment
// reached from here is therefore evc_Clusterer's own empty one, and a derived class must copy its
// own fields itself.
evc_Clusterer::evc_Clusterer(const ebs_Object& objectA) : ert_RefCounted(), ebs_Object() { operator=(objectA); }

ebs_Object& evc_Clusterer::operator=(const ebs_Object& objectA) {
  evc_internal::checkAssignable(objectA, evc_CID_Clusterer);
  // Through the virtual table: the most-derived typed assignment runs.
  operator=(static_cast<const evc_Clusterer&>(objectA));
  return *this;
}

bool evc_Clusterer::operator==(const ebs_Object& objectA) const {
  return objectA.isA(evc_classIdOf(evc_CID_Clusterer));
}

const ebs_ClassId& evc_Clusterer::classId() const { return evc_classIdOf(evc_CID_Clusterer); }

evc_Clusterer& evc_Clusterer::operator=(const evc_Clusterer&) { return *this; }

evc_ClusterRelator::evc_ClusterRelator(const ebs_Object& objectA) : ert_RefCounted(), ebs_Object() {
  operator=(objectA);
}

ebs_Object& evc_ClusterRelator::operator=(const ebs_Object& objectA) {
  evc_internal::checkAssignable(objectA, evc_CID_ClusterRelator);
  operator=(static_cast<const evc_ClusterRelator&>(objectA));
  return *this;
}

bool evc_ClusterRelator::operator==(const ebs_Object& objectA) const {
  return objectA.isA(evc_classIdOf(evc_CID_ClusterRelator));
}

const ebs_ClassId& evc_ClusterRelator::classId() const { return evc_classIdOf(evc_CID_ClusterRelator); }

evc_ClusterRelator& evc_ClusterRelator::operator=(const evc_ClusterRelator&) { return *this; }
