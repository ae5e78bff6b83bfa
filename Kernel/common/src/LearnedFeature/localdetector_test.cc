#include "Kernel/common/src/LearnedFeature/localdetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/LearnedFeature/sequence.h"
#include "Kernel/common/src/LearnedFeature/specs.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_probe.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_test_util.h"

namespace {

using vlf_test::Answer;
using vlf_test::err;
using vlf_test::errorOf;
using vlf_test::formOf;
using vlf_test::ProbeFeature;
using vlf_test::readFrom;

class LocalDetectorTest : public vlf_test::LearnedFeatureTest {};

const char* const kTags[5] = {"Eye/Left", "Eye/Right", "Nose", "Mouth/Left", "Mouth/Right"};

// The five face nodes as reference graph and scan nodes, one feature each.
vlf_LocalDetector faceDetector(const ProbeFeature& featureA) {
  vlf_LocalDetector d;
  const egp_SpatialGraph face = vlf_test::faceGraph();
  d.refGraphE.assign(face);
  d.patchSizeE = vlf_PatchSize(9, 9);
  d.scanWidthE = d.scanHeightE = 12;
  ebs_ObjectArr features;
  for (int32 k = 0; k < 5; ++k) {
    d.scanPosClusterE.add(ets_Float2DVec(face.node(k).position.x, face.node(k).position.y));
    d.scanTagListE.append(ebs_String(kTags[k]));
    features.pushBack(featureA);
  }
  d.featureArrE.assign(features);
  return d;
}

TEST_F(LocalDetectorTest, PlacesTheReferenceGraphOnASyntheticFace) {
  const egp_SpatialGraph truth = vlf_test::placed(vlf_test::faceGraph(), 1.25f, 10.0f, 90, 80);
  const eim_ByteImage face = vlf_test::blobFace(200, 180, truth);
  const egp_SpatialGraph start = vlf_test::placed(vlf_test::faceGraph(), 1.25f, 10.0f, 93, 78);
  struct Row {
    const char* name;
    int32 stride;
    float denseThr;
  };
  for (const Row& row : {Row{"every position", 1, 0}, Row{"coarse and dense", 3, 1.5f}}) {
    SCOPED_TRACE(row.name);
    vlf_LocalDetector d = faceDetector(vlf_test::darkCentre());
    d.strideE = row.stride;
    d.denseConfThrE = row.denseThr;
    egp_SpatialGraph found;
    const float confidence = d.process(face, start, found);
    ASSERT_EQ(found.numberOfNodes(), 5);
    for (int32 k = 0; k < 5; ++k) {
      EXPECT_NEAR(found.node(k).position.x, truth.node(k).position.x, 2.0) << k;
      EXPECT_NEAR(found.node(k).position.y, truth.node(k).position.y, 2.0) << k;
    }
    EXPECT_GT(confidence, 0.5f);
    EXPECT_LT(confidence, 1.0f);
    EXPECT_EQ(d.confidenceArr().size(), 5);
    // The pose is the detector's (the features' specification: upright).
    EXPECT_EQ(found.principalMat.xx, 1.0f);
    EXPECT_EQ(found.principalMat.xy, 0.0f);
  }
  // Nothing to find: every node keeps its projection, confidence 0.
  vlf_LocalDetector d = faceDetector(vlf_test::darkCentre());
  egp_SpatialGraph blank;
  EXPECT_EQ(d.process(vlf_test::grayImage(200, 180), start, blank), 0.0f);
  for (int32 k = 0; k < 5; ++k) EXPECT_NEAR(blank.node(k).position.x, start.node(k).position.x, 0.01) << k;
}

// The five face nodes with a compact quad feature each (a class that is
// stored and read), 16 x 16 patches, scan range 10.
vlf_LocalDetector quadDetector() {
  vlf_LocalDetector d;
  const egp_SpatialGraph reference = vlf_test::faceGraph();
  d.refGraphE.assign(reference);
  d.patchSizeE = vlf_PatchSize(16, 16);
  d.scanWidthE = d.scanHeightE = 10;
  ebs_ObjectArr features;
  for (int32 k = 0; k < 5; ++k) {
    d.scanPosClusterE.add(ets_Float2DVec(reference.node(k).position.x, reference.node(k).position.y));
    d.scanTagListE.append(ebs_String(kTags[k]));
    features.pushBack(vlf_test::darkSpotQuad());
  }
  d.featureArrE.assign(features);
  return d;
}

TEST_F(LocalDetectorTest, RefinesADisplacedGraphWithCompactFeatures) {
  const vlf_LocalDetector d = quadDetector();
  const egp_SpatialGraph reference = vlf_test::faceGraph();
  const egp_SpatialGraph truth = vlf_test::placed(reference, 1.0f, 6.0f, 100, 90);
  const eim_ByteImage face = vlf_test::blobFace(200, 180, truth);
  const egp_SpatialGraph start = vlf_test::placed(reference, 1.0f, 6.0f, 97, 92);
  egp_SpatialGraph found;
  EXPECT_GT(d.process(face, start, found), 0.0f);
  for (int32 k = 0; k < 5; ++k) {
    EXPECT_NEAR(found.node(k).position.x, truth.node(k).position.x, 2.0) << k;
    EXPECT_NEAR(found.node(k).position.y, truth.node(k).position.y, 2.0) << k;
  }
}

TEST_F(LocalDetectorTest, ConfidenceIsTheSquashedMeanWeight) {
  // One feature accepts one window (the nose's first) with confidence 2500;
  // five nodes: S / n = 500 gives tanh( 0.5 ).
  const egp_SpatialGraph start = vlf_test::placed(vlf_test::faceGraph(), 1, 0, 60, 50);
  vlf_LocalDetector d = faceDetector(ProbeFeature(9, 3, [](const vlf_Patch& pA) {
    return pA.xE == 21 && pA.yE == 21 ? Answer{3, 2500.0f} : Answer{1, 0.0f};
  }));
  egp_SpatialGraph out;
  EXPECT_EQ(d.process(vlf_test::grayImage(200, 180), start, out), static_cast<float>(std::tanh(0.5)));
  // Rejected windows weigh their confidence times the base to the stages
  // missed: 8 x 0.5^2 = 2 at every window of one node, never detected.
  vlf_LocalDetector rejected = faceDetector(ProbeFeature(9, 3, [](const vlf_Patch&) { return Answer{1, 8.0f}; }));
  EXPECT_EQ(rejected.process(vlf_test::grayImage(200, 180), start, out), 0.0f);
  const ebs_FloatArr conf = rejected.confidenceArr();
  for (int32 k = 0; k < 5; ++k) EXPECT_EQ(conf[k], 2.0f * 13 * 13) << k;
}

TEST_F(LocalDetectorTest, TheFitTakesTheConfidentHalfUpToTheFirstUndetected) {
  // Per node, every window answers alike: accepted (detected) or rejected
  // one stage short (weight halved). In falling confidence: detected 100,
  // undetected 80, detected 60, detected 40, undetected 20.
  const float weight[5] = {100, 160, 60, 40, 40};
  const bool accepted[5] = {true, false, true, true, false};
  vlf_LocalDetector d = faceDetector(vlf_test::darkCentre());
  ebs_ObjectArr features;
  for (int32 k = 0; k < 5; ++k) {
    const Answer a{accepted[k] ? 3u : 2u, weight[k]};
    features.pushBack(ProbeFeature(9, 3, [a](const vlf_Patch&) { return a; }));
  }
  d.featureArrE.assign(features);
  const egp_SpatialGraph start = vlf_test::placed(vlf_test::faceGraph(), 1, 0, 60, 50);
  egp_SpatialGraph out;
  const float confidence = d.process(vlf_test::grayImage(200, 180), start, out);
  EXPECT_EQ(d.projCluster().size(), 4);
  EXPECT_EQ(d.detCluster().size(), 4);
  const ebs_FloatArr conf = d.confidenceArr();
  EXPECT_GT(conf[0], conf[1]);
  EXPECT_GT(conf[1], conf[2]);
  EXPECT_GT(conf[3], conf[4]);
  EXPECT_FALSE(d.detectedArr()[1]);
  EXPECT_TRUE(d.detectedArr()[3]);
  // The sum runs over the detected nodes only.
  const float x = ((conf[0] + conf[2] + conf[3]) / 5.0f) * 0.002f;
  EXPECT_EQ(confidence, static_cast<float>(std::tanh(x / 2.0)));
  // Resetting the undetected ones lets every node into the fit.
  d.resetUndetectedPositionsE = true;
  d.process(vlf_test::grayImage(200, 180), start, out);
  EXPECT_EQ(d.projCluster().size(), 5);
}

TEST_F(LocalDetectorTest, OutliersLoseTheirDetection) {
  // Each node answers at the window centred on its projection, the nose 5
  // pixels to the right of it (window top-left corners: the projection
  // minus 4.5, the window's origin at (-31.5, -11.5) of the reference).
  vlf_LocalDetector d = faceDetector(vlf_test::darkCentre());
  const egp_SpatialGraph reference = vlf_test::faceGraph();
  ebs_ObjectArr features;
  for (int32 k = 0; k < 5; ++k) {
    const int32 x = static_cast<int32>(std::lround(reference.node(k).position.x + 27.0f)) + (k == 2 ? 5 : 0);
    const int32 y = static_cast<int32>(std::lround(reference.node(k).position.y + 7.0f));
    features.pushBack(ProbeFeature(9, 3, [x, y](const vlf_Patch& pA) {
      return pA.xE == x && pA.yE == y ? Answer{3, 50.0f} : Answer{0, 0.0f};
    }));
  }
  d.featureArrE.assign(features);
  const egp_SpatialGraph start = vlf_test::placed(reference, 1, 0, 60, 50);
  egp_SpatialGraph out;
  d.process(vlf_test::grayImage(200, 180), start, out);
  for (int32 k = 0; k < 5; ++k) EXPECT_TRUE(d.detectedArr()[k]) << k;
  d.outlierDistanceE = 2.5f;
  d.process(vlf_test::grayImage(200, 180), start, out);
  for (int32 k = 0; k < 5; ++k) EXPECT_EQ(d.detectedArr()[k], k != 2) << k;
}

TEST_F(LocalDetectorTest, InputNodesShapeMapAndPose) {
  const egp_SpatialGraph face = vlf_test::placed(vlf_test::faceGraph(), 1, 0, 60, 50);
  egp_SpatialGraph withExtra = face;
  egp_SpatialNode& extra = static_cast<egp_SpatialNode&>(withExtra.appendNode());
  extra.id = 99;
  extra.position = ets_Float3DVec(7, 8, 9);
  ProbeFeature turned = vlf_test::darkCentre();
  turned.specsE.tiltE = 10;
  turned.specsE.panE = -20;
  vlf_LocalDetector d = faceDetector(turned);
  egp_SpatialGraph out;
  d.process(vlf_test::grayImage(200, 180), withExtra, out);
  EXPECT_EQ(out.numberOfNodes(), 5);
  d.keepInputNodesE = true;
  d.process(vlf_test::grayImage(200, 180), withExtra, out);
  ASSERT_EQ(out.numberOfNodes(), 6);
  EXPECT_EQ(out.node(5).id, 99);
  EXPECT_EQ(out.node(5).position.z, 9.0f);
  const ets_Float3DMat pose = vde_poseMat(ets_Float3DVec(10, -20, 0), vde_EULER_CONVENTION_0);
  EXPECT_EQ(out.principalMat.xx, pose.xx);
  EXPECT_EQ(out.principalMat.yz, pose.yz);
  EXPECT_EQ(d.refPose().x, 10.0f);
  EXPECT_EQ(d.refPose().y, -20.0f);

  d.shapeMapE.assign(vlf_Specs());
  egp_SpatialGraph untouched = face;
  EXPECT_EQ(errorOf([&] { d.process(vlf_test::grayImage(200, 180), face, untouched); }),
            err("float vlf_LocalDetector::process( const eim_ByteImage& imageA, const egp_SpatialGraph& inGraphA, "
                "egp_SpatialGraph& outGraphA ) const:\nwrong shape map attached (vlf_Specs)"));
  EXPECT_TRUE(untouched == face);
}

TEST_F(LocalDetectorTest, RunsThatCannotWorkAreRefusedBeforeTheOutput) {
  struct Row {
    const char* name;
    std::function<void(vlf_LocalDetector&)> spoil;
    const char* error;
  };
  const Row rows[] = {
      {"no reference graph", [](vlf_LocalDetector& d) { d.refGraphE.release(); }, "no reference graph (refGraphE)"},
      {"no scan node", [](vlf_LocalDetector& d) { d.scanPosClusterE.size(0); }, "no scan node"},
      {"stride 0", [](vlf_LocalDetector& d) { d.strideE = 0; }, "stride 0 is below 1"},
      {"fewer features",
       [](vlf_LocalDetector& d) { d.scanPosClusterE.add(ets_Float2DVec(0, 0)); }, "6 scan nodes but 5 features"},
      {"larger feature", [](vlf_LocalDetector& d) { d.patchSizeE = vlf_PatchSize(8, 9); },
       "the feature of scan node 0 (9 x 9) is larger than the patch size (8 x 9)"},
      {"huge window", [](vlf_LocalDetector& d) { d.scanWidthE = 10000; },
       "a window of 10051 x 63 pixels cannot be scanned"},
      // Inside the window, yet each node would rate 4 million windows.
      {"search past 2^24", [](vlf_LocalDetector& d) { d.scanWidthE = d.scanHeightE = 2000; },
       "20020005 window positions (5 scan nodes, scan 2000 x 2000) pass 2^24"},
      {"not a feature",
       [](vlf_LocalDetector& d) {
         ebs_ObjectList list;
         list.append().assign(vlf_Specs());
         d.featureArrE.assign(list);
         d.scanPosClusterE.size(1);
       },
       "scan node 0 has no vlf_Feature"},
  };
  const egp_SpatialGraph face = vlf_test::placed(vlf_test::faceGraph(), 1, 0, 60, 50);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    vlf_LocalDetector d = faceDetector(vlf_test::darkCentre());
    row.spoil(d);
    egp_SpatialGraph out = face;
    EXPECT_EQ(errorOf([&] { d.process(vlf_test::grayImage(200, 180), face, out); }),
              err(std::string("float vlf_LocalDetector::process( const eim_ByteImage& imageA, const "
                              "egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA ) const:\n") +
                  row.error));
    EXPECT_TRUE(out == face);
  }
  // A collection of the wrong class is refused by the first init; the flag
  // is set by then, so a second init does nothing, and process finds no
  // features in the table.
  vlf_LocalDetector wrong = faceDetector(vlf_test::darkCentre());
  wrong.featureArrE.assign(vlf_Specs());
  EXPECT_EQ(errorOf([&] { wrong.init(); }),
            err("void vlf_LocalDetector::init() const:\nfeatureArrE contains wrong object (vlf_Specs)"));
  EXPECT_EQ(errorOf([&] { wrong.init(); }), "(no error)");
  egp_SpatialGraph out = face;
  EXPECT_NE(errorOf([&] { wrong.process(vlf_test::grayImage(200, 180), face, out); }).find("but 0 features"),
            std::string::npos);
  EXPECT_TRUE(out == face);
}

