// The slant detector: the strongest response's angle and its margin over
// the mean, the position test, the mirror corrections, and the stored form
// with its refusals.
#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/floatarr.h"

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/RectangleFeature/rectfeaturelib.h"
#include "Kernel/common/src/RectangleFeature/slantdetector.h"
#include "Kernel/common/src/RectangleFeature/testing/unit_features.h"

namespace {

using erf_test::unitSet;
using fa_test::errorOf;

class SlantDetectorTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { erf_init(); }
  void SetUp() override {
    eim_ByteImage p(6, 3);
    p.fill(0);
    p.data[6 + 1] = 9;  // unitSet() answers 1 at (0, 0), the reversed one -1
    p.data[6 + 3] = 1;
    erf_integralImage(p, image);
  }
  eim_IntImage image;
};

// Responses -1, 1 and 0 (a set whose boxes are equal).
erf_SlantDetector detector(float a0A, float a1A, float a2A) {
  erf_SlantDetector d;
  d.patchWidthE = 4;
  d.patchHeightE = 2;
  erf_DbfSet flat;
  flat.patchSize(4, 2);
  ebs_IntArr same;
  for (int v : {0, 0, 1, 1, 0, 0, 1, 1}) same.pushBack(v);
  flat.add(same);
  d.featureArrE.pushBack(unitSet(true));
  d.featureArrE.pushBack(unitSet());
  d.featureArrE.pushBack(flat);
  for (float a : {a0A, a1A, a2A}) d.angleArrE.pushBack(a);
  return d;
}

// What detectorA writes in form typeA, read back.
erf_SlantDetector readBack(const erf_SlantDetector& detectorA, esm_IOType typeA) {
  ert_TmplArr<uint8> bytes;
  detectorA.writeToByteArr(bytes, typeA);
  erf_SlantDetector back;
  back.readFromByteArr(bytes, typeA);
  return back;
}

TEST_F(SlantDetectorTest, StrongestAngleAndItsMargin) {
  erf_SlantDetector d = detector(-0.2f, 0.0f, 0.2f);
  float activity = 0;
  EXPECT_EQ(0.0f, d.slantActivity(image, 0, 0, 1.0f, 0, &activity));
  EXPECT_EQ(1.0f, activity);  // 1 minus the mean 0
  // Equal largest responses: the first one's angle.
  d.featureArrE.pushBack(unitSet());
  d.angleArrE.pushBack(0.7f);
  EXPECT_EQ(0.0f, d.slantActivity(image, 0, 0, 1.0f, 0, &activity));
  // Outside: x below 0, or the scaled patch reaching the edge.
  activity = 5;
  EXPECT_EQ(0.0f, d.slantActivity(image, -1, 0, 1.0f, 0, &activity));
  EXPECT_EQ(0.0f, activity);
  EXPECT_EQ(0.0f, d.slantActivity(image, 2, 0, 1.0f, 0, nullptr));  // 2 + 4 = width
  EXPECT_FLOAT_EQ(-1.5707964f, d.slantActivity(image, 2, 0, 1.0f, 6, nullptr));  // 0 -> pi -> -pi/2
  // free keeps the features: the patch size 0 always fits.
  d.free();
  EXPECT_EQ(0, d.refCluster().size());
  EXPECT_EQ(0.0f, d.slantActivity(image, 0, 0, 1.0f, 0, &activity));
  EXPECT_EQ(4, d.featureArrE.size());
  EXPECT_NE(std::string::npos, errorOf([] { erf_SlantDetector().slantActivity(eim_IntImage(), 0, 0, 1, 0, nullptr); })
                                   .find("0 features and 0 angles"));
}

// The feature array is open to its holder: an element that is empty or not
// a feature is refused where it would be evaluated.
TEST_F(SlantDetectorTest, ElementsAreCheckedWhereTheyAreEvaluated) {
  const std::string sig =
      "ert_Error float erf_SlantDetector::slantActivity( const eim_IntImage& imageA, int32 xA, int32 yA, float "
      "scaleA, uint32 mirrorA, float* activityPtrA ) const:\n";
  erf_SlantDetector foreign = detector(-0.2f, 0.0f, 0.2f);
  foreign.featureArrE.set(1, ebs_FloatArr());
  EXPECT_EQ(sig + "feature 1 holds ebs_FloatArr, not an erf_Feature",
            errorOf([&] { foreign.slantActivity(image, 0, 0, 1.0f, 0, nullptr); }));
  // What was written reads back; the evaluation refuses it the same way.
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    const erf_SlantDetector back = readBack(foreign, type);
    ASSERT_EQ(3, back.featureArrE.size());
    EXPECT_STREQ("ebs_FloatArr", back.featureArrE[1].get()->classId().name);
    EXPECT_EQ(sig + "feature 1 holds ebs_FloatArr, not an erf_Feature",
              errorOf([&] { back.slantActivity(image, 0, 0, 1.0f, 0, nullptr); }));
  }
  erf_SlantDetector empty = detector(-0.2f, 0.0f, 0.2f);
  empty.featureArrE.size(4);
  empty.angleArrE.pushBack(0.4f);
  EXPECT_EQ(sig + "feature 3 holds nothing, not an erf_Feature",
            errorOf([&] { empty.slantActivity(image, 0, 0, 1.0f, 0, nullptr); }));
  // Outside the image nothing is evaluated.
  EXPECT_EQ(0.0f, empty.slantActivity(image, -1, 0, 1.0f, 0, nullptr));
}

