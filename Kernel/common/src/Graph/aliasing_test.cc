// Graphs assigned a graph they hold: the object attached to them, or the
// object one of their nodes holds. Unmended, taking the attachment (or the
// node's object) released the source while the rest of it was still to be
// read (heap use after free); each row runs in a child.
#include <gtest/gtest.h>

#include <functional>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/objgraph.h"
#include "Kernel/common/src/Graph/rawgraph.h"
#include "Kernel/common/src/Graph/spatialgraph.h"

namespace {

class GraphAliasing : public testing::Test {
 protected:
  static void SetUpTestSuite() { egp_init(); }
};

// A graph of nA nodes tagged tagA, each at x = its index plus offsetA.
template <class Graph>
void shape(Graph& graphA, int32 nA, const char* tagA, float offsetA) {
  graphA.numberOfNodes(nA);
  graphA.rawTag = tagA;
  if constexpr (!std::is_same_v<Graph, egp_RawGraph>) {
    for (int32 i = 0; i < nA; ++i) graphA.node(i).position.x = static_cast<float>(i) + offsetA;
  }
}

// outer (nOuterA nodes) takes the graph of nInnerA nodes that holdA puts
// into it (attached, or held by a node); the form it then has is the
// inner graph's.
template <class Graph>
bool takesHeldGraph(int32 nOuterA, int32 nInnerA, const std::function<void(Graph&, const Graph&)>& holdA,
                    const std::function<const Graph&(const Graph&)>& heldA) {
  Graph outer;
  shape(outer, nOuterA, "outer", 0.5f);
  Graph inner;
  shape(inner, nInnerA, "inner", 7.0f);
  holdA(outer, inner);
  const Graph& source = heldA(outer);
  const std::string expected = fa_test::formOf(source);
  outer = source;
  return fa_test::formOf(outer) == expected;
}

template <class Graph>
bool takesAttachedGraph(int32 nOuterA, int32 nInnerA) {
  return takesHeldGraph<Graph>(
      nOuterA, nInnerA, [](Graph& o, const Graph& i) { o.attachmentE = i.clone(); },
      [](const Graph& o) -> const Graph& { return static_cast<const Graph&>(o.attachment()); });
}

TEST_F(GraphAliasing, AssignedAGraphTheyHold) {
  fa_test::expectEachHoldsInChild({
      {"raw graph attached, other topology", [] { return takesAttachedGraph<egp_RawGraph>(2, 3); }},
      {"spatial graph attached, other topology", [] { return takesAttachedGraph<egp_SpatialGraph>(2, 3); }},
      {"spatial graph attached, same topology", [] { return takesAttachedGraph<egp_SpatialGraph>(3, 3); }},
      {"object graph attached, other topology", [] { return takesAttachedGraph<egp_ObjGraph>(2, 3); }},
      {"object graph attached, same topology", [] { return takesAttachedGraph<egp_ObjGraph>(3, 3); }},
      {"object graph held by its first node, same topology",
       [] {
         return takesHeldGraph<egp_ObjGraph>(
             3, 3, [](egp_ObjGraph& o, const egp_ObjGraph& i) { o.node(0).objectRefE.assign(i); },
             [](const egp_ObjGraph& o) -> const egp_ObjGraph& {
               return static_cast<const egp_ObjGraph&>(*o.node(0).object());
             });
       }},
      {"object graph held by its first node, other topology",
       [] {
         return takesHeldGraph<egp_ObjGraph>(
             2, 3, [](egp_ObjGraph& o, const egp_ObjGraph& i) { o.node(0).objectRefE.assign(i); },
             [](const egp_ObjGraph& o) -> const egp_ObjGraph& {
               return static_cast<const egp_ObjGraph&>(*o.node(0).object());
             });
       }},
  });
}

}  // namespace
