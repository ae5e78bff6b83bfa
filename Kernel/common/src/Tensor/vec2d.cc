#include "Kernel/common/src/Tensor/vec2d.h"

#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Tensor/intconv.h"
#include "Kernel/common/src/Tensor/tensor_internal.h"
#include "Kernel/common/src/Tensor/tensorlib.h"
#include "Kernel/common/src/Tensor/vec3d.h"

namespace {

const float kFloatPi = static_cast<float>(M_PI);

// The arc cosine rule of the direction angles: clamped at +-1 (the float or
// double pi below -1).
double clampedAcos(double cA, double piA) {
  if (cA > 1) return 0;
  if (cA < -1) return piA;
  return std::acos(cA);
}

// One component by the rounding rule; the type is checked by the caller.
template <class Real>
int32 converted(Real valueA, ebs_FloatConvType convTypeA) {
  if (convTypeA == ebs_ROUND) return ets_truncToInt32(std::floor(static_cast<double>(valueA) + 0.5));
  int32 t = ets_truncToInt32(valueA);
  if (convTypeA == ebs_FLOOR && static_cast<Real>(t) > valueA && t > INT32_MIN) return t - 1;
  if (convTypeA == ebs_CEIL && valueA > static_cast<Real>(t) && t < INT32_MAX) return t + 1;
  return t;
}

template <class Vec>
ets_Int2DVec& importRounded(ets_Int2DVec& targetA, const Vec& vecA, ebs_FloatConvType convTypeA, const char* sigA) {
  if (convTypeA != ebs_ROUND && convTypeA != ebs_FLOOR && convTypeA != ebs_CEIL) {
    throw ert_Error("%s: unhandled conversion type", sigA);
  }
  targetA.x = converted(vecA.x, convTypeA);
  targetA.y = converted(vecA.y, convTypeA);
  return targetA;
}

// Finite components whose float squares sum to 0, a subnormal or infinity
// (below about 1e-19 or above 1.8e19): their lengths are taken in double and
// their unit vectors divided by them there. In float, (1e20, 0) had the length
// infinity and normalised to (0, 0), its direction came out pi / 2, and
// (1e-30, 0) was left unchanged by normalize.
bool squaresFailed(const ets_Float2DVec& vecA) {
  const float c[2] = {vecA.x, vecA.y};
  return ets_internal::squaresFailed(vecA.x * vecA.x + vecA.y * vecA.y, c);
}

// The reflection of the float and double vectors. A zero axis is refused
// with ert_RangeError, the vector unchanged: its 0 / 0 made both components
// NaN. A finite axis whose squared length under- or overflows ((1e-30, 0)
// gave NaN, (1e30, 0) the negated vector) is divided by its largest
// magnitude first; the reflection depends on its direction alone.
template <class Vec>
void reflect(Vec& vecA, const Vec& axisA, const char* sigA) {
  Vec axis(axisA);
  auto q = axis.x * axis.x + axis.y * axis.y;
  if (!std::isnormal(q)) {
    auto largest = std::fmax(std::fabs(axis.x), std::fabs(axis.y));
    if (largest == 0) throw ert_RangeError("%s: zero axis", sigA);
    if (std::isfinite(largest)) {
      axis = Vec(axis.x / largest, axis.y / largest);
      q = axis.x * axis.x + axis.y * axis.y;
    }
  }
  auto t = (axis.x * vecA.x + axis.y * vecA.y) / q;
  auto nx = (2 * axis.x) * t - vecA.x;
  auto ny = (2 * axis.y) * t - vecA.y;
  vecA.x = nx;
  vecA.y = ny;
}

// a * b + c * d of int32 values in Real, rounded once: the int64 sum of the
// two products overflows only when both are 2^62 (every factor INT_MIN,
// as in the squared length of (INT_MIN, INT_MIN)), which uint64 holds.
template <class Real>
Real productSum(int32 aA, int32 bA, int32 cA, int32 dA) {
  int64 p = static_cast<int64>(aA) * bA, q = static_cast<int64>(cA) * dA;
  if (p > 0 && q > INT64_MAX - p) return static_cast<Real>(static_cast<uint64>(p) + static_cast<uint64>(q));
  return static_cast<Real>(p + q);
}

}  // namespace

// ---- ets_Float2DVec ----

