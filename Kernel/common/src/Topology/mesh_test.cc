// The triangle mesh: stored forms and their refusals, queries, symmetry, the
// sorted edge arrays, the transforms and principalAlt, the editing operations
// on the examples of their description, and the triangle queries.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Topology/mesh.h"
#include "Kernel/common/src/Topology/model.h"
#include "Kernel/common/src/Topology/testing/tp_test_util.h"

namespace {

using vtp_test::err;
using vtp_test::errorOf;
using vtp_test::formOf;
using vtp_test::ids;
using vtp_test::readFrom;

class MeshTest : public vtp_test::TopologyTest {};

// Nodes at the given x-y (z = 0), ids 10 + i, no mirrors; triangles.
vtp_Mesh meshOf(std::initializer_list<ets_Float2DVec> pointsA, std::initializer_list<ets_Int3DVec> trianglesA) {
  vtp_Mesh m;
  m.posArr.size(static_cast<int32>(pointsA.size()));
  int32 i = 0;
  for (const ets_Float2DVec& p : pointsA) {
    m.posArr[i] = ets_Float3DVec(p.x, p.y, 0.0f);
    m.idArr.append(10 + i);
    m.symMap.append(-1);
    ++i;
  }
  m.triagArr.size(static_cast<int32>(trianglesA.size()));
  i = 0;
  for (const ets_Int3DVec& t : trianglesA) m.triagArr[i++] = t;
  return m;
}

std::string trianglesOf(const vtp_Mesh& mA) {
  std::string s;
  for (int32 t = 0; t < mA.triangles(); ++t) {
    const ets_Int3DVec& c = mA.triagArr[t];
    s += (t ? " " : "") + std::to_string(c.x) + std::to_string(c.y) + std::to_string(c.z);
  }
  return s;
}

// Two counter-clockwise (front-facing) triangles sharing the side 0-1.
vtp_Mesh square() { return meshOf({{0, 0}, {4, 4}, {4, 0}, {0, 4}}, {{0, 2, 1}, {1, 3, 0}}); }

// The graph of a large mesh (200 x 200 nodes, 79202 triangles) is built in a
// blink; adding each side scanning the edges before it took minutes.
TEST_F(MeshTest, GraphOfALargeMesh) {
  const int32 side = 200;
  vtp_Mesh m;
  m.posArr.size(side * side);
  m.idArr.size(side * side);
  for (int32 i = 0; i < side * side; ++i) {
    m.posArr[i] = ets_Float3DVec(static_cast<float>(i % side), static_cast<float>(i / side), 0);
    m.idArr[i] = i;
  }
  m.triagArr.size(2 * (side - 1) * (side - 1));
  int32 t = 0;
  for (int32 y = 0; y + 1 < side; ++y) {
    for (int32 x = 0; x + 1 < side; ++x) {
      int32 k = y * side + x;
      m.triagArr[t++] = ets_Int3DVec(k, k + 1, k + side);
      m.triagArr[t++] = ets_Int3DVec(k + 1, k + side + 1, k + side);
    }
  }
  // Sides along x and y, and one diagonal per square.
  EXPECT_EQ(2 * side * (side - 1) + (side - 1) * (side - 1), m.graph(true).numberOfEdges());
}

TEST_F(MeshTest, FormsReadBackAndRefuseBrokenIndices) {
  vtp_Mesh m = square();
  m.setSymmetry(2, 3);
  m.scale(2.0f, nullptr);
  const std::string text = formOf(m);
  EXPECT_EQ(0u, text.find("vtp_Mesh 1.00\n{\n\tpos arr =       "));
  EXPECT_NE(std::string::npos, text.find("\n\tprincipal alt = "));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vtp_Mesh back;
    readFrom(back, formOf(m, type), type);
    EXPECT_EQ(formOf(m, esm_IO_BINARY), formOf(back, esm_IO_BINARY));
  }
  // Keys in another order, one missing (it keeps its value), an unknown one.
  vtp_Mesh kept = square();
  readFrom(kept, "vtp_Mesh 1.00 { id arr = ebs_IntArr size = 4 ( 1, 2, 3, 4 ) }");
  EXPECT_EQ(3, kept.idArr[2]);
  EXPECT_EQ("021 130", trianglesOf(kept));
  EXPECT_NE(std::string::npos, errorOf([&] { readFrom(kept, "vtp_Mesh 1.00 { size = 1 }"); }).find("'}' expected"));
  EXPECT_NE("(no error)", errorOf([&] { readFrom(kept, "vtp_Mesh 1.01 { }"); }));
  const char* const kBad[] = {
      "vtp_Mesh 1.00 { id arr = ebs_IntArr size = 3 ( 1, 2, 3 ) }",
      "vtp_Mesh 1.00 { sym map = ebs_IntArr size = 4 ( -1, -1, 4, -1 ) }",
      "vtp_Mesh 1.00 { sym map = ebs_IntArr size = 4 ( -2, -1, -1, -1 ) }",
      "vtp_Mesh 1.00 { triag arr = ets_Int3DVecArr size = 1 ( ( 0, 1, 4 ) ) }",
  };
  for (const char* bad : kBad) {
    vtp_Mesh fresh = square();
    const std::string e = errorOf([&] { readFrom(fresh, bad); });
    EXPECT_NE(std::string::npos, e.find("esm_InStream& vtp_Mesh::read( esm_InStream& inA ):\n")) << bad << ": " << e;
    EXPECT_EQ(formOf(square()), formOf(fresh));
  }
}

