// The element-wise vector maps: the expansions' order and sizes and their
// limits, the identity and unit-length maps (in place too), scaling,
// offsets, runs of elements and pair averages with their layouts, phases
// and refusals, and their stored forms. Random inputs against numpy are in
// maps_crosscheck_test.py.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Kernel/common/src/Operator/elementmaps.h"
#include "Kernel/common/src/Operator/fd2absvecmap.h"
#include "Kernel/common/src/Operator/pairavgvecmap.h"
#include "Kernel/common/src/Operator/powermaps.h"
#include "Kernel/common/src/Operator/testing/op_test_util.h"

namespace {

using vop_test::err;
using vop_test::errorOf;
using vop_test::expectVec;
using vop_test::formOf;
using vop_test::vecOf;

// The empty subclass gives these tests their own suite name; the SetUpTestSuite it inherits
// registers the image, graph and operator libraries once, before the first of them runs.
class VectorMaps : public vop_test::OperatorTest {};

TEST_F(VectorMaps, ExpansionsInTheirOrder) {
  const float a = 1.5f, b = -3.0f;
  // An empty input is accepted: the constant term 1 is still there, so the result has one element
  // and not none.
  expectVec(vecOf({1}), vop_SquVecMap().map(vecOf({})));
  expectVec(vecOf({1}), vop_CubVecMap().map(vecOf({})));
  expectVec(vecOf({1, a, a * a}), vop_SquVecMap().map(vecOf({a})));
  expectVec(vecOf({1, a, a * a, a * a * a}), vop_CubVecMap().map(vecOf({a})));
  expectVec(vecOf({1, a, a * a, a * b, b, b * b}), vop_SquVecMap().map(vecOf({a, b})));
  // Each product is followed at once by its own extensions with the same or a later input, so
  // a*a*b comes before a*b, and b only after everything that starts with a. With 1.5 and -3 every
  // product is exact in float, so equality holds whatever order the factors are multiplied in.
  expectVec(vecOf({1, a, a * a, a * a * a, a * a * b, a * b, a * b * b, b, b * b, b * b * b}),
            vop_CubVecMap().map(vecOf({a, b})));
  // Sizes for 0 to 4 inputs: (n+1)(n+2)/2 for the square map and (n+1)(n+2)(n+3)/6 for the cubic
  // one, so 4 inputs give 5*6/2 = 15 and 5*6*7/6 = 35.
  const int32 squ[] = {1, 3, 6, 10, 15};
  const int32 cub[] = {1, 4, 10, 20, 35};
  for (int32 n = 0; n < 5; ++n) {
    ets_FloatVec in;
    in.size(n);
    in.fill(2);
    EXPECT_EQ(squ[n], vop_SquVecMap().map(in).size());
    EXPECT_EQ(cub[n], vop_CubVecMap().map(in).size());
  }
  // The cubic map keeps its working buffer and leaves the flag clear.
  ets_FloatVec out;
  // The flag is set beforehand so that finding it clear shows that the map cleared it. Two inputs
  // give only 10 results, so at least 27 allocated elements means the buffer was not cut down to
  // the result.
  out.fitMemory = true;
  vop_CubVecMap().map(vecOf({a, b}), out);
  EXPECT_GE(out.allocatedSize, 27);
  EXPECT_FALSE(out.fitMemory);
  // One vector as input and output.
  ets_FloatVec same = vecOf({a, b});
  vop_CubVecMap().map(same, same);
  // The expected values come from a fresh input vector, since the call above has overwritten the
  // one in same.
  expectVec(vop_CubVecMap().map(vecOf({a, b})), same);
  same = vecOf({a, b});
  vop_SquVecMap().map(same, same);
  expectVec(vecOf({1, a, a * a, a * b, b, b * b}), same);
}

TEST_F(VectorMaps, ExpansionsRefuseInputsBeyondTheirCounts) {
  ets_FloatVec big;
  big.size(vop_CubVecMap::kMaxInput + 1);
  big.fill(0);
  // The 7 is a marker: after both refusals out must still hold just this one element, which shows
  // that the size is checked before the output is touched.
  ets_FloatVec out = vecOf({7});
  EXPECT_EQ("ert_RangeError const ets_VectorMap& vop_CubVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& "
            "outVecA ) const:\ninput size 1023 exceeds the largest the expansion can count (1022)",
            errorOf([&] { vop_CubVecMap().map(big, out); }));
  big.size(vop_SquVecMap::kMaxInput + 1);
  EXPECT_NE("(no error)", errorOf([&] { vop_SquVecMap().map(big, out); }));
  expectVec(vecOf({7}), out);
}

TEST_F(VectorMaps, IdentityAndUnitLength) {
  expectVec(vecOf({3, -4}), vop_IdentityVecMap().map(vecOf({3, -4})));
  expectVec(vecOf({0.6f, 0.8f}), vop_L2NormVecMap().map(vecOf({3, 4})));
  // A zero vector has no direction; it must come back as zeros, not as the NaN of 0/0.
  expectVec(vecOf({0, 0}), vop_L2NormVecMap().map(vecOf({0, 0})));
  EXPECT_EQ(0, vop_L2NormVecMap().map(vecOf({})).size());
  // A NaN element must not spread to the others: the 1 comes back as 1. The second element is not
  // compared, because NaN is unequal even to itself.
  ets_FloatVec withNan = vop_L2NormVecMap().map(vecOf({1, std::numeric_limits<float>::quiet_NaN()}));
  EXPECT_EQ(1.0f, withNan[0]);
  ets_FloatVec same = vecOf({0, 5});
  vop_L2NormVecMap().map(same, same);
  expectVec(vecOf({0, 1}), same);
  vop_IdentityVecMap().map(same, same);
  expectVec(vecOf({0, 1}), same);
  EXPECT_EQ("vop_IdentityVecMap ", formOf(vop_IdentityVecMap()));
  EXPECT_EQ("vop_L2NormVecMap 1.00\n", formOf(vop_L2NormVecMap()));
}

// Finite values whose squares or sums overflow a float: unit-length results
// keep the input's direction and means lie between their values, never
// zeros, infinities or NaN.
TEST_F(VectorMaps, ResultsSurviveSumsBeyondFloat) {
  ets_FloatVec image = vop_test::grayValues(1024, 3);
  const ets_FloatVec small = vop_Fd2AbsVecMap().map(image);
  ets_FloatVec stripes;
  stripes.size(1024);
  // Zeros and ones stay finite when scaled by 3e38, while gray values up to 255 would already be
  // infinite.
  for (int32 i = 0; i < stripes.size(); ++i) stripes[i] = i % 3 == 0 ? 0.0f : 1.0f;
  const ets_FloatVec stripesBand = vop_Fd2AbsVecMap().map(stripes);
  struct Row {
    const char* what;
    // The maps in the table are temporaries. Braced initialization of an aggregate keeps them
    // alive as long as rows; giving Row a constructor would leave these references dangling.
    const ets_VectorMap& map;
    float scale;  // of the input
    ets_FloatVec in;
    ets_FloatVec expected;
  } rows[] = {
      {"square above float", vop_L2NormVecMap(), 1, vecOf({2e19f, 5}), vecOf({1, 2.5e-19f})},
      {"largest float", vop_L2NormVecMap(), 1, vecOf({0, -3.4e38f}), vecOf({0, -1})},
      {"band squares above float", vop_Fd2AbsVecMap(), 1e30f / 255, image, small},
      {"band pixel sum above float", vop_Fd2AbsVecMap(), 1e36f / 255, image, small},
      {"band amplitudes above float", vop_Fd2AbsVecMap(), 3e38f, stripes, stripesBand},
      {"pair sum above float", vop_PairAvgVecMap(), 1, vecOf({3e38f, -1, 3.2e38f, 1}), vecOf({3.1e38f, 0})},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.what);
    // For the band rows, expected is the result for the unscaled input, so the test asks that the
    // scale has no effect on the output.
    row.in *= row.scale;
    ets_FloatVec out = row.map.map(row.in);
    ASSERT_EQ(row.expected.size(), out.size());
    // Scaling rounds each input, hence the tolerance. For the pair average of 3.1e38 it amounts to
    // exact equality, as neighbouring floats there lie about 2e31 apart.
    for (int32 i = 0; i < out.size(); ++i) EXPECT_NEAR(row.expected[i], out[i], 2e-6) << i;
  }
}

