// The local pose detector: the search on an image with planted squares
// (a displaced graph brought back, input nodes kept, outliers, the pose
// matrix, input and output one graph), its refusals and the confidence;
// the model operations (node removal, create, merge, scale, compact
// preparation, setNodeFeature) and the stored forms 1.00 to 1.03, the
// "scan nodes:" block and the list of detectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectptr.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/PoseFeature/compactrectfeature.h"
#include "Kernel/common/src/PoseFeature/eigenshapemap.h"
#include "Kernel/common/src/PoseFeature/localdetector.h"
#include "Kernel/common/src/PoseFeature/testing/pf_test_util.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/floatvec.h"

namespace {

using vpf_test::err;
using vpf_test::errorOf;
using vpf_test::formOf;
using vpf_test::readFrom;

class LocalDetectorTest : public vpf_test::PoseFeatureTest {};

// Mean of the window's inner part minus the mean of its one-pixel ring,
// from the summed-area table: largest on a bright square that fills the
// inner part exactly.
class BoxFeature : public vpf_Feature {
 public:
  BoxFeature(int32 wA, int32 hA) : w_(wA), h_(hA) {}
  BoxFeature(const BoxFeature& otherA) : ert_RefCounted(), vpf_Feature(), w_(otherA.w_), h_(otherA.h_) {}
  ebs_ObjectPtr clone() const override {
    ++clones;
    ebs_ObjectPtr copy;
    copy.adopt(new BoxFeature(*this));
    return copy;
  }
  static inline int32 clones = 0;
  int32 patchWidth() const override { return w_; }
  int32 patchHeight() const override { return h_; }
  float activity(const uint32* iPatchA, int32 iWidthA, float) const override {
    auto sum = [&](int32 x0, int32 y0, int32 x1, int32 y1) {
      return static_cast<float>(iPatchA[y1 * iWidthA + x1] - iPatchA[y0 * iWidthA + x1] - iPatchA[y1 * iWidthA + x0] +
                                iPatchA[y0 * iWidthA + x0]);
    };
    const float all = sum(0, 0, w_, h_);
    const float inner = sum(1, 1, w_ - 1, h_ - 1);
    const float innerCount = static_cast<float>((w_ - 2) * (h_ - 2));
    return inner / innerCount - (all - inner) / (static_cast<float>(w_ * h_) - innerCount);
  }
  float activity(const uint8*, int32, float, float) const override { return 0.0f; }

