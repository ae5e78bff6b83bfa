// The multi-pose face detector: its commands, the overlap suppression with
// frontal take over on hand-made detections, and runs of a small pyramid
// detector of one pose feature with a frontal and a turned pose: frontal
// activities scaled by the factor, results with their pose and boxes, the
// refusals.
#include "Kernel/common/src/FaceRecognition/multiposefacedetector.h"

#include <gtest/gtest.h>

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FaceRecognition/testing/finder_fixtures.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"
#include "Kernel/common/src/PoseFeature/posefeature.h"
#include "Kernel/common/src/PoseFeature/pyramidsatfeature.h"
#include "Kernel/common/src/PoseFeature/testing/pf_test_util.h"

namespace {

class MultiPoseFaceDetectorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vfr_init(); }


  static epi_CommonDCR carrier(int32 wA, int32 hA, bool texturedA) {
    eim_ByteImage image(wA, hA);
    uint32 seed = 7;
    for (int32 i = 0; i < wA * hA; ++i) {
      seed = seed * 1664525u + 1013904223u;
      image.data[i] = texturedA ? static_cast<uint8>(40 + (seed >> 24) % 180) : 100;
    }
    epi_CommonDCR dcr;
    ebs_ObjectPtr held;
    held.adopt(new eim_ByteImage(image));
    dcr.set(epi_MAIN_BYTE_IMAGE) = held;
    dcr.setApproved(true);
    return dcr;
  }

  static std::string command(vfr_MultiPoseFaceDetector& mA, const char* textA, float aA, float bA = 0) {
    float args[2] = {aA, bA};
    return fa_test::errorOf([&] { mA.execute(ebs_String(textA), args); });
  }
};

TEST_F(MultiPoseFaceDetectorTest, Commands) {
  const struct {
    const char* command;
    float a, b, step;
    int32 steps;
    float start, stepAfter;
  } table[] = {{"set roll", 30, 0, 22.5f, 3, -22.5f, 22.5f},  {"set roll", 5, 0, 22.5f, 0, 0, 22.5f},
               {"set roll", 200, 0, 22.5f, 17, -180, 22.5f},  {"set roll", INFINITY, 0, 22.5f, 17, -180, 22.5f},
               {"set roll step range", 10, 45, 22.5f, 9, -40, 10},
               {"set roll", 0, 0, 0.0f, 0, 0, 0.0f}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.a);
    vfr_MultiPoseFaceDetector m;
    m.slantStepAngleDegE = row.step;
    m.slantStepsE = 99;
    EXPECT_EQ("(no error)", command(m, row.command, row.a, row.b));
    EXPECT_EQ(row.steps, m.slantStepsE);
    EXPECT_EQ(row.start, m.slantStartAngleDegE);
    EXPECT_EQ(row.stepAfter, m.slantStepAngleDegE);
  }
  const std::string head =
      "ert_Error const void* vfr_MultiPoseFaceDetector::execute( const ebs_String& commandA, const void* argPtrA ):\n";
  vfr_MultiPoseFaceDetector m;
  EXPECT_EQ(head + "roll step must be positive", command(m, "set roll step range", -1, 10));
  EXPECT_EQ(head + "roll angle must be positive or zero", command(m, "set roll", -1));
  EXPECT_EQ(22.5f, m.slantStepAngleDegE);
  int32 bad[4] = {5, 6, 4, 10};
  EXPECT_EQ(head + "Invalid scan region: xMin = 5, yMin = 6, xMax = 4, yMax = 10",
            fa_test::errorOf([&] { m.execute(ebs_String("set region"), bad); }));
  EXPECT_EQ(ets_IntRect(0, 0, 0, 0), m.scanRegionE);
  int32 good[4] = {1, 2, 30, 40};
  m.execute(ebs_String("set region"), good);
  EXPECT_EQ(ets_IntRect(1, 2, 30, 40), m.scanRegionE);
  EXPECT_EQ("(no error)", command(m, "set range", 40, 20));
  EXPECT_EQ(40.0f, m.minRefDistanceE);
  EXPECT_EQ(20.0f, m.maxRefDistanceE);
  EXPECT_TRUE(m.canExecute(ebs_String("set region")));
  EXPECT_FALSE(m.canExecute(ebs_String("set tilt range")));
}

ebs_IntArr inOrder(int32 countA) {
  ebs_IntArr order;
  order.size(countA);
  order.fillIndices(0);
  return order;
}

vde_DetInfoArr detections(const std::vector<vde_DetInfo>& inA) {
  vde_DetInfoArr arr;
  arr.size(static_cast<int32>(inA.size()));
  for (int32 i = 0; i < arr.size(); ++i) arr[i] = inA[static_cast<size_t>(i)];
  return arr;
}

