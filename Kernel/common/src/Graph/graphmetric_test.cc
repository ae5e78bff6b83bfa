// The graph metric: the standard similarity through the abstract interface,
// its class checks and its one-line stored form.
#include "Kernel/common/src/Graph/graphmetric.h"

#include <gtest/gtest.h>

#include "Kernel/common/src/Graph/testing/graph_test_util.h"

namespace {

using egp_test::errorOf;
using egp_test::formOf;
using egp_test::readFrom;

class GraphMetric : public egp_test::GraphTest {};

TEST_F(GraphMetric, Similarity) {
  ebs_ObjectPtr object;
  // Creation by class id yields an untyped object; the metric is then used through the abstract
  // interface alone.
  object.create(egp_classIdOf(egp_CID_StdGraphMetric));
  const egp_GraphMetric& metric = static_cast<const egp_GraphMetric&>(*object);
  egp_SpatialGraph a, b;
  a.numberOfNodes(4);
  const float xy[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};  // spread 1
  for (int32 i = 0; i < 4; ++i) {
    a.node(i).id = i;
    a.node(i).position = ets_Float3DVec(xy[i][0], xy[i][1], 0);
  }
  EXPECT_FLOAT_EQ(1.0f, metric.sim(a, a));
  b = a;
  b.translate(ets_Float3DVec(1, 0, 0));
  // Every pair lies 1 apart and the spread is 1, so the score is 1 / ( 1 + 1 ). Both arguments are
  // spatial graphs, so the call enters by the spatial overload, which forwards to the general one.
  EXPECT_FLOAT_EQ(0.5f, metric.sim(a, b));
  b = a;
  b.translate(ets_Float3DVec(0, 0, 4));
  // A shift of 4 along z leaves the score at 1, since x and y alone are compared.
  EXPECT_FLOAT_EQ(1.0f, metric.sim(a, b));
  // The smaller spread counts: a copy scaled by 3 has spread 3, every pair
  // lies 2 apart, so the score is 1 / ( 2 + 1 ).
  b = a;
  b.node(0).position = ets_Float3DVec(3, 0, 0);
  b.node(1).position = ets_Float3DVec(-3, 0, 0);
  b.node(2).position = ets_Float3DVec(0, 3, 0);
  b.node(3).position = ets_Float3DVec(0, -3, 0);
  EXPECT_FLOAT_EQ(1.0f / 3.0f, metric.sim(a, b));
  a.node(0).groupBF = 0;  // nodes without group bits never take part
  a.node(1).id = -1;      // nor ids below 0: one common node left
  a.node(2).groupBF = 0;
  // Only node 3 still takes part. One common node scores 0, even for a graph compared with itself.
  EXPECT_EQ(0.0f, metric.sim(a, a));
  egp_RawGraph raw;
  EXPECT_EQ("ert_Error float egp_StdGraphMetric::sim( const egp_Graph& graph1A, const egp_Graph& graph2A ) const:\n"
            "both graphs must be egp_SpatialGraph",
            errorOf([&] { metric.sim(raw, a); }));
  // The operands are checked separately, so a raw graph in second place must be refused as well.
  EXPECT_NE("(no error)", errorOf([&] { metric.sim(a, raw); }));
}

TEST_F(GraphMetric, ClassChecksAndForm) {
  egp_StdGraphMetric metric;
  EXPECT_EQ("egp_StdGraphMetric 1.00\n", formOf(metric));
  // The explicit length is needed because the stored form holds zero bytes, at which a plain C
  // string would end.
  EXPECT_EQ(std::string("\0\0\x15\x70\0\0\x64\0\0\0", 10), formOf(metric, esm_IO_BINARY));
  readFrom(metric, "egp_StdGraphMetric 1.00\n");
  EXPECT_NE(std::string::npos, errorOf([&] { readFrom(metric, "egp_StdGraphMetric 1.01\n"); }).find("newer"));
  egp_StdGraphMetric other;
  // The casts select the virtual ebs_Object comparison, which asks just for the class: two
  // separate metrics are equal, while a graph is not.
  EXPECT_TRUE(static_cast<const ebs_Object&>(metric) == static_cast<const ebs_Object&>(other));
  egp_SpatialGraph graph;
  EXPECT_FALSE(static_cast<const ebs_Object&>(metric) == static_cast<const ebs_Object&>(graph));
  // Called through the base reference, the assignment dispatches to the standard metric, so the
  // message names that class as the target.
  EXPECT_EQ("ert_Error ebs_Object& egp_StdGraphMetric::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'egp_SpatialGraph&' into 'egp_StdGraphMetric&'",
            errorOf([&] { static_cast<ebs_Object&>(metric) = static_cast<const ebs_Object&>(graph); }));
  // The qualified call bypasses the override; otherwise the standard metric's own check would
  // answer first and the base check would not be reached.
  EXPECT_EQ("ert_Error ebs_Object& egp_GraphMetric::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'egp_SpatialGraph&' into 'egp_GraphMetric&'",
            errorOf([&] { metric.egp_GraphMetric::operator=(static_cast<const ebs_Object&>(graph)); }));
}

}  // namespace
