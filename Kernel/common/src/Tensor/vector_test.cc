// The 2-D and 3-D vector values: tolerant equality, lengths and angles at
// their zero cases, rotations, reflections, the integer twin's truncation,
// saturation and wrap-around, and the stream forms.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>

#include "Kernel/common/src/Tensor/int3dvec.h"
#include "Kernel/common/src/Tensor/mat3d.h"
#include "Kernel/common/src/Tensor/test_util.h"
#include "Kernel/common/src/Tensor/vec2d.h"
#include "Kernel/common/src/Tensor/vec3d.h"

namespace {

using ets_test::errorOf;
using ets_test::kNaN;
using ets_test::kPi;
using ets_test::readFrom;
using ets_test::streamOf;


TEST(Float2DVec, EqualityIsRelativeAndZeroEqualsOnlyZero) {
  struct Case {
    ets_Float2DVec a, b;
    bool equal;
  } cases[] = {
      {{1, 0}, {1.00009f, 0}, true},
      {{1, 0}, {1.0002f, 0}, false},
      {{0, 0}, {0, 0}, true},
      {{0, 0}, {1e-30f, 0}, false},
      {{5, 1}, {5, 1.0002f}, false},  // the second component decides too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(streamOf(c.a) + " vs " + streamOf(c.b));
    EXPECT_EQ(c.equal, c.a == c.b);
    EXPECT_EQ(c.equal, c.b == c.a);
  }
  EXPECT_TRUE(ets_Double2DVec(1, 0) == ets_Double2DVec(1.00009, 0));
  EXPECT_FALSE(ets_Double2DVec(1, 0) == ets_Double2DVec(1.0002, 0));
}

TEST(Float2DVec, LengthsAndNormalisation) {
  ets_Float2DVec zero;
  zero.normalize();
  EXPECT_EQ(0.0f, zero.x);
  EXPECT_EQ(0.0f, zero.y);
  ets_Float2DVec n = ets_Float2DVec(0, 0).normalized();
  EXPECT_EQ(0.0f, n.x);
  n = ets_Float2DVec(3, 4).normalized();
  EXPECT_EQ(0.6f, n.x);
  EXPECT_EQ(0.8f, n.y);
  EXPECT_EQ(25.0, ets_Float2DVec(3, 4).norm2());
  EXPECT_EQ(5.0, ets_Float2DVec(3, 4).norm());
  // Squares that underflow to 0 still normalise (they once left the vector
  // as it was).
  ets_Float2DVec tiny(1e-30f, 0);
  tiny.normalize();
  EXPECT_EQ(1.0f, tiny.x);
}

// Components whose squares under- or overflow their type keep their length,
// unit vector and angles: unscaled, huge ones normalised to zero with the
// length infinity and the direction pi / 2, tiny ones were left as they were
// with the length 0, and two vectors of 1e100 came out at right angles.
// The vectors are (s, -s) and (s, -s, s); a row is a scale s.
void expectUnit(double xA, double yA, double expectedA, double toleranceA) {
  EXPECT_NEAR(expectedA, xA, toleranceA);
  EXPECT_NEAR(-expectedA, yA, toleranceA);
}

template <class Vec2, class Vec3, class Real>
void expectScaleFree(Real sA, double toleranceA) {
  const double half = std::sqrt(0.5), third = std::sqrt(1.0 / 3);
  Vec2 v(sA, -sA);
  EXPECT_NEAR(1, v.norm() / (std::sqrt(2.0) * sA), toleranceA);
  expectUnit(v.normalized().x, v.normalized().y, half, toleranceA);
  EXPECT_NEAR(-M_PI / 4, v.angle(), toleranceA);
  EXPECT_NEAR(M_PI / 2, v.angle(Vec2(sA, sA)), toleranceA);
  EXPECT_NEAR(-M_PI / 2, Vec2(sA, sA).angle(v), toleranceA);
  v.normalize();
  expectUnit(v.x, v.y, half, toleranceA);
  Vec3 w(sA, -sA, sA);
  EXPECT_NEAR(1, w.norm() / (std::sqrt(3.0) * sA), toleranceA);
  EXPECT_NEAR(third, w.normalized().z, toleranceA);
  w.normalize();
  expectUnit(w.x, w.y, third, toleranceA);
  EXPECT_NEAR(third, w.z, toleranceA);
}

TEST(SmallVectors, ComponentsWhoseSquaresLeaveTheirType) {
  for (float s : {1e20f, 3e38f, 1e-23f, 1e-44f}) {
    SCOPED_TRACE(s);
    expectScaleFree<ets_Float2DVec, ets_Float3DVec>(s, 1e-6);
    EXPECT_NEAR(1, ets_Float2DVec(s, -s).norm2() / (2.0 * s * s), 1e-6);
  }
  for (double s : {1e200, 1e100, 1e-200, 1e-310}) {
    SCOPED_TRACE(s);
    expectScaleFree<ets_Double2DVec, ets_Double3DVec>(s, 1e-12);
    EXPECT_NEAR(0, ets_Double2DVec(s, -s).angle(ets_Double2DVec(s, -s)), 1e-7);
  }
}

TEST(Float2DVec, Angles) {
  EXPECT_EQ(kPi, ets_Float2DVec(-1, 0).angle());
  EXPECT_FLOAT_EQ(-kPi / 2, ets_Float2DVec(0, -2).angle());
  EXPECT_EQ(0.0f, ets_Float2DVec(0, 0).angle());
  EXPECT_FLOAT_EQ(kPi / 2, ets_Float2DVec(1, 0).angle(ets_Float2DVec(0, 1)));
  EXPECT_FLOAT_EQ(-kPi / 2, ets_Float2DVec(0, 1).angle(ets_Float2DVec(1, 0)));
  EXPECT_EQ(0.0f, ets_Float2DVec(0, 0).angle(ets_Float2DVec(1, 0)));
  EXPECT_EQ(0.0f, ets_Float2DVec(1, 0).angle(ets_Float2DVec(0, 0)));
  EXPECT_DOUBLE_EQ(M_PI, ets_Double2DVec(-1, 0).angle());
  EXPECT_DOUBLE_EQ(-M_PI / 2, ets_Int2DVec(0, 1).angle(ets_Int2DVec(1, 0)));
  EXPECT_EQ(0.0, ets_Int2DVec(0, 0).angle());
}

TEST(Float2DVec, RotationsAndReflections) {
  ets_Float2DVec v(1.5f, -2);
  v.rotate90();
  EXPECT_EQ(2.0f, v.x);
  EXPECT_EQ(1.5f, v.y);
  v.rotate270();
  EXPECT_EQ(1.5f, v.x);
  EXPECT_EQ(-2.0f, v.y);
  ets_Float2DVec r(1, 0);
  r.rotate(kPi / 2);
  EXPECT_NEAR(0, r.x, 1e-7);
  EXPECT_EQ(1.0f, r.y);

  ets_Float2DVec m(1, 2);
  m.mirror(ets_Float2DVec(1, 0));
  EXPECT_EQ(1.0f, m.x);
  EXPECT_EQ(-2.0f, m.y);
  m = ets_Float2DVec(1, 2);
  m.mirror(ets_Float2DVec(0, 3));
  EXPECT_FLOAT_EQ(-1, m.x);
  EXPECT_FLOAT_EQ(2, m.y);
  // A zero axis is refused in every class and leaves the vector (in float
  // and double its 0 / 0 made both components NaN); an axis whose squared
  // length under- or overflows reflects by its direction (it gave NaN or the
  // negated vector).
  EXPECT_EQ("ert_RangeError void ets_Float2DVec::mirror( const ets_Float2DVec& axisA ): zero axis",
            errorOf([&] { m.mirror(ets_Float2DVec()); }));
  EXPECT_FLOAT_EQ(2, m.y);
  ets_Double2DVec d(1, 2);
  EXPECT_EQ("ert_RangeError void ets_Double2DVec::mirror( const ets_Double2DVec& axisA ): zero axis",
            errorOf([&] { d.mirror(ets_Double2DVec()); }));
  EXPECT_EQ(2.0, d.y);
  for (float scale : {1e-30f, 1e30f}) {
    SCOPED_TRACE(scale);
    m = ets_Float2DVec(1, 2);
    m.mirror(ets_Float2DVec(scale, 0));
    EXPECT_EQ(1.0f, m.x);
    EXPECT_EQ(-2.0f, m.y);
  }
  for (double scale : {1e-200, 1e200}) {
    SCOPED_TRACE(scale);
    d = ets_Double2DVec(1, 2);
    d.mirror(ets_Double2DVec(0, scale));
    EXPECT_EQ(-1.0, d.x);
    EXPECT_EQ(2.0, d.y);
  }
  ets_Int2DVec i(1, 2);
  EXPECT_EQ("ert_RangeError void ets_Int2DVec::mirror( const ets_Int2DVec& axisA ): zero axis",
            errorOf([&] { i.mirror(ets_Int2DVec()); }));
}

// (INT_MIN, INT_MIN): the int64 sum of its two squared components is 2^63,
// one past int64 (signed overflow in the squared length, the length, the
// normalisation, the angle and the reflection). Each row runs in a child,
// exiting 0 when the result is right.
TEST(Int2DVec, ProductsOfTheSmallestComponents) {
  const ets_Int2DVec least(INT_MIN, INT_MIN);
  struct Case {
    const char* name;
    std::function<bool()> right;
  } cases[] = {
      {"squared length", [&] { return least.norm2() == 0x1p63; }},
      {"length", [&] { return least.norm() == std::sqrt(0x1p63); }},
      {"normalised", [&] { return least.normalized().x == 0 && least.normalized().y == 0; }},
      {"angle", [&] { return least.angle(least) == 0; }},
      {"reflection", [&] {
         ets_Int2DVec v(least);
         v.mirror(least);
         return v.x == INT_MIN && v.y == INT_MIN;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(exit(c.right() ? 0 : 1), testing::ExitedWithCode(0), "");
  }
}

TEST(Int2DVec, TruncationSaturationAndWrap) {
  ets_Int2DVec v(ets_Float2DVec(-1.7f, 1.7f));
  EXPECT_EQ(-1, v.x);
  EXPECT_EQ(1, v.y);
  v = ets_Float2DVec(kNaN, 3e9f);
  EXPECT_EQ(0, v.x);
  EXPECT_EQ(INT_MAX, v.y);
  v = ets_Double2DVec(-1e300, std::nan(""));
  EXPECT_EQ(INT_MIN, v.x);
  EXPECT_EQ(0, v.y);
  v = ets_Int2DVec(3, -4);
  v *= 1e300;
  EXPECT_EQ(INT_MAX, v.x);
  EXPECT_EQ(INT_MIN, v.y);
  v = ets_Int2DVec(INT_MAX, INT_MIN);
  v += ets_Int2DVec(1, -1);
  EXPECT_EQ(INT_MIN, v.x);
  EXPECT_EQ(INT_MAX, v.y);
  v.rotate90();
  EXPECT_EQ(-INT_MAX, v.x);
  EXPECT_EQ(INT_MIN, v.y);
  v.rotate90();  // -INT_MIN wraps to itself
  EXPECT_EQ(INT_MIN, v.x);
  EXPECT_EQ(-INT_MAX, v.y);
  ets_Int2DVec big(65536, 65536);
  EXPECT_EQ(0, big * big);                  // int32 dot product wraps
  EXPECT_EQ(8589934592.0, big.norm2());     // the squared length does not
  EXPECT_FLOAT_EQ(M_PI / 4, ets_Int2DVec(1, 0).angle(big));
  ets_Int2DVec huge(INT_MAX, INT_MAX);
  huge.rotate(1.0);
  EXPECT_EQ(INT_MAX, huge.y);
}

TEST(Int2DVec, NormalisationAndReflection) {
  struct Case {
    ets_Int2DVec in, out;
  } normalised[] = {{{3, 4}, {0, 0}}, {{-5, 0}, {-1, 0}}, {{0, 7}, {0, 1}}, {{0, 49}, {0, 0}}, {{0, 0}, {0, 0}}};
  for (const Case& c : normalised) {
    SCOPED_TRACE(streamOf(c.in));
    ets_Int2DVec v(c.in);
    v.normalize();
    EXPECT_EQ(c.out.x, v.x);
    EXPECT_EQ(c.out.y, v.y);
    EXPECT_EQ(c.out.y, c.in.normalized().y);
  }
  struct Mirror {
    ets_Int2DVec in, axis, out;
  } mirrored[] = {{{3, 1}, {1, 1}, {1, 3}}, {{2, 1}, {1, 1}, {0, 1}}};
  for (const Mirror& c : mirrored) {
    SCOPED_TRACE(streamOf(c.in));
    ets_Int2DVec v(c.in);
    v.mirror(c.axis);
    EXPECT_EQ(c.out.x, v.x);
    EXPECT_EQ(c.out.y, v.y);
  }
}

TEST(Int2DVec, RoundedImport) {
  struct Case {
    ebs_FloatConvType type;
    float in;
    int32 out;
  } cases[] = {
      {ebs_ROUND, 2.5f, 3},   {ebs_ROUND, -2.5f, -2}, {ebs_ROUND, -2.6f, -3}, {ebs_ROUND, 0.49999997f, 0},
      {ebs_FLOOR, -2.5f, -3}, {ebs_FLOOR, 2.0f, 2},   {ebs_CEIL, -2.5f, -2},  {ebs_CEIL, 2.1f, 3},
      {ebs_FLOOR, -3e9f, INT_MIN}, {ebs_CEIL, 3e9f, INT_MAX}, {ebs_ROUND, kNaN, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.in);
    ets_Int2DVec v;
    v.import(ets_Float2DVec(c.in, -c.in), c.type);
    EXPECT_EQ(c.out, v.x);
    v.import(ets_Double2DVec(c.in, 0), c.type);
    EXPECT_EQ(c.out, v.x);
  }
  ets_Int2DVec v(4, 5);
  EXPECT_EQ("ert_Error ets_Int2DVec& ets_Int2DVec::import( const ets_Float2DVec& float2DVecA, ebs_FloatConvType "
            "convTypeA ): unhandled conversion type",
            errorOf([&] { v.import(ets_Float2DVec(1, 1), static_cast<ebs_FloatConvType>(0)); }));
  EXPECT_EQ("ert_Error ets_Int2DVec& ets_Int2DVec::import( const ets_Double2DVec& double2DVecA, ebs_FloatConvType "
            "convTypeA ): unhandled conversion type",
            errorOf([&] { v.import(ets_Double2DVec(1, 1), static_cast<ebs_FloatConvType>(4)); }));
  EXPECT_EQ(4, v.x);
}

// The rotation about an axis in the x-y plane is the matrix that
// setAxisRotation builds, applied to the vector: the same coefficients
// (cos b times the squared cosine of the azimuth, not the product taken the
// other way round) and the same sums, so both agree to the bit.
TEST(Float3DVec, AxisRotationIsTheAxisRotationMatrixToTheBit) {
  int differing = 0;
  for (int i = 0; i < 400; ++i) {
    float azimuth = -3.1f + 0.0157f * static_cast<float>(i);
    float angle = 0.3f + 0.0071f * static_cast<float>(i % 97);
    ets_Float3DVec v(1.7f - 0.01f * static_cast<float>(i), 0.37f, -2.9f + 0.013f * static_cast<float>(i % 31));
    ets_Float3DMat m;
    m.setAxisRotation(azimuth, angle);
    ets_Float3DVec expected = m * v;
    v.rotate(azimuth, angle);
    if (v.x != expected.x || v.y != expected.y || v.z != expected.z) ++differing;
  }
  EXPECT_EQ(0, differing);
}

TEST(Float3DVec, ProductsRotationsAndNormalisation) {
  ets_Float3DVec c = ets_Float3DVec(1, 0, 0).cross(ets_Float3DVec(0, 1, 0));
  EXPECT_EQ(1.0f, c.z);
  EXPECT_EQ(-1.0f, ets_Float3DVec(0, 1, 0).cross(ets_Float3DVec(1, 0, 0)).z);

  ets_Float3DVec v(1, 0, 0);
  v.rotateZ(kPi / 2);
  EXPECT_TRUE(ets_Float3DVec(v.x, 1, 0) == v);
  EXPECT_NEAR(0, v.x, 1e-7);
  v = ets_Float3DVec(0, 0, 1);
  v.rotateY(kPi / 2);
  EXPECT_EQ(1.0f, v.x);
  EXPECT_NEAR(0, v.z, 1e-7);
  v = ets_Float3DVec(0, 1, 0);
  v.rotateX(kPi / 2);
  EXPECT_EQ(1.0f, v.z);
  EXPECT_NEAR(0, v.y, 1e-7);
  v = ets_Float3DVec(1, 0, 0);
  v.rotate(0, kPi / 2);  // azimuth 0 turns about the y axis
  EXPECT_NEAR(0, v.x, 1e-7);
  EXPECT_EQ(0.0f, v.y);
  EXPECT_EQ(-1.0f, v.z);
  v = ets_Float3DVec(0.3f, -2, 5);
  v.rotate(1.1f, 0);
  EXPECT_TRUE(ets_Float3DVec(0.3f, -2, 5) == v);

  ets_Float3DVec zero;
  EXPECT_EQ(&zero, &zero.normalize());
  EXPECT_EQ(0.0f, zero.x);
  ets_Float3DVec n = ets_Float3DVec(0, 3, 4).normalized();
  EXPECT_FLOAT_EQ(0.6f, n.y);
  EXPECT_FLOAT_EQ(0.8f, n.z);
  EXPECT_TRUE(ets_Float3DVec(1, 2, 3) == ets_Float3DVec(1.00005f, 2, 3));
  EXPECT_FALSE(ets_Float3DVec(1, 2, 3) == ets_Float3DVec(1, 2, 3.001f));
  ets_Float3DVec from2d(ets_Float2DVec(5, 6));
  EXPECT_EQ(0.0f, from2d.z);
  from2d = ets_Float3DVec(1, 2, 3);
  from2d = ets_Float2DVec(7, 8);
  EXPECT_EQ(0.0f, from2d.z);
  EXPECT_EQ(14.0, (ets_Double3DVec(1, 2, 3) * ets_Double3DVec(1, 2, 3)));
  // From integers: to the nearest float, exactly to double.
  ets_Float3DVec fromInt(ets_Int3DVec(16777217, -3, INT_MIN));
  EXPECT_EQ(16777216.0f, fromInt.x);
  EXPECT_EQ(-2147483648.0f, fromInt.z);
  ets_Double3DVec exact;
  exact = ets_Int3DVec(16777217, 0, 0);
  EXPECT_EQ(16777217.0, exact.x);
}

TEST(SmallVectors, StreamForms) {
  EXPECT_EQ("( 1.5, -2 )", streamOf(ets_Float2DVec(1.5f, -2)));
  EXPECT_EQ("( 1.23457e+06, 0.5 )", streamOf(ets_Float2DVec(1234567, 0.5f)));
  EXPECT_EQ("( -3, 7 )", streamOf(ets_Int2DVec(-3, 7)));
  EXPECT_EQ("( 1, -0.5, 2.25 )", streamOf(ets_Float3DVec(1, -0.5f, 2.25f)));
  EXPECT_EQ(std::string("\0\0\xc0\x3f\0\0\0\xc0", 8), streamOf(ets_Float2DVec(1.5f, -2), esm_IO_BINARY));
  EXPECT_EQ(16u, streamOf(ets_Double2DVec(1, 2), esm_IO_BINARY).size());
  EXPECT_EQ(12u, streamOf(ets_Float3DVec(1, 2, 3), esm_IO_BINARY).size());
  EXPECT_EQ(24u, streamOf(ets_Double3DVec(1, 2, 3), esm_IO_BINARY).size());

  ets_Int2DVec i;
  readFrom(i, "(3,4)");
  EXPECT_EQ(3, i.x);
  EXPECT_EQ(4, i.y);
  ets_Float3DVec f;
  readFrom(f, "# comment\n(\n 1 ,\n2, # more\n 3)");
  EXPECT_EQ(3.0f, f.z);
  ets_Float2DVec g;
  std::string error = errorOf([&] { readFrom(g, "( 1 2 )"); });
  EXPECT_NE(std::string::npos, error.find("expected ','")) << error;
  EXPECT_EQ(1.0f, g.x);  // read before the failure

  ets_Double3DVec d(1.0 / 3, -2e-300, 7);
  ets_Double3DVec back;
  readFrom(back, streamOf(d, esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_EQ(d.x, back.x);
  EXPECT_EQ(d.y, back.y);
}

class SmallVectorFiles : public fa_test::ScratchDir {};

TEST_F(SmallVectorFiles, SaveAndLoad) {
  std::string text = dir + "v.txt";
  ets_Float2DVec(0.25f, -8).save(text.c_str(), esm_IO_ASCII);
  EXPECT_EQ("( 0.25, -8 )", readFile("v.txt"));
  ets_Float2DVec v;
  v.load(text.c_str());
  EXPECT_EQ(-8.0f, v.y);
  std::string binary = dir + "d.bin";
  ets_Double3DVec(0, 1.0 / 3, 2).save(binary.c_str(), esm_IO_BINARY);  // first byte 0: detected as binary
  ets_Double3DVec d;
  d.load(binary.c_str());
  EXPECT_EQ(1.0 / 3, d.y);
  EXPECT_NE("(no error)", errorOf([&] { v.load((dir + "missing").c_str()); }));
}

}  // namespace