TEST_F(MeshTest, QueriesOfEmptyAndSmallMeshes) {
  const vtp_Mesh empty;
  EXPECT_EQ(0.0f, empty.centerOfGravity().x);
  EXPECT_EQ(0.0f, empty.rmsRadius());
  const ets_FloatRect r = empty.boundingRect();
  EXPECT_EQ(3.4028235e38f, r.vecMin.x);
  EXPECT_EQ(-3.4028235e38f, r.vecMax.y);
  EXPECT_EQ(0, empty.longestEdge().x);
  EXPECT_EQ(1, empty.longestEdge().y);
  EXPECT_EQ(0, empty.graph(true).numberOfNodes());
  vtp_Mesh m = square();
  EXPECT_EQ(2.0f, m.centerOfGravity().y);
  EXPECT_NEAR(std::sqrt(8.0f), m.rmsRadius(), 1e-6f);
  EXPECT_NEAR(std::sqrt(32.0f), m.distance(10, 11), 1e-6f);
  EXPECT_EQ(0.0f, m.distance(12, 12));
  const char* sig = "float vtp_Mesh::distance( int32 id1A, int32 id2A ) const";
  EXPECT_EQ(err(std::string(sig) + ":\nid1 (1) not in mesh"), errorOf([&] { m.distance(1, 2); }));
  EXPECT_EQ(err(std::string(sig) + ":\nid2 (2) not in mesh"), errorOf([&] { m.distance(10, 2); }));
  // The diagonal, as the first triangle's last side runs.
  EXPECT_EQ(1, m.longestEdge().x);
  EXPECT_EQ(0, m.longestEdge().y);
  // Lengths past the float range: the distance held at its end, the longest
  // of several far sides still found.
  const vtp_Mesh wide = meshOf({{-3e38f, 0}, {3e38f, 0}, {0, 4e19f}}, {{0, 1, 2}});
  EXPECT_EQ(3.4028235e38f, wide.distance(10, 11));
  const vtp_Mesh spread = meshOf({{0, 0}, {2e19f, 0}, {0, 4e19f}}, {{0, 1, 2}});
  EXPECT_EQ(1, spread.longestEdge().x);
  EXPECT_EQ(2, spread.longestEdge().y);
  EXPECT_EQ(5, m.graph(true).numberOfEdges());
  m.idArr[1] = -5;
  const egp_SpatialGraph partial = m.graph(false);
  EXPECT_EQ(3, partial.numberOfNodes());
  EXPECT_EQ(0, partial.numberOfEdges());
  EXPECT_EQ(12, partial.node(1).id);
  ets_Float3DVec lo, hi;
  m.boundingBox(lo, hi);
  EXPECT_EQ(4.0f, hi.x);
  EXPECT_EQ(0.0f, lo.z);
  // The box written into two of the mesh's own nodes: unmended, the outputs
  // were reset to the float limits before those nodes were read.
  vtp_Mesh own = m;
  own.boundingBox(own.posArr[0], own.posArr[1]);
  for (const auto& [got, want] : {std::pair(own.posArr[0], lo), std::pair(own.posArr[1], hi)}) {
    EXPECT_EQ(want.x, got.x);
    EXPECT_EQ(want.y, got.y);
    EXPECT_EQ(want.z, got.z);
  }
  EXPECT_TRUE(m == vtp_Mesh());
  EXPECT_FALSE(m == static_cast<const ebs_Object&>(m.posArr));
  EXPECT_EQ(err("ebs_Object& vtp_Mesh::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'ets_Float3DVecArr&' into 'vtp_Mesh&'"),
            errorOf([&] { m = static_cast<const ebs_Object&>(m.posArr); }));
}

