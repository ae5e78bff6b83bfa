// The 2x2 and 3x3 matrices: products, inversion and normalisation with their
// singular cases, the measures of the 2x2 float matrix, the class checks of
// the object assignments and the text readers' accepted and refused forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Kernel/common/src/Tensor/float2dalt.h"
#include "Kernel/common/src/Tensor/mat2d.h"
#include "Kernel/common/src/Tensor/mat3d.h"
#include "Kernel/common/src/Tensor/test_util.h"

namespace {

using ets_test::errorOf;
using ets_test::kNaN;
using ets_test::kPi;
using ets_test::readFrom;
using ets_test::streamOf;


class Matrix2D : public ets_test::TensorTest {};
class Matrix3D : public ets_test::TensorTest {};

TEST_F(Matrix2D, TextFormsAndReaders) {
  // The float class writes its class name in front of the rows, the double class just the rows.
  EXPECT_EQ("ets_Float2DMat ( ( 0, 0 ), ( 0, 0 ) )", streamOf(ets_Float2DMat()));
  EXPECT_EQ("( ( 1, 2 ), ( 3, 4 ) )", streamOf(ets_Double2DMat(1, 2, 3, 4)));
  // Negative zeros of the inverse keep their sign in text.
  EXPECT_EQ("ets_Float2DMat ( ( 0.5, -0 ), ( -0, 0.25 ) )", streamOf(ets_Float2DMat(2, 0, 0, 4).inverse()));

  ets_Float2DMat f;
  // Spaces inside the parentheses may be missing, but one between a closing parenthesis and the
  // comma is refused.
  readFrom(f, "ets_Float2DMat ((1,0),(0,1))");
  EXPECT_TRUE(f == ets_Float2DMat(1, 0, 0, 1));
  EXPECT_NE("(no error)", errorOf([&] { readFrom(f, "ets_Float2DMat ( ( 1, 0 ) , ( 0, 1 ) )"); }));
  EXPECT_NE("(no error)", errorOf([&] { readFrom(f, "( ( 1, 0 ), ( 0, 1 ) )"); }));  // the tag is required
  ets_Double2DMat d;
  // A leading comment line is skipped. Unlike the float reader, this one refuses the compact form
  // without spaces.
  readFrom(d, "# comment\n( ( 5, 6 ), ( 7, 8 ) )");
  EXPECT_TRUE(d == ets_Double2DMat(5, 6, 7, 8));
  EXPECT_NE("(no error)", errorOf([&] { readFrom(d, "((1,0),(0,1))"); }));
  EXPECT_NE("(no error)", errorOf([&] { readFrom(d, "( ( 1, 0 ) , ( 0, 1 ) )"); }));
  // Six tag bytes and four floats make 22; the untagged double matrix is four doubles, 32.
  EXPECT_EQ(22u, streamOf(ets_Float2DMat(1, 2, 3, 4), esm_IO_BINARY).size());
  EXPECT_EQ(32u, streamOf(ets_Double2DMat(1, 2, 3, 4), esm_IO_BINARY).size());
}

TEST_F(Matrix2D, InversionAndNormalisation) {
  // The determinant is 1 * 4 - 2 * 2 = 0. The float class answers with the zero matrix, both from
  // inverse and in place.
  ets_Float2DMat singular(1, 2, 2, 4);
  EXPECT_TRUE(singular.inverse() == ets_Float2DMat());
  ets_Float2DMat copy(singular);
  copy.invert();
  EXPECT_TRUE(copy == ets_Float2DMat());
  // Only a determinant of exactly 0 is singular: a NaN one is divided by
  // like any other and every element of the inverse comes out NaN.
  ets_Float2DMat withNaN(kNaN, 1, 1, 1);
  ets_Float2DMat nanInverse = withNaN.inverse();
  for (float e : {nanInverse.xx, nanInverse.xy, nanInverse.yx, nanInverse.yy}) EXPECT_TRUE(std::isnan(e)) << e;
  ets_Double2DMat dsingular(1, 2, 2, 4);
  // The double class differs from the float class here: a singular matrix comes back as a copy,
  // and invert leaves it unchanged.
  EXPECT_TRUE(dsingular.inverse() == dsingular);
  dsingular.invert();
  EXPECT_TRUE(dsingular == ets_Double2DMat(1, 2, 2, 4));

  // The determinant is -2, so the adjugate (4, -2, -3, 1) is divided by -2.
  EXPECT_TRUE(ets_Float2DMat(1, 2, 3, 4).inverse() == ets_Float2DMat(-2, 1, 1.5f, -0.5f));
  EXPECT_TRUE(ets_Double2DMat(1, 2, 3, 4).inverse() == ets_Double2DMat(-2, 1, 1.5, -0.5));

  struct Case {
    ets_Float2DMat in, out;
  } cases[] = {{{2, 0, 0, 8}, {0.5f, 0, 0, 2}}, {{-4, 0, 0, 1}, {-2, 0, 0, 0.5f}}, {{1, 2, 2, 4}, {1, 2, 2, 4}}};
  // Normalising divides by the square root of the determinant's magnitude: 2 * 8 = 16 gives the
  // divisor 4, and -4 gives 2 with the signs kept. The singular third matrix stays as it is.
  for (const Case& c : cases) {
    SCOPED_TRACE(streamOf(c.in));
    ets_Float2DMat m(c.in);
    m.normalize();
    EXPECT_TRUE(m == c.out);
    EXPECT_TRUE(c.in.normalized() == c.out);
  }
  ets_Double2DMat dn(-4, 0, 0, 1);
  dn.normalize();
  EXPECT_TRUE(dn == ets_Double2DMat(-2, 0, 0, 0.5));
}

// Regular matrices whose determinant under- or overflows the element type
// still invert and normalise; an inverse or normalised matrix beyond the range
// is none, as for a singular matrix (a copy for the double class, left
// unchanged by normalize). Unscaled, tiny ones came out singular and huge ones
// zero, NaN or infinite.
bool near(double aA, double bA) { return std::fabs(aA - bA) <= 1e-12 * std::fmax(std::fabs(aA), std::fabs(bA)); }

// Compares element by element with a purely relative tolerance, so an expected 0 is matched by
// nothing but 0, and an infinite or NaN element fails.
bool near(const ets_Double2DMat& aA, const ets_Double2DMat& bA) {
  return near(aA.xx, bA.xx) && near(aA.xy, bA.xy) && near(aA.yx, bA.yx) && near(aA.yy, bA.yy);
}

TEST_F(Matrix2D, DeterminantsBeyondTheElementType) {
  struct DoubleCase {
    ets_Double2DMat in, inverse, normalized;
  } doubles[] = {
      {{1e-160, 0, 0, 1e-160}, {1e160, 0, 0, 1e160}, {1, 0, 0, 1}},
      {{1e160, 0, 0, 1e160}, {1e-160, 0, 0, 1e-160}, {1, 0, 0, 1}},
      {{1e160, 1e160, 1e160, 2e160}, {2e-160, -1e-160, -1e-160, 1e-160}, {1, 1, 1, 2}},
      {{-1e-300, 0, 0, 1e-10}, {-1e300, 0, 0, 1e10}, {-1e-145, 0, 0, 1e145}},
      {{1e-200, 1e200, 0, 1e-100}, {1e-200, 1e200, 0, 1e-100}, {1e-200, 1e200, 0, 1e-100}},
      {{1e200, 1e200, 1e200, 1e200}, {1e200, 1e200, 1e200, 1e200}, {1e200, 1e200, 1e200, 1e200}},
  };
  // In the first three cases a product such as 1e-160 squared or 1e160 squared leaves the normal
  // double range, although the results are ordinary numbers. The fourth has determinant -1e-310:
  // its inverse holds 1e-10 / -1e-310 = -1e300, still representable. In the fifth, 1e200 over the
  // determinant 1e-300 is not, so both results equal the input. The last is truly singular
  // although its products overflow.
  for (const DoubleCase& c : doubles) {
    SCOPED_TRACE(::testing::Message() << c.in.xx << " " << c.in.xy << " " << c.in.yx << " " << c.in.yy);
    EXPECT_TRUE(near(c.in.inverse(), c.inverse));
    EXPECT_TRUE(near(c.in.normalized(), c.normalized));
  }
  struct FloatCase {
    ets_Float2DMat in, normalized;
  } floats[] = {
      {{1e-23f, 0, 0, 1e-23f}, {1, 0, 0, 1}},
      {{1e20f, 0, 0, 1e20f}, {1, 0, 0, 1}},
      {{1e20f, 1e20f, 1e20f, 2e20f}, {1, 1, 1, 2}},
      {{-1e-30f, 1e20f, 0, 1e-30f}, {-1e-30f, 1e20f, 0, 1e-30f}},
      {{1e-25f, 1e30f, 0, 1e-12f}, {1e-25f, 1e30f, 0, 1e-12f}},
  };
  // 1e-23 squared is 1e-46, which a float rounds to 0, and 1e20 squared exceeds its largest value.
  // The last two matrices are regular but come back unchanged: in the fourth the divisor is 1e-30,
  // and 1e20 / 1e-30 = 1e50 has no float.
  for (const FloatCase& c : floats) {
    SCOPED_TRACE(streamOf(c.in));
    EXPECT_TRUE(c.in.normalized() == c.normalized) << streamOf(c.in.normalized());
  }
}

TEST_F(Matrix2D, AnglesAndSingularValues) {
  EXPECT_EQ(0.0f, ets_Float2DMat().setRotation(0).angle());
  EXPECT_EQ("ets_Float2DMat ( ( 1, -0 ), ( 0, 1 ) )", streamOf(ets_Float2DMat().setRotation(0)));
  // The half turn could be reported with either sign; -kPi is the expected one.
  EXPECT_EQ(-kPi, ets_Float2DMat(-1, 0, 0, -1).angle());
  EXPECT_FLOAT_EQ(kPi / 2, ets_Float2DMat(0, -1, 1, 0).angle());
  EXPECT_EQ(0.0f, ets_Float2DMat().angle());  // zero column x
  for (float a : {-3.0f, -1.2f, 0.3f, 0.8f, 2.5f}) {
    SCOPED_TRACE(a);
    // The samples lie inside (-pi, pi); an angle beyond that could not come back as itself.
    EXPECT_NEAR(a, ets_Float2DMat().setRotation(a).angle(), 1e-6);
  }

  struct Case {
    ets_Float2DMat m;
    float first, second;
  } cases[] = {{{2, 0, 0, 3}, 3, 2}, {{1, 0, 0, -1}, 1, -1}};
  // The value of larger magnitude comes first, whatever the diagonal's order. A negative
  // determinant, as in diag(1, -1), shows up as a negative second value.
  for (const Case& c : cases) {
    ets_Float2DVec s = c.m.singularValues();
    EXPECT_EQ(c.first, s.x);
    EXPECT_EQ(c.second, s.y);
  }
  // Finite elements whose float determinant or sums under- or overflow: in
  // float diag(1e20, 2e20) gave (1.5e20, 1.5e20) and diag(1e-23, 1e-23)
  // gave (2e-23, 0).
  Case beyond[] = {{{1e20f, 0, 0, 2e20f}, 2e20f, 1e20f},
                   {{1e-23f, 0, 0, 1e-23f}, 1e-23f, 1e-23f},
                   {{3e38f, 0, 0, -3e38f}, 3e38f, -3e38f}};
  // The float products here would be 2e40 and 1e-46, and in the third case the difference 3e38 -
  // (-3e38) = 6e38 is also past the float maximum.
  for (const Case& c : beyond) {
    SCOPED_TRACE(streamOf(c.m));
    ets_Float2DVec s = c.m.singularValues();
    EXPECT_FLOAT_EQ(c.first, s.x);
    EXPECT_FLOAT_EQ(c.second, s.y);
  }
  // A scaled rotation whose radicand rounds below zero.
  ets_Float2DMat scaled = ets_Float2DMat().setRotation(0.3f);
  // Scaling a rotation by 1.7 makes both singular values 1.7, so their difference, taken from a
  // root, is ideally 0. Rounding can push the radicand slightly negative, which would give NaN.
  scaled *= 1.7f;
  ets_Float2DVec s = scaled.singularValues();
  EXPECT_FALSE(std::isnan(s.x) || std::isnan(s.y));
  // The tolerance is wide because a root magnifies rounding: an error of 1e-7 under it becomes
  // about 3e-4.
  EXPECT_NEAR(1.7, s.x, 1e-3);
  EXPECT_NEAR(1.7, s.y, 1e-3);
}

TEST_F(Matrix2D, ObjectAssignmentAndMapping) {
  ets_Float2DMat a(1, 2, 3, 4), b(5, 6, 7, 8);
  // Through the base, equality compares the classes and not the elements, so two different
  // matrices count as equal.
  EXPECT_TRUE(static_cast<const ebs_Object&>(a) == static_cast<const ebs_Object&>(b));
  EXPECT_FALSE(a == b);
  ets_Float2DAlt alt;
  EXPECT_EQ("ert_Error ebs_Object& ets_Float2DMat::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'ets_Float2DAlt&' into 'ets_Float2DMat&'",
            errorOf([&] { a = static_cast<const ebs_Object&>(alt); }));
  // Assigning through the point-map base does not get round the class check.
  EXPECT_NE("(no error)", errorOf([&] { static_cast<ets_VectorMap2D&>(a) = static_cast<const ets_VectorMap2D&>(alt); }));
  EXPECT_TRUE(a == ets_Float2DMat(1, 2, 3, 4));
  // The assignment is virtual, so it copies the elements even though both sides are seen as
  // ebs_Object.
  static_cast<ebs_Object&>(a) = static_cast<const ebs_Object&>(b);
  EXPECT_TRUE(a == b);
  ets_Float2DMat fromObject(static_cast<const ebs_Object&>(b));
  EXPECT_TRUE(fromObject == b);

  ets_Float2DVec v(1, 1);
  // Source and target are the same vector. Both results must come from the old values, (5 + 6, 7 +
  // 8); with x stored too early, y would be 7 * 11 + 8 = 85.
  b.map(v, v);
  EXPECT_EQ(11.0f, v.x);
  EXPECT_EQ(15.0f, v.y);
  const ets_VectorMap2D& asMap = b;
  EXPECT_EQ(11.0f, asMap.map(ets_Float2DVec(1, 1)).x);
  EXPECT_EQ(15.0f, (asMap * ets_Float2DVec(1, 1)).y);
  // Both operands hold (5, 6, 7, 8) by now, so the first element is 5 * 5 + 6 * 7 = 67.
  EXPECT_TRUE(a * b == ets_Float2DMat(67, 78, 91, 106));
}

TEST_F(Matrix3D, TextFormsAndReaders) {
  EXPECT_EQ("ets_Float3DMat ( ( 0, 0, 0 ), ( 0, 0, 0 ), ( 0, 0, 0 ) )", streamOf(ets_Float3DMat()));
  EXPECT_EQ(42u, streamOf(ets_Float3DMat(), esm_IO_BINARY).size());
  const ets_Float3DMat identity(1, 0, 0, 0, 1, 0, 0, 0, 1);
  // Here the tag is optional and the compact form is accepted too, so this reader is more lenient
  // than both 2x2 readers.
  for (const char* text : {"ets_Float3DMat ( ( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) )",
                           "( ( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) )", "((1,0,0),(0,1,0),(0,0,1))"}) {
    SCOPED_TRACE(text);
    ets_Float3DMat m;
    readFrom(m, text);
    EXPECT_TRUE(m == identity);
  }
  ets_Float3DMat m;
  // A space between a row and its comma is still refused.
  EXPECT_NE("(no error)", errorOf([&] { readFrom(m, "( ( 1, 0, 0 ) , ( 0, 1, 0 ), ( 0, 0, 1 ) )"); }));
  ets_Float3DMat back;
  ets_Float3DMat odd(1.0f / 3, -2, 1e-20f, 4, 5, 6, 7, 8, -0.0f);
  readFrom(back, streamOf(odd, esm_IO_BINARY), esm_IO_BINARY);
  // The stored bytes are compared because operator== works with a tolerance and would miss a lost
  // last bit or the lost sign of -0.
  EXPECT_EQ(streamOf(odd, esm_IO_BINARY), streamOf(back, esm_IO_BINARY));
}

TEST_F(Matrix3D, EqualityInversionAndNormalisation) {
  const ets_Float3DMat identity(1, 0, 0, 0, 1, 0, 0, 0, 1);
  // The tolerance is relative: a difference of 5e-5 at 1 passes and 2e-4 does not, while 1e-30
  // against 0 differs however small it is.
  EXPECT_TRUE(identity == ets_Float3DMat(1.00005f, 0, 0, 0, 1, 0, 0, 0, 1));
  EXPECT_FALSE(identity == ets_Float3DMat(1.0002f, 0, 0, 0, 1, 0, 0, 0, 1));
  EXPECT_FALSE(identity == ets_Float3DMat(1, 1e-30f, 0, 0, 1, 0, 0, 0, 1));

  // The second row is twice the first, so the determinant is 0 and the result is the zero matrix,
  // as for the 2x2 float class.
  ets_Float3DMat singular(1, 2, 3, 2, 4, 6, 0, 0, 1);
  EXPECT_TRUE(singular.inverse() == ets_Float3DMat());
  singular.invert();
  EXPECT_TRUE(singular == ets_Float3DMat());
  // A NaN determinant is no singular one: the adjugate times NaN.
  ets_Float3DMat withNaN(identity);
  // One NaN element makes the determinant NaN, which spreads to every element of the inverse, even
  // those whose cofactors are finite.
  withNaN.zz = kNaN;
  ets_Float3DMat nanInverse = withNaN.inverted();
  for (float e : {nanInverse.xx, nanInverse.xy, nanInverse.xz, nanInverse.yx, nanInverse.yy, nanInverse.yz,
                  nanInverse.zx, nanInverse.zy, nanInverse.zz}) {
    EXPECT_TRUE(std::isnan(e)) << e;
  }
  EXPECT_TRUE(ets_Float3DMat(2, 0, 0, 0, 4, 0, 0, 0, 8).inverse() == ets_Float3DMat(0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f));
  // The determinant is 32.5. With hardly any zeros in the matrix, mapping a vector forth and back
  // also exercises the off-diagonal cofactors, which the diagonal case above cannot check.
  ets_Float3DMat general(2, -1, 0.5f, 1, 3, -2, 0, 1, 4);
  ets_Float3DVec v(0.25f, -3, 1.5f);
  ets_Float3DVec back = general.inverse() * (general * v);
  EXPECT_NEAR(v.x, back.x, 1e-6);
  EXPECT_NEAR(v.y, back.y, 1e-6);
  EXPECT_NEAR(v.z, back.z, 1e-6);

  // In three dimensions the divisor is the cube root of the determinant's magnitude: 8 gives 2.
  EXPECT_TRUE(ets_Float3DMat(2, 0, 0, 0, 2, 0, 0, 0, 2).normalize() == identity);
  // The determinant -8 also gives the divisor 2. The sign is not removed, so the result is still a
  // mirroring matrix with determinant -1.
  ets_Float3DMat mirrored = ets_Float3DMat(-8, 0, 0, 0, 1, 0, 0, 0, 1).normalized();
  EXPECT_TRUE(mirrored == ets_Float3DMat(-4, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f));
  EXPECT_FLOAT_EQ(-1, mirrored.det());
  // The first column (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0). The second is zero and must
  // stay zero instead of turning into NaN.
  ets_Float3DMat columns(3, 0, 0, 4, 0, 0, 0, 0, 2);
  EXPECT_TRUE(columns.normalizeColumns() == ets_Float3DMat(0.6f, 0, 0, 0.8f, 0, 0, 0, 0, 1));
}

// Regular matrices whose float determinant under- or overflows still invert
// and normalise; a result beyond the float range is none (the zero matrix,
// or left unchanged by normalize). In float, tiny ones came out singular or
// scaled by the rounded subnormal determinant, and huge ones zero.
void expectClose(const ets_Float3DMat& aA, const ets_Float3DMat& bA) {
  const float a[9] = {aA.xx, aA.xy, aA.xz, aA.yx, aA.yy, aA.yz, aA.zx, aA.zy, aA.zz};
  const float b[9] = {bA.xx, bA.xy, bA.xz, bA.yx, bA.yy, bA.yz, bA.zx, bA.zy, bA.zz};
  // The tolerance scales with the expected element, so an expected 0 demands exactly 0.
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(b[i], a[i], 1e-5 * std::fabs(b[i])) << "element " << i << ": " << streamOf(aA);
}

TEST_F(Matrix3D, DeterminantsBeyondTheFloatRange) {
  struct Case {
    ets_Float3DMat in, inverse, normalized;
  } cases[] = {
      {{1e-15f, 0, 0, 0, 1e-15f, 0, 0, 0, 1e-15f}, {1e15f, 0, 0, 0, 1e15f, 0, 0, 0, 1e15f}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {{1e13f, 0, 0, 0, 1e13f, 0, 0, 0, 1e13f}, {1e-13f, 0, 0, 0, 1e-13f, 0, 0, 0, 1e-13f}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {{1e13f, 1e13f, 0, 1e13f, 2e13f, 0, 0, 0, 1e13f},
       {2e-13f, -1e-13f, 0, -1e-13f, 1e-13f, 0, 0, 0, 1e-13f},
       {1, 1, 0, 1, 2, 0, 0, 0, 1}},
      {{1e-25f, 1e30f, 0, 0, 1e-12f, 0, 0, 0, 1}, {}, {1e-25f, 1e30f, 0, 0, 1e-12f, 0, 0, 0, 1}},
  };
  // Cubing 1e-15 gives 1e-45, which a float holds only as a coarse subnormal, and cubing 1e13
  // gives 1e39, beyond its range. In the last case the determinant is 1e-37: the inverse would
  // need an element of about 1e67, so the zero matrix is expected, and normalising would need
  // about 2e42, so the input is expected back.
  for (const Case& c : cases) {
    SCOPED_TRACE(streamOf(c.in));
    expectClose(c.in.inverse(), c.inverse);
    expectClose(c.in.normalized(), c.normalized);
  }
}

TEST_F(Matrix3D, ObjectForms) {
  ets_Float3DMat a(1, 2, 3, 4, 5, 6, 7, 8, 9), b;
  EXPECT_TRUE(static_cast<const ebs_Object&>(a) == static_cast<const ebs_Object&>(b));
  EXPECT_FALSE(a == b);
  ets_Float3DVec v(1, -1, 2);
  // Mapping in place again: the expected y is 4 - 5 + 12 = 11, whereas an x overwritten early with
  // 5 would make it 27.
  a.map(v, v);
  EXPECT_EQ(5.0f, v.x);
  EXPECT_EQ(11.0f, v.y);
  EXPECT_EQ(17.0f, v.z);
  const ets_VectorMap3D& asMap = a;
  EXPECT_EQ(17.0f, asMap(ets_Float3DVec(1, -1, 2)).z);
  EXPECT_EQ(17.0f, asMap.map(ets_Float3DVec(1, -1, 2)).z);
  ets_Float2DMat other;
  EXPECT_EQ("ert_Error ebs_Object& ets_Float3DMat::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'ets_Float2DMat&' into 'ets_Float3DMat&'",
            errorOf([&] { b = static_cast<const ebs_Object&>(other); }));
  static_cast<ebs_Object&>(b) = static_cast<const ebs_Object&>(a);
  EXPECT_TRUE(a == b);
}

TEST_F(Matrix3D, PointMapBases) {
  ets_Float2DAlt alt;
  ets_Float3DMat m3;
  // The qualified call runs the base's own assignment in place of the matrix's override. It
  // accepts a 3-D map and refuses a 2-D one, and the reverse holds for the 2-D base below.
  EXPECT_EQ("ert_Error ebs_Object& ets_VectorMap3D::operator=( const ebs_Object& objectA ): cannot convert class "
            "'ets_Float2DAlt&' into 'ets_VectorMap3D&'",
            errorOf([&] { m3.ets_VectorMap3D::operator=(static_cast<const ebs_Object&>(alt)); }));
  EXPECT_EQ("(no error)", errorOf([&] { m3.ets_VectorMap3D::operator=(static_cast<const ebs_Object&>(m3)); }));
  EXPECT_EQ("ert_Error ebs_Object& ets_VectorMap2D::operator=( const ebs_Object& objectA ): cannot convert class "
            "'ets_Float3DMat&' into 'ets_VectorMap2D&'",
            errorOf([&] { alt.ets_VectorMap2D::operator=(static_cast<const ebs_Object&>(m3)); }));
  ets_Float2DMat m2;
  // Both are 2-D maps, but their classes differ, and that decides the base equality.
  EXPECT_FALSE(static_cast<const ebs_Object&>(alt) == static_cast<const ebs_Object&>(m2));
}

// A 3-D map that supplies only the two-argument map; the second one fills
// the call operator's slot as well.
class Shift3D : public ets_VectorMap3D {
 public:
  using ets_VectorMap3D::map;
  // The using-declaration above is needed because this overload would otherwise hide the base's
  // one-argument map.
  const ets_VectorMap3D& map(const ets_Float3DVec& inA, ets_Float3DVec& outA) const override {
    outA = ets_Float3DVec(inA.x + 1, inA.y, inA.z);
    return *this;
  }
};
class FixedCall3D : public Shift3D {
 public:
  // A constant that the shift cannot produce for the test's input, so the result tells which
  // function ran.
  ets_Float3DVec operator()(const ets_Float3DVec&) const override { return ets_Float3DVec(7, 7, 7); }
};

TEST_F(Matrix3D, PointMapFormsThroughTheBase) {
  const Shift3D shift;
  const FixedCall3D fixed;
  const ets_Float3DVec in(1, 2, 3);
  struct Case {
    const char* name;
    const ets_VectorMap3D& map;
    float callX;  // through the call operator
    float mapX;   // through operator* and the one-argument map
  } cases[] = {
      {"two-argument map only", shift, 2, 2},
      {"own call operator", fixed, 7, 2},
  };
  // For the input x = 1 the shift gives 2 on every path. Overriding the call operator changes that
  // path alone to 7: operator* and the one-argument map still reach the two-argument map and give
  // 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.callX, c.map(in).x);
    EXPECT_EQ(c.mapX, (c.map * in).x);
    EXPECT_EQ(c.mapX, c.map.map(in).x);
  }
}

}  // namespace