TEST_F(VectorMaps, ScaleAndOffset) {
  expectVec(vecOf({1, 2}), vop_ScaleVecMap().map(vecOf({1, 2})));
  expectVec(vecOf({0, 0}), vop_ScaleVecMap(0).map(vecOf({1, 2})));
  EXPECT_EQ(0, vop_ScaleVecMap(3).map(vecOf({})).size());
  ets_FloatVec same = vecOf({1, 2});
  vop_ScaleVecMap(-2).map(same, same);
  expectVec(vecOf({-2, -4}), same);

  vop_AddVecMap add(vecOf({1, 2, 3}));
  expectVec(vecOf({2, 3, 4}), add.map(vecOf({1, 1, 1})));
  // An empty input counts as zeros and yields the offsets themselves; in the next check an empty
  // offset vector leaves the input as it is.
  expectVec(vecOf({1, 2, 3}), add.map(vecOf({})));
  expectVec(vecOf({5}), vop_AddVecMap().map(vecOf({5})));
  // The message names the vector's += and not the map, so the wording depends on ets_FloatVec: 3
  // is the stored offsets' size, 4 the input's.
  EXPECT_EQ(err("ets_FloatVec& ets_FloatVec::operator+=( const ets_FloatVec& floatVecA ):\nfloatVecA.sizeE (3) != "
                "sizeE (4)"),
            errorOf([&] { add.map(vecOf({1, 1, 1, 1})); }));
  same = vecOf({1, 1, 1});
  add.map(same, same);
  expectVec(vecOf({2, 3, 4}), same);
  EXPECT_EQ("vop_AddVecMap 1.00\nvec = ets_FloatVec size = 3 ( 1, 2, 3 )\n", formOf(add));
  EXPECT_EQ("vop_ScaleVecMap 1.00\nfactor = 1\n", formOf(vop_ScaleVecMap()));
  vop_ScaleVecMap scale;
  // The key must be written as in the stored form, "factor = "; without the blank before "=" the
  // text is refused.
  EXPECT_NE("(no error)", errorOf([&] { scale.readFromString("vop_ScaleVecMap 1.00\nfactor= 2\n"); }));
}

