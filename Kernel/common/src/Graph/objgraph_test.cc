// The object graph: generic-object clones for new nodes, shallow and deep
// assignment, plain spatial graphs assigned over object nodes, the stored
// forms (1.01 with a boxed float generic object, 1.00 without it).
#include "Kernel/common/src/Graph/objgraph.h"

#include <gtest/gtest.h>

#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Graph/testing/graph_test_util.h"
#include "Kernel/common/src/Graphics/testing/recording_graphics.h"

namespace {

using egp_test::errorOf;
using egp_test::formOf;
using egp_test::readFrom;

class ObjGraph : public egp_test::GraphTest {};

float valueOf(const egp_ObjNode& nodeA) { return static_cast<const ebs_FloatObj*>(nodeA.object())->value; }

TEST_F(ObjGraph, GenericObjectAndAssignment) {
  egp_ObjGraph graph;
  graph.appendNode();
  EXPECT_EQ(nullptr, graph.node(0).object());
  graph.genericObjectRefE.assign(ebs_FloatObj(2.5f));
  graph.appendNode();
  graph.insertNode(0);
  ASSERT_NE(nullptr, graph.node(0).object());
  static_cast<ebs_FloatObj*>(graph.node(0).object())->value = 7;
  EXPECT_EQ(2.5f, valueOf(graph.node(2)));
  EXPECT_EQ(2.5f, static_cast<const ebs_FloatObj*>(graph.genericObjectRefE.get())->value);
  graph.numberOfNodes(2);
  EXPECT_EQ(nullptr, graph.node(1).object());

  graph.nodeObject(0, ebs_FloatObj(1));
  graph.nodeObject(1, ebs_FloatObj(3));
  const ebs_Object* held = graph.node(0).object();
  graph.nodeObject(0, ebs_FloatObj(4));  // same class: assigned in place
  EXPECT_EQ(held, graph.node(0).object());
  EXPECT_EQ(4, valueOf(graph.node(0)));
  EXPECT_NE(std::string::npos, errorOf([&] { graph.nodeObject(2, ebs_FloatObj(1)); }).find("out of range"));
  graph.objTagE = "weights";

  egp_ObjGraph copy(graph);
  EXPECT_TRUE(copy == graph);
  EXPECT_NE(graph.node(0).object(), copy.node(0).object());
  egp_ObjGraph deep;
  deep.copy(graph);
  EXPECT_TRUE(deep == graph);
  egp_SpatialGraph plain;
  EXPECT_EQ("ert_Error ebs_Object& egp_ObjGraph::copy( const ebs_Object& objectA ): cannot convert class "
            "'egp_SpatialGraph&' into 'egp_ObjGraph&'",
            errorOf([&] { deep.copy(plain); }));

  // A plain spatial graph of the same topology keeps the node objects ...
  plain.numberOfNodes(2);
  plain.node(1).position = ets_Float3DVec(5, 6, 7);
  copy = plain;
  EXPECT_EQ(3, valueOf(copy.node(1)));
  EXPECT_TRUE(copy.node(1).position == ets_Float3DVec(5, 6, 7));
  EXPECT_TRUE(static_cast<const ebs_Object&>(copy.node(1)) == static_cast<const ebs_Object&>(plain.node(1)));
  // ... one that replaces the node list brings them back empty.
  plain.addEdge(0, 1);
  static_cast<ebs_Object&>(copy) = static_cast<const ebs_Object&>(plain);
  EXPECT_EQ(nullptr, copy.node(1).object());
  EXPECT_STREQ("weights", copy.objTagE.cStr());

  graph.free();
  EXPECT_EQ(0, graph.numberOfNodes());
  EXPECT_STREQ("", graph.objTagE.cStr());
  EXPECT_FALSE(graph.genericObjectRefE.isNull());

  egr_test::Recording record;
  egr_test::RecordingGraphics surface(&record);
  EXPECT_EQ("ert_NotImplementedError egp_ObjGraph::paint( const egr_Graphics&, int32, int32, int32, int32 ): not "
            "implemented",
            errorOf([&] { graph.paint(surface, ets_IntRect(0, 0, 4, 4)); }));
}

TEST_F(ObjGraph, Forms) {
  egp_ObjGraph graph;
  graph.genericObjectRefE.assign(ebs_FloatObj(0.5f));
  graph.appendNode();
  graph.appendNode().id = 3;
  graph.addEdge(0, 1);
  graph.objTagE = "fused weights ";
  graph.rawTag = "raw";
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    egp_ObjGraph back;
    readFrom(back, formOf(graph, type), type);
    EXPECT_TRUE(back == graph) << type;
    EXPECT_EQ(0.5f, valueOf(back.node(1)));
    ASSERT_FALSE(back.genericObjectRefE.isNull());
  }
  // The text reader skips the blanks after each tag's label: a tag that
  // starts with one is refused in text (it read back without it); binary
  // keeps it.
  ebs_String& (*tags[])(egp_ObjGraph&) = {[](egp_ObjGraph& gA) -> ebs_String& { return gA.rawTag; },
                                          [](egp_ObjGraph& gA) -> ebs_String& { return gA.spatialTag; },
                                          [](egp_ObjGraph& gA) -> ebs_String& { return gA.objTagE; }};
  for (auto tag : tags) {
    for (const char* blank : {" x", "\tx"}) {
      egp_ObjGraph blanked = graph;
      tag(blanked) = blank;
      EXPECT_NE(std::string::npos, errorOf([&] { formOf(blanked); }).find("starts with a blank")) << blank;
      egp_ObjGraph back;
      readFrom(back, formOf(blanked, esm_IO_BINARY), esm_IO_BINARY);
      EXPECT_STREQ(blank, tag(back).cStr());
    }
    // A zero byte inside a tag is written and read back in binary; text,
    // which ends at a zero byte, refuses it.
    egp_ObjGraph zeroed = graph;
    tag(zeroed) = "";
    tag(zeroed).append("a\0b", 3);
    egp_ObjGraph back;
    readFrom(back, formOf(zeroed, esm_IO_BINARY), esm_IO_BINARY);
    EXPECT_TRUE(tag(back) == tag(zeroed));
    EXPECT_NE(std::string::npos, errorOf([&] { formOf(zeroed); }).find("holds a zero byte"));
    // A line end behind the zero byte is refused in binary as well.
    for (const char* end : {"\n", "\r"}) {
      egp_ObjGraph ended;
      tag(ended).append("a\0b", 3);
      tag(ended).append(end, 1);
      EXPECT_NE(std::string::npos, errorOf([&] { formOf(ended, esm_IO_BINARY); }).find("holds a line end")) << end;
    }
  }
  std::string text = formOf(graph);
  EXPECT_EQ(0u, text.find("egp_ObjGraph 1.01 raw tag = raw\nspatial tag = \nobj tag = fused weights \n"
                          "principal matrix = ets_Float3DMat ( ( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) )\n"
                          "number of nodes = 2\n\nnode index 0: egp_ObjNode id = 0\n"));

