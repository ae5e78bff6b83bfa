#include "Kernel/common/src/LearnedFeature/specs.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_test_util.h"

namespace {

using vlf_test::err;
using vlf_test::errorOf;
using vlf_test::formOf;
using vlf_test::readFrom;

class SpecsTest : public vlf_test::LearnedFeatureTest {};

uint32 bitsOf(float vA) {
  uint32 bits;
  std::memcpy(&bits, &vA, 4);
  return bits;
}

vlf_Specs specsOf(float tiltA, float panA, float rollA, float tiltDevA, float panDevA, float rollDevA,
                  float transDevA, float scaleDevA) {
  vlf_Specs s;
  s.tiltE = tiltA, s.panE = panA, s.rollE = rollA;
  s.tiltDevE = tiltDevA, s.panDevE = panDevA, s.rollDevE = rollDevA;
  s.transDevE = transDevA, s.scaleDevE = scaleDevA;
  return s;
}

void expectSameBits(const vlf_Specs& aA, const vlf_Specs& bA) {
  const float a[8] = {aA.tiltE, aA.panE, aA.rollE, aA.tiltDevE, aA.panDevE, aA.rollDevE, aA.transDevE, aA.scaleDevE};
  const float b[8] = {bA.tiltE, bA.panE, bA.rollE, bA.tiltDevE, bA.panDevE, bA.rollDevE, bA.transDevE, bA.scaleDevE};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bitsOf(a[i]), bitsOf(b[i])) << "field " << i;
}

TEST_F(SpecsTest, DefaultFormsAreTheStoredOnes) {
  vlf_Specs s;
  EXPECT_EQ(formOf(s),
            "vlf_Specs 1.00\n"
            "tilt =      0\n"
            "pan =       0\n"
            "roll =      0\n"
            "tilt dev =  0\n"
            "pan dev =   0\n"
            "roll dev =  0\n"
            "trans dev = 0\n"
            "scale dev = -1\n");
  // Tag (zero byte, mode byte, class id), version 100, eight floats.
  const std::string binary = formOf(s, esm_IO_BINARY);
  ASSERT_EQ(binary.size(), 42u);
  EXPECT_EQ(binary.substr(2, 8), std::string("\x0c\x50\x42\x00\x64\x00\x00\x00", 8));
  EXPECT_EQ(binary.substr(10, 28), std::string(28, '\0'));
  EXPECT_EQ(binary.substr(38), std::string("\x00\x00\x80\xbf", 4));
}

TEST_F(SpecsTest, BothFormsReadBackWhatTheyShow) {
  const vlf_Specs s = specsOf(-12.5f, 30.0f, -180.0f, 7.25f, 15.0f, 40.0f, 1.5f, 0.0625f);
  vlf_Specs back;
  readFrom(back, formOf(s));
  expectSameBits(s, back);
  // Binary keeps every bit, -0, the smallest subnormal and NaN included.
  const vlf_Specs odd = specsOf(-0.0f, std::numeric_limits<float>::denorm_min(), std::nanf("7"), 1e38f, -1e-30f,
                                3.0f, -2.0f, 123456.789f);
  vlf_Specs bin;
  readFrom(bin, formOf(odd, esm_IO_BINARY), esm_IO_BINARY);
  expectSameBits(odd, bin);
}

TEST_F(SpecsTest, TextReadingSkipsCommentsButWantsTheKeysInOrder) {
  vlf_Specs s;
  readFrom(s,
           "vlf_Specs 1.00\n  tilt =   1\n# a comment\n\n pan = 2 roll = 3\ntilt dev = 4 pan dev = 5\n"
           "roll dev = 6\n\ttrans dev = 7 scale dev = 8\n");
  expectSameBits(s, specsOf(1, 2, 3, 4, 5, 6, 7, 8));
  vlf_Specs swapped;
  EXPECT_NE(errorOf([&] { readFrom(swapped, "vlf_Specs 1.00\npan = 2\ntilt = 1\n"); }).find("expected 'tilt ='"),
            std::string::npos);
  vlf_Specs missing;
  EXPECT_NE(errorOf([&] { readFrom(missing, "vlf_Specs 1.00\ntilt = 1\npan = 2\nroll = 3\n"); }), "(no error)");
  vlf_Specs newer;
  EXPECT_NE(errorOf([&] { readFrom(newer, "vlf_Specs 1.01\ntilt = 1\n"); }).find("newer"), std::string::npos);
}