 private:
  int32 w_, h_;
};

const float kCentres[4][2] = {{25.5f, 25.5f}, {72.5f, 28.5f}, {28.5f, 74.5f}, {70.5f, 70.5f}};

// Dark image with bright 7 x 7 squares whose pixel-edge centres are given,
// the last one moved diagonally by moveLastA (or left out).
eim_ByteImage squares(float moveLastA, bool lastA = true) {
  eim_ByteImage image(100, 100);
  image.fill(20);
  for (int32 k = 0; k < (lastA ? 4 : 3); ++k) {
    const float move = k == 3 ? moveLastA : 0.0f;
    const int32 x0 = static_cast<int32>(kCentres[k][0] + move) - 3;
    const int32 y0 = static_cast<int32>(kCentres[k][1] + move) - 3;
    for (int32 y = y0; y < y0 + 7; ++y)
      for (int32 x = x0; x < x0 + 7; ++x) image.row(y)[x] = 220;
  }
  return image;
}

egp_SpatialGraph graphAt(float dxA, float dyA) {
  egp_SpatialGraph g = vpf_test::graphOf({0, 1, 2, 3}, 0.0f, 0.0f);
  for (int32 k = 0; k < 4; ++k) g.node(k).position = ets_Float3DVec(kCentres[k][0] + dxA, kCentres[k][1] + dyA, 0.0f);
  return g;
}

// Scan nodes on the reference nodes, one box feature each.
vpf_LocalDetector squareDetector() {
  vpf_LocalDetector d;
  d.patchWidthE = d.patchHeightE = 9;
  d.scanWidthE = d.scanHeightE = 16;
  d.refGraphE.assign(graphAt(0.0f, 0.0f));
  ebs_ObjectArr features;
  for (int32 k = 0; k < 4; ++k) {
    d.nodePosArrE.add(ets_Float2DVec(kCentres[k][0], kCentres[k][1]));
    features.pushBack(BoxFeature(9, 9));
  }
  d.featureArrE.assign(features);
  d.labelListE.size(4);
  d.statusListE.size(4);
  d.remarkListE.size(4);
  return d;
}

TEST_F(LocalDetectorTest, SearchBringsADisplacedGraphBack) {
  vpf_LocalDetector d = squareDetector();
  d.keepInputNodesE = true;
  d.refPoseE = ets_Float3DVec(10.0f, -20.0f, 5.0f);
  egp_SpatialGraph in = graphAt(2.0f, -1.0f);
  egp_SpatialNode& extra = static_cast<egp_SpatialNode&>(in.appendNode());
  extra.id = 99;
  extra.position = ets_Float3DVec(50.0f, 40.0f, 0.0f);
  egp_SpatialGraph out;
  const float confidence = d.process(squares(0.0f), in, out);
  ASSERT_EQ(5, out.numberOfNodes());
  for (int32 k = 0; k < 4; ++k) {
    EXPECT_NEAR(kCentres[k][0], out.node(k).position.x, 1.0f) << k;
    EXPECT_NEAR(kCentres[k][1], out.node(k).position.y, 1.0f) << k;
  }
  EXPECT_EQ(99, out.node(4).id);
  EXPECT_EQ(ets_Float3DVec(50.0f, 40.0f, 0.0f), out.node(4).position);
  EXPECT_EQ(vde_poseMat(d.refPoseE, vde_EULER_CONVENTION_0), out.principalMat);
  const ebs_FloatArr act = d.activityArr();
  ASSERT_EQ(4, act.size());
  for (int32 k = 0; k < 4; ++k) EXPECT_LT(0.0f, act[k]);
  EXPECT_EQ(vpf_localConfidence(act), confidence);
  EXPECT_LT(0.75f, confidence);
  // Input and output one graph: the same result.
  egp_SpatialGraph same = in;
  EXPECT_EQ(confidence, d.process(squares(0.0f), same, same));
  for (int32 k = 0; k < 5; ++k) EXPECT_EQ(out.node(k).position, same.node(k).position);

  // A square moved (5, 5) is found there, but the rigid fit of all nodes
  // puts it farther off than 3 pixels (the others nearer): an outlier.
  d.outlierDistanceE = 3.0f;
  d.process(squares(5.0f), in, out);
  EXPECT_EQ(-1.0f, d.activityArr()[3]);
  for (int32 k = 0; k < 3; ++k) EXPECT_LT(0.0f, d.activityArr()[k]);

  // Without its square the last node is not detected (flat windows score
  // about -0.005): left out of the final map it follows the others back;
  // kept at its expected place it stays where the input put it.
  d.outlierDistanceE = -1.0f;
  d.keepInputNodesE = false;
  const egp_SpatialGraph displaced = graphAt(2.0f, -1.0f);
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset);
    d.resetUndetectedPositionsE = reset;
    d.process(squares(0.0f, false), displaced, out);
    EXPECT_GT(0.0f, d.activityArr()[3]);
    const ets_Float3DVec last = out.node(3).position;
    const ets_Float3DVec expected = reset ? displaced.node(3).position : graphAt(0.0f, 0.0f).node(3).position;
    EXPECT_NEAR(expected.x, last.x, 0.5f);
    EXPECT_NEAR(expected.y, last.y, 0.5f);
  }
  // Weighting the positions by the responses keeps the symmetric squares'
  // centres.
  d.resetUndetectedPositionsE = false;
  d.weightedPositionE = true;
  d.process(squares(0.0f), displaced, out);
  for (int32 k = 0; k < 4; ++k) {
    EXPECT_NEAR(kCentres[k][0], out.node(k).position.x, 0.5f) << k;
    EXPECT_NEAR(kCentres[k][1], out.node(k).position.y, 0.5f) << k;
  }

  // Without scan nodes: confidence 0 and the reference graph fitted onto
  // the input.
  vpf_LocalDetector empty;
  empty.refGraphE.assign(graphAt(0.0f, 0.0f));
  const egp_SpatialGraph shifted = graphAt(2.0f, -1.0f);
  EXPECT_EQ(0.0f, empty.process(squares(0.0f), shifted, out));
  ASSERT_EQ(4, out.numberOfNodes());
  for (int32 k = 0; k < 4; ++k) {
    EXPECT_NEAR(shifted.node(k).position.x, out.node(k).position.x, 1e-3f);
    EXPECT_NEAR(shifted.node(k).position.y, out.node(k).position.y, 1e-3f);
  }
}

// A section wider than 32767 columns: a node far to the right is searched
// around its own place, not at column 32767.
TEST_F(LocalDetectorTest, SearchRegionsOfAWideSection) {
  const float kWide[3][2] = {{25.5f, 25.5f}, {40025.5f, 25.5f}, {25.5f, 74.5f}};
  eim_ByteImage image(40060, 100);
  image.fill(20);
  vpf_LocalDetector d;
  d.patchWidthE = d.patchHeightE = 9;
  d.scanWidthE = d.scanHeightE = 16;
  egp_SpatialGraph graph = vpf_test::graphOf({0, 1, 2}, 0.0f, 0.0f);
  ebs_ObjectArr features;
  for (int32 k = 0; k < 3; ++k) {
    graph.node(k).position = ets_Float3DVec(kWide[k][0], kWide[k][1], 0.0f);
    d.nodePosArrE.add(ets_Float2DVec(kWide[k][0], kWide[k][1]));
    features.pushBack(BoxFeature(9, 9));
    const int32 x0 = static_cast<int32>(kWide[k][0]) - 3;
    const int32 y0 = static_cast<int32>(kWide[k][1]) - 3;
    for (int32 y = y0; y < y0 + 7; ++y)
      for (int32 x = x0; x < x0 + 7; ++x) image.row(y)[x] = 220;
  }
  d.refGraphE.assign(graph);
  d.featureArrE.assign(features);
  d.labelListE.size(3);
  d.statusListE.size(3);
  d.remarkListE.size(3);
  egp_SpatialGraph out;
  d.process(image, graph, out);
  ASSERT_EQ(3, out.numberOfNodes());
  for (int32 k = 0; k < 3; ++k) {
    EXPECT_LT(0.0f, d.activityArr()[k]) << k;
    EXPECT_NEAR(kWide[k][0], out.node(k).position.x, 1.0f) << k;
    EXPECT_NEAR(kWide[k][1], out.node(k).position.y, 1.0f) << k;
  }
}

