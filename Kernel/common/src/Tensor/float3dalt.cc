/*
 * Converts, stores and rebuilds a 3-D affine transform whose whole state is the public pair mat
 * and vec. Construction from other types starts from the default transform and goes through the
 * assignment operators, so the conversion rules sit in one place. The setters that take a centre
 * fill mat first and then let fixCenter derive vec from it, which makes that order binding.
 * Reading a scaling from text goes through setScale for the same reason.
 */
#include "Kernel/common/src/Tensor/float3dalt.h"

#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Tensor/tensor_internal.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

ets_Float3DAlt::ets_Float3DAlt(const ets_Float3DAlt& altA)
    : ert_RefCounted(), ets_VectorMap3D(altA), mat(altA.mat), vec(altA.vec) {}

ets_Float3DAlt::ets_Float3DAlt(const ets_Float2DAlt& altA) : ets_Float3DAlt() { operator=(altA); }

// If the assignment throws, the delegated constructor has already finished, so the members are
// destroyed normally and the caller gets no object.
ets_Float3DAlt::ets_Float3DAlt(const ebs_Object& objectA) : ets_Float3DAlt() { operator=(objectA); }

ets_Float3DAlt& ets_Float3DAlt::operator=(const ets_Float3DAlt& altA) {
  if (this == &altA) return *this;
  ets_VectorMap3D::operator=(altA);
  mat = altA.mat;
  vec = altA.vec;
  return *this;
}

// All twelve numbers are replaced, so nothing of the earlier transform remains. A 2-D shift by (5,
// 6) with an identity matrix maps (1, 1, 9) to (6, 7, 9): z passes through.
ets_Float3DAlt& ets_Float3DAlt::operator=(const ets_Float2DAlt& altA) {
  mat = ets_Float3DMat(altA.mat.xx, altA.mat.xy, 0, altA.mat.yx, altA.mat.yy, 0, 0, 0, 1);
  vec = ets_Float3DVec(altA.vec.x, altA.vec.y, 0);
  return *this;
}

ebs_Object& ets_Float3DAlt::operator=(const ebs_Object& objectA) {
  // The cast selects the typed overload; passing objectA on as it is would call this same function
  // again without end.
  if (objectA.isA(ets_classIdOf(ets_CID_Float3DAlt))) return operator=(static_cast<const ets_Float3DAlt&>(objectA));
  if (objectA.isA(ets_classIdOf(ets_CID_Float2DAlt))) return operator=(static_cast<const ets_Float2DAlt&>(objectA));
  throw ert_Error("ebs_Object& ets_Float3DAlt::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into '%s&'",
                  objectA.classId().name, "ets_Float3DAlt");
}

bool ets_Float3DAlt::operator==(const ebs_Object& objectA) const {
  // Equal class numbers are what make the cast below valid, so this test has to come first. It is
  // stricter than the isA test in the assignment: an object with another class number is unequal
  // even if it could be assigned.
  if (classId().number != objectA.classId().number) return false;
  const ets_Float3DAlt& other = static_cast<const ets_Float3DAlt&>(objectA);
  return vec == other.vec && mat == other.mat;
}

const ebs_ClassId& ets_Float3DAlt::classId() const { return ets_classIdOf(ets_CID_Float3DAlt); }

esm_OutStream& ets_Float3DAlt::write(esm_OutStream& outA) const {
  ets_VectorMap3D::write(outA);
  ets_internal::writeMatAndVec(outA, mat, vec);
  return outA;
}

esm_InStream& ets_Float3DAlt::read(esm_InStream& inA) {
  ets_VectorMap3D::read(inA);
  // Outside text the two members follow each other without labels, in the order mat, vec that
  // write() passes them.
  if (inA.ioType() != esm_IO_ASCII) {
    mat.read(inA);
    vec.read(inA);
    return inA;
  }
  // With neither word next, control drops to the full form, whose expect() then deals with the
  // mismatch. As an example of the short form, centre (1, 0, 0) with scale 2 gives the matrix 2 *
  // identity and vec = (1, 0, 0) - (2, 0, 0) = (-1, 0, 0).
  if (!inA.isNext("mat") && inA.isNext("center")) {
    // Nothing changes before the scale has been read.
    inA.expect("center =");
    ets_Float3DVec center;
    center.read(inA);
    inA.expect("scale =");
    float scale;
    inA.read(scale);
    setScale(scale, center);
    return inA;
  }
  inA.expect("mat =");
  mat.read(inA);
  inA.expect("vec =");
  vec.read(inA);
  return inA;
}

