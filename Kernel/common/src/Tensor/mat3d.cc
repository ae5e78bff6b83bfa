#include "Kernel/common/src/Tensor/mat3d.h"

#include <cmath>
#include <limits>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Tensor/tensor_internal.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

// The nine elements in storage order, reached by name (not by pointer
// arithmetic across members).
constexpr float ets_Float3DMat::*kElements[9] = {
    &ets_Float3DMat::xx, &ets_Float3DMat::xy, &ets_Float3DMat::xz, &ets_Float3DMat::yx, &ets_Float3DMat::yy,
    &ets_Float3DMat::yz, &ets_Float3DMat::zx, &ets_Float3DMat::zy, &ets_Float3DMat::zz};

// "" marks the place of an element.
const char* const kLiterals[] = {"(", "(", "", ",", "", ",", "", "),", "(", "", ",", "", ",", "", "),",
                                 "(", "", ",", "", ",", "", ")", ")", nullptr};

}  // namespace

ets_Float3DMat::ets_Float3DMat(const ets_Float3DMat& matA) : ert_RefCounted(), ets_VectorMap3D(matA) {
  *this = matA;
}

ets_Float3DMat::ets_Float3DMat(const ebs_Object& objectA) : ets_Float3DMat() { operator=(objectA); }

ets_Float3DMat& ets_Float3DMat::operator=(const ets_Float3DMat& matA) {
  ets_VectorMap3D::operator=(matA);
  xx = matA.xx, xy = matA.xy, xz = matA.xz;
  yx = matA.yx, yy = matA.yy, yz = matA.yz;
  zx = matA.zx, zy = matA.zy, zz = matA.zz;
  return *this;
}

ebs_Object& ets_Float3DMat::operator=(const ebs_Object& objectA) {
  if (!objectA.isA(ets_classIdOf(ets_CID_Float3DMat))) {
    throw ert_Error("ebs_Object& ets_Float3DMat::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into '%s&'",
                    objectA.classId().name, "ets_Float3DMat");
  }
  operator=(static_cast<const ets_Float3DMat&>(objectA));
  return *this;
}

const ebs_ClassId& ets_Float3DMat::classId() const { return ets_classIdOf(ets_CID_Float3DMat); }

esm_OutStream& ets_Float3DMat::write(esm_OutStream& outA) const {
  ets_VectorMap3D::write(outA);
  if (outA.ioType() != esm_IO_ASCII) {
    for (auto element : kElements) outA.write(this->*element);
    return outA;
  }
  for (int32 row = 0; row < 3; ++row) {
    outA.write(row == 0 ? "( ( " : " ), ( ");
    outA.write(this->*kElements[3 * row]);
    outA.write(", ");
    outA.write(this->*kElements[3 * row + 1]);
    outA.write(", ");
    outA.write(this->*kElements[3 * row + 2]);
  }
  outA.write(" ) )");
  return outA;
}

esm_InStream& ets_Float3DMat::read(esm_InStream& inA) {
  if (ebs_ClassId::peek(inA).number != 0) ets_VectorMap3D::read(inA);
  if (inA.ioType() != esm_IO_ASCII) {
    for (auto element : kElements) inA.read(this->*element);
    return inA;
  }
  int32 next = 0;
  for (const char* const* literal = kLiterals; *literal != nullptr; ++literal) {
    if (**literal == 0) {
      inA.read(this->*kElements[next++]);
    } else {
      inA.expect(*literal);
    }
  }
  return inA;
}

ets_Float3DVec ets_Float3DMat::operator*(const ets_Float3DVec& vecA) const {
  return ets_Float3DVec(xx * vecA.x + xy * vecA.y + xz * vecA.z, yx * vecA.x + yy * vecA.y + yz * vecA.z,
                        zx * vecA.x + zy * vecA.y + zz * vecA.z);
}

const ets_VectorMap3D& ets_Float3DMat::map(const ets_Float3DVec& inVecA, ets_Float3DVec& outVecA) const {
  outVecA = *this * inVecA;  // all three inputs are read before the output changes
  return *this;
}

bool ets_Float3DMat::operator==(const ets_Float3DMat& matA) const {
  for (auto element : kElements) {
    if (ets_internal::differs(this->*element, matA.*element)) return false;
  }
  return true;
}

ets_Float3DMat ets_Float3DMat::operator+(const ets_Float3DMat& matA) const {
  ets_Float3DMat result(*this);
  for (auto element : kElements) result.*element += matA.*element;
  return result;
}

ets_Float3DMat ets_Float3DMat::operator-(const ets_Float3DMat& matA) const {
  ets_Float3DMat result(*this);
  for (auto element : kElements) result.*element -= matA.*element;
  return result;
}

ets_Float3DMat ets_Float3DMat::operator*(const ets_Float3DMat& matA) const {
  ets_Float3DMat result;
  for (int32 i = 0; i < 3; ++i) {
    for (int32 j = 0; j < 3; ++j) {
      result.*kElements[3 * i + j] = this->*kElements[3 * i] * matA.*kElements[j] +
                                     this->*kElements[3 * i + 1] * matA.*kElements[3 + j] +
                                     this->*kElements[3 * i + 2] * matA.*kElements[6 + j];
    }
  }
  return result;
}

