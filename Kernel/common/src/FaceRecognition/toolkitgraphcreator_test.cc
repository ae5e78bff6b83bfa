// The toolkit graph creator: its stored versions, the node extraction's
// exchanged order, cap and group mask, the template bent onto the face, and
// its refusals (missing graph, an id asked twice, ids not found).
#include "Kernel/common/src/FaceRecognition/toolkitgraphcreator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Tensor/rect.h"

namespace {

// n nodes with ids 100 + i on a bent line; node i carries group bits 1 | (i << 1).
egp_SpatialGraph tgcFace(int32 nA) {
  egp_SpatialGraph g;
  g.numberOfNodes(nA);
  for (int32 i = 0; i < nA; ++i) {
    g.node(i).id = 100 + i;
    g.node(i).groupBF.word = 1u | (static_cast<uint32>(i) << 1);
    g.node(i).position = ets_Float3DVec(10.0f + 3.0f * i, 20.0f + 0.5f * i * i, 0.0f);
  }
  return g;
}

epi_CommonDCR tgcCarrier(const egp_SpatialGraph& graphA) {
  epi_CommonDCR dcr;
  dcr.set(epi_MAIN_SPATIAL_GRAPH) = graphA.clone();
  dcr.setApproved(true);
  return dcr;
}

// The ids of the toolkit graph after one run (the run's error into errorA).
std::vector<int32> tgcRun(vfr_ToolkitGraphCreator& mA, const egp_SpatialGraph& faceA, std::string& errorA,
                          epi_CommonDCR* resultA = nullptr) {
  epi_CommonDCR dcr = tgcCarrier(faceA);
  errorA = fa_test::errorOf([&] { mA.in(dcr); });
  std::vector<int32> ids;
  if (const auto* g = dynamic_cast<const egp_SpatialGraph*>(dcr.heldObject(epi_TOOLKIT_GRAPH))) {
    for (int32 i = 0; i < g->numberOfNodes(); ++i) ids.push_back(g->node(i).id);
  }
  if (resultA != nullptr) *resultA = dcr;
  return ids;
}

TEST(ToolkitGraphCreatorTest, StoredFormsAndVersions) {
  vfr_init();
  vfr_ToolkitGraphCreator m;
  EXPECT_EQ(0u, m.groupBfMaskE.word);
  EXPECT_EQ(3, m.maxNodesE);
  m.idArrE.append(104);
  m.idArrE.append(101);
  m.groupBfMaskE.word = 0x21;
  m.maxNodesE = 7;
  const std::string text = fa_test::formOf(m);
  for (const char* line : {"\nvfr_ToolkitGraphCreator version = 1.02\nid arr = ", "\ngroup bf mask = 0X21\n",
                           "\nmax nodes = 7\n", "\nout graph ref = "}) {
    EXPECT_TRUE(fa_test::contains(text, line)) << line;
  }
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    const std::string form = fa_test::formOf(m, type);
    vfr_ToolkitGraphCreator back;
    esm_InMemStream in(form.data(), static_cast<int64>(form.size()), type);
    back.read(in);
    EXPECT_EQ(form, fa_test::formOf(back, type));
  }
  // 1.00 has neither the cap nor the template; 1.01 no template: the
  // fields keep what they held.
  std::string old = text;
  old.replace(old.find("1.02"), 4, "1.00");
  old.erase(old.find("max nodes ="));
  vfr_ToolkitGraphCreator back;
  back.maxNodesE = 9;
  back.outGraphRefE.assign(tgcFace(2));
  esm_InMemStream in(old.data(), static_cast<int64>(old.size()), esm_IO_ASCII);
  ASSERT_EQ("(no error)", fa_test::errorOf([&] { back.read(in); }));
  EXPECT_EQ(9, back.maxNodesE);
  EXPECT_FALSE(back.outGraphRefE.isNull());
  EXPECT_EQ(0x21u, back.groupBfMaskE.word);
  old = text;
  old.replace(old.find("1.02"), 4, "1.01");
  old.erase(old.find("out graph ref ="));
  esm_InMemStream in1(old.data(), static_cast<int64>(old.size()), esm_IO_ASCII);
  ASSERT_EQ("(no error)", fa_test::errorOf([&] { back.read(in1); }));
  EXPECT_EQ(7, back.maxNodesE);
  std::string newer = text;
  newer.replace(newer.find("1.02"), 4, "1.03");
  esm_InMemStream in3(newer.data(), static_cast<int64>(newer.size()), esm_IO_ASCII);
  EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { back.read(in3); }), "is newer than version number '102'"));

  EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { m = static_cast<const ebs_Object&>(ebs_IntArr()); }),
                                "ebs_Object& vfr_ToolkitGraphCreator::operator=( const ebs_Object& objectA ) : cannot "
                                "convert class 'ebs_IntArr&' into 'vfr_ToolkitGraphCreator&'"));
  vfr_ToolkitGraphCreator copy(static_cast<const ebs_Object&>(m));
  EXPECT_EQ(fa_test::formOf(m), fa_test::formOf(copy));
}

