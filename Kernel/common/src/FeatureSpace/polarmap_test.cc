// The polar map both ways (the worked examples, zero and empty vectors, the
// round trip, one vector as input and output) and the translation map.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kernel/common/src/FeatureSpace/polarmap.h"
#include "Kernel/common/src/FeatureSpace/testing/fs_test_util.h"
#include "Kernel/common/src/FeatureSpace/transvecmap.h"

namespace {

using vfs_test::errorOf;
using vfs_test::expectNear;
using vfs_test::formOf;
using vfs_test::valuesOf;
using vfs_test::vecOf;

// Checks the polar map in both directions and a translation map against hand-worked vectors, then
// in the stored form of each. A default-built map turns coordinates into angles and a length, and
// one built with false turns them back, so chaining the two must return the starting vector. The
// conversions run through the one-argument map, which returns its result, and for some cases also
// through the two-argument form with one vector as input and output. Tolerances differ from case
// to case, because the expected values run from 1e-40 to 5e20. Refused operations are compared by
// their full error text.
class PolarMaps : public vfs_test::FeatureSpaceTest {};

// In float this constant lies slightly above pi, so its sine is about -8.74e-8 and not 0; the
// conversion back to coordinates below expects just that value.
const float kPi = 3.14159265f;


// Two cases traced: {3, -4} has squared length 25, so the first angle is asin(sqrt(9/25)) =
// 0.6435; the last component is negative, which moves the angle to pi - 0.6435 = 2.498, and the
// last slot is then overwritten by the length 5. In {1, 0, 0} the first component uses up the
// whole length: its angle is pi/2 and the running factor drops to 0 instead of dividing by 1 - 1,
// which leaves the next angle 0.
TEST_F(PolarMaps, ToPolarExamples) {
  const vfs_PolarMap polar;
  const struct {
    std::vector<float> in, out;
  } cases[] = {
      {{3, 4}, {0.6435011f, 5}},          {{3, -4}, {2.498091f, 5}},       {{-3, -4}, {-2.498091f, 5}},
      {{0, -1}, {kPi, 1}},                {{1, 2, 2}, {0.3398369f, 0.7853982f, 3}},
      {{0, 0, -1}, {0, kPi, 1}},          {{1, 0, 0}, {kPi / 2, 0, 1}},    {{-2}, {2}},
      {{0, 0}, {0, 0}},                   {{}, {}},
  };
  for (const auto& c : cases) {
    ets_FloatVec x;
    x.size(static_cast<int32>(c.in.size()));
    for (int32 i = 0; i < x.size(); ++i) x[i] = c.in[static_cast<size_t>(i)];
    expectNear(c.out, polar.map(x), 2e-6f);
    // Input and output are one object here, so map first copies the input and converts from the
    // copy; the result must match the call above.
    polar.map(x, x);
    expectNear(c.out, x, 2e-6f);
  }
  // A length that is not a number leaves the vector as it came.
  const ets_FloatVec withNan = vecOf({NAN, 1.0f});
  // The squared length is NaN, which is neither zero nor infinite, so the retry in double is
  // passed over and the vector is copied through unchanged.
  const ets_FloatVec same = polar.map(withNan);
  ASSERT_EQ(2, same.size());
  // NaN compares unequal even to itself, so this element needs isnan where the next one can use
  // equality.
  EXPECT_TRUE(std::isnan(same[0]));
  EXPECT_EQ(1.0f, same[1]);
}

// Finite vectors whose squared length float cannot hold: the angles of the
// direction and the length, not inf, NaN or the vector unchanged.
TEST_F(PolarMaps, SquaredLengthsBeyondFloat) {
  // Each way of leaving the float range occurs: 3e20 and 4e20 square and sum to 2.5e41, which is
  // infinite in float; the squares of 3e-25 and 1e-40 vanish to 0; and two components of 1e-20
  // give 2e-40, which float still holds, but whose inverse 5e39 it does not. All of them must take
  // the path with the squared length in double.
  const vfs_PolarMap polar;
  const struct {
    ets_FloatVec in;
    std::vector<float> out;
  } cases[] = {
      {vecOf({3e20f, 4e20f}), {0.6435011f, 5e20f}},
      {vecOf({3e-25f, -4e-25f}), {2.498091f, 5e-25f}},
      {vecOf({1e-40f, 0, 0}), {kPi / 2, 0, 1e-40f}},
      {vecOf({1e-20f, 1e-20f}), {kPi / 4, 1.4142135e-20f}},
  };
  for (const auto& c : cases) {
    const ets_FloatVec y = polar.map(c.in);
    // An assertion that ends the test, since the loop below indexes the expected values by the
    // size of the result.
    ASSERT_EQ(static_cast<int32>(c.out.size()), y.size());
    for (int32 i = 0; i < y.size(); ++i) {
      const float want = c.out[static_cast<size_t>(i)];
      // The tolerance scales with the expected value: a fixed one such as 1e-6 would accept 0 in
      // place of 5e-25. Where 0 is expected the tolerance is 0 as well, so that angle must come
      // out exactly 0.
      EXPECT_NEAR(want, y[i], std::fabs(want) * 1e-6f) << c.in[0] << " " << i;
    }
  }
}

TEST_F(PolarMaps, FromPolarAndBack) {
  const vfs_PolarMap polar;
  const vfs_PolarMap cartesian(false);
  // Worked through: 3 * sin(0.3398) = 1; the running product becomes cos(0.3398) = 0.943, so the
  // second value is 3 * 0.943 * sin(0.7854) = 2; the last is the remaining product 0.667 times 3,
  // again 2.
  expectNear({1, 2, 2}, cartesian.map(vecOf({0.3398369f, 0.7853982f, 3})), 1e-5f);
  expectNear({-8.742278e-8f, -1}, cartesian.map(vecOf({kPi, 1})), 1e-12f);
  // With a single element there are no angles and the value is returned as the length times 1,
  // sign included. The opposite direction would turn -7 into 7, so negative single values do not
  // survive a round trip.
  EXPECT_EQ(std::vector<float>({-7}), valuesOf(cartesian.map(vecOf({-7}))));
  EXPECT_EQ(0, cartesian.map(ets_FloatVec()).size());
  // Three of these end in a negative component, which only the angle before it records: {2, -0.5}
  // gets the angle 1.816, beyond pi/2, whose negative cosine times the length 2.062 gives -0.5
  // again. {-1, 0, 0, 0} spends its whole length on the first component.
  for (const ets_FloatVec& x : {vecOf({1, -2, 0, 3, -4}), vecOf({0, 0, 5, -1}), vecOf({-1, 0, 0, 0}),
                                vecOf({2, -0.5f})}) {
    ets_FloatVec back = cartesian.map(polar.map(x));
    for (int32 i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], back[i], 1e-5f) << i;
  }
}

