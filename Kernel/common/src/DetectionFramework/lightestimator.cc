/*
 * Supplies the shared part of light estimators. Assignment changes nothing and equality looks at
 * the class alone, so a derived estimator with parameters has to override both; process() is left
 * to it as well.
 */
#include "Kernel/common/src/DetectionFramework/lightestimator.h"

#include "Kernel/common/src/DetectionFramework/dt_internal.h"

ebs_Object& vde_LightEstimator::operator=(const ebs_Object& objectA) {
  return operator=(vde_internal::assignable<vde_LightEstimator>(objectA, vde_CID_LightEstimator));
}

vde_LightEstimator& vde_LightEstimator::operator=(const vde_LightEstimator&) { return *this; }

bool vde_LightEstimator::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vde_classIdOf(vde_CID_LightEstimator));
}

const ebs_ClassId& vde_LightEstimator::classId() const { return vde_classIdOf(vde_CID_LightEstimator); }