TEST_F(MeshTest, SymmetryLinksAndUnlinks) {
  vtp_Mesh m = meshOf({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}, {});
  m.setSymmetry(2, 5);
  EXPECT_EQ(5, m.symMap[2]);
  EXPECT_EQ(2, m.symMap[5]);
  m.setSymmetry(2, -1);
  EXPECT_EQ(-1, m.symMap[2]);
  EXPECT_EQ(-1, m.symMap[5]);
  m.setSymmetry(3, 3);
  EXPECT_EQ(3, m.symMap[3]);
  for (const auto& bad : {std::pair<int32, int32>(1, 6), {7, 1}, {-2, 0}}) {
    EXPECT_NE("(no error)", errorOf([&] { m.setSymmetry(bad.first, bad.second); }));
  }
  EXPECT_EQ(-1, m.symMap[1]);
  // Sides outside the nodes are skipped: nothing is written, nothing refused.
  const ebs_IntArr before = m.symMap;
  for (const auto& outside : {std::pair<int32, int32>(7, -1), {-2, -1}, {6, 9}, {-1, -1}}) {
    EXPECT_EQ("(no error)", errorOf([&] { m.setSymmetry(outside.first, outside.second); }));
  }
  for (int32 i = 0; i < 6; ++i) EXPECT_EQ(before[i], m.symMap[i]);
  m.setSymmetry(0, 4);
  m.setSymmetry(1, 4);
  ets_Int3DVec out(7, 7, 7);
  m.triagArr.size(2);
  m.triagArr[0] = ets_Int3DVec(0, 3, 4);
  m.triagArr[1] = ets_Int3DVec(0, 2, 4);
  EXPECT_TRUE(m.symTriangle(0, out));
  EXPECT_EQ(1, out.z);  // node 4's partner is now 1
  EXPECT_FALSE(m.symTriangle(1, out));
  EXPECT_FALSE(m.symTriangle(2, out));
  EXPECT_EQ(4, out.x);
}

TEST_F(MeshTest, SortedEdgeArrays) {
  ets_Int2DVecArr edges;
  edges.size(3);
  edges[0] = ets_Int2DVec(0, 1), edges[1] = ets_Int2DVec(0, 3), edges[2] = ets_Int2DVec(2, 1);
  const char* sig = "int32 vtp_Mesh::getIndex( const ets_Int2DVecArr& edgeArrA, const ets_Int2DVec& edgeA )";
  EXPECT_EQ(1, vtp_Mesh::getIndex(edges, ets_Int2DVec(0, 3)));
  EXPECT_EQ(2, vtp_Mesh::getIndex(edges, ets_Int2DVec(2, 1)));
  EXPECT_EQ(err(std::string(sig) + ":\nedge (1, 0) not found."), errorOf([&] { vtp_Mesh::getIndex(edges, {1, 0}); }));
  EXPECT_EQ(err(std::string(sig) + ":\nedge (3, 0) not found."), errorOf([&] { vtp_Mesh::getIndex(edges, {3, 0}); }));
  edges[2] = ets_Int2DVec(0, 3);
  EXPECT_EQ(2, vtp_Mesh::getIndex(edges, ets_Int2DVec(0, 3)));
  EXPECT_EQ(err(std::string(sig) + ":\nedge array is empty."),
            errorOf([&] { vtp_Mesh::getIndex(ets_Int2DVecArr(), {0, 0}); }));
  // Random arrays with many repeats sort, and every element is found.
  uint32 state = 7;
  for (int32 size : {0, 1, 2, 5, 64, 300}) {
    ets_Int2DVecArr a;
    a.size(size);
    for (int32 i = 0; i < size; ++i) {
      state = state * 1664525u + 1013904223u;
      a[i] = ets_Int2DVec(static_cast<int32>(state >> 29), static_cast<int32>((state >> 20) % 3));
    }
    vtp_Mesh::sortEdges(a, 0, size);
    for (int32 i = 1; i < size; ++i) {
      EXPECT_TRUE(a[i - 1].x < a[i].x || (a[i - 1].x == a[i].x && a[i - 1].y <= a[i].y)) << size << " at " << i;
    }
    for (int32 i = 0; i < size; ++i) {
      const int32 found = vtp_Mesh::getIndex(a, a[i]);
      EXPECT_TRUE(a[found].x == a[i].x && a[found].y == a[i].y);
      EXPECT_TRUE(found + 1 == size || a[found + 1].x != a[i].x || a[found + 1].y != a[i].y);
    }
  }
  // A range reaching past the array is clipped.
  vtp_Mesh::sortEdges(edges, -3, 99);
  EXPECT_EQ(1, edges[0].y);
  // Reversed ranges from above 0 to near the int32 bottom leave the array
  // as it is (their width overflowed int32).
  const std::string before = formOf(edges, esm_IO_BINARY);
  const int32 ranges[][2] = {{INT32_MAX, INT32_MIN}, {2, INT32_MIN + 1}};
  for (const auto& r : ranges) {
    EXPECT_EXIT(
        {
          vtp_Mesh::sortEdges(edges, r[0], r[1]);
          std::exit(formOf(edges, esm_IO_BINARY) == before ? 0 : 1);
        },
        testing::ExitedWithCode(0), "")
        << r[0] << ", " << r[1];
  }
}