TEST_F(LocalDetectorTest, SearchRefusalsLeaveTheOutput) {
  const std::string sig = "float vpf_LocalDetector::process( const eim_ByteImage& imageA, const egp_SpatialGraph& "
                          "inGraphA, egp_SpatialGraph& outGraphA ) const:\n";
  struct Case {
    void (*change)(vpf_LocalDetector&);
    const char* reason;
  };
  const Case kCases[] = {
      {[](vpf_LocalDetector& dA) { dA.refGraphE.release(); }, "reference graph missing"},
      {[](vpf_LocalDetector& dA) {
         ebs_ObjectArr three;
         for (int32 k = 0; k < 3; ++k) three.pushBack(BoxFeature(9, 9));
         dA.featureArrE.assign(three);
       },
       "scan node 3 has no feature"},
      {[](vpf_LocalDetector& dA) {
         ebs_ObjectArr sets;
         sets.pushBack(*dA.featureArrE.get());
         dA.featureArrE.assign(sets);
       },
       "the feature of scan node 0 is a ebs_ObjectArr, not a pose feature"},
      {[](vpf_LocalDetector& dA) { dA.shapeMapE.assign(ebs_FloatArr()); }, "wrong shape map attached (ebs_FloatArr)"},
      // A stored scan node so far off that the map's distances overflow is
      // mapped to no number and dropped out of the work region, which
      // passed: the search answered a graph of NaN positions.
      {[](vpf_LocalDetector& dA) { dA.nodePosArrE[0].x = 1e20f; },
       "the work region of the predicted nodes is not finite or too large"},
      {[](vpf_LocalDetector& dA) { dA.nodePosArrE[2].y = -1e20f; },
       "the work region of the predicted nodes is not finite or too large"},
  };
  const egp_SpatialGraph in = graphAt(1.0f, 1.0f);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reason);
    vpf_LocalDetector d = squareDetector();
    c.change(d);
    egp_SpatialGraph out = graphAt(-7.0f, 0.0f);
    EXPECT_EQ(err(sig + c.reason), errorOf([&] { d.process(squares(0.0f), in, out); }));
    EXPECT_EQ(ets_Float3DVec(kCentres[0][0] - 7.0f, kCentres[0][1], 0.0f), out.node(0).position);
  }
}

TEST_F(LocalDetectorTest, Confidence) {
  auto of = [](std::initializer_list<float> valuesA) {
    ebs_FloatArr arr;
    for (float v : valuesA) arr.pushBack(v);
    return vpf_localConfidence(arr);
  };
  EXPECT_EQ(0.5f, of({0.5f, 1.5f, -1.0f, -0.2f}));
  EXPECT_EQ(0.0f, of({-0.5f, -1.0f}));
  EXPECT_EQ(0.0f, of({}));
  EXPECT_EQ(3.0f, of({3.0f}));
  EXPECT_EQ(static_cast<float>((3.0 - 1.0 + 0.25) / 3.0), of({0.25f, 0.25f, 0.25f}));
  // Finite activities whose float sum passes the float range: their mean.
  EXPECT_EQ(1.5e38f, of({3e38f, 3e38f}));
}

// Three nodes with texts, positions and (plain) features of values 1, 2, 3.
vpf_LocalDetector threeNodes(const char* middleStatusA) {
  vpf_LocalDetector d;
  d.patchWidthE = d.patchHeightE = 4;
  ebs_ObjectArr features;
  const char* statuses[3] = {"finished", middleStatusA, "finished"};
  for (int32 k = 0; k < 3; ++k) {
    d.nodePosArrE.add(ets_Float2DVec(static_cast<float>(k), 10.0f));
    features.pushBack(vpf_test::constantFeature(4, 4, static_cast<float>(k + 1)));
    d.statusListE.append(ebs_String(statuses[k]));
    ebs_String label;
    label.format("label %i", k);
    d.labelListE.append(label);
    d.remarkListE.append(ebs_String("r"));
  }
  d.featureArrE.assign(features);
  return d;
}

float featureValue(const ebs_Object& featureA) {
  return static_cast<const vpf_RectFeature&>(featureA).actArrE[0];
}

