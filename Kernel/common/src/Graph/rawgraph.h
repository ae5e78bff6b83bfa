// egp_RawGraph, the concrete graph: an ordered list of nodes (created through
// the virtual nodeClassId, so derived graphs hold their own node class), an
// ordered list of undirected edges that name their nodes by position, and a
// one-line raw tag. Insertions and removals shift edge indices so edges stay
// on the same nodes. Positions handed in (node, edge, insertNode, addEdge,
// sub-graph positions) and edge indices read from streams are checked and
// raise ert_Error; nothing is read out of range.
// Const operations move the lists' cursors and rebuild the cached index
// arrays: a graph is used by one thread at a time, also for reading.
#ifndef KERNEL_COMMON_SRC_GRAPH_RAWGRAPH_H_
#define KERNEL_COMMON_SRC_GRAPH_RAWGRAPH_H_

#include <initializer_list>
#include <utility>
#include <vector>

#include "Kernel/common/src/Basic/bitfield.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/tmpllist.h"
#include "Kernel/common/src/Graph/edge.h"
#include "Kernel/common/src/Graph/graph.h"
#include "Kernel/common/src/Graph/graphenums.h"
#include "Kernel/common/src/Graph/rawnode.h"

class egp_RawGraph : public egp_Graph {
 public:
  egp_RawGraph() {}
  egp_RawGraph(const egp_RawGraph& graphA);
  ~egp_RawGraph() override;

  // Raw graphs and derived classes through the typed assignment; others raise.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  // False unless objectA is a raw graph (or derived); then the typed equality.
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void collectivate() override {}
  // Nodes, edges and raw tag go; the attachment stays.
  void free() override;

  egp_Graph& operator=(const egp_Graph& graphA) override;
  const ebs_ClassId& nodeClassId() const override;
  int32 numberOfNodes() const override { return nodeListE.size(); }
  int32 numberOfEdges() const override { return edgeListE.size(); }
  using egp_Graph::paint;

  virtual void resetNodeIndex();
  // Replaces all nodes by numberA new ones (none for numberA <= 0) and
  // removes all edges.
  virtual void numberOfNodes(int32 numberA);
  // A new node in front of position indexA (0..n; n appends).
  virtual egp_RawNode& insertNode(int32 indexA);
  virtual egp_RawNode& appendNode();

  egp_RawNode& node(int32 indexA);
  const egp_RawNode& node(int32 indexA) const;
  int32 nodeIndex(int32 idA) const;
  ebs_IntArr nodeIndexArr(int32 idA) const;
  ebs_IntArr nodeIdArr(ebs_BitField groupsA) const;
  ebs_IntArr nodeIndexArr(ebs_BitField groupsA) const;
  // For each id the lowest position of a node with it, or -1.
  ebs_IntArr nodeIndexArr(const ebs_IntArr& idArrA) const;
  void updateNodeIndex() const;

  void removeNode(int32 refA, egp_NodeRefType nodeRefA);

  // The position of the edge between the two nodes, appended unless an edge
  // joins them already (in either order).
  int32 addEdge(int32 index1A, int32 index2A);
  // addEdge for each pair in order (an error leaves the edges of the pairs
  // before it), in time m log m: addEdge scans every edge for every pair.
  void addEdges(const std::vector<std::pair<int32, int32>>& pairsA);
  void removeEdge(int32 index1A, int32 index2A);
  egp_Edge& edge(int32 indexA);
  const egp_Edge& edge(int32 indexA) const;
  // numberA new, unbound edges; the caller sets their indices and binds.
  void numberOfEdges(int32 numberA);
  // Points every edge at the nodes of its indices; an index outside the
  // nodes raises ert_Error (edges bound before it stay bound).
  void bindEdgeNodes();
  void updateEdgeIndex() const;

  bool operator==(const egp_RawGraph& graphA) const;
  egp_RawGraph& operator=(const egp_RawGraph& graphA);

  // Sub-graphs of graphA (graphA may be this graph: it is copied first). The
  // array form takes positions or ids (other kinds warn and change nothing);
  // indexArrPtrA receives the positions in graphA of the nodes taken.
  egp_RawGraph& subGraph(const egp_RawGraph& graphA, const ebs_IntArr& refArrA, egp_NodeRefType nodeRefA,
                         ebs_IntArr* indexArrPtrA);
  egp_RawGraph& subGraph(const egp_RawGraph& graphA, const ebs_IntArr& indexArrA);
  // Pairs of a reference and its kind, taken in order; positions out of
  // range and unknown kinds warn and are skipped.
  egp_RawGraph& subGraph(const egp_RawGraph& graphA,
                         std::initializer_list<std::pair<int32, egp_NodeRefType>> refsA);
  // The same with the count first and the pairs as separate arguments:
  // subGraph( graphA, 2, 5, egp_NODE_INDEX, 0, egp_NODE_ID ). Only the first
  // numberOfReferencesA pairs are taken; a count above the pairs given
  // raises ert_Error (there is nothing to read for it).
  template <class... RestA>
  egp_RawGraph& subGraph(const egp_RawGraph& graphA, int32 numberOfReferencesA, int32 ref1A, egp_NodeRefType nodeRefA,
                         RestA... restA) {
    static_assert(sizeof...(RestA) % 2 == 0, "references come as pairs of an int32 and an egp_NodeRefType");
    std::vector<std::pair<int32, egp_NodeRefType>> refs;
    collectRefs(refs, ref1A, nodeRefA, restA...);
    return subGraphByRefs(graphA, numberOfReferencesA, refs.data(), static_cast<int32>(refs.size()));
  }
  bool equal(const egp_Graph& graphA, egp_EqualType equalTypeA) const;

  mutable ert_TmplArr<egp_NodePtr> nodeIndexArrE;
  mutable ert_TmplArr<egp_EdgePtr> edgeIndexArrE;
  ert_TmplList<egp_NodePtr> nodeListE;
  ert_TmplList<egp_EdgePtr> edgeListE;
  ebs_String rawTag;

 protected:
  // Drops every edge and empties the edge index.
  void removeAllEdges();
  // The edge index emptied, its references given up.
  void resetEdgeIndex() const;
  // addEdge's range test of two node positions (its error when they name
  // no node).
  void checkEdgeNodes(int32 index1A, int32 index2A) const;
  // Appends an edge between the given positions without the duplicate test.
  egp_Edge& appendBoundEdge(int32 index1A, int32 index2A);
  // Sub-graph by sorted, distinct positions of another graph (checked).
  void subGraphByPositions(const egp_RawGraph& graphA, const ebs_IntArr& refsA, ebs_IntArr* indexArrPtrA);
  // The first numberA of the givenA pairs at refsA, taken in order.
  egp_RawGraph& subGraphByRefs(const egp_RawGraph& graphA, int32 numberA, const std::pair<int32, egp_NodeRefType>* refsA,
                               int32 givenA);

 private:
  static void collectRefs(std::vector<std::pair<int32, egp_NodeRefType>>&) {}
  template <class... RestA>
  static void collectRefs(std::vector<std::pair<int32, egp_NodeRefType>>& refsA, int32 refA, egp_NodeRefType kindA,
                          RestA... restA) {
    refsA.emplace_back(refA, kindA);
    collectRefs(refsA, restA...);
  }
};

#endif  // KERNEL_COMMON_SRC_GRAPH_RAWGRAPH_H_
