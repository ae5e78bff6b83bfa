// The cascade map: margins of passed stages, the first rejecting stage
// ending the cascade (later stages never run), NaN scores, the checked
// stages and the stored form.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "Kernel/common/src/FeatureSpace/cascademap.h"
#include "Kernel/common/src/FeatureSpace/identitymap.h"
#include "Kernel/common/src/FeatureSpace/kernelscalarmap.h"
#include "Kernel/common/src/FeatureSpace/testing/fs_test_util.h"
#include "Kernel/common/src/Operator/linsclmap.h"

namespace {

using vfs_test::errorOf;
using vfs_test::formOf;
using vfs_test::vecOf;

class CascadeMaps : public vfs_test::FeatureSpaceTest {};

// Stage i scores element i of a two-element input.
vop_LinSclMap element(int32 iA) { return vop_LinSclMap(iA == 0 ? vecOf({1, 0}) : vecOf({0, 1}), 0); }

TEST_F(CascadeMaps, MarginsAndRejection) {
  EXPECT_EQ(1.0f, vfs_CascadeMap().map(ets_FloatVec()));
  vfs_CascadeMap map;
  map.pushBack(element(0), 0.2f);
  map.pushBack(element(1), 0.5f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float s0, s1, want;
  } cases[] = {
      {0.8f, 0.4f, ((0.8f - 0.2f) * 0.5f - 2) / 2},
      {0.8f, 0.7f, ((0.8f - 0.2f) * 0.5f + (0.7f - 0.5f) * 0.5f) / 2},
      {0.2f, 0.5f, 0.0f},
      {-5, 100, -1},
      {6.2f, 0.4f, 0.5f},
      {nan, 0.7f, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, map.map(vecOf({c.s0, c.s1}))) << c.s0 << " " << c.s1;
  // A stage after the rejecting one never runs: its error does not occur.
  map.pushBack(vfs_KernelScalarMap(), 0);
  EXPECT_EQ(-1.0f, map.map(vecOf({-5, 0})));
  EXPECT_EQ("float vfs_KernelScalarMap::map( const ets_FloatVec& vecA ) const:\nno kernel",
            errorOf([&] { map.map(vecOf({1, 1})); }));
  EXPECT_EQ(3, map.stageCount());
}

// Scores and thresholds far apart: margins and sums beyond float still give
// the finite score they stand for.
TEST_F(CascadeMaps, MarginsBeyondFloat) {
  const struct {
    float thr0, thr1, s0, s1, want;
  } cases[] = {
      {-3e38f, 0, 3e38f, 0, 1.5e38f},         // a margin of 3e38
      {-3e38f, 10, 3e38f, 0, 1.5e38f - 1},    // rejected after it
      {-3e38f, -3e38f, 3e38f, 3e38f, 3e38f},  // margins summing to 6e38
  };
  for (const auto& c : cases) {
    vfs_CascadeMap map;
    map.pushBack(element(0), c.thr0);
    map.pushBack(element(1), c.thr1);
    EXPECT_EQ(c.want, map.map(vecOf({c.s0, c.s1}))) << c.thr0 << " " << c.thr1 << " " << c.s0 << " " << c.s1;
  }
}

TEST_F(CascadeMaps, PushBackGrowsBothArraysTogether) {
  vfs_CascadeMap map;
  const int32 capacities[] = {1, 2, 4, 4, 8};
  for (int32 i = 0; i < 5; ++i) {
    map.pushBack(element(i % 2), static_cast<float>(i));
    EXPECT_EQ(capacities[i], map.mapArr().allocatedSize) << i;
    EXPECT_EQ(capacities[i], map.thrArr().allocatedSize) << i;
  }
  ASSERT_EQ(5, map.thrArr().size());
  for (int32 i = 0; i < 5; ++i) EXPECT_EQ(static_cast<float>(i), map.thrArr()[i]);
}

TEST_F(CascadeMaps, StoredFormAndChecks) {
  vfs_CascadeMap map;
  map.pushBack(element(0), 0.25f);
  const std::string form = formOf(map);
  EXPECT_EQ(0u, form.find("vfs_CascadeMap 1.00\nmap arr = "));
  EXPECT_NE(std::string::npos, form.find("\nthr arr = "));
  vfs_CascadeMap back;
  back.readFromString(form.c_str());
  EXPECT_EQ(form, formOf(back));
  // Fewer thresholds than stages, and a stage that is no scalar map, are
  // read as stored; map refuses them before it would read past the
  // thresholds or downcast the stage.
  ebs_ObjectArr stages;
  stages.pushBack(element(0));
  const std::string noThreshold = "vfs_CascadeMap 1.00\nmap arr = " + formOf(stages) + "\nthr arr = " +
                                  formOf(ebs_FloatArr()) + "\n";
  ebs_ObjectArr foreign;
  foreign.pushBack(vfs_IdentityMap());
  const std::string wrong = "vfs_CascadeMap 1.00\nmap arr = " + formOf(foreign) + "\nthr arr = " +
                            formOf(vfs_test::arrOf({1})) + "\n";
  const std::string mapSig = "float vfs_CascadeMap::map( const ets_FloatVec& vecA ) const:\n";
  const struct {
    std::string stored, error;
  } cases[] = {
      {noThreshold, mapSig + "0 thresholds for 1 stages"},
      {wrong, mapSig + "stage 0: class 'vfs_IdentityMap' is no ets_ScalarMap"},
  };
  for (const auto& c : cases) {
    vfs_CascadeMap read;
    read.readFromString(c.stored.c_str());
    EXPECT_EQ(c.stored, formOf(read));
    EXPECT_EQ(c.error, errorOf([&] { read.map(vfs_test::vecOf({1, 0})); }));
  }
}

}  // namespace
