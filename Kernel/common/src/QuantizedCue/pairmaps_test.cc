// The normalising and pair-averaging maps: the worked cases, blocks, phase
// averaging across the half turn, refused offsets, stored forms and the
// class check of assignment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kernel/common/src/QuantizedCue/pairmaps.h"
#include "Kernel/common/src/QuantizedCue/testing/vqc_test_util.h"

namespace {

using vqc_test::errorOf;
using vqc_test::formOf;
using vqc_test::valuesOf;
using vqc_test::vecOf;

class QuantizedCuePairMaps : public vqc_test::QuantizedCueTest {};

TEST_F(QuantizedCuePairMaps, Normalising) {
  const vqc_L2NormVecMap map;
  EXPECT_EQ((std::vector<float>{0.6f, 0.8f}), valuesOf(map.map(vecOf({3, 4}))));
  EXPECT_EQ((std::vector<float>{-1}), valuesOf(map.map(vecOf({-2}))));
  EXPECT_EQ((std::vector<float>{0, 0, 0}), valuesOf(map.map(vecOf({0, 0, 0}))));
  // The squares sum to about 2e-46; so short a vector comes back unchanged instead of being
  // stretched to length 1.
  EXPECT_EQ((std::vector<float>{1e-23f, 1e-23f}), valuesOf(map.map(vecOf({1e-23f, 1e-23f}))));
  EXPECT_EQ(0, map.map(vecOf({})).size());
  ets_FloatVec same = vecOf({3, 4});
  map.map(same, same);
  EXPECT_EQ((std::vector<float>{0.6f, 0.8f}), valuesOf(same));
}

TEST_F(QuantizedCuePairMaps, PairAveraging) {
  // With offs -1, {1, 2, 3, 5} is paired at distance 2: (1 + 3) / 2 = 2 and (2 + 5) / 2 = 3.5. Of
  // five elements half is 2, so the last one is dropped; of one element half is 0, which gives an
  // empty result. Offset 2 on eight elements makes two blocks, with pairs 0-2, 1-3, 4-6 and 5-7.
  // Offset 7 on ten gives just the three pairs that fit: 0-7, 1-8 and 2-9.
  const struct {
    int32 offs;
    // As angles, 3 and -3 lie close together across the half turn, so their mean is -pi and not 0.
    // For 3 and -2.5 the plain mean 0.25 is moved by pi to -2.8915927. 1 and 2 are less than pi
    // apart and keep the plain mean 1.5.
    bool phase;
    ets_FloatVec in;
    std::vector<float> out;
  } cases[] = {
      {-1, false, vecOf({1, 2, 3, 5}), {2, 3.5f}},
      {-1, false, vecOf({1, 2, 3, 4, 5}), {2, 3}},
      {-1, false, vecOf({1}), {}},
      {1, false, vecOf({1, 3, 5, 7}), {2, 6}},
      {2, false, vecOf({0, 1, 2, 3, 4, 5, 6, 7}), {1, 2, 5, 6}},
      {7, false, vecOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), {3.5f, 4.5f, 5.5f}},
      {4, false, vecOf({0, 1, 2, 3}), {}},
      {-1, true, vecOf({3.0f, -3.0f}), {-3.1415927f}},
      {-1, true, vecOf({3.0f, -2.5f}), {-2.8915927f}},
      {-1, true, vecOf({-3.0f, 2.5f}), {2.8915927f}},
      {-1, true, vecOf({1.0f, 2.0f}), {1.5f}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, valuesOf(vqc_PairAvgVecMap(c.offs, c.phase).map(c.in))) << c.offs;
  const std::string sig =
      "const ets_VectorMap& vqc_PairAvgVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const:\n";
  ets_FloatVec out = vecOf({9});
  // An explicit offset of 0 is refused even for an empty input, unlike the 0 that -1 yields for a
  // single element.
  EXPECT_EQ(sig + "offsE == 0", errorOf([&] { vqc_PairAvgVecMap(0, false).map(vecOf({}), out); }));
  // Outside the domain: below -1, beyond the input, blocks past its end.
  EXPECT_EQ("ert_RangeError " + sig + "offsE (-2) outside [-1, inVecA.size() (4)]",
            errorOf([&] { vqc_PairAvgVecMap(-2, false).map(vecOf({1, 2, 3, 4}), out); }));
  // The limit is the input size itself: offset 4 on four elements is allowed and gives an empty
  // result, 5 is refused.
  EXPECT_EQ("ert_RangeError " + sig + "offsE (5) outside [-1, inVecA.size() (4)]",
            errorOf([&] { vqc_PairAvgVecMap(5, false).map(vecOf({1, 2, 3, 4}), out); }));
  // The second block starts at 4, and the partner of its first element would be 4 + 2 = 6, one
  // past the last index 5.
  EXPECT_EQ("ert_RangeError " + sig + "blocks of offsE (2) reach index 6 of inVecA.size() (6)",
            errorOf([&] { vqc_PairAvgVecMap(2, false).map(vecOf({1, 2, 3, 4, 5, 6}), out); }));
  // One output went through all the refused calls and still holds its 9.
  EXPECT_EQ((std::vector<float>{9}), valuesOf(out));
}

TEST_F(QuantizedCuePairMaps, StoredFormsAndAssignment) {
  EXPECT_EQ("vqc_L2NormVecMap 1.00\n", formOf(vqc_L2NormVecMap()));
  EXPECT_EQ("vqc_PairAvgVecMap 1.01\noffs = -1\nphs avg = false\n", formOf(vqc_PairAvgVecMap()));
  vqc_PairAvgVecMap old;
  // The old form has no flag, so the default false stays; writing the map again gives the current
  // 1.01 form with both fields.
  vqc_test::readFrom("vqc_PairAvgVecMap 1.00\noffs = 3\n", old);
  EXPECT_EQ(3, old.offsE);
  EXPECT_EQ("vqc_PairAvgVecMap 1.01\noffs = 3\nphs avg = false\n", formOf(old));
  vqc_PairAvgVecMap pair(2, true);
  EXPECT_EQ("ebs_Object& vqc_PairAvgVecMap::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'vqc_L2NormVecMap&' into 'vqc_PairAvgVecMap&'",
            errorOf([&] { pair = static_cast<const ets_VectorMap&>(vqc_L2NormVecMap()); }));
  // The refused assignment has not changed the offset.
  EXPECT_EQ(2, pair.offsE);
  EXPECT_TRUE(pair == vqc_L2NormVecMap());
}

}  // namespace
