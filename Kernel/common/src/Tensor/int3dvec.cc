/*
 * Carries out the arithmetic of an int32 triple. The operators that stay in integers go through
 * the wrapping helpers, so overflow has a defined result, while values that pass through float or
 * double come back by saturating truncation. The length methods build on each other: norm2 feeds
 * norm, norm feeds normalize, and normalize does the work of normalized on a copy. Stream and file
 * access pass the vector on to the shared helpers in ets_internal.
 */
#include "Kernel/common/src/Tensor/int3dvec.h"

#include <cmath>

#include "Kernel/common/src/Tensor/intconv.h"
#include "Kernel/common/src/Tensor/tensor_internal.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

ets_Int3DVec& ets_Int3DVec::operator=(const ets_Float3DVec& vecA) {
  x = ets_truncToInt32(vecA.x);
  y = ets_truncToInt32(vecA.y);
  z = ets_truncToInt32(vecA.z);
  return *this;
}

ets_Int3DVec& ets_Int3DVec::operator=(const ets_Double3DVec& vecA) {
  x = ets_truncToInt32(vecA.x);
  y = ets_truncToInt32(vecA.y);
  z = ets_truncToInt32(vecA.z);
  return *this;
}

const ebs_ClassId& ets_Int3DVec::classId() const { return ets_classIdOf(ets_CID_Int3DVec); }
esm_OutStream& ets_Int3DVec::write(esm_OutStream& outA) const { return ets_internal::writeVec3(*this, outA); }
esm_InStream& ets_Int3DVec::read(esm_InStream& inA) { return ets_internal::readVec3(*this, inA); }

ets_Int3DVec ets_Int3DVec::operator+(const ets_Int3DVec& vecA) const {
  return ets_Int3DVec(ets_wrapAdd(x, vecA.x), ets_wrapAdd(y, vecA.y), ets_wrapAdd(z, vecA.z));
}

ets_Int3DVec ets_Int3DVec::operator-(const ets_Int3DVec& vecA) const {
  return ets_Int3DVec(ets_wrapSub(x, vecA.x), ets_wrapSub(y, vecA.y), ets_wrapSub(z, vecA.z));
}

int32 ets_Int3DVec::operator*(const ets_Int3DVec& vecA) const {
  // Wrapping at each step still leaves the dot product exact modulo 2^32, whatever the order of
  // the sums.
  return ets_wrapAdd(ets_wrapAdd(ets_wrapMul(x, vecA.x), ets_wrapMul(y, vecA.y)), ets_wrapMul(z, vecA.z));
}

ets_Int3DVec ets_Int3DVec::cross(const ets_Int3DVec& vecA) const {
  return ets_Int3DVec(ets_wrapSub(ets_wrapMul(y, vecA.z), ets_wrapMul(z, vecA.y)),
                      ets_wrapSub(ets_wrapMul(z, vecA.x), ets_wrapMul(x, vecA.z)),
                      ets_wrapSub(ets_wrapMul(x, vecA.y), ets_wrapMul(y, vecA.x)));
}

ets_Int3DVec& ets_Int3DVec::operator*=(double factorA) {
  // The product is formed in double and truncated once: 3 * 0.5 is 1.5 and is stored as 1, -3 *
  // 0.5 becomes -1.
  x = ets_truncToInt32(x * factorA);
  y = ets_truncToInt32(y * factorA);
  z = ets_truncToInt32(z * factorA);
  return *this;
}

double ets_Int3DVec::norm2() const {
  // Three squares of at most 2^62 each fit an unsigned 64-bit sum.
  auto square = [](int32 cA) { return static_cast<uint64>(static_cast<int64>(cA) * cA); };
  return static_cast<double>(square(x) + square(y) + square(z));
}

double ets_Int3DVec::norm() const { return std::sqrt(norm2()); }

void ets_Int3DVec::normalize() {
  // Scaling uses the rounded reciprocal, which shows after truncation: 7 * (1.0 / 7) stays 1, but
  // 49 * (1.0 / 49) lands just below 1 and becomes 0.
  double len = norm();
  if (len == 0) return;
  *this *= 1.0 / len;
}

ets_Int3DVec ets_Int3DVec::normalized() const {
  ets_Int3DVec result(*this);
  result.normalize();
  return result;
}

void ets_Int3DVec::save(const char* fileA, esm_IOType ioTypeA) const { ets_internal::saveValue(*this, fileA, ioTypeA); }
void ets_Int3DVec::load(const char* fileA) { ets_internal::loadValue(*this, fileA); }
