// Cascades, trees and their local forms: random compositions of double-box
// features against the brute-force reference composed by the specified
// rules, the worked examples, cutting back, painting, the conversions both
// ways, the old stored forms and the refusals of stored data.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/RectangleFeature/cascade.h"
#include "Kernel/common/src/RectangleFeature/dbfcentipede.h"
#include "Kernel/common/src/RectangleFeature/rectfeaturelib.h"
#include "Kernel/common/src/RectangleFeature/testing/dbf_reference.h"
#include "Kernel/common/src/RectangleFeature/testing/unit_features.h"
#include "Kernel/common/src/RectangleFeature/tree.h"

namespace {

using erf_test::refActivity;
using erf_test::unitImage;
using erf_test::unitSet;
using fa_test::errorOf;
using fa_test::formOf;

class CascadeTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { erf_init(); }
  const eim_IntImage up = unitImage(9, 1);  // unitSet() answers 1 here
};

// The reference activity of a stage: centipede or set by the brute force.
float refStage(const erf_Feature& fA, const eim_ByteImage& imageA, int32 xA, int32 yA, float sA, uint32 mA) {
  if (const erf_DbfCentipede* c = dynamic_cast<const erf_DbfCentipede*>(&fA)) return refActivity(*c, imageA, xA, yA, sA, mA);
  return refActivity(dynamic_cast<const erf_DbfSet&>(fA), imageA, xA, yA, sA, mA);
}

float refCascade(const erf_CascadeFeature& cA, const eim_ByteImage& imageA, int32 xA, int32 yA, float sA, uint32 mA) {
  const int32 n = cA.size();
  if (n == 0) return 1.0f;
  float s = -static_cast<float>(n);
  const float factor = static_cast<float>(1.0 / n);
  for (int32 i = 0; i < n; ++i) {
    const float d = refStage(cA.stage(i), imageA, xA, yA, sA, mA) - cA.thrArr()[i];
    s += d;
    if (!(d >= 0.0f)) return factor * s * 0.5f;
  }
  return 0.5f * factor * (static_cast<float>(n) + s);
}

float refTree(const erf_NodeFeature& rootA, const eim_ByteImage& imageA, int32 xA, int32 yA, float sA, uint32 mA) {
  if (rootA.feature() == nullptr) return 1.0f;
  float sum = 0.0f, count = 1.0f;
  for (const erf_NodeFeature* node = &rootA;; count += 1.0f) {
    const float d = refStage(*node->feature(), imageA, xA, yA, sA, mA) - node->thresholdE;
    const erf_NodeFeature* next = d >= 0.0f ? node->upper() : node->lower();
    if (next == nullptr) return std::max(d >= 0.0f ? (sum + d) / count : d, -1.0f);
    if (d >= 0.0f) sum += d;
    node = next;
  }
}

