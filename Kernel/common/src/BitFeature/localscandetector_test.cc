// The local scan detector and the scan-info record: the selection and
// confidence of worked activities, planted landmarks (a graph moved off an
// image of bright dots comes back), one graph as input and output, the shape
// step against a direct computation, the configuration refusals, the stored
// forms; the scan-info operations of the level-by-level search.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectptr.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/BitFeature/advancedlocalscandetector.h"
#include "Kernel/common/src/BitFeature/localscandetector.h"
#include "Kernel/common/src/BitFeature/testing/bf_local_util.h"
#include "Kernel/common/src/BitFeature/testing/bf_test_util.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Graph/spatialnode.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/floatvec.h"

namespace {

using vbf_test::DotFeature;
using vbf_test::dots;
using vbf_test::graphOf;
using vbf_test::kModel;
using vbf_test::err;
using vbf_test::errorOf;
using vbf_test::formOf;

class LocalScanDetectorTest : public vbf_test::BitFeatureTest {};

// A detector whose scan nodes are the model nodes, searching 9 x 9 patches.
vbf_LocalScanDetector dotDetector(float biasA = 0.0f) {
  vbf_LocalScanDetector d;
  d.patchWidthE = d.patchHeightE = 9;
  d.scanWidthE = d.scanHeightE = 8;
  d.refGraphE.assign(graphOf(kModel));
  ebs_ObjectList features;
  d.scanNodesE.size(static_cast<int32>(kModel.size()));
  for (size_t i = 0; i < kModel.size(); ++i) {
    d.scanNodesE[static_cast<int32>(i)] = kModel[i];
    features.pushBack(DotFeature(9, biasA));
    d.nodeNamesE.append(ebs_String("node"));
    d.nodeStatesE.append(ebs_String("on"));
  }
  d.featureArrE.assign(features);
  d.bitParamE.assign(vbf_BitParam());
  return d;
}

TEST_F(LocalScanDetectorTest, PlantedLandmarksComeBack) {
  // The landmarks sit at the model moved by (7, 5); the input graph is the
  // model moved by (10, 3): every node has to move by about (-3, 2).
  std::vector<ets_Float2DVec> truth, guess;
  for (const ets_Float2DVec& p : kModel) {
    truth.push_back(ets_Float2DVec(p.x + 7.0f, p.y + 5.0f));
    guess.push_back(ets_Float2DVec(p.x + 10.0f, p.y + 3.0f));
  }
  const eim_ByteImage image = dots(truth);
  // A patch lower than its 9-row features is taken: they read the rows
  // below it in the same column words (zeros past the bit image).
  for (int32 height : {8, 5}) {
    SCOPED_TRACE(height);
    vbf_LocalScanDetector lower = dotDetector();
    lower.patchHeightE = height;
    egp_SpatialGraph out;
    lower.process(image, graphOf(guess), out);
    ASSERT_EQ(5, out.numberOfNodes());
    for (int32 i = 0; i < 5; ++i) {
      // The found centre is the window's: half its height below its top.
      EXPECT_NEAR(truth[static_cast<size_t>(i)].y - 4.0f + static_cast<float>(height) * 0.5f, out.node(i).position.y,
                  1.0f)
          << i;
    }
  }
  vbf_LocalScanDetector d = dotDetector();
  EXPECT_EQ(0, d.actArr().size());
  egp_SpatialGraph out;
  const float conf = d.process(image, graphOf(guess), out);
  ASSERT_EQ(5, out.numberOfNodes());
  for (int32 i = 0; i < 5; ++i) {
    EXPECT_NEAR(truth[static_cast<size_t>(i)].x, out.node(i).position.x, 1.0f) << i;
    EXPECT_NEAR(truth[static_cast<size_t>(i)].y, out.node(i).position.y, 1.0f) << i;
  }
  ebs_FloatArr act = d.actArr();
  ASSERT_EQ(5, act.size());
  float sum = 0.0f;
  for (int32 i = 0; i < 5; ++i) sum = sum + act[d.keptNodes()[i]];
  EXPECT_EQ(static_cast<float>((4.0 + static_cast<double>(sum / 5.0f)) / 5.0), conf);
  act[0] = 99.0f;
  EXPECT_NE(99.0f, d.actArr()[0]);
  // One graph as input and output gives the same.
  egp_SpatialGraph both = graphOf(guess);
  EXPECT_EQ(conf, d.process(image, both, both));
  for (int32 i = 0; i < 5; ++i) EXPECT_EQ(out.node(i).position.x, both.node(i).position.x);
}

// Either local detector with the model's nodes as scan nodes, 9 x 9 dot
// features, a scan of 8 x 8 and one stage.
template <class Detector>
Detector modelDetector(const std::vector<ets_Float2DVec>& modelA) {
  Detector d;
  d.patchWidthE = d.patchHeightE = 9;
  d.scanWidthE = d.scanHeightE = 8;
  d.refGraphE.assign(graphOf(modelA));
  d.scanNodesE.size(static_cast<int32>(modelA.size()));
  ebs_ObjectList features;
  for (size_t i = 0; i < modelA.size(); ++i) {
    d.scanNodesE[static_cast<int32>(i)] = modelA[i];
    features.pushBack(DotFeature(9));
    d.nodeNamesE.append(ebs_String("node"));
    d.nodeStatesE.append(ebs_String("on"));
  }
  d.featureArrE.assign(features);
  d.bitParamE.assign(vbf_BitParam());
  return d;
}

// Scan nodes 40000 apart in the model frame make a work image wider than 16
// bits: every node is searched at its place, also beyond column 32767 (its
// window was clamped there, and the node found there or not searched).
template <class Detector>
void expectWideModelFound() {
  const std::vector<ets_Float2DVec> model = {{20, 12}, {40020, 12}, {20020, 20}};
  std::vector<ets_Float2DVec> truth;
  for (const ets_Float2DVec& p : model) truth.push_back(ets_Float2DVec(p.x + 3, p.y + 2));
  Detector d = modelDetector<Detector>(model);
  egp_SpatialGraph g = graphOf(model);
  d.process(dots(truth, 40100, 40), g, g);
  for (int32 i = 0; i < 3; ++i) {
    EXPECT_NEAR(truth[static_cast<size_t>(i)].x, g.node(i).position.x, 1.0f) << i;
    EXPECT_NEAR(truth[static_cast<size_t>(i)].y, g.node(i).position.y, 1.0f) << i;
    EXPECT_LT(0.0f, d.actArr()[i]) << i;
  }
}

TEST_F(LocalScanDetectorTest, NodesBeyondColumn32767AreSearchedAtTheirPlace) {
  expectWideModelFound<vbf_LocalScanDetector>();
  expectWideModelFound<vbf_AdvancedLocalScanDetector>();
}

// The windows of one search (nodes x stages x scan positions) are bounded at
// 2^24 before anything is placed: five nodes with a stored scan of 2000 x
// 2000 rated 20 million windows (and a scan of 40000 x 40000 would take
// hours).
template <class Detector>
void expectSearchSizeRefused(const std::string& signatureA, int32 stagesA) {
  Detector d = modelDetector<Detector>(kModel);
  d.scanWidthE = d.scanHeightE = 2000;
  egp_SpatialGraph g = graphOf(kModel);
  const egp_SpatialGraph before = g;
  const std::string count = std::to_string(5 * stagesA * 2001 * 2001);
  EXPECT_EQ(err(signatureA + ":\n" + count + " window positions (5 scan nodes, " + std::to_string(stagesA) +
                " stages, scan 2000 x 2000) pass 2^24"),
            errorOf([&] { d.process(dots(kModel), g, g); }));
  EXPECT_EQ(before.node(0).position, g.node(0).position);
}

TEST_F(LocalScanDetectorTest, SearchesOfMoreThan2To24WindowsAreRefused) {
  const std::string graphs = "( const eim_ByteImage& imageA, const egp_SpatialGraph& inGraphA, egp_SpatialGraph& "
                             "outGraphA ) const";
  expectSearchSizeRefused<vbf_LocalScanDetector>("float vbf_LocalScanDetector::process" + graphs, 1);
  expectSearchSizeRefused<vbf_AdvancedLocalScanDetector>("float vbf_AdvancedLocalScanDetector::process" + graphs, 1);
}

TEST_F(LocalScanDetectorTest, SelectionAndConfidenceOfWorkedActivities) {
  // A bias moves every node's best activity; on a black image every window
  // scores the bias, so the nodes tie and all scores equal it.
  struct Case {
    float bias;
    int32 kept;
    float conf;
  };
  const Case kCases[] = {
      {0.5f, 5, static_cast<float>((4.0 + 0.5) / 5.0)},
      {0.0f, 5, static_cast<float>((4.0 + 0.0) / 5.0)},
      {-0.25f, 2, 0.0f},
  };
  std::vector<ets_Float2DVec> guess(kModel);
  for (const Case& c : kCases) {
    vbf_LocalScanDetector d = dotDetector(c.bias);
    egp_SpatialGraph out;
    EXPECT_EQ(c.conf, d.process(dots({}), graphOf(guess), out)) << c.bias;
    EXPECT_EQ(c.kept, d.keptNodes().size());
  }
}

TEST_F(LocalScanDetectorTest, WorkedActivities) {
  // On black every window of node i scores its bias exactly.
  struct Case {
    std::vector<float> act;
    int32 kept;
    float conf;
  };
  const Case kCases[] = {
      {{0.8f, 0.6f, -0.2f, -0.5f}, 2, static_cast<float>((1.0 + static_cast<double>(1.4f / 2.0f)) / 4.0)},
      {{0.9f, 0.5f, 0.1f, 0.0f}, 4, 0.84375f},
      {{-0.1f, -0.3f, -0.2f, -0.5f}, 2, 0.0f},
      {{0.5f, 0.5f, 0.5f}, 3, static_cast<float>((2.0 + 0.5) / 3.0)},
      // Finite activities whose float sum passes the float range: their
      // mean, not inf.
      {{3e38f, 3e38f, 3e38f}, 3, static_cast<float>((2.0 + static_cast<double>(3e38f)) / 3.0)},
  };
  for (const Case& c : kCases) {
    vbf_LocalScanDetector d;
    d.patchWidthE = d.patchHeightE = 9;
    d.scanWidthE = d.scanHeightE = 4;
    const std::vector<ets_Float2DVec> model(kModel.begin(), kModel.begin() + static_cast<long>(c.act.size()));
    d.refGraphE.assign(graphOf(model));
    ebs_ObjectList features;
    d.scanNodesE.size(static_cast<int32>(model.size()));
    for (size_t i = 0; i < model.size(); ++i) {
      d.scanNodesE[static_cast<int32>(i)] = model[i];
      features.pushBack(DotFeature(9, c.act[i]));
    }
    d.featureArrE.assign(features);
    d.bitParamE.assign(vbf_BitParam());
    egp_SpatialGraph out;
    EXPECT_EQ(c.conf, d.process(dots({}), graphOf(model), out)) << c.act[0];
    EXPECT_EQ(c.kept, d.keptNodes().size());
  }
}

TEST_F(LocalScanDetectorTest, ShapeStepAndRefusals) {
  vbf_LocalScanDetector d = dotDetector();
  // A shape model of three nodes: one component, mean a triangle.
  const std::vector<ets_Float2DVec> tri = {{0, 0}, {10, 0}, {0, 10}};
  ets_FloatMat basis(6, 1);
  const float kBasis[6] = {0.5f, 0.0f, -0.5f, 0.0f, 0.0f, 0.70710677f};
  for (int32 j = 0; j < 6; ++j) basis[0][j] = kBasis[j];
  ets_FloatVec mean;
  mean.size(6);
  for (int32 j = 0; j < 3; ++j) {
    mean[2 * j] = tri[static_cast<size_t>(j)].x;
    mean[2 * j + 1] = tri[static_cast<size_t>(j)].y;
  }
  ebs_ObjectSet set;
  set.add(515, basis);
  set.add(516, mean);
  set.add(2, graphOf(tri));
  d.pcaMapE.assign(set);
  // dim 0: the mean shape placed by the inverse alignment (here a shift).
  d.dimPcaSubSpaceE = -2;
  egp_SpatialGraph in = graphOf({{5, 7}, {15, 7}, {5, 17}}), out;
  d.applyShapeMap(in, out);
  ASSERT_EQ(3, out.numberOfNodes());
  for (int32 i = 0; i < 3; ++i) {
    EXPECT_NEAR(tri[static_cast<size_t>(i)].x + 5.0f, out.node(i).position.x, 1e-4f);
    EXPECT_NEAR(tri[static_cast<size_t>(i)].y + 7.0f, out.node(i).position.y, 1e-4f);
  }
  // dim 1: the input aligned onto the shape graph (rigid, the linear map
  // through three nodes is exact), projected onto the component and back.
  d.dimPcaSubSpaceE = 1;
  egp_SpatialGraph bent = graphOf({{1, 2}, {12, 1}, {-1, 13}});
  d.applyShapeMap(bent, out);
  ets_Float2DAlt a = egp_alt2D(bent, graphOf(tri), ets_RIGID_MIRROR);
  std::vector<float> v(6);
  for (int32 i = 0; i < 3; ++i) {
    const ets_Float2DVec p = a * ets_Float2DVec(bent.node(i).position.x, bent.node(i).position.y);
    v[static_cast<size_t>(2 * i)] = p.x;
    v[static_cast<size_t>(2 * i + 1)] = p.y;
  }
  float c = 0.0f;
  for (int32 j = 0; j < 6; ++j) c += kBasis[j] * (v[static_cast<size_t>(j)] - mean[j]);
  a.invert();
  for (int32 i = 0; i < 3; ++i) {
    const ets_Float2DVec back =
        a * ets_Float2DVec(kBasis[2 * i] * c + mean[2 * i], kBasis[2 * i + 1] * c + mean[2 * i + 1]);
    EXPECT_NEAR(back.x, out.node(i).position.x, 1e-3f) << i;
    EXPECT_NEAR(back.y, out.node(i).position.y, 1e-3f) << i;
  }

  const std::string sig = "float vbf_LocalScanDetector::process( const eim_ByteImage& imageA, const egp_SpatialGraph& "
                          "inGraphA, egp_SpatialGraph& outGraphA ) const:\n";
  struct Case {
    std::function<void(vbf_LocalScanDetector&)> change;
    const char* reason;
  };
  // A pca map whose entry idA holds objectA instead.
  auto withEntry = [&set](int32 idA, const ebs_Object& objectA) {
    return [&set, idA, &objectA](vbf_LocalScanDetector& x) {
      ebs_ObjectSet s = set;
      s.set(idA, objectA);
      x.pcaMapE.assign(s);
    };
  };
  const egp_SpatialGraph oneNode = graphOf({{0, 0}});
  const Case kCases[] = {
      {[](vbf_LocalScanDetector& x) { x.scanNodesE.size(0); }, "no scan nodes"},
      {[](vbf_LocalScanDetector& x) { x.patchHeightE = 33; }, "patch 9 x 33 is not 1 to 32 rows of at least one column"},
      {[](vbf_LocalScanDetector& x) { x.patchWidthE = 8; }, "feature 0 does not fit the patch"},
      {[](vbf_LocalScanDetector& x) { x.featureArrE.assign(ebs_ObjectList()); }, "0 features for 5 scan nodes"},
      {[](vbf_LocalScanDetector& x) { x.featureArrE.assign(vbf_BitParam()); }, "feature arr is no collection"},
      {[](vbf_LocalScanDetector& x) { x.bitParamE.release(); }, "bit param is no vbf_BitParam"},
      {[](vbf_LocalScanDetector& x) { x.refGraphE.release(); }, "no reference graph"},
      {withEntry(2, oneNode), "pca basis row 0 has not 2 columns"},
      // The shape step casts the three entries: a foreign class in any is
      // refused first.
      {withEntry(2, mean), "pca map entry 2 is no spatial graph"},
      {withEntry(515, mean), "pca map entry 515 is no float matrix"},
      {withEntry(516, basis), "pca map entry 516 is no float vector"},
  };
  for (const Case& c : kCases) {
    vbf_LocalScanDetector x = dotDetector();
    c.change(x);
    egp_SpatialGraph g = graphOf(kModel);
    EXPECT_EQ(err(sig + c.reason), errorOf([&] { x.process(dots({}), g, g); }));
    EXPECT_EQ(5, g.numberOfNodes());
  }
  // An empty mean is a mean of zeros; a mean of another length is refused
  // by the shape vector's subtraction.
  {
    auto zeros = [](int32 nA) {
      ets_FloatVec v;
      v.size(nA);
      v.fill(0.0f);
      return v;
    };
    vbf_LocalScanDetector zero = dotDetector(), none = dotDetector();
    ebs_ObjectSet s = set;
    s.set(516, zeros(6));
    zero.pcaMapE.assign(s);
    s.set(516, ets_FloatVec());
    none.pcaMapE.assign(s);
    zero.dimPcaSubSpaceE = none.dimPcaSubSpaceE = 1;
    egp_SpatialGraph viaZero, viaNone;
    zero.applyShapeMap(bent, viaZero);
    none.applyShapeMap(bent, viaNone);
    for (int32 i = 0; i < 3; ++i) EXPECT_EQ(viaZero.node(i).position, viaNone.node(i).position) << i;
    s.set(516, zeros(4));
    none.pcaMapE.assign(s);
    egp_SpatialGraph g = graphOf(kModel);
    EXPECT_EQ(err("ets_FloatVec& ets_FloatVec::operator-=( const ets_FloatVec& floatVecA ):\nfloatVecA.sizeE (4) != "
                  "sizeE (6)"),
              errorOf([&] { none.process(dots({}), g, g); }));
  }
  // A guess that is not finite raises before any float-to-int conversion.
  vbf_LocalScanDetector x = dotDetector();
  std::vector<ets_Float2DVec> far(kModel);
  far[0] = ets_Float2DVec(NAN, 0.0f);
  egp_SpatialGraph g = graphOf(far);
  EXPECT_NE(std::string::npos, errorOf([&] { x.process(dots({}), g, g); }).find("not finite or too large"));
  // So does a stored scan node so far off that the map's distances
  // overflow: mapped to no number, it dropped out of the work region, which
  // passed, and the search answered a graph of NaN positions.
  for (float off : {1e20f, -1e20f}) {
    SCOPED_TRACE(off);
    vbf_LocalScanDetector farNode = dotDetector();
    farNode.scanNodesE[0].x = off;
    egp_SpatialGraph h = graphOf(kModel);
    EXPECT_NE(std::string::npos, errorOf([&] { farNode.process(dots({}), h, h); }).find("not finite or too large"));
  }
}

TEST_F(LocalScanDetectorTest, StoredForms) {
  vbf_LocalScanDetector d;
  d.patchWidthE = 4;
  d.patchHeightE = 5;
  d.refGraphE.assign(graphOf(kModel));
  ebs_ObjectList features;
  features.pushBack(vbf_BitParam());
  d.featureArrE.assign(features);
  d.bitParamE.assign(vbf_BitParam());
  d.scanNodesE.size(1);
  d.scanNodesE[0] = ets_Float2DVec(1.5f, -2.0f);
  d.nodeNamesE.append(ebs_String("eye"));
  d.nodeStatesE.append(ebs_String("on"));
  const std::string text = formOf(d);
  EXPECT_EQ(0u, text.find("vbf_LocalScanDetector 1.00\npatch width =       4\npatch height =      5\n"));
  EXPECT_NE(std::string::npos, text.find("\nnodes = 1\n\"on\" \"eye\" "));
  // A stored configuration the search cannot run is taken as stored and
  // written back as it was; the search refuses it.
  vbf_LocalScanDetector target;
  vbf_test::readFrom(target, text);
  EXPECT_EQ(text, formOf(target));
  egp_SpatialGraph g = graphOf(kModel);
  EXPECT_NE(std::string::npos, errorOf([&] { target.process(dots({}), g, g); }).find("feature 0 is no bit feature"));
  // Names and states stored apart (binary) are taken as they are; a stream
  // error keeps the fields read before it.
  vbf_LocalScanDetector fewer = d;
  fewer.nodeNamesE = ebs_StringList();
  vbf_LocalScanDetector back;
  vbf_test::readFrom(back, formOf(fewer, esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_EQ(formOf(fewer, esm_IO_BINARY), formOf(back, esm_IO_BINARY));
  std::string broken = text;
  broken.replace(broken.find("pca map ="), 9, "pca mop =");
  vbf_LocalScanDetector partial;
  EXPECT_NE("", errorOf([&] { vbf_test::readFrom(partial, broken); }));
  EXPECT_EQ(4, partial.patchWidthE);
  EXPECT_FALSE(partial.bitParamE.isNull());
  std::string newer = text;
  newer.replace(newer.find("1.00"), 4, "1.01");
  EXPECT_NE(std::string::npos, errorOf([&] { vbf_test::readFrom(target, newer); }).find("newer"));
  // A node count the stream cannot hold is refused before anything grows.
  std::string huge = text;
  huge.replace(huge.find("nodes = 1"), 9, "nodes = 2000000000");
  EXPECT_NE(std::string::npos, errorOf([&] { vbf_test::readFrom(target, huge); }).find("vbf_LocalScanDetector::read"));
}

TEST_F(LocalScanDetectorTest, ScanInfoScore) {
  // A positive best activity is the score; otherwise (best lvl + best act +
  // 1) / levels - 1, for every level count but 0 (a stored negative one too).
  // Levels 0 (no level evaluated) divided by 0, NaN or inf: refused (NaN
  // below marks the refusal).
  struct Case {
    float act;
    int32 lvl;
    int32 levels;
    float expected;
  } cases[] = {
      {0.7f, 0, 1, 0.7f},   {-0.5f, 1, 3, -0.5f}, {-1.0f, 0, 0, NAN}, {-0.5f, 0, 0, NAN},
      {-0.5f, 0, -1, -1.5f}, {-1.0f, 1, -2, -1.5f}, {0.0f, 2, 4, -0.25f}, {0.5f, 0, 0, 0.5f},
  };
  for (const Case& c : cases) {
    vbf_LocalScanInfo info;
    info.bestActE = c.act;
    info.bestLvlE = c.lvl;
    info.levelsE = c.levels;
    if (std::isnan(c.expected)) {
      EXPECT_EQ(err("float vbf_LocalScanInfo::score() const:\nno level evaluated (levels 0)"),
                errorOf([&] { info.score(); }))
          << c.act << " " << c.lvl << " " << c.levels;
    } else {
      EXPECT_EQ(c.expected, info.score()) << c.act << " " << c.lvl << " " << c.levels;
    }
  }
}

TEST_F(LocalScanDetectorTest, ScanInfoLevels) {
  vbf_LocalScanInfo info;
  // No level yet: (0 - 1 + 1) / 0 - 1 has no value.
  EXPECT_NE(std::string::npos, errorOf([&] { info.score(); }).find("no level evaluated"));
  info.reset();
  EXPECT_EQ(-FLT_MAX, info.bestActE);
  EXPECT_EQ(1, info.levelsE);
  info.add(5, 0.0f);
  EXPECT_EQ(0, info.idxArrE.size());
  EXPECT_EQ(5, info.bestIdxE);
  info.add(7, 0.5f);
  info.add(8, 0.25f);
  info.add(9, 0.75f);
  EXPECT_EQ(9, info.bestIdxE);
  vbf_LocalScanner scanner;
  scanner.patchWidthE = scanner.patchHeightE = 4;
  eim_ByteImage image(30, 30);
  image.fill(0);
  scanner.assign(image, vbf_BitParam());
  info.finish(0, scanner);
  EXPECT_EQ(3, info.idxArrE.size());
  EXPECT_EQ(1, info.levelsE);
  EXPECT_EQ(9.0f + 2.0f, info.bestPosE.x);  // index 9 of rows of 26: (9, 0)
  // A deeper level replaces the best whatever its activity.
  info.update(1, 0, -0.5f);
  EXPECT_EQ(7, info.bestIdxE);
  EXPECT_EQ(1, info.bestLvlE);
  info.update(1, 1, -0.75f);  // same level, lower: no change
  EXPECT_EQ(7, info.bestIdxE);
  info.update(1, 2, 0.125f);
  EXPECT_EQ(9, info.bestIdxE);
  info.finish(1, scanner);
  ASSERT_EQ(1, info.idxArrE.size());
  EXPECT_EQ(9, info.idxArrE[0]);
  EXPECT_EQ(2, info.levelsE);
  EXPECT_EQ(0.125f, info.score());
  info.bestActE = -0.5f;
  info.levelsE = 3;
  EXPECT_EQ(-0.5f, info.score());
  EXPECT_NE(std::string::npos, errorOf([&] { info.update(2, 1, 0.0f); }).find("entry 1 is not one of the 1 live"));
  // Weighted: the mean of the live candidates.
  info.weightedBestPositionE = true;
  info.finish(1, scanner);
  EXPECT_EQ(0.75f, info.bestActE);
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vbf_LocalScanInfo back;
    vbf_test::readFrom(back, formOf(info, type), type);
    EXPECT_EQ(formOf(info, type), formOf(back, type));
  }
  // Arrays of different lengths are stored and read as they are; the
  // compaction refuses activities shorter than the indices, and longer ones
  // are cut with the indices.
  vbf_LocalScanInfo uneven = info;
  uneven.actArrE.pushBack(0.5f);
  vbf_LocalScanInfo back;
  vbf_test::readFrom(back, formOf(uneven));
  EXPECT_EQ(formOf(uneven), formOf(back));
  back.weightedBestPositionE = false;
  back.finish(1, scanner);
  EXPECT_EQ(1, back.actArrE.size());
  back.actArrE.size(0);
  EXPECT_NE(std::string::npos, errorOf([&] { back.finish(1, scanner); }).find("0 activities for 1 indices"));
  EXPECT_EQ(0u, formOf(vbf_LocalScanInfo()).find("vbf_LocalScanInfo 1.00\nidx arr =  "));
  // The level after INT32_MAX has no count: levels overflowed. Refused
  // before the compaction, the record as it was.
  EXPECT_EXIT(
      {
        vbf_LocalScanInfo last = info;
        const std::string error = errorOf([&] { last.finish(INT32_MAX, scanner); });
        exit(error.find("no level follows level 2147483647") != std::string::npos && last.levelsE == info.levelsE ? 0
                                                                                                                  : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
