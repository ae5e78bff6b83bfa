/*
 * Gives vector maps the behaviour that needs no knowledge of the concrete map: class-checked
 * assignment and comparison, a stream form left to ebs_Object, and the by-value map, which runs
 * the derived class's two-argument map on a fresh result.
 */
#include "Kernel/common/src/Tensor/vectormap.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

ebs_Object& ets_VectorMap::operator=(const ebs_Object& objectA) {
  const ebs_ClassId& own = ets_classIdOf(ets_CID_VectorMap);
  if (!objectA.isA(own)) {
    throw ert_Error("ebs_Object& ets_VectorMap::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into '%s&'",
                    objectA.classId().name, own.name);
  }
  // Virtual call: a class whose typed assignment forwards to the object assignment must override
  // both, or they call each other without end.
  operator=(static_cast<const ets_VectorMap&>(objectA));
  return *this;
}

bool ets_VectorMap::operator==(const ebs_Object& objectA) const {
  return objectA.isA(ets_classIdOf(ets_CID_VectorMap));
}

const ebs_ClassId& ets_VectorMap::classId() const { return ets_classIdOf(ets_CID_VectorMap); }
esm_OutStream& ets_VectorMap::write(esm_OutStream& outA) const { return ebs_Object::write(outA); }
esm_InStream& ets_VectorMap::read(esm_InStream& inA) { return ebs_Object::read(inA); }

ets_VectorMap& ets_VectorMap::operator=(const ets_VectorMap&) { return *this; }

ets_FloatVec ets_VectorMap::map(const ets_FloatVec& inVecA) const {
  ets_FloatVec result;
  map(inVecA, result);
  return result;
}
