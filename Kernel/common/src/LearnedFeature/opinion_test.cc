/*
 * Checks the opinion as a value: its defaults and reset, its score, its two stored forms and its
 * assignment through the generic object type. Two helpers carry the cases, one filling all six
 * fields in a single call and one comparing all six, so a field that a copy, read or reset drops
 * shows up at once. The squashing function is checked on its own against the standard tanh.
 */
#include "Kernel/common/src/LearnedFeature/opinion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Kernel/common/src/LearnedFeature/specs.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_test_util.h"

namespace {

using vlf_test::err;
using vlf_test::errorOf;
using vlf_test::formOf;
using vlf_test::readFrom;

class OpinionTest : public vlf_test::LearnedFeatureTest {};

vlf_Opinion opinionOf(float activityA, uint32 stageA, uint32 stagesA, int32 statusA, float confidenceA,
                      int32 hitA) {
  vlf_Opinion o;
  o.activityE = activityA, o.stageE = stageA, o.stagesE = stagesA;
  o.statusE = statusA, o.confidenceE = confidenceA, o.hitE = hitA;
  return o;
}

void expectFields(const vlf_Opinion& oA, float activityA, uint32 stageA, uint32 stagesA, int32 statusA,
                  float confidenceA, int32 hitA) {
  EXPECT_EQ(oA.activityE, activityA);
  EXPECT_EQ(oA.stageE, stageA);
  EXPECT_EQ(oA.stagesE, stagesA);
  EXPECT_EQ(oA.statusE, statusA);
  EXPECT_EQ(oA.confidenceE, confidenceA);
  EXPECT_EQ(oA.hitE, hitA);
}

TEST_F(OpinionTest, DefaultsAndResetKeepTheHit) {
  vlf_Opinion o;
  expectFields(o, 0, 0, 0, 0, 0, 1);
  // A hit of 9, not the default 1, shows that reset leaves the field alone instead of setting it
  // back to its default.
  o = opinionOf(2.5f, 3, 4, 1, 7, 9);
  o.reset();
  expectFields(o, 0, 0, 0, -1, 0, 9);
}

TEST_F(OpinionTest, ScoreCountsStagesAndBreaksTiesByConfidence) {
  struct Row {
    const char* name;
    vlf_Opinion opinion;
    double score;
  };
  // Confidence is 0 in each row, so the fraction is exactly 0.5 and the scores can be compared
  // without a tolerance. Status 1 picks stages (5 gives 5.5), while 0 and -1 pick stage.
  const Row rows[] = {
      {"default", vlf_Opinion(), 0.5},
      {"rejected at stage 3", opinionOf(0, 3, 7, -1, 0, 1), 3.5},
      {"accepted early counts every stage", opinionOf(0, 2, 5, 1, 0, 1), 5.5},
      {"accepted counts the stages passed", opinionOf(0, 4, 9, 0, 0, 1), 4.5},
      {"stage near the uint32 end", opinionOf(0, 4294967295u, 0, -1, 0, 1), 4294967295.5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.opinion.score(), row.score);
    EXPECT_EQ(row.opinion.rating(), row.score);
  }
  // base + 1 / (1 + exp( -c )), c in single precision first.
  const vlf_Opinion o = opinionOf(0, 2, 0, -1, 1234.5f, 1);
  // The float product must be rounded before it is widened, as in score(); a product taken in
  // double could miss the 1e-15 tolerance.
  const double c = static_cast<double>(1234.5f * 0.001f);
  EXPECT_NEAR(o.score(), 2.0 + 1.0 / (1.0 + std::exp(-c)), 1e-15);
  // The exponential never overflows: the fraction tends to 0 or 1.
  EXPECT_EQ(opinionOf(0, 6, 0, -1, 3e38f, 1).score(), 7.0);
  // Here c is about -3e35, its exponential is 0 and the squashed value -1, so the fraction is 0.5
  // - 0.5 = 0.
  EXPECT_EQ(opinionOf(0, 6, 0, -1, -3e38f, 1).score(), 6.0);
  EXPECT_EQ(opinionOf(0, 6, 0, -1, INFINITY, 1).score(), 7.0);
}

TEST_F(OpinionTest, HalfTanhIsOverflowFreeTanhOfHalf) {
  for (double t = -1000.0; t <= 1000.0; t += 0.37) {
    EXPECT_NEAR(vlf_halfTanh(t), std::tanh(t / 2), 1e-15) << t;
  }
  EXPECT_EQ(vlf_halfTanh(1e300), 1.0);
  EXPECT_EQ(vlf_halfTanh(-1e300), -1.0);
  EXPECT_EQ(vlf_halfTanh(0.0), 0.0);
}

TEST_F(OpinionTest, StoredFormsKeepTheirLayout) {
  // The largest uint32 and the negative status and hit show a field written or read with the wrong
  // signedness.
  const vlf_Opinion o = opinionOf(-1.5f, 3, 4294967295u, -1, 0.125f, -7);
  EXPECT_EQ(formOf(o),
            "vlf_Opinion 1.00\n"
            "activity =   -1.5\n"
            "stage =      3\n"
            "stages =     4294967295\n"
            "status =     -1\n"
            "confidence = 0.125\n"
            "hit = -7\n");
  const std::string binary = formOf(o, esm_IO_BINARY);
  ASSERT_EQ(binary.size(), 6u + 4u + 24u);
  // The explicit length of 24, six fields of 4 bytes, keeps the zero bytes in the expected string;
  // without it the string would end at the first one.
  EXPECT_EQ(binary.substr(10), std::string("\x00\x00\xc0\xbf"
                                           "\x03\x00\x00\x00"
                                           "\xff\xff\xff\xff"
                                           "\xff\xff\xff\xff"
                                           "\x00\x00\x00\x3e"
                                           "\xf9\xff\xff\xff",
                                           24));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vlf_Opinion back;
    readFrom(back, formOf(o, type), type);
    expectFields(back, -1.5f, 3, 4294967295u, -1, 0.125f, -7);
  }
}

TEST_F(OpinionTest, AssignmentChecksTheClass) {
  vlf_Opinion o = opinionOf(1, 2, 3, 0, 4, 5);
  EXPECT_EQ(errorOf([&] { o = static_cast<const ebs_Object&>(vlf_Specs()); }),
            err("ebs_Object& vlf_Opinion::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'vlf_Specs&' into 'vlf_Opinion&'"));
  // The class check comes before the first field is copied, so the refused assignment has changed
  // nothing.
  expectFields(o, 1, 2, 3, 0, 4, 5);
  const vlf_Opinion copy(static_cast<const ebs_Object&>(o));
  expectFields(copy, 1, 2, 3, 0, 4, 5);
  EXPECT_TRUE(vlf_Opinion() == static_cast<const ebs_Object&>(o));
  EXPECT_FALSE(o == static_cast<const ebs_Object&>(vlf_Specs()));
}

}  // namespace