// Patch weights at the float's end. Accepted windows of confidence 3e38
// sum past the float range: the nodes are placed from the sums in double
// (in float the position was 0 times infinity) with their weights held at
// the float's end. Stage bases that weigh a rejected window NaN or infinite
// are refused before the output (a NaN confidence, or NaN nodes, came back).
TEST_F(LocalDetectorTest, PatchWeightsAtTheFloatEnds) {
  struct Row {
    const char* name;
    float stageBase;
    float confidence;
    const char* error;
  };
  const Row rows[] = {
      {"confidences 3e38", 0.5f, 3e38f, nullptr},
      {"stage base NaN", NAN, 1.0f, "the patch weights of scan node 0 sum to nan (stage base nan)"},
      {"stage base infinite", INFINITY, 1.0f, "the patch weights of scan node 0 sum to inf (stage base inf)"},
      {"stage base 1e30", 1e30f, 1.0f, "the patch weights of scan node 0 sum to inf (stage base 1e+30)"},
  };
  const egp_SpatialGraph start = vlf_test::placed(vlf_test::faceGraph(), 1, 0, 60, 50);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Every third column accepted, the others rejected at stage 0 of 3.
    const float confidence = row.confidence;
    vlf_LocalDetector d = faceDetector(ProbeFeature(9, 3, [confidence](const vlf_Patch& pA) {
      return pA.xE % 3 == 0 ? Answer{3, confidence} : Answer{0, 1.0f};
    }));
    d.stageBaseE = row.stageBase;
    egp_SpatialGraph out = start;
    float result = 0.0f;
    const std::string error = errorOf([&] { result = d.process(vlf_test::grayImage(200, 180), start, out); });
    if (row.error != nullptr) {
      EXPECT_EQ(error, err(std::string("float vlf_LocalDetector::process( const eim_ByteImage& imageA, const "
                                       "egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA ) const:\n") +
                           row.error));
      EXPECT_TRUE(out == start);
      continue;
    }
    EXPECT_EQ(error, "(no error)");
    EXPECT_EQ(result, 1.0f);
    for (int32 k = 0; k < 5; ++k) {
      EXPECT_NEAR(out.node(k).position.x, start.node(k).position.x, 8.0) << k;
      EXPECT_NEAR(out.node(k).position.y, start.node(k).position.y, 8.0) << k;
      EXPECT_EQ(d.confidenceArr()[k], std::numeric_limits<float>::max()) << k;
    }
  }
}