ets_Float2DVec::ets_Float2DVec(const ets_Int2DVec& vecA)
    : x(static_cast<float>(vecA.x)), y(static_cast<float>(vecA.y)) {}
ets_Float2DVec::ets_Float2DVec(const ets_Double2DVec& vecA)
    : x(static_cast<float>(vecA.x)), y(static_cast<float>(vecA.y)) {}
ets_Float2DVec::ets_Float2DVec(const ets_Float3DVec& vecA) : x(vecA.x), y(vecA.y) {}

ets_Float2DVec& ets_Float2DVec::operator=(const ets_Int2DVec& vecA) { return *this = ets_Float2DVec(vecA); }
ets_Float2DVec& ets_Float2DVec::operator=(const ets_Double2DVec& vecA) { return *this = ets_Float2DVec(vecA); }
ets_Float2DVec& ets_Float2DVec::operator=(const ets_Float3DVec& vecA) { return *this = ets_Float2DVec(vecA); }

const ebs_ClassId& ets_Float2DVec::classId() const { return ets_classIdOf(ets_CID_Float2DVec); }
esm_OutStream& ets_Float2DVec::write(esm_OutStream& outA) const { return ets_internal::writeVec2(*this, outA); }
esm_InStream& ets_Float2DVec::read(esm_InStream& inA) { return ets_internal::readVec2(*this, inA); }

bool ets_Float2DVec::operator==(const ets_Float2DVec& vecA) const {
  return !ets_internal::differs(x, vecA.x) && !ets_internal::differs(y, vecA.y);
}

void ets_Float2DVec::rotate(float angleA) {
  float s, c;
  sincosf(angleA, &s, &c);
  float nx = c * x - s * y;
  float ny = c * y + s * x;
  x = nx;
  y = ny;
}

void ets_Float2DVec::mirror(const ets_Float2DVec& axisA) {
  reflect(*this, axisA, "void ets_Float2DVec::mirror( const ets_Float2DVec& axisA )");
}

double ets_Float2DVec::norm2() const {
  if (squaresFailed(*this)) return static_cast<double>(x) * x + static_cast<double>(y) * y;
  return static_cast<double>(x * x + y * y);
}

double ets_Float2DVec::norm() const { return std::sqrt(norm2()); }

void ets_Float2DVec::normalize() {
  double len = norm();
  if (len == 0) return;
  if (squaresFailed(*this)) {
    x = static_cast<float>(x / len);
    y = static_cast<float>(y / len);
    return;
  }
  float f = static_cast<float>(1.0 / len);
  x = x * f;
  y = f * y;
}

ets_Float2DVec ets_Float2DVec::normalized() const {
  double len = norm();
  if (len == 0) return *this;
  double f = 1.0 / len;
  return ets_Float2DVec(static_cast<float>(x * f), static_cast<float>(y * f));
}

float ets_Float2DVec::angle() const {
  if (squaresFailed(*this)) return normalized().angle();
  float len = static_cast<float>(norm());
  if (len == 0) return 0;
  float c = x / len;
  float result = static_cast<float>(clampedAcos(c, kFloatPi));
  return y < 0 ? -result : result;
}

float ets_Float2DVec::angle(const ets_Float2DVec& vecA) const {
  if (squaresFailed(*this) || squaresFailed(vecA)) return normalized().angle(vecA.normalized());
  float s1 = x * x + y * y;
  float s2 = vecA.x * vecA.x + vecA.y * vecA.y;
  float n = static_cast<float>(std::sqrt(static_cast<double>(s1) * static_cast<double>(s2)));
  if (n == 0) return 0;
  float c = (x * vecA.x + y * vecA.y) / n;
  float result = static_cast<float>(clampedAcos(c, kFloatPi));
  return x * vecA.y - y * vecA.x < 0 ? -result : result;
}

void ets_Float2DVec::save(const char* fileA, esm_IOType ioTypeA) const { ets_internal::saveValue(*this, fileA, ioTypeA); }
void ets_Float2DVec::load(const char* fileA) { ets_internal::loadValue(*this, fileA); }

// ---- ets_Double2DVec ----

ets_Double2DVec::ets_Double2DVec(const ets_Int2DVec& vecA) : x(vecA.x), y(vecA.y) {}
ets_Double2DVec& ets_Double2DVec::operator=(const ets_Int2DVec& vecA) { return *this = ets_Double2DVec(vecA); }