TEST_F(LocalDetectorTest, NodesMarkedSkippedAreDropped) {
  for (const char* status : {"-", "--", "- "}) {
    SCOPED_TRACE(status);
    vpf_LocalDetector d;
    readFrom(d, formOf(threeNodes(status)));
    const int32 expected = std::string(status) == "-" ? 2 : 3;
    ASSERT_EQ(expected, d.nodeCount());
    ASSERT_EQ(expected, static_cast<const ebs_ObjectCollection&>(*d.featureArrE.get()).size());
    if (expected == 2) {
      EXPECT_EQ(ets_Float2DVec(2.0f, 10.0f), d.nodePosArrE[1]);
      EXPECT_EQ(std::string("label 2"), d.labelListE.element(1).cStr());
      EXPECT_EQ(3.0f, featureValue(static_cast<const ebs_ObjectCollection&>(*d.featureArrE.get()).object(1)));
    }
  }
  // Only a collection of features follows the nodes: another object stays
  // (the preparation refuses it), and an array that ends after the last
  // kept node is enough.
  vpf_LocalDetector odd = threeNodes("-");
  odd.featureArrE.assign(ebs_ShortArr(2));
  vpf_LocalDetector back;
  readFrom(back, formOf(odd));
  EXPECT_EQ(2, back.nodeCount());
  EXPECT_EQ(std::string("ebs_ShortArr"), back.featureArrE.get()->classId().name);
  EXPECT_NE(std::string::npos, errorOf([&] { back.init(); }).find("featureArrE contains wrong object (ebs_ShortArr)"));
  vpf_LocalDetector lastDropped = threeNodes("finished");
  lastDropped.statusListE.element(2) = "-";
  ebs_ObjectArr two;
  two.pushBack(vpf_test::constantFeature(4, 4, 1.0f)).pushBack(vpf_test::constantFeature(4, 4, 2.0f));
  lastDropped.featureArrE.assign(two);
  readFrom(back, formOf(lastDropped));
  EXPECT_EQ(2, back.nodeCount());
  EXPECT_EQ(2, static_cast<const ebs_ObjectCollection&>(*back.featureArrE.get()).size());
  lastDropped.statusListE.element(2) = "finished";
  lastDropped.statusListE.element(0) = "-";
  EXPECT_NE(std::string::npos, errorOf([&] { readFrom(back, formOf(lastDropped)); }).find("none for scan node 2"));

  // The set form: every set loses the node's feature.
  vpf_LocalDetector sets = threeNodes("-");
  ebs_ObjectArr arr;
  arr.pushBack(*sets.featureArrE.get()).pushBack(*sets.featureArrE.get());
  sets.featureArrE.assign(arr);
  ebs_ObjectList list;
  list.pushBack(sets);
  vpf_LocalDetector combined(list);
  ASSERT_EQ(2, combined.nodeCount());
  const ebs_ObjectCollection& held = static_cast<const ebs_ObjectCollection&>(*combined.featureArrE.get());
  ASSERT_EQ(2, held.size());
  for (int32 j = 0; j < 2; ++j) {
    const ebs_ObjectCollection& set = static_cast<const ebs_ObjectCollection&>(held.object(j));
    ASSERT_EQ(2, set.size());
    EXPECT_EQ(3.0f, featureValue(set.object(1)));
  }
}

