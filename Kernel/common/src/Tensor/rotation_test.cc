// Rotation builders and measures of the 3x3 float matrix: the conventions'
// identities, decomposition at its edges (exact half turns, traces above 3,
// a non-rotation below -1), Euler angles where cos y or sin x vanish, the tilt
// measures and their relative forms.
#include <gtest/gtest.h>

#include <cmath>

#include "Kernel/common/src/Tensor/mat3d.h"
#include "Kernel/common/src/Tensor/test_util.h"

namespace {

using ets_test::errorOf;
using ets_test::expectNear;
using ets_test::kPi;
using ets_test::streamOf;


void expectNear(const ets_Float3DMat& aA, const ets_Float3DMat& bA, double tolA) {
  const float* a[9] = {&aA.xx, &aA.xy, &aA.xz, &aA.yx, &aA.yy, &aA.yz, &aA.zx, &aA.zy, &aA.zz};
  const float* b[9] = {&bA.xx, &bA.xy, &bA.xz, &bA.yx, &bA.yy, &bA.yz, &bA.zx, &bA.zy, &bA.zz};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(*a[i], *b[i], tolA) << "element " << i << ": " << streamOf(aA);
}

ets_Float3DMat rotation(char axisA, float angleA) {
  ets_Float3DMat m;
  if (axisA == 'x') return m.setRotationX(angleA);
  if (axisA == 'y') return m.setRotationY(angleA);
  return m.setRotationZ(angleA);
}

class Rotation : public ets_test::TensorTest {};

TEST_F(Rotation, BuildersAgree) {
  expectNear(rotation('z', kPi / 2), ets_Float3DMat(0, -1, 0, 1, 0, 0, 0, 0, 1), 1e-7);
  for (float a : {-2.0f, 0.4f, 1.3f}) {
    SCOPED_TRACE(a);
    expectNear(ets_Float3DMat().setAxisRotation(0, a), rotation('y', a), 1e-6);
    expectNear(ets_Float3DMat().setAxisRotation(kPi / 2, a), rotation('x', -a), 1e-6);
    // Euler angles compose the axis rotations as Rz * Ry * Rx.
    ets_Float3DVec angles(a, 0.5f * a, -0.3f * a);
    expectNear(ets_Float3DMat().setEulerAngles(angles),
               rotation('z', angles.z) * rotation('y', angles.y) * rotation('x', angles.x), 1e-6);
    // The axis rotation's column z tilts by a towards its direction.
    ets_Float3DMat tilt = ets_Float3DMat().setAxisRotation(0.7f, a);
    ets_Float3DVec v(0.2f, -1, 3);
    ets_Float3DVec turned(v);
    turned.rotate(0.7f, a);
    expectNear(tilt * v, turned, 1e-5);
  }
  expectNear(ets_Float3DMat().setRotation(ets_Float3DVec()), ets_Float3DMat(1, 0, 0, 0, 1, 0, 0, 0, 1), 0);
  expectNear(ets_Float3DMat().setRotation(ets_Float3DVec(0, 0, kPi / 2)), rotation('z', kPi / 2), 1e-6);
}

// Rotation vectors longer than about 1.8e19, whose float square overflows,
// still give the rotation about their axis (it came out NaN).
TEST_F(Rotation, RotationVectorsWhoseSquaresOverflow) {
  struct Case {
    ets_Float3DVec w;
    char axis;
    float angle;
  } cases[] = {{{1e20f, 0, 0}, 'x', 1e20f}, {{0, 0, -3e38f}, 'z', -3e38f}, {{0, 2e19f, 0}, 'y', 2e19f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    expectNear(ets_Float3DMat().setRotation(c.w), rotation(c.axis, c.angle), 1e-6);
  }
}

// Rotations scaled so far that the float squares of their columns under- or
// overflow keep their measures: the tilt came out pi / 2 (columns left
// unnormalised or normalised to zero), and so did the turn about z. A row
// is a scale; the reference is the same rotation unscaled.
TEST_F(Rotation, MeasuresOfRotationsScaledBeyondTheFloatSquares) {
  const ets_Float3DMat turn = ets_Float3DMat().setAxisRotation(0.7f, 0.5f) * rotation('z', 0.3f);
  for (float s : {1e-22f, 1e20f}) {
    SCOPED_TRACE(s);
    ets_Float3DMat m(turn);
    m *= s;
    EXPECT_NEAR(0.5, m.axisRotationAngle(), 1e-5);
    EXPECT_NEAR(0.7, m.axisRotationDirection(), 1e-4);
    EXPECT_NEAR(0.3, m.rotationZ(), 1e-4);
    EXPECT_NEAR(0.5, m.relativeAxisRotationAngle(ets_Float3DMat(1, 0, 0, 0, 1, 0, 0, 0, 1)), 1e-5);
  }
}

TEST_F(Rotation, Decompose) {
  struct Case {
    const char* name;
    ets_Float3DMat m;
    float angle;
    ets_Float3DVec axis;
    double axisTol;
  } cases[] = {
      {"identity", {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0, {0, 0, 1}, 2e-5},
      {"z by 0.5", rotation('z', 0.5f), 0.5f, {0, 0, 1}, 2e-5},
      // An exact half turn has no antisymmetric part, and the axis is taken
      // from that part alone: it comes out zero.
      {"x by pi", {1, 0, 0, 0, -1, 0, 0, 0, -1}, kPi, {0, 0, 0}, 0},
      {"y by pi", {-1, 0, 0, 0, 1, 0, 0, 0, -1}, kPi, {0, 0, 0}, 0},
      // The antisymmetric part is small there (2 sin 3.1 times the axis) and
      // the float arc cosine near -1 coarse: the axis holds about 4 digits.
      {"near a half turn", ets_Float3DMat().setRotation(ets_Float3DVec(0.6f * 3.1f, -0.48f * 3.1f, 0.64f * 3.1f)), 3.1f,
       {0.6f, -0.48f, 0.64f}, 1e-4},
      {"cosine below -1", {-1, 0, 0, 0, -1, 0, 0, 0, 0}, 0, {0, 0, 1}, 2e-5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ets_Float3DVec axis(9, 9, 9);
    float angle = 9;
    c.m.decompose(axis, angle);
    EXPECT_NEAR(c.angle, angle, 2e-6);
    expectNear(axis, c.axis, c.axisTol);
  }
  ets_Float3DVec axis(7, 7, 7);
  float angle = 7;
  EXPECT_EQ("ert_Error ets_Float3DMat:: attempt to decompose non-rotation matrix",
            errorOf([&] { ets_Float3DMat(2, 0, 0, 0, 2, 0, 0, 0, 2).decompose(axis, angle); }));
  EXPECT_EQ(7.0f, angle);
  EXPECT_EQ(7.0f, axis.x);
}

TEST_F(Rotation, EulerAngles) {
  ets_Float3DVec angles;
  ets_Float3DMat m = ets_Float3DMat().setEulerAngles(ets_Float3DVec(0.1f, 0.2f, 0.3f));
  m.eulerAngles(angles);
  expectNear(angles, ets_Float3DVec(0.1f, 0.2f, 0.3f), 1e-6);
  expectNear(m.extractEulerAngles(), ets_Float3DVec(0.1f, 0.2f, 0.3f), 1e-6);

  // Ry(pi/2) * Rx(0.3): cos y is 0, the closed formulas lose x.
  float c = std::cos(0.3f), s = std::sin(0.3f);
  ets_Float3DMat gimbal(0, s, c, 0, c, -s, -1, 0, 0);
  gimbal.eulerAngles(angles);
  expectNear(angles, ets_Float3DVec(0, kPi / 2, 0), 1e-6);
  expectNear(gimbal.extractEulerAngles(), ets_Float3DVec(0.3f, kPi / 2, 0), 1e-6);

  // zy exactly 0 with zz < 0 (x = pi): y must come from zz / cos x.
  ets_Float3DMat flipped = rotation('z', 0.4f) * rotation('y', 0.1f) * rotation('x', kPi);
  flipped.zy = 0;
  flipped.eulerAngles(angles);
  EXPECT_NEAR(0.1f, angles.y, 1e-6);
  ets_Float3DMat again = ets_Float3DMat().setEulerAngles(angles);
  expectNear(again, flipped, 1e-6);
}

TEST_F(Rotation, TiltMeasures) {
  for (float d : {-2.5f, -0.4f, 0.0f, 1.0f, 3.0f}) {
    for (float a : {0.002f, 0.5f, 2.0f, 3.1f}) {
      SCOPED_TRACE(testing::Message() << d << " " << a);
      ets_Float3DMat m = ets_Float3DMat().setAxisRotation(d, a);
      EXPECT_NEAR(a, m.axisRotationAngle(), 2e-4);
      EXPECT_NEAR(d, m.axisRotationDirection(), 2e-3);
      EXPECT_EQ(m.axisRotationAngle(), m.tiltAngle());
      EXPECT_EQ(m.axisRotationDirection(), m.tiltDirection());
    }
  }
  EXPECT_EQ(0.0f, ets_Float3DMat().setAxisRotation(1.0f, 0.0005f).axisRotationDirection());
  ets_Float3DMat down(1, 0, 0, 0, -1, 0, 0, 0, -1);
  EXPECT_EQ(kPi, down.axisRotationAngle());
  EXPECT_FLOAT_EQ(kPi / 2, down.axisRotationDirection());

  ets_Float3DMat z = rotation('z', 0.7f);
  EXPECT_FLOAT_EQ(0.7f, z.rotationZ());
  EXPECT_EQ(z.rotationZ(), z.rotationAngle());
  ets_Float3DMat scaled(z);
  scaled.xx *= 2, scaled.yx *= 2, scaled.xy *= 2, scaled.yy *= 2;
  EXPECT_FLOAT_EQ(0.7f, scaled.rotationZ());
  ets_Float3DMat stretched(z);
  stretched.xx *= 2, stretched.yx *= 2, stretched.xy *= 3, stretched.yy *= 3;
  EXPECT_FLOAT_EQ(2, stretched.xScale());
  EXPECT_FLOAT_EQ(3, stretched.yScale());

  const ets_Float3DMat identity(1, 0, 0, 0, 1, 0, 0, 0, 1);
  ets_Float3DMat m = ets_Float3DMat().setAxisRotation(0.3f, 0.9f) * rotation('z', -1.1f);
  EXPECT_EQ(m.axisRotationAngle(), m.relativeAxisRotationAngle(identity));
  EXPECT_EQ(m.axisRotationDirection(), m.relativeAxisRotationDirection(identity));
  EXPECT_EQ(m.rotationZ(), m.relativeRotationZ(identity));
  EXPECT_EQ(m.xScale(), m.relativeXScale(identity));
  EXPECT_NEAR(0, m.relativeTiltAngle(m), 2e-3);
  EXPECT_NEAR(0, m.relativeRotationAngle(m), 2e-3);
  EXPECT_NEAR(1, m.relativeYScale(m), 1e-5);
}

}  // namespace
