// The roll estimator: which element and which quarter turn each step uses
// (a one-pixel feature reads a different corner per turn), the window on the
// circle with its fold and strict bounds, ties, and the checks of read.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "Kernel/common/src/PoseFeature/pixelfeature.h"
#include "Kernel/common/src/PoseFeature/rectfeature.h"
#include "Kernel/common/src/PoseFeature/rollestimator.h"
#include "Kernel/common/src/PoseFeature/testing/pf_test_util.h"

namespace {

using vpf_test::errorOf;
using vpf_test::floats;
using vpf_test::cornerFeature;
using vpf_test::formOf;

class RollEstimatorTest : public vpf_test::PoseFeatureTest {};

vpf_RollEstimator estimatorOf(int32 nA, int32 wA, int32 hA) {
  vpf_RollEstimator e;
  e.featureArrE.size(nA);
  for (int32 j = 0; j < nA; ++j) e.featureArrE.set(j, cornerFeature(wA, hA, 1000.0f * static_cast<float>(j)));
  return e;
}

TEST_F(RollEstimatorTest, StepsTurnTheElements) {
  // Corners 10 (top-left), 20 (top-right), 40 (bottom-left), 30 (bottom-right).
  const uint8 pixels[4] = {10, 20, 40, 30};
  uint32 table[9];
  vpf_integralPatch(pixels, 2, 2, 2, table);
  vpf_RollEstimator e = estimatorOf(3, 2, 2);
  const float kSteps[12] = {10, 1010, 2010, 20, 1020, 2020, 30, 1030, 2030, 40, 1040, 2040};
  for (int32 i = 0; i < 12; ++i) EXPECT_EQ(kSteps[i], e.stepActivity(i, table, 3, 1.0f)) << i;
  EXPECT_EQ(0.0f, e.stepActivity(12, table, 3, 1.0f));
  EXPECT_EQ(0.0f, e.stepActivity(-1, table, 3, 1.0f));

  const struct {
    float mid, range, angle, activity;
  } kCases[] = {
      {0.0f, 400.0f, -30.0f, 2040.0f},   // every step
      {170.0f, 40.0f, -180.0f, 30.0f},    // 150 lies exactly 20 away: not tried
      {100.0f, 60.0f, 120.0f, 1020.0f},  // 90 and 120
      {-45.0f, 30.0f, 0.0f, -FLT_MAX},   // -60 and -30 lie exactly 15 away: not tried
      {-45.0f, 31.0f, -30.0f, 2040.0f},
      {0.0f, 0.0f, 0.0f, -FLT_MAX},      // nothing tried
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.mid);
    float activity = 0.0f;
    EXPECT_EQ(c.angle, e.angDeg(table, 3, 1.0f, c.mid, c.range, &activity));
    EXPECT_EQ(c.activity, activity);
  }
  EXPECT_EQ(-30.0f, e.angDeg(table, 3, 1.0f, 0.0f, 400.0f, nullptr));
  // Equal answers: the lower step wins (0 over 90).
  const uint8 flat[4] = {5, 5, 5, 5};
  vpf_integralPatch(flat, 2, 2, 2, table);
  vpf_RollEstimator one = estimatorOf(1, 2, 2);
  EXPECT_EQ(0.0f, one.angDeg(table, 3, 1.0f, 45.0f, 100.0f, nullptr));
  float none = 0.0f;
  EXPECT_EQ(0.0f, vpf_RollEstimator().angDeg(table, 3, 1.0f, 0.0f, 400.0f, &none));
  EXPECT_EQ(-FLT_MAX, none);
}

TEST_F(RollEstimatorTest, OddTurnsOfANonSquareFeatureAreRefused) {
  const uint8 pixels[6] = {1, 2, 3, 4, 5, 6};
  uint32 table[12];
  vpf_integralPatch(pixels, 3, 3, 2, table);
  vpf_RollEstimator e = estimatorOf(1, 3, 2);
  EXPECT_EQ(1.0f, e.stepActivity(0, table, 4, 1.0f));
  EXPECT_EQ(6.0f, e.stepActivity(2, table, 4, 1.0f));
  EXPECT_NE(std::string::npos, errorOf([&] { e.stepActivity(1, table, 4, 1.0f); }).find("odd quarter turn of a 3 x 2"));
}

// read takes elements of any class and size; a step evaluates an element
// only once it is a pose feature, and a rotated step assigns it to the
// scratch feature of element 0's class, which refuses another class.
TEST_F(RollEstimatorTest, ElementsAreTakenAndCheckedWhereUsed) {
  vpf_RollEstimator e = estimatorOf(2, 2, 2);
  const std::string text = formOf(e);
  EXPECT_EQ(0u, text.find("vpf_RollEstimator 1.00\nfeature arr = "));
  vpf_RollEstimator back;
  vpf_test::readFrom(back, text);
  EXPECT_EQ(text, formOf(back));

  const uint8 pixels[9] = {10, 20, 0, 40, 30, 0, 0, 0, 0};
  uint32 table[16];
  vpf_integralPatch(pixels, 3, 3, 3, table);
  vpf_RollEstimator mixed = estimatorOf(2, 2, 2);
  mixed.featureArrE.set(1, cornerFeature(3, 3, 0.0f));
  vpf_test::readFrom(back, formOf(mixed));
  EXPECT_EQ(formOf(mixed), formOf(back));
  EXPECT_EQ(10.0f, back.stepActivity(1, table, 4, 1.0f));  // the 3 x 3 element itself

  vpf_PixelFeature pixel;
  pixel.setup(2, 2);
  vpf_RollEstimator twoClasses = estimatorOf(2, 2, 2);
  twoClasses.featureArrE.set(1, pixel);
  vpf_test::readFrom(back, formOf(twoClasses));
  EXPECT_EQ(2, back.featureArrE.size());
  EXPECT_EQ(10.0f, back.stepActivity(0, table, 4, 1.0f));
  EXPECT_EQ(20.0f, back.stepActivity(2, table, 4, 1.0f));  // element 0 turned once
  EXPECT_EQ(vpf_test::err("ebs_Object& vpf_RectFeature::operator=( const ebs_Object& objectA ) : cannot convert "
                          "class 'vpf_PixelFeature&' into 'vpf_RectFeature&'"),
            errorOf([&] { back.stepActivity(3, table, 4, 1.0f); }));

  vpf_RollEstimator foreign = estimatorOf(2, 2, 2);
  foreign.featureArrE.set(1, ebs_ShortArr(2));
  vpf_test::readFrom(back, formOf(foreign));
  EXPECT_EQ(2, back.featureArrE.size());
  EXPECT_EQ(10.0f, back.stepActivity(0, table, 4, 1.0f));
  EXPECT_EQ(vpf_test::err("float vpf_RollEstimator::stepActivity( int32 stepA, const uint32* iPatchA, int32 iWidthA, "
                          "float invDevA ) const:\na roll element is not a pose feature (ebs_ShortArr)"),
            errorOf([&] { back.stepActivity(1, table, 4, 1.0f); }));
  // The scratch feature is made of element 0's class: a first element that
  // is no feature is refused before anything is made of it.
  foreign.featureArrE.set(0, ebs_ShortArr(2));
  EXPECT_NE(std::string::npos, errorOf([&] { foreign.stepActivity(0, table, 4, 1.0f); }).find("not a pose feature"));
}

}  // namespace
