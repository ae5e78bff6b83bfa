#include "Kernel/common/src/LearnedFeature/singlelocaldetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Kernel/common/src/DetectionFramework/imagetrafo.h"
#include "Kernel/common/src/LearnedFeature/feature.h"
#include "Kernel/common/src/LearnedFeature/mclregsclmap.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/LearnedFeature/patchsize.h"
#include "Kernel/common/src/LearnedFeature/selectivegraphmerger.h"
#include "Kernel/common/src/LearnedFeature/sequence.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_test_util.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_window_feature.h"

namespace {

using vlf_test::err;
using vlf_test::errorOf;

class SingleLocalDetectorTest : public vlf_test::LearnedFeatureTest {};

// A sizeA x sizeA feature as confident as the pixel under its window's
// centre is bright, ending missedA of its 3 stages short.
vlf_test::WindowFeature centreFeature(int32 sizeA, int32 missedA = 0) {
  return vlf_test::WindowFeature(sizeA, sizeA / 2, 1.0f, 3 - missedA, 3, missedA == 0 ? 0 : -1);
}

egp_SpatialGraph graphOf(std::initializer_list<std::tuple<int32, float, float>> nodesA) {
  egp_SpatialGraph g;
  for (const auto& [id, x, y] : nodesA) {
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(g.appendNode());
    node.id = id;
    node.position = ets_Float3DVec(x, y, 0);
  }
  return g;
}

// An 8 x 8 window whose reference node 7 sits at its centre; the transform
// copies the image, so the detection is in image coordinates.
vlf_SingleLocalDetector detector(float minScaleA, float maxScaleA, const vlf_test::WindowFeature& featureA) {
  vlf_SingleLocalDetector d;
  d.imageTrafoE.assign(vde_DownscaleImageTrafo(1));
  d.featureE.assign(featureA);
  d.stageBaseE = 0.5f;
  d.minScaleE = minScaleA;
  d.maxScaleE = maxScaleA;
  d.scaleStepE = 2.0f;
  d.strideE = 1;
  d.refGraphE.assign(graphOf({{7, 4, 4}}));
  return d;
}

// 64 x 64, black but for a 5 x 5 square of 200 centred on (40, 24).
eim_ByteImage blobImage() {
  eim_ByteImage image(64, 64, true);
  for (int32 i = 0; i < 64 * 64; ++i) image.data[i] = 0;
  for (int32 y = 22; y <= 26; ++y) {
    for (int32 x = 38; x <= 42; ++x) image.data[y * 64 + x] = 200;
  }
  return image;
}

egp_SpatialGraph input() { return graphOf({{1, 10, 10}, {2, 50, 50}}); }

TEST_F(SingleLocalDetectorTest, FindsTheBlobAtEveryScale) {
  struct Case {
    const char* name;
    float minScale, maxScale;
    float tolerance;
  };
  const Case cases[] = {
      {"scale 1", 1.0f, 1.5f, 1e-3f},
      {"scale 2: every second pixel", 2.0f, 3.0f, 1e-3f},
      {"scale 3: halved, then resampled", 3.0f, 4.0f, 1.0f},
      {"scales 1 and 2", 1.0f, 3.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    egp_SpatialGraph out;
    const float confidence = detector(c.minScale, c.maxScale, centreFeature(8)).process(blobImage(), input(), out);
    ASSERT_EQ(1, out.numberOfNodes());
    EXPECT_EQ(7, out.node(0).id);
    EXPECT_NEAR(40.0f, out.node(0).position.x, c.tolerance);
    EXPECT_NEAR(24.0f, out.node(0).position.y, c.tolerance);
    EXPECT_GT(confidence, 0.0f);
  }
  // Nothing scanned: the window's centre lands on the origin, confidence 0
  // (through the map when there is one).
  vlf_SingleLocalDetector none = detector(2.0f, 2.0f, centreFeature(8));
  none.strideE = 0;  // unused without a scan
  egp_SpatialGraph out;
  EXPECT_EQ(0.0f, none.process(blobImage(), input(), out));
  EXPECT_NEAR(0.0f, out.node(0).position.x, 1e-3f);
  EXPECT_NEAR(0.0f, out.node(0).position.y, 1e-3f);
}

TEST_F(SingleLocalDetectorTest, WindowsAndNeighbours) {
  // 16 x 16 at scale 1 resamples to 15 x 15; 4 x 4 windows.
  struct Case {
    const char* name;
    int32 stride, denseStageDrop, missed;
    int evaluations;
  };
  const Case cases[] = {
      {"stride 1: no neighbours", 1, 5, 0, 12 * 12},
      {"stride 2, margin 1", 2, -1, 0, 5 * 5},
      {"stride 2, neighbours", 2, 0, 0, 5 * 5 * 9},
      {"stride 2, a stage too short", 2, 0, 1, 5 * 5},
  };
  eim_ByteImage image(16, 16, true);
  for (int32 i = 0; i < 256; ++i) image.data[i] = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vlf_test::WindowFeature feature = centreFeature(4, c.missed);
    vlf_SingleLocalDetector d = detector(1.0f, 1.5f, feature);
    d.strideE = c.stride;
    d.denseStageDropE = c.denseStageDrop;
    d.stageBaseE = 0.0f;  // a window a stage short weighs nothing
    egp_SpatialGraph out;
    const float confidence = d.process(image, input(), out);
    EXPECT_EQ(c.evaluations, *feature.callsE);
    EXPECT_EQ(c.missed == 0 ? 1.0f : 0.0f, confidence);
  }
}

TEST_F(SingleLocalDetectorTest, MergerAndConfidenceMap) {
  vlf_SingleLocalDetector d = detector(1.0f, 1.5f, centreFeature(8));
  vlf_SelectiveGraphMerger merger;
  merger.idArr1E.append(2);
  merger.idArr2E.append(7);
  d.graphMergerE.assign(merger);
  vlf_MclRegSclMap notAnOperator;
  d.confMapE.assign(notAnOperator);
  egp_SpatialGraph out = input();
  EXPECT_EQ(err("float vlf_SingleLocalDetector::process( const eim_Image& imageA, const egp_SpatialGraph& inGraphA, "
                "egp_SpatialGraph& outGraphA ) const ):\ninvalid confidence map"),
            errorOf([&] { d.process(blobImage(), input(), out); }));
  d.confMapE.release();
  d.process(blobImage(), out, out);  // input and output may be one graph
  ASSERT_EQ(2, out.numberOfNodes());
  EXPECT_EQ(2, out.node(0).id);
  EXPECT_EQ(50.0f, out.node(0).position.x);
  EXPECT_EQ(7, out.node(1).id);
  EXPECT_NEAR(40.0f, out.node(1).position.x, 1e-3f);
}

TEST_F(SingleLocalDetectorTest, RefusedBeforeAnyWork) {
  const std::string sig =
      "float vlf_SingleLocalDetector::process( const eim_Image& imageA, const egp_SpatialGraph& inGraphA, "
      "egp_SpatialGraph& outGraphA ) const ):\n";
  struct Case {
    const char* name;
    void (*change)(vlf_SingleLocalDetector&);
    std::string error;
  };
  const Case cases[] = {
      {"no transform", [](vlf_SingleLocalDetector& d) { d.imageTrafoE.release(); }, "missing or invalid image trafo"},
      {"no feature", [](vlf_SingleLocalDetector& d) { d.featureE.assign(vlf_PatchSize()); },
       "missing or invalid feature"},
      {"no merger", [](vlf_SingleLocalDetector& d) { d.graphMergerE.assign(vlf_PatchSize()); },
       "invalid graph merger"},
      {"no reference graph", [](vlf_SingleLocalDetector& d) { d.refGraphE.release(); }, "missing reference graph"},
      {"negative feature", [](vlf_SingleLocalDetector& d) { d.featureE.assign(centreFeature(-2)); },
       "feature size -2 x -2 is negative"},
      {"stride 0", [](vlf_SingleLocalDetector& d) { d.strideE = 0; }, "stride 0 is below 1"},
      {"step 1", [](vlf_SingleLocalDetector& d) { d.scaleStepE = 1.0f; }, "scale step 1 is not above 1"},
      {"first scale below 1", [](vlf_SingleLocalDetector& d) { d.minScaleE = 0.5f; },
       "minimum scale 0.5 is below 1 or not finite"},
      {"first scale -inf",
       [](vlf_SingleLocalDetector& d) { d.minScaleE = -std::numeric_limits<float>::infinity(); },
       "minimum scale -inf is below 1 or not finite"},
      // About 1400 scales between 1 and 4, each holding windows.
      {"scales too fine", [](vlf_SingleLocalDetector& d) { d.scaleStepE = 1.001f; },
       "more than 1000 scales from 1 by 1.001"},
      // Past the image's larger side (64) no window fits, but the scan
      // steps on until the halvings leave no image (past 128).
      {"scales too fine past the windows",
       [](vlf_SingleLocalDetector& d) {
         d.minScaleE = 65.0f;
         d.maxScaleE = std::numeric_limits<float>::infinity();
         d.scaleStepE = 1.0000001f;
       },
       "more than 1000 scales from 65 by 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vlf_test::WindowFeature feature = centreFeature(8);
    vlf_SingleLocalDetector d = detector(1.0f, 4.0f, feature);
    c.change(d);
    egp_SpatialGraph out = input();
    EXPECT_EQ(err(sig + c.error), errorOf([&] { d.process(blobImage(), input(), out); }));
    EXPECT_EQ(0, *feature.callsE);
    EXPECT_EQ(2, out.numberOfNodes());
  }
  // The resampling's fixed point holds sides below 65536.
  eim_ByteImage wide(65536, 1, true);
  egp_SpatialGraph out;
  EXPECT_EQ(err(sig + "transformed image 65536 x 1 exceeds 65535 pixels per side"),
            errorOf([&] { detector(1.0f, 4.0f, centreFeature(8)).process(wide, input(), out); }));
}

// Weights past the float range would place the graph at no number: the
// scan runs, then the output is left as it was.
TEST_F(SingleLocalDetectorTest, WeightsPastTheFloatRange) {
  struct Case {
    const char* name;
    float stageBase;
    int32 passed;  // of 3 active stages
  };
  const Case cases[] = {
      {"base 0, one stage more than active", 0.0f, 4},  // 0 ^ -1
      {"base 1e30, two stages short", 1e30f, 1},        // 1e60 x 200
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vlf_SingleLocalDetector d = detector(1.0f, 1.5f, vlf_test::WindowFeature(8, 4, 1.0f, c.passed, 3, -1));
    d.stageBaseE = c.stageBase;
    egp_SpatialGraph out = input();
    EXPECT_NE(std::string::npos,
              errorOf([&] { d.process(blobImage(), input(), out); }).find("window weights give a scale"));
    EXPECT_EQ(2, out.numberOfNodes());
  }
}

// Window weights scaled by a power of two place the graph where they did:
// weighted centres summing past the float range (2^52: 3136 windows of
// about 2^111) were refused as a centre at infinity, and weights summing
// past 2^126 (2^57) left the mean to a subnormal float inverse.
TEST_F(SingleLocalDetectorTest, WeightsBeyondTheFloatInverseKeepTheirMean) {
  eim_ByteImage bright(64, 64, true);
  for (int32 i = 0; i < 64 * 64; ++i) bright.data[i] = static_cast<uint8>(200 - i % 7);
  auto placed = [&](float baseA) {
    // Two of the three stages missed: every weight is baseA^2 x the pixel.
    vlf_SingleLocalDetector d = detector(1.0f, 1.5f, vlf_test::WindowFeature(8, 4, 1.0f, 1, 3, -1));
    d.stageBaseE = baseA;
    egp_SpatialGraph out = input();
    EXPECT_EQ("(no error)", errorOf([&] { d.process(bright, input(), out); }));
    return out;
  };
  const egp_SpatialGraph reference = placed(0.5f);
  for (float base : {0x1p-20f, 0x1p52f, 0x1p57f}) {
    SCOPED_TRACE(base);
    const egp_SpatialGraph out = placed(base);
    ASSERT_EQ(reference.numberOfNodes(), out.numberOfNodes());
    for (int32 i = 0; i < out.numberOfNodes(); ++i) {
      EXPECT_EQ(reference.node(i).position.x, out.node(i).position.x);
      EXPECT_EQ(reference.node(i).position.y, out.node(i).position.y);
    }
    EXPECT_EQ(reference.principalMat.xx, out.principalMat.xx);
  }
}

TEST_F(SingleLocalDetectorTest, OptionalTextKeys) {
  vlf_SingleLocalDetector d = detector(1.0f, 4.0f, centreFeature(8));
  d.featureE.assign(vlf_Sequence());  // one the stream can carry
  d.denseStageDropE = 3;
  std::string text = vlf_test::formOf(d);
  EXPECT_NE(std::string::npos, text.find("\ndense stage drop = 3\n")) << text;
  // Without the two optional lines the fields keep their values.
  const size_t drop = text.find("dense stage drop");
  text.erase(drop, text.find('\n', drop) + 1 - drop);
  const size_t merger = text.find("graph merger");
  text.erase(merger, text.find('\n', merger) + 1 - merger);
  vlf_SingleLocalDetector back;
  back.graphMergerE.assign(vlf_SelectiveGraphMerger());
  vlf_test::readFrom(back, text);
  EXPECT_EQ(-1, back.denseStageDropE);
  EXPECT_FALSE(back.graphMergerE.isNull());
  EXPECT_EQ(4.0f, back.maxScaleE);
}

}  // namespace