TEST_F(LocalDetectorTest, CreateMergeScaleAndPreparation) {
  const std::string create = "void vpf_LocalDetector::create( const ebs_ObjectCollection& detectorArrE ) const:\n";
  const std::string merge = "void vpf_LocalDetector::merge( const vde_LocalDetector& detectorA ):\n";
  vpf_LocalDetector d;
  EXPECT_EQ(err(create + "array is empty"), errorOf([&] { d.create(ebs_ObjectList()); }));
  ebs_ObjectList mixed;
  mixed.pushBack(threeNodes("a")).pushBack(ebs_FloatArr());
  EXPECT_EQ(err(create + "invalid detector in array (ebs_FloatArr)"), errorOf([&] { d.create(mixed); }));
  // Two compatible detectors: the first's nodes, then the second's; the
  // first keeps its other fields.
  vpf_LocalDetector first = threeNodes("a"), second = threeNodes("b");
  first.outlierDistanceE = 4.0f;
  second.outlierDistanceE = 9.0f;
  second.nodePosArrE[0] = ets_Float2DVec(-5.0f, -6.0f);
  ebs_ObjectList pair;
  pair.pushBack(first).pushBack(second);
  d.create(pair);
  ASSERT_EQ(6, d.nodeCount());
  EXPECT_EQ(ets_Float2DVec(-5.0f, -6.0f), d.nodePosArrE[3]);
  EXPECT_EQ(std::string("b"), d.statusListE.element(4).cStr());
  EXPECT_EQ(6, static_cast<const ebs_ObjectCollection&>(*d.featureArrE.get()).size());
  EXPECT_EQ(4.0f, d.outlierDistanceE);
  // Texts beyond the nodes (a binary form keeps them) do not push the next
  // detector's texts onto other nodes: its statuses, labels and remarks
  // stay with its own nodes, and its first node is not dropped by the
  // first detector's extra status "-".
  vpf_LocalDetector longer = threeNodes("a");
  longer.statusListE.append(ebs_String("-"));
  longer.labelListE.append(ebs_String("extra"));
  longer.remarkListE.append(ebs_String("extra"));
  ebs_ObjectList withExtra;
  withExtra.pushBack(longer).pushBack(threeNodes("b"));
  vpf_LocalDetector joined(withExtra);
  ASSERT_EQ(6, joined.nodeCount());
  EXPECT_EQ(std::string("finished"), joined.statusListE.element(3).cStr());
  EXPECT_EQ(std::string("b"), joined.statusListE.element(4).cStr());
  EXPECT_EQ(std::string("label 0"), joined.labelListE.element(3).cStr());
  EXPECT_EQ(std::string("r"), joined.remarkListE.element(3).cStr());
  // A list of many detectors copies each feature a few times: merged one at
  // a time, each merge copied every feature before it (a stored list of n
  // detectors, or one file named n times, took time in n^2).
  ebs_ObjectList many;
  for (int32 k = 0; k < 300; ++k) {
    vpf_LocalDetector one;
    one.nodePosArrE.add(ets_Float2DVec(static_cast<float>(k), 1.0f));
    ebs_ObjectArr single;
    single.pushBack(BoxFeature(9, 9));
    one.featureArrE.assign(single);
    one.labelListE.size(1);
    one.statusListE.size(1);
    one.remarkListE.size(1);
    many.pushBack(one);
  }
  BoxFeature::clones = 0;
  const vpf_LocalDetector combined(many);
  ASSERT_EQ(300, combined.nodeCount());
  EXPECT_EQ(ets_Float2DVec(299.0f, 1.0f), combined.nodePosArrE[299]);
  EXPECT_LE(BoxFeature::clones, 2 * 300);
  // A collection that holds the detector itself: it appends what it holds
  // at its turn (here the first detector's three nodes once more).
  ebs_ObjectPtr self;
  self.adopt(new vpf_LocalDetector());
  ebs_ObjectArr withSelf;
  withSelf.size(3);
  withSelf.set(0, threeNodes("a"));
  withSelf.data[1] = self;
  withSelf.set(2, threeNodes("b"));
  vpf_LocalDetector& held = static_cast<vpf_LocalDetector&>(*self);
  held.create(withSelf);
  ASSERT_EQ(9, held.nodeCount());
  EXPECT_EQ(std::string("a"), held.statusListE.element(4).cStr());
  EXPECT_EQ(std::string("b"), held.statusListE.element(7).cStr());
  EXPECT_EQ(9, static_cast<const ebs_ObjectCollection&>(*held.featureArrE.get()).size());
  // Merge refusals.
  struct Case {
    void (*change)(vpf_LocalDetector&);
    const char* reason;
  };
  const Case kCases[] = {
      {[](vpf_LocalDetector& dA) { dA.scanWidthE = 1; }, "scanWidthE differs"},
      {[](vpf_LocalDetector& dA) { dA.scanHeightE = 1; }, "scanHeightE differs"},
      {[](vpf_LocalDetector& dA) { dA.warpScaleThresholdE = std::nextafter(2.0f, 3.0f); }, "warpScaleThresholdE differs"},
      {[](vpf_LocalDetector& dA) { dA.featureArrE.release(); }, "only one of the detectors has features"},
  };
  for (const Case& c : kCases) {
    vpf_LocalDetector other = threeNodes("a");
    c.change(other);
    EXPECT_EQ(err(merge + c.reason), errorOf([&] { d.merge(other); }));
  }
  EXPECT_EQ(err(merge + "Incorrect detector (vde_LocalDetectorSequence)"),
            errorOf([&] { d.merge(vde_LocalDetectorSequence()); }));

  // Scaling: nothing at 1, refused with features, halves an untrained one.
  const std::string scale = "void vpf_LocalDetector::scale( float factorA ):\n";
  d.scale(1.0f);
  EXPECT_EQ(err(scale + "cannot scale a detector that contains trained features"), errorOf([&] { d.scale(2.0f); }));
  vpf_LocalDetector bare;
  bare.scanWidthE = 5, bare.scanHeightE = 7, bare.outlierDistanceE = 3.0f;
  bare.nodePosArrE.add(ets_Float2DVec(4.0f, -2.0f));
  bare.refGraphE.assign(vpf_test::graphOf({0, 1}, 2.0f, 6.0f));
  bare.scale(0.5f);
  EXPECT_EQ(2, bare.scanWidthE);  // 2.5 to even
  EXPECT_EQ(4, bare.scanHeightE);  // 3.5 to even
  EXPECT_EQ(1.5f, bare.outlierDistanceE);
  EXPECT_EQ(ets_Float2DVec(2.0f, -1.0f), bare.nodePosArrE[0]);
  const egp_SpatialGraph& g = static_cast<const egp_SpatialGraph&>(*bare.refGraphE.get());
  EXPECT_EQ(ets_Float3DVec(1.5f, 3.0f, 0.0f), g.node(1).position);
  EXPECT_EQ(0.5f, g.principalMat.xx);
  // Any factor is taken, after the test for trained features.
  EXPECT_EQ(err(scale + "cannot scale a detector that contains trained features"), errorOf([&] { d.scale(-2.0f); }));
  bare.scale(-2.0f);
  EXPECT_EQ(-4, bare.scanWidthE);
  EXPECT_EQ(-3.0f, bare.outlierDistanceE);
  EXPECT_EQ(ets_Float2DVec(-4.0f, 2.0f), bare.nodePosArrE[0]);
  bare.scale(0.0f);
  EXPECT_EQ(0, bare.scanHeightE);

  // Compact features need a contrast limit of 1; refused preparations
  // raise again.
  vpf_LocalDetector compact = threeNodes("a");
  ebs_ObjectArr staged;
  for (int32 k = 0; k < 3; ++k) {
    vpf_RectFeature f = vpf_test::constantFeature(4, 4, 1.0f);
    f.rejArrE = vpf_test::floats(1);  // one stage, ending at its only term
    staged.pushBack(f);
  }
  compact.featureArrE.assign(staged);
  compact.compactFeaturesE = true;
  compact.minContrastE = 0.99f;
  const std::string refusal = err(
      "void vpf_LocalDetector::init() const:\nUse of compact features but minContrastE < 1.0When using compact "
      "features keep the contrast limit at or above 1.0 to avoid overflow");
  for (int32 call = 0; call < 2; ++call) {
    EXPECT_EQ(refusal, errorOf([&] { compact.init(); }));
    EXPECT_FALSE(compact.initialized());
  }
  compact.minContrastE = 1.0f;
  compact.init();
  EXPECT_TRUE(compact.initialized());
  const ebs_ObjectCollection& converted = static_cast<const ebs_ObjectCollection&>(*compact.featureArrE.get());
  for (int32 k = 0; k < 3; ++k) {
    EXPECT_TRUE(converted.object(k).isA(vpf_classIdOf(vpf_CID_CompactRectFeature)));
  }
  // The elements of any collection are converted, a set's too.
  vpf_LocalDetector keyed = compact;
  ebs_ObjectSet set;
  for (int32 k = 0; k < 3; ++k) set.add(k, staged.object(k));
  keyed.featureArrE.assign(set);
  keyed.init();
  const ebs_ObjectCollection& fromSet = static_cast<const ebs_ObjectCollection&>(*keyed.featureArrE.get());
  ASSERT_EQ(3, fromSet.size());
  EXPECT_TRUE(fromSet.object(2).isA(vpf_classIdOf(vpf_CID_CompactRectFeature)));
  compact.featureArrE.assign(ebs_FloatArr());
  compact.scanWidthE = 0;
  vpf_LocalDetector wrong(compact);
  EXPECT_EQ(err("void vpf_LocalDetector::init() const:\nfeatureArrE contains wrong object (ebs_FloatArr)"),
            errorOf([&] { wrong.init(); }));
}

