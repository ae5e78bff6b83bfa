/*
 * Runs evc_CueGraph through its text form, import and export, equality, refusals, painting and its
 * typed pointer. Most tests begin with spatial(), a small egp_SpatialGraph that import or create
 * packs into the cue graph's arrays and exportGraph unpacks again. A test then damages one member
 * directly, since the fields are public, and watches which check reacts. Refusals are compared as
 * whole messages: errorOf runs a lambda and yields the error text, or "(no error)" when nothing
 * was thrown. Several tests also look at the target after a refusal, because the checks must run
 * before anything is changed.
 */
#include "Kernel/common/src/VisualCue/cuegraph.h"

#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Graphics/testing/recording_graphics.h"
#include "Kernel/common/src/VisualCue/floatcue.h"
#include "Kernel/common/src/VisualCue/testing/stand_ins.h"
#include "Kernel/common/src/VisualCue/testing/vc_test_util.h"

namespace {

using evc_test::err;
using evc_test::errorOf;
using evc_test::formOf;
using evc_test::HalfIntegrator;
using evc_test::readFrom;

class CueGraphs : public evc_test::VisualCueTest {};

// Compared character for character with what write produces, so spacing counts, including the two
// blanks after "group bit field arr =". Version number 102 appears as 1.02. The older texts below
// are cut from this one.
const char kDefaultText[] =
    "evc_CueGraph evc_CueGraph version = 1.02\n"
    "spatial tag = \"\"\n"
    "cluster ref = ebs_ObjectRef to NULL \n"
    "cue collection ref = ebs_ObjectRef to NULL \n"
    "integrator ref = ebs_ObjectRef to NULL \n"
    "id arr = ebs_IntArr size = 0 (  )\n"
    "group bit field arr =  ebs_IntArr size = 0 (  )\n"
    "connection arr = ebs_IntArr size = 0 (  )\n"
    "cue image width = 0\n"
    "cue image height = 0\n";

// Three nodes (ids 10, 11, 12) at (i, 2i, 3i) with edges (0, 1) and (1, 2);
// node 1's bit field is bitFieldA.
egp_SpatialGraph spatial(uint32 bitFieldA = 0x4) {
  egp_SpatialGraph graph;
  graph.numberOfNodes(3);
  for (int32 i = 0; i < 3; ++i) {
    float f = static_cast<float>(i);
    graph.node(i).position = ets_Float3DVec(f, 2 * f, 3 * f);
    graph.node(i).id = 10 + i;
    // No node is given bit 31 here, so finding it set after an export shows that exportGraph added
    // it.
    graph.node(i).groupBF = ebs_BitField(i == 1 ? bitFieldA : 0x2u);
  }
  graph.addEdge(0, 1);
  graph.addEdge(1, 2);
  graph.spatialTag = "face";
  return graph;
}

// isConsistent compares the collection's size with the cluster's, so countA decides the outcome: 3
// fits the graph from spatial(), 2 does not.
evc_CueArr floatCues(int32 countA) {
  evc_CueArr arr;
  arr.cueArrE.size(countA);
  arr.create(evc_classIdOf(evc_CID_FloatCue));
  return arr;
}

TEST_F(CueGraphs, DefaultTextFormAndOlderVersions) {
  evc_CueGraph graph;
  EXPECT_EQ(formOf(graph), kDefaultText);
  evc_CueGraph back;
  back.spatialTagE = "kept";
  readFrom(back, kDefaultText);
  EXPECT_TRUE(back == graph);
  // Needs its own check, because operator== ignores the tag.
  EXPECT_EQ(std::string(back.spatialTagE.cStr()), "");

  // 1.01 has no integrator row, 1.00 no spatial tag either: both stay.
  std::string v101 = kDefaultText;
  v101.replace(v101.find("1.02"), 4, "1.01");
  // The erased length covers the row and its newline, so the next key follows directly, as the
  // reader expects.
  v101.erase(v101.find("integrator ref"), std::string("integrator ref = ebs_ObjectRef to NULL \n").size());
  std::string v100 = v101;
  v100.replace(v100.find("1.01"), 4, "1.00");
  // Cut from v101, so this text lacks both the integrator row and the tag row.
  v100.erase(v100.find("spatial tag"), std::string("spatial tag = \"\"\n").size());
  for (bool tagRead : {true, false}) {
    const std::string& text = tagRead ? v101 : v100;
    evc_CueGraph old;
    old.spatialTagE = "kept";
    old.integratorRefE.ptr().adopt(new HalfIntegrator());
    // The width row exists in all three versions, so this 7 must give way to the 0 in the text
    // even where tag and integrator are kept.
    old.cueImageWidthE = 7;
    readFrom(old, text);
    EXPECT_NE(old.integrator(), nullptr);
    EXPECT_EQ(old.cueImageWidthE, 0);
    EXPECT_EQ(std::string(old.spatialTagE.cStr()), tagRead ? "" : "kept");
  }
}

// Read takes a reference of any class; the accessors test the class
// before the object is used as a cluster, collection or integrator.
TEST_F(CueGraphs, ReadTakesReferencesOfOtherClassesTheAccessorsRefuse) {
  const std::string clusterError = "const ege_Cluster3D& evc_CueGraph::cluster() const:\nthe graph holds no cluster";
  const std::string collectionError =
      "const evc_CueCollection& evc_CueGraph::cueCollection() const:\nthe graph holds no cue collection";
  // Each round puts a float cue into one reference: 0 the cluster, 1 the cue collection, 2 the
  // integrator.
  for (int32 r = 0; r < 3; ++r) {
    evc_CueGraph source;
    source.create(spatial(), floatCues(3));
    ebs_ObjectRef& replaced = r == 0 ? source.clusterRefE : r == 1 ? source.cueCollectionRefE : source.integratorRefE;
    replaced.assign(evc_FloatCue());
    const std::string text = formOf(source);
    evc_CueGraph graph;
    EXPECT_EQ(errorOf([&] { readFrom(graph, text); }), "(no error)") << r;
    // Writing the graph again gives the same text, so the object of the unexpected class was kept
    // by read and not dropped.
    EXPECT_EQ(formOf(graph), text);
    EXPECT_EQ(errorOf([&] { graph.cluster(); }), r == 0 ? err(clusterError) : "(no error)") << r;
    EXPECT_EQ(errorOf([&] { graph.cueCollection(); }), r == 1 ? err(collectionError) : "(no error)") << r;
    // Null in every round for two reasons: in rounds 0 and 1 the reference is empty, in round 2 it
    // holds an object of another class.
    EXPECT_EQ(graph.integrator(), nullptr);
    // isConsistent does not look at the integrator, so only round 2 passes.
    EXPECT_EQ(graph.isConsistent(), r == 2) << r;
  }
}

TEST_F(CueGraphs, EqualityAssignmentAndFree) {
  evc_CueGraph a;
  a.create(spatial(), floatCues(3));
  a.cueImageWidthE = 64;
  evc_CueGraph b(a);
  EXPECT_TRUE(a == b);
  // The copy holds a collection object of its own; the graphs are equal by content, not by
  // sharing.
  EXPECT_NE(a.cueCollectionRefE.get(), b.cueCollectionRefE.get());
  EXPECT_EQ(b.cueImageWidthE, 64);
  b.spatialTagE = "other";
  b.cueImageHeightE = 9;
  b.integratorRefE.ptr().adopt(new HalfIntegrator());
  EXPECT_TRUE(a == b);
  b.idArrE[2] = 99;
  EXPECT_FALSE(a == b);
  // The class comparison in ebs_Object::operator== fails first, before the cast to evc_CueGraph.
  EXPECT_FALSE(a == evc_CueArr());
  EXPECT_EQ(errorOf([&] { a = evc_CueArr(); }),
            err("ebs_Object& evc_CueGraph::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'evc_CueArr&' into 'evc_CueGraph&'"));

  b.free();
  EXPECT_TRUE(b.clusterRefE.isNull());
  EXPECT_TRUE(b.cueCollectionRefE.isNull());
  // Sizes are not negative, so a zero sum means that all three arrays are empty.
  EXPECT_EQ(b.idArrE.size() + b.groupBitFieldArrE.size() + b.connectionArrE.size(), 0);
  EXPECT_EQ(std::string(b.spatialTagE.cStr()), "other");
  EXPECT_NE(b.integrator(), nullptr);
  EXPECT_EQ(b.cueImageHeightE, 9);
}

TEST_F(CueGraphs, ImportAndExportKeepNodesAligned) {
  evc_CueGraph graph;
  graph.import(spatial());
  ASSERT_EQ(graph.connectionArrE.size(), 2);
  EXPECT_EQ(graph.connectionArrE[0], 0x00000001);
  // Edge (1, 2) packs as (1 << 16) | 2 = 0x00010002.
  EXPECT_EQ(graph.connectionArrE[1], 0x00010002);
  EXPECT_EQ(graph.idArrE[2], 12);
  EXPECT_EQ(graph.groupBitFieldArrE[1], 0x4);
  EXPECT_EQ(graph.cluster()[2].z, 6.0f);
  EXPECT_EQ(std::string(graph.spatialTagE.cStr()), "face");
  // import frees the graph and sets no collection; create is the call that adds one.
  EXPECT_TRUE(graph.cueCollectionRefE.isNull());

  egp_SpatialGraph out;
  graph.exportGraph(out);
  ASSERT_EQ(out.numberOfNodes(), 3);
  ASSERT_EQ(out.numberOfEdges(), 2);
  for (int32 i = 0; i < 3; ++i) {
    EXPECT_EQ(out.node(i).id, 10 + i);
    EXPECT_EQ(out.node(i).position.y, 2.0f * static_cast<float>(i));
    // Export sets bit 31 on top of the stored word: node 1's 0x4 leaves as 0x80000004.
    EXPECT_EQ(out.node(i).groupBF.word & 0x80000000u, 0x80000000u);
  }
  EXPECT_EQ(out.edge(1).index1, 1);
  EXPECT_EQ(out.edge(1).index2, 2);
  EXPECT_EQ(std::string(out.spatialTag.cStr()), "face");

  // A node with bit field 0 keeps its place (positions, ids and bit fields
  // stay aligned with the connections).
  graph.import(spatial(0));
  EXPECT_EQ(graph.cluster().size(), 3);
  EXPECT_EQ(graph.idArrE[1], 11);
  EXPECT_EQ(graph.idArrE[2], 12);
  EXPECT_EQ(graph.groupBitFieldArrE[1], 0);

  // Positions from a cluster of another size are refused untouched.
  ege_Cluster3D four;
  four.size(4);
  EXPECT_EQ(errorOf([&] { graph.exportGraph(four, out); }),
            err("const evc_CueGraph& evc_CueGraph::export( const ege_Cluster3D& clusterA, egp_SpatialGraph& graphA ) "
                "const: clusterA and *this have different number of nodes"));
  // The sizes are compared before graphA.free(), so out still has the nodes of the earlier export.
  EXPECT_EQ(out.numberOfNodes(), 3);
}

TEST_F(CueGraphs, ImportTakesTheNodeIndicesAConnectionCanHold) {
  // The upper half of a connection reads back signed, the lower unsigned.
  struct Case {
    int32 index1, index2;
    int32 connection;  // -1: refused
  };
  // The first two rows sit on the limits. In the third, 0x8000 in the upper half would read back
  // as -32768. In the fourth, 0x10000 would spill into the upper half and turn edge (0, 65536)
  // into (1, 0).
  const Case cases[] = {
      {0, 0x8000, 0x00008000},
      {0x7FFF, 0xFFFF, 0x7FFFFFFF},
      {0x8000, 0, -1},
      {0, 0x10000, -1},
  };
  egp_SpatialGraph big;
  // 0x10001 nodes make index 0x10000 a real node, so the refusal comes from the packing limit and
  // not from a missing node.
  big.numberOfNodes(0x10001);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index1 << " " << c.index2);
    // Drops the previous case's edge, so the one under test is edge 0, as the message expects.
    big.numberOfEdges(0);
    big.addEdge(c.index1, c.index2);
    evc_CueGraph graph;
    graph.import(spatial());
    if (c.connection < 0) {
      EXPECT_EQ(errorOf([&] { graph.import(big); }),
                err("evc_CueGraph& evc_CueGraph::import( const egp_SpatialGraph& graphA ):\nedge 0 joins nodes " +
                    std::to_string(c.index1) + " and " + std::to_string(c.index2) +
                    "; connections hold first node indices up to 32767 and second ones up to 65535"));
      EXPECT_NE(errorOf([&] { graph.create(big, evc_CueArr()); }), "(no error)");
      // import checks all edges before it frees, so the three nodes loaded above survive both
      // refused calls.
      EXPECT_EQ(graph.idArrE.size(), 3);
      EXPECT_EQ(graph.cluster().size(), 3);
      continue;
    }
    graph.import(big);
    ASSERT_EQ(graph.connectionArrE.size(), 1);
    EXPECT_EQ(graph.connectionArrE[0], c.connection);
    egp_SpatialGraph out;
    graph.exportGraph(out);
    ASSERT_EQ(out.numberOfEdges(), 1);
    EXPECT_EQ(out.edge(0).index1, c.index1);
    EXPECT_EQ(out.edge(0).index2, c.index2);
  }
}

