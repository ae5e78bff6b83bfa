// The bit-feature landmarker with local detectors that move the nodes by
// rule: one detector or a collection in order, the mean confidence, the SDK
// graph warped onto the refined nodes, and the refusals before any change.
#include "Kernel/common/src/FaceRecognition/vbflandmarker.h"

#include <gtest/gtest.h>

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/BitFeature/bitdetector.h"
#include "Kernel/common/src/BitFeature/scandetector.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"

namespace {

// x becomes x * scale + shift on every node; answers conf.
class RuleDetector : public vbf_LocalDetector {
 public:
  RuleDetector(float confA, float scaleA, float shiftA) : conf_(confA), scale_(scaleA), shift_(shiftA) {}
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new RuleDetector(*this));
    return copy;
  }
  float process(const eim_ByteImage&, const egp_SpatialGraph& inA, egp_SpatialGraph& outA) const override {
    outA = inA;
    for (int32 i = 0; i < outA.numberOfNodes(); ++i) {
      outA.node(i).position.x = outA.node(i).position.x * scale_ + shift_;
    }
    return conf_;
  }

 private:
  float conf_, scale_, shift_;
};

egp_SpatialGraph graphOf(int32 countA, float offsetA) {
  egp_SpatialGraph g;
  g.numberOfNodes(countA);
  for (int32 i = 0; i < countA; ++i) {
    g.node(i).id = i;
    g.node(i).position = ets_Float3DVec(offsetA + 3.0f * i + (i % 3) * (i % 3), 2.0f * i - (i % 2) * 5.0f, 0);
  }
  return g;
}

class VbfLandmarkerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vfr_init(); }

  static epi_CommonDCR carrier(bool approvedA = true) {
    epi_CommonDCR dcr;
    ebs_ObjectPtr image;
    image.adopt(new eim_ByteImage(16, 16));
    dcr.set(epi_MAIN_BYTE_IMAGE) = image;
    ebs_ObjectPtr graph = graphOf(6, 10).clone();
    dcr.set(epi_MAIN_SPATIAL_GRAPH) = graph;
    dcr.setApproved(approvedA);
    return dcr;
  }
};

TEST_F(VbfLandmarkerTest, DetectorsInOrderAndTheirMeanConfidence) {
  vfr_VbfLandmarker m;
  ebs_ObjectArr pair;
  pair.pushBack(RuleDetector(0.8f, 2.0f, 0.0f));
  pair.pushBack(RuleDetector(0.6f, 1.0f, 1.0f));
  m.detectorE.assign(pair);
  epi_CommonDCR frame = carrier();
  ebs_ObjectPtr toolkit = graphOf(2, 0).clone();
  frame.set(epi_TOOLKIT_GRAPH) = toolkit;
  m.in(frame);
  epi_CommonDCR r = m.out();
  EXPECT_TRUE(r.approved());
  EXPECT_FLOAT_EQ(0.7f, r.confidence());
  const egp_SpatialGraph& g = r.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  EXPECT_EQ(graphOf(6, 10).node(4).position.x * 2 + 1, g.node(4).position.x);
  // Without an SDK graph the toolkit graph stays as it was.
  EXPECT_EQ(toolkit.get(), r.objectPtr(epi_TOOLKIT_GRAPH));

  // Confidences whose float sum passes the float range keep their mean.
  ebs_ObjectArr strong;
  strong.pushBack(RuleDetector(3e38f, 1.0f, 0.0f));
  strong.pushBack(RuleDetector(3e38f, 1.0f, 0.0f));
  m.detectorE.assign(strong);
  m.in(carrier());
  EXPECT_FLOAT_EQ(3e38f, m.out().confidence());

  m.detectorE.assign(RuleDetector(-0.2f, 1.0f, 0.0f));
  m.in(carrier());
  r = m.out();
  EXPECT_TRUE(r.approved());
  EXPECT_FLOAT_EQ(-0.2f, r.confidence());

  // Not approved: passed through untouched.
  epi_CommonDCR dark = carrier(false);
  const float before = dark.spatialGraph(epi_MAIN_SPATIAL_GRAPH).node(3).position.x;
  m.in(dark);
  r = m.out();
  EXPECT_FALSE(r.approved());
  EXPECT_EQ(before, r.spatialGraph(epi_MAIN_SPATIAL_GRAPH).node(3).position.x);
}