TEST_F(CascadeTest, RandomCompositionsAgainstBruteForce) {
  std::mt19937 rng(2026);
  eim_ByteImage image(30, 26);
  std::uniform_int_distribution<int> pixel(0, 255), coin(0, 1);
  for (int32 i = 0; i < 30 * 26; ++i) image.data[i] = static_cast<uint8>(pixel(rng));
  eim_IntImage sums;
  erf_integralImage(image, sums);
  std::uniform_int_distribution<int> corner(0, 5);
  std::uniform_real_distribution<float> thr(-0.6f, 0.4f);
  auto randomStage = [&]() -> ebs_ObjectPtr {
    ebs_IntArr r;
    for (int k = 0; k < 2; ++k) {
      int a = corner(rng), b = corner(rng), c = corner(rng), d = corner(rng);
      for (int v : {std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d)}) r.pushBack(v);
    }
    if (coin(rng)) {
      erf_DbfSet* s = new erf_DbfSet;
      s->patchSize(6, 6);
      s->add(r);
      s->add(r, 0.5f);
      ebs_ObjectPtr held;
      held.adopt(s);
      return held;
    }
    erf_DbfCentipede* c = new erf_DbfCentipede;
    c->patchSize(6, 6);
    c->add(r, 1.0f, thr(rng) + 0.6f, thr(rng) - 0.4f);
    ebs_ObjectPtr held;
    held.adopt(c);
    return held;
  };
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    erf_CascadeFeature cascade;
    erf_LocalCascadeFeature local;
    for (int32 i = 0, n = round % 5; i < n; ++i) {
      ebs_ObjectPtr stage = randomStage();
      const float t = thr(rng);
      cascade.add(static_cast<const erf_Feature&>(*stage), t, 0.0f);
      local.add(static_cast<const erf_Feature&>(*stage), t);
    }
    // A tree with lower branches: the cascade's chain plus a lower child at the root.
    erf_TreeFeature tree(cascade);
    erf_NodeFeature branch;
    branch.idE = 100;
    branch.thresholdE = thr(rng);
    branch.feature(static_cast<const erf_Feature&>(*randomStage()));
    if (tree.root().feature() != nullptr) {
      erf_NodeFeature root(tree.root());
      root.pathE = -1;
      root.add(branch);
      root.resetPath();
      tree.free();
      tree.add(root);
    }
    erf_LocalTreeFeature localTree(local);
    for (int k = 0; k < 8; ++k) {
      const float scale = k % 2 == 0 ? 1.0f : 1.5f;
      const uint32 mirror = static_cast<uint32>(k);
      std::uniform_int_distribution<int> px(0, 30 - 10), py(0, 26 - 10);
      const int32 x = px(rng), y = py(rng);
      EXPECT_EQ(refCascade(cascade, image, x, y, scale, mirror), cascade.activity(sums, x, y, scale, mirror));
      EXPECT_EQ(refCascade(cascade, image, x, y, scale, 0), cascade.activity(sums, x, y, scale));
      EXPECT_EQ(refCascade(cascade, image, x, y, scale, 0), local.activity(sums, x, y, scale));
      EXPECT_EQ(refTree(tree.root(), image, x, y, scale, mirror), tree.activity(sums, x, y, scale, mirror));
      EXPECT_EQ(refTree(localTree.root(), image, x, y, scale, 0), localTree.activity(sums, x, y, scale));
    }
  }
}