// A stored detector whose scan range or patch size is near 2^31 reads as it
// is stored; its first run forms the window's margins wide and refuses the
// window (in int32 the sum of patch side and scan range overflowed).
TEST_F(LocalDetectorTest, StoredSizesNearTwoToThe31AreRefusedByTheWindow) {
  const vlf_LocalDetector stored = quadDetector();
  const egp_SpatialGraph reference = vlf_test::faceGraph();
  struct Row {
    const char* name;
    std::function<void(vlf_LocalDetector&)> set;
    const char* window;
  };
  const Row rows[] = {
      {"scan width 2^31 - 1", [](vlf_LocalDetector& d) { d.scanWidthE = INT32_MAX; }, "2.14748e+09 x 68"},
      {"scan height 2^31 - 1", [](vlf_LocalDetector& d) { d.scanHeightE = INT32_MAX; }, "68 x 2.14748e+09"},
      {"scan width 2^31 - 16", [](vlf_LocalDetector& d) { d.scanWidthE = INT32_MAX - 15; }, "2.14748e+09 x 68"},
      {"patch 2^31 - 1 square", [](vlf_LocalDetector& d) { d.patchSizeE = vlf_PatchSize(INT32_MAX, INT32_MAX); },
       "2.14748e+09 x 2.14748e+09"},
      {"patch width 2^31 - 8", [](vlf_LocalDetector& d) { d.patchSizeE = vlf_PatchSize(INT32_MAX - 7, 16); },
       "2.14748e+09 x 68"},
  };
  const egp_SpatialGraph start = vlf_test::placed(reference, 1.0f, 6.0f, 97, 92);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    vlf_LocalDetector spoilt = stored;
    row.set(spoilt);
    vlf_LocalDetector d;
    readFrom(d, formOf(spoilt));
    ASSERT_EQ(formOf(d), formOf(spoilt));
    egp_SpatialGraph out = start;
    EXPECT_EQ(errorOf([&] { d.process(vlf_test::grayImage(200, 180), start, out); }),
              err(std::string("float vlf_LocalDetector::process( const eim_ByteImage& imageA, const "
                              "egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA ) const:\na window of ") +
                  row.window + " pixels cannot be scanned"));
    EXPECT_TRUE(out == start);
  }
}

