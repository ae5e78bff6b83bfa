// The 3-D affine transform: builders about a centre, the rotation vector's
// small and NaN lengths, inversion, the 2-D conversions both ways, the
// composition with a matrix, assignment checks and stream forms including
// the centre-and-scale input form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "Kernel/common/src/Tensor/float3dalt.h"
#include "Kernel/common/src/Tensor/test_util.h"

namespace {

using ets_test::errorOf;
using ets_test::expectNear;
using ets_test::kPi;
using ets_test::readFrom;
using ets_test::streamOf;


class Float3DAlt : public ets_test::TensorTest {};

// Equality here is that of the binary stream bytes, with no tolerance: 0 and -0 differ, while NaNs
// with the same bits agree. The text forms are only printed on failure.
void expectSame(const ets_Float3DAlt& aA, const ets_Float3DAlt& bA) {
  EXPECT_EQ(streamOf(aA, esm_IO_BINARY), streamOf(bA, esm_IO_BINARY)) << streamOf(aA) << streamOf(bA);
}

const ets_Float3DMat kIdentity(1, 0, 0, 0, 1, 0, 0, 0, 1);

TEST_F(Float3DAlt, BuildersKeepTheirCentre) {
  // A default-built transform has a zero matrix and a zero translation, so it sends each point to
  // the origin until a builder has run.
  ets_Float3DAlt alt;
  expectNear(alt * ets_Float3DVec(1, 2, 3), ets_Float3DVec(0, 0, 0), 0);
  alt.setIdentity();
  expectNear(alt * ets_Float3DVec(1, 2, 3), ets_Float3DVec(1, 2, 3), 0);

  // The rotation vector sets the matrix only; tiny and NaN lengths give the
  // identity.
  const ets_Float3DVec shift(4, -5, 6);
  // The matrix starts as all twos, so a setRotation that returned early without writing the
  // identity would show. In the third vector the z entry is a plain 1, but the NaN in x makes the
  // whole length NaN.
  for (ets_Float3DVec tiny : {ets_Float3DVec(0, 0, 0), ets_Float3DVec(1e-21f, 0, 0), ets_Float3DVec(NAN, 0, 1)}) {
    ets_Float3DAlt r(shift, ets_Float3DMat(2, 2, 2, 2, 2, 2, 2, 2, 2));
    r.setRotation(tiny);
    expectSame(r, ets_Float3DAlt(shift, kIdentity));
  }
  // The translation is still the zero that setIdentity left, as this form of setRotation doesn't
  // write it. The expected point is therefore the matrix's work alone: a quarter turn about z
  // takes x to y.
  alt.setRotation(ets_Float3DVec(0, 0, kPi / 2));
  expectNear(alt * ets_Float3DVec(1, 0, 0), ets_Float3DVec(0, 1, 0), 1e-6);
  // The transform's one-argument builder has to give the same matrix bits as the matrix's own
  // builder, not just a close result.
  ets_Float3DMat built;
  built.setRotation(ets_Float3DVec(0.8f, 0.5f, 0.3f));
  alt.setRotation(ets_Float3DVec(0.8f, 0.5f, 0.3f));
  EXPECT_EQ(streamOf(built, esm_IO_BINARY), streamOf(alt.mat, esm_IO_BINARY));

  // A quarter turn that takes z to x is a turn about y, so a first argument of 0 selects the y
  // axis.
  alt.setAxisRotation(0, kPi / 2, ets_Float3DVec(0, 0, 0));
  expectNear(alt * ets_Float3DVec(0, 0, 1), ets_Float3DVec(1, 0, 0), 1e-6);

  const ets_Float3DVec center(1.5f, -2, 30);
  // A scaling about a centre c stores the translation c - 2c, here (-1.5, 2, -30). The x of 2.5
  // becomes 5 - 1.5 = 3.5, while y and z, equal to the centre's, stay put. These values are exact
  // in float, hence the zero tolerance.
  alt.setScale(2, center);
  expectNear(alt * ets_Float3DVec(2.5f, -2, 30), ets_Float3DVec(3.5f, -2, 30), 0);
  for (float angle : {-2.0f, 0.4f, 3.0f}) {
    alt.setAxisRotation(0.7f, angle, center);
    // The centre must be a fixed point of each builder that takes one. The tolerance leaves room
    // for rounding in the matrix product and the translation, which largely cancel at a z of 30.
    expectNear(alt * center, center, 2e-5);
    // The rotation matrix is copied before alt is rebuilt, then scaled by hand: the scaled builder
    // must equal the plain rotation times the factor, with the same axis and angle arguments.
    ets_Float3DMat scaled = alt.mat;
    scaled *= 1.5f;
    alt.setScaledAxisRotation(1.5f, 0.7f, angle, center);
    EXPECT_TRUE(scaled == alt.mat);
    expectNear(alt * center, center, 2e-5);
    alt.setRotation(ets_Float3DVec(angle, 0.3f, -0.2f), center);
    expectNear(alt * center, center, 2e-5);
  }
}

TEST_F(Float3DAlt, InversionMappingAndComposition) {
  // The middle row is zero, so the determinant is 0 and no inverse exists. The result is the zero
  // transform, and the translation is cleared along with the matrix.
  ets_Float3DAlt singular(ets_Float3DVec(3, -5, 7), ets_Float3DMat(1, 2, 3, 0, 0, 0, 4, 5, 6));
  singular.invert();
  EXPECT_TRUE(singular.mat == ets_Float3DMat());
  expectNear(singular.vec, ets_Float3DVec(0, 0, 0), 0);

  ets_Float3DAlt alt(ets_Float3DVec(3, -5, 0.5f), ets_Float3DMat(2, 1, 0, -1, 3, 0.5f, 0.25f, 0, 1));
  // q is filled first because the second call overwrites p, its own input. Both must be (6, 0,
  // -0.375): x, for example, is 2 * 0.5 + 1 * 2 + 3 = 6. A map that wrote x before computing y
  // would fail here.
  ets_Float3DVec p(0.5f, 2, -1), q;
  alt.map(p, q);
  alt.map(p, p);
  expectNear(p, q, 0);
  expectNear(alt * ets_Float3DVec(0.5f, 2, -1), q, 0);
  expectNear(alt(ets_Float3DVec(0.5f, 2, -1)), q, 0);
  ets_Float3DAlt inverse(alt);
  inverse.invert();
  expectNear(inverse * q, ets_Float3DVec(0.5f, 2, -1), 1e-6);
  // Regular matrices whose float determinant under- or overflows invert as
  // any other (they gave infinities or the zero transform), and the
  // translation follows them.
  struct Case {
    float diagonal;
    ets_Float3DVec vec, inverseVec;
  } extremes[] = {{1e-15f, {1, 2, 3}, {-1e15f, -2e15f, -3e15f}}, {1e13f, {1e13f, 0, -2e13f}, {-1, 0, 2}}};
  for (const Case& c : extremes) {
    SCOPED_TRACE(c.diagonal);
    ets_Float3DAlt extreme(c.vec, ets_Float3DMat(c.diagonal, 0, 0, 0, c.diagonal, 0, 0, 0, c.diagonal));
    extreme.invert();
    EXPECT_NEAR(1 / c.diagonal, extreme.mat.yy, 1e-6 / c.diagonal);
    for (int32 i = 0; i < 3; ++i) {
      const float got[] = {extreme.vec.x, extreme.vec.y, extreme.vec.z};
      const float want[] = {c.inverseVec.x, c.inverseVec.y, c.inverseVec.z};
      // The tolerance is relative because the expected values run from 1 to 3e15. Where zero is
      // expected it becomes 0, so the result must be exactly zero, of either sign.
      EXPECT_NEAR(want[i], got[i], std::fabs(want[i]) * 1e-6f) << i;
    }
  }

  // A matrix times a transform applies the transform first and the matrix second, so the matrix
  // acts on the translation too. The turn below checks this on a point: composing and then mapping
  // must agree with mapping and then turning.
  expectSame(kIdentity * alt, alt);
  ets_Float3DMat turn;
  turn.setEulerAngles(ets_Float3DVec(0.3f, -0.4f, 1.2f));
  expectNear((turn * alt) * ets_Float3DVec(1, 2, 3), turn * (alt * ets_Float3DVec(1, 2, 3)), 1e-5);
}

// The inline product adds each component as ((row . x) + (row . y)) +
// (row . z) + translation: the same bits as the plain float formula for any
// entries (each one in its own place, rounding, signed zeros, inf and NaN).
TEST_F(Float3DAlt, ProductKeepsTheFormulaBits) {
  ets_Float3DMat probe;
  ASSERT_EQ(&probe.xx + 8, &probe.zz);  // the product reads the entries as one run
  // The fixed seed repeats the same 200 trials on each run. Entries stay within 2^30 in size, so
  // products stay within 2^60 and can't overflow, yet their sizes differ enough for another order
  // of addition to round differently.
  std::mt19937 random(17);
  std::uniform_real_distribution<float> mantissa(-1, 1);
  std::uniform_int_distribution<int32> exponent(-30, 30);
  auto any = [&] { return std::ldexp(mantissa(random), exponent(random)); };
  // Bits are compared rather than floats, because NaN is unequal to itself and -0 equals 0 under
  // the float comparison.
  auto bitsOf = [](float vA) {
    uint32 bits;
    std::memcpy(&bits, &vA, sizeof bits);
    return bits;
  };
  for (int32 trial = 0; trial < 200; ++trial) {
    ets_Float3DAlt alt(ets_Float3DVec(any(), any(), any()),
                       ets_Float3DMat(any(), any(), any(), any(), any(), any(), any(), any(), any()));
    ets_Float3DVec p(any(), any(), any());
    // Each row multiplies p.z, so the NaN reaches all three components and even its bits must
    // match the formula's.
    if (trial == 1) p = ets_Float3DVec(-0.0f, INFINITY, NAN);
    // With p zero, each product is a zero signed by its matrix entry. A component is -0 only when
    // its three products are all -0, and adding the -0 translation keeps that sign; a sum begun
    // from +0 would lose it.
    if (trial == 2) alt.vec = ets_Float3DVec(-0.0f, -0.0f, -0.0f), p = ets_Float3DVec(0, 0, 0);
    const ets_Float3DMat& m = alt.mat;
    const float want[3] = {((m.xx * p.x + m.xy * p.y) + m.xz * p.z) + alt.vec.x,
                           ((m.yx * p.x + m.yy * p.y) + m.yz * p.z) + alt.vec.y,
                           ((m.zx * p.x + m.zy * p.y) + m.zz * p.z) + alt.vec.z};
    const ets_Float3DVec got = alt * p;
    const float gotAll[3] = {got.x, got.y, got.z};
    for (int32 i = 0; i < 3; ++i) EXPECT_EQ(bitsOf(want[i]), bitsOf(gotAll[i])) << "trial " << trial << ", " << i;
  }
}

TEST_F(Float3DAlt, TwoDimensionalParts) {
  ets_Float2DAlt flat(ets_Float2DVec(7, -8), ets_Float2DMat(1, 2, 3, 4));
  // Embedding fills the z row and column from the identity and sets the z translation to 0, so
  // xy() can give back the 2-D transform bit for bit.
  ets_Float3DAlt embedded(flat);
  expectSame(embedded, ets_Float3DAlt(ets_Float3DVec(7, -8, 0), ets_Float3DMat(1, 2, 0, 3, 4, 0, 0, 0, 1)));
  ets_Float2DAlt back = embedded.xy();
  EXPECT_EQ(streamOf(flat, esm_IO_BINARY), streamOf(back, esm_IO_BINARY));

  // setXY replaces just the x-y block and the x and y translation; the nines, the 5 and the z
  // translation of 3 must survive it.
  ets_Float3DAlt deep(ets_Float3DVec(1, 2, 3), ets_Float3DMat(9, 9, 9, 9, 9, 9, 9, 9, 5));
  deep.setXY(flat);
  expectSame(deep, ets_Float3DAlt(ets_Float3DVec(7, -8, 3), ets_Float3DMat(1, 2, 9, 3, 4, 9, 9, 9, 5)));
  // Unlike setXY, assigning a 2-D transform resets the z parts to those of the embedding. Starting
  // from deep makes any leftover 9 visible.
  ets_Float3DAlt reset(deep);
  reset = flat;
  expectSame(reset, embedded);
  // Through the base reference the virtual assignment runs and chooses by the source's actual
  // class; both 3-D and 2-D transforms are accepted.
  static_cast<ebs_Object&>(reset) = static_cast<const ebs_Object&>(deep);
  expectSame(reset, deep);
  static_cast<ebs_Object&>(reset) = static_cast<const ebs_Object&>(flat);
  expectSame(reset, embedded);

  // The 2-D transform takes the x-y part and drops every z entry.
  ets_Float2DAlt fromDeep(static_cast<const ebs_Object&>(deep));
  EXPECT_EQ(streamOf(flat, esm_IO_BINARY), streamOf(fromDeep, esm_IO_BINARY));
  ets_Float2DAlt assigned;
  static_cast<ets_VectorMap2D&>(assigned) = ets_Float2DAlt(ets_Float3DAlt(ets_Float3DVec(1, 1, 1), kIdentity));
  EXPECT_EQ("ets_Float2DAlt mat = ets_Float2DMat ( ( 1, 0 ), ( 0, 1 ) )\nvec = ( 1, 1 )\n", streamOf(assigned));
}

TEST_F(Float3DAlt, EqualityAndAssignment) {
  ets_Float3DAlt a(ets_Float3DVec(1000, 20, 0), ets_Float3DMat(1, 2, 3, 4, 5, 6, 7, 8, 9));
  // Equality is tolerant in the matrix and the translation alike: 1000 against 1000.05 and 9
  // against 9.0005 are relative gaps of about 5e-5 and pass, while 7 against 7.01 is about 1.4e-3
  // and fails.
  ets_Float3DAlt b(ets_Float3DVec(1000.05f, 20, 0), ets_Float3DMat(1, 2, 3, 4, 5, 6, 7, 8, 9.0005f));
  const ets_Float3DAlt matrixFirst(ets_Float3DMat(1, 2, 3, 4, 5, 6, 7, 8, 9), ets_Float3DVec(1000, 20, 0));
  EXPECT_EQ(streamOf(a), streamOf(matrixFirst));
  EXPECT_TRUE(a == static_cast<const ebs_Object&>(b));
  b.mat.zx = 7.01f;
  EXPECT_FALSE(a == static_cast<const ebs_Object&>(b));
  // zx is restored first so that z alone decides. Against an exact 0 even 1e-30 counts as
  // different, so there is no absolute slack.
  b.mat.zx = 7, b.vec.z = 1e-30f;
  EXPECT_FALSE(a == static_cast<const ebs_Object&>(b));
  // An object of another class compares unequal instead of raising an error.
  EXPECT_FALSE(a == static_cast<const ebs_Object&>(a.mat));

  const char* refusal =
      "ert_Error ebs_Object& ets_Float3DAlt::operator=( const ebs_Object& objectA ): cannot convert class "
      "'ets_Float3DMat&' into 'ets_Float3DAlt&'";
  EXPECT_EQ(refusal, errorOf([&] { a = static_cast<const ebs_Object&>(a.mat); }));
  // The constructor from an object reports the assignment operator's text. The refused assignment
  // before it must leave a as it was, which the 1000 below confirms.
  EXPECT_EQ(refusal, errorOf([&] { ets_Float3DAlt fromObject(static_cast<const ebs_Object&>(a.mat)); }));
  EXPECT_EQ(1000.0f, a.vec.x);
  a = a;  // self-assignment keeps everything
  EXPECT_EQ(9.0f, a.mat.zz);
}

TEST_F(Float3DAlt, StreamForms) {
  ets_Float3DAlt alt;
  alt.setIdentity();
  EXPECT_EQ("ets_Float3DAlt mat = ets_Float3DMat ( ( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) )\nvec = ( 0, 0, 0 )\n",
            streamOf(alt));
  // Twelve four-byte floats make up 48 of the 60 bytes.
  EXPECT_EQ(60u, streamOf(alt, esm_IO_BINARY).size());
  // The values include fractions with no exact binary form, a negative zero and widely spread
  // exponents. The binary form must restore each bit; the text form is held to less, namely that
  // the value read back prints the same.
  ets_Float3DAlt odd(ets_Float3DVec(1.0f / 3, -7e-9f, 5e30f), ets_Float3DMat(0.1f, -2, 3e8f, 4, 0, -0.0f, 1, 2, 3));
  ets_Float3DAlt back;
  readFrom(back, streamOf(odd, esm_IO_BINARY), esm_IO_BINARY);
  expectSame(back, odd);
  readFrom(back, streamOf(odd));
  EXPECT_EQ(streamOf(odd), streamOf(back));

  // The matrix's tag is optional; the short form is a scaling about a centre.
  readFrom(back, "ets_Float3DAlt # comment\n mat = ((2,0,0),(0,2,0),(0,0,2)) vec = (1,1,1)");
  expectSame(back, ets_Float3DAlt(ets_Float3DVec(1, 1, 1), ets_Float3DMat(2, 0, 0, 0, 2, 0, 0, 0, 2)));
  // The translation is center - scale * center, so (1, 2, 3) with scale 2 gives (-1, -2, -3).
  readFrom(back, "ets_Float3DAlt center = ( 1, 2, 3 ) scale = 2");
  expectSame(back, ets_Float3DAlt(ets_Float3DVec(-1, -2, -3), ets_Float3DMat(2, 0, 0, 0, 2, 0, 0, 0, 2)));

  // A broken short form changes nothing; a text without "mat" or "center"
  // fails on "mat =".
  EXPECT_NE("(no error)", errorOf([&] { readFrom(back, "ets_Float3DAlt center = ( 5, 5, 5 ) scales = 2"); }));
  EXPECT_EQ(-1.0f, back.vec.x);
  // The order of the parts is fixed: the reader stops at "vec" and never gets to the incomplete
  // matrix behind it.
  std::string missing = errorOf([&] { readFrom(back, "ets_Float3DAlt vec = ( 0, 0, 0 ) mat = ( ( 1 ) )"); });
  EXPECT_NE(std::string::npos, missing.find("expected 'mat ='")) << missing;
}

}  // namespace
