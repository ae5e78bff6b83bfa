// The bi-map: blends by an unclamped scalar weight, pre maps, empty
// branch results, the checked references and the stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kernel/common/src/FeatureSpace/bimap.h"
#include "Kernel/common/src/FeatureSpace/identitymap.h"
#include "Kernel/common/src/FeatureSpace/l1simnormer.h"
#include "Kernel/common/src/FeatureSpace/subvecmap.h"
#include "Kernel/common/src/FeatureSpace/testing/fs_test_util.h"
#include "Kernel/common/src/FeatureSpace/transvecmap.h"
#include "Kernel/common/src/Operator/linsclmap.h"

namespace {

using vfs_test::errorOf;
using vfs_test::formOf;
using vfs_test::valuesOf;
using vfs_test::vecOf;

class BiMaps : public vfs_test::FeatureSpaceTest {};

const std::string kSig = "const ets_VectorMap& vfs_BiMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const:\n";

TEST_F(BiMaps, BlendsByTheWeight) {
  // S = x0 (a linear map reading the first element after the weight pre
  // map), Q = identity, R = x + 10.
  for (float s : {1.0f, 0.0f, 2.0f, 0.25f}) {
    vfs_BiMap map;
    map.set(vop_LinSclMap(vecOf({1, 0}), 0), vfs_IdentityMap(), vfs_TransVecMap(vecOf({10, 10})));
    ets_FloatVec x = vecOf({s, 4});
    const std::vector<float> want = {s * s + (1 - s) * (s + 10), s * 4 + (1 - s) * 14};
    EXPECT_EQ(want, valuesOf(map.map(x))) << s;
    map.map(x, x);
    EXPECT_EQ(want, valuesOf(x)) << s;
  }
  // Pre maps: the weight from the last element, the branches see the first.
  vfs_BiMap map;
  map.set(vop_LinSclMap(vecOf({1}), 0), vfs_IdentityMap(), vfs_TransVecMap(vecOf({10})));
  map.weightPreMap(vfs_SubVecMap(2, 1));
  map.mainPreMap(vfs_SubVecMap(0, 1));
  EXPECT_EQ(std::vector<float>({0.5f * 3 + 0.5f * 13}), valuesOf(map.map(vecOf({3, 99, 0.5f}))));
  // An empty branch result: the other branch alone, scaled.
  map.set(vop_LinSclMap(vecOf({1}), 0), vfs_SubVecMap(1, 0), vfs_TransVecMap(vecOf({10})));
  EXPECT_EQ(std::vector<float>({0.5f * 13}), valuesOf(map.map(vecOf({3, 99, 0.5f}))));
  // Results of different non-zero sizes: the addition's error (R's size
  // first).
  vfs_BiMap sizes;
  sizes.set(vop_LinSclMap(vecOf({1, 0, 0}), 0), vfs_SubVecMap(0, 1), vfs_SubVecMap(0, 2));
  EXPECT_EQ(
      "ets_FloatVec& ets_FloatVec::operator+=( const ets_FloatVec& floatVecA ):\nfloatVecA.sizeE (2) != sizeE (1)",
      errorOf([&] { sizes.map(vecOf({3, 99, 0.5f})); }));
}

// Weights far from 0 and 1 whose products with the branches leave float
// while the blend does not: the blend, not NaN.
TEST_F(BiMaps, ProductsBeyondFloat) {
  const struct {
    float s, x;
  } cases[] = {
      {1e7f, 1e32f},   // s x = 1e39, (1 - s) x = -9.999999e38: the blend is x
      {-1e7f, 1e32f},  // s x = -1e39, (1 - s) x = 1.0000001e39
      {1e7f, -1e32f},
  };
  for (const auto& c : cases) {
    vfs_BiMap map;
    map.set(vop_LinSclMap(vecOf({0, 0}), c.s), vfs_IdentityMap(), vfs_IdentityMap());
    const ets_FloatVec y = map.map(vecOf({c.x, 1}));
    ASSERT_EQ(2, y.size());
    EXPECT_NEAR(c.x, y[0], std::fabs(c.x) * 1e-6f) << c.s << " " << c.x;
    EXPECT_EQ(1.0f, y[1]) << c.s << " " << c.x;
  }
}

TEST_F(BiMaps, ReferencesAreChecked) {
  vfs_BiMap map;
  ets_FloatVec out = vecOf({7});
  EXPECT_EQ(kSig + "Missing or incorrect scalar map", errorOf([&] { map.map(vecOf({1}), out); }));
  EXPECT_EQ(std::vector<float>({7}), valuesOf(out));
  // A vector map where the scalar map belongs is read as stored; map
  // refuses it like an empty reference, and so a pre map of another class.
  std::string form = formOf(map);
  const std::string null = formOf(ebs_ObjectRef());
  form.replace(form.find(null), null.size(), formOf(ebs_ObjectRef(vfs_IdentityMap())));
  map.readFromString(form.c_str());
  EXPECT_EQ(form, formOf(map));
  EXPECT_EQ(kSig + "Missing or incorrect scalar map", errorOf([&] { map.map(vecOf({1}), out); }));
  vfs_BiMap preMapped;
  preMapped.set(vop_LinSclMap(vecOf({1}), 0), vfs_IdentityMap(), vfs_IdentityMap());
  std::string foreignPre = formOf(preMapped);
  const size_t pre = foreignPre.find("\nweight pre map = ") + 18;
  foreignPre.replace(pre, null.size(), formOf(ebs_ObjectRef(vop_LinSclMap(vecOf({1}), 0))));
  preMapped.readFromString(foreignPre.c_str());
  EXPECT_EQ(kSig + "class 'vop_LinSclMap' is no ets_VectorMap", errorOf([&] { preMapped.map(vecOf({1}), out); }));
  EXPECT_EQ(std::vector<float>({7}), valuesOf(out));
  map.set(vop_LinSclMap(vecOf({1}), 0), vfs_IdentityMap(), vfs_IdentityMap());
  map.mainPreMap(vfs_IdentityMap());
  const std::string stored = formOf(map);
  for (const char* label : {"\nscalar map = ", "\nmap Q =      ", "\nmap R =      ", "\nweight pre map = ",
                            "\nmain pre map =   "}) {
    EXPECT_NE(std::string::npos, stored.find(label)) << label;
  }
  vfs_BiMap back;
  back.readFromString(stored.c_str());
  EXPECT_EQ(stored, formOf(back));
  back.free();
  EXPECT_EQ(kSig + "Missing or incorrect scalar map", errorOf([&] { back.map(vecOf({1})); }));
  const std::string afterFree = formOf(back);
  EXPECT_NE(std::string::npos, afterFree.find("vfs_IdentityMap", afterFree.find("main pre map =   ")));
}

}  // namespace
