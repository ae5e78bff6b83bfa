// Fits over the common nodes of two graphs: pairing by id (ids below 0 and
// nodes without group bits never count), the transforms and the similarity
// score's edge cases.
#include "Kernel/common/src/Graph/fits.h"

#include <gtest/gtest.h>

#include "Kernel/common/src/Graph/testing/graph_test_util.h"

namespace {

class Fits : public egp_test::GraphTest {};

// Nodes with the given ids at the given x-y positions.
void place(egp_SpatialGraph& graphA, std::initializer_list<std::pair<int32, ets_Float2DVec>> nodesA) {
  graphA.numberOfNodes(static_cast<int32>(nodesA.size()));
  int32 i = 0;
  for (const auto& n : nodesA) {
    graphA.node(i).id = n.first;
    graphA.node(i).position = ets_Float3DVec(n.second.x, n.second.y, static_cast<float>(i));
    ++i;
  }
}

TEST_F(Fits, CommonIdsAndTransforms) {
  egp_SpatialGraph a, b;
  place(a, {{0, {0, 0}}, {1, {1, 0}}, {2, {0, 1}}, {5, {1, 1}}, {-3, {9, 9}}});
  place(b, {{5, {4, 5}}, {2, {3, 5}}, {9, {0, 0}}, {0, {3, 4}}, {-3, {0, 0}}});
  ebs_IntArr common = egp_commonIds(a, b);
  ASSERT_EQ(3, common.size());
  EXPECT_EQ(0, common[0]);
  EXPECT_EQ(2, common[1]);
  EXPECT_EQ(5, common[2]);
  ets_Float2DAlt alt = egp_alt2D(a, b, ets_TRANS);
  EXPECT_FLOAT_EQ(3, alt.vec.x);
  EXPECT_FLOAT_EQ(4, alt.vec.y);
  ets_Float2DAlt out;
  egp_alt2D(out, a, b, ets_TRANS);
  EXPECT_FLOAT_EQ(4, out.vec.y);
  b.node(0).groupBF = 0;  // id 5 drops out of b's ids
  EXPECT_EQ(2, egp_commonIds(a, b).size());
  ets_Float3DAlt alt3 = egp_alt3D(a, a, ets_TRANS);
  EXPECT_FLOAT_EQ(0, alt3.vec.z);
}

TEST_F(Fits, SimilarityScore) {
  egp_SpatialGraph a, b;
  // Spread 1 about the centre (0, 0).
  place(a, {{1, {1, 0}}, {2, {-1, 0}}, {3, {0, 1}}, {4, {0, -1}}});
  EXPECT_FLOAT_EQ(1.0f, egp_similarityXY(a, a));
  EXPECT_FLOAT_EQ(1.0f, egp_fit2D(a, a));
  b = a;
  b.translateXY(ets_Float2DVec(0.6f, 0.8f), 0xffffffffu);
  b.translate(ets_Float3DVec(0, 0, 5));  // z plays no part
  EXPECT_FLOAT_EQ(0.5f, egp_similarityXY(a, b));
  place(b, {{1, {1, 0}}, {9, {0, 0}}});
  EXPECT_EQ(0.0f, egp_similarityXY(a, b));  // one common id
  place(b, {{1, {2, 2}}, {2, {2, 2}}, {3, {2, 2}}});
  EXPECT_EQ(0.0f, egp_similarityXY(a, b));  // no spread
}

}  // namespace
