// The raw graph's bookkeeping: node count changes, insertion and removal that
// keep edges on their nodes, lookups, edges, equality, assignment and the
// checked positions.
#include "Kernel/common/src/Graph/rawgraph.h"

#include <gtest/gtest.h>

#include <vector>

#include "Kernel/common/src/Graph/testing/graph_test_util.h"

namespace {

using egp_test::build;
using egp_test::edgesOf;
using egp_test::errorOf;
using egp_test::idsOf;
using egp_test::intArr;

class RawGraph : public egp_test::GraphTest {};

std::string arrText(const ebs_IntArr& arrA) {
  std::string text;
  for (int32 i = 0; i < arrA.size(); ++i) text += (i ? " " : "") + std::to_string(arrA[i]);
  return text;
}

// Every edge's node pointers point at the nodes at its indices.
void expectBound(const egp_RawGraph& graphA) {
  for (int32 i = 0; i < graphA.numberOfEdges(); ++i) {
    const egp_Edge& e = graphA.edge(i);
    EXPECT_EQ(&graphA.node(e.index1), e.node1Ptr.get()) << "edge " << i;
    EXPECT_EQ(&graphA.node(e.index2), e.node2Ptr.get()) << "edge " << i;
  }
}

TEST_F(RawGraph, NodeCountInsertAndRemove) {
  egp_RawGraph graph;
  EXPECT_EQ(-1, graph.nodeIndex(0));
  EXPECT_EQ(0, graph.nodeIdArr(0xffffffffu).size());
  build(graph, {1, 2, 3}, {{0, 1}, {1, 2}});
  graph.numberOfNodes(3);
  EXPECT_EQ("0 0 0", arrText(graph.nodeIdArr(0x80000000u)));
  EXPECT_EQ(0, graph.numberOfEdges());
  graph.numberOfNodes(-2);
  EXPECT_EQ(0, graph.numberOfNodes());

  build(graph, {10, 11, 12}, {{0, 1}, {1, 2}});
  graph.insertNode(1).id = 99;
  EXPECT_EQ("10 99 11 12", idsOf(graph));
  EXPECT_EQ("0-2 2-3", edgesOf(graph));
  expectBound(graph);
  graph.insertNode(4).id = 7;  // appends, no edge changes
  EXPECT_EQ("0-2 2-3", edgesOf(graph));
  EXPECT_NE(std::string::npos, errorOf([&] { graph.insertNode(6); }).find("out of range"));

  build(graph, {10, 11, 12}, {{0, 1}, {1, 2}, {0, 2}});
  graph.removeNode(1, egp_NODE_INDEX);
  EXPECT_EQ("10 12", idsOf(graph));
  EXPECT_EQ("0-1", edgesOf(graph));
  expectBound(graph);
  graph.removeNode(5, egp_NODE_INDEX);
  EXPECT_EQ(2, graph.numberOfNodes());

  // Emptying the index keeps its entries: a removed node is held by its
  // stale entry until the next rebuild replaces it.
  build(graph, {10, 11, 12}, {});
  egp_NodePtr held;
  held.take(&graph.node(1));
  EXPECT_EQ(3, held->refCount);  // list, index, held
  graph.removeNode(1, egp_NODE_INDEX);
  EXPECT_EQ(2, held->refCount);
  EXPECT_EQ(12, graph.node(1).id);
  EXPECT_EQ(1, held->refCount);

  build(graph, {5, 7, 5}, {{0, 1}, {1, 2}});
  EXPECT_EQ(0, graph.nodeIndex(5));
  EXPECT_EQ("0 2", arrText(graph.nodeIndexArr(5)));
  graph.removeNode(5, egp_NODE_ID);
  EXPECT_EQ("7", idsOf(graph));
  EXPECT_EQ(0, graph.numberOfEdges());

  // Removed by id, the nodes in front of each end of a kept edge move it
  // down; one pass does it however many go (it cost the removed nodes times
  // the edges: nine minutes for half of 3 x 10^5 nodes chained by their edges).
  build(graph, {1, 2, 1, 2, 1, 2}, {{1, 3}, {3, 5}, {1, 5}, {0, 1}});
  graph.removeNode(1, egp_NODE_ID);
  EXPECT_EQ("2 2 2", idsOf(graph));
  EXPECT_EQ("0-1 1-2 0-2", edgesOf(graph));
  expectBound(graph);
  egp_RawGraph chained;
  const int32 nodes = 300000;
  chained.numberOfNodes(nodes);
  for (int32 i = 0; i < nodes; ++i) chained.node(i).id = 1 + i % 2;
  std::vector<std::pair<int32, int32>> chain;
  for (int32 i = 1; i + 2 < nodes; i += 2) chain.emplace_back(i, i + 2);
  chained.addEdges(chain);
  chained.removeNode(1, egp_NODE_ID);
  ASSERT_EQ(nodes / 2, chained.numberOfNodes());
  ASSERT_EQ(nodes / 2 - 1, chained.numberOfEdges());
  int32 misplaced = 0;
  for (int32 k = 0; k < chained.numberOfEdges(); ++k) {
    misplaced += chained.edge(k).index1 != k || chained.edge(k).index2 != k + 1;
  }
  EXPECT_EQ(0, misplaced);

  build(graph, {1, 2, 3}, {{0, 1}, {1, 2}});
  graph.node(1).groupBF = 0x80000004u;
  graph.node(2).groupBF = 0x80000004u;
  graph.removeNode(4, egp_NODE_GROUP_MASK);
  EXPECT_EQ("1", idsOf(graph));
  EXPECT_EQ("", edgesOf(graph));
  graph.removeNode(0x80000000, egp_NODE_GROUP_MASK);
  EXPECT_EQ(0, graph.numberOfNodes());
  EXPECT_EQ("ert_Error void egp_RawGraph::removeNode( int32 refA, egp_NodeRefType nodeRefA ): unknown node reference "
            "type",
            errorOf([&] { graph.removeNode(0, static_cast<egp_NodeRefType>(4)); }));
}

TEST_F(RawGraph, EdgesAndLookups) {
  egp_RawGraph graph;
  build(graph, {5, 7, 3});
  EXPECT_EQ(0, graph.addEdge(0, 1));
  EXPECT_EQ(0, graph.addEdge(0, 1));
  EXPECT_EQ(0, graph.addEdge(1, 0));
  EXPECT_EQ(1, graph.addEdge(1, 2));
  EXPECT_EQ(1, graph.numberOfEdges() - 1);
  graph.removeEdge(2, 1);
  graph.removeEdge(0, 2);
  EXPECT_EQ("0-1", edgesOf(graph));
  expectBound(graph);
  EXPECT_NE(std::string::npos, errorOf([&] { graph.addEdge(0, 3); }).find("out of range"));
  EXPECT_NE(std::string::npos, errorOf([&] { graph.node(3); }).find("out of range"));
  EXPECT_NE(std::string::npos, errorOf([&] { graph.edge(-1); }).find("out of range"));

  EXPECT_EQ("1 -1 0", arrText(graph.nodeIndexArr(intArr({7, 9, 5}))));
  graph.node(0).groupBF = 0;
  EXPECT_EQ("1 -1 -1", arrText(graph.nodeIndexArr(intArr({7, 9, 5}))));
  EXPECT_EQ("7 3", arrText(graph.nodeIdArr(0xffffffffu)));
  EXPECT_EQ("1 2", arrText(graph.nodeIndexArr(ebs_BitField(0x80000000u))));
  graph.node(2).id = 42;  // an id change needs no index rebuild
  EXPECT_EQ(2, graph.nodeIndex(42));

  // Edges read as stored may name nodes that do not exist: binding refuses.
  graph.numberOfEdges(1);
  graph.edge(0).index1 = 5;
  EXPECT_NE(std::string::npos, errorOf([&] { graph.bindEdgeNodes(); }).find("bindEdgeNodes"));
}

TEST_F(RawGraph, EqualityAndAssignment) {
  egp_RawGraph a, b;
  build(a, {1, 2, 3}, {{1, 2}});
  build(b, {1, 2, 3}, {{1, 2}});
  EXPECT_TRUE(a == b);
  b.rawTag = " ";
  EXPECT_FALSE(a == b);
  b.rawTag = "";
  b.node(1).groupBF = 0x80000001u;
  EXPECT_FALSE(a == b);
  build(b, {1, 2, 3}, {{2, 1}});
  EXPECT_FALSE(a == b);

  a.rawTag = "tag";
  b = a;
  EXPECT_TRUE(a == b);
  expectBound(b);
  EXPECT_NE(&a.node(1), b.edge(0).node1Ptr.get());
  ebs_ObjectPtr clone = a.clone();
  EXPECT_TRUE(*clone == a);

  ebs_IntArr arr;
  EXPECT_EQ("ert_Error ebs_Object& egp_RawGraph::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'ebs_IntArr&' into 'egp_RawGraph&'",
            errorOf([&] { static_cast<ebs_Object&>(b) = static_cast<const ebs_Object&>(arr); }));
  EXPECT_FALSE(static_cast<const ebs_Object&>(a) == static_cast<const ebs_Object&>(arr));

  b.free();
  EXPECT_EQ(0, b.numberOfNodes());
  EXPECT_EQ(0, b.numberOfEdges());
  EXPECT_STREQ("", b.rawTag.cStr());
}

}  // namespace
