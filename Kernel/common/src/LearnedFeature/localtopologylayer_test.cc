#include "Kernel/common/src/LearnedFeature/localtopologylayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/LearnedFeature/feature.h"
#include "Kernel/common/src/LearnedFeature/localtopologylayerdetector.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/LearnedFeature/sequence.h"
#include "Kernel/common/src/LearnedFeature/specs.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_probe.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_test_util.h"
#include "Kernel/common/src/Topology/detection.h"
#include "Kernel/common/src/Topology/topology.h"
#include "Kernel/common/src/Topology/topologyfit.h"

namespace {

using vlf_test::err;
using vlf_test::errorOf;
using vlf_test::formOf;
using vlf_test::readFrom;
using vlf_test::Answer;
using vlf_test::ProbeFeature;
using vlf_test::blobFace;
using vlf_test::darkCentre;

class LayerTest : public vlf_test::LearnedFeatureTest {};

ProbeFeature silent(int32 sizeA = 8, float panA = 0.0f) {
  ProbeFeature f(sizeA, 2, [](const vlf_Patch&) { return Answer{0, 0.0f}; });
  f.specsE.panE = panA;
  return f;
}

// The five face nodes with isotropic pair precisions.
vtp_Topology faceTopology() {
  const egp_SpatialGraph face = vlf_test::faceGraph();
  vtp_Topology t;
  t.posVecE.size(15);
  for (int32 k = 0; k < 5; ++k) {
    t.idArrE.append(face.node(k).id);
    t.posVecE[3 * k] = face.node(k).position.x;
    t.posVecE[3 * k + 1] = face.node(k).position.y;
    t.posVecE[3 * k + 2] = face.node(k).position.z;
  }
  t.precVecE.size(3 * 5 * 4);
  for (int32 p = 0; p < 10; ++p) {
    const float w[6] = {0.05f, 0, 0, 0.05f, 0, 0.05f};
    for (int32 e = 0; e < 6; ++e) t.precVecE[6 * p + e] = w[e];
  }
  return t;
}

egp_SpatialGraph placed(const vtp_Topology& topologyA, float scaleA, float rollA, float dxA, float dyA) {
  return vlf_test::placed(topologyA.graph(), scaleA, rollA, dxA, dyA);
}

vlf_LocalTopologyLayer layerWith(std::initializer_list<std::pair<int32, ProbeFeature>> featuresA) {
  vlf_LocalTopologyLayer layer;
  layer.topologyFitE.assign(vtp_TopologyFit());
  layer.refDistanceE.set(10, 11, 40.0f);
  for (const auto& entry : featuresA) {
    ebs_ObjectRef& ref = layer.featureSetE.set(entry.first);
    if (ref.isNull()) {
      ref.assign(entry.second);
    } else {
      ebs_ObjectArr list;
      list.pushBack(*ref.get());
      list.pushBack(entry.second);
      ref.assign(list);
    }
  }
  return layer;
}

ebs_IntAssoc sides() {
  ebs_IntAssoc assoc;
  assoc.add("Eye/Left/Center", 10);
  assoc.add("Eye/Right/Center", 11);
  assoc.add("Nose", 12);
  return assoc;
}

const ProbeFeature& workFeature(const vlf_LocalTopologyLayer& layerA, int64 idA, int32 iA) {
  const ebs_ObjectISet& set = layerA.workFeatureSet();
  const ebs_ObjectArr& arr = static_cast<const ebs_ObjectArr&>(*set.data[set.index(idA)].get());
  return dynamic_cast<const ProbeFeature&>(*arr[iA].get());
}

int32 workCount(const vlf_LocalTopologyLayer& layerA, int64 idA) {
  const ebs_ObjectISet& set = layerA.workFeatureSet();
  if (set.index(idA) < 0) return -1;
  return static_cast<const ebs_ObjectArr&>(*set.data[set.index(idA)].get()).size();
}

TEST_F(LayerTest, StoredFormsAndKeyedReading) {
  const vlf_LocalTopologyLayer layer;
  const std::string text = formOf(layer);
  EXPECT_EQ(text.substr(0, 29), "vlf_LocalTopologyLayer 1.00\n{");
  for (const char* line : {"\n\ttopology fit =       ebs_ObjectRef to NULL", "\n\tscan width =         12\n",
                           "\n\tscan height =        12\n", "\n\tstage base =         0.3\n",
                           "\n\tmax pan dev =        360\n", "\n\tinput std dev =      100\n",
                           "\n\tinput activity =     1\n", "\n\tprecision =          200\n",
                           "\n\treset detection =    false\n", "\n\treplace detections = false\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(text.substr(text.size() - 2), "}\n");

  vlf_LocalTopologyLayer filled = layerWith({});
  filled.scanWidthE = 20, filled.stageBaseE = 0.5f, filled.replaceDetectionsE = true;
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vlf_LocalTopologyLayer back;
    readFrom(back, formOf(filled, type), type);
    EXPECT_EQ(formOf(back, type), formOf(filled, type));
  }

  vlf_LocalTopologyLayer some;
  readFrom(some, "vlf_LocalTopologyLayer 1.00 { scan width = 20 }");
  EXPECT_EQ(some.scanWidthE, 20);
  EXPECT_EQ(formOf(some), [] {
    vlf_LocalTopologyLayer expected;
    expected.scanWidthE = 20;
    return formOf(expected);
  }());
  vlf_LocalTopologyLayer reversed;
  readFrom(reversed,
           "vlf_LocalTopologyLayer 1.00 { replace detections = true reset detection = true precision = 5 "
           "input activity = 2 input std dev = 3 max tilt dev = 4 max pan dev = 6 stage base = 0.5 "
           "scan height = 7 scan width = 8 }");
  EXPECT_TRUE(reversed.replaceDetectionsE && reversed.resetDetectionE);
  EXPECT_EQ(reversed.precisionE, 5.0f);
  EXPECT_EQ(reversed.maxPanDevE, 6.0f);
  EXPECT_EQ(reversed.scanHeightE, 7);
  vlf_LocalTopologyLayer unknown;
  EXPECT_NE(errorOf([&] { readFrom(unknown, "vlf_LocalTopologyLayer 1.00 { scan depth = 3 }"); }).find("'}' expected"),
            std::string::npos);
}

TEST_F(LayerTest, StageBasesOutsideTheUnitIntervalAreRefusedByTheRun) {
  // Read as stored and written back as they were.
  for (const char* base : {"0", "1", "-0.5", "1.5"}) {
    vlf_LocalTopologyLayer layer, again;
    readFrom(layer, std::string("vlf_LocalTopologyLayer 1.00 { stage base = ") + base + " }");
    EXPECT_EQ(std::stof(base), layer.stageBaseE) << base;
    readFrom(again, formOf(layer));
    EXPECT_EQ(formOf(layer), formOf(again)) << base;
  }
  vlf_LocalTopologyLayer layer = layerWith({{10, silent()}});
  layer.initFeatures(false, sides());
  layer.stageBaseE = 1.0f;
  egp_SpatialGraph graph = placed(faceTopology(), 1, 0, 100, 100);
  vtp_Detection detection;
  EXPECT_EQ(errorOf([&] { layer.process(vlf_test::grayImage(64, 64), faceTopology(), graph, detection); }),
            err("float vlf_LocalTopologyLayer::process( .... ) const:\nstage base 1 is outside (0, 1)"));
}

TEST_F(LayerTest, WorkingFeaturesShareAndMirror) {
  vlf_LocalTopologyLayer layer = layerWith({{10, silent(8, 30)}, {10, silent(8, 0)}, {12, silent(8, 20)}});
  layer.featureSetE.set(13).assign(ebs_ObjectArr());
  layer.initFeatures(true, sides());
  // The left eye keeps both of its features, shared with the feature set.
  ASSERT_EQ(workCount(layer, 10), 2);
  const ebs_ObjectArr& stored = static_cast<const ebs_ObjectArr&>(*layer.featureSetE.objectRef(10).get());
  EXPECT_EQ(&workFeature(layer, 10, 0), stored[0].get());
  EXPECT_EQ(&workFeature(layer, 10, 1), stored[1].get());
  // Its right partner gets a mirrored clone of the turned one only.
  ASSERT_EQ(workCount(layer, 11), 1);
  EXPECT_EQ(workFeature(layer, 11, 0).specsE.panE, -30.0f);
  EXPECT_EQ(workFeature(layer, 11, 0).mirroredE, 1);
  EXPECT_EQ(workFeature(layer, 10, 0).mirroredE, 0);
  // A node without a side keeps its clone beside the feature itself.
  ASSERT_EQ(workCount(layer, 12), 2);
  EXPECT_EQ(workFeature(layer, 12, 1).specsE.panE, -20.0f);
  // An empty collection still gives an (empty) entry.
  EXPECT_EQ(workCount(layer, 13), 0);

  layer.initFeatures(false, sides());
  EXPECT_EQ(workCount(layer, 10), 2);
  EXPECT_EQ(workCount(layer, 11), -1);
  EXPECT_EQ(workCount(layer, 12), 1);

  // Read or assigned layers have no working features until initFeatures.
  vlf_LocalTopologyLayer copy(layer);
  EXPECT_EQ(copy.workFeatureSet().size(), 0);
  egp_SpatialGraph graph = placed(faceTopology(), 1, 0, 100, 100);
  vtp_Detection detection;
  EXPECT_EQ(errorOf([&] { copy.process(vlf_test::grayImage(8, 8), faceTopology(), graph, detection); }),
            err("float vlf_LocalTopologyLayer::process( .... ) const:\nno working features available (was "
                "initFeatures() executed?)"));
}

// A feature set key outside int32 keeps its own working entry: it names no
// node, not the node its low 32 bits would give, and is its own mirror.
TEST_F(LayerTest, KeysOutsideInt32KeepTheirOwnEntries) {
  const int64 kHigh = int64{1} << 32;
  struct Row {
    const char* name;
    int64 key;
    float pan;
    int32 entries;  // under the key, with mirroring
    int32 cutId;    // the int32 the key would be cut to
  };
  const Row rows[] = {
      {"2^32 + 5", kHigh + 5, 0.0f, 1, 5},
      {"2^32 + 10, turned: its clone stays with it", kHigh + 10, 30.0f, 2, 10},
      {"-2^32 + 12", -kHigh + 12, 0.0f, 1, 12},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    vlf_LocalTopologyLayer layer = layerWith({});
    layer.featureSetE.set(row.key).assign(silent(8, row.pan));
    layer.initFeatures(true, sides());
    EXPECT_EQ(workCount(layer, row.key), row.entries);
    EXPECT_EQ(workCount(layer, row.cutId), -1);
    EXPECT_EQ(workCount(layer, 11), -1);  // the left eye's partner
  }
}

TEST_F(LayerTest, ElementsThatAreNotFeaturesAreUnhandled) {
  const char* sig = "void vlf_LocalTopologyLayer::initFeatures( bool mirrorPanA, const ebs_IntAssoc& idAssocA )";
  vlf_LocalTopologyLayer specs = layerWith({{10, silent()}});
  specs.featureSetE.set(11).assign(vlf_Specs());
  EXPECT_EQ(errorOf([&] { specs.initFeatures(true, sides()); }),
            err(std::string(sig) + ":\nunhandled feature (vlf_Specs)"));
  EXPECT_EQ(workCount(specs, 10), 1);  // built before the failure
  vlf_LocalTopologyLayer empty = layerWith({});
  ebs_ObjectArr withHole;
  withHole.grow();
  empty.featureSetE.set(12).assign(withHole);
  EXPECT_EQ(errorOf([&] { empty.initFeatures(false, sides()); }),
            err(std::string(sig) + ":\nunhandled feature (empty element)"));
  EXPECT_TRUE(vlf_LocalTopologyLayer() == static_cast<const ebs_Object&>(specs));
  EXPECT_FALSE(specs == static_cast<const ebs_Object&>(vtp_TopologyFit()));
}

// One run of a layer on a 128 x 128 gray image, the input graph the
// topology at scale 1 shifted by (50, 40).
struct LayerRun {
  float score = 0;
  egp_SpatialGraph graph;
  vtp_Detection detection;
  std::string error;
};

LayerRun runLayer(const vlf_LocalTopologyLayer& layerA, const eim_ByteImage& imageA) {
  LayerRun run;
  run.graph = placed(faceTopology(), 1, 0, 50, 40);
  run.error = errorOf([&] { run.score = layerA.process(imageA, faceTopology(), run.graph, run.detection); });
  return run;
}

TEST_F(LayerTest, SilentFeaturesGiveDetectionsAtThePredictedPlaces) {
  vlf_LocalTopologyLayer layer = layerWith({{10, silent()}, {11, silent()}, {12, silent()}});
  layer.initFeatures(false, sides());
  const LayerRun run = runLayer(layer, vlf_test::grayImage(128, 128));
  ASSERT_EQ(run.error, "(no error)");
  EXPECT_EQ(run.score, 3.0f);  // the prior's activity per feature
  ASSERT_EQ(run.detection.detectionsE, 3);
  const egp_SpatialGraph input = placed(faceTopology(), 1, 0, 50, 40);
  for (int32 k = 0; k < 3; ++k) {
    const ets_FloatVec& d = run.detection.detArrE[k];
    ASSERT_EQ(d.size(), 5);
    EXPECT_NEAR(d[0], input.node(k).position.x, 1e-3);
    EXPECT_NEAR(d[1], input.node(k).position.y, 1e-3);
    EXPECT_NEAR(d[2], 0.04f, 1e-6);  // 200 x 2 / 100^2
    EXPECT_NEAR(d[3], 0.0f, 1e-6);
    EXPECT_NEAR(d[4], 0.04f, 1e-6);
  }
  // The graph is the fitted topology: its five nodes, back in the image.
  ASSERT_EQ(run.graph.numberOfNodes(), 5);
  for (int32 k = 0; k < 5; ++k) {
    EXPECT_EQ(run.graph.node(k).id, 10 + k);
    EXPECT_NEAR(run.graph.node(k).position.x, input.node(k).position.x, 0.05);
    EXPECT_NEAR(run.graph.node(k).position.y, input.node(k).position.y, 0.05);
  }

  // Without the prior's activity nothing is detected and nothing weighs.
  layer.inputActivityE = 0.0f;
  const LayerRun quiet = runLayer(layer, vlf_test::grayImage(128, 128));
  EXPECT_EQ(quiet.score, 0.0f);
  EXPECT_EQ(quiet.detection.detectionsE, 0);
}

TEST_F(LayerTest, WindowsWeighByTheStagesTheyPassed) {
  // Node 10 alone: a 22 x 22 window with the node at (11, 11), so the
  // window centred on it has its top-left corner at (7, 7).
  struct Row {
    int32 active;
    uint32 stage;
    float weight;
    bool farKey = false;  // a second entry, under 2^32 + 12
  };
  const float b = 0.3f;
  float b3 = 1.0f, b8 = 1.0f;
  for (int i = 0; i < 8; ++i) b8 *= b;
  for (int i = 0; i < 3; ++i) b3 *= b;
  const Row rows[] = {
      {10, 10, 1.0f}, {10, 2, b8},  {10, 1, 0.0f}, {10, 0, 0.0f},
      {10, 11, 0.0f},  // beyond the active stages: nothing
      {3, 0, b3},      // fewer active stages than counted: compared signed, every window counts
      // A key outside int32 names no node: the window stays node 10's.
      {10, 10, 1.0f, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.active << " active, stage " << row.stage << (row.farKey ? ", far key" : ""));
    ProbeFeature probe(8, row.active, [row](const vlf_Patch& pA) {
      return pA.xE == 7 && pA.yE == 7 && pA.imgWidthE == 22 ? Answer{row.stage, 2.5f} : Answer{0, 0.0f};
    });
    vlf_LocalTopologyLayer layer = layerWith({{10, probe}});
    if (row.farKey) layer.featureSetE.set((int64{1} << 32) + 12).assign(silent());
    layer.inputActivityE = 0.0f;
    layer.initFeatures(false, sides());
    const LayerRun run = runLayer(layer, vlf_test::grayImage(128, 128));
    ASSERT_EQ(run.error, "(no error)");
    EXPECT_FLOAT_EQ(run.score, row.weight * 2.5f);
  }
}

TEST_F(LayerTest, PoseGateAndRefusalsBeforeAnythingChanges) {
  vlf_LocalTopologyLayer turned = layerWith({{10, silent(8, 40)}});
  turned.maxPanDevE = 30.0f;
  turned.initFeatures(false, sides());
  const LayerRun gated = runLayer(turned, vlf_test::grayImage(128, 128));
  EXPECT_EQ(gated.score, 0.0f);
  EXPECT_EQ(gated.detection.detectionsE, 0);

  struct Row {
    const char* name;
    std::function<void(vlf_LocalTopologyLayer&)> spoil;
    const char* error;
  };
  const Row rows[] = {
      {"no fit", [](vlf_LocalTopologyLayer& l) { l.topologyFitE.release(); },
       "no topology fit (topologyFitE is empty)"},
      {"huge window", [](vlf_LocalTopologyLayer& l) { l.scanWidthE = 5000; },
       "a window of 5050 x 42 pixels cannot be searched"},
      // Inside the window, yet each feature would rate 4.4 million windows.
      {"search past 2^24", [](vlf_LocalTopologyLayer& l) { l.scanWidthE = l.scanHeightE = 2100; },
       "17656804 window positions (4 features, scan 2100 x 2100) pass 2^24"},
      {"first entry empty",
       [](vlf_LocalTopologyLayer& l) {
         l.featureSetE.set(9).assign(ebs_ObjectArr());
         l.initFeatures(false, sides());
       },
       "the first entry (node 9) of the working features holds no feature"},
      {"larger member",
       [](vlf_LocalTopologyLayer& l) {
         dynamic_cast<ProbeFeature&>(
             static_cast<ebs_ObjectArr&>(*l.featureSetE.objectRef(10).get())[1].ptr().get()[0])
             .sizeE = 9;
       },
       "a feature of node 10 (9 x 9) is larger than the node's first (8 x 8)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    vlf_LocalTopologyLayer layer = layerWith({{10, silent()}, {10, silent()}, {11, silent()}, {12, silent()}});
    layer.initFeatures(false, sides());
    row.spoil(layer);
    const LayerRun run = runLayer(layer, vlf_test::grayImage(128, 128));
    EXPECT_EQ(run.error, err(std::string("float vlf_LocalTopologyLayer::process( .... ) const:\n") + row.error));
    const egp_SpatialGraph input = placed(faceTopology(), 1, 0, 50, 40);
    EXPECT_TRUE(run.graph == input);
    EXPECT_EQ(run.detection.nodes(), 0);
  }
}

vlf_LocalTopologyLayerDetector blobDetector(int32 layersA) {
  vlf_LocalTopologyLayerDetector d;
  d.topologyE.assign(faceTopology());
  d.idAssocE.assign(sides());
  vlf_LocalTopologyLayer layer =
      layerWith({{10, darkCentre()}, {11, darkCentre()}, {12, darkCentre()}, {13, darkCentre()}, {14, darkCentre()}});
  for (int32 i = 0; i < layersA; ++i) d.layerArrE.pushBack(layer);
  d.initFeatures();
  return d;
}

class DetectorTest : public vlf_test::LearnedFeatureTest {};

TEST_F(DetectorTest, FindsTheNodesOfASyntheticFace) {
  const vtp_Topology topology = faceTopology();
  const egp_SpatialGraph truth = placed(topology, 1.25f, 10.0f, 90, 80);
  const eim_ByteImage face = blobFace(200, 180, truth);
  const vlf_LocalTopologyLayerDetector detector = blobDetector(1);
  egp_SpatialGraph start = placed(topology, 1.25f, 10.0f, 93, 78);
  egp_SpatialGraph found;
  const float score = detector.process(face, start, found);
  ASSERT_EQ(found.numberOfNodes(), 5);
  for (int32 k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(found.node(k).id, truth.node(k).id);
    EXPECT_NEAR(found.node(k).position.x, truth.node(k).position.x, 2.0);
    EXPECT_NEAR(found.node(k).position.y, truth.node(k).position.y, 2.0);
  }
  // The pose's first row has length 1; the roll of the face is in it.
  const ets_Float3DMat& m = found.principalMat;
  EXPECT_NEAR(std::sqrt(m.xx * m.xx + m.xy * m.xy + m.xz * m.xz), 1.0, 1e-5);
  EXPECT_NEAR(std::atan2(m.yx, m.xx) * 180.0 / M_PI, 10.0, 2.0);
  // A face-free image weighs only the prior (one per node).
  egp_SpatialGraph elsewhere;
  EXPECT_EQ(detector.process(vlf_test::grayImage(200, 180), start, elsewhere), 5.0f);
  EXPECT_GT(score, 50.0f);
  // The output may be the input.
  egp_SpatialGraph same = start;
  EXPECT_EQ(detector.process(face, same, same), score);
  for (int32 k = 0; k < 5; ++k) EXPECT_EQ(same.node(k).position.x, found.node(k).position.x);

  // Two layers: the second starts from the first's graph; the weights add.
  const vlf_LocalTopologyLayerDetector twice = blobDetector(2);
  egp_SpatialGraph again;
  const float both = twice.process(face, start, again);
  EXPECT_GT(both, score);
  for (int32 k = 0; k < 5; ++k) EXPECT_NEAR(again.node(k).position.x, truth.node(k).position.x, 2.0);
  // Another kind of image, converted to gray for the layers: the same answer.
  eim_IntImage wide;
  wide.size(face.width(), face.height());
  for (int32 i = 0; i < wide.size(); ++i) wide.data[i] = face.data[i];
  egp_SpatialGraph fromInts;
  EXPECT_EQ(twice.process(wide, start, fromInts), both);
  for (int32 k = 0; k < 5; ++k) EXPECT_EQ(fromInts.node(k).position.x, again.node(k).position.x);
}

// Prior statistics at the ends of the float range (an input std dev whose
// square overflows, an input activity that is no number or infinite) make
// the weights or the fitted nodes non-finite: the run refuses them and the
// output graph is not touched.
TEST_F(DetectorTest, NonFinitePriorsAreRefusedByTheRun) {
  struct Row {
    const char* name;
    float stdDev, activity;
    const char* error;
  };
  const Row rows[] = {{"std dev inf", INFINITY, 1.0f, "node 0 is placed at a non-finite position"},
                      {"std dev 1e20", 1e20f, 1.0f, "node 0 is placed at a non-finite position"},
                      {"activity nan", 100.0f, NAN, "the layers' weights sum to nan"},
                      {"activity inf", 100.0f, INFINITY, "the layers' weights sum to inf"}};
  const egp_SpatialGraph truth = placed(faceTopology(), 1.25f, 10.0f, 90, 80);
  const eim_ByteImage face = blobFace(200, 180, truth);
  const egp_SpatialGraph start = placed(faceTopology(), 1.25f, 10.0f, 93, 78);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    vlf_LocalTopologyLayerDetector detector = blobDetector(1);
    auto& layer = static_cast<vlf_LocalTopologyLayer&>(*detector.layerArrE[0].get());
    layer.inputStdDevE = row.stdDev;
    layer.inputActivityE = row.activity;
    egp_SpatialGraph out = truth;
    EXPECT_EQ(err(std::string("float vlf_LocalTopologyLayerDetector::process( const eim_ByteImage& imageA, const "
                              "egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA ) const:\n") +
                  row.error),
              errorOf([&] { detector.process(face, start, out); }));
    EXPECT_TRUE(out == truth);
  }
}

// Cascades of one compact quad feature, made with the atom builders, in a
// layer searching scanWidthA x scanWidthA windows.
vlf_LocalTopologyLayerDetector compactDetector(int32 scanWidthA = 12) {
  vlf_Sequence cascade;
  cascade.add(vlf_test::darkSpotQuad());
  vlf_LocalTopologyLayer layer = layerWith({});
  layer.scanWidthE = layer.scanHeightE = scanWidthA;
  for (int32 id = 10; id < 15; ++id) layer.featureSetE.set(id).assign(cascade);
  vlf_LocalTopologyLayerDetector detector;
  detector.topologyE.assign(faceTopology());
  detector.idAssocE.assign(sides());
  detector.layerArrE.pushBack(layer);
  detector.initFeatures();
  return detector;
}

TEST_F(DetectorTest, FindsTheFaceWithCompactFeatures) {
  const vlf_LocalTopologyLayerDetector detector = compactDetector();
  const egp_SpatialGraph truth = placed(faceTopology(), 1.0f, -8.0f, 100, 90);
  const eim_ByteImage face = blobFace(200, 180, truth);
  const egp_SpatialGraph start = placed(faceTopology(), 1.0f, -8.0f, 102, 87);
  egp_SpatialGraph found;
  const float score = detector.process(face, start, found);
  for (int32 k = 0; k < 5; ++k) {
    EXPECT_NEAR(found.node(k).position.x, truth.node(k).position.x, 2.0) << k;
    EXPECT_NEAR(found.node(k).position.y, truth.node(k).position.y, 2.0) << k;
  }
  egp_SpatialGraph elsewhere;
  EXPECT_GT(score, detector.process(vlf_test::grayImage(200, 180), start, elsewhere));
}

// The features laid out in one run and the scaled topology serve the next
// (other faces, another search width and so other tables, another reference
// distance, topology or number of alignment steps, and back): each run
// answers what a fresh detector answers, bit for bit.
TEST_F(DetectorTest, LaidOutFeaturesAndScaledTopologyServeTheNextRuns) {
  const egp_SpatialGraph truthA = placed(faceTopology(), 1.0f, -8.0f, 100, 90);
  const egp_SpatialGraph truthB = placed(faceTopology(), 1.3f, 12.0f, 90, 85);
  const eim_ByteImage faceA = blobFace(200, 180, truthA), faceB = blobFace(200, 180, truthB);
  const egp_SpatialGraph startA = placed(faceTopology(), 1.0f, -8.0f, 102, 87);
  const egp_SpatialGraph startB = placed(faceTopology(), 1.3f, 12.0f, 93, 83);
  struct Run {
    const eim_ByteImage* image;
    const egp_SpatialGraph* start;
    int32 scanWidth;
    float refDistance;
    float noseShift;  // added to the topology's nose x
    int32 iterations;
  };
  const Run runs[] = {{&faceA, &startA, 12, 40.0f, 0.0f, 10}, {&faceB, &startB, 12, 40.0f, 0.0f, 10},
                      {&faceA, &startA, 20, 40.0f, 0.0f, 10}, {&faceB, &startB, 12, 40.0f, 0.0f, 10},
                      {&faceB, &startB, 12, 44.0f, 0.0f, 10}, {&faceB, &startB, 12, 40.0f, 3.0f, 10},
                      {&faceB, &startB, 12, 40.0f, 0.0f, 2},  {&faceA, &startA, 12, 40.0f, 0.0f, 10}};
  auto tune = [](vlf_LocalTopologyLayerDetector& dA, const Run& rA) {
    vlf_LocalTopologyLayer& layer = static_cast<vlf_LocalTopologyLayer&>(*dA.layerArrE[0].get());
    layer.scanWidthE = layer.scanHeightE = rA.scanWidth;
    layer.refDistanceE.value = rA.refDistance;
    static_cast<vtp_TopologyFit&>(*layer.topologyFitE.get()).rigidIterationsE = rA.iterations;
    vtp_Topology& topology = static_cast<vtp_Topology&>(*dA.topologyE.get());
    topology = faceTopology();
    topology.posVecE[3 * 2] += rA.noseShift;
  };
  vlf_LocalTopologyLayerDetector kept = compactDetector();
  for (const Run& run : runs) {
    SCOPED_TRACE(::testing::Message() << run.scanWidth << " " << run.refDistance << " " << run.noseShift << " "
                                      << run.iterations);
    tune(kept, run);
    vlf_LocalTopologyLayerDetector fresh = compactDetector();
    tune(fresh, run);
    egp_SpatialGraph byKept, byFresh;
    const float score = kept.process(*run.image, *run.start, byKept);
    EXPECT_EQ(score, fresh.process(*run.image, *run.start, byFresh));
    ASSERT_EQ(byKept.numberOfNodes(), byFresh.numberOfNodes());
    for (int32 k = 0; k < byKept.numberOfNodes(); ++k) {
      EXPECT_EQ(byKept.node(k).position.x, byFresh.node(k).position.x) << k;
      EXPECT_EQ(byKept.node(k).position.y, byFresh.node(k).position.y) << k;
    }
    EXPECT_TRUE(byKept.principalMat == byFresh.principalMat);
  }
}

// The working entries share the stored features: a change of their active
// stages, or of a member's atoms, between runs reaches the next run, which answers what a fresh
// detector with the same change answers (the layout kept from the first
// run ran the stages it had).
TEST_F(DetectorTest, ActiveStagesChangedBetweenRunsReachTheSearch) {
  const egp_SpatialGraph truth = placed(faceTopology(), 1.0f, -8.0f, 100, 90);
  const eim_ByteImage face = blobFace(200, 180, truth);
  const egp_SpatialGraph start = placed(faceTopology(), 1.0f, -8.0f, 102, 87);
  // Two one-stage members, the second stricter: windows it rejects weigh
  // less while it is active.
  auto twoStaged = [] {
    vlf_LocalTopologyLayerDetector d = compactDetector();
    vlf_LocalTopologyLayer& layer = static_cast<vlf_LocalTopologyLayer&>(*d.layerArrE[0].get());
    vlf_CompactQuadFeature strict = vlf_test::darkSpotQuad();
    strict.rejThrArrE[0] = 0.3f;
    for (int32 e = 0; e < layer.featureSetE.size(); ++e) {
      static_cast<vlf_Sequence&>(*layer.featureSetE.data[e].get()).add(strict);
    }
    d.initFeatures();
    return d;
  };
  // The stricter member with its atom given twice in its stage: the same
  // active stages, more atoms.
  vlf_CompactQuadFeature doubled = vlf_test::darkSpotQuad();
  const vlf_CompactQuadData atom = doubled.atomArrE[0];
  doubled.atomArrE.size(2);
  doubled.atomArrE[0] = doubled.atomArrE[1] = atom;
  doubled.stageSizeArrE[0] = 2;
  doubled.rejThrArrE[0] = 0.3f;
  // stagesA: 0 all active, 1 the first member only, -1 the second member
  // changed in place into the doubled one.
  auto setStages = [&](vlf_LocalTopologyLayerDetector& dA, int32 stagesA) {
    vlf_LocalTopologyLayer& layer = static_cast<vlf_LocalTopologyLayer&>(*dA.layerArrE[0].get());
    for (int32 e = 0; e < layer.featureSetE.size(); ++e) {
      vlf_Sequence& s = static_cast<vlf_Sequence&>(*layer.featureSetE.data[e].get());
      if (stagesA > 0) {
        s.activeStages(stagesA);
      } else if (stagesA == 0) {
        s.resetActiveStages();
      } else {
        static_cast<vlf_CompactQuadFeature&>(s.member(1)) = doubled;
      }
    }
  };
  vlf_LocalTopologyLayerDetector kept = twoStaged();
  for (const int32 stages : {0, 1, 0, 1, 0, -1}) {
    SCOPED_TRACE(stages);
    setStages(kept, stages);
    vlf_LocalTopologyLayerDetector fresh = twoStaged();
    setStages(fresh, stages);
    egp_SpatialGraph byKept, byFresh;
    EXPECT_EQ(kept.process(face, start, byKept), fresh.process(face, start, byFresh));
    ASSERT_EQ(byKept.numberOfNodes(), byFresh.numberOfNodes());
    for (int32 k = 0; k < byKept.numberOfNodes(); ++k) {
      EXPECT_EQ(byKept.node(k).position.x, byFresh.node(k).position.x) << k;
      EXPECT_EQ(byKept.node(k).position.y, byFresh.node(k).position.y) << k;
    }
  }
}

TEST_F(DetectorTest, WithoutLayersTheGraphIsCopiedAndItsPoseNormalised) {
  vlf_LocalTopologyLayerDetector d;
  d.topologyE.assign(faceTopology());
  d.idAssocE.assign(sides());
  egp_SpatialGraph in = placed(faceTopology(), 1, 0, 5, 5);
  in.principalMat = ets_Float3DMat(0, 2, 0, -2, 0, 0, 0, 0, 2);
  egp_SpatialGraph out;
  EXPECT_EQ(d.process(vlf_test::grayImage(4, 4), in, out), 0.0f);
  EXPECT_EQ(out.numberOfNodes(), 5);
  EXPECT_EQ(out.principalMat.xy, 1.0f);
  EXPECT_EQ(out.principalMat.yx, -1.0f);
  EXPECT_EQ(out.principalMat.zz, 1.0f);
  in.principalMat = ets_Float3DMat();
  d.process(vlf_test::grayImage(4, 4), in, out);
  EXPECT_EQ(out.principalMat.zz, 0.0f);
  EXPECT_TRUE(d == static_cast<const ebs_Object&>(vde_LocalDetector()));
  EXPECT_FALSE(d == static_cast<const ebs_Object&>(vlf_LocalTopologyLayer()));
}

// Poses whose first row squares past the float range in either direction:
// in float the length was infinite (the pose became zero) or 0 (the pose
// stayed unscaled); the row comes out of unit length all the same.
TEST_F(DetectorTest, PosesAtTheFloatEndsAreNormalised) {
  vlf_LocalTopologyLayerDetector d;
  d.topologyE.assign(faceTopology());
  d.idAssocE.assign(sides());
  struct Row {
    const char* name;
    ets_Float3DMat pose;
    ets_Float3DMat normalised;
  };
  const Row rows[] = {
      {"scale 1e20", ets_Float3DMat(1e20f, 0, 0, 0, 1e20f, 0, 0, 0, 1e20f), ets_Float3DMat(1, 0, 0, 0, 1, 0, 0, 0, 1)},
      {"turned, scale 3e38", ets_Float3DMat(0, 3e38f, 0, -3e38f, 0, 0, 0, 0, 3e38f),
       ets_Float3DMat(0, 1, 0, -1, 0, 0, 0, 0, 1)},
      {"scale 1e-25", ets_Float3DMat(1e-25f, 0, 0, 0, 1e-25f, 0, 0, 0, 2e-25f), ets_Float3DMat(1, 0, 0, 0, 1, 0, 0, 0, 2)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    egp_SpatialGraph in = placed(faceTopology(), 1, 0, 5, 5);
    in.principalMat = row.pose;
    egp_SpatialGraph out;
    d.process(vlf_test::grayImage(4, 4), in, out);
    const ets_Float3DMat& m = out.principalMat;
    const ets_Float3DMat& e = row.normalised;
    EXPECT_EQ((std::vector<float>{m.xx, m.xy, m.xz, m.yx, m.yy, m.yz, m.zx, m.zy, m.zz}),
              (std::vector<float>{e.xx, e.xy, e.xz, e.yx, e.yy, e.yz, e.zx, e.zy, e.zz}));
  }
}

// Finite poses whose other elements, divided by the first row's length,
// pass the float range (in float, and in double where the first row's
// squares underflow): the output pose was infinite. Refused, the output
// untouched.
TEST_F(DetectorTest, PosesWithoutAFiniteNormalisedFormAreRefused) {
  vlf_LocalTopologyLayerDetector d;
  d.topologyE.assign(faceTopology());
  d.idAssocE.assign(sides());
  struct Row {
    const char* name;
    ets_Float3DMat pose;
  };
  const Row rows[] = {
      {"first row 1e-3, yy 1e38", ets_Float3DMat(1e-3f, 0, 0, 0, 1e38f, 0, 0, 0, 1)},
      {"first row 1e-30, zz 1e10", ets_Float3DMat(0, 1e-30f, 0, 1, 0, 0, 0, 0, 1e10f)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    egp_SpatialGraph in = placed(faceTopology(), 1, 0, 5, 5);
    in.principalMat = row.pose;
    egp_SpatialGraph out;
    out.principalMat.xx = 3;
    EXPECT_EQ(errorOf([&] { d.process(vlf_test::grayImage(4, 4), in, out); }),
              err("float vlf_LocalTopologyLayerDetector::process( const eim_ByteImage& imageA, const "
                  "egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA ) const:\nthe pose divided by the "
                  "length of its first row passes the float range"));
    EXPECT_EQ(out.numberOfNodes(), 0);
    EXPECT_EQ(out.principalMat.xx, 3.0f);
  }
}

TEST_F(DetectorTest, StoredDetectorsNeedAnAssociationAndLayers) {
  const vlf_LocalTopologyLayerDetector d = blobDetector(1);
  vlf_LocalTopologyLayerDetector noAssoc;
  noAssoc.mirrorPanE = false;
  EXPECT_EQ(errorOf([&] { readFrom(noAssoc, formOf(noAssoc)); }),
            err("void vlf_LocalTopologyLayerDetector::initFeatures():\nmissing or incorrect idAssocE"));
  // Nor copied: the assignment raises after the fields were copied, and so
  // does the copy constructor (of a default detector too).
  vlf_LocalTopologyLayerDetector target;
  EXPECT_EQ(errorOf([&] { target = noAssoc; }),
            err("void vlf_LocalTopologyLayerDetector::initFeatures():\nmissing or incorrect idAssocE"));
  EXPECT_FALSE(target.mirrorPanE);
  const vlf_LocalTopologyLayerDetector blank;
  EXPECT_EQ(errorOf([&] { vlf_LocalTopologyLayerDetector copy(blank); }),
            err("void vlf_LocalTopologyLayerDetector::initFeatures():\nmissing or incorrect idAssocE"));

  // No topology: read, but refused when run, the output untouched.
  vlf_LocalTopologyLayerDetector noTopology;
  noTopology.idAssocE.assign(sides());
  vlf_LocalTopologyLayerDetector back;
  ASSERT_EQ(errorOf([&] { readFrom(back, formOf(noTopology)); }), "(no error)");
  egp_SpatialGraph in = placed(faceTopology(), 1, 0, 5, 5), out = in;
  out.principalMat.xx = 3;
  EXPECT_EQ(errorOf([&] { back.process(vlf_test::grayImage(64, 64), in, out); }),
            err("float vlf_LocalTopologyLayerDetector::process( const eim_ByteImage& imageA, const "
                "egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA ) const:\nmissing or incorrect topologyE"));
  EXPECT_EQ(out.principalMat.xx, 3.0f);

  // Layer arrays hold layers only.
  for (bool empty : {true, false}) {
    vlf_LocalTopologyLayerDetector odd;
    odd.idAssocE.assign(sides());
    if (empty) {
      odd.layerArrE.grow();
    } else {
      odd.layerArrE.pushBack(vlf_Specs());
    }
    vlf_LocalTopologyLayerDetector refused;
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      EXPECT_EQ(errorOf([&] { readFrom(refused, formOf(odd, type), type); }),
                err(std::string("void vlf_LocalTopologyLayerDetector::initFeatures():\nelement 0 of layerArrE is ") +
                    (empty ? "empty" : "not a vlf_LocalTopologyLayer")));
    }
  }

  // Copies are ready to run (read ones are, in the round trip).
  const vlf_LocalTopologyLayerDetector copy(d);
  egp_SpatialGraph a, b;
  const egp_SpatialGraph start = placed(faceTopology(), 1.25f, 10.0f, 93, 78);
  const eim_ByteImage face = blobFace(200, 180, placed(faceTopology(), 1.25f, 10.0f, 90, 80));
  EXPECT_EQ(copy.process(face, start, a), d.process(face, start, b));
}

}  // namespace
