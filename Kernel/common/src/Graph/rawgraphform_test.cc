// The raw graph's sub-graphs, topology comparison and stream forms,
// including corrupt streams that must end in a checked error.
#include <gtest/gtest.h>

#include "Kernel/common/src/Graph/rawgraph.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Graph/testing/graph_test_util.h"

namespace {

using egp_test::build;
using egp_test::edgesOf;
using egp_test::errorOf;
using egp_test::formOf;
using egp_test::idsOf;
using egp_test::readFrom;
using egp_test::intArr;

class RawGraphForm : public egp_test::GraphTest {};

const char kExample[] =
    "egp_RawGraph 1.00 raw tag = face\n"
    "number of nodes = 2\n"
    "node index 0: egp_RawNode id = 5\n"
    "group bit field = 0X80000000\n"
    "\n"
    "node index 1: egp_RawNode id = 7\n"
    "group bit field = 0X80000000\n"
    "\n"
    "number of edges = 1\n"
    "edge index 0: connection 0, 1\n";

TEST_F(RawGraphForm, TextAndBinaryForms) {
  egp_RawGraph graph;
  build(graph, {5, 7}, {{0, 1}});
  graph.rawTag = "face";
  EXPECT_EQ(kExample, formOf(graph));
  egp_RawGraph back;
  readFrom(back, kExample);
  EXPECT_TRUE(back == graph);
  EXPECT_EQ(&back.node(1), back.edge(0).node2Ptr.get());

  std::string binary = formOf(graph, esm_IO_BINARY);
  std::string expected = std::string("\0\0\x0c\x70\0\0", 6) + std::string("\x64\0\0\0", 4) + "face\n" +
                         std::string("\x02\0\0\0", 4) + std::string("\0\0\x0d\x70\0\0\x05\0\0\0\0\0\0\x80", 14) +
                         std::string("\0\0\x0d\x70\0\0\x07\0\0\0\0\0\0\x80", 14) + std::string("\x01\0\0\0", 4) +
                         std::string("\0\0\0\0\x01\0\0\0", 8);
  EXPECT_EQ(expected, binary);
  egp_RawGraph fromBinary;
  readFrom(fromBinary, binary, esm_IO_BINARY);
  EXPECT_TRUE(fromBinary == graph);

  egp_RawGraph empty;
  EXPECT_EQ("egp_RawGraph 1.00 raw tag = \nnumber of nodes = 0\nnumber of edges = 0\n", formOf(empty));
  readFrom(back, formOf(empty));
  EXPECT_EQ(0, back.numberOfNodes());

  // Repeated edges are kept as stored; an older version reads the same way.
  readFrom(back,
           "egp_RawGraph 0.99 raw tag =    x\r\nnumber of nodes = 2 node index 0: id = 1 group bit field = 0 "
           "node index 1: id = 2 group bit field = 0 number of edges = 2 "
           "edge index 0: connection 0, 1 edge index 1: connection 0, 1");
  EXPECT_STREQ("x", back.rawTag.cStr());
  EXPECT_EQ("0-1 0-1", edgesOf(back));

  egp_RawGraph lineTag;
  lineTag.rawTag = "two\nlines";
  EXPECT_NE(std::string::npos, errorOf([&] { formOf(lineTag); }).find("could not be read back"));
  // The text reader skips the blanks after the label: a tag that starts
  // with one is refused in text (it read back without it); binary keeps it.
  lineTag.rawTag = "\tx";
  EXPECT_NE(std::string::npos, errorOf([&] { formOf(lineTag); }).find("starts with a blank"));
  readFrom(back, formOf(lineTag, esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_STREQ("\tx", back.rawTag.cStr());
  // A zero byte inside the tag is written and read back in binary; text,
  // which ends at a zero byte, refuses it.
  lineTag.rawTag = "";
  lineTag.rawTag.append("a\0b", 3);
  readFrom(back, formOf(lineTag, esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_TRUE(back.rawTag == lineTag.rawTag);
  egp_RawGraph assigned;
  assigned = back;  // the tag is copied whole, the zero byte and what follows it too
  EXPECT_TRUE(assigned == back);
  EXPECT_NE(std::string::npos, errorOf([&] { formOf(lineTag); }).find("holds a zero byte"));
  // A line feed behind a zero byte ends the tag as well: refused in binary.
  lineTag.rawTag.append("\n", 1);
  EXPECT_NE(std::string::npos, errorOf([&] { formOf(lineTag, esm_IO_BINARY); }).find("holds a line end"));
  // A carriage return is written and lost on the way back, in both forms.
  lineTag.rawTag = "a\rb";
  EXPECT_EQ("egp_RawGraph 1.00 raw tag = a\rb\nnumber of nodes = 0\nnumber of edges = 0\n", formOf(lineTag));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    readFrom(back, formOf(lineTag, type), type);
    EXPECT_STREQ("ab", back.rawTag.cStr());
  }
}

TEST_F(RawGraphForm, CorruptStreamsRaise) {
  egp_RawGraph graph;
  build(graph, {5, 7}, {{0, 1}});
  std::string binary = formOf(graph, esm_IO_BINARY);
  auto patched = [&](size_t offsetA, std::string bytesA) {
    std::string copy = binary;
    copy.replace(offsetA, bytesA.size(), bytesA);
    return copy;
  };
  const size_t nodeCount = 6 + 4 + 1;
  const size_t edgeCount = nodeCount + 4 + 28;
  struct Case {
    const char* name;
    std::string bytes;
    esm_IOType type;
    const char* message;
  };
  egp_SpatialNode spatialNode;
  const std::string spatialNodeInRawGraph = binary.substr(0, nodeCount) + std::string("\x01\0\0\0", 4) +
                                            formOf(spatialNode, esm_IO_BINARY) + std::string("\0\0\0\0", 4);
  const Case cases[] = {
      {"a spatial node in a raw graph", spatialNodeInRawGraph, esm_IO_BINARY, "cannot be read as 'egp_RawNode'"},
      {"edge index 5 of 2 nodes", patched(edgeCount + 4, std::string("\x05\0\0\0", 4)), esm_IO_BINARY,
       "bindEdgeNodes"},
      {"huge node count", patched(nodeCount, std::string("\xff\xff\xff\x7f", 4)), esm_IO_BINARY, "egp_RawGraph::read"},
      {"huge edge count", patched(edgeCount, std::string("\xff\xff\xff\x7f", 4)), esm_IO_BINARY, "egp_RawGraph::read"},
      {"newer version", "egp_RawGraph 1.01 raw tag = \nnumber of nodes = 0\nnumber of edges = 0\n", esm_IO_ASCII,
       "higher version number '1.01'"},
      {"wrong node index",
       "egp_RawGraph 1.00 raw tag = \nnumber of nodes = 2\nnode index 0: id = 1 group bit field = 0\n"
       "node index 2: id = 1 group bit field = 0\n",
       esm_IO_ASCII, "wrong node index '2' read; '1' expected"},
      {"wrong edge index",
       "egp_RawGraph 1.00 raw tag = \nnumber of nodes = 0\nnumber of edges = 1\nedge index 1: connection 0, 0\n",
       esm_IO_ASCII, "wrong edge index '1' read; '0' expected"},
      {"group bits without hex digits",
       "egp_RawGraph 1.00 raw tag = \nnumber of nodes = 1\nnode index 0: id = 1 group bit field = 0X\n"
       "number of edges = 0\n",
       esm_IO_ASCII, "parse error"},
      {"huge text count", "egp_RawGraph 1.00 raw tag = \nnumber of nodes = 2147483647\nnode index 0: id = 1 ",
       esm_IO_ASCII, "parse error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    egp_RawGraph back;
    std::string error = errorOf([&] { readFrom(back, c.bytes, c.type); });
    EXPECT_NE(std::string::npos, error.find(c.message)) << error;
  }
}

// A stored count below 0 is taken as it stands, by the raw graph's reader
// and the spatial graph's own: setting that many nodes or edges leaves
// none, and the reader goes on with what follows the count.
TEST_F(RawGraphForm, NegativeCountsLeaveNoNodesOrEdges) {
  // The binary forms of empty graphs with the two counts replaced; the
  // node count stands after the tag, the version and the tags (and the
  // spatial graph's matrix).
  auto patched = [](const egp_RawGraph& emptyA, size_t nodeCountA, std::string nodesA, std::string edgesA) {
    std::string copy = formOf(emptyA, esm_IO_BINARY);
    copy.replace(nodeCountA, 4, nodesA);
    copy.replace(nodeCountA + 4, 4, edgesA);
    return copy;
  };
  const std::string none(4, '\0');
  const std::string minusOne("\xff\xff\xff\xff", 4);
  const std::string minusTwo("\xfe\xff\xff\xff", 4);
  const size_t rawCount = 6 + 4 + 1;
  const size_t spatialCount = 6 + 4 + 1 + 1 + 42;
  struct Case {
    const char* name;
    bool spatial;
    std::string bytes;
    esm_IOType type;
  };
  const Case cases[] = {
      {"raw text", false, "egp_RawGraph 1.00 raw tag = t\nnumber of nodes = -2\nnumber of edges = -1\n", esm_IO_ASCII},
      {"raw binary nodes", false, patched(egp_RawGraph(), rawCount, minusTwo, none), esm_IO_BINARY},
      {"raw binary edges", false, patched(egp_RawGraph(), rawCount, none, minusOne), esm_IO_BINARY},
      {"spatial older text", true,
       "egp_SpatialGraph 1.00 raw tag = face\nspatial tag = front\n"
       "principal matrix = ets_Float3DMat ( ( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) )\n"
       "number of nodes = -1\nnumber of edges = -2\n",
       esm_IO_ASCII},
      {"spatial binary nodes", true, patched(egp_SpatialGraph(), spatialCount, minusOne, none), esm_IO_BINARY},
      {"spatial binary edges", true, patched(egp_SpatialGraph(), spatialCount, none, minusTwo), esm_IO_BINARY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    egp_RawGraph raw;
    egp_SpatialGraph spatial;
    egp_RawGraph& back = c.spatial ? spatial : raw;
    build(back, {5, 7}, {{0, 1}});
    EXPECT_EQ("(no error)", errorOf([&] { readFrom(back, c.bytes, c.type); }));
    EXPECT_EQ(0, back.numberOfNodes());
    EXPECT_EQ(0, back.numberOfEdges());
  }
}

TEST_F(RawGraphForm, SubGraphsAndTopology) {
  egp_RawGraph source, sub;
  build(source, {10, 11, 12}, {{0, 1}, {0, 2}, {1, 2}});
  ebs_IntArr taken;
  sub.subGraph(source, intArr({2, 0, 2}), egp_NODE_INDEX, &taken);
  EXPECT_EQ("10 12", idsOf(sub));
  EXPECT_EQ("0-1", edgesOf(sub));
  EXPECT_EQ(0, taken[0]);
  EXPECT_EQ(2, taken[1]);
  EXPECT_NE(std::string::npos, errorOf([&] { sub.subGraph(source, intArr({3})); }).find("out of range"));

  build(source, {7, 3, 7}, {{0, 1}, {0, 2}});
  sub.subGraph(source, intArr({7}), egp_NODE_ID, nullptr);
  EXPECT_EQ("7 7", idsOf(sub));
  EXPECT_EQ("0-1", edgesOf(sub));

  {
    egp_test::WarningCatcher warnings;
    sub.subGraph(source, intArr({1}), egp_NODE_GROUP_MASK, nullptr);
    EXPECT_EQ("7 7", idsOf(sub));
    EXPECT_NE(std::string::npos, warnings.text().find("nodeRefA must be egp_NODE_INDEX or egp_NODE_ID"));
    sub.subGraph(source, {{5, egp_NODE_INDEX}, {0, egp_NODE_INDEX}});
    EXPECT_NE(std::string::npos, warnings.text().find("node index '5' out of range"));
    EXPECT_EQ("7", idsOf(sub));
  }
  sub.subGraph(source, {{2, egp_NODE_INDEX}, {0, egp_NODE_INDEX}});
  EXPECT_EQ("7 7", idsOf(sub));
  // The count-first form: only the announced pairs are taken, and a count
  // beyond the pairs given has nothing to read.
  sub.subGraph(source, 1, 1, egp_NODE_INDEX);
  EXPECT_EQ("3", idsOf(sub));
  sub.subGraph(source, 2, 2, egp_NODE_INDEX, 0, egp_NODE_INDEX);
  EXPECT_EQ("7 7", idsOf(sub));
  sub.subGraph(source, 1, 3, egp_NODE_ID, 7, egp_NODE_ID);
  EXPECT_EQ("3", idsOf(sub));
  EXPECT_NE(std::string::npos,
            errorOf([&] { sub.subGraph(source, 2, 0, egp_NODE_INDEX); }).find("'2' references announced, '1' given"));
  EXPECT_EQ("3", idsOf(sub));
  source.node(1).groupBF = 0x80000010u;
  sub.subGraph(source, {{0x10, egp_NODE_GROUP_MASK}, {3, egp_NODE_ID}});
  EXPECT_EQ("3", idsOf(sub));

  // The graph itself as source works from a copy.
  source.subGraph(source, intArr({0, 1}), egp_NODE_INDEX, nullptr);
  EXPECT_EQ("7 3", idsOf(source));
  EXPECT_EQ("0-1", edgesOf(source));

  egp_RawGraph a, b;
  build(a, {1, 2, 3}, {{1, 2}});
  build(b, {4, 5, 6}, {{1, 2}});
  b.rawTag = "other";
  EXPECT_TRUE(a.equal(b, egp_EQUAL_TOPOLOGY));
  build(b, {4, 5, 6}, {{2, 1}});
  EXPECT_FALSE(a.equal(b, egp_EQUAL_TOPOLOGY));
  EXPECT_NE(std::string::npos,
            errorOf([&] { a.equal(b, static_cast<egp_EqualType>(2)); }).find("undefined equality type"));
}

}  // namespace
