// The rotation builders and rotation measures of ets_Float3DMat.
#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Tensor/mat3d.h"

namespace {

const float kFloatPi = static_cast<float>(M_PI);

// The arc cosine rule of the measures: 0 above 1, pi (as a float) below -1.
float clampedAcos(double cA) {
  // Rounding can leave a normalised component just outside the range, such as 1.0000001, where
  // acos alone would give NaN. A NaN input passes both tests and comes back as NaN.
  if (cA > 1) return 0;
  if (cA < -1) return kFloatPi;
  return static_cast<float>(std::acos(cA));
}

// The axis rotation taken away: T * M with T the axis rotation of the
// matrix's own tilt direction and the negated tilt angle.
ets_Float3DMat withoutTilt(const ets_Float3DMat& matA) {
  // A matrix built as tilt * Rz(z) comes back as Rz(z). The tilt is the left factor, so its
  // inverse must multiply from the left.
  ets_Float3DMat tilt;
  tilt.setAxisRotation(matA.axisRotationDirection(), -matA.axisRotationAngle());
  return tilt * matA;
}

// Solves M = R * ref for R, the turn that leads from the reference to the matrix.
ets_Float3DMat relativeTo(const ets_Float3DMat& matA, const ets_Float3DMat& refA) { return matA * refA.inverse(); }

}  // namespace

ets_Float3DMat& ets_Float3DMat::setRotationX(float angleA) {
  float s, c;
  sincosf(angleA, &s, &c);
  return *this = ets_Float3DMat(1, 0, 0, 0, c, -s, 0, s, c);
}

ets_Float3DMat& ets_Float3DMat::setRotationY(float angleA) {
  float s, c;
  sincosf(angleA, &s, &c);
  return *this = ets_Float3DMat(c, 0, s, 0, 1, 0, -s, 0, c);
}

ets_Float3DMat& ets_Float3DMat::setRotationZ(float angleA) {
  float s, c;
  sincosf(angleA, &s, &c);
  return *this = ets_Float3DMat(c, -s, 0, s, c, 0, 0, 0, 1);
}

// Equals Rz(direction) * Ry(angle) * Rz(-direction), a turn about an axis lying in the xy plane.
// Column z becomes (cd * sa, sd * sa, ca), from which axisRotationAngle and axisRotationDirection
// read the two inputs back.
ets_Float3DMat& ets_Float3DMat::setAxisRotation(float directionA, float angleA) {
  float sd, cd, sa, ca;
  sincosf(directionA, &sd, &cd);
  sincosf(angleA, &sa, &ca);
  float off = cd * sd * (ca - 1);
  return *this = ets_Float3DMat(cd * cd * ca + sd * sd, off, cd * sa,  //
                                off, sd * sd * ca + cd * cd, sd * sa,  //
                                -cd * sa, -sd * sa, ca);
}

// The product Rz * Ry * Rx written out, so a vector is turned about x first. Row z holds no z
// angle, which lets eulerAngles find x and y from it alone.
ets_Float3DMat& ets_Float3DMat::setEulerAngles(const ets_Float3DVec& anglesA) {
  float sx, cx, sy, cy, sz, cz;
  sincosf(anglesA.x, &sx, &cx);
  sincosf(anglesA.y, &sy, &cy);
  sincosf(anglesA.z, &sz, &cz);
  return *this = ets_Float3DMat(cz * cy, cz * sy * sx - sz * cx, cz * sy * cx + sz * sx,  //
                                sz * cy, sz * sy * sx + cz * cx, sz * sy * cx - cz * sx,  //
                                -sy, cy * sx, cy * cx);
}

ets_Float3DMat& ets_Float3DMat::setRotation(const ets_Float3DVec& rotationA) {
  *this = ets_Float3DMat(1, 0, 0, 0, 1, 0, 0, 0, 1);
  float t = static_cast<float>(rotationA.norm());
  // A zero vector has no axis and would give 0 / 0 below; the identity set above is the result.
  if (std::fabs(t) < 1e-20f) return *this;
  double s, c;
  sincos(static_cast<double>(t), &s, &c);
  float a = static_cast<float>(s / t);
  float b = static_cast<float>((1 - c) / static_cast<double>(t * t));
  ets_Float3DVec w = rotationA;
  if (std::isfinite(t) && !std::isfinite(t * t)) {
    // A vector longer than about 1.8e19: t * t and the products of K * K
    // overflowed and the matrix came out NaN. The same rotation is built on
    // the unit axis, with the sine and 1 - cosine as the factors.
    w = rotationA.normalized();
    a = static_cast<float>(s);
    b = static_cast<float>(1 - c);
  }
  // The cross product matrix of w: k * v equals w x v. The result is I + a * k + b * k * k.
  ets_Float3DMat k(0, -w.z, w.y, w.z, 0, -w.x, -w.y, w.x, 0);
  // The square must be taken before k is scaled, or a would enter it twice.
  ets_Float3DMat k2 = k * k;
  k *= a;
  k2 *= b;
  return *this += k + k2;
}