TEST_F(CascadeTest, EvaluationRules) {
  erf_CascadeFeature c;
  EXPECT_EQ(1.0f, c.activity(up, 0, 0, 1.0f));
  EXPECT_EQ(1.0f, c.activity(up, 0, 0, 1.0f, 3));
  c.add(unitSet(), 0.8f, 0.0f);  // activity 1: margin 0.2
  EXPECT_FLOAT_EQ(0.1f, c.activity(up, 0, 0, 1.0f));
  erf_CascadeFeature reject;
  reject.add(unitSet(), 1.2f, 0.0f);  // margin -0.2
  EXPECT_FLOAT_EQ(-0.6f, reject.activity(up, 0, 0, 1.0f));
  // Equal passes: margin 0 for the single stage gives 0.
  erf_CascadeFeature equal;
  equal.add(unitSet(), 1.0f, 0.0f);
  EXPECT_EQ(0.0f, equal.activity(up, 0, 0, 1.0f));
  // A NaN activity rejects (a set whose coefficient is NaN).
  erf_DbfSet nan = unitSet();
  erf_DbfSet nanVotes;
  nanVotes.patchSize(4, 2);
  nanVotes.add(nan.rctArr(), std::nanf(""));
  erf_CascadeFeature withNan;
  withNan.add(nanVotes, -5.0f, 0.0f);
  EXPECT_TRUE(std::isnan(withNan.activity(up, 0, 0, 1.0f)));
  // Stages after a rejection are not evaluated: the second would refuse
  // this image.
  erf_DbfSet tooBig;
  tooBig.patchSize(40, 40);
  ebs_IntArr far;
  for (int v : {0, 0, 39, 39, 0, 0, 1, 1}) far.pushBack(v);
  tooBig.add(far);
  reject.add(tooBig, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(-0.55f, reject.activity(up, 0, 0, 1.0f));  // 0.5 (-2 - 0.2) 0.5
  // Cutting back keeps the factor of the longer cascade.
  reject.size(1);
  EXPECT_EQ(0.5f, reject.factor());
  EXPECT_FLOAT_EQ(-0.3f, reject.activity(up, 0, 0, 1.0f));
  for (int32 bad : {2, -1}) {
    EXPECT_EQ("ert_Error void erf_CascadetFeature::size( int32 sizeA ) const:\nCannot reduce to size " +
                  std::to_string(bad),
              errorOf([&] { reject.size(bad); }));
  }
  reject.size(0);
  EXPECT_EQ(1.0f, reject.activity(up, 0, 0, 1.0f));
}

// A stage index outside the stages was read before or past the stage array.
TEST_F(CascadeTest, StageIndexOutsideTheStagesIsRefused) {
  auto refusesEach = [](const std::function<void(int32)>& stageA) {
    for (int32 bad : {1, -1, INT32_MAX, INT32_MIN}) {
      if (errorOf([&] { stageA(bad); }).find("indexA = " + std::to_string(bad) + " is out of range [0, 1)") ==
          std::string::npos) {
        return false;
      }
    }
    return true;
  };
  fa_test::expectEachHoldsInChild({
      {"cascade", [&] {
         erf_CascadeFeature cascade;
         cascade.add(unitSet(), 0.5f, 0.0f);
         return refusesEach([&](int32 iA) { cascade.stage(iA); });
       }},
      {"local cascade", [&] {
         erf_LocalCascadeFeature cascade;
         cascade.add(unitSet(), 0.5f);
         return refusesEach([&](int32 iA) { cascade.stage(iA); });
       }},
  });
}

// Stage activities and thresholds near the float range's end: a margin or
// the running sum overflowed to inf (or, with margins of both signs, NaN),
// though half the mean margin is finite.
TEST_F(CascadeTest, MarginsNearTheFloatEnd) {
  // A centipede whose one vote of +1 on up stops early with about +-3e38.
  auto answering = [](bool highA) {
    erf_DbfCentipede f;
    f.patchSize(4, 2);
    f.add(unitSet().rctArr(), 1.0f, highA ? -3e38f : 3.4e38f, highA ? -3.4e38f : 3e38f);
    return f;
  };
  struct Case {
    const char* name;
    std::vector<std::pair<bool, float>> stages;  // high or low answer, threshold
    float expected;
  } cases[] = {
      {"one margin of 6e38", {{true, -3e38f}}, 3e38f},
      {"two margins of 6e38", {{true, -3e38f}, {true, -3e38f}}, 3e38f},
      {"a margin of -6e38 rejects", {{false, 3e38f}}, -3e38f},
      // The sum -2 + 6e38 - 6e38 rounds the -2 away, in double as in float.
      {"6e38, then -6e38 rejects", {{true, -3e38f}, {false, 3e38f}}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    erf_CascadeFeature cascade;
    erf_LocalCascadeFeature local;
    for (const auto& [high, thr] : c.stages) {
      cascade.add(answering(high), thr, 0.0f);
      local.add(answering(high), thr);
    }
    EXPECT_FLOAT_EQ(c.expected, cascade.activity(up, 0, 0, 1.0f));
    EXPECT_FLOAT_EQ(c.expected, cascade.activity(up, 0, 0, 1.0f, 0));
    EXPECT_FLOAT_EQ(c.expected, local.activity(up, 0, 0, 1.0f));
  }
}

TEST_F(CascadeTest, MosaicPainting) {
  struct Case {
    int32 stages, width, columns, rows, gap;
  } cases[] = {{1, 7, 2, 1, 1}, {4, 7, 3, 2, 1}, {9, 24, 4, 3, 3}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.stages);
    erf_DbfSet stage;
    stage.patchSize(k.width, 2);
    erf_CascadeFeature c;
    c.patchWidthE = k.width;
    c.patchHeightE = 2;
    for (int32 i = 0; i < k.stages; ++i) c.add(stage, 0.0f, 0.0f);
    eim_FloatImage mosaic;
    c.paint(mosaic);
    EXPECT_EQ(k.columns * (k.width + k.gap), mosaic.width());
    EXPECT_EQ(k.rows * (2 + k.gap), mosaic.height());
  }
}

// Stored patch sides near the int32 end: the cells and the mosaic's sides
// overflowed int32. A mosaic past the image bound is refused with the
// image's size error; one without rows is empty, its cells placed nowhere.
TEST_F(CascadeTest, MosaicOfPatchesAtTheIntEnd) {
  struct Case {
    const char* name;
    int32 width, height, stages;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"a patch INT32_MAX wide", INT32_MAX, 1, 1, true},
      {"a patch INT32_MAX high", 1, INT32_MAX, 1, true},
      {"three columns of 2^30 without rows", 1 << 30, -(1 << 27), 4, false},  // the gap 2^27
  };
  std::vector<fa_test::ChildRow> rows;
  for (const Case& k : cases) {
    rows.push_back({k.name, [k] {
                      erf_CascadeFeature c;
                      c.patchWidthE = k.width;
                      c.patchHeightE = k.height;
                      for (int32 i = 0; i < k.stages; ++i) c.add(unitSet(), 0.0f, 0.0f);
                      eim_FloatImage mosaic;
                      const std::string error = errorOf([&] { c.paint(mosaic); });
                      return k.refused ? error.find("do not fit") != std::string::npos
                                       : error == "(no error)" && mosaic.height() == 0;
                    }});
  }
  fa_test::expectEachHoldsInChild(rows);
}