  // Version 1.00 ends after the edges and keeps the generic object.
  std::string old = text.substr(0, text.find("generic object ref"));
  old.replace(old.find("1.01"), 4, "1.00");
  egp_ObjGraph back;
  back.genericObjectRefE.assign(ebs_FloatObj(9));
  readFrom(back, old);
  EXPECT_EQ(2, back.numberOfNodes());
  EXPECT_EQ(9, static_cast<const ebs_FloatObj*>(back.genericObjectRefE.get())->value);
  std::string newer = text;
  newer.replace(newer.find("1.01"), 4, "1.02");
  EXPECT_NE(std::string::npos, errorOf([&] { readFrom(back, newer); }).find("higher version number"));
  std::string wrong = text;
  wrong.replace(wrong.find("node index 0"), 12, "node index 1");
  EXPECT_EQ("ert_Error egp_ObjGraph::read( esm_InStream& inA ): wrong node index '1' read; '0' expected",
            errorOf([&] { readFrom(back, wrong); }));

  // Stored counts below 0 are taken as they stand: no nodes, no edges, and
  // the generic object after them is still read.
  std::string negative = formOf(egp_ObjGraph());
  negative.replace(negative.find("number of nodes = 0"), 19, "number of nodes = -3");
  negative.replace(negative.find("number of edges = 0"), 19, "number of edges = -1");
  egp_ObjGraph none = graph;
  EXPECT_EQ("(no error)", errorOf([&] { readFrom(none, negative); }));
  EXPECT_EQ(0, none.numberOfNodes());
  EXPECT_EQ(0, none.numberOfEdges());
  EXPECT_TRUE(none.genericObjectRefE.isNull());
}

}  // namespace
