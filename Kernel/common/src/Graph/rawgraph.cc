/*
 * The two lists hold the graph's data, and the two index arrays are caches of pointers into them
 * that count as unbuilt while their size is 0. An edge names each end twice, by position and by
 * node pointer, so inserting or removing nodes has to correct the positions while the pointers
 * stay good. Adding or removing nodes also empties the node index, and the next node() call
 * rebuilds it from the list. Assignment and comparison through the object base class test the
 * class first and end in the typed operators.
 */
#include "Kernel/common/src/Graph/rawgraph.h"

#include <algorithm>
#include <set>
#include <vector>

#include "Kernel/common/src/Graph/graphlib.h"

namespace {

// Empties an index array; the block and its entries stay until the next
// rebuild replaces them (or the graph goes), so a removed node or edge
// lives on in its stale entry until then.
template <class Ptr>
void emptyIndex(ert_TmplArr<Ptr>& arrA) {
  arrA.size(0);
}

}  // namespace

// While this constructor runs, virtual calls stop at egp_RawGraph, so the nodes are created
// through its own nodeClassId even when a derived graph is being copied.
egp_RawGraph::egp_RawGraph(const egp_RawGraph& graphA) : ert_RefCounted(), egp_Graph() { operator=(graphA); }

egp_RawGraph::~egp_RawGraph() {
  edgeListE.clear();
  nodeListE.clear();
}

ebs_Object& egp_RawGraph::operator=(const ebs_Object& objectA) {
  if (!objectA.classId().isA(egp_classIdOf(egp_CID_RawGraph))) {
    throw ert_Error("ebs_Object& egp_RawGraph::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into "
                    "'%s&'",
                    objectA.classId().name, "egp_RawGraph");
  }
  return egp_RawGraph::operator=(static_cast<const egp_RawGraph&>(objectA));
}

bool egp_RawGraph::operator==(const ebs_Object& objectA) const {
  if (!objectA.classId().isA(egp_classIdOf(egp_CID_RawGraph))) return false;
  return egp_RawGraph::operator==(static_cast<const egp_RawGraph&>(objectA));
}

const ebs_ClassId& egp_RawGraph::classId() const { return egp_classIdOf(egp_CID_RawGraph); }

void egp_RawGraph::free() {
  rawTag = "";
  nodeListE.clear();
  resetNodeIndex();
  removeAllEdges();
}

egp_Graph& egp_RawGraph::operator=(const egp_Graph& graphA) {
  operator=(static_cast<const ebs_Object&>(graphA));
  return *this;
}

const ebs_ClassId& egp_RawGraph::nodeClassId() const { return egp_classIdOf(egp_CID_RawNode); }

void egp_RawGraph::resetNodeIndex() { emptyIndex(nodeIndexArrE); }

void egp_RawGraph::resetEdgeIndex() const { emptyIndex(edgeIndexArrE); }

void egp_RawGraph::removeAllEdges() {
  edgeListE.clear();
  resetEdgeIndex();
}

void egp_RawGraph::numberOfNodes(int32 numberA) {
  nodeListE.clear();
  resetNodeIndex();
  removeAllEdges();
  for (int32 i = 0; i < numberA; ++i) {
    egp_NodePtr node;
    node.create(nodeClassId());
    nodeListE.append(node);
  }
}

egp_RawNode& egp_RawGraph::insertNode(int32 indexA) {
  int32 n = numberOfNodes();
  if (indexA < 0 || indexA > n) {
    throw ert_RangeError("egp_RawNode& egp_RawGraph::insertNode( int32 indexA ): index '%i' out of range [0, %i]",
                         indexA, n);
  }
  egp_NodePtr created;
  created.create(nodeClassId());
  nodeListE.insert(indexA) = created;
  // Edges at or behind the new position move up by one: with edges 0-1 and 1-2, inserting at 1
  // gives 0-2 and 2-3. Their node pointers need no change.
  for (int32 i = 0; i < edgeListE.size(); ++i) {
    egp_Edge& e = *edgeListE.element(i);
    if (e.index1 >= indexA) ++e.index1;
    if (e.index2 >= indexA) ++e.index2;
  }
  resetNodeIndex();
  return *created;
}

egp_RawNode& egp_RawGraph::appendNode() {
  // Without this, an index built for three nodes would stay in use after a fourth is appended:
  // node(3) would pass its range test against the list and then read past the three entries.
  resetNodeIndex();
  egp_NodePtr created;
  created.create(nodeClassId());
  nodeListE.append(created);
  return *created;
}

void egp_RawGraph::updateNodeIndex() const {
  int32 n = numberOfNodes();
  nodeIndexArrE.size(n);
  for (int32 i = 0; i < n; ++i) nodeIndexArrE[i] = nodeListE.element(i);
}

