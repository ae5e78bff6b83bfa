// The spatial graph's queries and transforms: the principal-matrix rule
// (kept in step only when every node is selected), source graphs that may be
// the graph itself, checked sizes, and free() keeping the principal matrix.
#include "Kernel/common/src/Graph/spatialgraph.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Kernel/common/src/Graph/testing/graph_test_util.h"
#include "Kernel/common/src/Tensor/float2dalt.h"

namespace {

using egp_test::errorOf;
using egp_test::intArr;

class SpatialGraph : public egp_test::GraphTest {};

const ebs_BitField kAll(0xffffffffu);

// Nodes at the given x-y-z positions with ids 0, 1, ...
void place(egp_SpatialGraph& graphA, std::initializer_list<ets_Float3DVec> positionsA) {
  graphA.numberOfNodes(static_cast<int32>(positionsA.size()));
  int32 i = 0;
  for (const ets_Float3DVec& p : positionsA) {
    graphA.node(i).id = i;
    graphA.node(i).position = p;
    ++i;
  }
}

bool near(const ets_Float3DVec& a, const ets_Float3DVec& b) {
  return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}

TEST_F(SpatialGraph, Queries) {
  egp_SpatialGraph graph;
  EXPECT_TRUE(graph.principalMat == ets_Float3DMat(1, 0, 0, 0, 1, 0, 0, 0, 1));
  {
    egp_test::WarningCatcher warnings;
    EXPECT_EQ(0, graph.expansionXY(kAll));
    EXPECT_NE(std::string::npos, warnings.text().find("graph is empty"));
  }
  ets_FloatRect box = graph.boundingBoxXY(kAll);
  EXPECT_EQ(0, box.vecMax.x);

  place(graph, {{1, 1, 5}, {-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}});
  EXPECT_DOUBLE_EQ(std::sqrt(2.0), graph.expansionXY(kAll));
  EXPECT_TRUE(graph.centerOfGravity(0x80000000u) == ets_Float3DVec(0, 0, 1.25f));
  EXPECT_TRUE(graph.centerOfGravity(0x1u) == ets_Float3DVec());
  graph.node(0).groupBF = 0x80000001u;
  box = graph.boundingBoxXY(0x1u);
  EXPECT_EQ(1, box.vecMin.x);
  EXPECT_EQ(1, box.vecMax.y);
  EXPECT_EQ(1, graph.cluster2D(0x1u).size());
  EXPECT_EQ(2, graph.cluster3D(intArr({3, 0})).size());
  EXPECT_NE(std::string::npos, errorOf([&] { graph.cluster2D(intArr({0, 4})); }).find("out of range"));

  graph.addEdge(0, 2);
  EXPECT_DOUBLE_EQ(std::sqrt(4.0 + 4.0 + 25.0), graph.edgeLength(0));
  EXPECT_NE(std::string::npos, errorOf([&] { graph.edgeLength(1); }).find("out of range"));

  egp_SpatialGraph points;
  place(points, {{0, 0, 7}, {3, 4, -2}});
  EXPECT_EQ(5.0f, egp_distanceXY(points, 0, 1));
  EXPECT_EQ(-1.0f, egp_distanceXY(points, 0, 0));
  EXPECT_EQ(-1.0f, egp_distanceXY(points, 0, 9));

  egp_SpatialGraph hull;
  place(hull, {{0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {2, 2, 0}, {0, 2, 0}});
  ets_FloatPolygon polygon = hull.convexHullXY();
  ASSERT_EQ(4, polygon.size());
  const float expected[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  for (int32 i = 0; i < 4; ++i) {
    EXPECT_EQ(expected[i][0], polygon[i].x);
    EXPECT_EQ(expected[i][1], polygon[i].y);
  }
  EXPECT_EQ(5, hull.positionsXY().size());
  // Nodes on one line: a node straight behind is never taken, and the walk
  // closes on the far end alone.
  egp_SpatialGraph line;
  place(line, {{0, 0, 0}, {1, 0, 0}});
  polygon = line.convexHullXY();
  ASSERT_EQ(1, polygon.size());
  EXPECT_EQ(1.0f, polygon[0].x);
  EXPECT_EQ(0.0f, polygon[0].y);

  // Finite positions near the end of the float range: their float sum and
  // difference overflowed, and the centre and the edge length came out
  // infinite.
  egp_SpatialGraph far;
  place(far, {{3e38f, 1, -3e38f}, {3e38f, 2, -3e38f}, {-3e38f, 0, 3e38f}});
  far.addEdge(0, 2);
  ets_Float3DVec all = far.centerOfGravity(0x80000000u);
  EXPECT_NEAR(1e38, all.x, 1e33);
  EXPECT_NEAR(-1e38, all.z, 1e33);
  far.node(0).groupBF = 0x80000001u;
  far.node(1).groupBF = 0x80000001u;
  ets_Float3DVec two = far.centerOfGravity(0x1u);
  EXPECT_EQ(3e38f, two.x);
  EXPECT_EQ(1.5f, two.y);
  EXPECT_EQ(-3e38f, two.z);
  EXPECT_NEAR(std::sqrt(8.0) * 3e38, far.edgeLength(0), 1e33);
}

TEST_F(SpatialGraph, PrincipalMatrixRule) {
  egp_SpatialGraph graph;
  place(graph, {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}});
  graph.scale(2.0f, ets_Float3DVec(1, 1, 1), graph, 0x80000000u);
  EXPECT_TRUE(graph.principalMat == ets_Float3DMat(2, 0, 0, 0, 2, 0, 0, 0, 2));
  EXPECT_TRUE(near(graph.node(2).position, ets_Float3DVec(-1, -1, 5)));
  graph.node(1).groupBF = 0x1u;
  graph.scale(2.0f, ets_Float3DVec(), graph, 0x80000000u);
  EXPECT_TRUE(graph.principalMat == ets_Float3DMat(2, 0, 0, 0, 2, 0, 0, 0, 2));
  EXPECT_TRUE(near(graph.node(1).position, ets_Float3DVec(-1, 3, -1)));  // unselected: unchanged

  egp_SpatialGraph turned;
  place(turned, {{2, 1, 4}});
  turned.rotateZ(M_PI / 2, ets_Float3DVec(1, 1, 0), turned, kAll);
  EXPECT_TRUE(near(turned.node(0).position, ets_Float3DVec(1, 2, 4)));
  EXPECT_NEAR(M_PI / 2, turned.rotationAngle(), 1e-5);
  EXPECT_NEAR(M_PI / 2, turned.rollAngle(), 1e-5);

  // mapXY zeroes z of moved nodes but keeps the z of the matrix columns.
  egp_SpatialGraph mapped;
  place(mapped, {{1, 2, 3}});
  mapped.principalMat = ets_Float3DMat(1, 0, 0.5f, 0, 1, 0, 0, 0, 1);
  ets_Float2DAlt shift;
  shift.setIdentity();
  shift.vec = ets_Float2DVec(10, 0);
  mapped.mapXY(shift, kAll);
  EXPECT_TRUE(near(mapped.node(0).position, ets_Float3DVec(11, 2, 0)));
  EXPECT_EQ(10.5f, mapped.principalMat.xz);
  EXPECT_EQ(1.0f, mapped.principalMat.zz);

  ets_Float3DAlt alt;
  alt.setIdentity();
  alt.vec = ets_Float3DVec(0, 0, 1);
  egp_SpatialGraph target;
  target.map(static_cast<const ets_VectorMap3D&>(alt), mapped, kAll);  // copies the source first
  EXPECT_TRUE(near(target.node(0).position, ets_Float3DVec(11, 2, 1)));

  // Sources shorter than this graph are refused; the graph is unchanged.
  egp_SpatialGraph shorter;
  place(shorter, {{0, 0, 0}});
  EXPECT_NE(std::string::npos, errorOf([&] { graph.translate(ets_Float3DVec(1, 1, 1), shorter, kAll); })
                                   .find("source graph has '1' nodes"));
  EXPECT_TRUE(near(graph.node(0).position, ets_Float3DVec(2, -2, -2)));
  ets_Float3DVecArr two;
  two.size(2);
  EXPECT_NE(std::string::npos, errorOf([&] { graph.setPositions(two); }).find("'2' positions for '3' nodes"));
}

// A vector or centre handed in as one of this graph's own positions is the
// value it had at the call: moved with its node, it sent every later node
// elsewhere. Node 0 sits at ( 1, 0, 0 ) in this graph and at ( 5, 0, 0 ) in
// the other source; node 1 at ( 10, 0, 0 ) in both.
TEST_F(SpatialGraph, MovesByTheGraphsOwnPositions) {
  egp_SpatialGraph other;
  place(other, {{5, 0, 0}, {10, 0, 0}});
  struct Case {
    const char* name;
    bool fromOther;  // the source graph: the other one, else this graph
    void (*move)(egp_SpatialGraph& graphA, const egp_SpatialGraph& srcA);
    float node1X;
  };
  const Case cases[] = {
      {"translate in place", false,
       [](egp_SpatialGraph& g, const egp_SpatialGraph&) { g.translate(g.node(0).position, kAll); }, 11},
      {"translate, vector only", false,
       [](egp_SpatialGraph& g, const egp_SpatialGraph&) { g.translate(g.node(0).position); }, 11},
      {"translate from itself", false,
       [](egp_SpatialGraph& g, const egp_SpatialGraph& src) { g.translate(g.node(0).position, src, kAll); }, 11},
      {"scale about own node", true,
       [](egp_SpatialGraph& g, const egp_SpatialGraph& src) { g.scale(2.0f, g.node(0).position, src, kAll); }, 19},
      {"scaleX about own node", true,
       [](egp_SpatialGraph& g, const egp_SpatialGraph& src) { g.scaleX(2.0f, g.node(0).position, src, kAll); }, 19},
      {"rotateZ about own node", true,
       [](egp_SpatialGraph& g, const egp_SpatialGraph& src) { g.rotateZ(M_PI, g.node(0).position, src, kAll); }, -8},
      {"transform about own node", true,
       [](egp_SpatialGraph& g, const egp_SpatialGraph& src) {
         g.transform(ets_Float3DMat(2, 0, 0, 0, 2, 0, 0, 0, 2), g.node(0).position, src, kAll);
       },
       19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    egp_SpatialGraph graph;
    place(graph, {{1, 0, 0}, {10, 0, 0}});
    c.move(graph, c.fromOther ? other : graph);
    EXPECT_NEAR(c.node1X, graph.node(1).position.x, 1e-4);
  }
}

// The roll angle as later modules define it: undo the tilt (the minimal turn
// carrying z onto the third column), then the signed angle from ( 1, 1 ) to
// the x-y part of the sum of the first two columns. For a tilt about any
// in-plane axis after a roll by theta that is theta; rollAngle forwards to
// rotationAngle, which must agree.
TEST_F(SpatialGraph, RollAngleAgreesWithRotationAngle) {
  for (float theta : {-2.5f, -0.7f, 0.0f, 0.3f, 1.2f, 2.9f}) {
    for (float tilt : {0.0f, 0.2f, 0.6f}) {
      for (float direction : {0.0f, 1.0f, -2.0f}) {
        egp_SpatialGraph graph;
        ets_Float3DMat roll, turn;
        roll.setRotationZ(theta);
        turn.setAxisRotation(direction, tilt);
        graph.principalMat = turn * roll;
        SCOPED_TRACE(testing::Message() << theta << " " << tilt << " " << direction);
        EXPECT_NEAR(theta, graph.rollAngle(), 2e-4);
        EXPECT_NEAR(theta, graph.rotationAngle(), 2e-4);
      }
    }
  }
}

TEST_F(SpatialGraph, RescaleSubGraphAndFree) {
  egp_SpatialGraph source, frame;
  place(source, {{10, 20, 4}, {30, 60, 8}});
  frame.rescale(source, ets_IntRect(10, 20, 30, 60), 100, 200);
  EXPECT_TRUE(near(frame.node(1).position, ets_Float3DVec(100, 200, 8 * 5)));
  egp_SpatialGraph back;
  back.invRescale(frame, ets_IntRect(10, 20, 30, 60), 100, 200);
  EXPECT_TRUE(near(back.node(1).position, source.node(1).position));
  // An empty rectangle or frame is taken: its scale is inf, and so is each
  // coordinate it multiplies (0 times inf is NaN).
  egp_SpatialGraph flat;
  EXPECT_EQ("(no error)", errorOf([&] { flat.rescale(source, ets_IntRect(10, 20, 10, 60), 100, 200); }));
  ASSERT_EQ(2, flat.numberOfNodes());
  EXPECT_TRUE(std::isnan(flat.node(0).position.x));
  EXPECT_TRUE(std::isinf(flat.node(1).position.x));
  EXPECT_EQ(200, flat.node(1).position.y);
  EXPECT_TRUE(std::isinf(flat.node(1).position.z));
  EXPECT_EQ("(no error)", errorOf([&] { flat.invRescale(source, ets_IntRect(10, 20, 30, 60), 0, 200); }));
  EXPECT_TRUE(std::isinf(flat.node(1).position.x));
  EXPECT_EQ(60 * 0.2f + 20, flat.node(1).position.y);

  source.subGraph(source, intArr({1}), egp_NODE_INDEX, nullptr);
  ASSERT_EQ(1, source.numberOfNodes());
  EXPECT_TRUE(near(source.node(0).position, ets_Float3DVec(30, 60, 8)));

  egp_SpatialGraph copy(frame);
  EXPECT_TRUE(copy == frame);
  copy.node(0).position.x *= 1.00001f;
  EXPECT_TRUE(copy == frame);
  copy.spatialTag = "other";
  EXPECT_FALSE(copy == frame);

  // free empties the nodes and both tags; the rotated matrix stays.
  copy.rawTag = "raw";
  copy.rotateX(0.5, ets_Float3DVec(), copy, kAll);
  const ets_Float3DMat rotated = copy.principalMat;
  ASSERT_FALSE(rotated == ets_Float3DMat(1, 0, 0, 0, 1, 0, 0, 0, 1));
  copy.free();
  EXPECT_EQ(0, copy.numberOfNodes());
  EXPECT_STREQ("", copy.spatialTag.cStr());
  EXPECT_STREQ("", copy.rawTag.cStr());
  EXPECT_TRUE(copy.principalMat == rotated);
}

}  // namespace