TEST_F(CascadeTest, ConversionsBothWays) {
  erf_CascadeFeature c;
  c.patchWidthE = 4;
  c.patchHeightE = 2;
  c.refClusterE.add(ets_Float2DVec(1, 1));
  c.preferredScanParamE.scaleStepFactorE = 1.5f;
  for (float t : {0.1f, 0.2f, 0.3f}) c.add(unitSet(), t, 7.0f);
  erf_TreeFeature tree(c);
  EXPECT_TRUE(tree.isCascade());
  EXPECT_EQ(3, tree.root().numberOfNodes());
  const erf_NodeFeature* n = &tree.root();
  for (int32 i = 0; i < 3; ++i, n = n->upper()) {
    EXPECT_EQ(i, n->idE);
    EXPECT_EQ(0, n->pathE);
    EXPECT_EQ(c.thrArr()[i], n->thresholdE);
    EXPECT_EQ(nullptr, n->lower());
  }
  EXPECT_EQ(4, tree.patchWidth());
  EXPECT_EQ(1.5f, tree.preferredScanParam().scaleStepFactorE);
  erf_CascadeFeature back(tree);
  ASSERT_EQ(3, back.size());
  EXPECT_EQ(0.2f, back.thrArr()[1]);
  EXPECT_EQ(0.0f, back.slpArr()[2]);
  EXPECT_EQ(1, back.refCluster().size());
  // Empty ones carry the patch and reference data only.
  erf_CascadeFeature empty;
  empty.patchWidthE = 9;
  erf_TreeFeature emptyTree(empty);
  EXPECT_EQ(nullptr, emptyTree.root().feature());
  EXPECT_EQ(1.0f, emptyTree.activity(up, 0, 0, 1.0f));
  EXPECT_EQ(9, emptyTree.patchWidth());
  EXPECT_EQ(0, erf_CascadeFeature(emptyTree).size());
  // The local forms: ids, thresholds, paths 0, the patch size; earlier nodes discarded.
  erf_LocalCascadeFeature local;
  local.patchWidthE = 24;
  local.patchHeightE = 24;
  for (float t : {0.1f, 0.2f, 0.3f}) local.add(unitSet(), t);
  erf_LocalTreeFeature localTree(local);
  localTree = local;
  EXPECT_EQ(3, localTree.root().numberOfNodes());
  EXPECT_EQ(0.3f, localTree.root().node(2)->thresholdE);
  EXPECT_EQ(24, localTree.patchWidth());
  EXPECT_EQ("ert_Error ebs_Object& erf_LocalTreeFeature::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'erf_NodeFeature&' into 'erf_LocalTreeFeature&'",
            errorOf([&] { localTree = static_cast<const ebs_Object&>(localTree.root()); }));
  EXPECT_EQ("ert_Error ebs_Object& erf_LocalCascadeFeature::operator=( const ebs_Object& objectA ) : cannot convert "
            "class 'erf_CascadeFeature&' into 'erf_LocalCascadeFeature&'",
            errorOf([&] { local = static_cast<const ebs_Object&>(c); }));
  // Too long for the tree's depth bound: refused, the tree unchanged.
  erf_CascadeFeature longCascade;
  for (int32 i = 0; i <= erf_kMaxTreeDepth; ++i) longCascade.add(unitSet(), 0.0f, 0.0f);
  EXPECT_NE(std::string::npos, errorOf([&] { tree = static_cast<const ebs_Object&>(longCascade); }).find("deeper than"));
  EXPECT_EQ(3, tree.root().numberOfNodes());
}