TEST_F(CueGraphs, ConsistencyAndRefusalsOfIncompleteGraphs) {
  evc_CueGraph graph;
  EXPECT_FALSE(graph.isConsistent());
  graph.create(spatial(), floatCues(3));
  EXPECT_TRUE(graph.isConsistent());
  // The 3 is not passed on: trafo asks the held collection for precision 0, and these float cues
  // yield no transform.
  EXPECT_TRUE(graph.trafo(3).isNull());

  egp_SpatialGraph out;
  const std::string exportSig = "const evc_CueGraph& evc_CueGraph::export( egp_SpatialGraph& graphA ) const:\n";
  evc_CueGraph bad(graph);
  bad.connectionArrE[1] = 0x00030000;  // Upper index equals the node count.
  EXPECT_FALSE(bad.isConsistent());
  EXPECT_EQ(errorOf([&] { bad.exportGraph(out); }),
            err(exportSig + "connection 1 (0x00030000) names a node outside the graph's 3 nodes"));
  bad = graph;
  // 0xFFFF0001 >> 16 gives -1, which only the test for a negative upper index catches; the lower
  // index 1 is valid.
  bad.connectionArrE[0] = static_cast<int32>(0xFFFF0001u);  // Upper index -1.
  EXPECT_FALSE(bad.isConsistent());
  bad = graph;
  bad.idArrE.size(2);
  EXPECT_FALSE(bad.isConsistent());
  EXPECT_EQ(errorOf([&] { bad.exportGraph(out); }),
            err(exportSig + "the graph is inconsistent: 3 points, 2 ids, 3 group bit fields"));
  bad = graph;
  // Two cues for three nodes. Only isConsistent notices this, as checkNodes does not look at the
  // collection.
  bad.cueCollectionRefE.ptr().adopt(new evc_CueArr(floatCues(2)));
  EXPECT_FALSE(bad.isConsistent());
  bad.cueCollectionRefE.release();
  EXPECT_FALSE(bad.isConsistent());
  EXPECT_EQ(errorOf([&] { bad.trafo(0); }),
            err("const evc_CueCollection& evc_CueGraph::cueCollection() const:\nthe graph holds no cue collection"));
  bad.free();
  EXPECT_EQ(errorOf([&] { bad.exportGraph(out); }), err(exportSig + "the graph holds no cluster"));
  // Each refused export threw before out was freed or filled.
  EXPECT_EQ(out.numberOfNodes(), 0);
}

