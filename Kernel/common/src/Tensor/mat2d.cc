#include "Kernel/common/src/Tensor/mat2d.h"

#include <cmath>
#include <limits>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Tensor/tensor_internal.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

template <class Mat>
void writeBody(const Mat& matA, esm_OutStream& outA) {
  if (outA.ioType() == esm_IO_ASCII) {
    outA.write("( ( ");
    outA.write(matA.xx);
    outA.write(", ");
    outA.write(matA.xy);
    outA.write(" ), ( ");
    outA.write(matA.yx);
    outA.write(", ");
    outA.write(matA.yy);
    outA.write(" ) )");
  } else {
    outA.write(matA.xx);
    outA.write(matA.xy);
    outA.write(matA.yx);
    outA.write(matA.yy);
  }
}

// The two classes' readers expect different literals (the float reader takes
// every parenthesis alone, the double reader in pairs with one blank).
template <class Mat>
void readBody(Mat& matA, esm_InStream& inA, const char* const* literalsA) {
  if (inA.ioType() != esm_IO_ASCII) {
    inA.read(matA.xx);
    inA.read(matA.xy);
    inA.read(matA.yx);
    inA.read(matA.yy);
    return;
  }
  decltype(&matA.xx) elements[4] = {&matA.xx, &matA.xy, &matA.yx, &matA.yy};
  int32 next = 0;
  for (const char* const* literal = literalsA; *literal != nullptr; ++literal) {
    if (**literal == 0) {
      inA.read(*elements[next++]);
    } else {
      inA.expect(*literal);
    }
  }
}

// "" marks the place of an element.
const char* const kFloatLiterals[] = {"(", "(", "", ",", "", "),", "(", "", ",", "", ")", ")", nullptr};
const char* const kDoubleLiterals[] = {"( (", "", ",", "", "), (", "", ",", "", ") )", nullptr};

}  // namespace

// ---- ets_Float2DMat ----

ets_Float2DMat::ets_Float2DMat(const ets_Float2DMat& matA)
    : ert_RefCounted(), ets_VectorMap2D(matA), xx(matA.xx), xy(matA.xy), yx(matA.yx), yy(matA.yy) {}

ets_Float2DMat::ets_Float2DMat(const ebs_Object& objectA) : ets_Float2DMat() { operator=(objectA); }

ets_Float2DMat& ets_Float2DMat::operator=(const ets_Float2DMat& matA) {
  ets_VectorMap2D::operator=(matA);
  xx = matA.xx;
  xy = matA.xy;
  yx = matA.yx;
  yy = matA.yy;
  return *this;
}

ebs_Object& ets_Float2DMat::operator=(const ebs_Object& objectA) {
  if (!objectA.isA(ets_classIdOf(ets_CID_Float2DMat))) {
    throw ert_Error("ebs_Object& ets_Float2DMat::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into '%s&'",
                    objectA.classId().name, "ets_Float2DMat");
  }
  operator=(static_cast<const ets_Float2DMat&>(objectA));
  return *this;
}

ets_VectorMap2D& ets_Float2DMat::operator=(const ets_VectorMap2D& mapA) {
  operator=(static_cast<const ebs_Object&>(mapA));
  return *this;
}

const ebs_ClassId& ets_Float2DMat::classId() const { return ets_classIdOf(ets_CID_Float2DMat); }

esm_OutStream& ets_Float2DMat::write(esm_OutStream& outA) const {
  ets_VectorMap2D::write(outA);
  writeBody(*this, outA);
  return outA;
}

esm_InStream& ets_Float2DMat::read(esm_InStream& inA) {
  ets_VectorMap2D::read(inA);
  readBody(*this, inA, kFloatLiterals);
  return inA;
}

const ets_VectorMap2D& ets_Float2DMat::map(const ets_Float2DVec& inVecA, ets_Float2DVec& outVecA) const {
  float x = inVecA.x, y = inVecA.y;
  outVecA.x = xx * x + xy * y;
  outVecA.y = yx * x + yy * y;
  return *this;
}

ets_Float2DMat ets_Float2DMat::operator*(const ets_Float2DMat& matA) const {
  return ets_Float2DMat(xx * matA.xx + xy * matA.yx, xx * matA.xy + xy * matA.yy, yx * matA.xx + yy * matA.yx,
                        yx * matA.xy + yy * matA.yy);
}

ets_Float2DMat& ets_Float2DMat::operator+=(const ets_Float2DMat& matA) { return *this = *this + matA; }
ets_Float2DMat& ets_Float2DMat::operator-=(const ets_Float2DMat& matA) { return *this = *this - matA; }

ets_Float2DMat& ets_Float2DMat::operator*=(float factorA) {
  xx *= factorA;
  xy *= factorA;
  yx *= factorA;
  yy *= factorA;
  return *this;
}