TEST_F(VectorMaps, RunsOfElements) {
  const ets_FloatVec in = vecOf({10, 11, 12, 13});
  struct Case {
    int32 offs, size;
    ets_FloatVec expected;
  };
  // A size of -1 runs to the end of the input, and an offset equal to the input's size is still
  // valid and gives an empty run.
  const Case cases[] = {{0, -1, in}, {1, -1, vecOf({11, 12, 13})}, {4, -1, vecOf({})}, {0, 0, vecOf({})},
                        {4, 0, vecOf({})}, {1, 2, vecOf({11, 12})}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offs << " " << c.size);
    expectVec(c.expected, vop_SubVecMap(c.offs, c.size).map(in));
  }
  ets_FloatVec out = vecOf({7});
  EXPECT_EQ(err("const ets_VectorMap& vop_SubVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) "
                "const:\noffs(2) + size(3) > inVecA.size()(4)"),
            errorOf([&] { vop_SubVecMap(2, 3).map(in, out); }));
  // Runs outside the input that the sum alone would let through.
  for (const vop_SubVecMap& bad : {vop_SubVecMap(-1, 2), vop_SubVecMap(0, -2), vop_SubVecMap(5, -1),
                                   vop_SubVecMap(2147483647, 1)}) {
    // Against 4 elements, -1+2, 0-2 and 5-1 all pass a test of the sum, and 2147483647+1 does not
    // fit in int32, so offset and size need checks of their own.
    EXPECT_NE("(no error)", errorOf([&] { bad.map(in, out); }));
  }
  expectVec(vecOf({7}), out);
  ets_FloatVec same = in;
  vop_SubVecMap(1, 2).map(same, same);
  expectVec(vecOf({11, 12}), same);
  EXPECT_EQ("vop_SubVecMap 1.00\noffs = 0\nsize = -1\n", formOf(vop_SubVecMap()));
}

