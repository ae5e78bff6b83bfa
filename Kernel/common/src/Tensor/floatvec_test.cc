// The float vector's arithmetic with its empty-operand and size rules, its
// conversions (including the classes it must refuse), sub-vectors and stored
// form, and the vector-map base every dense and sparse map builds on.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Kernel/common/src/Basic/doublearr.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/mat2d.h"
#include "Kernel/common/src/Tensor/test_util.h"
#include "Kernel/common/src/Tensor/vectormap.h"

namespace {

using ets_test::Doubler;
using ets_test::errorOf;
using ets_test::readFrom;
using ets_test::streamOf;
using ets_test::values;
using ets_test::vec;


class FloatVec : public ets_test::TensorTest {};

// Each row is checked through the binary operators, and the sum also through the in-place form.
// The empty-left row is the one where the target has to grow: {} minus {3, 4} must give the
// negated operand, not a copy of it.
TEST_F(FloatVec, SumsAndDifferencesTreatEmptyAsZero) {
  struct Case {
    const char* name;
    std::vector<float> a, b, sum, difference;
  } cases[] = {
      {"equal sizes", {1, 2}, {3, 4}, {4, 6}, {-2, -2}},
      {"empty left", {}, {3, 4}, {3, 4}, {-3, -4}},
      {"empty right", {1, 2}, {}, {1, 2}, {1, 2}},
      {"single", {5}, {2}, {7}, {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.sum, values(vec(c.a) + vec(c.b)));
    EXPECT_EQ(c.difference, values(vec(c.a) - vec(c.b)));
    ets_FloatVec inPlace = vec(c.a);
    inPlace += vec(c.b);
    EXPECT_EQ(c.sum, values(inPlace));
  }
  ets_FloatVec a = vec({1, 2});
  EXPECT_EQ("ert_Error ets_FloatVec& ets_FloatVec::operator+=( const ets_FloatVec& floatVecA ):\nfloatVecA.sizeE (3) != sizeE (2)",
            errorOf([&] { a += vec({1, 2, 3}); }));
  EXPECT_EQ("ert_Error ets_FloatVec& ets_FloatVec::operator-=( const ets_FloatVec& floatVecA ):\nfloatVecA.sizeE (3) != sizeE (2)",
            errorOf([&] { a -= vec({1, 2, 3}); }));
  // Both refused operations must have compared the sizes before touching an element, so the vector
  // still holds its first values.
  EXPECT_EQ((std::vector<float>{1, 2}), values(a));
  ets_FloatVec negated = -vec({0, 1});
  // 0 and -0 compare equal, so only the sign bit tells them apart. Negating by subtracting from
  // zero would give +0 here.
  EXPECT_TRUE(std::signbit(negated[0]));
  EXPECT_EQ(-1.0f, negated[1]);
  EXPECT_EQ((std::vector<float>{2, -4}), values(2.0f * vec({1, -2})));
  EXPECT_EQ((std::vector<float>{2, -4}), values(vec({1, -2}) * 2.0f));
}

TEST_F(FloatVec, NormalisationAndSubVectors) {
  ets_FloatVec v = vec({3, 4});
  v.normalize();
  EXPECT_FLOAT_EQ(0.6f, v[0]);
  EXPECT_FLOAT_EQ(0.8f, v[1]);
  // Dividing by a zero length would give NaN elements, so the zero vector and the empty vector
  // have to come back as they were, in place and by value.
  for (std::vector<float> unchanged : {std::vector<float>{0, 0}, std::vector<float>{}}) {
    ets_FloatVec u = vec(unchanged);
    u.normalize();
    EXPECT_EQ(unchanged, values(u));
    EXPECT_EQ(unchanged, values(vec(unchanged).normalized()));
  }
  // Squares that overflow or underflow float (or fall below its normal
  // range) still give the unit vector: unscaled, (3, 4) times 1e20 came out
  // (0, 0) and times 1e-25 unchanged.
  for (float scale : {1e20f, 1e37f, 1e-21f, 1e-25f, 1e-44f}) {
    SCOPED_TRACE(scale);
    ets_FloatVec u = vec({3 * scale, -4 * scale});
    u.normalize();
    EXPECT_NEAR(0.6f, u[0], 1e-6f);
    EXPECT_NEAR(-0.8f, u[1], 1e-6f);
  }
  struct Case {
    int32 count, start;
    std::vector<float> expected;
  } cases[] = {{2, 1, {2, 3}}, {10, 3, {4, 5}}, {2, -4, {1, 2}}, {2, 9, {}}, {-1, 0, {}}};
  // The rows clip in both directions. Count 10 from 3 finds two elements left; start -4 is raised
  // to 0 and the count of 2 still applies in full, giving {1, 2}; a start of 9 or a count of -1
  // gives an empty vector.
  const ets_FloatVec source = vec({1, 2, 3, 4, 5});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " from " << c.start);
    EXPECT_EQ(c.expected, values(ets_FloatVec(source, c.count, c.start)));
  }
  EXPECT_EQ((std::vector<float>{1, 2, 3}), values(ets_FloatVec(ets_Float3DVec(1, 2, 3))));
}

