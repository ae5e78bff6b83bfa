// The advanced local scan detector: planted landmarks through the
// best-response search (with and without reduction) and the sequential
// filter, one graph as input and output, the confidence of worked
// activities, the stage lists and bit parameters, combine, setNodeFeature,
// the dropped nodes and the old stored forms, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/BitFeature/advancedlocalscandetector.h"
#include "Kernel/common/src/BitFeature/stagedfeatures.h"
#include "Kernel/common/src/BitFeature/testing/bf_local_util.h"
#include "Kernel/common/src/BitFeature/testing/bf_test_util.h"

namespace {

using vbf_test::DotFeature;
using vbf_test::dots;
using vbf_test::err;
using vbf_test::errorOf;
using vbf_test::formOf;
using vbf_test::graphOf;
using vbf_test::kModel;

class AdvancedDetectorTest : public vbf_test::BitFeatureTest {};

ebs_ObjectArr stageOf(float biasA, int32 sizeA = 9) {
  ebs_ObjectArr features;
  for (size_t i = 0; i < kModel.size(); ++i) features.pushBack(DotFeature(sizeA, biasA));
  return features;
}

// One stage of 9 x 9 dot features on the model's five nodes.
vbf_AdvancedLocalScanDetector detector(float biasA = 0.0f) {
  vbf_AdvancedLocalScanDetector d;
  d.patchWidthE = d.patchHeightE = 9;
  d.scanWidthE = d.scanHeightE = 8;
  d.refGraphE.assign(graphOf(kModel));
  d.scanNodesE.size(static_cast<int32>(kModel.size()));
  for (size_t i = 0; i < kModel.size(); ++i) {
    d.scanNodesE[static_cast<int32>(i)] = kModel[i];
    d.nodeNamesE.append(ebs_String("n"));
    d.nodeStatesE.append(ebs_String("s"));
  }
  d.featureArrE.assign(stageOf(biasA));
  d.bitParamE.assign(vbf_BitParam());
  return d;
}

std::vector<ets_Float2DVec> moved(float dxA, float dyA) {
  std::vector<ets_Float2DVec> out;
  for (const ets_Float2DVec& p : kModel) out.push_back(ets_Float2DVec(p.x + dxA, p.y + dyA));
  return out;
}

TEST_F(AdvancedDetectorTest, PlantedLandmarksComeBack) {
  const std::vector<ets_Float2DVec> truth = moved(7.0f, 5.0f);
  const eim_ByteImage image = dots(truth);
  struct Case {
    const char* name;
    int32 scaleExp;
    bool sequential;
    float tolerance;
    int32 height;  // of the patch; the features read 9 rows (5 reduced)
    float dy;      // of the found centres from the dots
  };
  // A patch lower than its features is taken: they read the rows below it
  // in the same column words, and the found centre is the lower window's.
  const Case kCases[] = {{"scan", 0, false, 1.0f, 9, 0.0f},
                         {"reduced", 1, false, 1.5f, 5, 0.0f},
                         {"sequential", 0, true, 1.0f, 9, 0.0f},
                         {"scan, lower patch", 0, false, 1.0f, 7, -1.0f},
                         {"sequential, lower patch", 0, true, 1.0f, 7, -1.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    vbf_AdvancedLocalScanDetector d = detector();
    d.scaleExpE = c.scaleExp;
    if (c.scaleExp > 0) {
      d.patchWidthE = d.patchHeightE = 5;
      d.featureArrE.assign(stageOf(0.0f, 5));
    }
    d.sequentialFilterE = c.sequential;
    if (c.sequential) {
      // Two stages: the second re-rates the first stage's candidates.
      ebs_ObjectArr stages;
      stages.pushBack(stageOf(0.0f));
      stages.pushBack(stageOf(0.05f));
      d.featureArrE.assign(stages);
      ebs_ObjectArr params;
      params.pushBack(vbf_BitParam());
      params.pushBack(vbf_BitParam());
      d.bitParamE.assign(params);
    }
    d.patchHeightE = c.height;
    egp_SpatialGraph out;
    const float conf = d.process(image, graphOf(moved(10.0f, 3.0f)), out);
    ASSERT_EQ(5, out.numberOfNodes());
    for (int32 i = 0; i < 5; ++i) {
      EXPECT_NEAR(truth[static_cast<size_t>(i)].x, out.node(i).position.x, c.tolerance) << i;
      EXPECT_NEAR(truth[static_cast<size_t>(i)].y + c.dy, out.node(i).position.y, c.tolerance) << i;
    }
    EXPECT_GT(conf, 0.8f);
    egp_SpatialGraph both = graphOf(moved(10.0f, 3.0f));
    EXPECT_EQ(conf, d.process(image, both, both));
    for (int32 i = 0; i < 5; ++i) EXPECT_EQ(out.node(i).position.y, both.node(i).position.y);
  }
  // A reduced scan with the sequential filter is refused before any search.
  vbf_AdvancedLocalScanDetector d = detector();
  d.scaleExpE = 1;
  d.sequentialFilterE = true;
  egp_SpatialGraph g = graphOf(kModel);
  EXPECT_NE(std::string::npos, errorOf([&] { d.process(image, g, g); }).find(":\nscannerE.scaleExp() != 0"));
  // The work image is at least the patch << scale exp on each side, reduced
  // again at each of the 4^e offsets: a scale exp of 7 read 16384 times a
  // work image of some 700 x 700 pixels (a scale exp of 12 ran for days),
  // and is refused before the search.
  d.sequentialFilterE = false;
  d.scaleExpE = 7;
  d.patchWidthE = d.patchHeightE = 5;
  d.featureArrE.assign(stageOf(0.0f, 5));
  EXPECT_NE(std::string::npos, errorOf([&] { d.process(image, g, g); }).find(":\nscaleExpE 7: 16384 offsets of a "));
}

TEST_F(AdvancedDetectorTest, ConfidenceOutliersAndKeptNodes) {
  // On black every window scores the bias: all nodes tie.
  struct Case {
    float bias;
    bool reset;
    float conf;
    int32 kept;
  };
  const Case kCases[] = {{1.0f, false, 1.0f, 5}, {0.5f, false, static_cast<float>((4.0 + 0.5) / 5.0), 5},
                         {-0.5f, false, 0.0f, 2}, {-0.5f, true, 0.0f, 0}};
  for (const Case& c : kCases) {
    vbf_AdvancedLocalScanDetector d = detector(c.bias);
    d.resetUndetectedPositionsE = c.reset;
    egp_SpatialGraph out;
    EXPECT_EQ(c.conf, d.process(dots({}), graphOf(kModel), out)) << c.bias;
    EXPECT_EQ(c.kept, d.keptNodes().size());
  }
  // Keep input nodes: an input node the model lacks is appended.
  vbf_AdvancedLocalScanDetector d = detector(1.0f);
  d.keepInputNodesE = true;
  std::vector<ets_Float2DVec> extra(kModel);
  extra.push_back(ets_Float2DVec(3.0f, 4.0f));
  egp_SpatialGraph out;
  d.process(dots({}), graphOf(extra), out);
  ASSERT_EQ(6, out.numberOfNodes());
  EXPECT_EQ(5, out.node(5).id);
  EXPECT_EQ(3.0f, out.node(5).position.x);
  // An outlier distance marks the nodes the rigid fit does not explain: the
  // dot of node 2 is planted far from where the others put it.
  std::vector<ets_Float2DVec> truth = moved(0.0f, 0.0f);
  truth[2] = ets_Float2DVec(truth[2].x + 6.0f, truth[2].y);
  vbf_AdvancedLocalScanDetector o = detector();
  o.outlierDistanceE = 3.0f;
  o.process(dots(truth), graphOf(kModel), out);
  EXPECT_EQ(-1.0f, o.actArr()[2]);
  EXPECT_LT(-1.0f, o.actArr()[0]);
}

TEST_F(AdvancedDetectorTest, WorkedSelectionAndConfidence) {
  // On black every window of node i scores its bias exactly.
  struct Case {
    std::vector<float> act;
    int32 kept;
    float conf;
  };
  const Case kCases[] = {
      {{0.9f, 0.8f, -0.2f, -1.0f, -1.0f}, 2, static_cast<float>((1.0 + static_cast<double>(1.7f / 2.0f)) / 5.0)},
      {{0.9f, 0.8f, 0.7f, 0.6f, -1.0f}, 4, static_cast<float>((3.0 + static_cast<double>(3.0f / 4.0f)) / 5.0)},
      {{-0.9f, -0.8f, -0.2f, -1.0f, -1.0f}, 2, 0.0f},
      {{1.0f, 1.0f, 1.0f, 1.0f}, 4, 1.0f},
      {{0.5f, 0.5f, -1.0f, -1.0f}, 2, 0.375f},
      // Finite activities whose float sum passes the float range: their
      // mean, not inf.
      {{3e38f, 3e38f, -1.0f, -1.0f, -1.0f}, 2, static_cast<float>((1.0 + static_cast<double>(3e38f)) / 5.0)},
  };
  for (const Case& c : kCases) {
    vbf_AdvancedLocalScanDetector d = detector();
    const std::vector<ets_Float2DVec> model(kModel.begin(), kModel.begin() + static_cast<long>(c.act.size()));
    d.refGraphE.assign(graphOf(model));
    d.scanNodesE.size(static_cast<int32>(model.size()));
    d.nodeNamesE.size(static_cast<int32>(model.size()));
    d.nodeStatesE.size(static_cast<int32>(model.size()));
    ebs_ObjectArr features;
    for (size_t i = 0; i < model.size(); ++i) {
      d.scanNodesE[static_cast<int32>(i)] = model[i];
      features.pushBack(DotFeature(9, c.act[i]));
    }
    d.featureArrE.assign(features);
    egp_SpatialGraph out;
    EXPECT_EQ(c.conf, d.process(dots({}), graphOf(model), out)) << c.act[0] << " " << c.act.size();
    EXPECT_EQ(c.kept, d.keptNodes().size());
  }
}

TEST_F(AdvancedDetectorTest, StagesCombineAndNodeFeatures) {
  vbf_AdvancedLocalScanDetector d = detector();
  const std::string bitSig = "vbf_BitParam vbf_AdvancedLocalScanDetector::getBitParam( int32 indexA ) const:\n";
  EXPECT_EQ(1, d.getBitParam(0).outerRadiusE);
  EXPECT_EQ(err(bitSig + "indexA (1) is out of range"), errorOf([&] { d.getBitParam(1); }));
  d.init();
  EXPECT_EQ(1, d.bitParamArr().size());
  EXPECT_EQ(d.featureArrE.get(), d.featureArrArr()[0].get());  // shared, not copied

  vbf_AdvancedLocalScanDetector other = detector();
  vbf_BitParam wide;
  wide.outerRadiusE = 2;
  other.bitParamE.assign(wide);
  ebs_ObjectList pair;
  pair.pushBack(d);
  pair.pushBack(other);
  vbf_AdvancedLocalScanDetector combined;
  combined.combine(pair);
  EXPECT_EQ(2, combined.getBitParam(1).outerRadiusE);
  EXPECT_EQ(err(bitSig + "indexA (2) is out of range"), errorOf([&] { combined.getBitParam(2); }));
  EXPECT_EQ(err(bitSig + "indexA (-1) is out of range"), errorOf([&] { combined.getBitParam(-1); }));
  combined.init();
  EXPECT_EQ(2, combined.featureArrArr().size());
  const std::string combineSig = "void vbf_AdvancedLocalScanDetector::combine( const ebs_ObjectCollection& detectorArrA ):\n";
  EXPECT_EQ(err(combineSig + "no detector to combine"), errorOf([&] { combined.combine(ebs_ObjectList()); }));
  ebs_ObjectList staged;
  staged.pushBack(combined);
  EXPECT_EQ(err(combineSig + "element 0 is no single-stage vbf_AdvancedLocalScanDetector"),
            errorOf([&] { d.combine(staged); }));
  // Element 0 of another class: the assignment's conversion error.
  ebs_ObjectList foreign;
  foreign.pushBack(vbf_BitParam());
  EXPECT_NE(std::string::npos, errorOf([&] { d.combine(foreign); })
                                   .find("vbf_AdvancedLocalScanDetector::operator=( const ebs_Object& objectA ) : "
                                         "cannot convert class 'vbf_BitParam&'"));

  d.setNodeFeature(3, DotFeature(7), ebs_String("tip"));
  EXPECT_STREQ("tip", d.nodeNamesE.element(3).cStr());
  EXPECT_STREQ("finished", d.nodeStatesE.element(3).cStr());
  EXPECT_EQ(7, static_cast<const vbf_Feature&>(static_cast<const ebs_ObjectArr&>(*d.featureArrE.get()).object(3)).patchWidth());
  EXPECT_NE(std::string::npos, errorOf([&] { d.setNodeFeature(5, DotFeature(7), ebs_String("x")); }).find("indexA (5) is out of range"));
  // Lists of another length are written only where they reach.
  vbf_AdvancedLocalScanDetector longer = d;
  longer.nodeNamesE.append(ebs_String("spare"));
  longer.setNodeFeature(2, DotFeature(7), ebs_String("mid"));
  EXPECT_STREQ("mid", longer.nodeNamesE.element(2).cStr());
  longer.nodeStatesE.size(2);
  EXPECT_NE(std::string::npos,
            errorOf([&] { longer.setNodeFeature(2, DotFeature(7), ebs_String("x")); }).find("6 names and 2 states for node 2"));
  vbf_AdvancedLocalScanDetector fresh;
  fresh.scanNodesE.size(2);
  fresh.nodeNamesE.size(2);
  fresh.nodeStatesE.size(2);
  ebs_ObjectArr perStage;
  perStage.pushBack(DotFeature(3));
  perStage.pushBack(DotFeature(4));
  fresh.setNodeFeature(1, perStage, ebs_String("b"));
  const ebs_ObjectArr& stages = static_cast<const ebs_ObjectArr&>(*fresh.featureArrE.get());
  ASSERT_EQ(2, stages.size());
  EXPECT_EQ(2, static_cast<const ebs_ObjectArr&>(stages.object(1)).size());

  // init refusals.
  struct Case {
    std::function<void(vbf_AdvancedLocalScanDetector&)> change;
    const char* reason;
  };
  const Case kCases[] = {
      {[](vbf_AdvancedLocalScanDetector& x) { x.bitParamE.assign(DotFeature(3)); }, "Incorrect bit parameter attached"},
      {[](vbf_AdvancedLocalScanDetector& x) {
         ebs_ObjectArr p;
         p.pushBack(vbf_BitParam());
         p.pushBack(vbf_BitParam());
         x.bitParamE.assign(p);
       },
       "1 feature stage for 2 bit parameters"},
      // Each element of a collection is handed to the scanner as bit
      // parameters.
      {[](vbf_AdvancedLocalScanDetector& x) {
         ebs_ObjectArr p;
         p.pushBack(DotFeature(3));
         x.bitParamE.assign(p);
       },
       "bit parameter 0 is no vbf_BitParam"},
      {[](vbf_AdvancedLocalScanDetector& x) { x.nodeStatesE.size(2); }, "5 names and 2 states for 5 scan nodes"},
      {[](vbf_AdvancedLocalScanDetector& x) { x.scaleExpE = 31; }, "scale exp 31 is outside 0 to 30"},
      {[](vbf_AdvancedLocalScanDetector& x) { x.patchWidthE = 8; }, "feature 0 does not fit the patch"},
      {[](vbf_AdvancedLocalScanDetector& x) { x.refGraphE.release(); }, "no reference graph"},
  };
  for (const Case& c : kCases) {
    vbf_AdvancedLocalScanDetector x = detector();
    c.change(x);
    EXPECT_EQ(err(std::string("void vbf_AdvancedLocalScanDetector::init() const:\n") + c.reason),
              errorOf([&] { x.init(); }));
  }
}

TEST_F(AdvancedDetectorTest, StoredFormsAndDroppedNodes) {
  vbf_AdvancedLocalScanDetector d = detector();
  // Stored features must be readable: cascades of no stages fit any patch.
  ebs_ObjectArr features;
  for (int32 i = 0; i < 5; ++i) features.pushBack(vbf_Cascade());
  d.featureArrE.assign(features);
  d.nodeStatesE.element(1) = "-";
  d.nodeStatesE.element(3) = "-x";  // only exactly "-" drops a node
  const std::string text = formOf(d);
  EXPECT_EQ(0u, text.find("vbf_AdvancedLocalScanDetector 1.05\npatch width =          9\n"));
  EXPECT_NE(std::string::npos, text.find("\nkeep input nodes =           false\n"));
  vbf_AdvancedLocalScanDetector back;
  vbf_test::readFrom(back, text);
  ASSERT_EQ(4, back.scanNodesE.size());
  EXPECT_EQ(kModel[2].x, back.scanNodesE[1].x);
  EXPECT_STREQ("-x", back.nodeStatesE.element(2).cStr());
  // A flat feature arr comes out as one stage array.
  const ebs_ObjectArr& stages = static_cast<const ebs_ObjectArr&>(*back.featureArrE.get());
  ASSERT_EQ(1, stages.size());
  EXPECT_EQ(4, static_cast<const ebs_ObjectArr&>(stages.object(0)).size());
  // Without dropped nodes text and binary go round unchanged.
  vbf_AdvancedLocalScanDetector kept = back;
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vbf_AdvancedLocalScanDetector again;
    vbf_test::readFrom(again, formOf(kept, type), type);
    EXPECT_EQ(formOf(kept, type), formOf(again, type));
  }
  // The old form: no warping, outlier, filter or trailing flags; the node
  // list as "scan nodes:" ... "end_of_nodes".
  std::string old = formOf(kept);
  old.replace(old.find("1.05"), 4, "1.00");
  for (const char* key : {"interpolated warping", "warp scale threshold", "outlier distance", "sequential filter",
                          "weighted position", "reset undetected", "keep input"}) {
    const size_t at = old.find(key);
    ASSERT_NE(std::string::npos, at) << key;
    old.erase(at, old.find('\n', at) + 1 - at);
  }
  const size_t nodes = old.find("nodes = 4\n");
  old.replace(nodes, 10, "scan nodes:\n");
  old += "end_of_nodes\n";
  vbf_AdvancedLocalScanDetector target;
  target.outlierDistanceE = 7.0f;
  target.keepInputNodesE = true;
  vbf_test::readFrom(target, old);
  EXPECT_EQ(7.0f, target.outlierDistanceE);
  EXPECT_TRUE(target.keepInputNodesE);
  // Every node of the list at its own position (the list grows one node a
  // line).
  ASSERT_EQ(4, target.scanNodesE.size());
  for (int32 i = 0; i < 4; ++i) {
    EXPECT_EQ(kept.scanNodesE[i].x, target.scanNodesE[i].x) << i;
    EXPECT_EQ(kept.scanNodesE[i].y, target.scanNodesE[i].y) << i;
  }
  // A configuration the search cannot run is taken as stored (init refuses
  // it): what is written reads back.
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vbf_AdvancedLocalScanDetector odd = kept;
    odd.nodeNamesE.size(1);
    odd.scaleExpE = 31;
    vbf_AdvancedLocalScanDetector again;
    vbf_test::readFrom(again, formOf(odd, type), type);
    EXPECT_EQ(formOf(odd, type), formOf(again, type));
    EXPECT_NE(std::string::npos, errorOf([&] { again.init(); }).find("init() const:\n"));
  }
  std::string newer = text;
  newer.replace(newer.find("1.05"), 4, "1.06");
  EXPECT_NE(std::string::npos, errorOf([&] { vbf_test::readFrom(target, newer); }).find("newer"));
}

}  // namespace