// Converting freed the tree: the root lost its feature and children but kept
// its id, threshold and statistics, which an empty cascade leaves in place
// (only the path becomes 0).
TEST_F(CascadeTest, EmptyCascadeKeepsTheFreedRootsOwnFields) {
  erf_NodeFeature marked;
  marked.feature(unitSet());
  marked.idE = 5;
  marked.thresholdE = 0.25f;
  marked.pathE = 1;
  marked.fprE = 0.125f;
  const auto expectFreedRoot = [&](auto&& treeA, const auto& emptyCascadeA) {
    treeA.add(marked);
    treeA = static_cast<const ebs_Object&>(emptyCascadeA);
    EXPECT_EQ(nullptr, treeA.root().feature());
    EXPECT_EQ(5, treeA.root().idE);
    EXPECT_EQ(0.25f, treeA.root().thresholdE);
    EXPECT_EQ(0, treeA.root().pathE);
    EXPECT_EQ(0.125f, treeA.root().fprE);
  };
  expectFreedRoot(erf_TreeFeature(), erf_CascadeFeature());
  expectFreedRoot(erf_LocalTreeFeature(), erf_LocalCascadeFeature());
}

TEST_F(CascadeTest, TreeBehaviour) {
  erf_TreeFeature tree;
  EXPECT_EQ(1.0f, tree.activity(up, 0, 0, 1.0f, 1));
  EXPECT_EQ(1.0f, tree.activity(up, 1.0f));
  eim_FloatImage picture;
  EXPECT_NE(std::string::npos,
            errorOf([&] { tree.paint(picture); }).find("erf_ScanFeature::paint( eim_FloatImage& imageA ) const:\n"
                                                      "Function is not available in erf_TreeFeature"));
  erf_NodeFeature node;
  node.feature(unitSet());
  node.pathE = 0;
  node.idE = 4;
  tree.add(node);  // the empty root becomes the node, whatever its path
  EXPECT_EQ(4, tree.root().idE);
  node.idE = 5;
  EXPECT_NE(std::string::npos, errorOf([&] { tree.add(node); }).find("path of bud not set"));
  node.idE = 4;
  EXPECT_NE(std::string::npos, errorOf([&] { tree.add(node); }).find("ID 4 already exists"));
  tree.patchWidthE = 5;
  tree.free();
  EXPECT_EQ(0, tree.patchWidth());
  EXPECT_EQ(1.0f, tree.activity(up, 0, 0, 1.0f));
  erf_CascadeFeature c;
  c.patchWidthE = 5;
  c.free();
  EXPECT_EQ(5, c.patchWidth());
  // The local cascade: free keeps everything, the missing forms refuse.
  erf_LocalCascadeFeature local;
  local.add(unitSet(), 0.8f);
  local.free();
  EXPECT_EQ(1, local.size());
  EXPECT_FLOAT_EQ(0.1f, local.activity(up, 0, 0, 1.0f));
  EXPECT_NE(std::string::npos,
            errorOf([&] { local.refCluster(); }).find("Function is not available in erf_LocalCascadeFeature"));
  EXPECT_NE(std::string::npos, errorOf([&] { erf_LocalCascadeFeature().activity(up, 0, 0, 1.0f, 0); })
                                   .find("Function is not available in erf_LocalCascadeFeature"));
}

