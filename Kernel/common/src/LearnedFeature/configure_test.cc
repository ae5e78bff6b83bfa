// The command text of vlf_configure on a feature that records each call,
// and the pose helpers the channels rely on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/LearnedFeature/configure.h"
#include "Kernel/common/src/LearnedFeature/feature.h"
#include "Kernel/common/src/LearnedFeature/sequence.h"
#include "Kernel/common/src/LearnedFeature/specs.h"
#include "Kernel/common/src/LearnedFeature/testing/compact_test_util.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_test_util.h"

namespace {

class FeatureConfigure : public vlf_test::LearnedFeatureTest {};

// Repeats the signature text of configure.cc. The error tests compare whole messages, so the two
// must change together.
const char kSig[] = "void vlf_configure( vlf_Feature& featureA, const ebs_String& commandA )";

std::string num(float vA) {
  char buf[32];
  // With %g whole angles log without decimals, 90 as "90", and non-finite ones as "inf" or "nan",
  // which the expected logs rely on.
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(vA));
  return buf;
}

// Ten stages; every operation the commands reach is logged.
class Recorder : public vlf_Feature {
 public:
  // A fixed count makes clipping predictable: "clip stages = 2" has to log "active 8".
  int32 stages() const override { return 10; }
  int32 activeStages() const override { return activeE; }
  const vlf_Specs& specs() const override { return specsE; }
  void specs(const vlf_Specs& specsA) const override {
    specsE = specsA;
    log += "specs;";
  }
  // Stores and logs the number as it arrives, without clamping, so the tests see what the parser
  // passed on, such as -4.
  void activeStages(int32 stagesA) override {
    activeE = stagesA;
    log += "active " + std::to_string(stagesA) + ";";
  }
  void resetActiveStages() override {
    activeE = 10;
    log += "reset;";
  }
  float activity(const vlf_Patch&) const override { return 0.0f; }
  using vlf_Feature::evaluate;
  int32 evaluate(const vlf_Patch&, vlf_Opinion&) const override { return 0; }
  void roll(float angleA) override { log += "roll " + num(angleA) + ";"; }
  void mirror(float angleA) override { log += "mirror " + num(angleA) + ";"; }

  // Mutable, like specsE, because the specs setter is a const method and still has to record the
  // call.
  mutable std::string log;
  int32 activeE = 10;
  mutable vlf_Specs specsE;
};

// textA is the complete text after blanks are stripped, not just the failing command, since that
// is what the message quotes.
std::string usage(const std::string& textA) {
  return vlf_test::err(std::string(kSig) + ":\nCould not parse \"" + textA +
                       "\"\nValid commads are:\nmirror [hor|vert]\nroll <angle(deg)>\nactive stages = "
                       "[all|<number>]\nclip stages = <number>\nspecs [pan|tilt|roll] = <angle(deg)>\n");
}

TEST_F(FeatureConfigure, CommandsInOrder) {
  struct Case {
    const char* command;
    const char* log;
  };
  // Several rows probe limits. 99999999999 saturates to 2147483647; clipping -2147483648 of 10
  // stages gives 2147483658, which is clamped to the same value; 1e39 is beyond the float range
  // and arrives as inf. In "xroll90" position 4 is the second l, so no number is found and the
  // angle is 0.
  const Case cases[] = {
      {"", ""},
      {"mirror hor; roll 90;", "mirror 0;roll 90;"},
      {"mirror ver;", "mirror 90;"},
      {"roll -90;", "roll -90;"},
      {"roll 45.5;", "roll 45.5;"},
      {"r o l l\t1\t80;", "roll 180;"},
      {"clip stages = 2;", "active 8;"},
      {"active stages = all;", "reset;"},
      {"active stages = 3;activestages=-4;", "active 3;active -4;"},
      {"active stages = 99999999999;", "active 2147483647;"},
      {"clip stages = -2147483648;", "active 2147483647;"},
      {"roll abc;", "roll 0;"},
      // A keyword inside the command still selects it; the value is read
      // from the fixed position all the same.
      {"xroll 90;", "roll 0;"},
      // Angles no feature here takes are passed on all the same.
      {"roll nan;", "roll nan;"},
      {"roll 1e39;", "roll inf;"},
      {"roll -inf;", "roll -inf;"},
  };
  for (const Case& c : cases) {
    // A new recorder per row keeps one command's log and state out of the next.
    Recorder f;
    vlf_configure(f, ebs_String(c.command));
    EXPECT_EQ(f.log, c.log) << c.command;
  }
}