TEST_F(VbfLandmarkerTest, SdkGraphWarpedOntoTheRefinedNodes) {
  vfr_VbfLandmarker m;
  m.detectorE.assign(RuleDetector(0.5f, 1.5f, 4.0f));
  m.sdkGraphE.assign(graphOf(10, -3));
  m.in(carrier());
  epi_CommonDCR r = m.out();
  const egp_SpatialGraph& refined = r.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  const egp_SpatialGraph& warped = r.spatialGraph(epi_TOOLKIT_GRAPH);
  ASSERT_EQ(10, warped.numberOfNodes());
  for (int32 i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(refined.node(i).position.x, warped.node(i).position.x, 1e-3);
    EXPECT_NEAR(refined.node(i).position.y, warped.node(i).position.y, 1e-3);
  }
  EXPECT_EQ(9, warped.node(9).id);
  EXPECT_EQ(0.0f, warped.node(9).position.z);
}

TEST_F(VbfLandmarkerTest, RefusalsBeforeAnyChange) {
  const std::string head = "void vfr_VbfLandmarker::inProcess() const:\n";
  ebs_ObjectArr empty, mixed;
  mixed.pushBack(RuleDetector(1, 1, 1));
  mixed.pushBack(ebs_IntArr());
  const struct {
    const char* name;
    std::function<void(vfr_VbfLandmarker&, epi_CommonDCR&)> setUp;
    std::string message;
  } cases[] = {
      {"none", [](vfr_VbfLandmarker&, epi_CommonDCR&) {}, "detector is missing"},
      {"scan detector", [](vfr_VbfLandmarker& m, epi_CommonDCR&) { m.detectorE.assign(vbf_ScanDetector()); },
       "Incorrect detector attached 'vbf_ScanDetector'"},
      {"empty", [&](vfr_VbfLandmarker& m, epi_CommonDCR&) { m.detectorE.assign(empty); },
       "detector collection is empty"},
      {"mixed", [&](vfr_VbfLandmarker& m, epi_CommonDCR&) { m.detectorE.assign(mixed); },
       "Incorrect detector attached 'ebs_IntArr' as element 1"},
      {"no image",
       [](vfr_VbfLandmarker& m, epi_CommonDCR& c) {
         m.detectorE.assign(RuleDetector(1, 3, 1));
         c.objectSet().remove(epi_MAIN_BYTE_IMAGE);
       },
       "epi_MAIN_BYTE_IMAGE holds no byte image"},
      {"no graph",
       [](vfr_VbfLandmarker& m, epi_CommonDCR& c) {
         m.detectorE.assign(RuleDetector(1, 3, 1));
         c.objectSet().remove(epi_MAIN_SPATIAL_GRAPH);
       },
       "epi_MAIN_SPATIAL_GRAPH holds no spatial graph"},
      {"sdk graph",
       [](vfr_VbfLandmarker& m, epi_CommonDCR&) {
         m.detectorE.assign(RuleDetector(1, 3, 1));
         m.sdkGraphE.assign(ebs_IntArr());
       },
       "sdk graph of class 'ebs_IntArr' is not a egp_SpatialGraph"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vfr_VbfLandmarker m;
    epi_CommonDCR frame = carrier();
    c.setUp(m, frame);
    const std::string error = fa_test::errorOf([&] { m.in(frame); });
    EXPECT_NE(std::string::npos, error.find(head + c.message)) << error;
    if (frame.heldObject(epi_MAIN_SPATIAL_GRAPH) != nullptr) {
      EXPECT_TRUE(graphOf(6, 10) == frame.spatialGraph(epi_MAIN_SPATIAL_GRAPH));
    }
  }
}

}  // namespace