// Reads objectA from bytesA in io type typeA.
template <class Object>
std::string readError(Object& objectA, const std::string& bytesA, esm_IOType typeA) {
  esm_InMemStream in(bytesA.data(), static_cast<int64>(bytesA.size()), typeA);
  return errorOf([&] { objectA.read(in); });
}

// The tree depth bound is one number for add, the conversions and the
// readers: a chain at the bound is built both ways, written and read back in
// both forms, alone and held by a cascade; one node more is refused by each.
TEST_F(CascadeTest, ChainsAtTheDepthBoundReadBack) {
  const std::string deeper = "deeper than " + std::to_string(erf_kMaxTreeDepth) + " nodes";
  erf_CascadeFeature cascade;
  erf_LocalCascadeFeature localCascade;
  erf_TreeFeature grown;
  for (int32 i = 0; i < erf_kMaxTreeDepth; ++i) {
    cascade.add(unitSet(), 0.0f, 0.0f);
    localCascade.add(unitSet(), 0.0f);
    erf_NodeFeature node;
    node.feature(unitSet());
    node.idE = i;
    node.pathE = 1;
    grown.add(node);
  }
  erf_NodeFeature extra;
  extra.feature(unitSet());
  extra.idE = erf_kMaxTreeDepth;
  EXPECT_NE(std::string::npos, errorOf([&] { grown.add(extra); }).find(deeper));
  erf_CascadeFeature longer = cascade;
  longer.add(unitSet(), 0.0f, 0.0f);
  erf_TreeFeature refused;
  EXPECT_NE(std::string::npos, errorOf([&] { refused = static_cast<const ebs_Object&>(longer); }).find(deeper));

  const erf_TreeFeature tree(static_cast<const ebs_Object&>(cascade));
  const erf_LocalTreeFeature localTree(static_cast<const ebs_Object&>(localCascade));
  erf_CascadeFeature holder;
  holder.add(tree, 0.0f, 0.0f);
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    SCOPED_TRACE(static_cast<int>(type));
    erf_TreeFeature treeBack, grownBack;
    EXPECT_EQ("(no error)", readError(treeBack, formOf(tree, type), type));
    EXPECT_EQ(erf_kMaxTreeDepth, treeBack.root().depth());
    EXPECT_EQ("(no error)", readError(grownBack, formOf(grown, type), type));
    EXPECT_EQ(erf_kMaxTreeDepth, grownBack.root().depth());
    erf_LocalTreeFeature localBack;
    EXPECT_EQ("(no error)", readError(localBack, formOf(localTree, type), type));
    EXPECT_EQ(erf_kMaxTreeDepth, localBack.root().depth());
    erf_CascadeFeature holderBack;
    EXPECT_EQ("(no error)", readError(holderBack, formOf(holder, type), type));
    ASSERT_EQ(1, holderBack.size());
    EXPECT_EQ(erf_kMaxTreeDepth, dynamic_cast<const erf_TreeFeature&>(holderBack.stage(0)).root().depth());
  }

  // A stored chain one node past the bound: its deepest node's empty upper
  // reference (the first in the text) made to hold one node more.
  std::string text = formOf(tree);
  const std::string empty = "upper node ref = ebs_ObjectRef to NULL ";
  const size_t at = text.find(empty);
  ASSERT_NE(std::string::npos, at);
  text.replace(at, empty.size(), "upper node ref = ebs_ObjectRef to " + formOf(extra));
  erf_TreeFeature treeBack;
  EXPECT_NE(std::string::npos, readError(treeBack, text, esm_IO_ASCII).find("the tree is " + deeper));
}

