// The 2-D affine transform (its builders about a centre, inversion with the
// singular case, equality rules, assignment checks and stream forms) and the
// transform type names.
#include <gtest/gtest.h>

#include <cmath>

#include "Kernel/common/src/Tensor/alttype.h"
#include "Kernel/common/src/Tensor/float2dalt.h"
#include "Kernel/common/src/Tensor/mat3d.h"
#include "Kernel/common/src/Tensor/test_util.h"

namespace {

using ets_test::errorOf;
using ets_test::kPi;
using ets_test::readFrom;
using ets_test::streamOf;


class Float2DAlt : public ets_test::TensorTest {};

// A tolerance of 0 asks for equal values, though 0 and -0 still pass as equal.
void expectNear(const ets_Float2DVec& aA, const ets_Float2DVec& bA, double tolA) {
  EXPECT_NEAR(aA.x, bA.x, tolA) << streamOf(aA);
  EXPECT_NEAR(aA.y, bA.y, tolA) << streamOf(aA);
}

TEST_F(Float2DAlt, BuildersKeepTheirCentre) {
  ets_Float2DAlt alt;
  expectNear(alt * ets_Float2DVec(5, 7), ets_Float2DVec(0, 0), 0);
  alt.setIdentity();
  expectNear(alt * ets_Float2DVec(5, 7), ets_Float2DVec(5, 7), 0);

  // The xy entry is minus the sine, so angle 0 stores -0 there and the text shows the sign. The
  // translation of a zero turn must come out as plain 0 whatever the centre.
  alt.setRotation(0, ets_Float2DVec(3, -4));
  EXPECT_EQ("ets_Float2DAlt mat = ets_Float2DMat ( ( 1, -0 ), ( 0, 1 ) )\nvec = ( 0, 0 )\n", streamOf(alt));
  // The quarter turn takes the centre (1, 0) to (0, 1), so the translation is (1, 0) - (0, 1) =
  // (1, -1). The point (2, 0) turns to (0, 2) and shifts to (1, 1).
  alt.setRotation(kPi / 2, ets_Float2DVec(1, 0));
  expectNear(alt.vec, ets_Float2DVec(1, -1), 1e-7);
  expectNear(alt * ets_Float2DVec(2, 0), ets_Float2DVec(1, 1), 1e-6);
  // The stored translation is (1, 1) - 2 * (1, 1) = (-1, -1), so (2, 1) becomes (4, 2) and then
  // (3, 1).
  alt.setScale(2, ets_Float2DVec(1, 1));
  expectNear(alt * ets_Float2DVec(1, 1), ets_Float2DVec(1, 1), 0);
  expectNear(alt * ets_Float2DVec(2, 1), ets_Float2DVec(3, 1), 0);

  for (float angle : {-2.0f, 0.3f, 1.9f}) {
    ets_Float2DVec center(12.5f, -3);
    alt.setRotation(angle, center);
    expectNear(alt * center, center, 1e-5);
    // Undoing a turn about a centre is the opposite turn about the same centre, so the inverted
    // translation must match that of the builder called with -angle.
    ets_Float2DAlt back(alt);
    back.invert();
    ets_Float2DAlt reverse;
    reverse.setRotation(-angle, center);
    expectNear(back.vec, reverse.vec, 1e-5);
    alt.setScaleRotation(1.5f, angle, center);
    expectNear(alt * center, center, 1e-5);
    // A turn doesn't change singular values, so the scale factor can be read back from the matrix.
    // The off-diagonal entries must be exact negatives of each other, without tolerance.
    EXPECT_NEAR(1.5f, alt.mat.singularValues().x, 1e-3);
    EXPECT_EQ(-alt.mat.yx, alt.mat.xy);
  }
}

TEST_F(Float2DAlt, InversionAndMapping) {
  // The determinant is 0 for the first two matrices. It is NaN for the third, and also for the
  // last, where infinity is subtracted from infinity. In each case the translation (3, -5) must be
  // cleared together with the matrix.
  for (ets_Float2DMat singular : {ets_Float2DMat(), ets_Float2DMat(1, 2, 2, 4), ets_Float2DMat(NAN, 0, 0, 1),
                                  ets_Float2DMat(INFINITY, 1, INFINITY, 1)}) {
    ets_Float2DAlt alt(ets_Float2DVec(3, -5), singular);
    alt.invert();
    EXPECT_TRUE(alt.mat == ets_Float2DMat());
    EXPECT_EQ(0.0f, alt.vec.x);
    EXPECT_EQ(0.0f, alt.vec.y);
  }
  // Regular matrices whose float determinant underflows, overflows, is NaN
  // (two overflowed products) or subnormal invert as any other; unmended the
  // first three gave the zero transform and the last infinities. An inverse
  // beyond the float range counts as none.
  struct Case {
    ets_Float2DMat mat, inverse;
  } extremes[] = {
      {{1e-23f, 0, 0, 1e-23f}, {1e23f, 0, 0, 1e23f}},
      {{1e20f, 0, 0, 1e20f}, {1e-20f, 0, 0, 1e-20f}},
      {{1e20f, 1e20f, 1e20f, 2e20f}, {2e-20f, -1e-20f, -1e-20f, 1e-20f}},
      {{1e-20f, 0, 0, 1e-19f}, {1e20f, 0, 0, 1e19f}},
      {{1, 0, 0, 1e-45f}, {}},
  };
  for (const Case& c : extremes) {
    SCOPED_TRACE(streamOf(c.mat));
    ets_Float2DAlt extreme(ets_Float2DVec(0, 0), c.mat);
    extreme.invert();
    const float got[] = {extreme.mat.xx, extreme.mat.xy, extreme.mat.yx, extreme.mat.yy};
    const float want[] = {c.inverse.xx, c.inverse.xy, c.inverse.yx, c.inverse.yy};
    // The tolerance scales with the expected value, as these span more than forty powers of ten;
    // an expected zero must be met exactly.
    for (int32 i = 0; i < 4; ++i) EXPECT_NEAR(want[i], got[i], std::fabs(want[i]) * 1e-6f) << i;
  }
  ets_Float2DAlt alt(ets_Float2DVec(3, -5), ets_Float2DMat(2, 1, -1, 3));
  ets_Float2DAlt twice(alt);
  twice.invert();
  twice.invert();
  expectNear(twice.vec, alt.vec, 1e-5);
  // q is taken before p is mapped onto itself. Both must be (6, 0.5): 2 * 0.5 + 2 + 3 for x and
  // -0.5 + 6 - 5 for y. They are compared exactly, since sharing input and output must not change
  // the result.
  ets_Float2DVec p(0.5f, 2), q;
  alt.map(p, q);
  alt.map(p, p);
  EXPECT_EQ(q.x, p.x);
  EXPECT_EQ(q.y, p.y);
  EXPECT_EQ((alt * ets_Float2DVec(0.5f, 2)).x, q.x);
  // Through the base class, the overload that returns its result has to reach this transform's own
  // mapping.
  EXPECT_EQ(static_cast<const ets_VectorMap2D&>(alt).map(ets_Float2DVec(0.5f, 2)).y, q.y);
  ets_Float2DAlt inverse(alt);
  inverse.invert();
  expectNear(inverse * q, ets_Float2DVec(0.5f, 2), 1e-6);
}

TEST_F(Float2DAlt, EqualityAndAssignment) {
  ets_Float2DAlt a(ets_Float2DVec(1000, 20), ets_Float2DMat(1, 2, 3, 4));
  // The translation has some slack, as 1000.001 is a different float from 1000 and still compares
  // equal. The matrix has none: moving yy to the next float above 4 is enough to make the
  // transforms unequal.
  ets_Float2DAlt b(ets_Float2DVec(1000.001f, 20), ets_Float2DMat(1, 2, 3, 4));
  EXPECT_TRUE(a == static_cast<const ebs_Object&>(b));
  b.mat.yy = std::nextafter(4.0f, 5.0f);
  EXPECT_FALSE(a == static_cast<const ebs_Object&>(b));
  ets_Float2DMat m(1, 2, 3, 4);
  EXPECT_FALSE(a == static_cast<const ebs_Object&>(m));

  const char* refusal =
      "ert_Error ebs_Object& ets_Float2DAlt::operator=( const ebs_Object& objectA ): cannot convert class "
      "'ets_Float2DMat&' into 'ets_Float2DAlt&'";
  EXPECT_EQ(refusal, errorOf([&] { a = static_cast<const ebs_Object&>(m); }));
  // Assignment through the map base and construction from an object end in the same refusal as the
  // plain object assignment, and none of them may change a.
  EXPECT_EQ(refusal, errorOf([&] { static_cast<ets_VectorMap2D&>(a) = static_cast<const ets_VectorMap2D&>(m); }));
  EXPECT_EQ(refusal, errorOf([&] { ets_Float2DAlt fromObject(static_cast<const ebs_Object&>(m)); }));
  EXPECT_EQ(1000.0f, a.vec.x);
  // b.mat.yy is still the float just above 4 while a holds 4, so the exact comparison below proves
  // that the value was really copied.
  static_cast<ets_VectorMap2D&>(a) = static_cast<const ets_VectorMap2D&>(b);
  EXPECT_EQ(b.mat.yy, a.mat.yy);
  a = a;  // self-assignment keeps everything
  EXPECT_EQ(b.mat.yy, a.mat.yy);
}

TEST_F(Float2DAlt, StreamForms) {
  ets_Float2DAlt alt(ets_Float2DVec(10, 20), ets_Float2DMat(1, 0, 0, 1));
  EXPECT_EQ("ets_Float2DAlt mat = ets_Float2DMat ( ( 1, 0 ), ( 0, 1 ) )\nvec = ( 10, 20 )\n", streamOf(alt));
  // Six four-byte floats make up 24 of the 36 bytes.
  EXPECT_EQ(36u, streamOf(alt, esm_IO_BINARY).size());
  ets_Float2DAlt odd(ets_Float2DVec(1.0f / 3, -7e-9f), ets_Float2DMat(0.1f, -2, 3e8f, 4));
  ets_Float2DAlt back;
  // The binary round trip is compared by bytes, the text round trip only by how the result prints.
  readFrom(back, streamOf(odd, esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_EQ(streamOf(odd, esm_IO_BINARY), streamOf(back, esm_IO_BINARY));
  readFrom(back, streamOf(odd));
  EXPECT_EQ(streamOf(odd), streamOf(back));
  readFrom(back, "ets_Float2DAlt # comment\n mat = ets_Float2DMat ((2,0),(0,2)) vec = (1,1)");
  EXPECT_EQ(2.0f, back.mat.xx);
  // The 2-D reader insists on the matrix's class name after "mat =", where the 3-D reader lets it
  // be left out. A number between the transform's name and "mat" is refused as well.
  EXPECT_NE("(no error)", errorOf([&] { readFrom(back, "ets_Float2DAlt mat = ( ( 1, 0 ), ( 0, 1 ) )\nvec = ( 0, 0 )"); }));
  EXPECT_NE("(no error)", errorOf([&] {
    readFrom(back, "ets_Float2DAlt 1.00 mat = ets_Float2DMat ( ( 1, 0 ), ( 0, 1 ) )\nvec = ( 0, 0 )");
  }));
}

TEST(AltType, NamesAndStreams) {
  // Each value must survive the trip to its name and back. The literal names below also pin the
  // spelling, which the round trip alone would not catch.
  for (int32 n = 1; n <= 9; ++n) {
    EXPECT_EQ(n, ets_altType(ets_string(static_cast<ets_AltType>(n))));
  }
  EXPECT_EQ(ets_TRANS, ets_altType("ets_TRANS"));
  EXPECT_EQ(ets_TRANS_SCALE, ets_altType("ets_TRANS_SCALE"));
  EXPECT_EQ(ets_TRANS_SCALE_XYZ, ets_altType("ets_TRANS_SCALE_XYZ"));
  EXPECT_STREQ("ets_RIGID_MIRROR", ets_string(ets_RIGID_MIRROR).cStr());
  EXPECT_EQ("ert_Error ets_AltType ets_altType( ebs_String stringA ): invalid string 'ets_trans'",
            errorOf([] { ets_altType("ets_trans"); }));
  EXPECT_EQ("ert_Error ets_AltType ets_altType( ebs_String stringA ): invalid string ''", errorOf([] { ets_altType(""); }));
  // These are the values just outside the range at either end, and a negative one.
  for (int32 bad : {0, 10, -1}) {
    EXPECT_EQ("ert_Error ebs_String ets_string( ets_AltType altTypeA ): invalid type number '" + std::to_string(bad) + "'",
              errorOf([&] { ets_string(static_cast<ets_AltType>(bad)); }));
  }

  // Even a binary stream gets the bare characters, with no length or terminator around them.
  esm_OutMemStream out(esm_IO_BINARY);
  out << ets_RIGID_L2;
  EXPECT_EQ("ets_RIGID_L2", fa_test::bytesOf(out));
  const char text[] = "  ets_RIGID_L2 rest";
  // The size leaves out the literal's terminating null. Leading blanks are skipped, and the blank
  // after the token stays in the stream for get() to return.
  esm_InMemStream in(text, sizeof(text) - 1, esm_IO_ASCII);
  ets_AltType type = ets_IDENTITY;
  in >> type;
  EXPECT_EQ(ets_RIGID_L2, type);
  EXPECT_EQ(' ', static_cast<char>(in.get()));
  // The next token is "rest", which names no type, so the read fails and type keeps its earlier
  // value.
  EXPECT_NE("(no error)", errorOf([&] { in >> type; }));
  EXPECT_EQ(ets_RIGID_L2, type);
}

}  // namespace