void egp_RawGraph::updateEdgeIndex() const {
  int32 n = numberOfEdges();
  edgeIndexArrE.size(n);
  for (int32 i = 0; i < n; ++i) edgeIndexArrE[i] = edgeListE.element(i);
}

const egp_RawNode& egp_RawGraph::node(int32 indexA) const {
  int32 n = numberOfNodes();
  if (indexA < 0 || indexA >= n) {
    throw ert_RangeError("egp_RawNode& egp_RawGraph::node( int32 indexA ): index '%i' out of range [0, %i]", indexA,
                         n - 1);
  }
  // The range test above ensures at least one node, so size 0 can only mean an index that was
  // emptied or never built.
  if (nodeIndexArrE.size() == 0) updateNodeIndex();
  return *nodeIndexArrE[indexA];
}

egp_RawNode& egp_RawGraph::node(int32 indexA) {
  return const_cast<egp_RawNode&>(static_cast<const egp_RawGraph&>(*this).node(indexA));
}

const egp_Edge& egp_RawGraph::edge(int32 indexA) const {
  int32 n = numberOfEdges();
  if (indexA < 0 || indexA >= n) {
    throw ert_RangeError("egp_Edge& egp_RawGraph::edge( int32 indexA ): index '%i' out of range [0, %i]", indexA, n - 1);
  }
  return *edgeListE.element(indexA);
}

egp_Edge& egp_RawGraph::edge(int32 indexA) {
  return const_cast<egp_Edge&>(static_cast<const egp_RawGraph&>(*this).edge(indexA));
}

// Scans from the front, so a shared id gives its lowest position, and an id no node has gives -1.
// Ids are read from the nodes each time, so changing one needs no index reset.
int32 egp_RawGraph::nodeIndex(int32 idA) const {
  int32 n = numberOfNodes();
  for (int32 i = 0; i < n; ++i) {
    if (node(i).id == idA) return i;
  }
  return -1;
}

ebs_IntArr egp_RawGraph::nodeIndexArr(int32 idA) const {
  ebs_IntArr result;
  int32 n = numberOfNodes();
  for (int32 i = 0; i < n; ++i) {
    if (node(i).id == idA) result.pushBack(i);
  }
  return result;
}

// One shared bit is enough, a mask of 0 selects nothing, and a shared id is listed once per
// matching node.
ebs_IntArr egp_RawGraph::nodeIdArr(ebs_BitField groupsA) const {
  ebs_IntArr result;
  int32 n = numberOfNodes();
  for (int32 i = 0; i < n; ++i) {
    if ((node(i).groupBF.word & groupsA.word) != 0) result.pushBack(node(i).id);
  }
  return result;
}

// The mask has to arrive as an ebs_BitField: a plain integer argument picks the id overload
// instead.
ebs_IntArr egp_RawGraph::nodeIndexArr(ebs_BitField groupsA) const {
  ebs_IntArr result;
  int32 n = numberOfNodes();
  for (int32 i = 0; i < n; ++i) {
    if ((node(i).groupBF.word & groupsA.word) != 0) result.pushBack(i);
  }
  return result;
}

// Unlike the single id lookups, this one does not see a node whose group word is 0. With ids 5 7
// 3, asking for 7 9 5 gives 1 -1 0; once node 0 has no group bit, it gives 1 -1 -1.
ebs_IntArr egp_RawGraph::nodeIndexArr(const ebs_IntArr& idArrA) const {
  // Ids of every node with any group bit, sorted once (stable, so the lowest
  // position of a shared id comes first), then one binary search per id.
  std::vector<std::pair<int32, int32>> sorted;
  int32 n = numberOfNodes();
  for (int32 i = 0; i < n; ++i) {
    if (node(i).groupBF.word != 0) sorted.emplace_back(node(i).id, i);
  }
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const std::pair<int32, int32>& a, const std::pair<int32, int32>& b) { return a.first < b.first; });
  ebs_IntArr result;
  result.size(idArrA.size());
  for (int32 k = 0; k < idArrA.size(); ++k) {
    auto found = std::lower_bound(sorted.begin(), sorted.end(), idArrA[k],
                                  [](const std::pair<int32, int32>& a, int32 id) { return a.first < id; });
    result[k] = (found != sorted.end() && found->first == idArrA[k]) ? found->second : -1;
  }
  return result;
}