TEST_F(CueGraphs, PaintDrawsTheExportedSpatialGraph) {
  evc_CueGraph graph;
  graph.import(spatial());
  egp_SpatialGraph exported;
  graph.exportGraph(exported);
  egr_test::Recording viaGraph, viaSpatial;
  graph.paint(egr_test::RecordingGraphics(&viaGraph), 5, 7);
  exported.paint(egr_test::RecordingGraphics(&viaSpatial), 5, 7);
  // Without this, two empty recordings would pass as equal.
  EXPECT_FALSE(viaGraph.calls.empty());
  EXPECT_EQ(viaGraph.calls, viaSpatial.calls);

  graph.free();
  egr_test::Recording none;
  // paint runs checkNodes under its own signature before exporting, so the message names paint and
  // not export.
  EXPECT_EQ(errorOf([&] { graph.paint(egr_test::RecordingGraphics(&none), 0, 0); }),
            err("void evc_CueGraph::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const:\nthe graph "
                "holds no cluster"));
  EXPECT_TRUE(none.calls.empty());
}

TEST_F(CueGraphs, PointerHoldsCueGraphsOnly) {
  evc_CueGraphPtr ptr;
  ptr.create(evc_classIdOf(evc_CID_CueGraph));
  evc_CueGraph* held = ptr.get();
  ebs_ObjectPtr image;
  image.adopt(new evc_test::PointImage());
  EXPECT_EQ(errorOf([&] { ptr = image; }),
            err("evc_CueGraphPtr& evc_CueGraphPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot assign "
                "pointer to 'evc_CueImage'"));
  // The refused assignment leaves the pointer on the object it held, while a null pointer,
  // assigned next, is accepted.
  EXPECT_EQ(ptr.get(), held);
  ptr = ebs_ObjectPtr();
  EXPECT_TRUE(ptr.isNull());
}

}  // namespace
namespace {

// A stored graph of 450 nodes joined every way (100000 connections, 400 KB)
// exports in a blink; adding its edges one by one, each scanning those before
// it, took minutes. Repeats, in either order, still join two nodes once.
TEST_F(CueGraphs, ExportsManyConnectionsAtOnce) {
  // 450 nodes give 450 * 449 / 2 = 101025 distinct pairs, enough to fill m connections without a
  // repeat.
  const int32 n = 450, m = 100000;
  egp_SpatialGraph g;
  g.numberOfNodes(n);
  for (int32 i = 0; i < n; ++i) g.node(i).groupBF = ebs_BitField(1u);
  evc_CueGraph graph;
  graph.import(g);
  // The two extra slots take the repeats of pair (0, 1), one of them reversed.
  graph.connectionArrE.size(m + 2);
  int32 k = 0;
  for (int32 a = 0; a < n && k < m; ++a) {
    for (int32 b = a + 1; b < n && k < m; ++b) graph.connectionArrE[k++] = (a << 16) | b;
  }
  graph.connectionArrE[k++] = (1 << 16) | 0;
  graph.connectionArrE[k++] = (0 << 16) | 1;
  egp_SpatialGraph out;
  graph.exportGraph(out);
  // Both repeats are dropped, leaving m edges.
  ASSERT_EQ(out.numberOfEdges(), m);
  // The kept edges stay in connection order, so the last one is the last distinct pair, (404,
  // 414).
  EXPECT_EQ(out.edge(m - 1).index1, graph.connectionArrE[m - 1] >> 16);
  EXPECT_EQ(out.edge(m - 1).index2, graph.connectionArrE[m - 1] & 0xFFFF);
  // The edge must point at the node inside out itself, not at a copy.
  EXPECT_EQ(out.edge(m - 1).node2Ptr.get(), &out.node(graph.connectionArrE[m - 1] & 0xFFFF));
}

}  // namespace
