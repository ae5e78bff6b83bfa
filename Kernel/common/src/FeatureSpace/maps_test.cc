// The identity and sub-vector maps: runs inside and outside the input, one
// vector as input and output, the stored forms and the refused bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "Kernel/common/src/FeatureSpace/identitymap.h"
#include "Kernel/common/src/FeatureSpace/projector.h"
#include "Kernel/common/src/FeatureSpace/subvecmap.h"
#include "Kernel/common/src/FeatureSpace/l1simnormer.h"
#include "Kernel/common/src/FeatureSpace/testing/fs_test_util.h"

namespace {

using vfs_test::errorOf;
using vfs_test::formOf;
using vfs_test::valuesOf;
using vfs_test::vecOf;

class FeatureMaps : public vfs_test::FeatureSpaceTest {};

const char kTooSmall[] =
    "ets_VectorMap& vfs_SubVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const:\ninput vector "
    "too small";

TEST_F(FeatureMaps, IdentityCopies) {
  vfs_IdentityMap identity;
  EXPECT_EQ(0, identity.map(ets_FloatVec()).size());
  ets_FloatVec v = vecOf({1, -2, 3.5f});
  EXPECT_EQ(valuesOf(v), valuesOf(identity.map(v)));
  identity.map(v, v);
  EXPECT_EQ(std::vector<float>({1, -2, 3.5f}), valuesOf(v));
}

TEST_F(FeatureMaps, SubVectorRuns) {
  const struct {
    int32 offset, size, n;
    int32 first, count;  // count -1: "input vector too small"
  } cases[] = {
      {0, -1, 5, 0, 5},  {0, -1, 0, 0, 0},   {2, -1, 5, 2, 3}, {5, -1, 5, 0, 0}, {6, -1, 5, 0, -1},
      {1, 3, 4, 1, 3},   {1, 3, 3, 0, -1},   {2, 0, 4, 0, 0},  {4, -3, 5, 0, 0}, {7, -3, 5, 0, 0},
      {0x7fffffff, 0x7fffffff, 5, 0, -1}, {-2, 3, 5, 0, 3},   {-2, -1, 5, 0, 5}, {3, -2, 5, 0, 0},
      {-0x7fffffff - 1, -2, 5, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " " << c.size << " " << c.n);
    ets_FloatVec in;
    in.size(c.n);
    for (int32 i = 0; i < c.n; ++i) in[i] = static_cast<float>(10 + i);
    vfs_SubVecMap map(c.offset, c.size);
    ets_FloatVec out = vecOf({-1});
    if (c.count < 0) {
      EXPECT_EQ(kTooSmall, errorOf([&] { map.map(in, out); }));
      EXPECT_EQ(std::vector<float>({-1}), valuesOf(out));
      continue;
    }
    map.map(in, out);
    std::vector<float> expected(in.data + c.first, in.data + c.first + c.count);
    EXPECT_EQ(expected, valuesOf(out));
    map.map(in, in);
    EXPECT_EQ(expected, valuesOf(in));
  }
}

TEST_F(FeatureMaps, EqualityAndAssignment) {
  EXPECT_TRUE(vfs_SubVecMap(1, 2) == vfs_SubVecMap());
  EXPECT_TRUE(vfs_SubVecMap(1, 2) == vfs_IdentityMap());
  vfs_SubVecMap target(3, 4);
  EXPECT_EQ(
      "ebs_Object& vfs_SubVecMap::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'vfs_IdentityMap&' into 'vfs_SubVecMap&'",
      errorOf([&] { static_cast<ets_VectorMap&>(target) = vfs_IdentityMap(); }));
  EXPECT_EQ(3, target.offset());
  target = vfs_SubVecMap(5, 6);
  vfs_SubVecMap copy(target);
  EXPECT_EQ(5, copy.offset());
  EXPECT_EQ(6, copy.size());
  // Resetting gives the defaults: the whole input again.
  copy.init();
  EXPECT_EQ(0, copy.offset());
  EXPECT_EQ(-1, copy.size());
}

TEST_F(FeatureMaps, StoredForms) {
  EXPECT_EQ("vfs_SubVecMap 1.00\noffset = 0\nsize =   -1\n", formOf(vfs_SubVecMap()));
  EXPECT_EQ("vfs_IdentityMap 1.00\n", formOf(vfs_IdentityMap()));
  vfs_SubVecMap map;
  map.readFromString("vfs_SubVecMap 1.00\noffset = 2\nsize = 3\n");
  EXPECT_EQ(2, map.offset());
  EXPECT_EQ(3, map.size());
  // A negative offset and a size below -1 are read as they stand.
  map.readFromString("vfs_SubVecMap 1.00\noffset = -1\nsize = -2\n");
  EXPECT_EQ(-1, map.offset());
  EXPECT_EQ(-2, map.size());
}

ets_FloatMat matOf(std::initializer_list<ets_FloatVec> rowsA) {
  ets_FloatMat m;
  m.size(0, static_cast<int32>(rowsA.size()));
  int32 i = 0;
  for (const ets_FloatVec& row : rowsA) m[i++] = row;
  return m;
}

TEST_F(FeatureMaps, ProjectorOntoTheRowSpan) {
  EXPECT_EQ(0, vfs_Projector().map(vecOf({1, 2})).size());
  vfs_Projector projector(matOf({vecOf({0.6f, 0.8f})}));
  // (r . x) r with r . x = 0.6 + 1.6 = 2.2; the third input element is dropped.
  EXPECT_EQ(valuesOf(vecOf({0.6f * 2.2f, 0.8f * 2.2f})), valuesOf(projector.map(vecOf({1, 2, 7}))));
  projector = vfs_Projector(matOf({vecOf({1, 0, 0}), vecOf({0, 1, 0})}));
  ets_FloatVec v = vecOf({3, -4, 5, 6});
  projector.map(v, v);
  EXPECT_EQ(std::vector<float>({3, -4, 0}), valuesOf(v));
  EXPECT_EQ(std::vector<float>({0, 0, 0}), valuesOf(projector.map(vecOf({0, 0, 9}))));
  // Too short an input is refused before the output changes.
  ets_FloatVec out = vecOf({-1});
  EXPECT_EQ(
      "ets_VectorMap& vfs_Projector::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const:\ninput vector "
      "too small",
      errorOf([&] { projector.map(vecOf({1, 2}), out); }));
  EXPECT_EQ(std::vector<float>({-1}), valuesOf(out));
  // Rows of unequal length: the size error after the first row's part.
  projector = vfs_Projector(matOf({vecOf({1, 0, 0}), vecOf({0, 1})}));
  EXPECT_NE(std::string::npos, errorOf([&] { projector.map(vecOf({2, 3, 4}), out); }).find("floatVecA.sizeE (2) != sizeE (3)"));
  EXPECT_EQ(std::vector<float>({2, 0, 0}), valuesOf(out));
  // A dot product past the float range (2^64 against 2^64): the elements the
  // row's small and zero values bring back are those of the true sum, not
  // inf and NaN; the one past the range stays infinite.
  const float big = std::ldexp(1.0f, 64);
  projector = vfs_Projector(matOf({vecOf({big, std::ldexp(1.0f, -100), 0})}));
  EXPECT_EQ(std::vector<float>({INFINITY, std::ldexp(1.0f, 28), 0}), valuesOf(projector.map(vecOf({big, 0, 0}))));
}

TEST_F(FeatureMaps, ProjectorFormsAndAssignment) {
  EXPECT_EQ("vfs_Projector 1.00\nalt = " + formOf(ets_FloatMat()) + "\n", formOf(vfs_Projector()));
  vfs_Projector projector;
  projector = static_cast<const ebs_Object&>(matOf({vecOf({1, 2})}));
  EXPECT_EQ(1, projector.alt().height());
  EXPECT_EQ(
      "ebs_Object& vfs_Projector::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'vfs_L1SimNormer&' into 'vfs_Projector&'",
      errorOf([&] { projector = static_cast<const ebs_Object&>(vfs_L1SimNormer()); }));
  EXPECT_EQ(1, projector.alt().height());
  vfs_Projector back;
  back.readFromString(formOf(projector).c_str());
  EXPECT_EQ(valuesOf(vecOf({1, 2})), valuesOf(back.alt()[0]));
  back.free();
  EXPECT_EQ(0, back.alt().height());
}

}  // namespace