// refA is a position, an id or a group mask, as nodeRefA says. A position removes one node and is
// ignored when out of range; an id or mask removes every node it hits. Edges with a removed end go
// too.
void egp_RawGraph::removeNode(int32 refA, egp_NodeRefType nodeRefA) {
  if (nodeRefA == egp_NODE_INDEX) {
    int32 n = numberOfNodes();
    if (refA < 0 || refA >= n) return;
    // i advances only past a kept edge, because a removal brings the next one to position i.
    // Removing node 1 from edges 0-1, 1-2 and 0-2 drops the first two and turns 0-2 into 0-1.
    for (int32 i = 0; i < edgeListE.size();) {
      egp_Edge& e = *edgeListE.element(i);
      if (e.index1 == refA || e.index2 == refA) {
        edgeListE.remove(i);
        continue;
      }
      if (e.index1 > refA) --e.index1;
      if (e.index2 > refA) --e.index2;
      ++i;
    }
    nodeListE.remove(refA);
  } else if (nodeRefA == egp_NODE_ID || nodeRefA == egp_NODE_GROUP_MASK) {
    // The cast keeps the bit pattern, so a mask with its top bit set, negative as int32, still
    // matches.
    uint32 mask = static_cast<uint32>(refA);
    auto hit = [&](const egp_RawNode& nodeA) {
      return nodeRefA == egp_NODE_ID ? nodeA.id == refA : (nodeA.groupBF.word & mask) != 0;
    };
    // Edges go by the nodes at their indices (the nodes they are bound to).
    for (int32 i = 0; i < edgeListE.size();) {
      const egp_Edge& e = *edgeListE.element(i);
      // The edges still carry the old positions here, so no node may leave the list before this
      // loop has ended.
      if (hit(node(e.index1)) || hit(node(e.index2))) {
        edgeListE.remove(i);
      } else {
        ++i;
      }
    }
    // Every kept edge moves down by the removed nodes in front of each of
    // its ends, counted in one pass: renumbering every edge once per removed
    // node made a mask that hits most of a large graph cost the nodes times
    // the edges (minutes at 10^5 of each).
    const int32 n = nodeListE.size();
    std::vector<int32> removedBefore(static_cast<size_t>(n));
    std::vector<bool> gone(static_cast<size_t>(n));
    int32 removed = 0;
    for (int32 p = 0; p < n; ++p) {
      // With ids 1 2 1 2 1 2 and id 1 removed, the counts are 0 1 1 2 2 3, so edge 1-3 becomes
      // 0-1, 3-5 becomes 1-2 and 1-5 becomes 0-2.
      removedBefore[static_cast<size_t>(p)] = removed;
      gone[static_cast<size_t>(p)] = hit(*nodeListE.element(p));
      if (gone[static_cast<size_t>(p)]) ++removed;
    }
    for (int32 i = 0; i < edgeListE.size(); ++i) {
      egp_Edge& e = *edgeListE.element(i);
      e.index1 -= removedBefore[static_cast<size_t>(e.index1)];
      e.index2 -= removedBefore[static_cast<size_t>(e.index2)];
    }
    // q runs over the old positions and p over the shrinking list; after a removal the next node
    // already stands at p.
    for (int32 q = 0, p = 0; q < n; ++q) {
      if (gone[static_cast<size_t>(q)]) {
        nodeListE.remove(p);
      } else {
        ++p;
      }
    }
  } else {
    throw ert_Error("void egp_RawGraph::removeNode( int32 refA, egp_NodeRefType nodeRefA ): unknown node reference type");
  }
  resetEdgeIndex();
  resetNodeIndex();
}

// Both indices must name nodes: node() raises otherwise, before the append, so the edge list is
// then unchanged. The pointers come from this graph's own nodes, also when the positions were read
// from another graph.
egp_Edge& egp_RawGraph::appendBoundEdge(int32 index1A, int32 index2A) {
  egp_EdgePtr created;
  created->index1 = index1A;
  created->index2 = index2A;
  created->node1Ptr.take(&node(index1A));
  created->node2Ptr.take(&node(index2A));
  edgeListE.append(created);
  resetEdgeIndex();
  return *created;
}

void egp_RawGraph::checkEdgeNodes(int32 index1A, int32 index2A) const {
  int32 n = numberOfNodes();
  if (index1A < 0 || index1A >= n || index2A < 0 || index2A >= n) {
    throw ert_RangeError("int32 egp_RawGraph::addEdge( int32 index1A, int32 index2A ): node index '%i' or '%i' out of "
                         "range [0, %i]",
                         index1A, index2A, n - 1);
  }
}

// An edge found in either direction is left as it stands: addEdge(1, 0) after addEdge(0, 1)
// returns the same position and the edge remains 0-1.
int32 egp_RawGraph::addEdge(int32 index1A, int32 index2A) {
  checkEdgeNodes(index1A, index2A);
  for (int32 i = 0; i < edgeListE.size(); ++i) {
    const egp_Edge& e = *edgeListE.element(i);
    if ((e.index1 == index1A && e.index2 == index2A) || (e.index1 == index2A && e.index2 == index1A)) return i;
  }
  appendBoundEdge(index1A, index2A);
  return numberOfEdges() - 1;
}

