// The spatial graph's stream forms: the 1.01 text and binary forms byte for
// byte, the 1.00 reader, and corrupt streams that end in a checked error.
#include <gtest/gtest.h>

#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Graph/testing/graph_test_util.h"

namespace {

using egp_test::edgesOf;
using egp_test::errorOf;
using egp_test::formOf;
using egp_test::readFrom;

class SpatialGraphForm : public egp_test::GraphTest {};

const char kSpatialExample[] =
    "egp_SpatialGraph 1.01\n"
    "raw tag = \"\" spatial tag = \"\"\n"
    "principal mat = ets_Float3DMat ( ( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) )\n"
    "nodes: \n"
    "  id =    0 bf = 0X80000000 pos = ( -1, 0.5, 0 )\n"
    "  id =   12 bf = 0X80000003 pos = ( 1, 0.5, 0 )\n"
    "end_of_nodes\n"
    "edges: \n"
    "  connection 0, 1\n"
    "end_of_edges\n";

egp_SpatialGraph example() {
  egp_SpatialGraph graph;
  graph.numberOfNodes(2);
  graph.node(0).position = ets_Float3DVec(-1, 0.5f, 0);
  graph.node(1).id = 12;
  graph.node(1).groupBF = 0x80000003u;
  graph.node(1).position = ets_Float3DVec(1, 0.5f, 0);
  graph.addEdge(0, 1);
  return graph;
}

TEST_F(SpatialGraphForm, CurrentForms) {
  egp_SpatialGraph graph = example();
  EXPECT_EQ(kSpatialExample, formOf(graph));
  egp_SpatialGraph back;
  readFrom(back, kSpatialExample);
  EXPECT_TRUE(back == graph);

  std::string binary = formOf(graph, esm_IO_BINARY);
  EXPECT_EQ(124u, binary.size());
  egp_SpatialGraph fromBinary;
  readFrom(fromBinary, binary, esm_IO_BINARY);
  EXPECT_TRUE(fromBinary == graph);
  EXPECT_EQ(&fromBinary.node(1), fromBinary.edge(0).node2Ptr.get());

  egp_SpatialGraph empty;
  empty.rawTag = "r";
  empty.spatialTag = "s t";
  empty.principalMat.xy = 0.25f;
  std::string text = formOf(empty);
  EXPECT_EQ(std::string::npos, text.find("nodes:"));
  EXPECT_EQ(std::string::npos, text.find("edges:"));
  readFrom(back, text);
  EXPECT_TRUE(back == empty);
  std::string emptyBinary = formOf(empty, esm_IO_BINARY);
  readFrom(back, emptyBinary, esm_IO_BINARY);
  EXPECT_TRUE(back == empty);

  graph.node(1).id = 12345;
  EXPECT_NE(std::string::npos, formOf(graph).find("\n  id = 12345 bf = "));

  // Text edges go through addEdge: a reversed repeat is dropped.
  std::string repeated = kSpatialExample;
  repeated.replace(repeated.find("end_of_edges"), 0, "connection 1, 0\n");
  readFrom(back, repeated);
  EXPECT_EQ("0-1", edgesOf(back));
  std::string bits = kSpatialExample;
  bits.replace(bits.find("0X80000003"), 10, "0X3");
  readFrom(back, bits);
  EXPECT_EQ(0x80000003u, back.node(1).groupBF.word);

  egp_SpatialGraph quoted;
  quoted.spatialTag = "say \"x\"";
  EXPECT_NE(std::string::npos, errorOf([&] { formOf(quoted); }).find("could not be read back"));
  // The text reader keeps a quoted tag's zero bytes; binary would end the
  // tag at the first and read the rest as the matrix: refused there.
  egp_SpatialGraph zero;
  zero.spatialTag.append("a\0b", 3);
  EXPECT_NE(std::string::npos, errorOf([&] { formOf(zero, esm_IO_BINARY); }).find("holds a zero byte"));
  // The quoted text goes out only up to the zero byte: refused in text too.
  EXPECT_NE(std::string::npos, errorOf([&] { formOf(zero); }).find("holds a zero byte"));
  zero.spatialTag = "";
  zero.rawTag.append("r\0s", 3);
  EXPECT_NE(std::string::npos, errorOf([&] { formOf(zero); }).find("raw tag holds a zero byte"));
}

TEST_F(SpatialGraphForm, OlderForm) {
  const char old[] =
      "egp_SpatialGraph 1.00 raw tag =  face\n"
      "spatial tag = front\n"
      "principal matrix = ets_Float3DMat ( ( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) )\n"
      "number of nodes = 2\n"
      "node index 0: egp_SpatialNode id = 3\ngroup bit field = 0X1\nposition ( 1, 2 )\n\n"
      "node index 1: egp_SpatialNode id = 4\ngroup bit field = 0X80000000\nposition ( 3, 4, 5 )\n\n"
      "number of edges = 1\n"
      "edge index 0: connection 1, 0\n";
  egp_SpatialGraph graph;
  readFrom(graph, old);
  EXPECT_STREQ("face", graph.rawTag.cStr());
  EXPECT_STREQ("front", graph.spatialTag.cStr());
  EXPECT_EQ(0x80000001u, graph.node(0).groupBF.word);
  EXPECT_TRUE(graph.node(0).position == ets_Float3DVec(1, 2, 0));
  EXPECT_TRUE(graph.node(1).position == ets_Float3DVec(3, 4, 5));
  EXPECT_EQ("1-0", edgesOf(graph));
  std::string wrong = old;
  wrong.replace(wrong.find("node index 0"), 12, "node index 1");
  EXPECT_EQ("ert_Error egp_SpatialGraph::read( esm_InStream& inA ): wrong node index '1' read; '0' expected",
            errorOf([&] { readFrom(graph, wrong); }));
}

TEST_F(SpatialGraphForm, CorruptStreamsRaise) {
  std::string binary = formOf(example(), esm_IO_BINARY);
  auto patched = [&](size_t offsetA, std::string bytesA) {
    std::string copy = binary;
    copy.replace(offsetA, bytesA.size(), bytesA);
    return copy;
  };
  const size_t nodeCount = 6 + 4 + 1 + 1 + 42;
  const size_t edgeCount = nodeCount + 4 + 54;
  struct Case {
    const char* name;
    std::string bytes;
    esm_IOType type;
    const char* message;
  };
  std::string text = kSpatialExample;
  auto edited = [&](const char* fromA, const char* toA) {
    std::string copy = text;
    copy.replace(copy.find(fromA), strlen(fromA), toA);
    return copy;
  };
  egp_RawNode rawNode;
  const std::string rawNodeInSpatialGraph = binary.substr(0, nodeCount) + std::string("\x01\0\0\0", 4) +
                                            formOf(rawNode, esm_IO_BINARY) + std::string(17, '\0');
  const Case cases[] = {
      {"a raw node in a spatial graph", rawNodeInSpatialGraph, esm_IO_BINARY, "cannot be read as 'egp_SpatialNode'"},
      {"edge index 5 of 2 nodes", patched(edgeCount + 4, std::string("\x05\0\0\0", 4)), esm_IO_BINARY,
       "bindEdgeNodes"},
      {"count 0x7fffffff", patched(nodeCount, std::string("\xff\xff\xff\x7f", 4)), esm_IO_BINARY,
       "egp_SpatialGraph::read"},
      {"trailing node byte 1", patched(nodeCount + 4 + 26, std::string("\x01", 1)), esm_IO_BINARY,
       "old file format"},
      {"version 1.02", edited("1.01", "1.02"), esm_IO_ASCII, "newer than version number '101'"},
      {"text edge index 5", edited("connection 0, 1", "connection 0, 5"), esm_IO_ASCII, "out of range"},
      {"no end_of_nodes", edited("end_of_nodes\n", ""), esm_IO_ASCII, "expected 'id = '"},
      {"cut short", text.substr(0, text.size() - 20), esm_IO_ASCII, "parse error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    egp_SpatialGraph back;
    std::string error = errorOf([&] { readFrom(back, c.bytes, c.type); });
    EXPECT_NE(std::string::npos, error.find(c.message)) << error;
  }
}

// A text form of 450 nodes joined every way (100000 edges) reads in a
// blink; adding each edge as it arrived, scanning those before it, took
// minutes. A repeat in the other order still joins the nodes once.
TEST_F(SpatialGraphForm, ReadsManyEdgesAtOnce) {
  const int32 n = 450, m = 100000;
  egp_SpatialGraph graph;
  graph.numberOfNodes(n);
  std::vector<std::pair<int32, int32>> pairs;
  for (int32 a = 0; a < n && static_cast<int32>(pairs.size()) < m; ++a) {
    for (int32 b = a + 1; b < n && static_cast<int32>(pairs.size()) < m; ++b) pairs.emplace_back(a, b);
  }
  graph.addEdges(pairs);
  std::string text = formOf(graph);
  std::string repeat = "  connection 1, 0\nend_of_edges\n";
  text.replace(text.rfind("end_of_edges\n"), std::string("end_of_edges\n").size(), repeat);
  egp_SpatialGraph back;
  readFrom(back, text);
  ASSERT_EQ(back.numberOfEdges(), m);
  EXPECT_TRUE(back == graph);
}

}  // namespace
