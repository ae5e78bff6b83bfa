// Pose angles and rotation matrices: the nudges, round trips away from the
// singular band, the right-angle branches staying in range, the rigid forms
// and the errors.
#include "Kernel/common/src/DetectionFramework/pose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/Basic/test_util.h"

namespace {

using fa_test::errorOf;

const vde_EulerConvention kC0 = vde_EULER_CONVENTION_0;
const vde_EulerConvention kC1 = vde_EULER_CONVENTION_1;

void expectNear(const ets_Float3DVec& aA, const ets_Float3DVec& bA, float tolA) {
  EXPECT_NEAR(aA.x, bA.x, tolA);
  EXPECT_NEAR(aA.y, bA.y, tolA);
  EXPECT_NEAR(aA.z, bA.z, tolA);
}

ets_FloatVec vec(std::initializer_list<float> valuesA) {
  ets_FloatVec v;
  for (float f : valuesA) v.pushBack(f);
  return v;
}

TEST(Pose, IdentityNudgesAndSecondTriple) {
  for (vde_EulerConvention c : {kC0, kC1}) {
    EXPECT_TRUE(vde_poseMat(ets_Float3DVec(), c) == ets_Float3DMat(1, 0, 0, 0, 1, 0, 0, 0, 1));
  }
  // Pan 90 is used as 89.991, so the matrix still gives it back.
  ets_Float3DMat m = vde_poseMat(ets_Float3DVec(0, 90, 0), kC0);
  EXPECT_NEAR(std::cos(89.991 * 0.017453292519943295), m.zz, 1e-7);
  EXPECT_NEAR(89.991f, vde_poseVec(m, kC0).y, 1e-3f);
  // Tilt 150 is used as 149.985.
  m = vde_poseMat(ets_Float3DVec(150, 0, 0), kC1);
  EXPECT_NEAR(-std::sin(149.985 * 0.017453292519943295), m.zy, 1e-7);
  // Convention 0 returns the triple whose tilt has a non-negative cosine.
  expectNear(vde_poseVec(vde_poseMat(ets_Float3DVec(120, 10, 20), kC0), kC0), ets_Float3DVec(-60.012f, 170, -160),
             2e-3f);
}

TEST(Pose, RoundTripsAwayFromTheSingularBand) {
  for (float tilt = -80; tilt <= 80; tilt += 20) {
    for (float pan = -170; pan <= 170; pan += 34) {
      for (float roll = -170; roll <= 170; roll += 68) {
        ets_Float3DVec v(tilt, pan, roll);
        expectNear(vde_poseVec(vde_poseMat(v, kC1), kC1), v, 2e-3f);
        if (std::fabs(pan) < 90) expectNear(vde_poseVec(vde_poseMat(v, kC0), kC0), v, 2e-3f);
      }
    }
  }
}

// Rotations scaled past the float range of their squared elements (a
// principal matrix of a graph at that scale) still give their angles.
TEST(Pose, ScaledRotationsPastTheFloatSquaresKeepTheirAngles) {
  const ets_Float3DVec v(45, 30, 20);
  for (vde_EulerConvention c : {kC0, kC1}) {
    for (float scale : {1e20f, 3e30f}) {
      SCOPED_TRACE(testing::Message() << c << " " << scale);
      expectNear(vde_poseVec(vde_rigidMat(vec({v.x, v.y, v.z, scale}), c), c), v, 2e-3f);
    }
  }
}

// The angles are specified to the bit: single-precision products of the
// elements, the arc tangents and roots in double, then degrees rounded to
// float once.
TEST(Pose, AnglesRoundOnceFromDoubleArcTangents) {
  auto deg = [](double yA, double xA) { return static_cast<float>(std::atan2(yA, xA) * 57.29577951308232); };
  for (float tilt = -85; tilt <= 85; tilt += 8.5f) {
    for (float pan = -85; pan <= 85; pan += 12.25f) {
      for (float roll = -170; roll <= 170; roll += 31.5f) {
        const ets_Float3DVec v(tilt, pan, roll);
        const ets_Float3DMat m0 = vde_poseMat(v, kC0);
        const float s = m0.zz >= 0 ? 1.0f : -1.0f;
        const float zz0 = m0.zz * m0.zz + m0.zy * m0.zy;
        const ets_Float3DVec want0(deg(-m0.zy * s, m0.zz * s), deg(m0.zx, s * std::sqrt(static_cast<double>(zz0))),
                                   deg(m0.yx * s, m0.xx * s));
        const ets_Float3DMat m1 = vde_poseMat(v, kC1);
        const float zz1 = m1.zz * m1.zz + m1.zx * m1.zx;
        const ets_Float3DVec want1(deg(-m1.zy, std::sqrt(static_cast<double>(zz1))), deg(m1.zx, m1.zz),
                                   deg(-m1.xy, m1.yy));
        const ets_Float3DVec got0 = vde_poseVec(m0, kC0);
        const ets_Float3DVec got1 = vde_poseVec(m1, kC1);
        ASSERT_TRUE(got0.x == want0.x && got0.y == want0.y && got0.z == want0.z) << tilt << " " << pan << " " << roll;
        ASSERT_TRUE(got1.x == want1.x && got1.y == want1.y && got1.z == want1.z) << tilt << " " << pan << " " << roll;
        ets_FloatVec rigid = vde_rigidVec(m1, kC1);
        ASSERT_TRUE(rigid[0] == want1.x && rigid[1] == want1.y && rigid[2] == want1.z);
      }
    }
  }
}

TEST(Pose, RightAngleMatricesGiveAnglesInRange) {
  // Exact right-angle matrices (zz = 0) in both conventions: the angles
  // stay in range and rebuild the same rotation.
  struct Case {
    vde_EulerConvention c;
    ets_Float3DMat m;
  } cases[] = {
      {kC0, ets_Float3DMat(0, 0, -1, 0, 1, 0, 1, 0, 0)},   // pan +90
      {kC0, ets_Float3DMat(0, 0, -1, 0, -1, 0, -1, 0, 0)},  // pan -90, roll 180
      {kC0, ets_Float3DMat(0, 1, 0, 0, 0, 1, 1, 0, 0)},
      {kC0, ets_Float3DMat(1, 0, 0, 0, 0, 1, 0, -1, 0)},   // tilt +90
      {kC1, ets_Float3DMat(1, 0, 0, 0, 0, 1, 0, -1, 0)},  // tilt +90
      {kC1, ets_Float3DMat(0, 0, 1, 1, 0, 0, 0, 1, 0)},  // tilt -90, roll 90
      {kC1, ets_Float3DMat(0, -1, 0, 0, 0, 1, -1, 0, 0)},
      {kC1, ets_Float3DMat(0, 0, -1, 0, 1, 0, 1, 0, 0)},   // pan +90
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(&k - cases);
    ets_Float3DVec v = vde_poseVec(k.m, k.c);
    EXPECT_TRUE(v.x >= -90 && v.x <= 90) << v.x;
    EXPECT_TRUE(v.y >= -180 && v.y <= 180) << v.y;
    EXPECT_TRUE(v.z >= -180 && v.z <= 180) << v.z;
    ets_Float3DMat back = vde_poseMat(v, k.c);
    const float a[9] = {k.m.xx, k.m.xy, k.m.xz, k.m.yx, k.m.yy, k.m.yz, k.m.zx, k.m.zy, k.m.zz};
    const float b[9] = {back.xx, back.xy, back.xz, back.yx, back.yy, back.yz, back.zx, back.zy, back.zz};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(a[i], b[i], 2e-3f) << i;
  }
}

TEST(Pose, RigidFormsAndErrors) {
  ets_Float3DMat twice = vde_rigidMat(vec({0, 0, 0, 2, 99}), kC0);
  EXPECT_TRUE(twice == ets_Float3DMat(2, 0, 0, 0, 2, 0, 0, 0, 2));
  ets_FloatVec rigid = vde_rigidVec(twice, kC1);
  ASSERT_EQ(4, rigid.size());
  EXPECT_FLOAT_EQ(2.0f, rigid[3]);
  EXPECT_EQ(0.0f, rigid[0]);
  // The scale is the cube root of the matrix's own determinant: a cofactor expansion rounds
  // differently and gives 4.48856401 here.
  ets_Float3DMat skew(-8.3f, 5.6f, -9.6f, 2.1f, -3.3f, 4.2f, -4.0f, -5.0f, 8.4f);
  EXPECT_EQ(4.48856354f, vde_rigidVec(skew, kC1)[3]);
  EXPECT_EQ(static_cast<float>(std::cbrt(static_cast<double>(skew.det()))), vde_rigidVec(skew, kC0)[3]);
  // Scaled rotations whose single-precision determinant overflows keep a finite scale.
  const struct {
    ets_Float3DMat m;
    float scale;
  } kWide[] = {
      {ets_Float3DMat(1e13f, 0, 0, 0, 1e13f, 0, 0, 0, 1e13f), 1e13f},
      {ets_Float3DMat(3e30f, 0, 0, 0, -3e30f, 0, 0, 0, -3e30f), 3e30f},
  };
  for (const auto& k : kWide) EXPECT_FLOAT_EQ(k.scale, vde_rigidVec(k.m, kC1)[3]);

  expectNear(vde_float3DVec(vec({})), ets_Float3DVec(), 0);
  expectNear(vde_float3DVec(vec({5})), ets_Float3DVec(5, 0, 0), 0);
  expectNear(vde_float3DVec(vec({1, 2, 3, 4})), ets_Float3DVec(1, 2, 3), 0);

  vde_EulerConvention two = static_cast<vde_EulerConvention>(2);
  EXPECT_EQ("ert_Error ets_Float3DMat vde_rigidMat( const ets_FloatVec& rigidVecA, vde_EulerConvention conventionA ):\n"
            "rigidVecA.size() < 4",
            errorOf([&] { vde_rigidMat(vec({1, 2, 3}), two); }));
  EXPECT_EQ("ert_Error ets_Float3DMat vde_poseMat( const ets_Float3DVec& poseVecA, vde_EulerConvention conventionA ):\n"
            "unhandled convention '2'",
            errorOf([&] { vde_poseMat(ets_Float3DVec(), two); }));
  EXPECT_EQ("ert_Error ets_Float3DVec vde_poseVec( const ets_Float3DMat& poseMatA, vde_EulerConvention conventionA ):\n"
            "unhandled convention '2'",
            errorOf([&] { vde_poseVec(ets_Float3DMat(), two); }));
  EXPECT_EQ("ert_Error ets_Float3DMat vde_rigidMat( const ets_FloatVec& rigidVecA, vde_EulerConvention conventionA ):\n"
            "unhandled convention '2'",
            errorOf([&] { vde_rigidMat(vec({1, 2, 3, 4}), two); }));
  EXPECT_EQ("ert_Error ets_FloatVec vde_rigidVec( const ets_Float3DMat& rigidMatA, vde_EulerConvention conventionA ):\n"
            "unhandled convention '2'",
            errorOf([&] { vde_rigidVec(ets_Float3DMat(), two); }));
}

}  // namespace
