// egc_NetIntegrator: one similarity from an array of similarities, the
// first output of a neural net (held as a private clone under "net ref").
// integrate without a net, or with a held object that is not a net, raises
// ert_Error; the net's own recall errors pass through. Equality compares
// the class only. One thread at a time (recall answers inside the net).
#ifndef KERNEL_COMMON_SRC_GABORCUE_NETINTEGRATOR_H_
#define KERNEL_COMMON_SRC_GABORCUE_NETINTEGRATOR_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/VisualCue/integrator.h"

class egc_NetIntegrator : public evc_Integrator {
 public:
  egc_NetIntegrator() {}
  egc_NetIntegrator(const egc_NetIntegrator& integratorA);
  explicit egc_NetIntegrator(const ebs_Object& objectA);
  ~egc_NetIntegrator() override {}

  // Takes integrators, and nets (cloned).
  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override { netRefE.release(); }

  evc_Integrator& operator=(const evc_Integrator& integratorA) override;
  float integrate(const ebs_FloatArr& simArrA) const override;

  virtual egc_NetIntegrator& operator=(const egc_NetIntegrator& integratorA);

  ebs_ObjectRef netRefE;
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_NETINTEGRATOR_H_