float halfTurn(float vA) { return vA > 180.0f ? vA - 360.0f : vA; }

TEST_F(SpecsTest, RollWrapsIntoTheHalfTurnKeepingBothEnds) {
  struct Row {
    float roll, angle, expected;
  };
  const Row rows[] = {
      {170, 90, -100}, {0, -270, 90}, {180, 0, 180},     {10, 720, 10},   {0, 190, -170},
      {0, 180, 180},   {0, -540, -180}, {0, 540, 180},   {-180, 0, -180}, {0.25f, 1080.5f, 0.75f},
      {0, 3e7f, 120}, {0, -3e7f, -120},
      // Beyond 2^26 the float steps round: their result, not the exact one.
      {0.1f, 3.3e8f, -128}, {0, 1.6e9f, 168}, {0, 5e9f, -64}, {0, -5e9f, 64},
      // Where a step of 360 no longer moves the float: reduced exactly first.
      {0, 1e10f, halfTurn(std::fmod(1e10f, 360.0f))}, {0, 1e30f, halfTurn(std::fmod(1e30f, 360.0f))},
      // A float sum past the float range (it was an infinite roll): the sum
      // reduced in double, 6e38 being -56 modulo 360.
      {3e38f, 3e38f, -56}, {-3e38f, -3e38f, 56},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.roll << " by " << row.angle);
    vlf_Specs s = specsOf(1, 2, row.roll, 3, 4, 5, 6, 7);
    s.roll(row.angle);
    EXPECT_EQ(s.rollE, row.expected);
    EXPECT_EQ(s.rollDevE, 5.0f);
    EXPECT_EQ(s.panE, 2.0f);
  }
  // Non-finite rolls stay as they are instead of looping for ever.
  vlf_Specs inf;
  inf.roll(std::numeric_limits<float>::infinity());
  EXPECT_EQ(inf.rollE, std::numeric_limits<float>::infinity());
  vlf_Specs nan;
  nan.roll(std::nanf(""));
  EXPECT_TRUE(std::isnan(nan.rollE));
}

TEST_F(SpecsTest, MirrorsFlipSignsAndReflectTheRoll) {
  const vlf_Specs start = specsOf(5, 0, 30, 1, 2, 3, 4, 5);
  vlf_Specs once = start;
  once.mirror(0);
  EXPECT_TRUE(std::signbit(once.panE));
  EXPECT_EQ(once.rollE, -30.0f);
  EXPECT_EQ(once.tiltE, 5.0f);
  once.mirror(0);
  expectSameBits(once, start);

  struct Row {
    float roll, expected;
  };
  for (const Row& row : {Row{0, -180}, Row{-180, 0}, Row{180, 0}, Row{30, 150}, Row{-30, -150}}) {
    vlf_Specs s = specsOf(1, 10, row.roll, 2, 3, 4, 5, 6);
    s.mirror(90);
    EXPECT_EQ(s.rollE, row.expected) << row.roll;
    EXPECT_EQ(s.panE, -10.0f);
    EXPECT_EQ(s.rollDevE, 4.0f);
  }

  for (float angle : {45.0f, -90.0f, 180.0f}) {
    vlf_Specs s = start;
    EXPECT_EQ(errorOf([&] { s.mirror(angle); }),
              err("void vlf_Specs::mirror( float angleA ):\nonly angle values 0, 90 are allowed"));
    expectSameBits(s, start);
  }
}

