// Graph coding: the packed layout and coded bytes of small graphs, what comes
// back (grids, group bit 31), the refusals of both directions, and the
// reference distance.
#include "Kernel/common/src/PreCue/graphcoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/PreCue/precuelib.h"
#include "Kernel/common/src/PreImage/blocktransform.h"
#include "Kernel/common/src/PreImage/bytecoding.h"

namespace {

using fa_test::errorOf;

// The expected texts start with the error type, which the functions' own name constants lack; the
// colon and line break come from the format strings at the throws.
const std::string kEncode = "ert_Error ebs_ByteArr vpt_graphEncode( const egp_SpatialGraph& graphA ):\n";
const std::string kDecode = "ert_Error egp_SpatialGraph vpt_graphDecode( const ebs_ByteArr& inA ):\n";

class GraphCoding : public testing::Test {
 protected:
  static void SetUpTestSuite() { vpt_init(); }
};

// The field order is what the brace lists below rely on: position, id, then the raw group word
// including bit 31.
struct NodeSpec {
  float x, y, z;
  int32 id;
  uint32 bits;
};

// Builds an edgeless graph, which the encoder accepts. The matrix is set here rather than left to
// the graph's constructor, because its nine words are part of the coded bytes; tests that need
// another matrix overwrite it afterwards.
egp_SpatialGraph graphOf(const std::vector<NodeSpec>& nodesA) {
  egp_SpatialGraph graph;
  graph.principalMat = ets_Float3DMat();
  graph.numberOfNodes(static_cast<int32>(nodesA.size()));
  for (size_t i = 0; i < nodesA.size(); ++i) {
    egp_SpatialNode& node = graph.node(static_cast<int32>(i));
    node.position = ets_Float3DVec(nodesA[i].x, nodesA[i].y, nodesA[i].z);
    node.id = nodesA[i].id;
    node.groupBF = ebs_BitField(nodesA[i].bits);
  }
  return graph;
}

ebs_ByteArr bytes(const std::vector<uint8>& valuesA) {
  ebs_ByteArr out(static_cast<int32>(valuesA.size()));
  for (size_t i = 0; i < valuesA.size(); ++i) out[static_cast<int32>(i)] = valuesA[i];
  return out;
}

TEST_F(GraphCoding, EmptyGraphAndIdentityMatrixLayout) {
  ebs_ByteArr coded = vpt_graphEncode(graphOf({}));
  EXPECT_TRUE(coded == bytes({0x28, 0, 0, 0, 0, 0, 0x27, 0x80, 0, 0x14, 0, 0}));
  egp_SpatialGraph identity = graphOf({});
  identity.principalMat = ets_Float3DMat(1, 0, 0, 0, 1, 0, 0, 0, 1);
  ebs_ByteArr packed = vpi_rlDecode(vpt_graphEncode(identity));
  ASSERT_EQ(40, packed.size());
  // 65536 = 0x10000: only the third byte plane of the diagonal words differs.
  for (int32 i = 0; i < 40; ++i) {
    // With no nodes the planes are 9 bytes long, so the third starts at 4 + 2 * 9 = 22, after the
    // four bytes of the count. Within it xx, yy and zz are words 0, 4 and 8 of the row-by-row
    // matrix.
    bool diagonal = i == 4 + 18 || i == 4 + 18 + 4 || i == 4 + 18 + 8;
    EXPECT_EQ(diagonal ? 0x81 : 0x80, packed[i]) << i;
  }
  egp_SpatialGraph back = vpt_graphDecode(vpt_graphEncode(identity));
  EXPECT_EQ(0, back.numberOfNodes());
  EXPECT_EQ(1.0f, back.principalMat.yy);
  EXPECT_EQ(0.0f, back.principalMat.xy);
}

TEST_F(GraphCoding, NodesComeBackOnTheirGrids) {
  // The second node shows truncation toward zero on both signs: 10.3 and -10.3 scale to 2636.8 and
  // -2636.8 and are kept as 2636 and -2636, while 0.001 scales to 0.256 and becomes 0. The third
  // stays just inside int32, since -8388607.5 * 256 = -2147483520. Its id of INT32_MAX survives
  // because ids never pass through a float.
  egp_SpatialGraph graph = graphOf({{10.5f, -2.25f, 0.0f, 7, 0x80000001u},
                                    {10.3f, -10.3f, 1e-3f, -5, 0x00000001u},
                                    {-8388607.5f, 8388607.0f, 3.0f, INT32_MAX, 0x7fffffffu}});
  // The last element is near the matrix limit, which is tighter than that of positions: -32767.5 *
  // 65536 = -2147450880 still fits int32.
  graph.principalMat = ets_Float3DMat(0.5f, -1.0f / 3.0f, 2.0f, 0, 1, 0, 0, 0, -32767.5f);
  egp_SpatialGraph back = vpt_graphDecode(vpt_graphEncode(graph));
  ASSERT_EQ(3, back.numberOfNodes());
  EXPECT_EQ(0, back.numberOfEdges());
  const float expected[3][3] = {{10.5f, -2.25f, 0.0f}, {10.296875f, -10.296875f, 0.0f}, {-8388607.5f, 8388607.0f, 3.0f}};
  const int32 ids[3] = {7, -5, INT32_MAX};
  for (int32 i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i][0], back.node(i).position.x);
    EXPECT_EQ(expected[i][1], back.node(i).position.y);
    EXPECT_EQ(expected[i][2], back.node(i).position.z);
    EXPECT_EQ(ids[i], back.node(i).id);
  }
  // Nodes 0 and 1 went in differing only in bit 31 and come back alike, as that bit is masked out
  // on encoding and set on decoding.
  EXPECT_EQ(0x80000001u, back.node(0).groupBF.word);
  EXPECT_EQ(0x80000001u, back.node(1).groupBF.word);
  EXPECT_EQ(0xffffffffu, back.node(2).groupBF.word);
  // -1/3 rounds to the nearest 1/65536 step.
  EXPECT_EQ(std::nearbyint(-65536.0f / 3.0f) / 65536.0f, back.principalMat.xy);
  EXPECT_EQ(-32767.5f, back.principalMat.zz);
}