const ebs_ClassId& ets_Double2DVec::classId() const { return ets_classIdOf(ets_CID_Double2DVec); }
esm_OutStream& ets_Double2DVec::write(esm_OutStream& outA) const { return ets_internal::writeVec2(*this, outA); }
esm_InStream& ets_Double2DVec::read(esm_InStream& inA) { return ets_internal::readVec2(*this, inA); }

bool ets_Double2DVec::operator==(const ets_Double2DVec& vecA) const {
  return !ets_internal::differs(x, vecA.x) && !ets_internal::differs(y, vecA.y);
}

void ets_Double2DVec::rotate(double angleA) {
  double s, c;
  sincos(angleA, &s, &c);
  double nx = c * x - s * y;
  double ny = c * y + s * x;
  x = nx;
  y = ny;
}

void ets_Double2DVec::mirror(const ets_Double2DVec& axisA) {
  reflect(*this, axisA, "void ets_Double2DVec::mirror( const ets_Double2DVec& axisA )");
}

// Finite components whose squares sum to 0, a subnormal or infinity (beyond
// about 1e154 or below 1e-154): the length is taken on them divided by the
// largest magnitude and the unit vector divided by it. Unscaled, (1e200, 0)
// had the length infinity and normalised to (0, 0), and a vector of 1e-200
// was left unchanged.
double ets_Double2DVec::norm() const {
  const double c[2] = {x, y};
  if (ets_internal::squaresFailed(x * x + y * y, c)) return ets_internal::scaledLength(c);
  return std::sqrt(x * x + y * y);
}

void ets_Double2DVec::normalize() { *this = normalized(); }

ets_Double2DVec ets_Double2DVec::normalized() const {
  double len = norm();
  if (len == 0) return *this;
  const double c[2] = {x, y};
  if (ets_internal::squaresFailed(x * x + y * y, c)) return ets_Double2DVec(x / len, y / len);
  double f = 1.0 / len;
  return ets_Double2DVec(x * f, y * f);
}

double ets_Double2DVec::angle() const {
  double len = norm();
  if (len == 0) return 0;
  double result = clampedAcos(x / len, M_PI);
  return y < 0 ? -result : result;
}

double ets_Double2DVec::angle(const ets_Double2DVec& vecA) const {
  double product = (x * x + y * y) * (vecA.x * vecA.x + vecA.y * vecA.y);
  const double c[4] = {x, y, vecA.x, vecA.y};
  // Two non-zero vectors whose product of squared lengths under- or
  // overflowed (two of 1e100 came out at right angles): the angle of their
  // unit vectors.
  if (ets_internal::squaresFailed(product, c) && norm() != 0 && vecA.norm() != 0) {
    return normalized().angle(vecA.normalized());
  }
  double n = std::sqrt(product);
  if (n == 0) return 0;
  double result = clampedAcos((x * vecA.x + y * vecA.y) / n, M_PI);
  return x * vecA.y - y * vecA.x < 0 ? -result : result;
}

void ets_Double2DVec::save(const char* fileA, esm_IOType ioTypeA) const { ets_internal::saveValue(*this, fileA, ioTypeA); }
void ets_Double2DVec::load(const char* fileA) { ets_internal::loadValue(*this, fileA); }

// ---- ets_Int2DVec ----

ets_Int2DVec::ets_Int2DVec(const ets_Float2DVec& vecA) : x(ets_truncToInt32(vecA.x)), y(ets_truncToInt32(vecA.y)) {}
ets_Int2DVec::ets_Int2DVec(const ets_Double2DVec& vecA) : x(ets_truncToInt32(vecA.x)), y(ets_truncToInt32(vecA.y)) {}
ets_Int2DVec& ets_Int2DVec::operator=(const ets_Float2DVec& vecA) { return *this = ets_Int2DVec(vecA); }
ets_Int2DVec& ets_Int2DVec::operator=(const ets_Double2DVec& vecA) { return *this = ets_Int2DVec(vecA); }

const ebs_ClassId& ets_Int2DVec::classId() const { return ets_classIdOf(ets_CID_Int2DVec); }
esm_OutStream& ets_Int2DVec::write(esm_OutStream& outA) const { return ets_internal::writeVec2(*this, outA); }
esm_InStream& ets_Int2DVec::read(esm_InStream& inA) { return ets_internal::readVec2(*this, inA); }

