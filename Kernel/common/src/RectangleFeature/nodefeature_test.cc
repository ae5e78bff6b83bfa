// The tree node: the scoring walk and growth mode on features of known
// activity, growing by add with its refusals, the tree walks, the sideways
// listing, and the stored form with the classes and features it must hold.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/RectangleFeature/nodefeature.h"
#include "Kernel/common/src/RectangleFeature/rectfeaturelib.h"
#include "Kernel/common/src/RectangleFeature/scanfeature.h"
#include "Kernel/common/src/RectangleFeature/testing/unit_features.h"

namespace {

using erf_test::unitImage;
using erf_test::unitSet;
using fa_test::errorOf;

class NodeFeatureTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { erf_init(); }
  // Activity 1 on `up`, -1 on `down`.
  const eim_IntImage up = unitImage(9, 1);
  const eim_IntImage down = unitImage(1, 9);
};

erf_NodeFeature node(int32 idA, float thresholdA, int32 pathA = 1, bool reversedA = false) {
  erf_NodeFeature n;
  n.idE = idA;
  n.pathE = pathA;
  n.thresholdE = thresholdA;
  n.feature(unitSet(reversedA));
  return n;
}

// A chain along upper children with the given thresholds, paths cleared.
erf_NodeFeature chain(std::initializer_list<float> thresholdsA) {
  erf_NodeFeature root;
  int32 id = 0;
  for (float t : thresholdsA) {
    if (root.feature() == nullptr) {
      root = node(id++, t);
    } else {
      root.add(node(id++, t));
    }
  }
  root.resetPath();
  return root;
}

TEST_F(NodeFeatureTest, ScoringWalk) {
  // Without a feature: 1 in every form, whatever the children.
  erf_NodeFeature empty;
  EXPECT_EQ(1.0f, empty.activity(up, 0, 0, 1.0f));
  EXPECT_EQ(1.0f, empty.activity(up, 0, 0, 1.0f, 2));
  EXPECT_EQ(1.0f, empty.activity(up, 1.0f));
  // One complete node: the margin, no lower than -1; equal takes the upper side.
  EXPECT_FLOAT_EQ(0.25f, chain({0.75f}).activity(up, 0, 0, 1.0f));
  EXPECT_EQ(0.0f, chain({1.0f}).activity(up, 0, 0, 1.0f));
  EXPECT_FLOAT_EQ(-0.5f, chain({-0.5f}).activity(down, 0, 0, 1.0f));
  EXPECT_EQ(-1.0f, chain({3.0f}).activity(down, 0, 0, 1.0f));
  // Chains of three: margins 0.3, 0.6, 0.9 give 0.6; the second failing by
  // 0.2 gives -0.2, by 5 gives -1.
  EXPECT_FLOAT_EQ(0.6f, chain({0.7f, 0.4f, 0.1f}).activity(up, 0, 0, 1.0f));
  EXPECT_FLOAT_EQ(-0.2f, chain({0.7f, 1.2f, 0.1f}).activity(up, 0, 0, 1.0f));
  EXPECT_EQ(-1.0f, chain({0.7f, 6.0f, 0.1f}).activity(up, 0, 0, 1.0f, 0));
  // A root failing into a lower child that passes with 0.4: (0 + 0.4) / 2.
  erf_NodeFeature root = node(0, 2.0f, -1);
  root.add(node(1, 0.6f));
  root.resetPath();
  EXPECT_FLOAT_EQ(0.2f, root.activity(up, 0, 0, 1.0f));
}

// Accepted margins whose float sum passes the floats (activity 1 less a
// threshold of -3e38, twice) have a finite mean, which the walk gave as
// infinite; a mean beyond the floats is the largest float, and an infinite
// threshold keeps its infinite margin.
TEST_F(NodeFeatureTest, MeanOfMarginsPastTheFloats) {
  const struct {
    std::initializer_list<float> thresholds;
    float mean;
  } cases[] = {
      {{-3e38f, -3e38f}, 3e38f},
      {{-FLT_MAX, -FLT_MAX, -FLT_MAX}, FLT_MAX},
      {{0.5f, -INFINITY}, INFINITY},
  };
  for (const auto& c : cases) EXPECT_EQ(c.mean, chain(c.thresholds).activity(up, 0, 0, 1.0f));
}