TEST_F(MultiPoseFaceDetectorTest, SuppressionAndFrontalTakeOver) {
  // Boxes of 28 at scale 1: (0, 0) and (10, 0) share 18 of 28 columns.
  auto det = [](float x, float act, float pan) { return vde_DetInfo(ets_Float3DVec(x, 0, 1), act, 0, pan, 0, 0, 1); };
  const struct {
    const char* name;
    std::vector<vde_DetInfo> in;  // strongest first
    bool takeOver;
    std::vector<float> keptX, keptPan;
  } cases[] = {
      {"two frontal", {det(0, 0.9f, 0), det(10, 0.5f, 0)}, true, {0}, {0}},
      {"take over", {det(0, 0.9f, 7), det(10, 0.5f, 0)}, true, {10}, {0}},
      {"no take over", {det(0, 0.9f, 7), det(10, 0.5f, 0)}, false, {0}, {7}},
      {"negative frontal", {det(0, 0.9f, 7), det(10, -0.1f, 0)}, true, {0}, {7}},
      {"apart", {det(0, 0.9f, 7), det(40, 0.5f, 0)}, true, {0, 40}, {7, 0}},
      // 7 of 28 columns is exactly a quarter: no overlap.
      {"quarter", {det(0, 0.9f, 0), det(21, 0.5f, 0)}, false, {0, 21}, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vde_DetInfoArr arr = detections(c.in);
    ebs_IntArr order = inOrder(arr.size());
    vfr_internal::suppressOverlaps(arr, order, 28, 28, 0.25f, c.takeOver);
    ASSERT_EQ(static_cast<int32>(c.keptX.size()), arr.size());
    for (int32 i = 0; i < arr.size(); ++i) {
      EXPECT_EQ(c.keptX[i], arr[i].uls.x);
      EXPECT_EQ(c.keptPan[i], arr[i].pan);
      EXPECT_EQ(i, order[i]);
    }
  }
}

TEST_F(MultiPoseFaceDetectorTest, ThresholdsWhereNothingOverlapsKeepAllUncompared) {
  // A stored threshold at which no two boxes can overlap keeps every
  // detection without the comparisons, square in the detections. At 1 the
  // float sides of a box may round above its exact area: (0.3, 0) at scale 1
  // has a float width 7.7e-7 above it, so two such boxes overlap there.
  auto det = [](float x, float s) { return vde_DetInfo(ets_Float3DVec(x, 0, s), 0.5f, 0, 0, 0, 0, 1); };
  const struct {
    const char* name;
    std::vector<vde_DetInfo> in;
    float threshold;
    bool none;
    int32 kept;
  } cases[] = {
      {"NaN", {det(0, 1), det(0, 1), det(3, -1)}, NAN, true, 3},
      {"1e16", {det(0, 1), det(0, 1), det(0.3f, 1), det(5, 2)}, 3.6e16f, true, 4},
      {"infinite", {det(0, 1), det(0.3f, 1)}, INFINITY, true, 2},
      {"1.5", {det(0, 1), det(0.3f, 1), det(2, 1.25f)}, 1.5f, true, 3},
      {"1, exact sides", {det(0, 1), det(0, 1)}, 1.0f, true, 2},
      {"1, a side above", {det(0.3f, 1), det(0.3f, 1)}, 1.0f, false, 1},
      {"an inverted box", {det(0, 1), det(3, -1)}, 3.6e16f, false, 2},
      {"a quarter", {det(0, 1), det(10, 1)}, 0.25f, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vde_DetInfoArr arr = detections(c.in);
    ebs_IntArr order = inOrder(arr.size());
    EXPECT_EQ(c.none, vfr_internal::noBoxesOverlap(arr, order, 28, 28, c.threshold));
    vfr_internal::suppressOverlaps(arr, order, 28, 28, c.threshold, false);
    ASSERT_EQ(c.kept, arr.size());
    for (int32 i = 0; i < arr.size(); ++i) EXPECT_EQ(c.in[static_cast<size_t>(i)].uls.x, arr[i].uls.x);
  }
}

TEST_F(MultiPoseFaceDetectorTest, RunsWithAPyramidDetector) {
  vfr_MultiPoseFaceDetector m;
  m.detectorRefE.assign(vfr_testing::pyramidDetector());
  m.frontalAdjustFactorE = 1.0f;
  m.in(carrier(60, 50, true));
  epi_CommonDCR plain = m.out();
  const auto* pose = dynamic_cast<const ebs_FloatArr*>(plain.objectPtr(epi_POSE_INFO));
  ASSERT_NE(nullptr, pose);
  ASSERT_EQ(4, pose->size());
  EXPECT_EQ(1.0f, (*pose)[3]);
  const egp_SpatialGraph& g = plain.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  EXPECT_TRUE(vde_poseMat(ets_Float3DVec((*pose)[0], (*pose)[1], (*pose)[2]), vde_EULER_CONVENTION_0) ==
              g.principalMat);
  const auto* box = dynamic_cast<const ets_FloatRect*>(plain.objectPtr(epi_TOOLKIT_BOUNDING_BOX));
  ASSERT_NE(nullptr, box);
  EXPECT_FLOAT_EQ(box->vecMax.x - box->vecMin.x, box->vecMax.y - box->vecMin.y);
  EXPECT_EQ(plain.confidence() > 0.5f, plain.approved());

  // The same frame with the default factor 2: both poses answer alike, so
  // the strongest is now frontal with twice the activity.
  ASSERT_TRUE(plain.approved());
  const float act = plain.confidence() * 2 - 1;
  m.frontalAdjustFactorE = 2.0f;
  m.in(carrier(60, 50, true));
  epi_CommonDCR doubled = m.out();
  EXPECT_NEAR((2 * act + 1) / 2, doubled.confidence(), 1e-5);
  const auto* frontal = dynamic_cast<const ebs_FloatArr*>(doubled.objectPtr(epi_POSE_INFO));
  ASSERT_NE(nullptr, frontal);
  EXPECT_EQ(0.0f, (*frontal)[0]);
  EXPECT_EQ(0.0f, (*frontal)[1]);
  int32 more = 0;
  while (m.out().approved() && more < 200) ++more;
  EXPECT_LT(more, 200);

  // A feature below 0 everywhere: one result, not approved.
  m.detectorRefE.assign(vfr_testing::pyramidDetector(-300.0f));
  m.reset();
  m.in(carrier(60, 50, true));
  epi_CommonDCR flat = m.out();
  EXPECT_FALSE(flat.approved());
  EXPECT_LT(flat.confidence(), 0.5f);
  EXPECT_FALSE(m.out().approved());
}

TEST_F(MultiPoseFaceDetectorTest, AFailedDetectionHandsOutNoFaceOfTheImageBefore) {
  vfr_MultiPoseFaceDetector m;
  m.detectorRefE.assign(vfr_testing::pyramidDetector());
  m.in(carrier(60, 50, true));
  EXPECT_TRUE(vfr_testing::noFaceAfterAFailedDetection(m));
}

TEST_F(MultiPoseFaceDetectorTest, Refusals) {
  const std::string in = "void vfr_MultiPoseFaceDetector::inProcess() const:\n";
  vfr_MultiPoseFaceDetector m;
  EXPECT_NE(std::string::npos, fa_test::errorOf([&] { m.in(carrier(40, 40, true)); }).find(in + "detector is missing"));
  m.detectorRefE.assign(ebs_IntArr());
  EXPECT_NE(std::string::npos, fa_test::errorOf([&] { m.in(carrier(40, 40, true)); })
                                   .find(in + "incorrect detector attached (ebs_IntArr); must be vpf_PyramidSatDetector"));
  m.detectorRefE.assign(vpf_PyramidSatDetector());
  // The preparation runs once until the next reset, also when it failed: the
  // next detection goes on to the detector, which refuses to scan itself.
  const std::string noFeature = "void vfr_MultiPoseFaceDetector::init(), detector has no feature. \n";
  for (int32 reset = 0; reset < 2; ++reset) {
    SCOPED_TRACE(reset);
    if (reset) m.reset();
    EXPECT_NE(std::string::npos, fa_test::errorOf([&] { m.in(carrier(40, 40, true)); }).find(noFeature));
    const std::string again = fa_test::errorOf([&] { m.in(carrier(40, 40, true)); });
    EXPECT_EQ(std::string::npos, again.find(noFeature));
    EXPECT_NE(std::string::npos, again.find("vpf_PyramidSatDetector")) << again;
  }

  // The stored form: the named version line; a stream without a detector
  // reads (nothing to prepare); any slant count reads as stored (it only
  // gives the width of the range the detector turns its own features over).
  vfr_MultiPoseFaceDetector stored;
  stored.slantStepsE = 65535;
  std::string text = fa_test::formOf(stored);
  EXPECT_NE(std::string::npos, text.find("vfr_MultiPoseFaceDetector version = 1.03\ndetector ref = "));
  EXPECT_NE(std::string::npos, text.find("\nslant step angle deg =  22.5\n"));
  vfr_MultiPoseFaceDetector back;
  esm_InMemStream in1(text.data(), static_cast<int32>(text.size()), esm_IO_ASCII);
  EXPECT_EQ("(no error)", fa_test::errorOf([&] { back.read(in1); }));
  EXPECT_EQ(65535, back.slantStepsE);
  text.replace(text.find("65535"), 5, "2147483647");
  esm_InMemStream in2(text.data(), static_cast<int32>(text.size()), esm_IO_ASCII);
  vfr_MultiPoseFaceDetector many;
  EXPECT_EQ("(no error)", fa_test::errorOf([&] { many.read(in2); }));
  EXPECT_EQ(2147483647, many.slantStepsE);
  EXPECT_EQ(text, fa_test::formOf(many));
}

}  // namespace
