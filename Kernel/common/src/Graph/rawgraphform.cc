// egp_RawGraph's sub-graphs, topology comparison and stream form.
#include <algorithm>
#include <vector>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Graph/graph_internal.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/rawgraph.h"

namespace {

// write puts this number after the base graph's part, and read checks the stored one against it
// before taking any field, so a change of layout concerns both.
const int32 kRawGraphVersion = 100;
// Smallest binary forms: a node with its class tag (6 + 4 + 4), an edge.
const int64 kRawNodeBytes = 14;
const int64 kEdgeBytes = 8;

// Gives ascending order without repeats: 4 1 4 0 becomes 0 1 4. subGraph needs the order for its
// binary search over ids, and distinct positions keep a node from being copied twice.
ebs_IntArr sortedDistinct(const ebs_IntArr& arrA) {
  std::vector<int32> values(arrA.data, arrA.data + arrA.size());
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  ebs_IntArr result;
  result.size(static_cast<int32>(values.size()));
  for (int32 i = 0; i < result.size(); ++i) result[i] = values[static_cast<size_t>(i)];
  return result;
}

}  // namespace

// graphA must not be this graph, since numberOfNodes(k) would empty the source before it is read.
// All positions are tested first, so a range error leaves this graph unchanged. The raw tag and
// the attachment are not touched.
void egp_RawGraph::subGraphByPositions(const egp_RawGraph& graphA, const ebs_IntArr& refsA, ebs_IntArr* indexArrPtrA) {
  int32 n = graphA.numberOfNodes();
  for (int32 i = 0; i < refsA.size(); ++i) {
    if (refsA[i] < 0 || refsA[i] >= n) {
      throw ert_RangeError("egp_RawGraph& egp_RawGraph::subGraph( const egp_RawGraph& graphA, const ebs_IntArr& "
                           "refArrA, egp_NodeRefType nodeRefA ): node index '%i' out of range [0, %i]",
                           refsA[i], n - 1);
    }
  }
  int32 k = refsA.size();
  numberOfNodes(k);
  for (int32 i = 0; i < k; ++i) node(i) = graphA.node(refsA[i]);
  // refsA is subGraph's local array, so indexArrPtrA may point at the very array that was passed
  // there as refArrA.
  if (indexArrPtrA != nullptr) *indexArrPtrA = refsA;
  for (int32 e = 0; e < graphA.numberOfEdges(); ++e) {
    const egp_Edge& source = *graphA.edgeListE.element(e);
    const int32* begin = refsA.data;
    const int32* end = begin + k;
    // The place of an old position in refsA is its new position; end means the node was not taken,
    // and the edge is left out. With positions 1 3, edge 3-1 becomes 1-0 and edge 1-2 is dropped.
    const int32* p1 = std::find(begin, end, source.index1);
    const int32* p2 = std::find(begin, end, source.index2);
    if (p1 != end && p2 != end) {
      appendBoundEdge(static_cast<int32>(p1 - refsA.data), static_cast<int32>(p2 - refsA.data));
    }
  }
}

// A position out of range raises, while an id that no node has is passed over. The nodes come out
// in graphA's order, whatever the order of refArrA.
egp_RawGraph& egp_RawGraph::subGraph(const egp_RawGraph& graphA, const ebs_IntArr& refArrA, egp_NodeRefType nodeRefA,
                                     ebs_IntArr* indexArrPtrA) {
  if (nodeRefA != egp_NODE_INDEX && nodeRefA != egp_NODE_ID) {
    ert_warning("egp_RawGraph::subGraph( const egp_RawGraph& graphA, const ebs_IntArr& refArrA, egp_NodeRefType "
                "nodeRefA ): nodeRefA must be egp_NODE_INDEX or egp_NODE_ID");
    return *this;
  }
  if (&graphA == this) {
    // Filling this graph would empty the source first.
    egp_RawGraph copy(graphA);
    // The copy is a different object, so this goes one level deep and no further.
    return subGraph(copy, refArrA, nodeRefA, indexArrPtrA);
  }
  ebs_IntArr refs = sortedDistinct(refArrA);
  if (nodeRefA == egp_NODE_ID) {
    ebs_IntArr positions;
    for (int32 i = 0; i < graphA.numberOfNodes(); ++i) {
      // Every node with a wanted id is taken: with ids 5 7 5 and the reference 5, the positions
      // are 0 2. Scanning graphA keeps them ascending and distinct, as subGraphByPositions
      // expects.
      if (std::binary_search(refs.data, refs.data + refs.size(), graphA.node(i).id)) positions.pushBack(i);
    }
    refs = positions;
  }
  subGraphByPositions(graphA, refs, indexArrPtrA);
  return *this;
}

