// Builders, depth import and drawing of the spatial graph.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Graph/testing/graph_test_util.h"
#include "Kernel/common/src/Graphics/testing/recording_graphics.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/floatimage.h"

namespace {

using egp_test::edgesOf;
using egp_test::errorOf;

class Builders : public egp_test::GraphTest {};

ets_FloatPolygon square(float sideA) {
  ets_Float2DVecArr corners;
  corners.size(4);
  corners[0] = ets_Float2DVec(0, 0);
  corners[1] = ets_Float2DVec(sideA, 0);
  corners[2] = ets_Float2DVec(sideA, sideA);
  corners[3] = ets_Float2DVec(0, sideA);
  return ets_FloatPolygon(corners);
}

// The vtable slot a pointer to a virtual member names (Itanium C++ ABI: the
// pointer word holds 1 + the slot's byte offset).
template <class MemberA>
std::ptrdiff_t slotOf(MemberA memberA) {
  struct {
    std::uintptr_t ptr;
    std::ptrdiff_t adj;
  } rep;
  static_assert(sizeof(rep) == sizeof(memberA), "a member pointer of two words");
  std::memcpy(&rep, &memberA, sizeof(rep));
  EXPECT_EQ(1u, rep.ptr % sizeof(void*)) << "not a virtual member";
  return static_cast<std::ptrdiff_t>(rep.ptr - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

// Derived classes and callers through the vtable rely on the order of the
// slots the spatial graph adds after the raw graph's appendNode.
TEST_F(Builders, AddedVirtualSlotsInOrder) {
  std::ptrdiff_t appendNode = slotOf(&egp_RawGraph::appendNode);
  EXPECT_EQ(appendNode + 1,
            slotOf(static_cast<void (egp_SpatialGraph::*)(const egr_Graphics&) const>(&egp_SpatialGraph::paint)));
  EXPECT_EQ(appendNode + 2, slotOf(&egp_SpatialGraph::importImage));
}

// Large grids and outlines are built in a blink; adding each edge scanning
// those before it took minutes for these.
TEST_F(Builders, LargeGridsAndOutlines) {
  egp_SpatialGraph graph;
  graph.createGrid(0, 0, 1, 1, 300, 300, true);
  ASSERT_EQ(2 * 300 * 299, graph.numberOfEdges());
  EXPECT_EQ(300 * 300 - 301, graph.edge(2 * 300 * 299 - 1).index2);
  graph.selected(1, square(25000), 2, true);
  ASSERT_EQ(100000, graph.numberOfNodes());
  ASSERT_EQ(100000, graph.numberOfEdges());
  EXPECT_EQ(0, graph.edge(99999).index2);
}

TEST_F(Builders, GridsAndPolygons) {
  egp_SpatialGraph graph;
  graph.principalMat.xx = 5;
  graph.createGrid(0, 0, 1, 2, 3, 2, true);
  ASSERT_EQ(6, graph.numberOfNodes());
  EXPECT_TRUE(graph.node(4).position == ets_Float3DVec(1, 2, 0));
  EXPECT_EQ("1-0 2-1 3-0 4-3 4-1 5-4 5-2", edgesOf(graph));
  EXPECT_EQ(0, graph.node(5).id);
  EXPECT_EQ(1, graph.principalMat.xx);

  ets_FloatRect rect;
  rect.vecMin = ets_Float2DVec(2, 1);
  rect.vecMax = ets_Float2DVec(5, 7);
  graph.createGrid(1, 4, rect, false);
  EXPECT_TRUE(graph.node(3).position == ets_Float3DVec(2, 7, 0));
  EXPECT_TRUE(graph.node(1).position == ets_Float3DVec(2, 3, 0));
  EXPECT_NE(std::string::npos, errorOf([&] { graph.createGrid(0, 0, 1, 1, 70000, 70000, false); }).find("70000"));
  EXPECT_NE(std::string::npos, errorOf([&] { graph.createGrid(0, 0, 1, 1, -1, 2, false); }).find("cannot build"));

  graph.selected(4, square(4), 2, true);
  ASSERT_EQ(4, graph.numberOfNodes());
  EXPECT_TRUE(graph.node(2).position == ets_Float3DVec(4, 4, 0));
  EXPECT_EQ("0-1 1-2 2-3 3-0", edgesOf(graph));
  graph.selected(5, square(4), 2, false);
  ASSERT_EQ(3, graph.numberOfNodes());
  EXPECT_NEAR(4, graph.node(1).position.x, 1e-5);  // 16 / 3 along the outline
  EXPECT_NEAR(4.0f / 3, graph.node(1).position.y, 1e-5);
  graph.selected(1, square(2), 1, true);
  ASSERT_GT(graph.numberOfNodes(), 0);
  for (int32 i = 0; i < graph.numberOfNodes(); ++i) {
    EXPECT_TRUE(square(2).isInside(graph.node(i).position.x, graph.node(i).position.y)) << i;
  }
  EXPECT_NE(-1, graph.nodeIndex(0));
  ets_Float2DVecArr two;
  two.size(2);
  graph.selected(1, ets_FloatPolygon(two), 1, true);
  EXPECT_EQ(0, graph.numberOfNodes());
  EXPECT_EQ("ert_Error egp_SpatialGraph::selected structuire type is not handeled",
            errorOf([&] { graph.selected(1, square(4), 3, true); }));
  for (float step : {0.0f, -1.0f, NAN}) {
    EXPECT_NE(std::string::npos, errorOf([&] { graph.selected(step, square(4), 2, true); }).find("must be positive"))
        << step;
  }
  // A grid or outline past int32 nodes is refused before the graph is
  // emptied: the graph is as it was.
  for (int32 type : {1, 2}) {
    graph.selected(4, square(4), 2, true);
    EXPECT_NE(std::string::npos, errorOf([&] { graph.selected(1e-30f, square(4), type, true); }).find("nodes"))
        << type;
    EXPECT_EQ(4, graph.numberOfNodes()) << type;
    EXPECT_EQ(4, graph.numberOfEdges()) << type;
  }
  // An infinite step is taken: one grid node at 0 times inf lies inside no
  // polygon, and the outline holds no node.
  for (int32 type : {1, 2}) {
    graph.selected(4, square(4), 2, true);
    EXPECT_EQ("(no error)", errorOf([&] { graph.selected(INFINITY, square(4), type, true); })) << type;
    EXPECT_EQ(0, graph.numberOfNodes()) << type;
  }
}

// Graphs of many nodes and edges, built or read, in time of their size: each
// edge was once added with a search of every edge before it (a grid or a
// stored edge list of 10^5 edges held the suite for minutes), and each node
// outside a polygon removed with a renumbering of all that followed.
TEST_F(Builders, ManyEdgesInLinearTime) {
  const int32 kTextNodes = 700;
  std::string text =
      "egp_SpatialGraph 1.01\nraw tag = \"\" spatial tag = \"\"\n"
      "principal mat = ets_Float3DMat ( ( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) )\nnodes: \n";
  for (int32 i = 0; i < kTextNodes; ++i) text += "  id = 0 bf = 0 pos = ( 0, 0, 0 )\n";
  text += "end_of_nodes\nedges: \n";
  for (int32 i = 0; i < kTextNodes; ++i) {
    for (int32 j = i; j < kTextNodes; ++j) text += "  connection " + std::to_string(i) + ", " + std::to_string(j) + "\n";
  }
  text += "  connection 1, 0\nend_of_edges\n";  // a repeat, dropped
  ets_Float2DVecArr corners;
  corners.size(3);
  corners[1] = ets_Float2DVec(350, 0);
  corners[2] = ets_Float2DVec(0, 350);
  const ets_FloatPolygon triangle(corners);
  const struct {
    const char* name;
    std::function<void(egp_SpatialGraph&)> build;
    int32 nodes, edges;
  } kCases[] = {
      {"grid", [](egp_SpatialGraph& g) { g.createGrid(0, 0, 1, 1, 300, 300, true); }, 90000, 2 * 300 * 299},
      {"grid in a triangle", [&](egp_SpatialGraph& g) { g.selected(1, triangle, 1, true); }, 57769, 114954},
      {"outline", [](egp_SpatialGraph& g) { g.selected(1, square(50000), 2, true); }, 200000, 200000},
      {"text edge list", [&](egp_SpatialGraph& g) { egp_test::readFrom(g, text); }, kTextNodes,
       kTextNodes * (kTextNodes + 1) / 2},
  };
  for (const auto& c : kCases) {
    egp_SpatialGraph graph;
    c.build(graph);
    EXPECT_EQ(c.nodes, graph.numberOfNodes()) << c.name;
    EXPECT_EQ(c.edges, graph.numberOfEdges()) << c.name;
  }
}

TEST_F(Builders, DepthImport) {
  eim_ByteImage image(5, 4);
  for (int32 i = 0; i < image.size(); ++i) image[i] = 0;
  egp_SpatialGraph graph;
  graph.numberOfNodes(3);
  graph.node(0).position = ets_Float3DVec(2.7f, 1.2f, 9);
  graph.node(1).position = ets_Float3DVec(-7, 1, 9);
  graph.node(2).position = ets_Float3DVec(std::numeric_limits<float>::quiet_NaN(), 1e30f, 9);
  graph.import(image, 2, 1);
  EXPECT_EQ(0, graph.node(0).position.z);
  image[1 * 5 + 2] = 10;  // the pixel under node 0
  image[3 * 5 + 4] = 30;  // two rings away
  graph.import(image, 2, 1);
  EXPECT_EQ(20, graph.node(0).position.z);
  EXPECT_EQ(0, graph.node(1).position.z);
  EXPECT_EQ(0, graph.node(2).position.z);
  graph.import(image, 1, 2);
  EXPECT_EQ(20, graph.node(0).position.z);  // (10 + 30) / 2 after the rings reach the second pixel
  EXPECT_EQ("ert_RangeError egp_SpatialGraph::import( const eim_Image&, float, int32 ): minAveragePixelsA < 1",
            errorOf([&] { graph.import(image, 1, 0); }));
  eim_FloatImage floats(2, 2);
  for (int32 i = 0; i < floats.size(); ++i) floats[i] = 0.5f;
  graph.importImage(floats, 4, 1);
  EXPECT_EQ(0, graph.node(0).position.z);  // x 2.7 lies outside a 2-pixel-wide image
  // Pixels near the end of the float range average to a finite depth.
  for (int32 i = 0; i < floats.size(); ++i) floats[i] = 3e38f;
  graph.node(0).position = ets_Float3DVec(0, 0, 9);
  graph.importImage(floats, 0.5f, 4);
  EXPECT_FLOAT_EQ(1.5e38f, graph.node(0).position.z);
}

TEST_F(Builders, Drawing) {
  egr_test::Recording record;
  egr_test::RecordingGraphics surface(&record);
  egp_SpatialGraph graph;
  graph.paint(surface, 1, 1);
  graph.paint(surface, 0, 0, 100, 100);
  EXPECT_TRUE(record.calls.empty());  // an empty graph draws nothing

  graph.numberOfNodes(2);
  graph.node(0).position = ets_Float3DVec(10, 20, 0);
  graph.node(1).position = ets_Float3DVec(30.4f, 50.6f, 0);
  graph.node(1).groupBF = 0x80000001u;
  graph.addEdge(0, 1);
  graph.paint(surface, 5, 5);
  ASSERT_EQ(6u, record.calls.size());
  EXPECT_EQ("setColor 0 64 192", record.calls[0]);
  EXPECT_EQ("drawLine 15 25 35 56", record.calls[1]);
  EXPECT_EQ("setColor 0 255 0", record.calls[2]);
  EXPECT_EQ("setColor 255 0 0", record.calls[4]);
  EXPECT_EQ(255, record.red);

  record.calls.clear();
  graph.paint(surface, ets_IntRect(0, 0, 101, 61));
  ASSERT_FALSE(record.calls.empty());
  // The truncated box is 20 x 30: scales 100 / 19 and 60 / 29.
  EXPECT_EQ("drawLine 0 0 107 63", record.calls[1]);
  record.calls.clear();
  graph.paintAxes(0, 0, surface);
  ASSERT_EQ(6u, record.calls.size());
  EXPECT_EQ("drawLine 20 35 52 35", record.calls[1]);
  EXPECT_EQ("setColor 0 255 255", record.calls[4]);

  egp_SpatialGraph flat;
  flat.numberOfNodes(2);
  flat.node(1).position = ets_Float3DVec(1, 40, 0);
  egp_test::WarningCatcher warnings;
  flat.paint(surface, 0, 0, 50, 50);
  EXPECT_NE(std::string::npos, warnings.text().find("width (1) or height (40) of bounding box illegal"));
}

}  // namespace