TEST_F(LocalDetectorTest, SetNodeFeature) {
  vpf_LocalDetector d = threeNodes("a");
  d.featureArrE.release();
  d.setNodeFeature(1, vpf_test::constantFeature(4, 4, 7.0f), ebs_String("eye"));
  const ebs_ObjectCollection& plain = static_cast<const ebs_ObjectCollection&>(*d.featureArrE.get());
  ASSERT_EQ(3, plain.size());
  EXPECT_EQ(7.0f, featureValue(plain.object(1)));
  EXPECT_EQ(std::string("finished"), d.statusListE.element(1).cStr());
  EXPECT_EQ(std::string("eye"), d.labelListE.element(1).cStr());
  EXPECT_NE(std::string::npos, errorOf([&] {
                                 d.setNodeFeature(3, vpf_test::constantFeature(4, 4, 1.0f), ebs_String("x"));
                               }).find("nodeIndexA 3 is outside the 3 scan nodes"));
  // One feature per set.
  vpf_LocalDetector sets = threeNodes("a");
  sets.featureArrE.release();
  ebs_ObjectArr pair;
  pair.pushBack(vpf_test::constantFeature(4, 4, 5.0f)).pushBack(vpf_test::constantFeature(4, 4, 6.0f));
  sets.setNodeFeature(2, pair, ebs_String("nose"));
  const ebs_ObjectCollection& held = static_cast<const ebs_ObjectCollection&>(*sets.featureArrE.get());
  ASSERT_EQ(2, held.size());
  const ebs_ObjectCollection& second = static_cast<const ebs_ObjectCollection&>(held.object(1));
  ASSERT_EQ(3, second.size());
  EXPECT_EQ(6.0f, featureValue(second.object(2)));
}