TEST_F(FeatureConfigure, SpecificationCommands) {
  Recorder f;
  // Tilt starts at a value the commands must replace, the roll deviation at one they must leave
  // alone.
  f.specsE.tiltE = 5, f.specsE.rollDevE = 15;
  vlf_configure(f, ebs_String("specs pan = 30; specs roll = 15; specs tilt = 22.5;"));
  // One store per command, and no "roll" entry: "specs roll" must not reach the branch that turns
  // the feature.
  EXPECT_EQ(f.log, "specs;specs;specs;");
  EXPECT_EQ(f.specsE.panE, 30.0f);
  EXPECT_EQ(f.specsE.rollE, 15.0f);
  // Specs angles are read as integers, so parsing 22.5 stops at the point.
  EXPECT_EQ(f.specsE.tiltE, 22.0f);
  EXPECT_EQ(f.specsE.rollDevE, 15.0f);
  // Never set in this test, so it shows that the default survives three rounds of copying and
  // storing.
  EXPECT_EQ(f.specsE.scaleDevE, -1.0f);
}

TEST_F(FeatureConfigure, Errors) {
  struct Case {
    const char* command;
    std::string error;
    const char* logBefore;
  };
  // The quotes are empty because a text of blanks alone passes the test for an empty command and
  // is only then stripped to nothing.
  const std::string unterminated = vlf_test::err(std::string(kSig) + ":\ncommand '' must terminate with ';'");
  // The last column separates the two kinds of failure. A missing final ';' is noticed before
  // anything runs, so the log stays empty; an unknown command throws after its predecessors took
  // effect. In "roll 90;;" the unknown command is the empty one between the semicolons.
  // "mirrorvert" fails because the mirror keywords must match the whole command.
  const Case cases[] = {
      {"   \t ", unterminated, ""},
      {"roll 90", vlf_test::err(std::string(kSig) + ":\ncommand 'roll90' must terminate with ';'"), ""},
      {"mirror vert;", usage("mirrorvert;"), ""},
      {";", usage(";"), ""},
      {"roll 90;;", usage("roll90;;"), "roll 90;"},
      {"roll 90; jump; roll 90;", usage("roll90;jump;roll90;"), "roll 90;"},
  };
  for (const Case& c : cases) {
    Recorder f;
    EXPECT_EQ(vlf_test::errorOf([&] { vlf_configure(f, ebs_String(c.command)); }), c.error) << c.command;
    EXPECT_EQ(f.log, c.logBefore) << c.command;
  }
}

// The compact features refuse angles themselves; earlier commands stay.
TEST_F(FeatureConfigure, FeatureErrorsPassThrough) {
  for (const char* roll : {"roll 45;", "roll 1e39;", "roll nan;"}) {
    // Three stages, all active, so the clip command leaves 2; that number surviving the exception
    // proves the first command was kept.
    vlf_CompactQuadFeature f = vlf_test::quadFeature(24, 24, {1, 1, 1}, {-1.0f, -1.0f, -1.0f}, 3);
    EXPECT_NE(vlf_test::errorOf([&] { vlf_configure(f, ebs_String((std::string("clip stages = 1; ") + roll).c_str())); })
                  .find("angleA must be multiple of 90 within range -270, ..., 270"),
              std::string::npos)
        << roll;
    EXPECT_EQ(f.activeStages(), 2);
  }
  // A sequence hands the angle to its members: without any, nothing turns.
  vlf_Sequence empty;
  // The same infinite angle that a compact feature refuses must raise nothing here.
  EXPECT_EQ(vlf_test::errorOf([&] { vlf_configure(empty, ebs_String("roll inf;")); }), "(no error)");
}

TEST_F(FeatureConfigure, SpecsOverlapAndCoverage) {
  vlf_Specs s;
  s.rollDevE = 15;
  // The expected values fit a span of -15 to 15: a stretch of 5 starting at -10 lies inside and
  // gives 5, while one starting at 20 misses the end by 5 and gives -5.
  EXPECT_EQ(s.rollOverlap(-10, 5), 5.0f);
  EXPECT_EQ(s.rollOverlap(20, 10), -5.0f);
  // Bounded wraps: huge and non-finite starts end.
  EXPECT_TRUE(std::isfinite(s.rollOverlap(3e38f, 10)));
  s.tiltE = 10, s.tiltDevE = 5, s.panE = -20, s.panDevE = 10;
  // Tilt spans 5 to 15, pan -30 to -10 and roll -15 to 15. This pose and the next sit exactly on
  // the ends, which count as covered even with tolerance 0.
  EXPECT_TRUE(s.covers(15, -30, 15, 0));
  EXPECT_TRUE(s.covers(5, -10, -15, 0));
  EXPECT_FALSE(s.covers(15.5f, -30, 15, 0));
  // Tilt is 0.05 past its end, within the tolerance of 0.1.
  EXPECT_TRUE(s.covers(15.05f, -30, 15, 0.1f));
  // Not wrapped: 359 is far from 0.
  EXPECT_FALSE(s.covers(10, -20, 359, 0.1f));
}

}  // namespace