ets_Float3DMat& ets_Float3DMat::operator*=(float factorA) {
  for (auto element : kElements) this->*element *= factorA;
  return *this;
}

bool ets_isFinite(const ets_Float3DMat& matA) {
  for (auto element : kElements) {
    if (!std::isfinite(matA.*element)) return false;
  }
  return true;
}

float ets_Float3DMat::det() const {
  return xx * yy * zz + xy * yz * zx + xz * yx * zy - xz * yy * zx - xy * yx * zz - xx * yz * zy;
}

namespace {

// The determinant in double, where products of three floats neither
// overflow nor underflow.
double wideDet(const ets_Float3DMat& m) {
  auto d = [](float aA) { return static_cast<double>(aA); };
  return d(m.xx) * m.yy * m.zz + d(m.xy) * m.yz * m.zx + d(m.xz) * m.yx * m.zy - d(m.xz) * m.yy * m.zx -
         d(m.xy) * m.yx * m.zz - d(m.xx) * m.yz * m.zy;
}

// Nine double values as floats into matA; false (matA unchanged) when one
// lies beyond the float range.
bool assignInFloatRange(ets_Float3DMat& matA, const double (&valuesA)[9]) {
  for (double v : valuesA) {
    if (!(std::fabs(v) <= std::numeric_limits<float>::max())) return false;
  }
  for (int32 i = 0; i < 9; ++i) matA.*kElements[i] = static_cast<float>(valuesA[i]);
  return true;
}

}  // namespace

ets_Float3DMat ets_Float3DMat::inverse() const {
  float d = det();
  bool finite = ets_isFinite(*this);
  if (d == 0 && !finite) return ets_Float3DMat();
  if (d != 0) {
    float r = 1 / d;
    ets_Float3DMat result((yy * zz - yz * zy) * r, (xz * zy - xy * zz) * r, (xy * yz - xz * yy) * r,
                          (yz * zx - yx * zz) * r, (xx * zz - xz * zx) * r, (xz * yx - xx * yz) * r,
                          (yx * zy - yy * zx) * r, (xy * zx - xx * zy) * r, (xx * yy - xy * yx) * r);
    if (!finite || (std::isfinite(d) && ets_isFinite(result))) return result;
  }
  // Finite elements whose float determinant underflowed to 0 or overflowed
  // (diag(1e-15, 1e-15, 1e-15) came out singular, diag(1e13, 1e13, 1e13)
  // zero) or whose inverse came out infinite or NaN: in double, where the
  // minors and the determinant of floats stay in range. An inverse beyond
  // the float range is none, as for a singular matrix.
  double dd = wideDet(*this);
  ets_Float3DMat result;
  if (dd == 0) return result;
  auto minor = [](float aA, float bA, float cA, float dA) {
    return static_cast<double>(aA) * bA - static_cast<double>(cA) * dA;
  };
  const double inv[9] = {minor(yy, zz, yz, zy) / dd, minor(xz, zy, xy, zz) / dd, minor(xy, yz, xz, yy) / dd,
                         minor(yz, zx, yx, zz) / dd, minor(xx, zz, xz, zx) / dd, minor(xz, yx, xx, yz) / dd,
                         minor(yx, zy, yy, zx) / dd, minor(xy, zx, xx, zy) / dd, minor(xx, yy, xy, yx) / dd};
  assignInFloatRange(result, inv);
  return result;
}

ets_Float3DMat& ets_Float3DMat::invert() { return *this = inverse(); }

ets_Float3DMat& ets_Float3DMat::normalize() {
  float d = det();
  bool finite = ets_isFinite(*this);
  if (finite && !std::isnormal(d)) {
    // A float determinant of finite elements that under- or overflowed:
    // diag(1e-15, 1e-15, 1e-15) was left unchanged and diag(1e13, 1e13,
    // 1e13) became the zero matrix. In double; a result beyond the float
    // range is none, as for a singular matrix.
    double dd = wideDet(*this);
    if (dd == 0) return *this;
    double sd = std::exp(std::log(std::fabs(dd)) * -0.333333333333333);
    double scaled[9];
    for (int32 i = 0; i < 9; ++i) scaled[i] = this->*kElements[i] * sd;
    assignInFloatRange(*this, scaled);
    return *this;
  }
  if (d == 0) return *this;
  // |det|^(-1/3) with the 15-digit factor, not the double nearest -1/3.
  float s = static_cast<float>(std::exp(std::log(std::fabs(static_cast<double>(d))) * -0.333333333333333));
  ets_Float3DMat m(*this);
  m *= s;
  // So is one whose float products overflow.
  if (finite && !ets_isFinite(m)) return *this;
  return *this = m;
}

ets_Float3DMat ets_Float3DMat::normalized() const {
  ets_Float3DMat result(*this);
  return result.normalize();
}

ets_Float3DMat& ets_Float3DMat::normalizeColumns() {
  for (int32 j = 0; j < 3; ++j) {
    ets_Float3DVec column(this->*kElements[j], this->*kElements[3 + j], this->*kElements[6 + j]);
    column.normalize();
    this->*kElements[j] = column.x;
    this->*kElements[3 + j] = column.y;
    this->*kElements[6 + j] = column.z;
  }
  return *this;
}