TEST_F(FloatVec, ConversionsAndRefusals) {
  ebs_DoubleArr doubles;
  doubles.size(2);
  doubles[0] = 0.1;
  doubles[1] = 2;
  // A plain double array is no double vector: refused like any other class.
  ets_FloatVec v = vec({7});
  // The cast to ebs_Object selects the class-checked assignment, which is the overload that can
  // refuse at run time.
  EXPECT_EQ("ert_Error ets_FloatVec& ets_FloatVec::operator=( const ebs_Object& objectA ): cannot convert class "
            "'ebs_DoubleArr&' into 'ets_FloatVec&'",
            errorOf([&] { v = static_cast<const ebs_Object&>(doubles); }));
  ets_Float2DMat other;
  EXPECT_EQ("ert_Error ets_FloatVec& ets_FloatVec::operator=( const ebs_Object& objectA ): cannot convert class "
            "'ets_Float2DMat&' into 'ets_FloatVec&'",
            errorOf([&] { v = static_cast<const ebs_Object&>(other); }));
  // Neither refusal may have resized or overwritten the target.
  EXPECT_EQ((std::vector<float>{7}), values(v));

  ebs_ComplexArr complex;
  complex.size(1);
  complex[0] = ebs_Complex(3, 4);
  // A complex element becomes its magnitude: the root of 9 + 16 is 5.
  EXPECT_EQ((std::vector<float>{5}), values(ets_FloatVec(complex)));
  ebs_AbsPhaseArr polar;
  polar.size(2);
  polar[0] = ebs_AbsPhase(2.5f, ebs_Phase(static_cast<uint16>(0x4000)));
  // The amplitude is taken as stored and the phase is dropped, so a negative amplitude stays
  // negative.
  polar[1] = ebs_AbsPhase(-1, ebs_Phase(static_cast<uint16>(7)));
  EXPECT_EQ((std::vector<float>{2.5f, -1}), values(ets_FloatVec(polar)));

  ets_FloatVec source = vec({1, 2.5f, -3});
  ets_FloatVec copy(static_cast<const ebs_Object&>(source));
  EXPECT_EQ(values(source), values(copy));
}

TEST_F(FloatVec, StoredForms) {
  EXPECT_EQ("ets_FloatVec size = 3 ( 1, 2.5, -3 )", streamOf(vec({1, 2.5f, -3})));
  EXPECT_EQ("ets_FloatVec size = 0 (  )", streamOf(ets_FloatVec()));
  ets_FloatVec back;
  readFrom(back, streamOf(vec({1, 2.5f, -3})));
  EXPECT_EQ((std::vector<float>{1, 2.5f, -3}), values(back));
  readFrom(back, streamOf(vec({1.0f / 3, -0.0f}), esm_IO_BINARY), esm_IO_BINARY);
  // The stored bytes are compared instead of the values, because -0 read back as 0 would pass a
  // comparison of floats.
  EXPECT_EQ(streamOf(vec({1.0f / 3, -0.0f}), esm_IO_BINARY), streamOf(back, esm_IO_BINARY));
  // 10 bytes for the tag and the count, plus two floats of 4 bytes each.
  EXPECT_EQ(18u, streamOf(vec({1, 2}), esm_IO_BINARY).size());
}

TEST_F(FloatVec, VectorMapBase) {
  Doubler a, b;
  ets_FloatVec in = vec({1, -2}), out;
  a.map(in, out);
  // The form that returns its result must agree with the one that fills an output vector.
  EXPECT_EQ(values(out), values(a.map(in)));
  EXPECT_TRUE(a == static_cast<const ebs_Object&>(b));
  EXPECT_FALSE(a == static_cast<const ebs_Object&>(in));
  // Assigned through the object interface, a map accepts another map and refuses a vector, which
  // is an object but no map.
  EXPECT_EQ("ert_Error ebs_Object& ets_VectorMap::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'ets_FloatVec&' into 'ets_VectorMap&'",
            errorOf([&] { static_cast<ebs_Object&>(a) = static_cast<const ebs_Object&>(in); }));
  EXPECT_EQ("(no error)", errorOf([&] { static_cast<ebs_Object&>(a) = static_cast<const ebs_Object&>(b); }));
  // The base stores its class tag and nothing after it.
  EXPECT_EQ("ets_VectorMap ", streamOf(a));
}

}  // namespace
