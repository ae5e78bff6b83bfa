#include "Kernel/common/src/Tensor/vec3d.h"

#include <cmath>

#include "Kernel/common/src/Tensor/int3dvec.h"
#include "Kernel/common/src/Tensor/tensor_internal.h"
#include "Kernel/common/src/Tensor/tensorlib.h"
#include "Kernel/common/src/Tensor/vec2d.h"

// ---- ets_Float3DVec ----

ets_Float3DVec::ets_Float3DVec(const ets_Float2DVec& vecA) : x(vecA.x), y(vecA.y), z(0) {}
ets_Float3DVec::ets_Float3DVec(const ets_Double3DVec& vecA)
    : x(static_cast<float>(vecA.x)), y(static_cast<float>(vecA.y)), z(static_cast<float>(vecA.z)) {}
ets_Float3DVec::ets_Float3DVec(const ets_Int3DVec& vecA)
    : x(static_cast<float>(vecA.x)), y(static_cast<float>(vecA.y)), z(static_cast<float>(vecA.z)) {}
ets_Float3DVec& ets_Float3DVec::operator=(const ets_Int3DVec& vecA) { return *this = ets_Float3DVec(vecA); }
ets_Float3DVec& ets_Float3DVec::operator=(const ets_Float2DVec& vecA) { return *this = ets_Float3DVec(vecA); }
ets_Float3DVec& ets_Float3DVec::operator=(const ets_Double3DVec& vecA) { return *this = ets_Float3DVec(vecA); }

const ebs_ClassId& ets_Float3DVec::classId() const { return ets_classIdOf(ets_CID_Float3DVec); }
esm_OutStream& ets_Float3DVec::write(esm_OutStream& outA) const { return ets_internal::writeVec3(*this, outA); }
esm_InStream& ets_Float3DVec::read(esm_InStream& inA) { return ets_internal::readVec3(*this, inA); }

bool ets_Float3DVec::operator==(const ets_Float3DVec& vecA) const {
  return !ets_internal::differs(x, vecA.x) && !ets_internal::differs(y, vecA.y) && !ets_internal::differs(z, vecA.z);
}

void ets_Float3DVec::rotateZ(float angleA) {
  float s, c;
  sincosf(angleA, &s, &c);
  float nx = c * x - s * y;
  float ny = c * y + s * x;
  x = nx;
  y = ny;
}

void ets_Float3DVec::rotateY(float angleA) {
  float s, c;
  sincosf(angleA, &s, &c);
  float nx = c * x + s * z;
  float nz = c * z - s * x;
  x = nx;
  z = nz;
}

void ets_Float3DVec::rotateX(float angleA) {
  float s, c;
  sincosf(angleA, &s, &c);
  float ny = c * y - s * z;
  float nz = c * z + s * y;
  y = ny;
  z = nz;
}

void ets_Float3DVec::rotate(float azimuthA, float angleA) {
  float sb, cb, sa, ca;
  sincosf(angleA, &sb, &cb);
  sincosf(azimuthA, &sa, &ca);
  float nx = (cb * (ca * ca) + sa * sa) * x + (ca * sa * (cb - 1)) * y + (sb * ca) * z;
  float ny = (ca * sa * (cb - 1)) * x + (sa * sa * cb + ca * ca) * y + (sb * sa) * z;
  float nz = -(sb * ca) * x - (sb * sa) * y + cb * z;
  x = nx;
  y = ny;
  z = nz;
}

namespace {

// Finite components whose float squares sum to 0, a subnormal or infinity
// (below about 1e-19 or above 1.8e19): their lengths are taken in double and
// their unit vectors divided by them there. In float, (1e20, 0, 0) had the
// length infinity and normalised to (0, 0, 0), and (1e-30, 0, 0) was left
// unchanged (so were the columns of such 3x3 matrices).
bool vecSquaresFailed(const ets_Float3DVec& vecA) {
  const float c[3] = {vecA.x, vecA.y, vecA.z};
  return ets_internal::squaresFailed((vecA.x * vecA.x + vecA.y * vecA.y) + vecA.z * vecA.z, c);
}

template <class Vec>
Vec dividedBy(const Vec& vecA, double lenA) {
  return Vec(static_cast<decltype(vecA.x)>(vecA.x / lenA), static_cast<decltype(vecA.x)>(vecA.y / lenA),
             static_cast<decltype(vecA.x)>(vecA.z / lenA));
}

}  // namespace

double ets_Float3DVec::norm2() const {
  if (vecSquaresFailed(*this)) {
    return (static_cast<double>(x) * x + static_cast<double>(y) * y) + static_cast<double>(z) * z;
  }
  return static_cast<double>((x * x + y * y) + z * z);
}

double ets_Float3DVec::norm() const { return std::sqrt(norm2()); }

ets_Float3DVec& ets_Float3DVec::normalize() { return *this = normalized(); }

ets_Float3DVec ets_Float3DVec::normalized() const {
  if (vecSquaresFailed(*this)) return dividedBy(*this, norm());
  float len = static_cast<float>(norm());
  if (len == 0) return *this;
  float f = 1.0f / len;
  return ets_Float3DVec(x * f, y * f, f * z);
}

void ets_Float3DVec::save(const char* fileA, esm_IOType ioTypeA) const { ets_internal::saveValue(*this, fileA, ioTypeA); }
void ets_Float3DVec::load(const char* fileA) { ets_internal::loadValue(*this, fileA); }

// ---- ets_Double3DVec ----

ets_Double3DVec::ets_Double3DVec(const ets_Int3DVec& vecA) : x(vecA.x), y(vecA.y), z(vecA.z) {}
ets_Double3DVec& ets_Double3DVec::operator=(const ets_Int3DVec& vecA) { return *this = ets_Double3DVec(vecA); }

const ebs_ClassId& ets_Double3DVec::classId() const { return ets_classIdOf(ets_CID_Double3DVec); }
esm_OutStream& ets_Double3DVec::write(esm_OutStream& outA) const { return ets_internal::writeVec3(*this, outA); }
esm_InStream& ets_Double3DVec::read(esm_InStream& inA) { return ets_internal::readVec3(*this, inA); }

// Finite components whose squares sum to 0, a subnormal or infinity (beyond
// about 1e154 or below 1e-154): the length is taken on them divided by the
// largest magnitude and the unit vector divided by it. Unscaled, (1e200, 0, 0)
// had the length infinity and normalised to (0, 0, 0), and a vector of
// 1e-200 was left unchanged.
double ets_Double3DVec::norm() const {
  const double c[3] = {x, y, z};
  if (ets_internal::squaresFailed(norm2(), c)) return ets_internal::scaledLength(c);
  return std::sqrt(norm2());
}

ets_Double3DVec& ets_Double3DVec::normalize() { return *this = normalized(); }

ets_Double3DVec ets_Double3DVec::normalized() const {
  double len = norm();
  if (len == 0) return *this;
  const double c[3] = {x, y, z};
  if (ets_internal::squaresFailed(norm2(), c)) return dividedBy(*this, len);
  double f = 1.0 / len;
  return ets_Double3DVec(x * f, y * f, z * f);
}

void ets_Double3DVec::save(const char* fileA, esm_IOType ioTypeA) const { ets_internal::saveValue(*this, fileA, ioTypeA); }
void ets_Double3DVec::load(const char* fileA) { ets_internal::loadValue(*this, fileA); }
