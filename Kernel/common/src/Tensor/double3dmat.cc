#include "Kernel/common/src/Tensor/double3dmat.h"

#include <cmath>
#include <initializer_list>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Tensor/tensor_internal.h"
#include "Kernel/common/src/Tensor/tensorlib.h"
#include "Kernel/common/src/Tensor/vec2d.h"

namespace {

double clampedAcos(double wA) {
  if (wA > 1) return 0;
  if (wA < -1) return M_PI;
  return std::acos(wA);
}

}  // namespace

ets_Double3DMat ets_Double3DMat::operator+(const ets_Double3DMat& m) const {
  return ets_Double3DMat(xx + m.xx, xy + m.xy, xz + m.xz, yx + m.yx, yy + m.yy, yz + m.yz, zx + m.zx, zy + m.zy,
                         zz + m.zz);
}

ets_Double3DMat ets_Double3DMat::operator-(const ets_Double3DMat& m) const {
  return ets_Double3DMat(xx - m.xx, xy - m.xy, xz - m.xz, yx - m.yx, yy - m.yy, yz - m.yz, zx - m.zx, zy - m.zy,
                         zz - m.zz);
}

ets_Double3DMat& ets_Double3DMat::operator*=(double f) {
  for (double* e : {&xx, &xy, &xz, &yx, &yy, &yz, &zx, &zy, &zz}) *e *= f;
  return *this;
}

ets_Double3DMat ets_Double3DMat::operator*(const ets_Double3DMat& m) const {
  return ets_Double3DMat(xx * m.xx + xy * m.yx + xz * m.zx, xx * m.xy + xy * m.yy + xz * m.zy,
                         xx * m.xz + xy * m.yz + xz * m.zz, yx * m.xx + yy * m.yx + yz * m.zx,
                         yx * m.xy + yy * m.yy + yz * m.zy, yx * m.xz + yy * m.yz + yz * m.zz,
                         zx * m.xx + zy * m.yx + zz * m.zx, zx * m.xy + zy * m.yy + zz * m.zy,
                         zx * m.xz + zy * m.yz + zz * m.zz);
}

ets_Double3DVec ets_Double3DMat::operator*(const ets_Double3DVec& v) const {
  return ets_Double3DVec(xx * v.x + xy * v.y + xz * v.z, yx * v.x + yy * v.y + yz * v.z,
                         zx * v.x + zy * v.y + zz * v.z);
}

bool ets_Double3DMat::operator==(const ets_Double3DMat& m) const {
  const double a[9] = {xx, xy, xz, yx, yy, yz, zx, zy, zz};
  const double b[9] = {m.xx, m.xy, m.xz, m.yx, m.yy, m.yz, m.zx, m.zy, m.zz};
  for (int32 i = 0; i < 9; ++i) {
    if (ets_internal::differs(a[i], b[i])) return false;
  }
  return true;
}

namespace {

double plainDet(const ets_Double3DMat& m) {
  return m.xx * m.yy * m.zz + m.xy * m.yz * m.zx + m.xz * m.yx * m.zy - m.xz * m.yy * m.zx - m.xy * m.yx * m.zz -
         m.xx * m.yz * m.zy;
}

// Each cofactor divided by detA: the adjugate times 1/det.
ets_Double3DMat plainInverse(const ets_Double3DMat& m, double detA) {
  ets_Double3DMat r((m.yy * m.zz - m.yz * m.zy), (m.xz * m.zy - m.xy * m.zz), (m.xy * m.yz - m.xz * m.yy),
                    (m.yz * m.zx - m.yx * m.zz), (m.xx * m.zz - m.xz * m.zx), (m.xz * m.yx - m.xx * m.yz),
                    (m.yx * m.zy - m.yy * m.zx), (m.xy * m.zx - m.xx * m.zy), (m.xx * m.yy - m.xy * m.yx));
  for (double* e : {&r.xx, &r.xy, &r.xz, &r.yx, &r.yy, &r.yz, &r.zx, &r.zy, &r.zz}) *e = *e / detA;
  return r;
}

bool allFinite(const ets_Double3DMat& m) {
  for (double e : {m.xx, m.xy, m.xz, m.yx, m.yy, m.yz, m.zx, m.zy, m.zz}) {
    if (!std::isfinite(e)) return false;
  }
  return true;
}

// The matrix with every row divided by the power of two 2^exp[i] of its
// largest element (exact), so that products of three elements and the
// cofactors of finite elements stay inside the double range.
struct RowScaled {
  ets_Double3DMat m;
  int exp[3] = {0, 0, 0};
};

RowScaled rowScaled(const ets_Double3DMat& matA) {
  RowScaled s{matA};
  double* rows[3][3] = {{&s.m.xx, &s.m.xy, &s.m.xz}, {&s.m.yx, &s.m.yy, &s.m.yz}, {&s.m.zx, &s.m.zy, &s.m.zz}};
  for (int32 i = 0; i < 3; ++i) {
    double largest = std::fmax(std::fabs(*rows[i][0]), std::fmax(std::fabs(*rows[i][1]), std::fabs(*rows[i][2])));
    if (largest == 0) continue;
    std::frexp(largest, &s.exp[i]);
    for (double* e : rows[i]) *e = std::ldexp(*e, -s.exp[i]);
  }
  return s;
}

}  // namespace