TEST(ToolkitGraphCreatorTest, ExtractionOrderCapAndMask) {
  vfr_init();
  struct Case {
    std::vector<int32> ids;
    uint32 mask;
    int32 maxNodes;
    int32 nodes;
    std::vector<int32> expected;
    const char* error;
  };
  const Case cases[] = {
      {{}, 0, 3, 10, {100, 101, 102}, nullptr},
      {{}, 0, 20, 10, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109}, nullptr},
      {{110, 103, 101}, 0, 3, 12, {110, 103, 101}, nullptr},
      // Exchanges: 4,1,2,3,0 -> 4,0,2,3,1 -> 4,0,3,2,1.
      {{104, 100, 103}, 0, 5, 10, {104, 100, 103, 102, 101}, nullptr},
      {{104, 101, 106, 102}, 0, 3, 10, {104, 101, 106}, "extracted 3 of 4 requested nodes"},
      {{}, 0, 3, 0, {}, nullptr},
      {{100}, 0, 3, 0, {}, "id '100' not found in graph"},
      // Node 2 (bits 0b101) has bit 2, node 3 (0b111) too, node 4 (0b1001) not.
      {{102, 103}, 0x4, 3, 6, {102, 103, 100}, nullptr},
      {{104}, 0x4, 3, 6, {}, "id '104' not found in graph"},
      {{101, 101}, 0, 3, 6, {}, "id '101' requested twice"},
      {{101}, 0, -2, 6, {}, "extracted -2 of 1 requested nodes"},
      {{}, 0, -2, 6, {}, "extracted -2 of 0 requested nodes"},
  };
  for (const Case& c : cases) {
    vfr_ToolkitGraphCreator m;
    for (int32 id : c.ids) m.idArrE.append(id);
    m.groupBfMaskE.word = c.mask;
    m.maxNodesE = c.maxNodes;
    std::string error;
    epi_CommonDCR result;
    const std::vector<int32> ids = tgcRun(m, tgcFace(c.nodes), error, &result);
    const int32 line = static_cast<int32>(&c - cases);
    EXPECT_EQ(c.expected, ids) << line;
    if (c.error == nullptr) {
      EXPECT_EQ("(no error)", error) << line;
    } else {
      EXPECT_TRUE(fa_test::contains(error, std::string("In module")) &&
                  fa_test::contains(error, std::string("void vfr_ToolkitGraphCreator::inProcess() const: ") + c.error))
          << line << ": " << error;
    }
    // The box is written before the extraction's checks, never for an id asked twice.
    const bool twice = c.error != nullptr && fa_test::contains(c.error, "twice");
    EXPECT_EQ(!twice, result.heldObject(epi_TOOLKIT_BOUNDING_BOX) != nullptr) << line;
    EXPECT_EQ(!twice, result.heldObject(epi_TOOLKIT_GRAPH) != nullptr) << line;
  }

  // Nodes carry their bits and positions; the box is that of every node.
  vfr_ToolkitGraphCreator m;
  m.idArrE.append(105);
  std::string error;
  epi_CommonDCR result;
  tgcRun(m, tgcFace(6), error, &result);
  const egp_SpatialGraph& out = result.spatialGraph(epi_TOOLKIT_GRAPH);
  EXPECT_EQ(tgcFace(6).node(5), out.node(0));
  EXPECT_EQ(0xbu, out.node(0).groupBF.word);
  const ets_FloatRect& box = result.boundingBox();
  EXPECT_FLOAT_EQ(10.0f, box.vecMin.x);
  EXPECT_FLOAT_EQ(20.0f, box.vecMin.y);
  EXPECT_FLOAT_EQ(25.0f, box.vecMax.x);
  EXPECT_FLOAT_EQ(32.5f, box.vecMax.y);

  epi_CommonDCR empty;
  empty.setApproved(true);
  EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { m.in(empty); }),
                                "void vfr_ToolkitGraphCreator::inProcess() const: epi_MAIN_SPATIAL_GRAPH missing"));
}

// A long stored list of distinct ids is checked for repeats in one pass:
// comparing each id with all before it took 5 * 10^11 steps at this length.
TEST(ToolkitGraphCreatorTest, LongIdListCheckedOnce) {
  vfr_init();
  vfr_ToolkitGraphCreator m;
  m.idArrE.size(1000000);
  for (int32 i = 0; i < m.idArrE.size(); ++i) m.idArrE[i] = 1000000 - i;
  std::string error;
  tgcRun(m, tgcFace(6), error);
  EXPECT_TRUE(fa_test::contains(error, std::string("id '1000000' not found in graph"))) << error;
}