TEST_F(LocalDetectorTest, StoredForms) {
  const std::string defaults =
      "vpf_LocalDetector 1.03\n"
      "patch width =          0\npatch height =         0\nscan width =           0\nscan height =          0\n"
      "interpolated warping = true\nwarp scale threshold = 2\nref graph =         ebs_ObjectRef to NULL \n"
      "feature arr =       ebs_ObjectRef to NULL \noutlier distance =  -1\nshape map =         ebs_ObjectRef to NULL \n"
      "nodes = 0\nweighted position =          false\n"
      "reset undetected positions = false\nkeep input nodes =           false\ncompact features =           false\n"
      "min contrast =               0\nref pose =                   ( 0, 0, 0 )\n";
  EXPECT_EQ(defaults, formOf(vpf_LocalDetector()));
  vpf_LocalDetector d = threeNodes("a");
  readFrom(d, defaults);
  EXPECT_EQ(0, d.nodeCount());
  EXPECT_TRUE(d.featureArrE.isNull());
  EXPECT_EQ(-1.0f, d.outlierDistanceE);

  // 1.00 with an old pca map: it becomes an eigen-shape map.
  egp_SpatialGraph ref = vpf_test::graphOf({0, 1}, 0.0f, 0.0f);
  ets_FloatMat eigen;
  eigen.size(4, 1);
  eigen.fill(0.5f);
  ets_FloatVec avg;
  avg.size(4);
  avg.fill(1.0f);
  ebs_ObjectSet pca;
  pca.add(0x203, eigen);
  pca.add(0x204, avg);
  pca.add(2, ref);
  const std::string head =
      "vpf_LocalDetector 1.00 patch width = 9 patch height = 8 scan width = 4 scan height = 6 interpolated warping = "
      "false warp scale threshold = 1.5 ref graph = NULL feature arr = NULL outlier distance = 3 pca map = ";
  const std::string tail = " dim pca sub space = 1 nodes = 1 \"finished\" \"a\" \"r\" ( 1, 2 ) weighted position = "
                           "true reset undetected positions = false keep input nodes = true";
  readFrom(d, head + formOf(pca) + tail);
  ASSERT_FALSE(d.shapeMapE.isNull());
  const vpf_EigenShapeMap& map = static_cast<const vpf_EigenShapeMap&>(*d.shapeMapE.get());
  EXPECT_EQ(1, map.subDimE);
  EXPECT_EQ(0.5f, map.eigenMatE.data[0][3]);
  EXPECT_EQ(4, map.avgE.size());
  EXPECT_EQ(8, d.patchHeightE);
  EXPECT_TRUE(d.keepInputNodesE);
  EXPECT_FALSE(d.interpolatedWarpingE);
  EXPECT_EQ(ets_Float2DVec(1.0f, 2.0f), d.nodePosArrE[0]);
  EXPECT_EQ(0, formOf(d).find("vpf_LocalDetector 1.03\n"));
  // A pca map without its mean, or with an entry of another class.
  ebs_ObjectSet partial(pca);
  partial.set(0x204, ref);
  EXPECT_NE(std::string::npos, errorOf([&] { readFrom(d, head + formOf(partial) + tail); })
                                   .find("entry 0x204 of the pca map is a egp_SpatialGraph, not a ets_FloatVec"));
  // A mean of another size is taken as stored: the shape map refuses it
  // when it maps.
  ets_FloatVec shortAvg;
  shortAvg.size(3);
  shortAvg.fill(1.0f);
  ebs_ObjectSet shortMean(pca);
  shortMean.set(0x204, shortAvg);
  readFrom(d, head + formOf(shortMean) + tail);
  ASSERT_FALSE(d.shapeMapE.isNull());
  EXPECT_EQ(3, static_cast<const vpf_EigenShapeMap&>(*d.shapeMapE.get()).avgE.size());

  // 1.01 adds the switches, 1.02 the shape map; the "scan nodes:" block
  // at any version, empty or not.
  const std::string v101 =
      "vpf_LocalDetector 1.01 patch width = 1 patch height = 1 scan width = 0 scan height = 0 interpolated warping = "
      "true warp scale threshold = 2 ref graph = NULL feature arr = NULL outlier distance = 0 pca map = NULL dim pca "
      "sub space = -1 scan nodes: \"x\" \"y\" \"z\" ( 3, 4 ) \"u\" \"v\" \"w\" ( 5, 6 ) end_of_nodes weighted "
      "position = false reset undetected positions = true keep input nodes = false compact features = true min "
      "contrast = 1.5";
  readFrom(d, v101);
  EXPECT_EQ(2, d.nodeCount());
  EXPECT_EQ(std::string("w"), d.remarkListE.element(1).cStr());
  EXPECT_TRUE(d.compactFeaturesE);
  EXPECT_EQ(1.5f, d.minContrastE);
  EXPECT_TRUE(d.shapeMapE.isNull());
  d.refPoseE = ets_Float3DVec(1.0f, 2.0f, 3.0f);
  readFrom(d, "vpf_LocalDetector 1.02 patch width = 1 patch height = 1 scan width = 0 scan height = 0 interpolated "
              "warping = true warp scale threshold = 2 ref graph = NULL feature arr = NULL outlier distance = 0 shape "
              "map = NULL scan nodes: end_of_nodes weighted position = false reset undetected positions = true keep "
              "input nodes = false compact features = false min contrast = 0");
  EXPECT_EQ(0, d.nodeCount());
  EXPECT_EQ(ets_Float3DVec(1.0f, 2.0f, 3.0f), d.refPoseE);  // not in 1.02: kept

  // A list of detectors, combined, then the switches that follow it.
  ebs_ObjectList list;
  list.pushBack(threeNodes("a")).pushBack(threeNodes("-"));
  readFrom(d, "vpf_LocalDetector 1.00 " + formOf(list) +
                  " weighted position = true reset undetected positions = false keep input nodes = true compact "
                  "features = false min contrast = 2 shape map = NULL ref pose = ( 4, 5, 6 )");
  EXPECT_EQ(5, d.nodeCount());
  EXPECT_TRUE(d.weightedPositionE);
  EXPECT_EQ(2.0f, d.minContrastE);
  EXPECT_EQ(ets_Float3DVec(4.0f, 5.0f, 6.0f), d.refPoseE);
  // A stream that breaks leaves the detector as it was (it kept the sizes
  // and the outlier distance read before the break).
  const std::string listed = formOf(d);
  EXPECT_NE(std::string::npos,
            errorOf([&] {
              readFrom(d, "vpf_LocalDetector 1.03 patch width = 7 patch height = 3 scan width = 2 scan height = 2 "
                          "interpolated warping = true warp scale threshold = 2 ref graph = NULL feature arr = NULL "
                          "outlier distance = 4 shape map = NULL weighted position = false");
            }).find("scan nodes:"));
  EXPECT_EQ(listed, formOf(d));

  // Counts and sizes the data cannot hold are refused before use.
  const std::string v103 = "vpf_LocalDetector 1.03 patch width = 1 patch height = -2 scan width = 0 scan height = 0 "
                           "interpolated warping = true warp scale threshold = 2 ref graph = NULL feature arr = NULL "
                           "outlier distance = 0 shape map = NULL nodes = ";
  const std::string rest = " weighted position = false reset undetected positions = false keep input nodes = false "
                           "compact features = false min contrast = 0 ref pose = ( 0, 0, 0 )";
  EXPECT_NE(std::string::npos, errorOf([&] { readFrom(d, v103 + "0" + rest); }).find("negative patch size"));
  // Scan sizes, a reference graph of another class and text lists longer
  // than the nodes (binary form) are taken as stored; the search refuses
  // what it cannot use.
  vpf_LocalDetector taken = threeNodes("a");
  taken.scanWidthE = -3;
  taken.refGraphE.assign(ebs_ShortArr(1));
  taken.labelListE.append(ebs_String("extra"));
  vpf_LocalDetector kept;
  readFrom(kept, formOf(taken, esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_EQ(-3, kept.scanWidthE);
  EXPECT_EQ(std::string("ebs_ShortArr"), kept.refGraphE.get()->classId().name);
  ASSERT_EQ(4, kept.labelListE.size());
  EXPECT_EQ(std::string("extra"), kept.labelListE.element(3).cStr());
  EXPECT_EQ(3, kept.nodeCount());
  egp_SpatialGraph out;
  EXPECT_NE(std::string::npos,
            errorOf([&] { kept.process(eim_ByteImage(8, 8), vpf_test::graphOf({0, 1}, 0.0f, 0.0f), out); })
                .find("reference graph missing"));
  EXPECT_NE(std::string::npos, errorOf([&] { readFrom(d, v103 + "2000000000" + rest); }).find("count 2000000000"));
  // Patch sides beyond what the scanner places (16-bit positions) are
  // refused too; 0, an untrained detector's, reads.
  struct Side {
    int32 width, height;
    bool reads;
  } sides[] = {{0, 0, true}, {32767, 1, true}, {32768, 1, false}, {1, INT32_MAX, false}};
  for (const Side& c : sides) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    std::string form = v103;
    form.replace(form.find("1 patch height = -2"), 19,
                 std::to_string(c.width) + " patch height = " + std::to_string(c.height));
    vpf_LocalDetector back = threeNodes("a");
    const std::string error = errorOf([&] { readFrom(back, form + "0" + rest); });
    if (c.reads) {
      EXPECT_EQ("(no error)", error);
      EXPECT_EQ(c.width, back.patchWidthE);
    } else {
      EXPECT_EQ("ert_Error esm_InStream& vpf_LocalDetector::read( esm_InStream& inA ):\npatch size " +
                    std::to_string(c.width) + " x " + std::to_string(c.height) + " is wider or higher than 32767",
                error);
      EXPECT_EQ(formOf(threeNodes("a")), formOf(back));  // not the nodes read before the refusal
    }
  }
  // The refused reads leave the detector as it was.
  EXPECT_EQ(listed, formOf(d));
}

// A detector in use (run once) that refuses a stored form is as it was: it
// writes what it wrote before and runs as before. Read in place, it kept the
// fields read before the refusal: a negative or too wide patch side, which
// it then wrote and could not read back, or the sizes of a cut form.
TEST_F(LocalDetectorTest, RefusedReadLeavesTheDetectorAsItWas) {
  vpf_LocalDetector model = threeNodes("a");
  model.patchWidthE = model.patchHeightE = 9;
  model.scanWidthE = model.scanHeightE = 3;
  model.refGraphE.assign(vpf_test::graphOf({0, 1, 2}, 0.0f, 0.0f));
  const std::string text = formOf(model);
  const std::string binary = formOf(model, esm_IO_BINARY);
  const int32 nine = 9, minusOne = -1;
  const std::string nineBytes(reinterpret_cast<const char*>(&nine), 4);
  ASSERT_NE(std::string::npos, binary.find(nineBytes + nineBytes));
  struct Form {
    const char* name;
    std::string bytes;
    esm_IOType type;
    const char* error;
  };
  std::string heightMinusOne = binary;
  heightMinusOne.replace(binary.find(nineBytes + nineBytes) + 4, 4, std::string(reinterpret_cast<const char*>(&minusOne), 4));
  std::string wide = text;
  wide.replace(wide.find("patch width =          9"), 24, "patch width =          32768");
  const Form forms[] = {
      {"patch height -1 (binary)", heightMinusOne, esm_IO_BINARY, "negative patch size (9 x -1)"},
      {"patch width 32768 (text)", wide, esm_IO_ASCII, "patch size 32768 x 9 is wider or higher"},
      {"cut before its reference pose (text)", text.substr(0, text.find("ref pose")), esm_IO_ASCII, "ref pose"},
      {"cut inside its nodes (binary)", binary.substr(0, binary.size() / 2), esm_IO_BINARY, ""},
  };
  for (const Form& f : forms) {
    SCOPED_TRACE(f.name);
    vpf_LocalDetector inUse = squareDetector();
    inUse.refPoseE = ets_Float3DVec(1.0f, 2.0f, 3.0f);
    egp_SpatialGraph first;
    const float confidence = inUse.process(squares(0.0f), graphAt(2.0f, -1.0f), first);
    const std::string before = formOf(inUse, esm_IO_BINARY);
    const std::string error = errorOf([&] { readFrom(inUse, f.bytes, f.type); });
    EXPECT_NE("(no error)", error);
    EXPECT_NE(std::string::npos, error.find(f.error)) << error;
    std::string after;
    EXPECT_EQ("(no error)", errorOf([&] { after = formOf(inUse, esm_IO_BINARY); }));
    EXPECT_EQ(before, after);
    egp_SpatialGraph again;
    float confidenceAgain = -1.0f;
    EXPECT_EQ("(no error)", errorOf([&] { confidenceAgain = inUse.process(squares(0.0f), graphAt(2.0f, -1.0f), again); }));
    EXPECT_EQ(confidence, confidenceAgain);
    EXPECT_EQ(first.numberOfNodes(), again.numberOfNodes());
    for (int32 k = 0; k < std::min(first.numberOfNodes(), again.numberOfNodes()); ++k) {
      EXPECT_EQ(first.node(k).position, again.node(k).position) << k;
    }
    // The good form still reads whole.
    readFrom(inUse, text);
    EXPECT_EQ(text, formOf(inUse));
  }
}

}  // namespace