TEST_F(SpecsTest, RollOverlapAndContainment) {
  EXPECT_EQ(specsOf(0, 0, 0, 0, 0, 15, 0, -1).rollOverlap(-30, 60), 30.0f);
  EXPECT_EQ(specsOf(0, 0, 90, 0, 0, 15, 0, -1).rollOverlap(-30, 60), -45.0f);
  // Starts are wrapped first; the ranges are not split at 180.
  EXPECT_EQ(specsOf(0, 0, 0, 0, 0, 15, 0, -1).rollOverlap(330, 60), 30.0f);
  EXPECT_EQ(specsOf(0, 0, 170, 0, 0, 20, 0, -1).rollOverlap(-180, 10), -320.0f);
  EXPECT_TRUE(std::isfinite(specsOf(0, 0, 0, 0, 0, 15, 0, -1).rollOverlap(1e35f, 60)));
  // Stored roll and deviation whose difference passes the float range: the
  // ends were infinite and the overlap NaN. In double the range runs from 56
  // (-6e38 modulo 360) up; a negative deviation as large leaves the overlap
  // at the float range's end.
  EXPECT_EQ(specsOf(0, 0, -3e38f, 0, 0, 3e38f, 0, -1).rollOverlap(-30, 60), -26.0f);
  EXPECT_EQ(specsOf(0, 0, 3e38f, 0, 0, -3e38f, 0, -1).rollOverlap(-30, 60), -FLT_MAX);

  // Containment under its own name and the name the channel arrays give it.
  const vlf_Specs s = specsOf(10, -20, 170, 5, 4, 3, 0, -1);
  const struct {
    float tilt, pan, roll, margin;
    bool inside;
  } poses[] = {
      {15.5f, -20, 170, 0.5f, true},  // exactly deviation plus margin
      {15.75f, -20, 170, 0.5f, false},
      {10, -24, 173, 0, true},
      {10, -20, -170, 0.1f, false},  // the roll difference is not wrapped
  };
  for (const auto& p : poses) {
    SCOPED_TRACE(p.tilt);
    EXPECT_EQ(p.inside, s.contains(p.tilt, p.pan, p.roll, p.margin));
    EXPECT_EQ(p.inside, s.covers(p.tilt, p.pan, p.roll, p.margin));
  }
  // Differences and bounds past the float range, compared as numbers (both
  // were infinite, and every such pose was inside).
  const struct {
    float centre, dev, value, margin;
    bool inside;
  } wide[] = {
      {-3e38f, 3e38f, 3.4e38f, 3.3e38f, false},  // 6.4e38 from a bound of 6.3e38
      {-3e38f, 3e38f, 3e38f, 3.3e38f, true},     // 6e38 within 6.3e38
      {-3e38f, 1, 3e38f, 0, false},              // bound finite, difference not
      {0, 3e38f, 3e38f, 3e38f, true},            // bound infinite, difference not
  };
  for (const auto& w : wide) {
    SCOPED_TRACE(w.value);
    EXPECT_EQ(w.inside, specsOf(w.centre, 0, 0, w.dev, 0, 0, 0, -1).contains(w.value, 0, 0, w.margin));
    EXPECT_EQ(w.inside, specsOf(0, w.centre, 0, 0, w.dev, 0, 0, -1).contains(0, w.value, 0, w.margin));
    EXPECT_EQ(w.inside, specsOf(0, 0, w.centre, 0, 0, w.dev, 0, -1).contains(0, 0, w.value, w.margin));
  }
}

TEST_F(SpecsTest, AssignmentChecksTheClassAndEqualityComparesNoValues) {
  vlf_Specs s = specsOf(1, 2, 3, 4, 5, 6, 7, 8);
  const vlf_Specs before = s;
  EXPECT_EQ(errorOf([&] { s = static_cast<const ebs_Object&>(vlf_Opinion()); }),
            err("ebs_Object& vlf_Specs::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'vlf_Opinion&' into 'vlf_Specs&'"));
  expectSameBits(s, before);
  vlf_Specs other;
  static_cast<ebs_Object&>(other) = static_cast<const ebs_Object&>(s);
  expectSameBits(other, s);
  EXPECT_TRUE(vlf_Specs() == static_cast<const ebs_Object&>(s));
  EXPECT_FALSE(s == static_cast<const ebs_Object&>(vlf_Opinion()));
  other.free();
  expectSameBits(other, s);
}

}  // namespace
