// The scan revisor against a stub detector: the ranges and window it
// hands over, the choice among the detections, the unsearchable graphs,
// and its stored forms.
#include <gtest/gtest.h>

#include <cmath>

#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tracker/scanrevisor.h"
#include "Kernel/common/src/Tracker/testing/tr_stub_detector.h"
#include "Kernel/common/src/Tracker/testing/tr_test_util.h"

namespace {

using vtr_test::err;
using vtr_test::errorOf;
using vtr_test::formOf;
using vtr_test::graphOf;
using vtr_test::readFrom;
using vtr_test::StubDetector;

class ScanRevisor : public vtr_test::TrackerTest {
 protected:
  static vtr_ScanRevisor model() {
    vtr_ScanRevisor revisor;
    revisor.sizeRatioE = 1.2f;
    revisor.rollRangeE = 30;
    revisor.panRangeE = 180;
    revisor.sensitivityE = -2;
    return revisor;
  }
};

TEST_F(ScanRevisor, RangesWindowAndChoice) {
  vtr_ScanRevisor revisor = model();
  EXPECT_TRUE(revisor.needsDetector());
  eim_ByteImage image(100, 100);
  egp_SpatialGraph in = graphOf({{40, 50, 0}, {60, 50, 0}}), out = graphOf({{1, 1, 1}});
  in.principalMat = vde_poseMat(ets_Float3DVec(0, 0, 10), vde_EULER_CONVENTION_1);
  EXPECT_EQ(err("float vtr_ScanRevisor::process( const eim_Image& imageA, const egp_SpatialGraph& inGraphA, "
                "egp_SpatialGraph& outGraphA ) const:\nno detector specified"),
            errorOf([&] { revisor.process(image, in, out); }));
  StubDetector detector;
  detector.graph = graphOf({{0, 0, 0}, {10, 0, 0}});
  revisor.setDetector(&detector);
  EXPECT_EQ(&detector, revisor.detector());

  // Nothing found: 0, out untouched; the ranges were handed over.
  EXPECT_EQ(0.0f, revisor.process(image, in, out));
  EXPECT_EQ(1, out.numberOfNodes());
  ASSERT_EQ(1u, detector.scaleRanges.size());
  EXPECT_NEAR(20 / 1.0954451, detector.scaleRanges[0].a, 1e-4);
  EXPECT_NEAR(20 * 1.0954451, detector.scaleRanges[0].b, 1e-4);
  EXPECT_NEAR(-5, detector.rollRanges[0].a, 1e-4);
  EXPECT_EQ(30, detector.rollRanges[0].b);
  EXPECT_NEAR(-90, detector.panRanges[0].a, 1e-4);
  EXPECT_EQ(180, detector.panRanges[0].b);

  // A negative first activity rejects; activity 0 first is accepted; ties
  // go to the earlier record.
  detector.queueScan({StubDetector::info(-0.5f), StubDetector::info(3.0f)});
  EXPECT_EQ(-1.0f, revisor.process(image, in, out));
  EXPECT_EQ(1, out.numberOfNodes());
  detector.queueScan({StubDetector::info(0.0f), StubDetector::info(0.9f, 5), StubDetector::info(0.9f, 7)});
  EXPECT_EQ(0.9f, revisor.process(image, in, out));
  EXPECT_EQ(5.0f, out.node(0).position.x);
  detector.makesGraphs = false;
  detector.queueScan({StubDetector::info(0.4f)});
  EXPECT_EQ(-1.0f, revisor.process(image, in, out));
}

TEST_F(ScanRevisor, MissingReferenceNodesReachTheDetectorUnsearchableGraphsDoNot) {
  vtr_ScanRevisor revisor = model();
  StubDetector detector;
  revisor.setDetector(&detector);
  eim_ByteImage image(10, 10);
  egp_SpatialGraph out;
  egp_SpatialGraph missing = graphOf({{40, 50, 0}, {60, 50, 0}});
  missing.node(1).id = 9;
  egp_SpatialGraph far = graphOf({{1e15f, 50, 0}, {-1e15f, 50, 0}});
  egp_SpatialGraph huge = graphOf({{4e30f, 50, 0}, {-4e30f, 50, 0}});  // its window passes int32 far
  egp_SpatialGraph nan = graphOf({{NAN, 50, 0}, {60, 50, 0}});
  // Without its reference nodes the graph measures -1: the detector gets
  // the negative size range and answers for itself.
  detector.queueScan({StubDetector::info(0.9f)});
  EXPECT_EQ(0.9f, revisor.process(image, missing, out));
  ASSERT_EQ(1u, detector.scaleRanges.size());
  EXPECT_NEAR(-1 / 1.0954451, detector.scaleRanges[0].a, 1e-4);
  EXPECT_NEAR(-1 * 1.0954451, detector.scaleRanges[0].b, 1e-4);
  detector.windows.clear();
  EXPECT_EQ(0.0f, revisor.process(image, nan, out));
  EXPECT_TRUE(detector.windows.empty());
  // Huge windows are clamped, not converted out of range.
  for (const egp_SpatialGraph* g : {&far, &huge}) revisor.process(image, *g, out);
  ASSERT_EQ(2u, detector.windows.size());
  for (const auto& window : detector.windows) {
    EXPECT_EQ(-2147483647 - 1, window.vecMin.x);
    EXPECT_EQ(2147483647, window.vecMax.x);
  }
}

TEST_F(ScanRevisor, StoredForms) {
  vtr_ScanRevisor revisor = model();
  revisor.refDistanceE.set(240, 241, 0.0f);
  std::string text = formOf(revisor);
  EXPECT_EQ(0u, text.find("vtr_ScanRevisor 1.01\nregion =       vde_BoxParam"));
  EXPECT_NE(std::string::npos, text.find("\nsize ratio =   1.2\nroll range =   30\npan range =    180\n"
                                         "sensitivity =  -2\n"));
  vtr_ScanRevisor back;
  readFrom(back, text);
  EXPECT_EQ(240, back.refDistanceE.id1);
  EXPECT_EQ(text, formOf(back));
  // 1.00 has no ref distance: the field keeps its value.
  std::string old = text;
  old.replace(old.find("1.01"), 4, "1.00");
  size_t a = old.find("ref distance = "), b = old.find("size ratio");
  old.erase(a, b - a);
  vtr_ScanRevisor fromOld;
  readFrom(fromOld, old);
  EXPECT_EQ(0, fromOld.refDistanceE.id1);
  EXPECT_EQ(1.2f, fromOld.sizeRatioE);
  // Assignment copies the stored fields, never the detector.
  StubDetector detector;
  fromOld.setDetector(&detector);
  fromOld = static_cast<const ebs_Object&>(revisor);
  EXPECT_EQ(&detector, fromOld.detector());
  EXPECT_EQ(nullptr, vtr_ScanRevisor(fromOld).detector());
  EXPECT_TRUE(fromOld.setSensitivity(0.25f));
  EXPECT_EQ(0.25f, fromOld.sensitivityE);
}

}  // namespace
