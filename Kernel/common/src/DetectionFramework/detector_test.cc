// The detector base through small test doubles: which scan and range calls
// reach an override, the default graph and confidence, the setters a plain
// detector refuses, and the forwarding pairs that neither side overrides.
#include "Kernel/common/src/DetectionFramework/detector.h"

#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/Image/floatimage.h"

namespace {

using fa_test::errorOf;

class Detector : public testing::Test {
 protected:
  static void SetUpTestSuite() { vde_init(); }
};

// Overrides nothing it may leave alone.
class Bare : public vde_Detector {
 public:
  // Just the two pure virtual methods are given, so every other call on a Bare runs the base body.
  int32 patchWidth() const override { return 24; }
  int32 patchHeight() const override { return 20; }
};

// Overrides the byte-image scan, setRange, the reference graph and the
// two-argument createGraph.
class ByteScanner : public Bare {
 public:
  using vde_Detector::createGraph;
  using vde_Detector::process;
  using vde_Detector::refGraph;
  // Records what arrives, so the tests can tell which region and image the base passed on.
  int32 process(const eim_ByteImage& imageA, const ets_IntRect& regionA, vde_DetInfoArr& infoArrA) const override {
    lastRegion = regionA;
    lastWidth = imageA.width();
    // Emptied first because the tests reuse one array: without this the second scan would return 2
    // instead of 1.
    infoArrA.size(0);
    infoArrA.pushBack(vde_DetInfo(ets_Float3DVec(), -1.0f, 0, 0, 0, 0, 1));
    return infoArrA.size();
  }
  void setRange(float minDistA, float maxDistA) override {
    minDist = minDistA;
    maxDist = maxDistA;
  }
  const egp_SpatialGraph& refGraph() const override { return graph; }
  bool createGraph(const vde_DetInfo& infoA, egp_SpatialGraph& graphA) const override {
    graphA = graph;
    // The hit count of the detection decides success, which lets a test choose either outcome
    // through the last constructor argument.
    return infoA.hit > 0;
  }

