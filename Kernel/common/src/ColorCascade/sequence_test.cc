// The stage sequence: the spread of active stages over the members, the
// cascade through one opinion, what it takes from its first and last
// members, copies, and what reading and adding refuse.
#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/ColorCascade/colorcascadelib.h"
#include "Kernel/common/src/ColorCascade/sequence.h"
#include "Kernel/common/src/ColorCascade/specs.h"
#include "Kernel/common/src/ColorCascade/testing/cc_test_util.h"

namespace {

using fa_test::errorOf;
using fa_test::formOf;
using vcf_test::constantFeature;

class SequenceTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { vcf_init(); }
};

// Members of nA stages, each stage one atom of activity 1 and threshold 0.
vcf_QuadFeature stagesOf(int32 nA) {
  std::vector<std::vector<float>> stages(static_cast<size_t>(nA), std::vector<float>{1.0f});
  return constantFeature(stages, std::vector<float>(static_cast<size_t>(nA), 0.0f));
}

TEST_F(SequenceTest, EmptySequence) {
  vcf_Sequence s;
  vcf_test::PatchOf p(vcf_test::randomImage(8, 8, 3), vcf_YRGB);
  EXPECT_EQ(1, s.step());
  EXPECT_EQ(0, s.patchWidth());
  EXPECT_EQ(0, s.patchHeight());
  EXPECT_EQ(0, s.atoms());
  EXPECT_EQ(0, s.stages());
  EXPECT_EQ(0, s.activeStages());
  EXPECT_EQ(0.0f, s.activity(p.patch));
  EXPECT_EQ(-1, s.evaluate(p.patch));
  vcf_Opinion o;
  o.statusE = 7;
  EXPECT_EQ(7, s.evaluate(p.patch, o));
  EXPECT_EQ("ert_Error const vcf_Specs& vcf_Sequence::specs() const:\nsequence is empty", errorOf([&] { s.specs(); }));
  EXPECT_EQ("ert_Error void vcf_Sequence::specs( const vcf_Specs& specsA ):\nsequence is empty",
            errorOf([&] { s.specs(vcf_Specs()); }));
  EXPECT_EQ("ert_Error float vcf_Feature::fpr( int32 stagesA ) const:\nfunction is not available in vcf_Sequence",
            errorOf([&] { s.fpr(1); }));
}

