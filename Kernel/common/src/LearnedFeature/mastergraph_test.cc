// The 3-D facial master graph: its shape, the eye distance, independent
// results and the text form read back. The positions of every node against
// the table are checked by the SDK's python cross-check.
#include <gtest/gtest.h>

#include <cmath>

#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/LearnedFeature/mastergraph.h"

namespace {

TEST(MasterGraphTest, ShapeEyesAndIndependentResults) {
  egp_init();
  egp_SpatialGraph graph = vlf_masterGraph();
  ASSERT_EQ(68, graph.numberOfNodes());
  EXPECT_EQ(0, graph.numberOfEdges());
  for (int32 i = 0; i < 68; ++i) EXPECT_EQ(0x80000000u, graph.node(i).groupBF.word);
  EXPECT_EQ(0, graph.node(0).id);
  EXPECT_EQ(8025, graph.node(67).id);
  EXPECT_EQ(1.0f, graph.principalMat.xx);
  EXPECT_EQ(0.0f, graph.principalMat.xy);
  const ets_Float3DVec& left = graph.node(graph.nodeIndex(0)).position;
  const ets_Float3DVec& right = graph.node(graph.nodeIndex(1)).position;
  double dx = right.x - left.x, dy = right.y - left.y, dz = right.z - left.z;
  EXPECT_NEAR(2.0, std::sqrt(dx * dx + dy * dy + dz * dz), 1e-5);

  graph.node(0).position.x = 100.0f;
  egp_SpatialGraph second = vlf_masterGraph();
  EXPECT_FLOAT_EQ(-1.00067f, second.node(0).position.x);

  // Written as text and read back: the same 68 nodes.
  ebs_String text;
  second.writeToString(text);
  egp_SpatialGraph back;
  back.readFromString(text);
  ASSERT_EQ(68, back.numberOfNodes());
  for (int32 i = 0; i < 68; ++i) {
    EXPECT_TRUE(second.node(i) == back.node(i)) << "node " << i;
  }
}

}  // namespace
