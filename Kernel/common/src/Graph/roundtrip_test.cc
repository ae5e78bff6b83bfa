// Every class the Graph library's factory creates: created by class id,
// filled, written and read back through the generic reader in text and
// binary form and compared; then hostile mutations of those streams through
// the same reader. A class joins by getting a filler here.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/roundtrip_test_util.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Graph/graphmetric.h"
#include "Kernel/common/src/Graph/objgraph.h"
#include "Kernel/common/src/Graph/rigidfit.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Graph/testing/graph_test_util.h"

namespace {

class GraphRoundTrip : public egp_test::GraphTest {};

void fillRaw(egp_RawGraph& graphA) {
  egp_test::build(graphA, {3, -1, 70000}, {{0, 1}, {2, 1}});
  graphA.node(1).groupBF = 0x80000005u;
  graphA.rawTag = "raw tag with blanks";
}

// Fillers by class id; a creatable class without one fails the test.
const std::map<uint32, std::function<void(ebs_Object&)>>& fillers() {
  static const std::map<uint32, std::function<void(ebs_Object&)>> table = {
      {egp_CID_RawGraph, [](ebs_Object& o) { fillRaw(static_cast<egp_RawGraph&>(o)); }},
      {egp_CID_RawNode,
       [](ebs_Object& o) {
         egp_RawNode& node = static_cast<egp_RawNode&>(o);
         node.id = -77;
         node.groupBF = 0x80000100u;
       }},
      {egp_CID_SpatialGraph,
       [](ebs_Object& o) {
         egp_SpatialGraph& graph = static_cast<egp_SpatialGraph&>(o);
         fillRaw(graph);
         graph.spatialTag = "front";
         graph.node(0).position = ets_Float3DVec(1.5f, -2e-7f, 3e9f);
         graph.node(2).position = ets_Float3DVec(-0.25f, 17, 0);
         graph.principalMat.setRotationZ(0.3f);
       }},
      {egp_CID_SpatialNode,
       [](ebs_Object& o) {
         egp_SpatialNode& node = static_cast<egp_SpatialNode&>(o);
         node.id = 12;
         node.position = ets_Float3DVec(0.125f, -1e-9f, 42);
       }},
      {egp_CID_StdGraphMetric, [](ebs_Object&) {}},
      {egp_CID_ObjGraph,
       [](ebs_Object& o) {
         egp_ObjGraph& graph = static_cast<egp_ObjGraph&>(o);
         graph.genericObjectRefE.assign(ebs_FloatObj(1.25f));
         fillRaw(graph);
         graph.appendNode().id = 4;
         graph.node(0).position = ets_Float3DVec(3, -4, 0.5f);
         graph.objTagE = "tag";
       }},
      {egp_CID_ObjNode,
       [](ebs_Object& o) {
         egp_ObjNode& node = static_cast<egp_ObjNode&>(o);
         node.id = 5;
         node.objectRefE.assign(ebs_FloatObj(-2));
       }},
      {egp_CID_StdRigidFit,
       [](ebs_Object& o) {
         static_cast<egp_StdRigidFit&>(o).limitSrcToXYE = true;
         static_cast<egp_StdRigidFit&>(o).limitDstToXYE = true;
       }},
  };
  return table;
}

TEST_F(GraphRoundTrip, EveryCreatableClassInBothForms) {
  fa_test::roundTripEveryClass(egp_CID_NoClass, egp_CID_StdRigidFit, egp_classIdOf, fillers());
}

}  // namespace