TEST_F(CascadeTest, StoredForms) {
  erf_LocalCascadeFeature local;
  EXPECT_EQ(0u, formOf(local).find("erf_LocalCascadeFeature erf_LocalCascadeFeature version = 1.00\nfeature arr =  ebs_"));
  EXPECT_NE(std::string::npos, formOf(local).find("\nthr arr =      ebs_FloatArr size = 0 (  )\npatch width =  0\n"
                                                  "patch height = 0\n"));
  erf_LocalTreeFeature localTree;
  localTree.patchWidthE = 24;
  localTree.patchHeightE = 24;
  EXPECT_NE(std::string::npos, formOf(localTree).find("\npatch width =  24\npatch height = 24\nroot = erf_NodeFeature"));
  // Version 1.00: stages, thresholds and slp values only; the rest stays.
  erf_CascadeFeature c;
  c.patchWidthE = 11;
  const std::string stages = formOf(ebs_ObjectArr());
  c.readFromString(("erf_CascadeFeature erf_CascadeFeature version = 1.00\nfeature arr = " + stages +
                    "\nthr arr = ebs_FloatArr size = 0 (  )\nslp arr = ebs_FloatArr size = 0 (  )\n").c_str());
  EXPECT_EQ(11, c.patchWidth());
  // Version 1.01: two reference points and ids.
  c.readFromString(("erf_CascadeFeature erf_CascadeFeature version = 1.01\nfeature arr = " + stages +
                    "\nthr arr = ebs_FloatArr size = 0 (  )\nref node pos 0 = ( 1, 2 )\nref node pos 1 = ( 3, 4 )\n"
                    "ref node id 0 = 7\nref node id 1 = 8\npatch width = 12\npatch height = 13\n"
                    "slp arr = ebs_FloatArr size = 0 (  )\n").c_str());
  ASSERT_EQ(2, c.refCluster().size());
  EXPECT_EQ(3.0f, c.refCluster()[1].x);
  EXPECT_EQ(8, c.refIdArr()[1]);
  EXPECT_EQ(12, c.patchWidth());
  // Stored stages must be features, with one threshold and slp value each.
  erf_CascadeFeature good;
  good.add(unitSet(), 0.5f, 0.25f);
  const std::string text = formOf(good);
  struct Case {
    const char* name;
    std::string from, to;
    const char* message;
  } cases[] = {
      {"short thresholds", "thr arr =     ebs_FloatArr size = 1 ( 0.5 )", "thr arr = ebs_FloatArr size = 0 (  )",
       "1 stages but 0 thresholds"},
      {"long slp", "slp arr = ebs_FloatArr size = 1 ( 0.25 )", "slp arr = ebs_FloatArr size = 2 ( 0.25, 1 )",
       "1 stages but 2 slp values"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::string bad = text;
    const size_t at = bad.find(k.from);
    ASSERT_NE(std::string::npos, at);
    bad.replace(at, k.from.size(), k.to);
    erf_CascadeFeature target;
    EXPECT_NE(std::string::npos, errorOf([&] { target.readFromString(bad.c_str()); }).find(k.message));
    EXPECT_EQ(0, target.size());
  }
  ebs_ObjectArr foreign;
  foreign.pushBack(erf_ScanParam());
  EXPECT_NE(std::string::npos,
            errorOf([&] {
              erf_LocalCascadeFeature().readFromString(
                  ("erf_LocalCascadeFeature erf_LocalCascadeFeature version = 1.00\nfeature arr = " + formOf(foreign) +
                   "\nthr arr = ebs_FloatArr size = 1 ( 0 )\npatch width = 0\npatch height = 0\n").c_str());
            }).find("stage 0 holds erf_ScanParam, not an erf_Feature"));
}

}  // namespace