// The determinant, inverse and normalisation of finite elements whose
// products of three left the double range (diag(1e-110, 1e-110, 1e-110)
// came out singular and was not inverted, diag(1e200, 1e200, 1e-200) had an
// infinite determinant, an inverse of zeros and normalised to zeros) are
// taken on the row-scaled matrix; other matrices keep their own bits.
double ets_Double3DMat::det() const {
  double d = plainDet(*this);
  if (std::isnormal(d) || !allFinite(*this)) return d;
  RowScaled s = rowScaled(*this);
  return std::ldexp(plainDet(s.m), s.exp[0] + s.exp[1] + s.exp[2]);
}

ets_Double3DMat ets_Double3DMat::inverse() const {
  double d = plainDet(*this);
  bool finite = allFinite(*this);
  if (d == 0 && !finite) return *this;
  if (d != 0) {
    ets_Double3DMat r = plainInverse(*this, d);
    if (!finite || (std::isnormal(d) && allFinite(r))) return r;
  }
  // inverse(M) = inverse(M') * diag(2^-exp): column j of the scaled
  // matrix's inverse divided by row j's power of two.
  RowScaled s = rowScaled(*this);
  double ds = plainDet(s.m);
  if (ds == 0) return *this;
  ets_Double3DMat r = plainInverse(s.m, ds);
  double* columns[3][3] = {{&r.xx, &r.yx, &r.zx}, {&r.xy, &r.yy, &r.zy}, {&r.xz, &r.yz, &r.zz}};
  for (int32 j = 0; j < 3; ++j) {
    for (double* e : columns[j]) *e = std::ldexp(*e, -s.exp[j]);
  }
  return r;
}

ets_Double3DMat& ets_Double3DMat::invert() { return *this = inverse(); }

ets_Double3DMat& ets_Double3DMat::normalize() {
  double d = plainDet(*this);
  if (!std::isnormal(d) && allFinite(*this)) {
    RowScaled s = rowScaled(*this);
    double ds = plainDet(s.m);
    if (ds == 0) return *this;
    double lnDet = std::log(std::fabs(ds)) + (s.exp[0] + s.exp[1] + s.exp[2]) * std::log(2.0);
    ets_Double3DMat m(*this);
    m *= std::exp(-0.333333333333333 * lnDet);
    // A result beyond the double range is none, as for a singular matrix.
    if (allFinite(m)) *this = m;
    return *this;
  }
  if (d == 0) return *this;
  return *this *= std::exp(-0.333333333333333 * std::log(std::fabs(d)));
}

ets_Double3DMat ets_Double3DMat::normalized() const { return ets_Double3DMat(*this).normalize(); }

ets_Double3DMat& ets_Double3DMat::normalizeColumns() {
  ets_Double3DVec cx(xx, yx, zx), cy(xy, yy, zy), cz(xz, yz, zz);
  cx.normalize();
  cy.normalize();
  cz.normalize();
  *this = ets_Double3DMat(cx.x, cy.x, cz.x, cx.y, cy.y, cz.y, cx.z, cy.z, cz.z);
  return *this;
}

