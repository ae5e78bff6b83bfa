// The plain similarity normalisers: their worked examples, the arrays they
// leave alone, equality by family, the class-checked assignment and the
// stored forms. Random arrays against float32 numpy: crosscheck_test.py.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Kernel/common/src/FeatureSpace/avgsimnormer.h"
#include "Kernel/common/src/FeatureSpace/dummysimnormer.h"
#include "Kernel/common/src/FeatureSpace/identitymap.h"
#include "Kernel/common/src/FeatureSpace/l1simnormer.h"
#include "Kernel/common/src/FeatureSpace/l2simnormer.h"
#include "Kernel/common/src/FeatureSpace/maxqsimnormer.h"
#include "Kernel/common/src/FeatureSpace/stddevsimnormer.h"
#include "Kernel/common/src/FeatureSpace/testing/fs_test_util.h"
#include "Kernel/common/src/FeatureSpace/windowsimnormer.h"

namespace {

using vfs_test::arrOf;
using vfs_test::errorOf;
using vfs_test::formOf;
using vfs_test::valuesOf;

class SimNormers : public vfs_test::FeatureSpaceTest {};

const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST_F(SimNormers, WorkedExamples) {
  vfs_L1SimNormer l1;
  vfs_L2SimNormer l2;
  vfs_StdDevSimNormer sd;
  const struct {
    const vfs_SimNormer* normer;
    std::vector<float> in;
    std::vector<float> out;
  } cases[] = {
      {&l1, {1, -3}, {0.125f, -0.375f}},
      {&l2, {3, 4}, {0.21213203f, 0.28284271f}},
      {&sd, {1, 3}, {0.1f, 0.3f}},
  };
  for (const auto& c : cases) {
    ebs_FloatArr a = arrOf(c.in);
    c.normer->normalize(a);
    ASSERT_EQ(c.out.size(), static_cast<size_t>(a.size()));
    for (size_t i = 0; i < c.out.size(); ++i) EXPECT_NEAR(c.out[i], a[static_cast<int32>(i)], 1e-6) << i;
  }
  // The factor is the target of the statistic.
  vfs_L1SimNormer half(0.5f);
  ebs_FloatArr a = arrOf({2, -2, 4});
  half.normalize(a);
  EXPECT_EQ(std::vector<float>({0.375f, -0.375f, 0.75f}), valuesOf(a));
}

TEST_F(SimNormers, ArraysWithoutAScaleStay) {
  vfs_L1SimNormer l1;
  vfs_L2SimNormer l2;
  vfs_StdDevSimNormer sd;
  vfs_DummySimNormer dummy;
  const vfs_SimNormer* all[] = {&l1, &l2, &sd, &dummy};
  const std::vector<float> inputs[] = {{}, {0, 0, 0}, {kNaN, 1}};
  for (const vfs_SimNormer* normer : all) {
    for (const std::vector<float>& in : inputs) {
      ebs_FloatArr a = arrOf(in);
      normer->normalize(a);
      ASSERT_EQ(in.size(), static_cast<size_t>(a.size()));
      for (size_t i = 0; i < in.size(); ++i) {
        EXPECT_EQ(std::isnan(in[i]), std::isnan(a[static_cast<int32>(i)]));
        if (!std::isnan(in[i])) {
          EXPECT_EQ(in[i], a[static_cast<int32>(i)]);
        }
      }
    }
  }
  // Equal values have no deviation: the float steps left one of 3.5e-4 for
  // three of 0.9 and 8.6e-5 for seven of 0.3 (the values times 290, 1159).
  const std::vector<float> equalInputs[] = {{2, 2, 2}, {0.9f, 0.9f, 0.9f}, std::vector<float>(7, 0.3f)};
  for (const std::vector<float>& in : equalInputs) {
    SCOPED_TRACE(in[0]);
    ebs_FloatArr equal = arrOf(in);
    sd.normalize(equal);
    EXPECT_EQ(in, valuesOf(equal));
  }
  ebs_FloatArr any = arrOf({5, -1e30f, 7});
  dummy.normalize(any);
  EXPECT_EQ(std::vector<float>({5, -1e30f, 7}), valuesOf(any));
}

TEST_F(SimNormers, ValuesAtTheFloatExtremes) {
  // Finite values whose float statistic left the range: sums near the float
  // maximum overflowed (every value 0 or -inf), tiny sums gave an infinite
  // scale (values inf and NaN), window bounds far apart or one subnormal
  // apart gave NaN.
  const float big = 3e38f;
  const float tiny = std::numeric_limits<float>::denorm_min();
  vfs_WindowSimNormer wide;
  wide.set(-big, big, vfs_AvgSimNormer());
  vfs_WindowSimNormer narrow;
  narrow.set(0, tiny, vfs_AvgSimNormer());
  const struct {
    const char* what;
    const vfs_SimNormer& normer;
    std::vector<float> in;
    std::vector<float> out;
  } cases[] = {
      {"l1, sum beyond the range", vfs_L1SimNormer(), {big, big}, {0.25f, 0.25f}},
      {"l1, subnormal sum", vfs_L1SimNormer(), {tiny, 0}, {0.5f, 0}},
      {"l2, squares beyond the range", vfs_L2SimNormer(), {2e19f, 2e19f}, {0.25f, 0.25f}},
      {"l2, subnormal sum of squares", vfs_L2SimNormer(), {1e-20f}, {0.25f}},
      {"deviation, squares beyond the range", vfs_StdDevSimNormer(), {1e19f, 2e19f}, {0.2f, 0.4f}},
      {"deviation, scale beyond the range", vfs_StdDevSimNormer(1e30f), {1e-10f, 3e-10f}, {1e30f, 3e30f}},
      {"average, sum beyond the range", vfs_AvgSimNormer(), {big, 1e38f}, {5e37f, -5e37f}},
      {"average, shift beyond the range", vfs_AvgSimNormer(), {big, -big, -big}, {2e38f, -1e38f, -1e38f}},
      {"top quarter, sum beyond the range", vfs_MaxQSimNormer(), {0, big, 0, 0, 1e38f, 0, 0, 0},
       {-1e38f, 5e37f, -1e38f, -1e38f, -5e37f, -1e38f, -1e38f, -1e38f}},
      {"window bounds far apart", wide, {0, 1e38f}, {-2.5e37f, 2.5e37f}},
      {"window bounds one subnormal apart", narrow, {0, 5}, {0, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ebs_FloatArr a = arrOf(c.in);
    c.normer.normalize(a);
    ASSERT_EQ(c.out.size(), static_cast<size_t>(a.size()));
    for (size_t i = 0; i < c.out.size(); ++i) {
      EXPECT_NEAR(c.out[i], a[static_cast<int32>(i)], 1e-5 * std::fabs(c.out[i])) << i;
    }
  }
}

TEST_F(SimNormers, EqualityIsByFamily) {
  EXPECT_TRUE(vfs_L1SimNormer(0.5f) == vfs_L1SimNormer());
  EXPECT_TRUE(vfs_L1SimNormer() == vfs_StdDevSimNormer());
  EXPECT_TRUE(vfs_DummySimNormer() == vfs_L2SimNormer());
  EXPECT_FALSE(vfs_L1SimNormer() == static_cast<const ebs_Object&>(vfs_IdentityMap()));
}

TEST_F(SimNormers, AssignmentTestsTheClass) {
  vfs_L1SimNormer target(0.5f);
  vfs_L2SimNormer source(2.0f);
  const std::string message =
      "ebs_Object& vfs_L1SimNormer::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'vfs_L2SimNormer&' into 'vfs_L1SimNormer&'";
  EXPECT_EQ(message, errorOf([&] { target = static_cast<const ebs_Object&>(source); }));
  EXPECT_EQ(message, errorOf([&] {
              static_cast<vfs_SimNormer&>(target) = static_cast<const vfs_SimNormer&>(source);
            }));
  EXPECT_EQ(0.5f, target.factor());
  vfs_StdDevSimNormer sd(0.3f);
  vfs_StdDevSimNormer copy(static_cast<const ebs_Object&>(sd));
  EXPECT_EQ(0.3f, copy.factor());
  vfs_DummySimNormer dummy;
  EXPECT_EQ(
      "ebs_Object& vfs_DummySimNormer::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'vfs_IdentityMap&' into 'vfs_DummySimNormer&'",
      errorOf([&] { dummy = static_cast<const ebs_Object&>(vfs_IdentityMap()); }));
}

TEST_F(SimNormers, StoredForms) {
  EXPECT_EQ("vfs_L1SimNormer 1.00\nfactor = 0.25\n", formOf(vfs_L1SimNormer()));
  EXPECT_EQ("vfs_DummySimNormer 1.00\n", formOf(vfs_DummySimNormer()));
  vfs_StdDevSimNormer sd(7.0f);
  sd.readFromString(formOf(vfs_StdDevSimNormer()).c_str());
  EXPECT_EQ(0.1f, sd.factor());
  vfs_L2SimNormer l2(3.0f);
  EXPECT_NE("(no error)", errorOf([&] { l2.readFromString("vfs_L2SimNormer 1.00\n0.5\n"); }));
  EXPECT_NE(std::string::npos,
            errorOf([&] { l2.readFromString("vfs_L2SimNormer 1.01\nfactor = 0.5\n"); }).find("is newer than"));
  EXPECT_EQ(3.0f, l2.factor());
}

}  // namespace
