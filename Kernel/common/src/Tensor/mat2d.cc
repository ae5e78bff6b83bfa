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
  bool finite = std::isfinite(xx) && std::isfinite(xy) && std::isfinite(yx) && std::isfinite(yy);
  if (finite && !std::isnormal(d)) {
    // A float determinant of finite elements that under- or overflowed:
    // diag(1e-23, 1e-23) was left unchanged and diag(1e20, 1e20) became the
    // zero matrix. In double the products of floats stay in range; a result
    // beyond the float range is none, as for a singular matrix.
    double dd = static_cast<double>(xx) * yy - static_cast<double>(xy) * yx;
    if (dd == 0) return;
    double sd = 1.0 / std::sqrt(std::fabs(dd));
    const double scaled[4] = {xx * sd, xy * sd, yx * sd, yy * sd};
    for (double v : scaled) {
      if (!(std::fabs(v) <= std::numeric_limits<float>::max())) return;
    }
    *this = ets_Float2DMat(static_cast<float>(scaled[0]), static_cast<float>(scaled[1]), static_cast<float>(scaled[2]),
                           static_cast<float>(scaled[3]));
    return;
  }
  if (d == 0) return;
  float s = static_cast<float>(1.0 / std::sqrt(static_cast<double>(std::fabs(d))));
  ets_Float2DMat m(*this);
  m *= s;
  // So is one whose float products overflow: ((1e-25, 1e30), (0, 1e-12))
  // became infinite.
  if (finite && !(std::isfinite(m.xx) && std::isfinite(m.xy) && std::isfinite(m.yx) && std::isfinite(m.yy))) return;
  *this = m;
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
  double p = static_cast<float>(xx + yy);
  double q = static_cast<float>(xy - yx);
  double m4 = static_cast<float>(-4 * det());
  bool finite = std::isfinite(xx) && std::isfinite(xy) && std::isfinite(yx) && std::isfinite(yy);
  if (finite && (!std::isnormal(static_cast<float>(m4)) || !std::isfinite(p) || !std::isfinite(q))) {
    // Finite elements whose float determinant or sums under- or overflowed:
    // diag(1e20, 2e20) gave (1.5e20, 1.5e20) and diag(1e-23, 1e-23)
    // gave (2e-23, 0). In double, where sums and products of floats stay
    // in range.
    p = static_cast<double>(xx) + yy;
    q = static_cast<double>(xy) - yx;
    m4 = -4 * (static_cast<double>(xx) * yy - static_cast<double>(xy) * yx);
  }
  double a = std::sqrt(p * p + q * q);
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

namespace {

bool finiteEntries(const ets_Double2DMat& matA) {
  return std::isfinite(matA.xx) && std::isfinite(matA.xy) && std::isfinite(matA.yx) && std::isfinite(matA.yy);
}

// The matrix times 2^-e, e the exponent of its largest magnitude: exact but
// for elements far below the largest, and with a determinant that neither
// under- nor overflows unless the matrix is nearly singular.
ets_Double2DMat scaledToOne(const ets_Double2DMat& matA, int& exponentA) {
  double largest = std::fmax(std::fmax(std::fabs(matA.xx), std::fabs(matA.xy)),
                             std::fmax(std::fabs(matA.yx), std::fabs(matA.yy)));
  std::frexp(largest, &exponentA);
  return ets_Double2DMat(std::ldexp(matA.xx, -exponentA), std::ldexp(matA.xy, -exponentA),
                         std::ldexp(matA.yx, -exponentA), std::ldexp(matA.yy, -exponentA));
}

}  // namespace

ets_Double2DMat ets_Double2DMat::inverse() const {
  double d = det();
  bool finite = finiteEntries(*this);
  if (d == 0 && !finite) return *this;
  if (std::isnormal(d) || !finite) {
    double r = 1 / d;
    ets_Double2DMat result(yy * r, (-xy) * r, (-yx) * r, xx * r);
    if (!finite || finiteEntries(result)) return result;
  }
  // Finite elements whose determinant underflowed to 0 or a subnormal or
  // overflowed (diag(1e-160, 1e-160) came out singular, diag(1e160, 1e160)
  // zero), or whose inverse came out infinite: taken on the matrix scaled to
  // a largest magnitude near 1. An inverse beyond the double range is none,
  // as for a singular matrix.
  int exponent = 0;
  ets_Double2DMat m = scaledToOne(*this, exponent);
  double dm = m.det();
  if (dm == 0) return *this;
  ets_Double2DMat result(std::ldexp(m.yy / dm, -exponent), std::ldexp(-m.xy / dm, -exponent),
                         std::ldexp(-m.yx / dm, -exponent), std::ldexp(m.xx / dm, -exponent));
  return finiteEntries(result) ? result : *this;
}

void ets_Double2DMat::invert() { *this = inverse(); }

void ets_Double2DMat::normalize() {
  double d = det();
  bool finite = finiteEntries(*this);
  ets_Double2DMat m(*this);
  if (finite && !std::isnormal(d)) {
    // A determinant of finite elements that under- or overflowed
    // (diag(1e-160, 1e-160) was left unchanged, diag(1e160, 1e160) became
    // zero): the normalised matrix is that of the matrix scaled to a
    // largest magnitude near 1.
    int exponent = 0;
    m = scaledToOne(*this, exponent);
    d = m.det();
  }
  if (d == 0) return;
  m *= 1 / std::sqrt(std::fabs(d));
  // A normalised matrix beyond the double range is none, as for a singular
  // one: ((1e-200, 1e200), (0, 1e-100)) became infinite.
  if (finite && !finiteEntries(m)) return;
  *this = m;
}

ets_Double2DMat ets_Double2DMat::normalized() const {
  ets_Double2DMat result(*this);
  result.normalize();
  return result;
}

void ets_Double2DMat::save(const char* fileA, esm_IOType ioTypeA) const { ets_internal::saveValue(*this, fileA, ioTypeA); }
void ets_Double2DMat::load(const char* fileA) { ets_internal::loadValue(*this, fileA); }