// Entries of the classes written are reused, so that a caller holding the
// earlier box or toolkit graph sees the new one; entries of another class
// are replaced. A toolkit entry holding the face graph itself is emptied and
// filled from the face as it was.
TEST(ToolkitGraphCreatorTest, CarrierEntriesReused) {
  vfr_init();
  egp_SpatialGraph shape = tgcFace(3);
  struct Case {
    bool fromTemplate;
    bool graphHeld;  // else an object of another class under the toolkit id
    std::vector<int32> expected;
  };
  const Case cases[] = {{false, true, {102, 101, 100}},
                        {false, false, {102, 101, 100}},
                        {true, true, {100, 101, 102}},
                        {true, false, {100, 101, 102}}};
  for (const Case& c : cases) {
    const int32 line = static_cast<int32>(&c - cases);
    vfr_ToolkitGraphCreator m;
    m.idArrE.append(102);
    if (c.fromTemplate) m.outGraphRefE.assign(shape);
    epi_CommonDCR dcr = tgcCarrier(tgcFace(5));
    ebs_ObjectPtr box, graph;
    box.adopt(new ets_FloatRect(1.0f, 2.0f, 3.0f, 4.0f));
    egp_SpatialGraph earlier = tgcFace(9);
    if (c.graphHeld) {
      graph.adopt(new egp_SpatialGraph(earlier));
    } else {
      graph.adopt(new ebs_IntArr());
    }
    dcr.set(epi_TOOLKIT_BOUNDING_BOX) = box;
    dcr.set(epi_TOOLKIT_GRAPH) = graph;
    ASSERT_EQ("(no error)", fa_test::errorOf([&] { m.in(dcr); })) << line;
    EXPECT_EQ(box.get(), dcr.heldObject(epi_TOOLKIT_BOUNDING_BOX)) << line;
    EXPECT_FLOAT_EQ(28.0f, static_cast<const ets_FloatRect&>(*box.get()).vecMax.y) << line;
    EXPECT_EQ(c.graphHeld, graph.get() == dcr.heldObject(epi_TOOLKIT_GRAPH)) << line;
    const egp_SpatialGraph& out = dcr.spatialGraph(epi_TOOLKIT_GRAPH);
    std::vector<int32> ids;
    for (int32 i = 0; i < out.numberOfNodes(); ++i) ids.push_back(out.node(i).id);
    EXPECT_EQ(c.expected, ids) << line;
  }

  // The face graph shared as the toolkit graph.
  vfr_ToolkitGraphCreator m;
  m.idArrE.append(103);
  m.idArrE.append(101);
  epi_CommonDCR dcr = tgcCarrier(tgcFace(6));
  dcr.set(epi_TOOLKIT_GRAPH) = dcr.set(epi_MAIN_SPATIAL_GRAPH).ptr();
  ASSERT_EQ("(no error)", fa_test::errorOf([&] { m.in(dcr); }));
  const egp_SpatialGraph& out = dcr.spatialGraph(epi_TOOLKIT_GRAPH);
  EXPECT_EQ(&out, dcr.heldObject(epi_MAIN_SPATIAL_GRAPH));
  ASSERT_EQ(3, out.numberOfNodes());
  EXPECT_EQ(103, out.node(0).id);
  EXPECT_EQ(101, out.node(1).id);
  EXPECT_EQ(102, out.node(2).id);
  EXPECT_EQ(tgcFace(6).node(3), out.node(0));
}

TEST(ToolkitGraphCreatorTest, TemplateBentOntoTheFace) {
  vfr_init();
  // The face is the template turned by 30 degrees, scaled by 1.5 and moved;
  // the template has one node the face lacks.
  egp_SpatialGraph shape = tgcFace(8);
  shape.node(6).id = 900;
  shape.node(6).groupBF.word = 0x80;
  // A node without group bits is carried along too, its z kept.
  shape.node(7).id = 901;
  shape.node(7).groupBF.word = 0;
  shape.node(7).position.z = 2.5f;
  const float c = std::cos(0.5235988f) * 1.5f, s = std::sin(0.5235988f) * 1.5f;
  auto move = [&](const ets_Float3DVec& pA) {
    return ets_Float3DVec(c * pA.x - s * pA.y + 40.0f, s * pA.x + c * pA.y - 5.0f, 0.0f);
  };
  egp_SpatialGraph face = tgcFace(6);
  for (int32 i = 0; i < 6; ++i) face.node(i).position = move(face.node(i).position);
  vfr_ToolkitGraphCreator m;
  m.outGraphRefE.assign(shape);
  m.idArrE.append(555);  // plays no part
  m.maxNodesE = 1;
  std::string error;
  epi_CommonDCR result;
  const std::vector<int32> ids = tgcRun(m, face, error, &result);
  ASSERT_EQ("(no error)", error);
  EXPECT_EQ((std::vector<int32>{100, 101, 102, 103, 104, 105, 900, 901}), ids);
  const egp_SpatialGraph& out = result.spatialGraph(epi_TOOLKIT_GRAPH);
  EXPECT_EQ(0x80u, out.node(6).groupBF.word);
  for (int32 i = 0; i < 8; ++i) {
    const ets_Float3DVec want = move(shape.node(i).position);
    EXPECT_NEAR(want.x, out.node(i).position.x, 1e-3) << i;
    EXPECT_NEAR(want.y, out.node(i).position.y, 1e-3) << i;
    EXPECT_EQ(shape.node(i).position.z, out.node(i).position.z) << i;
  }
  m.outGraphRefE.assign(ebs_IntArr());
  EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { m.in(tgcCarrier(face)); }), "cannot convert class 'ebs_IntArr&'"));
}

}  // namespace