TEST_F(VectorMaps, PairAverageLayouts) {
  struct Case {
    int32 n, offs;
    std::vector<std::pair<int, int>> pairs;
  };
  // An offset of -1 means half the size, rounded down: 7 values pair at distance 3 and the last is
  // left out. Otherwise pairs form within blocks of twice the offset, so 8 values at offset 2 give
  // blocks 0-3 and 4-7. Values without a partner are dropped, like index 5 of 7 at offset 2.
  const Case cases[] = {
      {6, -1, {{0, 3}, {1, 4}, {2, 5}}}, {7, -1, {{0, 3}, {1, 4}, {2, 5}}}, {6, 3, {{0, 3}, {1, 4}, {2, 5}}},
      {6, 1, {{0, 1}, {2, 3}, {4, 5}}},  {8, 2, {{0, 2}, {1, 3}, {4, 6}, {5, 7}}}, {7, 2, {{0, 2}, {1, 3}, {4, 6}}},
      {6, 4, {{0, 4}, {1, 5}}},          {6, 6, {}},                              {0, -1, {}},
      {1, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " " << c.offs);
    ets_FloatVec in;
    in.size(c.n);
    // Squares tell pairs apart that plain indices would not: 0 with 3 averages 4.5 and 1 with 2
    // averages 2.5, where the indices give 1.5 for both.
    for (int32 i = 0; i < c.n; ++i) in[i] = static_cast<float>(i * i);
    ets_FloatVec out = vop_PairAvgVecMap(c.offs, false).map(in);
    ASSERT_EQ(static_cast<int32>(c.pairs.size()), out.size());
    for (size_t k = 0; k < c.pairs.size(); ++k) {
      EXPECT_EQ((in[c.pairs[k].second] + in[c.pairs[k].first]) * 0.5f, out[static_cast<int32>(k)]);
    }
  }
  ets_FloatVec out = vecOf({7});
  // Offset 0 is refused even for an empty input, which offset -1 accepts.
  EXPECT_EQ(err("const ets_VectorMap& vop_PairAvgVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) "
                "const:\noffsE == 0"),
            errorOf([&] { vop_PairAvgVecMap(0, false).map(vecOf({}), out); }));
  // Outside the map's domain: blocks of 3 in 10 values, offsets beyond the
  // input or below -1.
  ets_FloatVec ten;
  ten.size(10);
  ten.fill(1);
  for (int32 offs : {3, 11, -2}) EXPECT_NE("(no error)", errorOf([&] { vop_PairAvgVecMap(offs, false).map(ten, out); }));
  expectVec(vecOf({7}), out);
  ets_FloatVec same = vecOf({1, 2, 3, 4});
  vop_PairAvgVecMap().map(same, same);
  expectVec(vecOf({2, 3}), same);
}

TEST_F(VectorMaps, PairAverageOfPhases) {
  struct Case {
    float a, b, expected;
  };
  // Phases are averaged along the shorter way round the circle. For 2.5 and -2, the second counts
  // as -2 + 2 pi = 4.2832, the mean is 3.3916, and taking off 2 pi gives -2.8916. A mean at half a
  // turn comes out as -pi in either order of the inputs.
  const Case cases[] = {{1.0f, 2.0f, 1.5f},          {3.0f, -3.0f, -3.1415927f}, {-3.0f, 3.0f, -3.1415927f},
                        {2.5f, -2.0f, -2.8915927f},  {-2.5f, 2.0f, 2.8915927f},  {0.0f, 3.1415927f, -1.5707964f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
    EXPECT_EQ(c.expected, vop_PairAvgVecMap(-1, true).map(vecOf({c.a, c.b}))[0]);
  }
  // Without phase averaging, the same 3 and -3 give their plain mean, 0.
  EXPECT_EQ(0.0f, vop_PairAvgVecMap().map(vecOf({3, -3}))[0]);
  EXPECT_EQ("vop_PairAvgVecMap 1.01\noffs = -1\nphs avg = false\n", formOf(vop_PairAvgVecMap()));
  // The 1.00 form has no "phs avg" line; reading must accept that and leave the flag false.
  vop_PairAvgVecMap old;
  old.readFromString("vop_PairAvgVecMap 1.00\noffs = 4\n");
  EXPECT_EQ(4, old.offs());
  EXPECT_FALSE(old.phsAvg());
}

}  // namespace
