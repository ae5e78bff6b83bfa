/*
 * Supplies the class tags and the assignments of two bases without fields. Only the training
 * parameters test the class, both on assignment and in comparison.
 */
#include "Kernel/common/src/VisualCue/integrator.h"

#include "Kernel/common/src/VisualCue/classcheck_internal.h"

const ebs_ClassId& evc_Integrator::classId() const { return evc_classIdOf(evc_CID_Integrator); }

evc_Integrator& evc_Integrator::operator=(const evc_Integrator&) { return *this; }

ebs_Object& evc_GraphTrainParam::operator=(const ebs_Object& objectA) {
  evc_internal::checkAssignable(objectA, evc_CID_GraphTrainParam);
  // Through the virtual table: the most-derived typed assignment runs.
  operator=(static_cast<const evc_GraphTrainParam&>(objectA));
  return *this;
}

bool evc_GraphTrainParam::operator==(const ebs_Object& objectA) const {
  return objectA.isA(evc_classIdOf(evc_CID_GraphTrainParam));
}

const ebs_ClassId& evc_GraphTrainParam::classId() const { return evc_classIdOf(evc_CID_GraphTrainParam); }

// There is nothing to copy at this level; a derived set overrides this to copy its own fields and
// is reached from the untyped assignment above.
evc_GraphTrainParam& evc_GraphTrainParam::operator=(const evc_GraphTrainParam&) { return *this; }