TEST_F(MeshTest, TransformsComposeIntoThePrincipal) {
  vtp_Mesh m = square();
  const vtp_Mesh start = m;
  const ets_Float3DVec v(1, -2, 3);
  m.translate(v);
  m.translate(ets_Float3DVec(-1, 2, -3));
  EXPECT_EQ(formOf(start, esm_IO_BINARY), formOf(m, esm_IO_BINARY));
  m.scale(2.0f, nullptr);
  EXPECT_EQ(8.0f, m.posArr[1].x);
  EXPECT_EQ(2.0f, m.principalAlt.mat.yy);
  const ets_Float3DVec c(4, 4, 0);
  m = start;
  m.scale(3.0f, &c);
  EXPECT_EQ(4.0f, m.posArr[1].x);
  EXPECT_EQ(-8.0f, m.posArr[0].x);
  // A rotation about the centre of gravity, then back to the principal frame.
  ets_Float3DMat rot;
  rot.setRotationZ(0.7f);
  m = start;
  const ets_Float3DVec g = m.centerOfGravity();
  m.transform(rot, &g);
  EXPECT_GT(std::fabs(m.posArr[0].x - start.posArr[0].x), 0.1f);
  m.alignToPrincipal();
  for (int32 i = 0; i < 4; ++i) EXPECT_NEAR(start.posArr[i].y, m.posArr[i].y, 1e-5f);
  EXPECT_NEAR(1.0f, m.principalAlt.mat.xx, 1e-6f);
  EXPECT_NEAR(0.0f, m.principalAlt.mat.xy, 1e-6f);
  // A general map moves the nodes, never the principal.
  m = start;
  m.scale(2.0f, nullptr);
  m.map(rot, &c);
  EXPECT_EQ(2.0f, m.principalAlt.mat.xx);
  // A vector or centre that is one of the mesh's own positions moves the
  // mesh as a copy of it does: it moved with its node, and the later nodes
  // by the moved value.
  struct Own {
    const char* name;
    void (*move)(vtp_Mesh&, const ets_Float3DVec&);
    const ets_Float3DVec& (*arg)(const vtp_Mesh&);
  } const owns[] = {
      {"translate by node 0", [](vtp_Mesh& mA, const ets_Float3DVec& vA) { mA.translate(vA); },
       [](const vtp_Mesh& mA) -> const ets_Float3DVec& { return mA.posArr[0]; }},
      {"map about node 1", [](vtp_Mesh& mA, const ets_Float3DVec& vA) {
         ets_Float3DMat r;
         r.setRotationZ(0.7f);
         mA.map(ets_Float3DAlt(ets_Float3DVec(5, 0, 0), r), &vA);
       },
       [](const vtp_Mesh& mA) -> const ets_Float3DVec& { return mA.posArr[1]; }},
  };
  for (const Own& o : owns) {
    SCOPED_TRACE(o.name);
    vtp_Mesh own = start;
    own.translate(ets_Float3DVec(1, 2, 3));
    vtp_Mesh copied = own;
    o.move(own, o.arg(own));
    const ets_Float3DVec value = o.arg(copied);
    o.move(copied, value);
    EXPECT_EQ(formOf(copied, esm_IO_BINARY), formOf(own, esm_IO_BINARY));
  }
  // A flat mesh has no normals centre.
  EXPECT_EQ(0.0f, start.normalsCenter().x);
  // A tetrahedron about (s, s, s) with corners s away: its normals meet at
  // the centre, also where its float corner sums pass the float range.
  for (float scale : {1.0f, 1e38f}) {
    vtp_Mesh tetra;
    tetra.posArr.size(4);
    const float signs[4][3] = {{1, 1, 1}, {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1}};
    for (int32 i = 0; i < 4; ++i) {
      tetra.posArr[i] = ets_Float3DVec(scale + scale * signs[i][0], scale + scale * signs[i][1],
                                       scale + scale * signs[i][2]);
      tetra.idArr.append(i), tetra.symMap.append(-1);
    }
    tetra.triagArr.size(4);
    tetra.triagArr[0] = ets_Int3DVec(0, 1, 2);
    tetra.triagArr[1] = ets_Int3DVec(0, 3, 1);
    tetra.triagArr[2] = ets_Int3DVec(0, 2, 3);
    tetra.triagArr[3] = ets_Int3DVec(1, 3, 2);
    const ets_Float3DVec centre = tetra.normalsCenter();
    EXPECT_NEAR(1.0, centre.x / scale, 1e-5) << scale;
    EXPECT_NEAR(1.0, centre.z / scale, 1e-5) << scale;
  }
}

TEST_F(MeshTest, MorphOntoItsOwnGraph) {
  vtp_Mesh m = square();
  m.posArr[3].z = 1.0f;
  const vtp_Mesh start = m;
  egp_SpatialGraph g = m.graph(false);
  g.principalMat.setRotationX(0.3f);
  m.morph(g);
  for (int32 i = 0; i < 4; ++i) EXPECT_NEAR(start.posArr[i].x, m.posArr[i].x, 1e-4f);
  EXPECT_EQ(g.principalMat.yz, m.principalAlt.mat.yz);
  EXPECT_EQ(2.0f, m.principalAlt.vec.x);
  // Repeated mesh ids pair more nodes than the graph has: the clusters grow
  // with the pairs.
  vtp_Mesh twice = start;
  for (int32 i = 0; i < 4; ++i) twice.idArr[i] = 10;
  egp_SpatialGraph one;
  one.numberOfNodes(1);
  one.node(0).id = 10;
  const ege_RBFMap3D r = twice.morph(one);
  EXPECT_EQ(4, r.srcCluster().size());
}