const ets_VectorMap3D& ets_Float3DAlt::map(const ets_Float3DVec& inVecA, ets_Float3DVec& outVecA) const {
  // Mapped aside: an output that is this transform's own translation took
  // the matrix's product first, and that product was added instead of the
  // translation (mapping vec onto itself gave twice mat * vec).
  ets_Float3DVec mapped;
  mat.map(inVecA, mapped);
  mapped += vec;
  outVecA = mapped;
  return *this;
}

ets_Float3DAlt& ets_Float3DAlt::setIdentity() {
  mat = ets_Float3DMat(1, 0, 0, 0, 1, 0, 0, 0, 1);
  vec = ets_Float3DVec(0, 0, 0);
  return *this;
}

ets_Float3DAlt& ets_Float3DAlt::set(const ets_Float3DVec& vecA, const ets_Float3DMat& matA) {
  vec = vecA;
  mat = matA;
  return *this;
}

ets_Float3DAlt& ets_Float3DAlt::setScale(float scaleA, const ets_Float3DVec& centerA) {
  mat = ets_Float3DMat(scaleA, 0, 0, 0, scaleA, 0, 0, 0, scaleA);
  fixCenter(centerA);
  return *this;
}

ets_Float3DAlt& ets_Float3DAlt::setAxisRotation(float directionA, float angleA, const ets_Float3DVec& centerA) {
  mat.setAxisRotation(directionA, angleA);
  fixCenter(centerA);
  return *this;
}

ets_Float3DAlt& ets_Float3DAlt::setScaledAxisRotation(float scaleA, float directionA, float angleA,
                                                      const ets_Float3DVec& centerA) {
  mat.setAxisRotation(directionA, angleA);
  // The scale must be in the matrix before fixCenter reads it. With scale 2, angle 0 and centre
  // (1, 0, 0), vec becomes (-1, 0, 0) and the centre maps to itself; fixing the centre first would
  // leave vec at 0 and send the centre to (2, 0, 0).
  mat *= scaleA;
  fixCenter(centerA);
  return *this;
}

ets_Float3DAlt& ets_Float3DAlt::setRotation(const ets_Float3DVec& rotationA) {
  // A NaN length must give the identity too; the matrix builder alone would
  // carry the NaN into every element.
  float length = static_cast<float>(rotationA.norm());
  // Every comparison with NaN is false, so a NaN length falls into the else branch. Turning the
  // test round to "< 1e-20f" would send it to the matrix builder.
  if (std::fabs(length) >= 1e-20f) {
    mat.setRotation(rotationA);
  } else {
    mat = ets_Float3DMat(1, 0, 0, 0, 1, 0, 0, 0, 1);
  }
  return *this;
}

ets_Float3DAlt& ets_Float3DAlt::setRotation(const ets_Float3DVec& rotationA, const ets_Float3DVec& centerA) {
  setRotation(rotationA);
  fixCenter(centerA);
  return *this;
}

ets_Float3DAlt& ets_Float3DAlt::invert() {
  mat.invert();
  // From q = mat * p + vec follows p = inverse * q - inverse * vec, so mat is already the inverse
  // here. The old translation is copied because vec.x is overwritten before the y and z lines need
  // it. Example: 2 * identity with vec (2, 4, 6) becomes 0.5 * identity with vec (-1, -2, -3).
  float x = vec.x, y = vec.y, z = vec.z;
  vec.x = -((mat.xx * x + mat.xy * y) + mat.xz * z);
  vec.y = -((mat.yx * x + mat.yy * y) + mat.yz * z);
  vec.z = -((mat.zx * x + mat.zy * y) + mat.zz * z);
  return *this;
}

// Unlike assignment from a 2-D transform, this does not set zz to 1: on a default, all-zero
// transform every point still ends at z = 0.
ets_Float3DAlt& ets_Float3DAlt::setXY(const ets_Float2DAlt& altA) {
  mat.xx = altA.mat.xx, mat.xy = altA.mat.xy;
  mat.yx = altA.mat.yx, mat.yy = altA.mat.yy;
  vec.x = altA.vec.x, vec.y = altA.vec.y;
  return *this;
}

// The z row, the z column and vec.z are dropped, so the result agrees with the x and y of the full
// map for points with z = 0, or wherever xz and yz are 0.
ets_Float2DAlt ets_Float3DAlt::xy() const {
  return ets_Float2DAlt(ets_Float2DVec(vec.x, vec.y), ets_Float2DMat(mat.xx, mat.xy, mat.yx, mat.yy));
}

ets_Float3DAlt operator*(const ets_Float3DMat& matA, const ets_Float3DAlt& altA) {
  return ets_Float3DAlt(matA * altA.vec, matA * altA.mat);
}
