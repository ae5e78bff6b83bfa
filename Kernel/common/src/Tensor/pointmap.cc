/*
 * Supplies the shared behaviour of the abstract 2D and 3D point maps: checked assignment, equality
 * by class, and a by-value map built on the two-argument one. A concrete class provides the actual
 * mapping, and since these bases copy no data, it must also copy and compare any members of its
 * own.
 */
#include "Kernel/common/src/Tensor/pointmap.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

// ---- ets_VectorMap2D ----

ebs_Object& ets_VectorMap2D::operator=(const ebs_Object& objectA) {
  const ebs_ClassId& own = ets_classIdOf(ets_CID_VectorMap2D);
  // The test is against the base class, so any 2D map passes, whatever the concrete class of
  // either side. It must precede the static_cast below, which checks nothing at run time.
  if (!objectA.isA(own)) {
    throw ert_Error("ebs_Object& ets_VectorMap2D::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into '%s&'",
                    objectA.classId().name, own.name);
  }
  // This call is virtual, so a concrete map that overrides the typed assignment receives control
  // here.
  operator=(static_cast<const ets_VectorMap2D&>(objectA));
  return *this;
}

bool ets_VectorMap2D::operator==(const ebs_Object& objectA) const {
  // classId() is virtual, so the concrete classes are compared, not this base.
  return classId().number == objectA.classId().number;
}

const ebs_ClassId& ets_VectorMap2D::classId() const { return ets_classIdOf(ets_CID_VectorMap2D); }
esm_OutStream& ets_VectorMap2D::write(esm_OutStream& outA) const { return ebs_Object::write(outA); }
esm_InStream& ets_VectorMap2D::read(esm_InStream& inA) { return ebs_Object::read(inA); }

ets_VectorMap2D& ets_VectorMap2D::operator=(const ets_VectorMap2D&) { return *this; }

ets_Float2DVec ets_VectorMap2D::map(const ets_Float2DVec& vecA) const {
  ets_Float2DVec result;
  // The two-argument overload is pure virtual here, so the concrete map fills the result.
  map(vecA, result);
  return result;
}

// ---- ets_VectorMap3D ----

ebs_Object& ets_VectorMap3D::operator=(const ebs_Object& objectA) {
  const ebs_ClassId& own = ets_classIdOf(ets_CID_VectorMap3D);
  if (!objectA.isA(own)) {
    throw ert_Error("ebs_Object& ets_VectorMap3D::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into '%s&'",
                    objectA.classId().name, own.name);
  }
  // Unlike the 2D version, an accepted object is not passed on to a typed assignment, as that one
  // is not virtual here.
  return *this;
}

bool ets_VectorMap3D::operator==(const ebs_Object& objectA) const {
  return classId().number == objectA.classId().number;
}

const ebs_ClassId& ets_VectorMap3D::classId() const { return ets_classIdOf(ets_CID_VectorMap3D); }
esm_OutStream& ets_VectorMap3D::write(esm_OutStream& outA) const { return ebs_Object::write(outA); }
esm_InStream& ets_VectorMap3D::read(esm_InStream& inA) { return ebs_Object::read(inA); }

ets_Float3DVec ets_VectorMap3D::map(const ets_Float3DVec& vecA) const {
  ets_Float3DVec result;
  map(vecA, result);
  return result;
}