TEST_F(PolarMaps, Translation) {
  vfs_TransVecMap shift(vecOf({1, 2, 3}));
  ets_FloatVec x = vecOf({1, 1, 1});
  EXPECT_EQ(std::vector<float>({2, 3, 4}), valuesOf(shift.map(x)));
  shift.map(x, x);
  EXPECT_EQ(std::vector<float>({2, 3, 4}), valuesOf(x));
  // An empty input counts as the origin: the result is the shift vector itself, not an empty
  // vector and not an error.
  EXPECT_EQ(std::vector<float>({1, 2, 3}), valuesOf(shift.map(ets_FloatVec())));
  ets_FloatVec out = vecOf({9});
  // The expected text names the addition of the three-element shift to a two-element vector as the
  // step that fails.
  EXPECT_EQ("ets_FloatVec& ets_FloatVec::operator+=( const ets_FloatVec& floatVecA ):\nfloatVecA.sizeE (3) != sizeE (2)",
            errorOf([&] { shift.map(vecOf({1, 1}), out); }));
  // The failed call must leave the caller's vector as it was, neither resized to the input nor
  // partly written.
  EXPECT_EQ(std::vector<float>({9}), valuesOf(out));
  EXPECT_EQ(std::vector<float>({5, 6}), valuesOf(vfs_TransVecMap().map(vecOf({5, 6}))));
}

TEST_F(PolarMaps, StoredForms) {
  EXPECT_EQ("vfs_PolarMap 1.00\nto polar = true\n", formOf(vfs_PolarMap()));
  vfs_PolarMap polar;
  // The target starts with the default flag true and the stored form says false, so the check
  // below passes only if read really took over the flag.
  polar.readFromString(formOf(vfs_PolarMap(false)).c_str());
  EXPECT_FALSE(polar.toPolar());
  vfs_TransVecMap shift;
  shift.readFromString(formOf(vfs_TransVecMap(vecOf({1, 2}))).c_str());
  EXPECT_EQ(std::vector<float>({1, 2}), valuesOf(shift.vec()));
  // A find result of 0 pins only the beginning of the form; what follows the key is the vector's
  // own form and is left open here.
  EXPECT_EQ(0u, formOf(shift).find("vfs_TransVecMap 1.00\nvec = "));
  // The cast picks the base class's assignment, which dispatches to the polar map at run time.
  // Another kind of vector map must be refused there, although both sides share the base.
  EXPECT_EQ(
      "ebs_Object& vfs_PolarMap::operator=( const ebs_Object& objectA ) : cannot convert class 'vfs_TransVecMap&' "
      "into 'vfs_PolarMap&'",
      errorOf([&] { static_cast<ets_VectorMap&>(polar) = shift; }));
}

}  // namespace
