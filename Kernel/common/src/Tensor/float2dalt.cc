#include "Kernel/common/src/Tensor/float2dalt.h"

#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Tensor/float3dalt.h"
#include "Kernel/common/src/Tensor/tensor_internal.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

ets_Float2DAlt::ets_Float2DAlt(const ets_Float2DAlt& altA)
    : ert_RefCounted(), ets_VectorMap2D(altA), mat(altA.mat), vec(altA.vec) {}

ets_Float2DAlt::ets_Float2DAlt(const ets_Float3DAlt& altA) : ets_Float2DAlt() { operator=(altA); }

ets_Float2DAlt::ets_Float2DAlt(const ebs_Object& objectA) : ets_Float2DAlt() { operator=(objectA); }

ets_Float2DAlt& ets_Float2DAlt::operator=(const ets_Float2DAlt& altA) {
  if (this == &altA) return *this;
  ets_VectorMap2D::operator=(altA);
  mat = altA.mat;
  vec = altA.vec;
  return *this;
}

ets_Float2DAlt& ets_Float2DAlt::operator=(const ets_Float3DAlt& altA) { return *this = altA.xy(); }

ebs_Object& ets_Float2DAlt::operator=(const ebs_Object& objectA) {
  if (objectA.isA(ets_classIdOf(ets_CID_Float2DAlt))) return operator=(static_cast<const ets_Float2DAlt&>(objectA));
  if (objectA.isA(ets_classIdOf(ets_CID_Float3DAlt))) return operator=(static_cast<const ets_Float3DAlt&>(objectA));
  throw ert_Error("ebs_Object& ets_Float2DAlt::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into '%s&'",
                  objectA.classId().name, "ets_Float2DAlt");
}

ets_VectorMap2D& ets_Float2DAlt::operator=(const ets_VectorMap2D& mapA) {
  operator=(static_cast<const ebs_Object&>(mapA));
  return *this;
}

bool ets_Float2DAlt::operator==(const ebs_Object& objectA) const {
  if (classId().number != objectA.classId().number) return false;
  const ets_Float2DAlt& other = static_cast<const ets_Float2DAlt&>(objectA);
  return vec == other.vec && mat == other.mat;
}

const ebs_ClassId& ets_Float2DAlt::classId() const { return ets_classIdOf(ets_CID_Float2DAlt); }

esm_OutStream& ets_Float2DAlt::write(esm_OutStream& outA) const {
  ets_VectorMap2D::write(outA);
  ets_internal::writeMatAndVec(outA, mat, vec);
  return outA;
}

esm_InStream& ets_Float2DAlt::read(esm_InStream& inA) {
  ets_VectorMap2D::read(inA);
  if (inA.ioType() == esm_IO_ASCII) {
    inA.expect("mat =");
    mat.read(inA);
    inA.expect("vec =");
    vec.read(inA);
  } else {
    mat.read(inA);
    vec.read(inA);
  }
  return inA;
}

const ets_VectorMap2D& ets_Float2DAlt::map(const ets_Float2DVec& inVecA, ets_Float2DVec& outVecA) const {
  // Mapped aside: an output that is this transform's own translation took
  // the matrix's product first, and that product was added instead of the
  // translation (mapping vec onto itself gave twice mat * vec).
  ets_Float2DVec mapped;
  mat.map(inVecA, mapped);
  mapped += vec;
  outVecA = mapped;
  return *this;
}

ets_Float2DAlt& ets_Float2DAlt::setIdentity() {
  mat = ets_Float2DMat(1, 0, 0, 1);
  vec = ets_Float2DVec(0, 0);
  return *this;
}

ets_Float2DAlt& ets_Float2DAlt::set(const ets_Float2DVec& vecA, const ets_Float2DMat& matA) {
  vec = vecA;
  mat = matA;
  return *this;
}

ets_Float2DAlt& ets_Float2DAlt::setRotation(float angleA, const ets_Float2DVec& centerA) {
  float s, c;
  sincosf(angleA, &s, &c);
  mat = ets_Float2DMat(c, -s, s, c);
  fixCenter(centerA);
  return *this;
}

ets_Float2DAlt& ets_Float2DAlt::setScaledRotation(float scaleA, float angleA, const ets_Float2DVec& centerA) {
  double s, c;
  sincos(static_cast<double>(angleA), &s, &c);
  float kc = static_cast<float>(static_cast<double>(scaleA) * c);
  float ks = static_cast<float>(static_cast<double>(scaleA) * s);
  mat = ets_Float2DMat(kc, -ks, ks, kc);
  fixCenter(centerA);
  return *this;
}

ets_Float2DAlt& ets_Float2DAlt::setScale(float scaleA, const ets_Float2DVec& centerA) {
  mat = ets_Float2DMat(scaleA, 0, 0, scaleA);
  fixCenter(centerA);
  return *this;
}

ets_Float2DAlt& ets_Float2DAlt::invert() {
  // The matrix's own inversion divides by a NaN determinant of elements
  // that are not all finite; a transform with one has no inverse either and
  // becomes the zero transform, as a singular one does. (Finite elements
  // whose float determinant is NaN, from two overflowed products, have an
  // inverse, which the matrix finds.)
  bool finite = std::isfinite(mat.xx) && std::isfinite(mat.xy) && std::isfinite(mat.yx) && std::isfinite(mat.yy);
  if (std::isnan(mat.det()) && !finite) {
    mat = ets_Float2DMat();
  } else {
    mat.invert();
  }
  float x = vec.x, y = vec.y;
  vec.x = -(mat.xx * x + mat.xy * y);
  vec.y = -(mat.yx * x + mat.yy * y);
  return *this;
}