egp_RawGraph& egp_RawGraph::subGraph(const egp_RawGraph& graphA, const ebs_IntArr& indexArrA) {
  return subGraph(graphA, indexArrA, egp_NODE_INDEX, nullptr);
}

egp_RawGraph& egp_RawGraph::subGraph(const egp_RawGraph& graphA,
                                     std::initializer_list<std::pair<int32, egp_NodeRefType>> refsA) {
  return subGraphByRefs(graphA, static_cast<int32>(refsA.size()), refsA.begin(), static_cast<int32>(refsA.size()));
}

// A count below the number given ignores the rest, and 0 or less takes none, which leaves this
// graph empty. Nothing is changed before the final subGraph call, so graphA may be this graph.
egp_RawGraph& egp_RawGraph::subGraphByRefs(const egp_RawGraph& graphA, int32 numberA,
                                           const std::pair<int32, egp_NodeRefType>* refsA, int32 givenA) {
  if (numberA > givenA) {
    throw ert_Error("egp_RawGraph& egp_RawGraph::subGraph( const egp_RawGraph& graphA, int32 numberOfReferencesA, "
                    "int32 ref1A, egp_NodeRefType nodeRefA, ... ): '%i' references announced, '%i' given",
                    numberA, givenA);
  }
  int32 n = graphA.numberOfNodes();
  std::vector<bool> taken(static_cast<size_t>(n), false);
  ebs_IntArr positions;
  auto take = [&](int32 indexA) {
    if (!taken[static_cast<size_t>(indexA)]) {
      taken[static_cast<size_t>(indexA)] = true;
      positions.pushBack(indexA);
    }
  };
  for (int32 r = 0; r < numberA; ++r) {
    const std::pair<int32, egp_NodeRefType>& ref = refsA[r];
    switch (ref.second) {
      case egp_NODE_ID:
        for (int32 i = 0; i < n; ++i) {
          if (graphA.node(i).id == ref.first) take(i);
        }
        break;
      case egp_NODE_GROUP_MASK:
        for (int32 i = 0; i < n; ++i) {
          if ((graphA.node(i).groupBF.word & static_cast<uint32>(ref.first)) != 0) take(i);
        }
        break;
      case egp_NODE_INDEX:
        // Has to come before take, which uses the position without a test of its own.
        if (ref.first < 0 || ref.first >= n) {
          ert_warning("egp_RawGraph::subGraph( const egp_RawGraph& graphA, int32 numberOfReferencesA, int32 ref1A, "
                      "egp_NodeRefType nodeRefA, ... ): node index '%d' out of range",
                      ref.first);
        } else {
          take(ref.first);
        }
        break;
      default:
        ert_warning("egp_RawGraph::subGraph( const egp_RawGraph& graphA, int32 numberOfReferencesA, int32 ref1A, "
                    "egp_NodeRefType nodeRefA, ... ): nodeRefA must be egp_NODE_INDEX or egp_NODE_ID or "
                    "egp_NODE_GROUP_MASK");
        break;
    }
  }
  // The array form sorts the positions, so the order of the references does not reach the result:
  // with ids 5 7 5, position 1 followed by id 5 collects 1 0 2 and yields the nodes 0 1 2.
  return subGraph(graphA, positions);
}

// Needs the same number of nodes and pairwise equal edges in list order; node ids, node groups and
// the raw tag are not looked at here.
bool egp_RawGraph::equal(const egp_Graph& graphA, egp_EqualType equalTypeA) const {
  if (equalTypeA != egp_EQUAL_TOPOLOGY) {
    throw ert_Error("bool egp_RawGraph::equal( const egp_Graph& graphA, egp_EqualType equalTypeA ) const: equality type "
                    "'%s' not supported",
                    egp_string(equalTypeA).cStr());
  }
  // Every graph of the library is a raw graph; anything else has no edges to
  // compare and is refused like a foreign class.
  if (!graphA.classId().isA(egp_classIdOf(egp_CID_RawGraph))) return false;
  const egp_RawGraph& other = static_cast<const egp_RawGraph&>(graphA);
  if (numberOfNodes() != other.numberOfNodes()) return false;
  int32 m = numberOfEdges();
  if (m != other.numberOfEdges()) return false;
  if (edgeIndexArrE.size() == 0) updateEdgeIndex();
  if (other.edgeIndexArrE.size() == 0) other.updateEdgeIndex();
  for (int32 i = 0; i < m; ++i) {
    if (!(*edgeIndexArrE[i] == *other.edgeIndexArrE[i])) return false;
  }
  return true;
}