TEST_F(GraphCoding, EncodingRefusals) {
  egp_SpatialGraph withEdge = graphOf({{0, 0, 0, 0, 0}, {1, 1, 0, 1, 0}});
  withEdge.addEdge(0, 1);
  EXPECT_EQ(kEncode + "graph has edges; encoding of edges not implementd", errorOf([&] { vpt_graphEncode(withEdge); }));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The two finite values are just outside the range: 8388608 * 256 is 2^31, one past INT32_MAX,
  // and -8388609 * 256 = -2147483904 lies below -2^31.
  for (float bad : {nan, inf, -inf, 8388608.0f, -8388609.0f}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(kEncode + "coordinate or matrix element out of range",
              errorOf([&] { vpt_graphEncode(graphOf({{0, bad, 0, 0, 0}})); }));
    egp_SpatialGraph graph = graphOf({});
    // Matrix elements are scaled by 65536 rather than 256, so dividing by 256 brings each bad
    // value to the same scaled number as the coordinate above.
    graph.principalMat.yz = bad / 256.0f;
    EXPECT_EQ(kEncode + "coordinate or matrix element out of range", errorOf([&] { vpt_graphEncode(graph); }));
  }
  // The extreme coordinates that fit: -2^23 and the largest float below 2^23.
  EXPECT_EQ("(no error)", errorOf([&] { vpt_graphEncode(graphOf({{-8388608.0f, 8388607.5f, 0, 0, 0}})); }));
}

TEST_F(GraphCoding, DecodingRefusals) {
  // Produces a stream that is sound at the run-length level, so a refusal comes from the decoder's
  // own size tests. The count is written only if its four bytes fit.
  auto packedWith = [](int32 nA, int32 sizeA) {
    ebs_ByteArr packed(sizeA);
    packed.fill(0x80);
    if (sizeA >= 4) vpt_writeWord(nA, packed.data, 1);
    return vpi_rlEncode(packed);
  };
  // One node needs 20 + 40 = 60 bytes, so 61 and 59 miss on either side. A count of -1 gives 20 *
  // -1 + 40 = 20, exactly the size supplied, which leaves the sign test alone to refuse it.
  struct Case {
    const char* name;
    ebs_ByteArr coded;
  } cases[] = {
      {"61 bytes", packedWith(1, 61)},
      {"shorter than n", packedWith(1, 59)},
      {"no room for n", packedWith(0, 3)},
      {"nothing", packedWith(0, 0)},
      {"negative n", packedWith(-1, 20)},
      // (5n + 10) * 4 wraps to 40 in 32 bits.
      {"wrapping n", packedWith(214748365 * 2, 40)},
      {"huge n", packedWith(INT32_MAX, 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kDecode + "size mismatch", errorOf([&] { vpt_graphDecode(c.coded); }));
  }
  ebs_ByteArr coded = vpt_graphEncode(graphOf({{1, 2, 3, 4, 5}}));
  // Damages the coded stream itself, so vpi_rlDecode refuses it before any size test, and the
  // message carries that function's name instead of kDecode.
  coded[coded.size() - 1] ^= 1;
  EXPECT_EQ("ert_Error void vpi_rlDecode( const ebs_ByteArr& inA, ebs_ByteArr& outA ):\nchecksum error",
            errorOf([&] { vpt_graphDecode(coded); }));
}

TEST_F(GraphCoding, ReferenceDistance) {
  // The node with id 2 between the pair is passed over; the offsets 3 and 4 give 5.
  EXPECT_EQ(5.0f, vpt_refDistance(graphOf({{0, 0, 0, 0, 0}, {9, 9, 9, 2, 0}, {3, 4, 0, 1, 0}})));
  EXPECT_EQ(-1.0f, vpt_refDistance(graphOf({{0, 0, 0, 0, 0}, {3, 4, 0, 2, 0}})));
  EXPECT_EQ(-1.0f, vpt_refDistance(graphOf({})));
  // The latest id-0 node before the id-1 node; later ones are not looked at.
  EXPECT_EQ(5.0f, vpt_refDistance(graphOf({{100, 0, 0, 0, 0}, {6, 8, 0, 0, 0}, {3, 4, 0, 1, 0}, {50, 0, 0, 0, 0}})));
  // The ids may come in either order: here id 1 precedes id 0, and the offsets 5 and 12 give 13.
  EXPECT_EQ(13.0f, vpt_refDistance(graphOf({{0, 0, 0, 1, 0}, {0, 5, 12, 0, 0}})));
  // Finite positions farther apart than a float holds measure as none,
  // never as infinity; the farthest that fits is still measured.
  EXPECT_EQ(-1.0f, vpt_refDistance(graphOf({{3e38f, 0, 0, 0, 0}, {-3e38f, 0, 0, 1, 0}})));
  EXPECT_EQ(3e38f, vpt_refDistance(graphOf({{3e38f, 0, 0, 0, 0}, {0, 0, 0, 1, 0}})));
}

}  // namespace