int32 ets_Int2DVec::operator*(const ets_Int2DVec& vecA) const {
  return ets_wrapAdd(ets_wrapMul(x, vecA.x), ets_wrapMul(y, vecA.y));
}

ets_Int2DVec& ets_Int2DVec::operator+=(const ets_Int2DVec& vecA) {
  x = ets_wrapAdd(x, vecA.x);
  y = ets_wrapAdd(y, vecA.y);
  return *this;
}

ets_Int2DVec& ets_Int2DVec::operator-=(const ets_Int2DVec& vecA) {
  x = ets_wrapSub(x, vecA.x);
  y = ets_wrapSub(y, vecA.y);
  return *this;
}

ets_Int2DVec& ets_Int2DVec::operator*=(double factorA) {
  x = ets_truncToInt32(x * factorA);
  y = ets_truncToInt32(y * factorA);
  return *this;
}

void ets_Int2DVec::rotate90() { *this = ets_Int2DVec(ets_wrapSub(0, y), x); }
void ets_Int2DVec::rotate270() { *this = ets_Int2DVec(y, ets_wrapSub(0, x)); }

void ets_Int2DVec::rotate(double angleA) {
  double s, c;
  sincos(angleA, &s, &c);
  double fx = x, fy = y;
  x = ets_truncToInt32(c * fx - s * fy);
  y = ets_truncToInt32(c * fy + s * fx);
}

void ets_Int2DVec::mirror(const ets_Int2DVec& axisA) {
  double q = productSum<double>(axisA.x, axisA.x, axisA.y, axisA.y);
  if (q == 0) throw ert_RangeError("void ets_Int2DVec::mirror( const ets_Int2DVec& axisA ): zero axis");
  float d = productSum<float>(x, axisA.x, y, axisA.y);
  float t = static_cast<float>(static_cast<double>(d) / q);
  float px = static_cast<float>(ets_truncToInt32(static_cast<float>(axisA.x) * t));
  float py = static_cast<float>(ets_truncToInt32(static_cast<float>(axisA.y) * t));
  x = ets_truncToInt32(2 * px - static_cast<float>(x));
  y = ets_truncToInt32(2 * py - static_cast<float>(y));
}

double ets_Int2DVec::norm2() const { return productSum<double>(x, x, y, y); }

double ets_Int2DVec::norm() const { return std::sqrt(norm2()); }

void ets_Int2DVec::normalize() {
  double len = norm();
  if (len == 0) return;
  double f = 1.0 / len;
  x = ets_truncToInt32(x * f);
  y = ets_truncToInt32(y * f);
}

ets_Int2DVec ets_Int2DVec::normalized() const {
  ets_Int2DVec result(*this);
  result.normalize();
  return result;
}

double ets_Int2DVec::angle() const {
  double len = norm();
  if (len == 0) return 0;
  double result = clampedAcos(x / len, M_PI);
  return y < 0 ? -result : result;
}

double ets_Int2DVec::angle(const ets_Int2DVec& vecA) const {
  double n = std::sqrt(norm2() * vecA.norm2());
  if (n == 0) return 0;
  double dot = productSum<double>(x, vecA.x, y, vecA.y);
  double result = clampedAcos(dot / n, M_PI);
  int64 cross = static_cast<int64>(x) * vecA.y - static_cast<int64>(y) * vecA.x;
  return cross < 0 ? -result : result;
}

ets_Int2DVec& ets_Int2DVec::import(const ets_Float2DVec& float2DVecA, ebs_FloatConvType convTypeA) {
  return importRounded(*this, float2DVecA, convTypeA,
                       "ets_Int2DVec& ets_Int2DVec::import( const ets_Float2DVec& float2DVecA, ebs_FloatConvType convTypeA )");
}

ets_Int2DVec& ets_Int2DVec::import(const ets_Double2DVec& double2DVecA, ebs_FloatConvType convTypeA) {
  return importRounded(*this, double2DVecA, convTypeA,
                       "ets_Int2DVec& ets_Int2DVec::import( const ets_Double2DVec& double2DVecA, ebs_FloatConvType convTypeA )");
}

void ets_Int2DVec::save(const char* fileA, esm_IOType ioTypeA) const { ets_internal::saveValue(*this, fileA, ioTypeA); }
void ets_Int2DVec::load(const char* fileA) { ets_internal::loadValue(*this, fileA); }