ets_Double3DMat& ets_Double3DMat::setRotationX(double angleA) {
  double c = std::cos(angleA), s = std::sin(angleA);
  return *this = ets_Double3DMat(1, 0, 0, 0, c, -s, 0, s, c);
}

ets_Double3DMat& ets_Double3DMat::setRotationY(double angleA) {
  double c = std::cos(angleA), s = std::sin(angleA);
  return *this = ets_Double3DMat(c, 0, s, 0, 1, 0, -s, 0, c);
}

ets_Double3DMat& ets_Double3DMat::setRotationZ(double angleA) {
  double c = std::cos(angleA), s = std::sin(angleA);
  return *this = ets_Double3DMat(c, -s, 0, s, c, 0, 0, 0, 1);
}

ets_Double3DMat& ets_Double3DMat::setAxisRotation(double directionA, double angleA) {
  double ca = std::cos(directionA), sa = std::sin(directionA);
  double cb = std::cos(angleA), sb = std::sin(angleA);
  return *this = ets_Double3DMat(ca * ca * cb + sa * sa, ca * sa * (cb - 1), ca * sb, ca * sa * (cb - 1),
                                 sa * sa * cb + ca * ca, sa * sb, -ca * sb, -sa * sb, cb);
}

ets_Double3DMat& ets_Double3DMat::setEulerAngles(const ets_Double3DVec& vecA) {
  double cx = std::cos(vecA.x), sx = std::sin(vecA.x);
  double cy = std::cos(vecA.y), sy = std::sin(vecA.y);
  double cz = std::cos(vecA.z), sz = std::sin(vecA.z);
  return *this = ets_Double3DMat(cz * cy, cz * sy * sx - sz * cx, cz * sy * cx + sz * sx, sz * cy,
                                 sz * sy * sx + cz * cx, sz * sy * cx - cz * sx, -sy, cy * sx, cy * cx);
}

void ets_Double3DMat::eulerAngles(ets_Double3DVec& vecA) const {
  double x = std::atan2(zy, zz);
  double cx = std::cos(x), sx = std::sin(x);
  // Within 1e-10 of x = +-pi the sine is mostly the rounding of x (with
  // zy = 0 and zz < 0 zy / sin x is 0, and y would come out as +-pi / 2 for
  // any zx != 0; below 1e-10 the quotient is off by more than 1e-6): cos y
  // comes from zz / cos x there.
  double c = std::fabs(x) < 1e-20 || (cx < 0 && std::fabs(sx) < 1e-10) ? zz / cx : zy / sx;
  vecA = ets_Double3DVec(x, std::atan2(-zx, c), std::atan2(yx, xx));
}

void ets_Double3DMat::decompose(ets_Double3DVec& axisA, double& angleA) const {
  double k = ((xx + yy) - 1 + zz) * 0.5;
  if (k > 1.0000100135803223) throw ert_Error("ets_Double3DMat:: attempt to decompose non-rotation matrix");
  double angle = k > 1 ? 0.0 : std::acos(k);
  ets_Double3DVec axis(zy - yz, xz - zx, yx - xy);
  // Near a half turn the angle from the trace carries the trace's rounding
  // magnified, and at an exact half turn the antisymmetric part is zero:
  // with a sine below 1e-4 the scaled antisymmetric part would give an axis
  // off its unit length by more than 1e-8 (by a factor 1e8 at pi - 1e-8),
  // or a zero one. The symmetric part, (1 - k) times the axis's outer
  // product, still holds the axis there.
  if (k >= -1 && std::fabs(std::sin(angle)) < 1e-4) {
    double diag[3] = {xx - k, yy - k, zz - k};
    int32 j = diag[0] >= diag[1] ? (diag[0] >= diag[2] ? 0 : 2) : (diag[1] >= diag[2] ? 1 : 2);
    if (diag[j] > 0) {
      double sym[3][3] = {{diag[0], 0.5 * (xy + yx), 0.5 * (xz + zx)},
                          {0.5 * (xy + yx), diag[1], 0.5 * (yz + zy)},
                          {0.5 * (xz + zx), 0.5 * (yz + zy), diag[2]}};
      double scale = 1.0 / std::sqrt((1.0 - k) * diag[j]);
      ets_Double3DVec u(sym[0][j] * scale, sym[1][j] * scale, sym[2][j] * scale);
      if (u * axis < 0) u *= -1.0;
      angleA = angle;
      axisA = u;
      return;
    }
  }
  double s = std::sin(angle);
  if (std::fabs(s) >= 1e-20) {
    axis *= 0.5 / s;
    angleA = angle;
    axisA = axis;
  } else {
    angleA = 0;
    axisA = ets_Double3DVec(0, 0, 1);
  }
}