  // Mutable because the scan is const. The starting values 9 and -1 differ from what the tests
  // pass in, so a scan that never arrived would show.
  mutable ets_IntRect lastRegion = ets_IntRect(9, 9, 9, 9);
  mutable int32 lastWidth = -1;
  float minDist = 0, maxDist = 0;
  egp_SpatialGraph graph;
};

TEST_F(Detector, ScansAndRangesReachTheOverride) {
  ByteScanner d;
  eim_ByteImage image(7, 5);
  vde_DetInfoArr found;
  // The cast picks the image overload, whose base body checks the class and then calls the
  // byte-image override.
  EXPECT_EQ(1, d.process(static_cast<const eim_Image&>(image), ets_IntRect(1, 2, 3, 4), found));
  EXPECT_EQ(3, d.lastRegion.vecMax.x);
  EXPECT_EQ(1, d.process(image, found));
  // The form without a region passes four zeros, so vecMax.y falls from the 4 of the scan before
  // to 0.
  EXPECT_EQ(0, d.lastRegion.vecMax.y);
  EXPECT_EQ(7, d.lastWidth);
  // A float image is refused before forwarding. The message says vde_Detector because ByteScanner
  // has no classId() of its own.
  eim_FloatImage floats(3, 3);
  EXPECT_EQ("ert_Error int32 process( const eim_Image& imageA, const ets_IntRect& regionA, vde_DetInfoArr& infoArrA ) "
            "const:\neim_FloatImage is not handled in vde_Detector",
            errorOf([&] { d.process(floats, ets_IntRect(), found); }));

  EXPECT_TRUE(d.setScaleRange(10, 40));
  EXPECT_EQ(10.0f, d.minDist);
  EXPECT_EQ(40.0f, d.maxDist);
  // trySetRange is not virtual; it gets to the setRange override by way of the base setScaleRange.
  EXPECT_TRUE(static_cast<vde_Detector&>(d).trySetRange(12, 30));
  EXPECT_EQ(12.0f, d.minDist);
  EXPECT_EQ(30.0f, d.maxDist);
  // Comparing addresses shows that index 3 is ignored and that the graph is returned by reference,
  // not as a copy.
  EXPECT_EQ(&d.graph, &d.refGraph(3));

  egp_SpatialGraph graph;
  float conf = 0.5f;
  vde_DetInfo miss(ets_Float3DVec(), 0.75f, 0, 0, 0, 0, 0);
  // A failed createGraph leaves the confidence at its 0.5, though the activity is 0.75.
  EXPECT_FALSE(d.createGraph(miss, image, graph, &conf));
  EXPECT_EQ(0.5f, conf);
  vde_DetInfo hit(ets_Float3DVec(), 0.75f, 0, 0, 0, 0, 1);
  // A null confidence pointer is allowed and simply skipped; the next call passes one and receives
  // the activity.
  EXPECT_TRUE(d.createGraph(hit, image, graph, nullptr));
  EXPECT_TRUE(d.createGraph(hit, image, graph, &conf));
  EXPECT_EQ(0.75f, conf);
}

TEST_F(Detector, PlainDetectorRefusesAndNeverRecursesForever) {
  Bare d;
  EXPECT_FALSE(d.setRollRange(0, 10));
  EXPECT_FALSE(d.setPanRange(0, 10));
  EXPECT_FALSE(d.setTiltRange(0, 10));
  EXPECT_FALSE(d.setSensitivity(1));
  EXPECT_FALSE(d.setMaxObjects(2));
  EXPECT_FALSE(d.addObject(vde_DetInfo()));
  EXPECT_FALSE(d.clearObjects());
  egp_SpatialGraph graph;
  EXPECT_FALSE(d.createGraph(vde_DetInfo(), graph));
  // The indexed form is called, but the message names the form without an index, since that is
  // where the call ends.
  EXPECT_EQ("ert_Error const egp_SpatialGraph& vde_Detector::refGraph() const:\nfunction is not implemented in "
            "vde_Detector",
            errorOf([&] { d.refGraph(2); }));

  // Neither of a forwarding pair overridden: an error from either side, and
  // the detector works again afterwards (the guard is released).
  eim_ByteImage image(4, 4);
  vde_DetInfoArr found;
  const std::string scan = "ert_Error int32 vde_Detector::process( const eim_ByteImage& imageA, const ets_IntRect& "
                           "regionA, vde_DetInfoArr& infoArrA ) const:\nfunction is not implemented in vde_Detector";
  for (int round = 0; round < 2; ++round) {
    // Both entry points give the same text because the throw sits in the image scan alone,
    // whichever side the call came from.
    EXPECT_EQ(scan, errorOf([&] { d.process(image, found); }));
    EXPECT_EQ(scan, errorOf([&] { d.process(static_cast<const eim_Image&>(image), ets_IntRect(), found); }));
    const std::string range =
        "ert_Error void vde_Detector::setRange( float minDistA, float maxDistA ):\nfunction is not implemented in "
        "vde_Detector";
    // setRange passes its check once, forwards to setScaleRange, and is refused when it is called
    // again from there.
    EXPECT_EQ(range, errorOf([&] { d.setRange(1, 2); }));
    EXPECT_EQ(range, errorOf([&] { d.setScaleRange(1, 2); }));
  }

  ByteScanner other;
  // The two differ in C++ type and content; equality asks just whether the other object is a
  // vde_Detector.
  EXPECT_TRUE(d == other);
  // The casts select the assignment from ebs_Object, which checks the class of its source at run
  // time.
  EXPECT_EQ("ert_Error ebs_Object& vde_Detector::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'vde_DetInfo&' into 'vde_Detector&'",
            errorOf([&] { static_cast<ebs_Object&>(d) = static_cast<const ebs_Object&>(vde_DetInfo()); }));
}

}  // namespace
