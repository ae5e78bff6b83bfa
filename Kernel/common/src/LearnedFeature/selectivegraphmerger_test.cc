#include "Kernel/common/src/LearnedFeature/selectivegraphmerger.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/DetectionFramework/stdgraphmerger.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_test_util.h"

namespace {

using vlf_test::err;

class SelectiveGraphMergerTest : public vlf_test::LearnedFeatureTest {};

typedef std::vector<std::tuple<int32, float, float>> Nodes;  // id, x, y (z = x + y)

egp_SpatialGraph graphOf(const Nodes& nodesA, float diagonalA) {
  egp_SpatialGraph g;
  for (const auto& [id, x, y] : nodesA) {
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(g.appendNode());
    node.id = id;
    node.position = ets_Float3DVec(x, y, x + y);
  }
  g.principalMat = ets_Float3DMat(diagonalA, 0, 0, 0, diagonalA, 0, 0, 0, diagonalA);
  return g;
}

Nodes nodesOf(const egp_SpatialGraph& graphA) {
  Nodes nodes;
  for (int32 i = 0; i < graphA.numberOfNodes(); ++i) {
    const egp_SpatialNode& node = graphA.node(i);
    EXPECT_EQ(node.position.x + node.position.y, node.position.z);
    nodes.emplace_back(node.id, node.position.x, node.position.y);
  }
  return nodes;
}

ebs_IntArr ids(std::initializer_list<int32> valuesA) {
  ebs_IntArr arr;
  for (int32 v : valuesA) arr.append(v);
  return arr;
}

TEST_F(SelectiveGraphMergerTest, TakesListedNodesFromEachGraph) {
  const egp_SpatialGraph g1 = graphOf({{1, 0, 0}, {2, 10, 0}, {3, 20, 0}, {5, 0, 4}}, 1.0f);
  const egp_SpatialGraph g2 = graphOf({{4, 7, 7}, {2, 12, 4}, {3, 30, 30}, {1, 2, 2}, {6, 9, 9}}, 3.0f);
  struct Case {
    const char* name;
    ebs_IntArr ids1, ids2;
    float matBalance, nodeBalance;
    Nodes expected;
    float diagonal;
  };
  const Case cases[] = {
      {"nothing listed", ids({}), ids({}), 0.5f, 0.5f, {}, 2.0f},
      // 2 from both (midpoint), 1 from the first only, then the second's
      // own 4 in its order; 3 is listed for graph 1 only, 6 nowhere, and 5
      // only for graph 2, which lacks it.
      {"midpoints and order", ids({2, 1}), ids({5, 2, 4}), 0.0f, 0.5f, {{1, 0, 0}, {2, 11, 2}, {4, 7, 7}}, 1.0f},
      {"second graph's matrix", ids({3}), ids({3}), 1.0f, 0.25f, {{3, 22.5f, 7.5f}}, 3.0f},
      {"extrapolated", ids({2}), ids({2}), 2.0f, 2.0f, {{2, 14, 8}}, 5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vlf_SelectiveGraphMerger m;
    m.idArr1E = c.ids1;
    m.idArr2E = c.ids2;
    m.matBalanceE = c.matBalance;
    m.nodeBalanceE = c.nodeBalance;
    const egp_SpatialGraph merged = m.merge(g1, g2);
    EXPECT_EQ(c.expected, nodesOf(merged));
    EXPECT_EQ(c.diagonal, merged.principalMat.xx);
    EXPECT_EQ(0.0f, merged.principalMat.xy);
    EXPECT_EQ(c.diagonal, merged.principalMat.zz);
  }
}

// Balances far from 0 ... 1: products past the float range give the
// weighted sum where it fits; a balance that is not finite or a sum beyond
// the float range is refused (each would give positions that are no number).
TEST_F(SelectiveGraphMergerTest, FarBalances) {
  const std::string sig =
      "void vlf_SelectiveGraphMerger::merge( const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A, "
      "egp_SpatialGraph& resultA ) const:\n";
  struct Case {
    const char* name;
    float matBalance, nodeBalance;
    Nodes second;  // graph 1 holds node 1 at (10, 10)
    Nodes expected;
    std::string error;
    float diagonal2 = 2.0f;  // of graph 2's principal matrix
  };
  const Case cases[] = {
      {"inf - inf of equal positions", 0.0f, 1e38f, {{1, 10, 10}}, {{1, 10, 10}}, ""},
      {"sum beyond the float range", 0.0f, 1e38f, {{1, 20, 10}}, {}, "balance 1e+38 of 10 and 20 is beyond the float range"},
      {"node balance no number", 0.0f, NAN, {{1, 10, 10}}, {}, "balances 0 and nan are not finite"},
      {"infinite matrix balance", INFINITY, 0.5f, {{1, 10, 10}}, {}, "balances inf and 0.5 are not finite"},
      // Refused at the principal matrix, before any node.
      {"matrix sum beyond the float range", 1e38f, 0.5f, {{1, 10, 10}}, {},
       "balance 1e+38 of 2 and 10 is beyond the float range", 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vlf_SelectiveGraphMerger m;
    m.idArr1E = ids({1});
    m.idArr2E = ids({1});
    m.matBalanceE = c.matBalance;
    m.nodeBalanceE = c.nodeBalance;
    const egp_SpatialGraph g1 = graphOf({{1, 10, 10}}, 2.0f);
    const egp_SpatialGraph g2 = graphOf(c.second, c.diagonal2);
    egp_SpatialGraph merged = graphOf({{7, 1, 2}, {8, 3, 4}}, 5.0f);
    const std::string error = vlf_test::errorOf([&] { m.merge(g1, g2, merged); });
    if (!c.error.empty()) {
      EXPECT_EQ(err(sig + c.error), error);
      // Refused, the result is as it was.
      EXPECT_EQ(Nodes({{7, 1, 2}, {8, 3, 4}}), nodesOf(merged));
      EXPECT_EQ(5.0f, merged.principalMat.xx);
      continue;
    }
    EXPECT_EQ("(no error)", error);
    EXPECT_EQ(c.expected, nodesOf(merged));
    EXPECT_EQ(2.0f, merged.principalMat.xx);
  }
}

TEST_F(SelectiveGraphMergerTest, ResultMayBeAnInput) {
  vlf_SelectiveGraphMerger m;
  m.idArr1E = ids({1});
  m.idArr2E = ids({1, 2});
  egp_SpatialGraph g1 = graphOf({{1, 0, 0}}, 1.0f);
  const egp_SpatialGraph g2 = graphOf({{1, 4, 8}, {2, 6, 6}}, 1.0f);
  m.merge(g1, g2, g1);
  EXPECT_EQ(Nodes({{1, 2, 4}, {2, 6, 6}}), nodesOf(g1));
}

TEST_F(SelectiveGraphMergerTest, StreamsAndClassCheck) {
  vlf_SelectiveGraphMerger m;
  m.idArr1E = ids({3, 1});
  m.nodeBalanceE = 0.75f;
  const std::string text = vlf_test::formOf(m);
  EXPECT_NE(std::string::npos, text.find("vlf_SelectiveGraphMerger 1.00")) << text;
  EXPECT_NE(std::string::npos, text.find("\nnode balance = 0.75\n")) << text;

  // Keys are optional: a header alone keeps every field.
  const std::string header = text.substr(0, text.find("id arr 1"));
  esm_InMemStream in(header.data(), static_cast<int64>(header.size()), esm_IO_ASCII);
  vlf_SelectiveGraphMerger kept(m);
  kept.read(in);
  EXPECT_EQ(0.75f, kept.nodeBalanceE);
  EXPECT_EQ(2, kept.idArr1E.size());

  const vde_StdGraphMerger other;
  EXPECT_TRUE(m == other);
  EXPECT_EQ(err("ebs_Object& vlf_SelectiveGraphMerger::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'vde_StdGraphMerger&' into 'vlf_SelectiveGraphMerger&'"),
            vlf_test::errorOf([&] { m = static_cast<const egp_GraphMerger&>(other); }));
}

}  // namespace

