// The standard graph merger: blended and unmatched landmarks under both
// switches, balances, group bits, zero-group nodes, an output that is one
// of the inputs, and the optional keys of the text form.
#include "Kernel/common/src/DetectionFramework/stdgraphmerger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"

namespace {

using fa_test::errorOf;

class StdGraphMerger : public testing::Test {
 protected:
  // Runs once before the suite's first test, so the library is initialised before a graph or
  // merger is built.
  static void SetUpTestSuite() { vde_init(); }
};

struct Node {
  int32 id;
  float x;
};

// Builds a graph without edges whose nodes sit at (x, 2x, 0) and carry a group bit, which a
// graph-2 node needs to be blended. The principal matrix has matA on its diagonal, so xx alone
// shows how two matrices were mixed.
egp_SpatialGraph graphOf(std::initializer_list<Node> nodesA, float matA = 1.0f) {
  egp_SpatialGraph g;
  for (const Node& n : nodesA) {
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(g.appendNode());
    node.id = n.id;
    node.position = ets_Float3DVec(n.x, 2 * n.x, 0);
    node.groupBF = ebs_BitField(0x1u);
  }
  g.principalMat = ets_Float3DMat(matA, 0, 0, 0, matA, 0, 0, 0, matA);
  return g;
}

// Reduces a merged graph to (id, x) pairs in node order, so one comparison covers ids, positions
// and order. It also requires the group word 0x80000000 on each node, blended or taken over.
std::vector<std::pair<int32, float>> nodes(const egp_SpatialGraph& gA) {
  std::vector<std::pair<int32, float>> v;
  for (int32 i = 0; i < gA.numberOfNodes(); ++i) {
    EXPECT_EQ(0x80000000u, gA.node(i).groupBF.word);
    v.push_back({gA.node(i).id, gA.node(i).position.x});
  }
  return v;
}

TEST_F(StdGraphMerger, SwitchesAndBalances) {
  egp_SpatialGraph g1 = graphOf({{1, 0}, {2, 10}, {3, 20}}, 1.0f);
  // Ids 3 and 1 stand in another order than in g1, so matching has to go by id, not by place.
  egp_SpatialGraph g2 = graphOf({{4, 5}, {3, 40}, {1, 8}}, 3.0f);
  // A blend is a + balance * (b - a): in the first case id 1 moves from 0 to 0.5 * 8 = 4 and id 3
  // from 20 to 30, while 2 is kept and 4 dropped. Nodes of graph 1 come first in their own order,
  // then the unmatched ones of graph 2.
  struct Case {
    bool use1, use2;
    float mat, node;
    std::vector<std::pair<int32, float>> want;
    float matXX;
  } cases[] = {
      {true, false, 0.0f, 0.5f, {{1, 4}, {2, 10}, {3, 30}}, 1.0f},
      {false, false, 1.0f, 0.0f, {{1, 0}, {3, 20}}, 3.0f},
      {false, true, 0.5f, 1.0f, {{1, 8}, {3, 40}, {4, 5}}, 2.0f},
      {true, true, 0.0f, 0.25f, {{1, 2}, {2, 10}, {3, 25}, {4, 5}}, 1.0f},
  };
  for (const Case& c : cases) {
    vde_StdGraphMerger m;
    m.useUnmatched1 = c.use1;
    m.useUnmatched2 = c.use2;
    m.matBalance = c.mat;
    m.nodeBalance = c.node;
    egp_SpatialGraph out = m.merge(g1, g2);
    EXPECT_EQ(c.want, nodes(out));
    EXPECT_EQ(c.matXX, out.principalMat.xx);
    EXPECT_EQ(0, out.numberOfEdges());
  }
  // No common id, both switches: all of graph 1 then all of graph 2.
  vde_StdGraphMerger both;
  both.useUnmatched2 = true;
  EXPECT_EQ((std::vector<std::pair<int32, float>>{{1, 0}, {2, 10}, {7, 1}}),
            nodes(both.merge(graphOf({{1, 0}, {2, 10}}), graphOf({{7, 1}}))));
  // An empty graph 2 without unmatched nodes of graph 1: nothing left.
  vde_StdGraphMerger none;
  none.useUnmatched1 = false;
  none.matBalance = 0.5f;
  egp_SpatialGraph empty = none.merge(g1, egp_SpatialGraph());
  EXPECT_EQ(0, empty.numberOfNodes());
  EXPECT_EQ(1.0f, empty.principalMat.xx);
  // Balances that extrapolate from positions and matrices near the float
  // range's end give the blend, which lies within the range.
  vde_StdGraphMerger far;
  far.matBalance = 3;
  far.nodeBalance = 3;
  // From 1.5e38 and 1.6e38 a balance of 3 gives 1.5e38 + 3 * 0.1e38 = 1.8e38. Weighting each side
  // first would need 3 * 1.6e38 = 4.8e38, beyond the float maximum of about 3.4e38.
  egp_SpatialGraph farOut = far.merge(graphOf({{1, 1.5e38f}}, 1.5e38f), graphOf({{1, 1.6e38f}}, 1.6e38f));
  ASSERT_EQ(1, farOut.numberOfNodes());
  EXPECT_FLOAT_EQ(1.8e38f, farOut.node(0).position.x);
  EXPECT_FLOAT_EQ(1.8e38f, farOut.principalMat.xx);
  // A graph-2 node without group bits is never blended.
  egp_SpatialGraph hidden = graphOf({{1, 8}});
  // With its bit, id 1 would land at 4 under the default balance of 0.5. Unmatched graph-2 nodes
  // are off by default, so the hidden node is not appended either.
  hidden.node(0).groupBF = ebs_BitField(0u);
  EXPECT_EQ((std::vector<std::pair<int32, float>>{{1, 0}, {2, 10}, {3, 20}}), nodes(vde_StdGraphMerger().merge(g1, hidden)));
}

TEST_F(StdGraphMerger, OutputMayBeAnInput) {
  vde_StdGraphMerger m;
  m.useUnmatched2 = true;
  egp_SpatialGraph g2 = graphOf({{4, 5}, {3, 40}});
  egp_SpatialGraph g1 = graphOf({{1, 0}, {3, 20}});
  // The output is graph 1 itself: clearing or filling it before both inputs are used up would lose
  // nodes.
  m.merge(g1, g2, g1);
  EXPECT_EQ((std::vector<std::pair<int32, float>>{{1, 0}, {3, 30}, {4, 5}}), nodes(g1));
  egp_SpatialGraph a = graphOf({{1, 0}, {3, 20}});
  // Now the output is graph 2, which the first merge must have left unchanged for this result to
  // hold.
  m.merge(a, g2, g2);
  EXPECT_EQ((std::vector<std::pair<int32, float>>{{1, 0}, {3, 30}, {4, 5}}), nodes(g2));
}

TEST_F(StdGraphMerger, FormsAndClassChecks) {
  vde_StdGraphMerger m;
  esm_OutMemStream out(esm_IO_ASCII);
  m.write(out);
  EXPECT_EQ("vde_StdGraphMerger 1.00\nuse unmatched 1 = true\nuse unmatched 2 = false\nmat balance =     0\n"
            "node balance =    0.5\n",
            fa_test::bytesOf(out));
  // A value that is not the default shows that a key absent from the text keeps the current
  // setting instead of resetting it to 0.
  m.matBalance = 0.75f;
  std::string text = "vde_StdGraphMerger 1.00\nnode balance = 0.25\n";
  esm_InMemStream in(reinterpret_cast<const uint8*>(text.data()), static_cast<int64>(text.size()), esm_IO_ASCII);
  m.read(in);
  EXPECT_EQ(0.25f, m.nodeBalance);
  EXPECT_EQ(0.75f, m.matBalance);
  EXPECT_TRUE(m.useUnmatched1);

  // The casts select the ebs_Object overload, where the class can only be checked at run time.
  EXPECT_EQ("ert_Error ebs_Object& vde_StdGraphMerger::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'egp_SpatialGraph&' into 'vde_StdGraphMerger&'",
            errorOf([&] { static_cast<ebs_Object&>(m) = static_cast<const ebs_Object&>(egp_SpatialGraph()); }));
  EXPECT_EQ(0.25f, m.nodeBalance);

  // A form refused or cut after its first settings leaves the merger as it was.
  vde_StdGraphMerger written;
  // These settings differ from those of m, so a form applied in part would show in the checks
  // below.
  written.useUnmatched1 = false;
  written.matBalance = 0.5f;
  ert_TmplArr<uint8> binary;
  written.writeToByteArr(binary, esm_IO_BINARY);
  const struct {
    std::string form;
    esm_IOType type;
  } kCut[] = {
      {"vde_StdGraphMerger 1.00\nuse unmatched 1 = false\nmat balance = x\n", esm_IO_ASCII},
      {std::string(reinterpret_cast<const char*>(binary.data), static_cast<size_t>(binary.size() - 2)),
       esm_IO_BINARY},
  };
  for (const auto& row : kCut) {
    SCOPED_TRACE(row.type);
    esm_InMemStream cut(reinterpret_cast<const uint8*>(row.form.data()), static_cast<int64>(row.form.size()),
                        row.type);
    EXPECT_NE("(no error)", errorOf([&] { m.read(cut); }));
    EXPECT_TRUE(m.useUnmatched1);
    EXPECT_EQ(0.75f, m.matBalance);
    EXPECT_EQ(0.25f, m.nodeBalance);
  }
}

}  // namespace
