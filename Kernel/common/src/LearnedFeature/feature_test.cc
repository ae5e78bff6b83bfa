/*
 * Checks the defaults of the abstract feature through two small derived classes: one fills in just
 * the pure virtual methods, the other adds a pose specification the tests can change. The tests
 * cover the exact error texts, the rounding and saturation of the translation span, the agreement
 * of the evaluate forms, and assignment and equality by class family. Neither helper has a class
 * id of its own, so messages name vlf_Feature.
 */
#include "Kernel/common/src/LearnedFeature/feature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/LearnedFeature/specs.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_test_util.h"

namespace {

using vlf_test::err;
using vlf_test::errorOf;

class FeatureTest : public vlf_test::LearnedFeatureTest {};

// The least a staged feature must provide; everything else is the base's.
// It accepts a window when its first pixel is above 100, adding 2 to the
// activity and one stage.
class BareFeature : public vlf_Feature {
 public:
  using vlf_Feature::evaluate;
  float activity(const vlf_Patch& patchA) const override { return patchA.pixelPtrE[0]; }
  // Adds to what the opinion already holds, so a caller comparing two opinions must start both
  // alike. The first pixel decides: 50 gives status -1 and leaves stageE as it was, 200 gives
  // status 0 and raises stageE by one; stagesE grows in both cases.
  int32 evaluate(const vlf_Patch& patchA, vlf_Opinion& opinionA) const override {
    opinionA.activityE += 2.0f;
    opinionA.stagesE += 1;
    const bool pass = patchA.pixelPtrE[0] > 100;
    opinionA.stageE += pass ? 1 : 0;
    opinionA.statusE = pass ? 0 : -1;
    return opinionA.statusE;
  }
  void roll(float) override {}
  void mirror(float) override {}
};

// Returns its specs by reference, so a test can change transDevE in place and the next
// translationSpan() sees it.
class SpecifiedFeature : public BareFeature {
 public:
  const vlf_Specs& specs() const override { return specsE; }
  vlf_Specs specsE;
};

TEST_F(FeatureTest, TheBaseRefusesWhatItDoesNotProvide) {
  BareFeature f;
  vlf_Specs specs;
  struct Row {
    std::function<void()> call;
    const char* message;
  };
  // Each message is compared whole, including the "function" or "Function" that differs between
  // members. The last row expects the signature of specs(), because stepSize() goes through
  // translationSpan(), which fails when it asks for the specs.
  const Row rows[] = {
      {[&] { f.atoms(); }, "int32 vlf_Feature::atoms() const:\nfunction is not available in vlf_Feature"},
      {[&] { f.stages(); }, "int32 vlf_Feature::stages() const:\nfunction is not available in vlf_Feature"},
      {[&] { f.activeStages(); },
       "int32 vlf_Feature::activeStages() const:\nfunction is not available in vlf_Feature"},
      {[&] { f.fpr(3); }, "float vlf_Feature::fpr( int32 stagesA ) const:\nfunction is not available in vlf_Feature"},
      {[&] { f.specs(); },
       "const vlf_Specs& vlf_Feature::specs() const:\nfunction is not available in vlf_Feature"},
      {[&] { f.patchWidth(); },
       "virtual int32 vlf_Feature::patchWidth() const:\nFunction is not available in vlf_Feature"},
      {[&] { f.patchHeight(); },
       "virtual int32 vlf_Feature::patchHeight() const:\nFunction is not available in vlf_Feature"},
      {[&] { static_cast<const vlf_Feature&>(f).specs(specs); },
       "void vlf_Feature::specs( const vlf_Specs& specsA ) const:\ncannot set specs in vlf_Feature"},
      {[&] { f.activeStages(2); },
       "void vlf_Feature::activeStages( int32 stagesA ):\nFunction is not available in vlf_Feature"},
      {[&] { f.resetActiveStages(); },
       "void vlf_Feature::resetActiveStages():\nFunction is not available in vlf_Feature"},
      {[&] { f.checkIntegrity(); },
       "void vlf_Feature::checkIntegrity() const:\nFunction is not available in vlf_Feature"},
      {[&] { f.stepSize(); },
       "const vlf_Specs& vlf_Feature::specs() const:\nfunction is not available in vlf_Feature"},
  };
  for (const Row& row : rows) EXPECT_EQ(errorOf(row.call), err(row.message));
}

TEST_F(FeatureTest, TranslationSpanIsTheFloorOfTwiceTheDeviation) {
  struct Row {
    float transDev;
    int32 span;
  };
  // The negative rows tell floor from truncation: -0.25 doubles to -0.5 and must give -1, not 0.
  // 2.4 doubles to 4.8 and gives 4. Values beyond int32 stop at its limits, and NaN gives 0.
  const Row rows[] = {{0, 0},          {0.75f, 1},  {1.0f, 2},   {-0.25f, -1}, {2.4f, 4},
                      {-3.0f, -6},     {1e30f, INT32_MAX}, {-1e30f, INT32_MIN},
                      {std::numeric_limits<float>::infinity(), INT32_MAX}, {std::nanf(""), 0}};
  SpecifiedFeature f;
  for (const Row& row : rows) {
    f.specsE.transDevE = row.transDev;
    EXPECT_EQ(f.translationSpan(), row.span) << row.transDev;
    EXPECT_EQ(f.stepSize(), row.span);
  }
}

TEST_F(FeatureTest, EvaluationFormsWithoutAnOpinionAgree) {
  // One pixel lies below the limit of 100 and one above it, to cover a rejection and an
  // acceptance. The window is one column wide so that it fits at both x = 0 and x = 1.
  const eim_ByteImage image = vlf_test::grayImage(2, 1, {50, 200});
  ebs_IntArr sum, sqr;
  vlf_Patch patch;
  patch.integralImages(image, sum, sqr);
  patch.widthE = 1;
  BareFeature f;
  for (int32 x : {0, 1}) {
    // A failed move ends the test here, before evaluate reads through pixelPtrE.
    ASSERT_TRUE(patch.moveTo(x, 0));
    vlf_Opinion fresh;
    fresh.reset();
    const int32 status = f.evaluate(patch, fresh);
    EXPECT_EQ(f.evaluate(patch), status);
    EXPECT_EQ(f.evaluate(patch, 0.5f), status);
    // A second opinion is needed: evaluating into the first again would add another 2 to its
    // activity and spoil the comparison below.
    vlf_Opinion withDev;
    withDev.reset();
    EXPECT_EQ(f.evaluate(patch, withDev, 0.5f), status);
    EXPECT_EQ(withDev.activityE, fresh.activityE);
    EXPECT_EQ(withDev.stageE, fresh.stageE);
  }
}

TEST_F(FeatureTest, AssignmentAndEqualityTestTheFamilyOnly) {
  BareFeature a;
  SpecifiedFeature b;
  EXPECT_TRUE(a == static_cast<const ebs_Object&>(b));
  EXPECT_FALSE(a == static_cast<const ebs_Object&>(vlf_Specs()));
  // The casts are needed because the implicit assignment of BareFeature hides the inherited ones;
  // through ebs_Object the virtual, class-checked one runs. It must pass without an error although
  // the two helper classes differ.
  static_cast<ebs_Object&>(a) = static_cast<const ebs_Object&>(b);
  EXPECT_EQ(errorOf([&] { static_cast<ebs_Object&>(a) = static_cast<const ebs_Object&>(vlf_Specs()); }),
            err("ebs_Object& vlf_Feature::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'vlf_Specs&' into 'vlf_Feature&'"));
}

}  // namespace
