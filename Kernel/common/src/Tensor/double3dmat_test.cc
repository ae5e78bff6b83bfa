// The 3x3 double matrix: arithmetic, the singular cases, determinant
// normalisation, the rotation builders and their decompositions (with the
// half-turn and x = pi cases) and the stream forms. scipy checks the
// rotations over random angles in shapes_crosscheck_test.py.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Kernel/common/src/Tensor/double3dmat.h"
#include "Kernel/common/src/Tensor/test_util.h"

namespace {

using ets_test::errorOf;
using ets_test::readFrom;
using ets_test::streamOf;

// Adds nothing to the shared fixture; the subclass only files these tests under a suite name of
// their own.
class Double3DMat : public ets_test::TensorTest {};

// A tolerance of 0 demands exact equality, which some callers below rely on. Each check prints the
// whole vector, so one failing component shows its neighbours too.
void expectNear(const ets_Double3DVec& aA, double xA, double yA, double zA, double tolA) {
  EXPECT_NEAR(xA, aA.x, tolA) << streamOf(aA);
  EXPECT_NEAR(yA, aA.y, tolA) << streamOf(aA);
  EXPECT_NEAR(zA, aA.z, tolA) << streamOf(aA);
}

TEST_F(Double3DMat, ArithmeticAndSingular) {
  // The zero matrix is singular, yet nothing here throws: its inverse is the zero matrix, and
  // inverting or normalising in place leaves the zeros standing.
  ets_Double3DMat zero;
  EXPECT_EQ(0, zero.det());
  EXPECT_EQ("( ( 0, 0, 0 ), ( 0, 0, 0 ), ( 0, 0, 0 ) )", streamOf(zero.inverse()));
  zero.invert();
  zero.normalize();
  EXPECT_EQ("( ( 0, 0, 0 ), ( 0, 0, 0 ), ( 0, 0, 0 ) )", streamOf(zero.normalized()));

  // The tolerance lies between 9e-5 and 2e-4 for elements near 1. It is relative: 1e-300 against
  // an exact 0 two lines down already counts as different.
  EXPECT_TRUE(ets_Double3DMat(1, 0, 0, 0, 1, 0, 0, 0, 1) == ets_Double3DMat(1.00009, 0, 0, 0, 1, 0, 0, 0, 1));
  EXPECT_FALSE(ets_Double3DMat(1, 0, 0, 0, 1, 0, 0, 0, 1) == ets_Double3DMat(1.0002, 0, 0, 0, 1, 0, 0, 0, 1));
  EXPECT_FALSE(ets_Double3DMat() == ets_Double3DMat(0, 0, 0, 0, 1e-300, 0, 0, 0, 0));

  ets_Double3DMat a(2, -1, 0, 1, 3, 4, 0, 5, -2), b(1, 2, 3, 4, 5, 6, 7, 8, 10);
  EXPECT_EQ("( ( -2, -1, 0 ), ( 41, 49, 61 ), ( 6, 9, 10 ) )", streamOf(a * b));
  EXPECT_EQ("( ( 3, 1, 3 ), ( 5, 8, 10 ), ( 7, 13, 8 ) )", streamOf(a + b));
  ets_Double3DMat c(a);
  c -= b;
  c *= 2;
  EXPECT_EQ("( ( 2, -6, -6 ), ( -6, -4, -4 ), ( -14, -6, -24 ) )", streamOf(c));
  ets_Double3DVec v = a * ets_Double3DVec(1, 2, 3);
  expectNear(v, 0, 19, 4, 0);
  // Along row 0: 2 * (3 * -2 - 4 * 5) + 1 * (1 * -2 - 4 * 0) = -52 - 2 = -54, exact in doubles.
  EXPECT_EQ(-54, a.det());
  ets_Double3DMat unit = a * a.inverse();
  for (double e : {unit.xy, unit.xz, unit.yx, unit.yz, unit.zx, unit.zy}) EXPECT_NEAR(0, e, 1e-15);
  for (double e : {unit.xx, unit.yy, unit.zz}) EXPECT_NEAR(1, e, 1e-15);
  // The determinant is 8 and its cube root 2, so normalising divides each element by 2 and gives
  // the identity.
  ets_Double3DMat twice(2, 0, 0, 0, 2, 0, 0, 0, 2);
  twice.normalize();
  EXPECT_NEAR(1, twice.det(), 1e-14);
  EXPECT_NEAR(1, twice.xx, 1e-15);
  // Column 0 is (3, 4, 0) of length 5 and becomes (0.6, 0.8, 0). Column 1 has length 0 and must
  // stay zero instead of turning into NaN.
  ets_Double3DMat columns(3, 0, 0, 4, 0, 2, 0, 0, 0);
  columns.normalizeColumns();
  EXPECT_EQ("( ( 0.6, 0, 0 ), ( 0.8, 0, 1 ), ( 0, 0, 0 ) )", streamOf(columns));
}

// Finite elements whose products of three leave the double range: the
// determinant where it is a double (0 where it is not), an inverse that
// gives back the identity, and a normalisation to |det| = 1.
TEST_F(Double3DMat, ProductsBeyondTheDoubleRange) {
  // In the first row 1e200 * 1e200 overflows although the full product is 1e200. In the last two
  // the determinants, 1e-330 and -1e-360, lie below the smallest double.
  const struct {
    ets_Double3DMat m;
    double det;
  } rows[] = {
      {{1e200, 0, 0, 0, 1e200, 0, 0, 0, 1e-200}, 1e200},
      {{1e200, 1e200, 0, 0, 1e200, 0, 0, 0, 1e-250}, 1e150},
      {{1e-110, 0, 0, 0, 1e-110, 0, 0, 0, 1e-110}, 0},
      {{0, 1e-120, 0, 1e-120, 0, 0, 0, 0, 1e-120}, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(streamOf(row.m));
    // The tolerance scales with the expected value, so the rows expecting 0 must give exactly 0.
    // Their inverses are still checked below: a determinant of 0 alone may not be taken for
    // singularity.
    EXPECT_NEAR(row.det, row.m.det(), std::fabs(row.det) * 1e-14);
    ets_Double3DMat unit = row.m * row.m.inverse();
    for (double e : {unit.xy, unit.xz, unit.yx, unit.yz, unit.zx, unit.zy}) EXPECT_NEAR(0, e, 1e-14);
    for (double e : {unit.xx, unit.yy, unit.zz}) EXPECT_NEAR(1, e, 1e-14);
    EXPECT_NEAR(1, std::fabs(row.m.normalized().det()), 1e-11);  // the 15-digit third
  }
}

TEST_F(Double3DMat, RotationsAndTheirAngles) {
  ets_Double3DMat z, e;
  z.setRotationZ(M_PI / 2);
  e.setEulerAngles(ets_Double3DVec(0, 0, M_PI / 2));
  EXPECT_TRUE(z == e);
  // Fixes the sense of rotation: a quarter turn about z takes the x axis to +y.
  expectNear(z * ets_Double3DVec(1, 0, 0), 0, 1, 0, 1e-15);
  ets_Double3DVec angles;
  e.setEulerAngles(ets_Double3DVec(0.3, -0.4, 1.2));
  e.eulerAngles(angles);
  expectNear(angles, 0.3, -0.4, 1.2, 1e-14);
  // x = pi with zy exactly 0: cos y comes from zz / cos x, not from 0 / sin x.
  ets_Double3DMat flipped(std::cos(0.1), 0, std::sin(0.1), 0, -1, 0, -std::sin(0.1), 0, -std::cos(0.1));
  flipped.eulerAngles(angles);
  expectNear(angles, M_PI, 0.1, 0, 1e-15);
  // Beside x = pi: with a sine of 1e-11 still zz / cos x; with one of 1e-9
  // zy / sin x, whose sine keeps the rounding of x (y off by 1.6e-8).
  ets_Double3DMat nearFlip(1, 0, 0, 0, 1, 0, -std::sin(0.1), 1e-11, -std::cos(0.1));
  // Just y is compared, because the identity rows above do not form a rotation together with this
  // bottom row.
  nearFlip.eulerAngles(angles);
  EXPECT_NEAR(0.1, angles.y, 1e-15);
  nearFlip.zy = 1e-9;
  nearFlip.eulerAngles(angles);
  EXPECT_NEAR(0.10000001575594492, angles.y, 1e-15);

  struct Decomposed {
    ets_Double3DMat m;
    double ax, ay, az, angle;
  };
  // The half turn about y has almost no antisymmetric part, so its axis can't be read from there.
  // The identity has no axis at all and reports z with angle 0.
  ets_Double3DMat rz, rx, half;
  rz.setRotationZ(0.5);
  rx.setRotationX(0.7);
  half.setRotationY(M_PI);
  for (const Decomposed& d : {Decomposed{ets_Double3DMat(1, 0, 0, 0, 1, 0, 0, 0, 1), 0, 0, 1, 0},
                              Decomposed{rz, 0, 0, 1, 0.5}, Decomposed{rx, 1, 0, 0, 0.7},
                              Decomposed{half, 0, 1, 0, M_PI},
                              // No antisymmetric part and a sine of 0.31: no axis.
                              Decomposed{ets_Double3DMat(1, 0, 0, 0, -0.95, 0, 0, 0, -0.95), 0, 0, 0,
                                         std::acos(-0.95)}}) {
    ets_Double3DVec axis;
    // Starts at a value no case expects, so a decompose() that left the angle unwritten would
    // fail.
    double angle = -1;
    d.m.decompose(axis, angle);
    expectNear(axis, d.ax, d.ay, d.az, 1e-15);
    EXPECT_NEAR(d.angle, angle, 1e-15);
  }
  // The outputs hold recognisable values beforehand, to show that a refused matrix leaves both of
  // them as they were.
  ets_Double3DVec kept(7, 8, 9);
  double keptAngle = 3;
  EXPECT_EQ("ert_Error ets_Double3DMat:: attempt to decompose non-rotation matrix",
            errorOf([&] { ets_Double3DMat(2, 0, 0, 0, 2, 0, 0, 0, 2).decompose(kept, keptAngle); }));
  expectNear(kept, 7, 8, 9, 0);
  EXPECT_EQ(3, keptAngle);

  struct Axis {
    double a, b, c;
  };
  for (const Axis& t : {Axis{0.8, 0.5, 0.3}, Axis{-2.0, 1.1, -0.9}}) {
    ets_Double3DMat tilt, turn;
    ets_Double3DMat m = tilt.setAxisRotation(t.a, t.b) * turn.setRotationZ(t.c);
    EXPECT_NEAR(t.a, m.axisDirection(), 1e-12);
    EXPECT_NEAR(t.b, m.axisRotationAngle(), 1e-12);
    EXPECT_NEAR(t.c, m.zRotationAngle(), 1e-12);
    // Looser than the lines above: near angle 0 the cosine is flat, and a rounding of 1e-16 in it
    // already means about 1.4e-8 in the angle.
    EXPECT_NEAR(0, m.relativeAxisRotationAngle(m), 1e-7);
    ets_Double3DMat other;
    other.setEulerAngles(ets_Double3DVec(0.2, 0.1, -0.3));
    // Holds just the xx and zz elements of m times the transpose of other. The exact comparison
    // below requires relativeAxisRotationAngle() to form these sums so that they round alike.
    ets_Double3DMat relative(m.xx * other.xx + m.xy * other.xy + m.xz * other.xz, 0, 0, 0, 0, 0, 0, 0,
                             m.zx * other.zx + m.zy * other.zy + m.zz * other.zz);
    EXPECT_EQ(relative.axisRotationAngle(), m.relativeAxisRotationAngle(other));
  }
  // A pure z rotation leaves the z axis in place, so direction and tilt are exactly 0. The last
  // value must come back as +pi, not -pi.
  for (double t : {-3.0, -1.0, 0.0, 2.5, M_PI}) {
    ets_Double3DMat m;
    m.setRotationZ(t);
    EXPECT_EQ(0, m.axisDirection());
    EXPECT_EQ(0, m.axisRotationAngle());
    EXPECT_NEAR(t, m.zRotationAngle(), 1e-7);
  }
  ets_Double3DMat down(1, 0, 0, 0, -1, 0, 0, 0, -1);
  EXPECT_EQ(M_PI, down.axisRotationAngle());
  EXPECT_EQ(M_PI / 2, down.axisDirection());
}

TEST_F(Double3DMat, StreamForms) {
  ets_Double3DMat id(1, 0, 0, 0, 1, 0, 0, 0, 1);
  EXPECT_EQ("( ( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) )", streamOf(id));
  // The smallest subnormal and a value near the upper end are included because the binary form
  // must keep every bit of them.
  ets_Double3DMat m(0.1, -2e300, 3, 4.5, 5e-324, -6, 7, M_PI, 9);
  std::string bytes = streamOf(m, esm_IO_BINARY);
  double raw[9] = {0.1, -2e300, 3, 4.5, 5e-324, -6, 7, M_PI, 9};
  ASSERT_EQ(72u, bytes.size());
  EXPECT_EQ(0, std::memcmp(raw, bytes.data(), 72));
  ets_Double3DMat back;
  readFrom(back, bytes, esm_IO_BINARY);
  // Compares from the first element on, so the nine doubles must lie row by row in the object
  // without gaps.
  EXPECT_EQ(0, std::memcmp(&back.xx, raw, 72));
  readFrom(back, "# rows\n( (1,2,3), (4,5,6), (7,8,9) )");
  EXPECT_EQ("( ( 1, 2, 3 ), ( 4, 5, 6 ), ( 7, 8, 9 ) )", streamOf(back));
  readFrom(back, streamOf(m));
  // The text form carries six significant digits, so pi returns as 3.14159; only the binary form
  // restores a matrix exactly.
  EXPECT_EQ(3.14159, back.zy);
  EXPECT_NE("(no error)", errorOf([&] { readFrom(back, "( ( 1, 2, 3 ), ( 4, 5, 6 ) )"); }));
  EXPECT_STREQ("ets_Double3DMat", m.classId().name);
}

}  // namespace
