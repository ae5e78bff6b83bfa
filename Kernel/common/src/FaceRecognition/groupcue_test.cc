// Group cues and the group relator with cues whose similarity is their own
// value: the combination table, group against group, the group cue's own
// similarity, the stored forms (version 1.00's "sub dim" dropped) and the
// type names.
#include "Kernel/common/src/FaceRecognition/groupcue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"

namespace {

// Answers its value as the similarity with any cue.
class ValueCue : public evc_Cue {
 public:
  explicit ValueCue(float valueA) : value(valueA) {}
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new ValueCue(*this));
    return copy;
  }
  using evc_Cue::sim;
  float sim(const evc_Cue&) const override { return value; }
  float value;
};

// The sum of the two cues' values.
class SumRelator : public evc_Relator {
 public:
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new SumRelator(*this));
    return copy;
  }
  using evc_Relator::sim;
  float sim(const evc_Cue& aA, const evc_Cue& bA) const override {
    return static_cast<const ValueCue&>(aA).value + static_cast<const ValueCue&>(bA).value;
  }
};

vfr_GroupCue groupOf(std::initializer_list<float> valuesA) {
  vfr_GroupCue g;
  for (float v : valuesA) g.cueArrE.pushBack(ValueCue(v));
  return g;
}

class GroupCueTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vfr_init(); }
};

TEST_F(GroupCueTest, CombinationTable) {
  const std::string head = "ert_Error float vfr_GroupRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const:\n";
  const struct {
    vfr_GroupSimType type;
    bool neg;
    std::vector<float> sims;
    float expected;
  } table[] = {
      {vfr_GS_AVG, false, {0.5f, -0.2f}, 0.15f},
      {vfr_GS_AVG, false, {-0.5f, 0.2f}, 0.0f},
      {vfr_GS_AVG, true, {-0.5f, 0.2f}, 0.2f},
      {vfr_GS_AVG, true, {-0.5f, -0.2f}, -1.0f},
      {vfr_GS_AVG, false, {}, 0.0f},
      {vfr_GS_RMS, false, {0.6f, 0.8f}, static_cast<float>(std::sqrt(0.5))},
      {vfr_GS_RMS, false, {-0.6f, -0.8f}, static_cast<float>(std::sqrt(0.5))},
      {vfr_GS_RMC, false, {-0.5f, 0.2f}, 0.0f},
      {vfr_GS_RMC, false, {0.5f, 0.5f}, static_cast<float>(std::pow(0.125, 0.3333))},
      {vfr_GS_MED, false, {0.1f, 0.4f, 0.3f, 0.2f}, 0.3f},
      {vfr_GS_MAX, false, {}, 0.0f},
      {vfr_GS_MAX, false, {-0.7f, -0.2f}, -0.2f},
      {vfr_GS_MAX, true, {-0.7f, -0.2f}, -0.2f},
      {static_cast<vfr_GroupSimType>(7), false, {0.5f}, 0.0f},
      {static_cast<vfr_GroupSimType>(-1), false, {0.5f}, 0.0f},
      // Finite similarities whose float sums pass the float range: the
      // combination of their exact sums (it was infinite, or 0 for a
      // positive mean whose negative members overflowed first).
      {vfr_GS_AVG, false, {3e38f, 3e38f}, 3e38f},
      {vfr_GS_AVG, false, {-3e38f, -3e38f, 3e38f, 3e38f, 3e38f}, static_cast<float>(static_cast<double>(3e38f) / 5)},
      {vfr_GS_AVG, true, {3e38f, -1.0f, 3e38f}, 3e38f},
      {vfr_GS_RMS, false, {2e19f, -2e19f}, 2e19f},
      {vfr_GS_RMC, false, {1e13f, -1e13f}, 0.0f},
      {vfr_GS_RMC, false, {1e13f, 1e13f},
       static_cast<float>(std::pow(std::pow(static_cast<double>(1e13f), 3), 0.3333))},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(static_cast<int>(row.type));
    vfr_GroupRelator r;
    r.simTypeE = row.type;
    r.negSimHandlingE = row.neg;
    vfr_GroupCue g;
    for (float s : row.sims) g.cueArrE.pushBack(ValueCue(s));
    EXPECT_FLOAT_EQ(row.expected, r.sim(g, ValueCue(9.0f)));
  }
  for (vfr_GroupSimType t : {vfr_GS_RMS, vfr_GS_RMC, vfr_GS_MED}) {
    vfr_GroupRelator r;
    r.simTypeE = t;
    r.negSimHandlingE = true;
    EXPECT_EQ(head + " neg sim handling not implemented for " + vfr_name(t),
              fa_test::errorOf([&] { r.sim(groupOf({0.1f}), ValueCue(0)); }));
  }
  // Each cube joins the float sum unrounded: rounding it first ends one step lower here.
  vfr_GroupRelator cubes;
  cubes.simTypeE = vfr_GS_RMC;
  EXPECT_EQ(0x1.729626p-1f, cubes.sim(groupOf({0.1f, 0.93f, 0.31f, 0.88f}), ValueCue(0)));
  vfr_GroupRelator median;
  median.simTypeE = vfr_GS_MED;
  EXPECT_NE("(no error)", fa_test::errorOf([&] { median.sim(groupOf({}), ValueCue(0)); }));
}