// The trace of a rotation is 1 + 2 cos(angle). For a turn of 0.5 about z, c is 0.8776 and yx - xy
// is 0.9589, which 0.5 / sin(0.5) scales to an axis of (0, 0, 1). The throw comes before either
// output is written.
void ets_Float3DMat::decompose(ets_Float3DVec& axisA, float& angleA) const {
  float c = ((xx + yy) - 1 + zz) * 0.5f;
  if (c > 1.00001f) throw ert_Error("ets_Float3DMat:: attempt to decompose non-rotation matrix");
  float angle = c > 1 ? 0.0f : acosf(c);
  angleA = angle;
  ets_Float3DVec axis(zy - yz, xz - zx, yx - xy);
  double s = std::sin(static_cast<double>(angle));
  if (std::fabs(s) >= 1e-20) {
    axis *= static_cast<float>(0.5 / s);
    axisA = axis;
  } else {
    // Reached with angle 0, and with the NaN that acosf returns for a cosine below -1; the reset
    // keeps that NaN from the caller.
    angleA = 0;
    axisA = ets_Float3DVec(0, 0, 1);
  }
}

void ets_Float3DMat::eulerAngles(ets_Float3DVec& anglesA) const {
  double x = std::atan2(static_cast<double>(zy), static_cast<double>(zz));
  double cx = std::cos(x);
  double sx = std::sin(x);
  // cos y from whichever of zz / cos x and zy / sin x divides by the larger
  // value: with zy = 0 and zz < 0 (x = pi) the sine is only rounding.
  double q = std::fabs(cx) >= std::fabs(sx) ? zz / cx : zy / sx;
  // x comes from atan2, so q is not negative and y stays within -pi / 2 to pi / 2.
  float y = static_cast<float>(std::atan2(-static_cast<double>(zx), q));
  float z = static_cast<float>(std::atan2(static_cast<double>(yx), static_cast<double>(xx)));
  anglesA = ets_Float3DVec(static_cast<float>(x), y, z);
}

// Peels the factors of Rz * Ry * Rx off from the left, so the order z, y, x is fixed: each angle
// is read from what the previous step left. For Ry(pi / 2) * Rx(0.3) it still finds x = 0.3, where
// eulerAngles gives 0.
ets_Float3DVec ets_Float3DMat::extractEulerAngles() const {
  ets_Float3DMat w(*this);
  ets_Float3DMat r;
  float z = static_cast<float>(std::atan2(static_cast<double>(w.yx), static_cast<double>(w.xx)));
  w = r.setRotationZ(-z) * w;
  float y = static_cast<float>(std::atan2(-static_cast<double>(w.zx), static_cast<double>(w.xx)));
  w = r.setRotationY(-y) * w;
  float x = static_cast<float>(std::atan2(static_cast<double>(w.zy), static_cast<double>(w.zz)));
  return ets_Float3DVec(x, y, z);
}

float ets_Float3DMat::axisRotationAngle() const {
  ets_Float3DVec column(xz, yz, zz);
  column.normalize();
  return clampedAcos(column.z);
}

float ets_Float3DMat::axisRotationDirection() const {
  // Near zero tilt, xz and yz are too small to hold a direction, so 0 stands for none.
  if (static_cast<double>(axisRotationAngle()) < 0.001) return 0;
  ets_Float2DVec direction(xz, yz);
  direction.normalize();
  float result = clampedAcos(direction.x);
  // The arc cosine covers 0 to pi only; the sign of y picks the half. Direction -0.4 gives x =
  // 0.921, hence 0.4, and the negative y turns it into -0.4.
  return direction.y < 0 ? -result : result;
}

// The length of column x. Squaring in double matters: 1e20 squared is beyond the float range.
float ets_Float3DMat::xScale() const {
  return static_cast<float>(std::sqrt(static_cast<double>(xx) * xx + static_cast<double>(yx) * yx +
                                      static_cast<double>(zx) * zx));
}

float ets_Float3DMat::yScale() const {
  return static_cast<float>(std::sqrt(static_cast<double>(xy) * xy + static_cast<double>(yy) * yy +
                                      static_cast<double>(zy) * zy));
}

float ets_Float3DMat::rotationZ() const {
  ets_Float3DMat p = withoutTilt(*this);
  // The image of (1, 1) under the upper 2x2 block. A common scale leaves its direction alone, but
  // unequal ones shift it: scales 2 and 3 without a turn give (2, 3), about 0.197 rad away from
  // (1, 1).
  ets_Float2DVec w(p.xx + p.xy, p.yx + p.yy);
  return ets_Float2DVec(1, 1).angle(w);
}

float ets_Float3DMat::relativeAxisRotationAngle(const ets_Float3DMat& refA) const {
  return relativeTo(*this, refA).axisRotationAngle();
}
float ets_Float3DMat::relativeAxisRotationDirection(const ets_Float3DMat& refA) const {
  return relativeTo(*this, refA).axisRotationDirection();
}
// Measured along the x axis of the common frame, so not simply a ratio of the two xScale values:
// with refA = Rz(pi / 2) and this matrix refA * diag(2, 1, 1), the result is 1.
float ets_Float3DMat::relativeXScale(const ets_Float3DMat& refA) const { return relativeTo(*this, refA).xScale(); }
float ets_Float3DMat::relativeYScale(const ets_Float3DMat& refA) const { return relativeTo(*this, refA).yScale(); }
float ets_Float3DMat::relativeRotationZ(const ets_Float3DMat& refA) const {
  return relativeTo(*this, refA).rotationZ();
}