TEST_F(SequenceTest, ActiveStagesSpreadFromTheFront) {
  struct Case {
    int32 request;
    int32 activeSize;
    std::vector<int32> memberStages;  // active stages of each member after
  };
  // The third member keeps its own 2 active stages when it takes no part.
  const Case cases[] = {{5, 2, {3, 2, 2}},  {7, 2, {3, 4, 2}},   {3, 1, {3, 4, 2}},
                        {12, 3, {3, 4, 5}}, {100, 3, {3, 4, 5}}, {1, 1, {1, 4, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    vcf_Sequence s;
    for (int32 n : {3, 4, 5}) s.add(stagesOf(n));
    s.member(2).activeStages(2);
    s.activeStages(c.request);
    EXPECT_EQ(c.activeSize, s.activeSizeE);
    for (int32 i = 0; i < 3; ++i) EXPECT_EQ(c.memberStages[static_cast<size_t>(i)], s.member(i).activeStages()) << i;
    EXPECT_EQ(c.request < 12 ? c.request : 12, s.activeStages());
  }
  vcf_Sequence s;
  s.add(stagesOf(2));
  std::string before = formOf(s);
  EXPECT_EQ("ert_Error void vcf_Sequence::activeStages( int32 stagesA ):\nstagesA <= 0",
            errorOf([&] { s.activeStages(0); }));
  EXPECT_EQ(before, formOf(s));
  s.activeSizeE = -1;
  EXPECT_EQ(2, s.activeStages());
}

TEST_F(SequenceTest, CascadeThroughOneOpinion) {
  vcf_test::PatchOf p(vcf_test::randomImage(8, 8, 3), vcf_YRGB);
  // The first member rejects at its second stage: the second member is not
  // asked (its stages would count), the own opinion keeps the first's.
  vcf_Sequence s;
  s.add(constantFeature({{1.0f}, {-2.0f}, {1.0f}}, {0.5f, 0.0f, 0.0f}));
  s.add(stagesOf(4));
  EXPECT_EQ(-1, s.evaluate(p.patch));
  EXPECT_EQ(-1, s.opinion().statusE);
  EXPECT_EQ(1u, s.opinion().stageE);
  EXPECT_EQ(3u, s.opinion().stagesE);
  EXPECT_EQ(-1.0f, s.opinion().activityE);
  EXPECT_EQ(0.5f, s.opinion().confidenceE);
  // Every member passes: stage equals stages, the activity runs on.
  vcf_Sequence pass;
  pass.add(stagesOf(2));
  pass.add(stagesOf(3));
  EXPECT_EQ(0, pass.evaluate(p.patch, 2.0f));
  EXPECT_EQ(5u, pass.opinion().stageE);
  EXPECT_EQ(5u, pass.opinion().stagesE);
  EXPECT_EQ(5.0f, pass.opinion().activityE);
  EXPECT_EQ(5.0f, pass.activity(p.patch));
  // Into the caller's opinion, continuing its sums.
  vcf_Opinion o;
  o.activityE = 1.0f;
  o.stageE = 1;
  EXPECT_EQ(0, pass.evaluate(p.patch, o));
  EXPECT_EQ(6.0f, o.activityE);
  EXPECT_EQ(6u, o.stageE);
  // Only the active members run; none for a stored -1 or 0.
  pass.activeSizeE = 1;
  EXPECT_EQ(2.0f, pass.activity(p.patch));
  EXPECT_EQ(0, pass.evaluate(p.patch));
  EXPECT_EQ(2u, pass.opinion().stagesE);
  for (int32 size : {-1, 0}) {
    pass.activeSizeE = size;
    EXPECT_EQ(-1, pass.evaluate(p.patch));
    EXPECT_EQ(0.0f, pass.activity(p.patch));
  }
  pass.activeSizeE = 9;  // set by hand past the members: runs both, no more
  EXPECT_EQ(0, pass.evaluate(p.patch));
  EXPECT_EQ(5u, pass.opinion().stagesE);
}

TEST_F(SequenceTest, MembersAndCopies) {
  vcf_QuadFeature first = stagesOf(2);
  first.specsE.transDevE = 1.0f;
  vcf_QuadFeature last = stagesOf(1);
  last.patchWidthE = 6;
  last.specsE.rollE = 33.0f;
  vcf_Sequence s;
  s.add(first);
  s.add(last);
  first.patchWidthE = 99;  // the sequence holds a copy
  EXPECT_EQ(8, s.patchWidth());
  EXPECT_EQ(2, s.step());
  EXPECT_EQ(33.0f, s.specs().rollE);
  EXPECT_EQ(2, s.activeSizeE);
  EXPECT_EQ(3, s.atoms());
  s.add(vcf_classIdOf(vcf_CID_QuadFeature));
  EXPECT_EQ(3, s.activeSizeE);
  // Assignment copies members and active size, not the last opinion.
  vcf_test::PatchOf p(vcf_test::randomImage(8, 8, 3), vcf_YRGB);
  vcf_Sequence other;
  other.evaluate(p.patch);
  s.activeSizeE = 1;
  other = s;
  EXPECT_EQ(formOf(s), formOf(other));
  EXPECT_EQ(-1, other.opinion().statusE);
  EXPECT_EQ(0u, other.opinion().stagesE);
  other.member(0).roll(90.0f);
  EXPECT_EQ(8, s.member(0).patchHeight());

  // A member that is no feature, or one larger than the first, is refused.
  std::string before = formOf(s);
  EXPECT_NE("(no error)", errorOf([&] { s.add(vcf_classIdOf(vcf_CID_Specs)); }));
  vcf_QuadFeature wide = stagesOf(1);
  wide.patchWidthE = 9;
  EXPECT_NE("(no error)", errorOf([&] { s.add(wide); }));
  EXPECT_EQ(before, formOf(s));
}

TEST_F(SequenceTest, ReadRefusals) {
  vcf_Sequence s;
  s.add(stagesOf(2));
  vcf_Sequence inner;
  inner.add(stagesOf(1));
  s.add(inner);
  std::string text = formOf(s);
  vcf_Sequence back;
  back.readFromString(text.c_str());
  EXPECT_EQ(text, formOf(back));
  EXPECT_EQ(3, back.stages());
  auto replaced = [&](const std::string& fromA, const std::string& toA) {
    return vcf_test::replaced(text, fromA, toA);
  };
  ebs_FloatArr notAFeature;
  notAFeature.pushBack(1.0f);
  std::string innerText = formOf(inner);
  // The last "patch width" is the inner member's.
  const std::string larger = vcf_test::replaced(text, "patch width =    8", "patch width =    9", true);
  vcf_test::expectRefused<vcf_Sequence>({
      {"member not a feature", replaced(innerText, formOf(notAFeature))},
      {"member larger than the first", larger},
  });
  // A refused read leaves the sequence as it was; it kept the members read,
  // the larger one behind the first, run past the first's window.
  vcf_Sequence kept = back;
  EXPECT_NE("(no error)", errorOf([&] { kept.readFromString(larger.c_str()); }));
  EXPECT_EQ(text, formOf(kept));
  // An active size outside 0 .. members is taken as stored: activeStages()
  // counts -1 and larger sizes as every member, the evaluations run the
  // members that exist and none for a negative size.
  vcf_test::PatchOf p(vcf_test::randomImage(8, 8, 3), vcf_YRGB);
  struct Stored {
    int32 activeSize;
    int32 activeStages;
    int32 status;
    uint32 stagesRun;
  };
  const Stored stored[] = {{-1, 3, -1, 0}, {-2, 0, -1, 0}, {3, 3, 0, 3}, {7, 3, 0, 3}};
  for (const Stored& c : stored) {
    SCOPED_TRACE(c.activeSize);
    vcf_Sequence read;
    read.readFromString(replaced("active size = 2\n", "active size = " + std::to_string(c.activeSize) + "\n").c_str());
    EXPECT_EQ(c.activeSize, read.activeSizeE);
    EXPECT_EQ(c.activeStages, read.activeStages());
    EXPECT_EQ(c.status, read.evaluate(p.patch));
    EXPECT_EQ(c.stagesRun, read.opinion().stagesE);
  }
}

// The member array is public: what a caller puts there after a valid read
// is refused where the sequence takes its members, not run as a feature.
TEST_F(SequenceTest, MembersPutInTheArrayAreCheckedAtUse) {
  vcf_Sequence stored;
  stored.add(stagesOf(2));
  stored.add(stagesOf(1));
  const std::string text = formOf(stored);
  const std::string sig = "ert_Error const vcf_Feature& vcf_Sequence::member( int32 indexA ) const:\n";
  vcf_test::PatchOf p(vcf_test::randomImage(8, 8, 3), vcf_YRGB);
  struct Case {
    const char* name;
    int32 index;
    ebs_ObjectRef put;
    std::string error;
  };
  const Case cases[] = {
      {"another class first", 0, ebs_ObjectRef(ebs_FloatArr()), sig + "member 0 (ebs_FloatArr) must inherit vcf_Feature"},
      {"another class later", 1, ebs_ObjectRef(vcf_Specs()), sig + "member 1 (vcf_Specs) must inherit vcf_Feature"},
      {"an empty member", 1, ebs_ObjectRef(), sig + "member 1 holds no object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vcf_Sequence s;
    s.readFromString(text.c_str());
    s.arrE[c.index] = c.put;
    EXPECT_EQ(c.error, errorOf([&] { s.evaluate(p.patch); }));
    vcf_Opinion o;
    EXPECT_EQ(c.error, errorOf([&] { s.evaluate(p.patch, o, 2.0f); }));
    EXPECT_EQ(c.error, errorOf([&] { s.activity(p.patch); }));
    EXPECT_EQ(c.error, errorOf([&] { s.stages(); }));
    EXPECT_EQ(c.error, errorOf([&] { s.roll(90.0f); }));
    EXPECT_EQ(c.error, errorOf([&] { s.member(c.index); }));
  }
  vcf_Sequence s;
  s.readFromString(text.c_str());
  for (int32 index : {-1, 2}) {
    EXPECT_EQ(sig + "index " + std::to_string(index) + " is outside 0 .. 1", errorOf([&] { s.member(index); }));
  }
}

}  // namespace
