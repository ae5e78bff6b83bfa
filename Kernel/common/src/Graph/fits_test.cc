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
  // Spreads whose squares pass the float range: the score was NaN.
  place(a, {{1, {1e20f, 0}}, {2, {-1e20f, 0}}, {3, {0, 1e20f}}, {4, {0, -1e20f}}});
  EXPECT_FLOAT_EQ(1.0f, egp_similarityXY(a, a));
  b = a;
  b.translateXY(ets_Float2DVec(0.6e20f, 0.8e20f), 0xffffffffu);
  EXPECT_NEAR(0.5f, egp_similarityXY(a, b), 1e-6f);
}

// A work room reused across graphs of other sizes gives the fresh results;
// a repeated id pairs each time with its lowest node in both graphs.
TEST_F(Fits, WorkReusedAcrossGraphs) {
  egp_SpatialGraph a, b, c;
  place(a, {{7, {0, 0}}, {2, {1, 0}}, {3, {0, 2}}, {2, {5, 5}}, {4, {1, 1}}, {8, {3, 1}}});
  place(b, {{4, {1, 2}}, {2, {2, 0}}, {2, {7, 7}}, {3, {0, 3}}, {9, {1, 1}}});
  place(c, {{3, {1, 0}}, {4, {0, 1}}, {2, {1, 1}}});
  egp_FitWork work;
  EXPECT_EQ(egp_similarityXY(a, b), egp_similarityXY(a, b, work));
  ASSERT_EQ(4, work.index1E.size());  // ids 2, 3, 2, 4 in a's order
  const int32 index1[] = {1, 2, 1, 4}, index2[] = {1, 3, 1, 0};
  for (int32 k = 0; k < 4; ++k) {
    EXPECT_EQ(index1[k], work.index1E[k]) << k;
    EXPECT_EQ(index2[k], work.index2E[k]) << k;
  }
  EXPECT_EQ(egp_similarityXY(c, a), egp_similarityXY(c, a, work));
  EXPECT_EQ(3, work.xy1E.size());
  for (ets_AltType type : {ets_TRANS, ets_RIGID}) {
    ets_Float3DAlt fresh = egp_alt3D(b, c, type), reused = egp_alt3D(b, c, type, work);
    EXPECT_EQ(fresh.vec.x, reused.vec.x);
    EXPECT_EQ(fresh.vec.y, reused.vec.y);
    EXPECT_EQ(fresh.mat.xx, reused.mat.xx);
    EXPECT_EQ(fresh.mat.yx, reused.mat.yx);
  }
}

}  // namespace
