#include "Kernel/common/src/GaborCue/netintegrator.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GaborCue/classcheck_internal.h"
#include "Kernel/common/src/NeuralNet/net.h"
#include "Kernel/common/src/NeuralNet/nnlib.h"

namespace {

const int32 kNetIntegratorVersion = 100;

}  // namespace

egc_NetIntegrator::egc_NetIntegrator(const egc_NetIntegrator& integratorA) : ert_RefCounted(), evc_Integrator() {
  operator=(integratorA);
}

egc_NetIntegrator::egc_NetIntegrator(const ebs_Object& objectA) : ert_RefCounted(), evc_Integrator() {
  operator=(objectA);
}

ebs_Object& egc_NetIntegrator::operator=(const ebs_Object& objectA) {
  if (objectA.isA(classId())) return operator=(static_cast<const egc_NetIntegrator&>(objectA));
  if (objectA.isA(enn_classIdOf(enn_CID_Net))) {
    netRefE = objectA.clone();
    return *this;
  }
  throw ert_Error("ebs_Object& egc_NetIntegrator::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' "
                  "into '%s&'",
                  objectA.classId().name, classId().name);
}

evc_Integrator& egc_NetIntegrator::operator=(const evc_Integrator& integratorA) {
  operator=(static_cast<const ebs_Object&>(integratorA));
  return *this;
}

egc_NetIntegrator& egc_NetIntegrator::operator=(const egc_NetIntegrator& integratorA) {
  if (&integratorA != this) netRefE = integratorA.netRefE;
  return *this;
}

bool egc_NetIntegrator::operator==(const ebs_Object& objectA) const { return objectA.classId().number == classId().number; }

const ebs_ClassId& egc_NetIntegrator::classId() const { return egc_classIdOf(egc_CID_NetIntegrator); }

float egc_NetIntegrator::integrate(const ebs_FloatArr& simArrA) const {
  const ebs_Object* net = netRefE.get();
  if (net == nullptr || !net->isA(enn_classIdOf(enn_CID_Net))) {
    throw ert_Error("float egc_NetIntegrator::integrate( const ebs_FloatArr& simArrA ) const:\nthe integrator holds "
                    "no net ('%s')",
                    net == nullptr ? "NULL" : net->classId().name);
  }
  return static_cast<const enn_Net*>(net)->activity(simArrA);
}

esm_OutStream& egc_NetIntegrator::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kNetIntegratorVersion, false);
  egc_internal::writeKey(outA, "net ref = ");
  netRefE.write(outA);
  egc_internal::endLine(outA);
  return outA;
}

esm_InStream& egc_NetIntegrator::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kNetIntegratorVersion, false);
  egc_internal::expectKey(inA, "net ref =");
  netRefE.read(inA);
  return inA;
}