void egp_RawGraph::addEdges(const std::vector<std::pair<int32, int32>>& pairsA) {
  // The node pairs joined so far, lower index first, searched in log m: one
  // addEdge per pair took hours for the million connections of a 4 MB stored
  // cue graph.
  auto joint = [](int32 aA, int32 bA) { return aA < bA ? std::make_pair(aA, bA) : std::make_pair(bA, aA); };
  std::set<std::pair<int32, int32>> joined;
  for (int32 i = 0; i < edgeListE.size(); ++i) {
    const egp_Edge& e = *edgeListE.element(i);
    joined.insert(joint(e.index1, e.index2));
  }
  int32 n = numberOfNodes();
  for (const std::pair<int32, int32>& p : pairsA) {
    // addEdge raises its range error for the pair.
    if (p.first < 0 || p.first >= n || p.second < 0 || p.second >= n) addEdge(p.first, p.second);
    // insert reports false for a pair joined already, in the list or earlier in pairsA. With edge
    // 0-1 present, the pairs (1, 0), (2, 1), (1, 2) append only 2-1: the sorted form serves the
    // search, while the edge keeps the order given.
    if (joined.insert(joint(p.first, p.second)).second) appendBoundEdge(p.first, p.second);
  }
}

// Takes the ends in either order and removes the first match; a pair that no edge joins is
// ignored. No node moves, so the other edges keep their indices.
void egp_RawGraph::removeEdge(int32 index1A, int32 index2A) {
  for (int32 i = 0; i < edgeListE.size(); ++i) {
    const egp_Edge& e = *edgeListE.element(i);
    if ((e.index1 == index1A && e.index2 == index2A) || (e.index1 == index2A && e.index2 == index1A)) {
      edgeListE.remove(i);
      resetEdgeIndex();
      return;
    }
  }
}

void egp_RawGraph::numberOfEdges(int32 numberA) {
  removeAllEdges();
  for (int32 i = 0; i < numberA; ++i) edgeListE.append();
}

void egp_RawGraph::bindEdgeNodes() {
  int32 n = numberOfNodes();
  for (int32 i = 0; i < edgeListE.size(); ++i) {
    egp_Edge& e = *edgeListE.element(i);
    if (e.index1 < 0 || e.index1 >= n || e.index2 < 0 || e.index2 >= n) {
      throw ert_Error("void egp_RawGraph::bindEdgeNodes(): edge '%i' connects node indices '%i' and '%i'; the graph "
                      "has '%i' nodes",
                      i, e.index1, e.index2, n);
    }
    e.node1Ptr.take(&node(e.index1));
    e.node2Ptr.take(&node(e.index2));
  }
}

bool egp_RawGraph::operator==(const egp_RawGraph& graphA) const {
  if (rawTag != graphA.rawTag) return false;
  int32 n = numberOfNodes();
  if (n != graphA.numberOfNodes()) return false;
  int32 m = numberOfEdges();
  if (m != graphA.numberOfEdges()) return false;
  // Edges are compared by their place in the list, so the same edges in another order or direction
  // make the graphs unequal. The attachment takes no part.
  if (edgeIndexArrE.size() == 0) updateEdgeIndex();
  if (graphA.edgeIndexArrE.size() == 0) graphA.updateEdgeIndex();
  for (int32 i = 0; i < n; ++i) {
    if (!(node(i) == graphA.node(i))) return false;
  }
  for (int32 i = 0; i < m; ++i) {
    if (!(*edgeIndexArrE[i] == *graphA.edgeIndexArrE[i])) return false;
  }
  return true;
}

egp_RawGraph& egp_RawGraph::operator=(const egp_RawGraph& graphA) {
  if (this == &graphA) return *this;
  // The source may be the object attached to this graph (or a member of
  // it), which taking the attachment released while the rest of it was
  // still to be read: it is kept until the end.
  const ebs_ObjectPtr formerAttachment = attachmentE;
  egp_Graph::operator=(static_cast<const egp_Graph&>(graphA));
  // Equal graphs keep their present nodes and edges, so references to them stay valid. The base
  // class part has to be assigned before this test, which does not look at the attachment.
  if (operator==(graphA)) return *this;
  rawTag = graphA.rawTag;
  int32 n = graphA.numberOfNodes();
  numberOfNodes(n);
  for (int32 i = 0; i < graphA.numberOfEdges(); ++i) {
    const egp_Edge& source = *graphA.edgeListE.element(i);
    appendBoundEdge(source.index1, source.index2);
  }
  // Assigns into the nodes the new edges are already bound to; putting other node objects in the
  // list here would leave the edges on the old ones.
  for (int32 i = 0; i < n; ++i) node(i) = graphA.node(i);
  return *this;
}