TEST_F(MeshTest, EditingExamples) {
  vtp_Mesh m = meshOf({{0, 0}, {1, 0}, {0, 1}}, {{0, 1, 2}});
  m.splitTriangle(0, ets_Float3DVec(0.25f, 0.25f, 1), 77);
  EXPECT_EQ("312 032 013", trianglesOf(m));
  EXPECT_EQ(77, m.idArr[3]);
  EXPECT_EQ(-1, m.symMap[3]);
  EXPECT_EQ(1.0f, m.posArr[3].z);
  EXPECT_NE("(no error)", errorOf([&] { m.splitTriangle(3, ets_Float3DVec(), 0); }));
  vtp_Mesh e = meshOf({{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {{0, 1, 2}, {1, 0, 3}});
  e.splitEdge(ets_Int2DVec(0, 1), ets_Float3DVec(0.5f, 0, 0), -1);
  EXPECT_EQ("412 143 042 403", trianglesOf(e));
  // Node indices of no triangle are only compared with corners: splitEdge
  // just appends the node, isBorderEdge finds no triangle (a border).
  e.splitEdge(ets_Int2DVec(0, 9), ets_Float3DVec(), 55);
  EXPECT_EQ(6, e.nodes());
  EXPECT_EQ(55, e.idArr[5]);
  EXPECT_EQ("412 143 042 403", trianglesOf(e));
  EXPECT_TRUE(e.isBorderEdge(ets_Int2DVec(-1, 0)));
  EXPECT_TRUE(e.isBorderEdge(ets_Int2DVec(0, 9)));
  // edgeCenter reads the two positions: outside the nodes it refuses.
  EXPECT_NE("(no error)", errorOf([&] { e.edgeCenter(ets_Int2DVec(0, 6)); }));
  // removeNode: mirrors 0-2 and 1-3; node 3 moves to index 1.
  vtp_Mesh r = meshOf({{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {{0, 1, 2}, {0, 2, 3}, {1, 3, 2}});
  r.setSymmetry(0, 2);
  r.setSymmetry(1, 3);
  EXPECT_FALSE(r.removeNode(-1));
  EXPECT_FALSE(r.removeNode(4));
  EXPECT_TRUE(r.removeNode(1));
  EXPECT_EQ(3, r.nodes());
  EXPECT_EQ("021", trianglesOf(r));
  EXPECT_EQ(13, r.idArr[1]);
  EXPECT_EQ(-1, r.symMap[1]);
  EXPECT_EQ(2, r.symMap[0]);
  EXPECT_EQ(0, r.symMap[2]);
}

// The node and triangle arrays with the fit-memory flag set: any change of
// size takes a new block of undefined contents. One splitTriangle replaced
// every other triangle by garbage (the append copied the contents back only
// into the doubled block, which the next size replaced), and removeNode's
// cuts lost the nodes and triangles kept. Each edit must leave what it
// leaves without the flag.
TEST_F(MeshTest, EditsKeepTheContentsOfFitMemoryArrays) {
  auto grid = [] {
    vtp_Model model;
    eim_ByteImage texture(40, 40);
    texture.fill(9);
    model.create(vtp_test::gridMesh(3, 2.0f, 10.0f, [](int32 i, int32 j) { return 0.5f * (i - j); }), texture,
                 false, 1);
    return model;
  };
  const struct {
    const char* name;
    std::function<void(vtp_Model&)> edit;
  } edits[] = {
      {"splitTriangle", [](vtp_Model& mA) { mA.splitTriangle(1, ets_Float3DVec(3, 4, 5), 77); }},
      {"splitEdge",
       [](vtp_Model& mA) {
         mA.splitEdge(ets_Int2DVec(mA.triagArr[0].x, mA.triagArr[0].y), ets_Float3DVec(1, 2, 3), 78);
       }},
      {"removeNode", [](vtp_Model& mA) { mA.removeNode(4); }},
      {"removeNode of the last node", [](vtp_Model& mA) { mA.removeNode(mA.nodes() - 1); }},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(e.name);
    vtp_Model plain = grid();
    e.edit(plain);
    vtp_Model fitted = grid();
    for (int32 round = 0; round < 2; ++round) {
      // Round 0: every array exactly full; round 1: a block larger than the
      // size, the flag set afterwards.
      fitted = grid();
      if (round == 1) {
        for (int32 k = 0; k < 3; ++k) fitted.splitTriangle(0, ets_Float3DVec(1, 1, 1), 90 + k);
        plain = fitted;
        e.edit(plain);
      }
      fitted.triagArr.fitMemory = fitted.posArr.fitMemory = fitted.refArr.fitMemory = true;
      fitted.idArr.fitMemory = fitted.symMap.fitMemory = true;
      e.edit(fitted);
      SCOPED_TRACE(round);
      EXPECT_EQ(trianglesOf(plain), trianglesOf(fitted));
      ASSERT_EQ(plain.nodes(), fitted.nodes());
      ASSERT_EQ(plain.refArr.size(), fitted.refArr.size());
      for (int32 i = 0; i < plain.nodes(); ++i) {
        EXPECT_EQ(plain.posArr[i], fitted.posArr[i]) << i;
        EXPECT_EQ(plain.idArr[i], fitted.idArr[i]) << i;
        EXPECT_EQ(plain.symMap[i], fitted.symMap[i]) << i;
        EXPECT_EQ(plain.refArr[i], fitted.refArr[i]) << i;
      }
    }
  }
}

// A new node's position given as one of the mesh's (or the model's) own
// positions, with the arrays exactly full: unmended, the append freed the
// array's block and then read the position from it (heap use after free).
// Each row runs in a child; the new node must sit at the position given.
TEST_F(MeshTest, EditsGivenTheirOwnPositions) {
  // edit(target, model): target is the model itself or a plain mesh copied
  // from it; the position passed is returned.
  const struct {
    const char* name;
    bool plainMesh;
    std::function<ets_Float3DVec(vtp_Mesh&, vtp_Model&)> edit;
  } rows[] = {
      {"mesh splitTriangle, a node position", true,
       [](vtp_Mesh& mA, vtp_Model&) {
         const ets_Float3DVec p = mA.posArr[2];
         mA.splitTriangle(0, mA.posArr[2], 7);
         return p;
       }},
      {"mesh splitEdge, a node position", true,
       [](vtp_Mesh& mA, vtp_Model&) {
         const ets_Float3DVec p = mA.posArr[1];
         mA.splitEdge(ets_Int2DVec(mA.triagArr[0].x, mA.triagArr[0].y), mA.posArr[1], 7);
         return p;
       }},
      {"model splitTriangle, a node position", false,
       [](vtp_Mesh& mA, vtp_Model&) {
         const ets_Float3DVec p = mA.posArr[2];
         mA.splitTriangle(0, mA.posArr[2], 7);
         return p;
       }},
      {"model splitTriangle, a reference position", false,
       [](vtp_Mesh& mA, vtp_Model& modelA) {
         const ets_Float3DVec p = modelA.refArr[3];
         mA.splitTriangle(0, modelA.refArr[3], 7);
         return p;
       }},
      {"model splitEdge, a reference position", false,
       [](vtp_Mesh& mA, vtp_Model& modelA) {
         const ets_Float3DVec p = modelA.refArr[0];
         mA.splitEdge(ets_Int2DVec(mA.triagArr[0].x, mA.triagArr[0].y), modelA.refArr[0], 7);
         return p;
       }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EXIT(
        {
          vtp_Model model;
          eim_ByteImage texture(40, 40);
          texture.fill(9);
          model.create(vtp_test::gridMesh(3, 2.0f, 10.0f, [](int32 i, int32 j) { return 0.5f * (i - j); }), texture,
                       false, 1);
          vtp_Mesh plain;
          plain = static_cast<const vtp_Mesh&>(model);
          vtp_Mesh& target = r.plainMesh ? plain : model;
          const bool full = target.posArr.allocatedSize == target.nodes() && model.refArr.allocatedSize == model.nodes();
          const ets_Float3DVec p = r.edit(target, model);
          const int32 n = target.nodes() - 1;
          const bool refOk = r.plainMesh || model.refArr[n] == p;
          std::exit(full && target.posArr[n] == p && refOk ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

TEST_F(MeshTest, SurfacesBordersAndLocating) {
  EXPECT_TRUE(vtp_Mesh::commonSurface({0, 1, 2}, {1, 0, 3}));
  EXPECT_FALSE(vtp_Mesh::commonSurface({0, 1, 2}, {0, 1, 3}));
  const std::string sig = "bool vtp_Mesh::commonSurface( const ets_Int3DVec& t1A, const ets_Int3DVec& t2A ):\n";
  EXPECT_EQ(err(sig + "triangles (0,1,2) and (2,3,4) have no common edge"),
            errorOf([] { vtp_Mesh::commonSurface({0, 1, 2}, {2, 3, 4}); }));
  EXPECT_EQ(err(sig + "triangles (0,1,2) and (3,4,5) have no common edge"),
            errorOf([] { vtp_Mesh::commonSurface({0, 1, 2}, {3, 4, 5}); }));
  vtp_Mesh m = square();
  EXPECT_TRUE(m.isBorderEdge(ets_Int2DVec(0, 2)));
  EXPECT_FALSE(m.isBorderEdge(ets_Int2DVec(1, 0)));
  EXPECT_TRUE(m.isBorderEdge(ets_Int2DVec(2, 3)));
  EXPECT_EQ(0, m.triangleAt(ets_Float2DVec(3, 1)));
  EXPECT_EQ(1, m.triangleAt(ets_Float2DVec(1, 3)));
  EXPECT_EQ(-1, m.triangleAt(ets_Float2DVec(2, 2)));  // on the shared side
  EXPECT_EQ(1, m.triangleIndex(ets_Int2DVec(3, 0), true));
  EXPECT_EQ(1, m.triangleIndex(ets_Int2DVec(1, 0), false));
  EXPECT_EQ(0, m.triangleIndex(ets_Int2DVec(1, 0), true));
  EXPECT_EQ(-1, m.triangleIndex(ets_Int2DVec(2, 3), true));
  EXPECT_EQ(1, m.nearestTriangle(ets_Float2DVec(0, 9)));
  EXPECT_EQ(3, m.nearestNode(ets_Float2DVec(-1, 5)));
  // Both points in one triangle, or on the shared side: nothing added.
  EXPECT_FALSE(m.addTriangle(ets_Float2DVec(3, 1), ets_Float2DVec(3.5f, 0.5f), 5));
  EXPECT_FALSE(m.addTriangle(ets_Float2DVec(2, 2), ets_Float2DVec(9, 9), 5));
  EXPECT_FALSE(m.addTriangle(ets_Float2DVec(3, 1), ets_Float2DVec(1, 3), 5));
  EXPECT_EQ(2, m.triangles());
  // Growing beyond the border side 0-2 (below y = 0).
  EXPECT_TRUE(m.addTriangle(ets_Float2DVec(2.5f, 1), ets_Float2DVec(2, -3), 55));
  ASSERT_EQ(3, m.triangles());
  EXPECT_EQ("021 130 204", trianglesOf(m));
  EXPECT_EQ(55, m.idArr[4]);
  EXPECT_EQ(-3.0f, m.posArr[4].y);
  EXPECT_EQ(0.0f, m.posArr[4].z);
  EXPECT_TRUE(vtp_Mesh::commonSurface(m.triagArr[0], m.triagArr[2]));
  EXPECT_FALSE(m.addTriangle(ets_Float2DVec(2.5f, 1), ets_Float2DVec(NAN, 5), 1));
  // Points and corners far out, their truncated coordinates at the ends of
  // int32: the line from P1 upwards still crosses the lower side, where
  // the sums of the crossing test had wrapped.
  // P2 far out over a tilted triangle (z = slope y): lifted onto its plane
  // within the float range, or not added where the lift leaves it.
  const struct {
    float y, slope;
    bool added;
  } outward[] = {{-3e38f, 0.5f, true}, {-1e38f, 0.25f, true}, {-3e38f, 4.0f, false}};
  for (const auto& row : outward) {
    vtp_Mesh tilted = square();
    for (int32 i = 0; i < tilted.nodes(); ++i) tilted.posArr[i].z = row.slope * tilted.posArr[i].y;
    EXPECT_EQ(row.added, tilted.addTriangle(ets_Float2DVec(2.5f, 1), ets_Float2DVec(2, row.y), 55)) << row.slope;
    ASSERT_EQ(row.added ? 5 : 4, tilted.nodes()) << row.slope;
    EXPECT_EQ(row.added ? 3 : 2, tilted.triangles()) << row.slope;
    if (row.added) {
      EXPECT_FLOAT_EQ(row.slope * row.y, tilted.posArr[4].z) << row.slope;
    }
  }
  fa_test::expectEachHoldsInChild({
      {"crossing test at the int32 ends", [] {
         vtp_Mesh outer = meshOf({{-3e9f, -3e9f}, {3e9f, -3e9f}, {0, 3e9f}}, {{0, 1, 2}});
         return outer.addTriangle(ets_Float2DVec(2.5e9f, -2.9e9f), ets_Float2DVec(2.5e9f, 3e9f), 7) &&
                trianglesOf(outer) == "012 103" && outer.posArr[3].y == 3e9f;
       }},
  });
  // Refining at a centroid splits the triangle in three, at a side's
  // midpoint both triangles of that side.
  vtp_Mesh c = square();
  EXPECT_TRUE(c.refine(ets_Float2DVec(8.0f / 3, 4.0f / 3)));
  EXPECT_EQ(4, c.triangles());
  EXPECT_EQ(-1, c.idArr[4]);
  vtp_Mesh s = square();
  EXPECT_TRUE(s.refine(ets_Float2DVec(2, 2)));
  EXPECT_EQ(4, s.triangles());
  EXPECT_EQ(2.0f, s.posArr[4].x);
  for (int32 t = 0; t < 4; ++t) {
    const ets_Int3DVec& q = s.triagArr[t];
    EXPECT_GT((s.posArr[q.y] - s.posArr[q.x]).cross(s.posArr[q.z] - s.posArr[q.y]).z, 0.0f) << t;
  }
  EXPECT_FALSE(vtp_Mesh().refine(ets_Float2DVec(0, 0)));
  // Far points and corners: squared distances past the float range, and
  // corner sums past it, still find the nearest and split at finite points.
  const struct {
    const char* name;
    vtp_Mesh mesh;
    ets_Float2DVec point;
    int32 node;
    float x, y;  // the node refine adds
  } distant[] = {
      {"point 2e19 out", meshOf({{0, 0}, {4e18f, 0}, {4e18f, 4e18f}}, {{0, 1, 2}}), {2e19f, 2e19f}, 2, 4e18f, 2e18f},
      {"corners near the end", meshOf({{1e38f, 0}, {3e38f, 0}, {3e38f, 2e38f}}, {{0, 1, 2}}), {3e38f, 1e38f}, 1,
       3e38f, 1e38f},
  };
  for (const auto& row : distant) {
    vtp_Mesh m = row.mesh;
    EXPECT_EQ(0, m.nearestTriangle(row.point)) << row.name;
    EXPECT_EQ(row.node, m.nearestNode(row.point)) << row.name;
    EXPECT_TRUE(m.refine(row.point)) << row.name;
    EXPECT_EQ(row.x, m.nodes() > 3 ? m.posArr[3].x : NAN) << row.name;
    EXPECT_EQ(row.y, m.nodes() > 3 ? m.posArr[3].y : NAN) << row.name;
  }
}

TEST_F(MeshTest, ReplaceIndex) {
  ets_Int3DVec t(4, 1, 4);
  vtp_replaceIndex(t, 4, 6);
  EXPECT_EQ(6, t.x);
  EXPECT_EQ(1, t.y);
  EXPECT_EQ(6, t.z);
}

}  // namespace

namespace {

// Every side shared by two triangles is traversed in opposite directions.
void expectConsistent(const vtp_Mesh& mA) {
  for (int32 s = 0; s < mA.triangles(); ++s) {
    for (int32 t = s + 1; t < mA.triangles(); ++t) {
      const ets_Int3DVec &a = mA.triagArr[s], &b = mA.triagArr[t];
      int32 shared = 0;
      for (int32 v : {a.x, a.y, a.z}) shared += (b.x == v || b.y == v || b.z == v) ? 1 : 0;
      if (shared == 2) {
        EXPECT_TRUE(vtp_Mesh::commonSurface(a, b)) << s << " " << t;
      }
    }
  }
}

TEST_F(MeshTest, RandomEditsKeepTheInvariants) {
  vtp_Model model;
  eim_ByteImage texture(40, 40);
  texture.fill(9);
  model.create(vtp_test::gridMesh(4, 2.0f, 10.0f, [](int32 i, int32 j) { return 0.5f * (i - j); }), texture, false, 1);
  uint32 state = 2024;
  auto next = [&](uint32 modA) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % modA;
  };
  vtp_Mesh& mesh = model;
  for (int32 step = 0; step < 60; ++step) {
    const float x = static_cast<float>(next(3400)) / 100.0f, y = static_cast<float>(next(3400)) / 100.0f;
    switch (next(4)) {
      case 0: mesh.refine(ets_Float2DVec(x, y)); break;
      case 1: mesh.addTriangle(ets_Float2DVec(x, y), ets_Float2DVec(x + 15, y - 12), 100 + step); break;
      case 2: if (step % 3 == 0) mesh.removeNode(static_cast<int32>(next(static_cast<uint32>(mesh.nodes())))); break;
      default: mesh.splitTriangle(static_cast<int32>(next(static_cast<uint32>(mesh.triangles()))),
                                  ets_Float3DVec(x, y, 0), 200 + step);
    }
    SCOPED_TRACE(step);
    const int32 n = mesh.nodes();
    ASSERT_EQ(n, mesh.idArr.size());
    ASSERT_EQ(n, mesh.symMap.size());
    ASSERT_EQ(n, model.refArr.size());
    for (int32 t = 0; t < mesh.triangles(); ++t) {
      const ets_Int3DVec& c = mesh.triagArr[t];
      ASSERT_TRUE(c.x >= 0 && c.x < n && c.y >= 0 && c.y < n && c.z >= 0 && c.z < n) << t;
    }
  }
  // Refinement alone keeps every shared side consistently oriented.
  vtp_Mesh refined = vtp_test::gridMesh(3, 0.0f, 10.0f, [](int32, int32) { return 0.0f; });
  for (int32 k = 0; k < 25; ++k) refined.refine(ets_Float2DVec(static_cast<float>(next(2000)) / 100.0f,
                                                               static_cast<float>(next(2000)) / 100.0f));
  EXPECT_GT(refined.triangles(), 30);
  expectConsistent(refined);
}

}  // namespace
