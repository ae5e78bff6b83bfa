/*
 * Scales a vector to unit length behind the generic vector-map interface. Assignment from an
 * interface or object reference goes through one class check, then reaches the typed overload.
 * Writing puts the base part before the version, and reading takes them back in that same order.
 */
#include "Kernel/common/src/Tensor/normalizer.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

const int32 kVersion = 100;

}  // namespace

ets_Normalizer& ets_Normalizer::operator=(const ets_Normalizer& mapA) {
  // The qualified call bypasses virtual dispatch; an unqualified one would pick the ets_VectorMap
  // overload below, which leads back here without end.
  if (this != &mapA) ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(mapA));
  return *this;
}

ebs_Object& ets_Normalizer::operator=(const ebs_Object& objectA) {
  if (objectA.isA(ets_classIdOf(ets_CID_Normalizer))) {
    if (const ets_Normalizer* map = dynamic_cast<const ets_Normalizer*>(&objectA)) return operator=(*map);
  }
  throw ert_Error("ebs_Object& ets_Normalizer::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into '%s&'",
                  objectA.classId().name, "ets_Normalizer");
}

ets_VectorMap& ets_Normalizer::operator=(const ets_VectorMap& mapA) {
  operator=(static_cast<const ebs_Object&>(mapA));
  return *this;
}

const ebs_ClassId& ets_Normalizer::classId() const { return ets_classIdOf(ets_CID_Normalizer); }

esm_OutStream& ets_Normalizer::write(esm_OutStream& outA) const {
  ets_VectorMap::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  return outA;
}

esm_InStream& ets_Normalizer::read(esm_InStream& inA) {
  ets_VectorMap::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  return inA;
}

const ets_VectorMap& ets_Normalizer::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  // The input is const, so the scaling runs in place on the copy: (3, 4) has length 5 and becomes
  // (0.6, 0.8).
  outVecA = inVecA;
  outVecA.normalize();
  return *this;
}
