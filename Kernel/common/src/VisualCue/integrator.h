// Two field-less abstract bases for comparing cue graphs with images:
// evc_Integrator folds the per-node similarities of a graph into one (the
// Gabor module's net integrator is the concrete one), evc_GraphTrainParam is
// the identity of graph-training parameter sets. Both store only their class
// tag. The integrator keeps ebs_Object's untested assignment and class-number
// equality; the training parameters test the class on assignment and count
// any derived set as equal.
#ifndef KERNEL_COMMON_SRC_VISUALCUE_INTEGRATOR_H_
#define KERNEL_COMMON_SRC_VISUALCUE_INTEGRATOR_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/object.h"

class evc_Integrator : public ebs_Object {
 public:
  evc_Integrator() {}
  evc_Integrator(const evc_Integrator&) : ert_RefCounted(), ebs_Object() {}
  ~evc_Integrator() override {}

  const ebs_ClassId& classId() const override;

  virtual evc_Integrator& operator=(const evc_Integrator& integratorA);
  // One similarity for the whole graph from one per node, in node order.
  virtual float integrate(const ebs_FloatArr& simArrA) const = 0;

  using ebs_Object::operator=;
};

class evc_GraphTrainParam : public ebs_Object {
 public:
  evc_GraphTrainParam() {}
  evc_GraphTrainParam(const evc_GraphTrainParam&) : ert_RefCounted(), ebs_Object() {}
  ~evc_GraphTrainParam() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;

  virtual evc_GraphTrainParam& operator=(const evc_GraphTrainParam& paramA);
};

#endif  // KERNEL_COMMON_SRC_VISUALCUE_INTEGRATOR_H_