double ets_Double3DMat::axisRotationAngle() const { return clampedAcos(zz); }

double ets_Double3DMat::axisDirection() const {
  if (zz > 1) return 0;
  if (-1 <= zz && std::acos(zz) < 0.0001) return 0;
  ets_Double2DVec pair(xz, yz);
  pair.normalize();
  double result = clampedAcos(pair.x);
  return pair.y < 0 ? -result : result;
}

double ets_Double3DMat::zRotationAngle() const {
  double tilt = zz > 1 ? -0.0 : (zz < -1 ? -M_PI : -std::acos(zz));
  ets_Double3DMat back;
  back.setAxisRotation(axisDirection(), tilt);
  ets_Double3DVec w = back * ets_Double3DVec(xx, yx, zx);
  w.normalize();
  double result = clampedAcos(w.x);
  return w.y < 0 ? -result : result;
}

ets_Double3DMat ets_Double3DMat::timesTransposed(const ets_Double3DMat& m) const {
  return ets_Double3DMat(xx * m.xx + xy * m.xy + xz * m.xz, xx * m.yx + xy * m.yy + xz * m.yz,
                         xx * m.zx + xy * m.zy + xz * m.zz, yx * m.xx + yy * m.xy + yz * m.xz,
                         yx * m.yx + yy * m.yy + yz * m.yz, yx * m.zx + yy * m.zy + yz * m.zz,
                         zx * m.xx + zy * m.xy + zz * m.xz, zx * m.yx + zy * m.yy + zz * m.yz,
                         zx * m.zx + zy * m.zy + zz * m.zz);
}

double ets_Double3DMat::relativeAxisDirection(const ets_Double3DMat& matA) const {
  return timesTransposed(matA).axisDirection();
}

double ets_Double3DMat::relativeAxisRotationAngle(const ets_Double3DMat& m) const {
  return clampedAcos(zx * m.zx + zy * m.zy + zz * m.zz);
}

double ets_Double3DMat::relativeZRotationAngle(const ets_Double3DMat& matA) const {
  return timesTransposed(matA).zRotationAngle();
}

const ebs_ClassId& ets_Double3DMat::classId() const { return ets_classIdOf(ets_CID_Double3DMat); }

esm_OutStream& ets_Double3DMat::write(esm_OutStream& outA) const {
  const double e[9] = {xx, xy, xz, yx, yy, yz, zx, zy, zz};
  bool text = outA.ioType() == esm_IO_ASCII;
  for (int32 i = 0; i < 9; ++i) {
    if (text) outA.write(i == 0 ? "( ( " : (i % 3 == 0 ? " ), ( " : ", "));
    outA.write(e[i]);
  }
  if (text) outA.write(" ) )");
  return outA;
}

esm_InStream& ets_Double3DMat::read(esm_InStream& inA) {
  double* e[9] = {&xx, &xy, &xz, &yx, &yy, &yz, &zx, &zy, &zz};
  bool text = inA.ioType() == esm_IO_ASCII;
  for (int32 i = 0; i < 9; ++i) {
    if (text) inA.expect(i == 0 ? "( (" : (i % 3 == 0 ? "), (" : ","));
    inA.read(*e[i]);
  }
  if (text) inA.expect(") )");
  return inA;
}

void ets_Double3DMat::save(const char* fileNameA, esm_IOType ioTypeA) const {
  ets_internal::saveValue(*this, fileNameA, ioTypeA);
}
void ets_Double3DMat::load(const char* fileNameA) { ets_internal::loadValue(*this, fileNameA); }