TEST_F(LocalDetectorTest, FeaturesAndSpecsByTag) {
  const char* sig = "const vlf_Feature& vlf_LocalDetector::feature( const ebs_String& tagA ) const";
  vlf_LocalDetector d = faceDetector(vlf_test::darkCentre());
  EXPECT_EQ(d.feature(ebs_String("Nose")).patchWidth(), 9);
  EXPECT_EQ(errorOf([&] { d.feature(ebs_String("Chin")); }), err(std::string(sig) + ":\ncould not find tag 'Chin'"));
  d.scanTagListE.append(ebs_String("Chin"));
  EXPECT_EQ(errorOf([&] { d.feature(ebs_String("Chin")); }),
            err(std::string(sig) + ":\nno feature for tag 'Chin' available"));
  ebs_ObjectList holes;
  holes.append();
  d.featureArrE.assign(holes);
  EXPECT_EQ(errorOf([&] { d.feature(ebs_String("Eye/Left")); }),
            err(std::string(sig) + ":\nno feature for tag 'Eye/Left' available"));
  d.featureArrE.release();
  EXPECT_EQ(errorOf([&] { d.feature(ebs_String("Nose")); }), err(std::string(sig) + ":\nno features specified"));
  EXPECT_EQ(errorOf([&] { d.specs(); }),
            err("const vlf_Specs& vlf_LocalDetector::specs() const:\ndetector has no features"));
  EXPECT_EQ(errorOf([&] { d.refPose(); }),
            err("const vlf_Specs& vlf_LocalDetector::specs() const:\ndetector has no features"));
  vlf_Specs own;
  own.tiltE = 4;
  d.specsRefE.assign(own);
  EXPECT_EQ(d.specs().tiltE, 4.0f);
  EXPECT_TRUE(d == static_cast<const ebs_Object&>(vlf_LocalDetector()));
  EXPECT_FALSE(d == static_cast<const ebs_Object&>(vlf_Specs()));
  // Copies clone the references.
  vlf_LocalDetector copy(d);
  static_cast<egp_SpatialGraph&>(*copy.refGraphE.get()).node(0).position.x = 77;
  EXPECT_EQ(static_cast<const egp_SpatialGraph&>(*d.refGraphE.get()).node(0).position.x, -20.0f);
}