TEST_F(NodeFeatureTest, GrowthMode) {
  erf_NodeFeature root = node(0, 0.5f, 1);
  root.add(node(1, 0.0f, 0, true));  // grafted on the upper side; its path is its own
  erf_NodeFeature grow = node(0, 0.5f, 1);
  // Path +1 without an upper child: +1 at or above, -1 below (even with a lower child).
  EXPECT_EQ(1.0f, grow.activity(up, 0, 0, 1.0f));
  EXPECT_EQ(-1.0f, grow.activity(down, 0, 0, 1.0f));
  // With a child on the path the child decides by its own rule (path 0: scoring).
  EXPECT_EQ(-1.0f, root.activity(up, 0, 0, 1.0f));  // reversed feature: -1 - 0
  EXPECT_EQ(-1.0f, root.activity(down, 0, 0, 1.0f));
  erf_NodeFeature lowerPath = node(0, 0.5f, -1);
  EXPECT_EQ(-1.0f, lowerPath.activity(up, 0, 0, 1.0f));
  EXPECT_EQ(1.0f, lowerPath.activity(down, 0, 0, 1.0f));
}

TEST_F(NodeFeatureTest, AddWalksAndCopies) {
  erf_NodeFeature root = node(0, 0.1f, 1);
  root.add(node(1, 0.2f, -1));
  root.add(node(2, 0.3f, 1));  // below node 1, on its lower side
  EXPECT_EQ(3, root.numberOfNodes());
  EXPECT_EQ(2, root.maxId());
  ASSERT_NE(nullptr, root.node(2));
  EXPECT_EQ(root.node(2), root.upper()->lower());
  EXPECT_EQ(2, root.bud().idE);
  EXPECT_EQ(nullptr, root.node(7));
  // Refusals, the tree unchanged.
  EXPECT_EQ("ert_Error void erf_NodeFeature::add( const erf_NodeFeature& nodeA ):\nID 1 already exists\n",
            errorOf([&] { root.add(node(1, 0.0f)); }));
  erf_NodeFeature bare;
  bare.idE = 9;
  EXPECT_NE(std::string::npos, errorOf([&] { root.add(bare); }).find("a grafted node holds no feature"));
  // A deep copy: changing the copy leaves the source alone.
  erf_NodeFeature copy(root);
  copy.node(2)->thresholdE = 5.0f;
  EXPECT_EQ(0.3f, root.node(2)->thresholdE);
  root.resetPath();
  EXPECT_EQ(0, root.node(2)->pathE);
  EXPECT_EQ("ert_Error void erf_NodeFeature::add( const erf_NodeFeature& nodeA ):\npath of bud not set\n",
            errorOf([&] { root.add(node(3, 0.0f)); }));
  EXPECT_EQ(3, root.numberOfNodes());
  // Growth stops at the depth bound.
  erf_NodeFeature deep = node(0, 0.0f);
  for (int32 i = 1; i < erf_kMaxTreeDepth; ++i) deep.add(node(i, 0.0f));
  EXPECT_NE(std::string::npos,
            errorOf([&] { deep.add(node(1000, 0.0f)); }).find("deeper than " + std::to_string(erf_kMaxTreeDepth)));
  // free keeps the plain fields.
  root.free();
  EXPECT_EQ(1, root.numberOfNodes());
  EXPECT_EQ(0.1f, root.thresholdE);
  EXPECT_EQ(1.0f, root.activity(up, 0, 0, 1.0f));
}

TEST_F(NodeFeatureTest, PrintTree) {
  erf_NodeFeature root;
  root.pathE = 1;
  esm_OutMemStream out(esm_IO_ASCII);
  root.printTree(out, 0, true);
  EXPECT_EQ("    --> next\n(0:0,+1)\n", fa_test::bytesOf(out));
  esm_OutMemStream plain(esm_IO_ASCII);
  root.printTree(plain, 0, false);
  EXPECT_EQ("(0:0,+1)\n", fa_test::bytesOf(plain));
  erf_NodeFeature seven = node(7, 0.0f, -1);
  erf_DbfSet three = unitSet();
  three.add(unitSet().rctArr());
  three.add(unitSet().rctArr());
  seven.feature(three);
  seven.add(node(8, 0.0f, 0));
  esm_OutMemStream tree(esm_IO_ASCII);
  seven.printTree(tree, 0, true);
  EXPECT_EQ("(7:3,-1)\n    (8:1,+0)\n", fa_test::bytesOf(tree));
}

