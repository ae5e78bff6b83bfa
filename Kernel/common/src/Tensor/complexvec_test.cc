// The complex vector: arithmetic (no conjugation in the dot product), norms,
// the size refusals, conversions and the array's stream and assignment rules
// under its own tag.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Kernel/common/src/Tensor/complexvec.h"
#include "Kernel/common/src/Tensor/test_util.h"

namespace {

using ets_test::errorOf;
using ets_test::readFrom;
using ets_test::streamOf;
using ets_test::vec;

// Sized first and then filled by index, so an empty list gives an empty vector.
ets_ComplexVec complexVec(std::vector<ebs_Complex> valuesA) {
  ets_ComplexVec v(static_cast<int32>(valuesA.size()));
  for (size_t i = 0; i < valuesA.size(); ++i) v[static_cast<int32>(i)] = valuesA[i];
  return v;
}

// Comparing this text checks the class tag, the size and the elements together.
std::string text(const ets_ComplexVec& vA) { return streamOf(vA); }

class ComplexVec : public ets_test::TensorTest {};

// The operands are small halves and integers that float holds exactly, so the results can be
// compared as exact text.
TEST_F(ComplexVec, Arithmetic) {
  ets_ComplexVec a = complexVec({{1, 2}, {3, -4}});
  ets_ComplexVec b = complexVec({{0.5f, 0}, {-1, 1}});
  EXPECT_EQ("ets_ComplexVec size = 2 ( ( 1.5 + i2 ), ( 2 + i-3 ) )", text(a + b));
  EXPECT_EQ("ets_ComplexVec size = 2 ( ( 0.5 + i2 ), ( 4 + i-5 ) )", text(a - b));
  EXPECT_EQ("ets_ComplexVec size = 2 ( ( -1 + i-2 ), ( -3 + i4 ) )", text(-a));
  EXPECT_EQ("ets_ComplexVec size = 2 ( ( 2 + i4 ), ( 6 + i-8 ) )", text(a * 2.0f));
  // (1 + 2i) * i = -2 + i and (3 - 4i) * i = 4 + 3i.
  EXPECT_EQ("ets_ComplexVec size = 2 ( ( -2 + i1 ), ( 4 + i3 ) )", text(a * ebs_Complex(0, 1)));
  EXPECT_EQ(text(a * ebs_Complex(0, 1)), text(ebs_Complex(0, 1) * a));
  // The factor one of the vector's own elements: multiplying that element
  // first changed the factor for the elements after it.
  ets_ComplexVec own = complexVec({{1, 2}, {3, -4}});
  // With the factor held at 1 + 2i the second element is (3 - 4i)(1 + 2i) = 11 + 2i; with the
  // already squared -3 + 4i it would be 7 + 24i.
  own *= own[0];
  EXPECT_EQ("ets_ComplexVec size = 2 ( ( -3 + i4 ), ( 11 + i2 ) )", text(own));
  // 3 - 8 = -5 and 4 + 6 = 10; conjugating the left operand would give 11 - 2i instead.
  ebs_Complex dot = complexVec({{1, 2}}) * complexVec({{3, 4}});
  EXPECT_EQ(-5.0f, dot.re);
  EXPECT_EQ(10.0f, dot.im);
  // Two empty vectors pass the size check (0 equals 0), and the sum stays at its starting zero.
  dot = ets_ComplexVec() * ets_ComplexVec();
  EXPECT_EQ(0.0f, dot.re);
  EXPECT_EQ(0.0f, dot.im);
  EXPECT_EQ(26.0, complexVec({{3, 4}, {1, 0}}).sqrNorm());
  EXPECT_EQ(0.0, ets_ComplexVec().sqrNorm());

  ets_ComplexVec unit = complexVec({{3, 4}});
  unit.normalize();
  EXPECT_NEAR(0.6f, unit[0].re, 1e-7f);
  EXPECT_NEAR(0.8f, unit[0].im, 1e-7f);
  // Neither has a nonzero part, so normalize skips the rescaling and returns at norm 0, before it
  // would form 1 / 0.
  for (ets_ComplexVec same : {complexVec({{0, 0}, {0, 0}}), ets_ComplexVec()}) {
    std::string before = text(same);
    same.normalize();
    EXPECT_EQ(before, text(same));
  }
}

// Finite parts whose float squares leave the float range: the norm is
// taken on them all the same, and normalising gives unit length.
TEST_F(ComplexVec, NormsOfPartsBeyondTheSquaresRange) {
  // 3 and 4 times 1e30 or 8e37 square to infinity in float, while the two small scales square to
  // 0. 4 * 8e37 = 3.2e38 is still a finite float, close under the limit of about 3.4e38.
  const struct {
    float scale;
  } rows[] = {{1e30f}, {8e37f}, {1e-30f}, {std::ldexp(1.0f, -140)}};  // the last subnormal
  for (const auto& row : rows) {
    SCOPED_TRACE(row.scale);
    ets_ComplexVec v = complexVec({{3 * row.scale, 4 * row.scale}, {0, 0}});
    double s = static_cast<double>(row.scale);
    // The tolerance is relative, as the expected values run from about 1e-83 to 1e77.
    EXPECT_NEAR(25 * s * s, v.sqrNorm(), 25 * s * s * 1e-5);
    // Divided by the largest part, the first element becomes (0.75, 1) with norm 1.25, which leads
    // to (0.6, 0.8) at any scale.
    v.normalize();
    EXPECT_NEAR(0.6f, v[0].re, 1e-5f);
    EXPECT_NEAR(0.8f, v[0].im, 1e-5f);
    EXPECT_EQ(0.0f, v[1].re);
  }
}

// Finite parts whose float products overflow while the complex product lies
// inside the float range, as factor and in the dot product; a product
// beyond the range stays infinite.
TEST_F(ComplexVec, ProductsWhoseFloatStepsOverflow) {
  // In the first row 1.943e19 squared is about 3.78e38, beyond float, but less 0.65e38 it is
  // 3.128e38, which fits. In the second the real part is 8e38 and stays infinite, while the
  // imaginary part is infinity minus infinity (NaN) in float and 0 once taken in double.
  const struct {
    ebs_Complex a, b;
    float re, im;
  } rows[] = {
      {{1.9431517e19f, 8.0487984e18f}, {1.9431517e19f, 8.0487984e18f}, 3.128007e38f, 3.128007e38f},
      {{2e19f, 2e19f}, {2e19f, -2e19f}, INFINITY, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.re);
    ets_ComplexVec scaled = complexVec({row.a});
    scaled *= row.b;
    ebs_Complex dot = complexVec({row.a}) * complexVec({row.b});
    for (const ebs_Complex& p : {scaled[0], dot}) {
      for (auto [want, got] : {std::pair<float, float>{row.re, p.re}, {row.im, p.im}}) {
        // The difference of two equal infinities is NaN, so these are compared for equality, which
        // also checks the sign.
        if (std::isinf(want)) {
          EXPECT_EQ(want, got);
        } else {
          // 1e33 is about 3e-6 of the expected 3.128e38, some fifty float steps at that size.
          EXPECT_NEAR(want, got, 1e33f);
        }
      }
    }
  }
}

TEST_F(ComplexVec, SizeMismatchesAreRefusedUnchanged) {
  ets_ComplexVec a = complexVec({{1, 2}, {3, -4}});
  ets_ComplexVec shorter = complexVec({{1, 1}});
  const std::string before = text(a);
  struct Case {
    const char* sig;
    std::function<void()> run;
  } cases[] = {
      {"ets_ComplexVec& ets_ComplexVec::operator+=( const ets_ComplexVec& vecA )", [&] { a += shorter; }},
      {"ets_ComplexVec& ets_ComplexVec::operator-=( const ets_ComplexVec& vecA )", [&] { a -= shorter; }},
      {"ets_ComplexVec ets_ComplexVec::operator+( const ets_ComplexVec& vecA ) const", [&] { (void)(a + shorter); }},
      {"ets_ComplexVec ets_ComplexVec::operator-( const ets_ComplexVec& vecA ) const", [&] { (void)(a - shorter); }},
      {"ebs_Complex ets_ComplexVec::operator*( const ets_ComplexVec& vecA ) const", [&] { (void)(a * shorter); }},
  };
  // The signature in the message shows which operator refused: + and - check sizes themselves,
  // otherwise the text would name += or -=.
  for (const Case& c : cases) {
    EXPECT_EQ(std::string("ert_Error ") + c.sig + ":\nsizes differ (2, 1)", errorOf(c.run));
  }
  // Holds because += and -= compare sizes before their loops touch an element.
  EXPECT_EQ(before, text(a));
  EXPECT_NE(std::string::npos, errorOf([] { ets_ComplexVec negative(-3); }).find("negative size -3"));
}

TEST_F(ComplexVec, ConversionsStreamsAndAssignment) {
  EXPECT_EQ("ets_ComplexVec size = 2 ( ( 1 + i0 ), ( 2.5 + i0 ) )", text(ets_ComplexVec(vec({1, 2.5f}))));
  EXPECT_EQ("ets_ComplexVec size = 0 (  )", text(ets_ComplexVec(vec({}))));
  ebs_AbsPhaseArr polar(2);
  polar[0] = ebs_AbsPhase(2, ebs_Phase());
  polar[1] = ebs_AbsPhase(1, ebs_Phase(0x4000));  // a quarter turn
  ets_ComplexVec fromPolar(polar);
  ASSERT_EQ(2, fromPolar.size());
  EXPECT_NEAR(2, fromPolar[0].re, 1e-4f);  // table sine and cosine
  EXPECT_NEAR(0, fromPolar[0].im, 1e-4f);
  EXPECT_NEAR(0, fromPolar[1].re, 1e-4f);
  EXPECT_NEAR(1, fromPolar[1].im, 1e-4f);

  ets_ComplexVec a = complexVec({{1, 2}, {3, -4}});
  ets_ComplexVec back;
  readFrom(back, "ets_ComplexVec size = 2 ( ( 1 + i2 ), ( 3 + i-4 ) )");
  EXPECT_EQ(text(a), text(back));
  // back goes from two elements to one here, and 1/3, which has no finite decimal form, must
  // return bit for bit.
  readFrom(back, streamOf(complexVec({{1.0f / 3, -7e-30f}}), esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_EQ(1.0f / 3, back[0].re);
  EXPECT_EQ(6u + 4 + 8, streamOf(back, esm_IO_BINARY).size());  // tag, count, one pair

  // The casts select the assignment from an object; without them overload resolution would take
  // the vector's own operator=.
  static_cast<ebs_Object&>(back) = static_cast<const ebs_Object&>(a);
  EXPECT_EQ(text(a), text(back));
  // True although size and values differ.
  EXPECT_TRUE(back == static_cast<const ebs_Object&>(complexVec({{9, 9}})));  // class numbers only
  EXPECT_EQ("ert_Error ebs_Object& ebs_ComplexArr::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'ets_FloatVec&' into 'ebs_ComplexArr&'",
            errorOf([&] { static_cast<ebs_Object&>(back) = static_cast<const ebs_Object&>(vec({1})); }));
  // The refused assignment left the target as it was.
  EXPECT_EQ(text(a), text(back));
}

}  // namespace