ets_Float2DMat ets_Float2DMat::inverse() const {
  float d = det();
  bool finite = std::isfinite(xx) && std::isfinite(xy) && std::isfinite(yx) && std::isfinite(yy);
  if (d == 0 && !finite) return ets_Float2DMat();
  if (d != 0) {
    float r = 1 / d;
    ets_Float2DMat result(yy * r, (-xy) * r, (-yx) * r, xx * r);
    if (!finite || (std::isfinite(d) && std::isfinite(result.xx) && std::isfinite(result.xy) &&
                    std::isfinite(result.yx) && std::isfinite(result.yy))) {
      return result;
    }
  }
  // Finite elements whose float determinant underflowed to 0 or overflowed
  // (diag(1e-23, 1e-23) and diag(1e20, 1e20) came out zero) or whose inverse
  // came out infinite or NaN (a subnormal determinant): in double, where
  // products and determinants of floats neither overflow nor underflow. An
  // inverse beyond the float range is none, as for a singular matrix.
  double dd = static_cast<double>(xx) * yy - static_cast<double>(xy) * yx;
  if (dd == 0) return ets_Float2DMat();
  const double inv[4] = {yy / dd, -xy / dd, -yx / dd, xx / dd};
  for (double v : inv) {
    if (!(std::fabs(v) <= std::numeric_limits<float>::max())) return ets_Float2DMat();
  }
  return ets_Float2DMat(static_cast<float>(inv[0]), static_cast<float>(inv[1]), static_cast<float>(inv[2]),
                        static_cast<float>(inv[3]));
}

ets_Float2DMat& ets_Float2DMat::invert() { return *this = inverse(); }

void ets_Float2DMat::normalize() {
  float d = det();
  if (d == 0) return;
  float s = static_cast<float>(1.0 / std::sqrt(static_cast<double>(std::fabs(d))));
  *this *= s;
}

ets_Float2DMat ets_Float2DMat::normalized() const {
  ets_Float2DMat result(*this);
  result.normalize();
  return result;
}

ets_Float2DMat& ets_Float2DMat::setRotation(float angleA) {
  float s = sinf(angleA);
  float c = cosf(angleA);
  xx = c;
  xy = -s;
  yx = s;
  yy = c;
  return *this;
}

float ets_Float2DMat::angle() const {
  if (xx == 0 && yx == 0) return 0;
  if (std::fabs(xx) > std::fabs(yx)) {
    if (xx > 0) return atanf(yx / xx);
    double a = std::atan(static_cast<double>(yx / xx));
    return static_cast<float>(yx > 0 ? a + M_PI : a - M_PI);
  }
  double a = std::atan(static_cast<double>(xx / yx));
  return static_cast<float>(yx > 0 ? M_PI / 2 - a : -M_PI / 2 - a);
}

ets_Float2DVec ets_Float2DMat::singularValues() const {
  float p = xx + yy;
  float q = xy - yx;
  float m4 = -4 * det();
  double a = std::sqrt(static_cast<double>(p) * p + static_cast<double>(q) * q);
  // Rounding can make the radicand of a scaled rotation slightly negative
  // where it is 0 in exact arithmetic.
  double radicand = a * a + m4;
  double b = std::sqrt(radicand > 0 ? radicand : 0.0);
  return ets_Float2DVec(static_cast<float>((a + b) / 2), static_cast<float>((a - b) / 2));
}

// ---- ets_Double2DMat ----

const ebs_ClassId& ets_Double2DMat::classId() const { return ets_classIdOf(ets_CID_Double2DMat); }

esm_OutStream& ets_Double2DMat::write(esm_OutStream& outA) const {
  writeBody(*this, outA);
  return outA;
}

esm_InStream& ets_Double2DMat::read(esm_InStream& inA) {
  readBody(*this, inA, kDoubleLiterals);
  return inA;
}

ets_Double2DMat ets_Double2DMat::operator*(const ets_Double2DMat& matA) const {
  return ets_Double2DMat(xx * matA.xx + xy * matA.yx, xx * matA.xy + xy * matA.yy, yx * matA.xx + yy * matA.yx,
                         yx * matA.xy + yy * matA.yy);
}

ets_Double2DMat& ets_Double2DMat::operator+=(const ets_Double2DMat& matA) { return *this = *this + matA; }
ets_Double2DMat& ets_Double2DMat::operator-=(const ets_Double2DMat& matA) { return *this = *this - matA; }

ets_Double2DMat& ets_Double2DMat::operator*=(double factorA) {
  xx *= factorA;
  xy *= factorA;
  yx *= factorA;
  yy *= factorA;
  return *this;
}

ets_Double2DMat ets_Double2DMat::inverse() const {
  double d = det();
  if (d == 0) return *this;
  double r = 1 / d;
  return ets_Double2DMat(yy * r, (-xy) * r, (-yx) * r, xx * r);
}

void ets_Double2DMat::invert() { *this = inverse(); }

void ets_Double2DMat::normalize() {
  double d = det();
  if (d == 0) return;
  *this *= 1 / std::sqrt(std::fabs(d));
}

ets_Double2DMat ets_Double2DMat::normalized() const {
  ets_Double2DMat result(*this);
  result.normalize();
  return result;
}

void ets_Double2DMat::save(const char* fileA, esm_IOType ioTypeA) const { ets_internal::saveValue(*this, fileA, ioTypeA); }
void ets_Double2DMat::load(const char* fileA) { ets_internal::loadValue(*this, fileA); }