// The tag is checked before the first output, so a refused tag leaves nothing written. Both forms
// hold the same fields in the same order; text adds the labels and running numbers that read
// expects back.
esm_OutStream& egp_RawGraph::write(esm_OutStream& outA) const {
  // A carriage return is written as it stands and dropped when read back;
  // a line feed would end the tag early and shift every later field.
  egp_internal::checkLineTag(rawTag, "esm_OutStream& egp_RawGraph::write( esm_OutStream& outA ) const", "raw tag",
                             "\n");
  if (outA.ioType() == esm_IO_ASCII) {
    egp_internal::checkTextLineTag(rawTag, "esm_OutStream& egp_RawGraph::write( esm_OutStream& outA ) const", "raw tag");
  }
  egp_Graph::write(outA);
  ebs_Version(kRawGraphVersion).write(outA);
  bool text = outA.ioType() == esm_IO_ASCII;
  int32 n = numberOfNodes();
  int32 m = numberOfEdges();
  if (text) {
    outA.write("raw tag = ");
    egp_internal::writeLineTag(outA, rawTag);
    outA.write("number of nodes = ");
    outA.write(n);
    outA.put('\n');
    for (int32 i = 0; i < n; ++i) {
      outA.write("node index ");
      outA.write(i);
      outA.write(": ");
      nodeListE.element(i)->write(outA);
      outA.put('\n');
    }
    outA.write("number of edges = ");
    outA.write(m);
    outA.put('\n');
    for (int32 i = 0; i < m; ++i) {
      outA.write("edge index ");
      outA.write(i);
      outA.write(": ");
      edgeListE.element(i)->write(outA);
      outA.put('\n');
    }
  } else {
    egp_internal::writeLineTag(outA, rawTag);
    outA.write(n);
    for (int32 i = 0; i < n; ++i) nodeListE.element(i)->write(outA);
    outA.write(m);
    for (int32 i = 0; i < m; ++i) edgeListE.element(i)->write(outA);
  }
  return outA;
}

// Takes the fields in the order write put them. The graph is replaced piece by piece, so an error
// partway leaves it with what has been read so far.
esm_InStream& egp_RawGraph::read(esm_InStream& inA) {
  egp_Graph::read(inA);
  ebs_Version version;
  version.read(inA);
  ebs_Version(kRawGraphVersion).checkNewer(version, classId());
  bool text = inA.ioType() == esm_IO_ASCII;
  if (text) {
    inA.expect("raw tag =");
    inA.skipBlanks();
  }
  rawTag.readLine(inA);

  int32 n = 0;
  if (text) inA.expect("number of nodes =");
  inA.read(n);
  // The count comes from the stream, so it is checked together with the smallest node size before
  // the loop relies on it.
  egp_internal::checkStoredCount(inA, n, kRawNodeBytes, "egp_RawGraph::read( esm_InStream& inA )");
  // Nodes are created as they are read, never ahead of the data.
  numberOfNodes(0);
  for (int32 i = 0; i < n; ++i) {
    if (text) {
      egp_internal::expectNumbered(inA, "node index", i,
                                   "egp_RawGraph::read( esm_InStream& inA ): wrong node index '%i' read; '%i' expected");
    }
    // appendNode empties the node index each time, but this loop does not call node(), so the
    // index is not rebuilt for every node.
    appendNode().read(inA);
  }

  int32 m = 0;
  if (text) inA.expect("number of edges =");
  inA.read(m);
  egp_internal::checkStoredCount(inA, m, kEdgeBytes, "egp_RawGraph::read( esm_InStream& inA )");
  numberOfEdges(0);
  for (int32 i = 0; i < m; ++i) {
    if (text) {
      egp_internal::expectNumbered(inA, "edge index", i,
                                   "egp_RawGraph::read( esm_InStream& inA ): wrong edge index '%i' read; '%i' expected");
    }
    // The edge is still unbound here, and its stored indices have not been tested against the
    // nodes.
    edgeListE.append()->read(inA);
  }
  resetEdgeIndex();
  // Has to wait until all nodes and edges are read: it tests the stored indices and gives each
  // edge its node pointers.
  bindEdgeNodes();
  return inA;
}
