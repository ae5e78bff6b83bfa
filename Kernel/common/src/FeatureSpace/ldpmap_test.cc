// The LDP map: weighted projections with the complement, the bijective
// completion and the offset, compact and foreign entries, the size errors,
// the older stream versions and the refused stored directions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kernel/common/src/FeatureSpace/ldpmap.h"
#include "Kernel/common/src/FeatureSpace/testing/fs_test_util.h"
#include "Kernel/common/src/Tensor/compactvec.h"
#include "Kernel/common/src/Tensor/floatvecarr.h"

namespace {

using vfs_test::arrOf;
using vfs_test::errorOf;
using vfs_test::formOf;
using vfs_test::valuesOf;
using vfs_test::vecOf;

class LdpMaps : public vfs_test::FeatureSpaceTest {};

ebs_ObjectArr unitDirections() {
  ebs_ObjectArr directions;
  directions.pushBack(vecOf({1, 0, 0}));
  directions.pushBack(vecOf({0, 1, 0}));
  return directions;
}

TEST_F(LdpMaps, CompletionsWeightsAndOffset) {
  const struct {
    std::vector<float> weights;
    bool complement, bijective;
    std::vector<float> offset, out;
  } cases[] = {
      {{}, false, false, {}, {3, 4, 0}},       {{}, true, false, {}, {0, 0, 5}},
      {{}, false, true, {}, {3, 4, 5}},        {{2, 0.5f}, false, false, {}, {6, 2, 0}},
      {{2, 0.5f}, true, false, {}, {-3, 2, 5}}, {{2, 0.5f}, false, true, {}, {6, 2, 5}},
      {{2, 0.5f}, true, true, {}, {-3, 2, 5}},  {{}, false, false, {1, 1, 1}, {4, 5, 1}},
  };
  for (const auto& c : cases) {
    vfs_LdpMap map;
    map.set(unitDirections(), arrOf(c.weights));
    map.complementary(c.complement);
    map.bijective(c.bijective);
    map.offset(vfs_test::vecOf({}));
    if (!c.offset.empty()) map.offset(vecOf({c.offset[0], c.offset[1], c.offset[2]}));
    ets_FloatVec x = vecOf({3, 4, 5});
    EXPECT_EQ(c.out, valuesOf(map.map(x))) << c.complement << c.bijective << c.weights.size();
    map.map(x, x);
    EXPECT_EQ(c.out, valuesOf(x));
  }
}

// A dot product past the float range (2^64 against 2^64) brought back by a
// small weight: the float steps gave inf and 0 times inf NaN, the map's
// values are those of the true sums; one past the range stays infinite.
TEST_F(LdpMaps, DotProductsPastFloat) {
  const float big = std::ldexp(1.0f, 64);
  const float top = std::ldexp(1.0f, 92);
  const struct {
    bool complement, bijective;
    std::vector<float> offset, out;
  } cases[] = {
      {false, false, {}, {top, 0}},
      {true, false, {}, {-top, 5}},
      {false, true, {1, 1}, {-INFINITY, 6}},
  };
  for (const auto& c : cases) {
    vfs_LdpMap map;
    ebs_ObjectArr directions;
    directions.pushBack(vecOf({big, 0}));
    map.set(directions, arrOf({std::ldexp(1.0f, -100)}));
    map.complementary(c.complement);
    map.bijective(c.bijective);
    if (!c.offset.empty()) map.offset(vecOf({c.offset[0], c.offset[1]}));
    EXPECT_EQ(c.out, valuesOf(map.map(vecOf({big, 5})))) << c.complement << c.bijective;
  }
}

TEST_F(LdpMaps, EntriesOfEveryKind) {
  // A compact first entry fixes the size and enters decoded; a foreign
  // entry adds nothing and its weight is ignored; non-orthogonal directions
  // are summed as they are.
  ets_CompactVec compact(vecOf({0.5f, 0.25f}), 8);
  ebs_FloatArr decoded;
  compact.decode(decoded);
  ebs_ObjectArr directions;
  directions.pushBack(compact);
  directions.pushBack(ebs_FloatArr(arrOf({100, 100})));
  directions.pushBack(vecOf({1, 1}));
  vfs_LdpMap map;
  map.set(directions, arrOf({1, 1000, 2}));
  const float d0 = decoded[0] * 2 + decoded[1] * 4;
  const float d2 = (2.0f + 4.0f) * 2;
  EXPECT_EQ(std::vector<float>({decoded[0] * d0 + d2, decoded[1] * d0 + d2}), valuesOf(map.map(vecOf({2, 4}))));
}

TEST_F(LdpMaps, SizeErrors) {
  vfs_LdpMap map;
  map.set(unitDirections(), ebs_FloatArr());
  ets_FloatVec out;
  EXPECT_EQ(
      "const ets_VectorMap& vfs_LdpMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const:\n"
      "inVecA.size() (2) != inDimL (3)",
      errorOf([&] { map.map(vecOf({1, 2}), out); }));
  EXPECT_EQ(std::vector<float>({0, 0}), valuesOf(out));
  // A later direction longer than the input is refused before it is read.
  ebs_ObjectArr directions = unitDirections();
  directions.pushBack(vecOf({1, 2, 3, 4}));
  map.set(directions, ebs_FloatArr());
  EXPECT_EQ("ets_FloatVec& ets_FloatVec::operator+=( const ets_FloatVec& floatVecA ):\nfloatVecA.sizeE (4) != sizeE (3)",
            errorOf([&] { map.map(vecOf({1, 2, 3}), out); }));
  // No direction: only the empty input fits.
  EXPECT_EQ(0, vfs_LdpMap().map(ets_FloatVec()).size());
  EXPECT_EQ(
      "void vfs_LdpMap::set( const ebs_ObjectArr& vecArrA, const ebs_FloatArr& diagArrA ):\ndiag arr holds 1 values "
      "for 2 directions",
      errorOf([&] { map.set(unitDirections(), arrOf({2})); }));
}

TEST_F(LdpMaps, StoredVersionsAndRefusals) {
  vfs_LdpMap map;
  map.set(unitDirections(), arrOf({2, 0.5f}));
  map.bijective(true);
  const std::string form = formOf(map);
  EXPECT_EQ(0u, form.find("vfs_LdpMap 1.03\nvec arr =   "));
  for (const char* label : {"\ndiag arr =      ", "\ncomplementary = false\nvec = ", "\nbijective = true\n"}) {
    EXPECT_NE(std::string::npos, form.find(label)) << label;
  }
  vfs_LdpMap back;
  back.readFromString(form.c_str());
  EXPECT_EQ(formOf(map), formOf(back));
  // Version 1.00: a float-vector array, no offset, no bijective flag (the
  // object keeps its own).
  ets_FloatVecArr old(1);
  old[0] = vecOf({0, 0, 1});
  const std::string v100 = "vfs_LdpMap 1.00\nvec arr = " + formOf(old) + "\ndiag arr = " + formOf(ebs_FloatArr()) +
                           "\ncomplementary = true\n";
  back.readFromString(v100.c_str());
  EXPECT_EQ(1, back.vecArr().size());
  EXPECT_TRUE(back.complementary());
  EXPECT_TRUE(back.bijective());
  EXPECT_EQ(std::vector<float>({3, 4, 0}), valuesOf(back.map(vecOf({3, 4, 5}))));
  // Weights shorter than the directions and empty entries are read as
  // stored; map refuses them before it would read past the weights or
  // dereference the empty entry.
  const std::string shortWeights = "vfs_LdpMap 1.00\nvec arr = " + formOf(ets_FloatVecArr(2)) + "\ndiag arr = " +
                                   formOf(arrOf({1})) + "\ncomplementary = false\n";
  ebs_ObjectArr holes;
  holes.size(1);
  const std::string empty = "vfs_LdpMap 1.02\nvec arr = " + formOf(holes) + "\ndiag arr = " + formOf(ebs_FloatArr()) +
                            "\ncomplementary = false\nvec = " + formOf(ets_FloatVec()) + "\n";
  const std::string mapSig =
      "const ets_VectorMap& vfs_LdpMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const:\n";
  const struct {
    std::string stored;
    int32 entries;
    std::string error;
  } cases[] = {
      {shortWeights, 2, mapSig + "diag arr holds 1 values for 2 directions"},
      {empty, 1, mapSig + "entry 0 of vec arr is empty"},
  };
  for (const auto& c : cases) {
    vfs_LdpMap read;
    read.readFromString(c.stored.c_str());
    EXPECT_EQ(c.entries, read.vecArr().size());
    EXPECT_EQ(c.error, errorOf([&] { read.map(vecOf({})); }));
  }
}

}  // namespace