TEST_F(SlantDetectorTest, MirrorCorrections) {
  eim_IntImage square(8, 8);  // room for the transposed patch
  square.fill(0);
  struct Case {
    float found;
    uint32 mirror;
    float expected;
  } cases[] = {{0.3f, 1, -0.3f},      {0.3f, 2, 2.8415926f},   {-0.3f, 2, -2.8415926f},
               {0.3f, 4, 1.2707963f}, {-2.0f, 4, -2.712389f}, {0.3f, 0, 0.3f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mirror);
    // The mirror code reaches the features too; one feature per code keeps
    // the found angle the same.
    erf_SlantDetector d;
    d.patchWidthE = 4;
    d.patchHeightE = 2;
    d.featureArrE.pushBack(unitSet());
    d.angleArrE.pushBack(c.found);
    EXPECT_FLOAT_EQ(c.expected, d.slantActivity(square, 0, 0, 1.0f, c.mirror, nullptr));
  }
}

TEST_F(SlantDetectorTest, GenericActivitiesRefuse) {
  erf_SlantDetector d = detector(0, 0, 0);
  EXPECT_EQ("ert_Error float erf_SlantDetector::activity( const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA "
            ") const:\nFunction is not supported",
            errorOf([&] { d.activity(image, 0, 0, 1.0f); }));
  EXPECT_NE(std::string::npos, errorOf([&] { d.activity(image, 1.0f); }).find("Function is not supported"));
  EXPECT_NE(std::string::npos,
            errorOf([&] { d.activity(image, 0, 0, 1.0f, 0); }).find("Function is not available in erf_SlantDetector"));
}

TEST_F(SlantDetectorTest, StoredForm) {
  erf_SlantDetector d = detector(-0.2f, 0.0f, 0.2f);
  d.tagArrE.append(ebs_String("left"));
  d.tagArrE.append(ebs_String("right tilt"));
  d.thrArrE.pushBack(0.5f);
  d.preferredScanParamE.scaleStepFactorE = 1.125f;
  const std::string text = fa_test::formOf(d);
  EXPECT_NE(std::string::npos, text.find("\ntag arr = \n"));
  EXPECT_NE(std::string::npos, text.find("\npatch width =          4\n"));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    const erf_SlantDetector back = readBack(d, type);
    EXPECT_EQ(2, back.tagArrE.size());
    EXPECT_EQ(1.125f, back.preferredScanParamE.scaleStepFactorE);
    EXPECT_EQ(0.0f, back.slantActivity(image, 0, 0, 1.0f, 0, nullptr));
  }
  // No features, or fewer angles than features: read as stored; only
  // slantActivity refuses them.
  std::string few = text;
  const std::string from = "angle arr =            ebs_FloatArr size = 3 ( -0.2, 0, 0.2 )";
  const size_t at = few.find(from);
  ASSERT_NE(std::string::npos, at);
  few.replace(at, from.size(), "angle arr = ebs_FloatArr size = 2 ( -0.2, 0 )");
  erf_SlantDetector back;
  back.readFromString(few.c_str());
  EXPECT_EQ(2, back.angleArrE.size());
  EXPECT_NE(std::string::npos,
            errorOf([&] { back.slantActivity(image, 0, 0, 1.0f, 0, nullptr); }).find("3 features and 2 angles"));
  back.readFromString(fa_test::formOf(erf_SlantDetector()).c_str());
  EXPECT_EQ(0, back.featureArrE.size());
  EXPECT_NE(std::string::npos,
            errorOf([&] { back.slantActivity(image, 0, 0, 1.0f, 0, nullptr); }).find("0 features and 0 angles"));
}

}  // namespace