TEST_F(GroupCueTest, PlainCuesGroupsOfGroupsAndTheCuesOwnSimilarity) {
  vfr_GroupRelator r;
  EXPECT_EQ(vfr_GS_MAX, r.simTypeE);
  EXPECT_FALSE(r.negSimHandlingE);
  EXPECT_FLOAT_EQ(0.3f, r.sim(ValueCue(0.3f), ValueCue(0.9f)));
  // A group on the second side: the first cue against each member.
  EXPECT_FLOAT_EQ(0.25f, r.sim(ValueCue(0.25f), groupOf({0.9f, -0.4f})));
  r.subRelatorE.assign(SumRelator());
  EXPECT_FLOAT_EQ(1.2f, r.sim(ValueCue(0.3f), ValueCue(0.9f)));

  // Group against group under AVG with the sum relator: each member of the
  // first against the second group's members, averaged, then averaged.
  r.simTypeE = vfr_GS_AVG;
  const vfr_GroupCue a = groupOf({0.1f, 0.3f});
  const vfr_GroupCue b = groupOf({0.2f, 0.6f});
  EXPECT_FLOAT_EQ(((0.3f + 0.7f) / 2 + (0.5f + 0.9f) / 2) / 2, r.sim(a, b));

  EXPECT_FLOAT_EQ(0.0f, groupOf({-0.5f, -0.1f}).sim(ValueCue(1)));
  EXPECT_FLOAT_EQ(0.7f, groupOf({0.2f, 0.7f}).sim(groupOf({1, 2})));
  EXPECT_FLOAT_EQ(0.0f, groupOf({}).sim(ValueCue(1)));

  vfr_GroupCue bad;
  bad.cueArrE.pushBack(ebs_IntArr());
  EXPECT_NE(std::string::npos,
            fa_test::errorOf([&] { r.sim(bad, ValueCue(0)); }).find("member 0 of class 'ebs_IntArr' is not a cue"));
}

TEST_F(GroupCueTest, StoredFormsAndNames) {
  vfr_GroupRelator r;
  r.simTypeE = vfr_GS_RMC;
  r.negSimHandlingE = true;
  const std::string text = fa_test::formOf(r);
  EXPECT_NE(std::string::npos, text.find("sim type = vfr_GS_RMC\nneg sim handling = "));
  EXPECT_NE(std::string::npos, text.find("\nsub relator = "));

  // Version 1.00 carries "sub dim", which is dropped.
  std::string old = text;
  old.replace(old.find("1.01"), 4, "1.00");
  const size_t neg = old.find("neg sim handling = ");
  old.replace(neg, old.find('\n', neg) - neg, "sub dim = 5");
  vfr_GroupRelator back;
  back.negSimHandlingE = false;
  esm_InMemStream in(old.data(), static_cast<int32>(old.size()), esm_IO_ASCII);
  ASSERT_EQ("(no error)", fa_test::errorOf([&] { back.read(in); }));
  EXPECT_EQ(vfr_GS_RMC, back.simTypeE);
  EXPECT_FALSE(back.negSimHandlingE);

  std::string lower = text;
  lower.replace(lower.find("vfr_GS_RMC"), 10, "vfr_gs_rmc");
  esm_InMemStream in2(lower.data(), static_cast<int32>(lower.size()), esm_IO_ASCII);
  EXPECT_NE(std::string::npos, fa_test::errorOf([&] { back.read(in2); })
                                   .find("vfr_GroupSimType vfr_groupSimType( const char* nameA ): could not parse "
                                         "'vfr_gs_rmc'"));
  EXPECT_EQ(vfr_GS_RMC, back.simTypeE);
  EXPECT_EQ("ert_Error const char* vfr_name( vfr_GroupSimType typeA ): unhandled type value '5'",
            fa_test::errorOf([] { vfr_name(static_cast<vfr_GroupSimType>(5)); }));
  EXPECT_EQ(vfr_GS_MED, vfr_groupSimType("vfr_GS_MED"));

  EXPECT_NE(std::string::npos, fa_test::formOf(vfr_GroupCue()).find("\ncue arr = "));
}

}  // namespace