// The text form pairs each position with its tag: a detector whose tags
// and positions differ in count (a binary form holds them apart) read back
// from text with tags dropped or empty ones added; its text write is
// refused before anything is written, its binary form keeps both lists.
TEST_F(LocalDetectorTest, TagsThatDoNotPairWithPositionsHaveNoTextForm) {
  for (int32 tags : {0, 1, 3}) {
    SCOPED_TRACE(tags);
    vlf_LocalDetector d;
    d.scanPosClusterE.add(ets_Float2DVec(1, 2));
    d.scanPosClusterE.add(ets_Float2DVec(3, 4));
    for (int32 i = 0; i < tags; ++i) d.scanTagListE.append(ebs_String("Nose"));
    vlf_LocalDetector binary;
    readFrom(binary, formOf(d, esm_IO_BINARY), esm_IO_BINARY);
    EXPECT_EQ(binary.scanTagListE.size(), tags);
    EXPECT_EQ(errorOf([&] { formOf(binary); }),
              err("esm_OutStream& vlf_LocalDetector::write( esm_OutStream& outA ) const:\n" + std::to_string(tags) +
                  " scan tags for 2 scan positions cannot be written one a scan node"));
  }
}

TEST_F(LocalDetectorTest, StoredFormsOldAndNew) {
  const std::string defaults = formOf(vlf_LocalDetector());
  EXPECT_NE(defaults.find("\nscan nodes:\nend_of_nodes\n"), std::string::npos);
  EXPECT_NE(defaults.find("stride =               1\n"), std::string::npos);
  EXPECT_NE(defaults.find("shape map = ebs_ObjectRef to NULL"), std::string::npos);

  // Version 1.00 has no stride and dense threshold.
  vlf_LocalDetector old;
  readFrom(old,
           "vlf_LocalDetector 1.00 patch size = ( 24, 20 ) scan width = 6 scan height = 4 "
           "interpolated warping = false warp scale threshold = 3 ref graph = NULL "
           "scan nodes: \"a\" ( 1, 2 ) end_of_nodes feature arr = NULL stage base = 0.25 "
           "outlier distance = 2 reset undetected positions = true keep input nodes = false specs = NULL "
           "shape map = NULL");
  EXPECT_EQ(old.strideE, 1);
  EXPECT_EQ(old.denseConfThrE, 0.0f);
  EXPECT_EQ(old.patchSizeE.widthE, 24);
  EXPECT_EQ(old.scanPosClusterE.size(), 1);
  EXPECT_EQ(old.stageBaseE, 0.25f);

  // The older "scan data:" block: a node's feature may come from a
  // detector that has one under the same tag.
  vlf_LocalDetector inner;
  inner.scanTagListE.append(ebs_String("b"));
  inner.scanPosClusterE.add(ets_Float2DVec(0, 0));
  vlf_Sequence cascade;
  cascade.add(vlf_Sequence());
  ebs_ObjectArr innerFeatures;
  innerFeatures.pushBack(cascade);
  inner.featureArrE.assign(innerFeatures);
  vlf_LocalDetector data;
  readFrom(data, "vlf_LocalDetector 1.01 patch size = ( 9, 9 ) scan width = 2 scan height = 2 stride = 1 "
                 "dense conf thr = 0 interpolated warping = true warp scale threshold = 2 ref graph = NULL "
                 "scan data: \"a\" ( 1, 2 ) \"b\" ( 3, 4 ) feature = " +
                     formOf(inner) + " \"c\" ( 5, 6 ) end_of_data stage base = 0.5 outlier distance = -1 "
                                    "reset undetected positions = false keep input nodes = false specs = NULL "
                                    "shape map = NULL");
  const ebs_ObjectList& list = dynamic_cast<const ebs_ObjectList&>(*data.featureArrE.get());
  ASSERT_EQ(list.size(), 3);
  EXPECT_TRUE(list.objectPtr(0).isNull());
  EXPECT_EQ(list.objectPtr(1)->classId().number, static_cast<uint32>(vlf_CID_Sequence));
  EXPECT_TRUE(list.objectPtr(2).isNull());
  EXPECT_EQ(data.scanTagListE.size(), 3);
  const std::string again = formOf(data);
  EXPECT_NE(again.find("scan nodes:\n\"a\" "), std::string::npos);
  EXPECT_NE(again.find("feature arr =       ebs_ObjectRef to ebs_ObjectList"), std::string::npos);

  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vlf_LocalDetector back;
    readFrom(back, formOf(data, type), type);
    EXPECT_EQ(formOf(back, type), formOf(data, type));
  }
}

}  // namespace