// An indent whose levels pass INT32_MAX (the upper child's indent overflowed
// before any line) is refused with nothing written. In a child: undone, the
// sanitizers end it.
TEST_F(NodeFeatureTest, PrintTreeRefusesAnIndentPastTheTop) {
  const auto print = [] {
    erf_NodeFeature root = node(0, 0.0f, 1);
    root.add(node(1, 0.0f, 0));
    esm_OutMemStream out(esm_IO_ASCII);
    const std::string error = errorOf([&] { root.printTree(out, INT32_MAX - 3, true); });
    return error.find("indent 2147483644 passes the int32 range below a tree of 2 levels") != std::string::npos &&
           fa_test::bytesOf(out).empty();
  };
  EXPECT_EXIT(std::exit(print() ? 0 : 1), testing::ExitedWithCode(0), "");
}

TEST_F(NodeFeatureTest, StoredForms) {
  erf_NodeFeature root = node(0, 0.25f, 1);
  root.add(node(1, -0.5f, 0, true));
  root.fprE = 0.125f;
  const std::string text = fa_test::formOf(root);
  EXPECT_EQ(0u, text.find("erf_NodeFeature 1.01\nfeature ref =       "));
  EXPECT_NE(std::string::npos, text.find("\nthreshold =         0.25\nupper node ref = "));
  EXPECT_NE(std::string::npos, text.find("\nid =   0\npath = 1\nfpr = 0.125\nfnr = 0\n"));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    erf_NodeFeature back;
    ert_TmplArr<uint8> bytes;
    root.writeToByteArr(bytes, type);
    back.readFromByteArr(bytes, type);
    EXPECT_EQ(2, back.numberOfNodes());
    EXPECT_EQ(-0.5f, back.node(1)->thresholdE);
    EXPECT_EQ(0.125f, back.fprE);
  }
  // Version 1.00 ends after path; fpr and fnr keep their values.
  erf_NodeFeature old;
  old.fnrE = 3.0f;
  old.readFromString("erf_NodeFeature 1.00\nfeature ref = NULL\nthreshold = 2\nupper node ref = NULL\n"
                     "lower node ref = NULL\nid = 4\npath = 0\n");
  EXPECT_EQ(4, old.idE);
  EXPECT_EQ(3.0f, old.fnrE);
  // What the references hold is checked.
  const std::string scanParam = fa_test::formOf(erf_ScanParam());
  const std::string emptyChild = "erf_NodeFeature 1.01\nfeature ref = NULL\nthreshold = 0\nupper node ref = NULL\n"
                                 "lower node ref = NULL\nid = 1\npath = 0\nfpr = 0\nfnr = 0\n";
  struct Case {
    const char* name;
    std::string feature, upper;
    const char* message;
  } cases[] = {
      {"foreign feature", scanParam, "NULL", "the feature ref holds a 'erf_ScanParam', not an erf_Feature"},
      {"foreign child", "NULL", scanParam, "the upper node ref holds a 'erf_ScanParam', not an erf_NodeFeature"},
      {"child without feature", "NULL", emptyChild, "a node below the root holds no feature"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    erf_NodeFeature target;
    EXPECT_NE(std::string::npos,
              errorOf([&] {
                target.readFromString(("erf_NodeFeature 1.01\nfeature ref = " + c.feature + "\nthreshold = 0\n"
                                       "upper node ref = " + c.upper + "\nlower node ref = NULL\nid = 0\npath = 0\n"
                                       "fpr = 0\nfnr = 0\n").c_str());
              }).find(c.message));
  }
  EXPECT_NE(std::string::npos, errorOf([] { erf_NodeFeature().refCluster(); }).find("the node holds no feature"));
}

// A tree grown one past the bound by assigning a two-node tree to the leaf
// of the deepest tree add builds: the reader refuses it, so the writer does.
TEST_F(NodeFeatureTest, TreeGrownPastTheBoundIsNotWritten) {
  erf_NodeFeature root = node(0, 0.0f);
  for (int32 k = 1; k < erf_kMaxTreeDepth; ++k) root.add(node(k, 0.0f));
  erf_NodeFeature* above = &root;
  while (above->upper()->upper() != nullptr) above = above->upper();
  erf_NodeFeature two = node(100, 0.0f);
  two.add(node(101, 0.0f));
  *above->upper() = two;
  ASSERT_EQ(erf_kMaxTreeDepth + 1, root.depth());
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    SCOPED_TRACE(type);
    ert_TmplArr<uint8> bytes;
    EXPECT_NE(std::string::npos,
              errorOf([&] { root.writeToByteArr(bytes, type); }).find("deeper than 60 nodes and would not read back"));
  }
}

}  // namespace
