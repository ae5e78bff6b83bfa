// The transform matrix and the similarity warps: exact fits, the z-row
// completion, degenerate and tiny selections, and the size checks.
#include "Kernel/common/src/Graph/warp.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Kernel/common/src/Graph/testing/graph_test_util.h"

namespace {

using egp_test::errorOf;

class Warp : public egp_test::GraphTest {};

ets_Float3DVecArr points(std::initializer_list<ets_Float3DVec> pointsA) {
  ets_Float3DVecArr arr;
  arr.size(static_cast<int32>(pointsA.size()));
  int32 i = 0;
  for (const ets_Float3DVec& p : pointsA) arr[i++] = p;
  return arr;
}

// Element by element within an absolute tolerance (rounding leaves tiny
// non-zeros where exact zeros are due).
::testing::AssertionResult nearMat(const ets_Float3DMat& aA, const ets_Float3DMat& bA) {
  const float a[9] = {aA.xx, aA.xy, aA.xz, aA.yx, aA.yy, aA.yz, aA.zx, aA.zy, aA.zz};
  const float b[9] = {bA.xx, bA.xy, bA.xz, bA.yx, bA.yy, bA.yz, bA.zx, bA.zy, bA.zz};
  for (int k = 0; k < 9; ++k) {
    if (!(std::fabs(a[k] - b[k]) < 1e-5f)) return ::testing::AssertionFailure() << "element " << k << ": " << a[k];
  }
  return ::testing::AssertionSuccess();
}

void place(egp_SpatialGraph& graphA, const ets_Float3DVecArr& pointsA) {
  graphA.numberOfNodes(pointsA.size());
  graphA.setPositions(pointsA);
}

TEST_F(Warp, TransformMat) {
  ets_Float3DVecArr p = points({{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}, {1, 1, 1}});
  EXPECT_TRUE(nearMat(egp_transformMat(p, p, false), ets_Float3DMat(1, 0, 0, 0, 1, 0, 0, 0, 1)));
  ets_Float3DVecArr q(p);
  for (int32 i = 0; i < q.size(); ++i) q[i] = ets_Float3DVec(2 * p[i].x + 7, 2 * p[i].y - 1, 2 * p[i].z);
  EXPECT_TRUE(nearMat(egp_transformMat(p, q, false), ets_Float3DMat(2, 0, 0, 0, 2, 0, 0, 0, 2)));

  // The second set is the first's x-y turned by 90 degrees in the plane z = 5.
  ets_Float3DVecArr flat(p);
  for (int32 i = 0; i < flat.size(); ++i) flat[i] = ets_Float3DVec(-p[i].y, p[i].x, 5);
  ets_Float3DMat m = egp_transformMat(p, flat, true);
  ets_Float3DVec c0(m.xx, m.yx, m.zx), c1(m.xy, m.yy, m.zy), c2(m.xz, m.yz, m.zz);
  EXPECT_NEAR(0, c2 * c0, 1e-5);
  EXPECT_NEAR(0, c2 * c1, 1e-5);
  EXPECT_NEAR(1, m.zz, 1e-5);
  EXPECT_TRUE(egp_transformMat(p, flat, false).zz == 0);

  // A degenerate first set: zero matrix, and no NaN from the completion.
  ets_Float3DVecArr same = points({{1, 1, 1}, {1, 1, 1}});
  ets_Float3DMat zero = egp_transformMat(same, same, true);
  EXPECT_EQ(0, zero.zz);
  EXPECT_FALSE(std::isnan(zero.zx));
  // A completion whose zz overflows (x and y scaled by 1e20 in a plane) is
  // taken: only the zero zz of a degenerate set leaves the row as it was.
  ets_Float3DVecArr huge(p);
  for (int32 i = 0; i < huge.size(); ++i) huge[i] = ets_Float3DVec(1e20f * p[i].x, 1e20f * p[i].y, 5);
  EXPECT_TRUE(std::isinf(egp_transformMat(p, huge, true).zz));
  EXPECT_TRUE(egp_transformMat(ets_Float3DVecArr(), ets_Float3DVecArr(), true) == ets_Float3DMat());
  // Spreads whose squares pass the float range: the matrix was NaN.
  ets_Float3DVecArr wide(p), wider(p);
  for (int32 i = 0; i < wide.size(); ++i) {
    wide[i] = ets_Float3DVec(1e20f * p[i].x, 1e20f * p[i].y, 1e20f * p[i].z);
    wider[i] = ets_Float3DVec(3 * wide[i].x, 3 * wide[i].y, 3 * wide[i].z);
  }
  EXPECT_TRUE(nearMat(egp_transformMat(wide, wide, false), ets_Float3DMat(1, 0, 0, 0, 1, 0, 0, 0, 1)));
  EXPECT_TRUE(nearMat(egp_transformMat(wide, wider, true), ets_Float3DMat(3, 0, 0, 0, 3, 0, 0, 0, 3)));
  EXPECT_EQ("ert_Error egp_transformMat(): position arrays have different size",
            errorOf([&] { egp_transformMat(p, same, false); }));

  egp_SpatialGraph g1, g2;
  place(g1, p);
  place(g2, q);
  g1.alignPrincipalMat(g2, false);  // from g2 onto g1: half
  EXPECT_TRUE(nearMat(g1.principalMat, ets_Float3DMat(0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f)));
  egp_SpatialGraph fewer;
  place(fewer, same);
  EXPECT_NE(std::string::npos, errorOf([&] { egp_transformMat(g1, fewer, false); }).find("graph2A has '2' nodes"));
  EXPECT_NE(std::string::npos, errorOf([&] { fewer.alignPrincipalMat(g1, false); }).find("graph2A has '2' nodes"));
}

TEST_F(Warp, SimilarityWarps) {
  egp_SpatialGraph ref, warped, src, out;
  place(ref, points({{0, 0, 1}, {2, 0, 1}, {1, 3, 1}}));
  // Rotation by 90 degrees, scale 2, shift ( 5, 1 ).
  place(warped, points({{5, 1, 0}, {5, 5, 0}, {-1, 3, 0}}));
  ref.node(2).groupBF = 0x1u;  // two pairs: the similarity form
  out.warpSimilar(ref, ref, warped, 0x80000000u);
  for (int32 i = 0; i < 2; ++i) {
    EXPECT_NEAR(warped.node(i).position.x, out.node(i).position.x, 1e-4);
    EXPECT_NEAR(warped.node(i).position.y, out.node(i).position.y, 1e-4);
    EXPECT_EQ(0, out.node(i).position.z);
  }
  EXPECT_NEAR(-1, out.node(2).position.x, 1e-4);

  // One pair translates; no pair copies.
  place(src, points({{10, 10, 3}}));
  out.warpSimilar(src, ref, warped, 0x1u);
  EXPECT_NEAR(10 + (-1 - 1), out.node(0).position.x, 1e-5);
  EXPECT_EQ(3, out.node(0).position.z);
  out.warpSimilarXY(src, ref, warped, 0x2u);
  EXPECT_TRUE(out == src);

  // Degenerate (coinciding) pairs warn and keep the identity.
  egp_SpatialGraph dot;
  place(dot, points({{1, 1, 0}, {1, 1, 0}}));
  {
    egp_test::WarningCatcher warnings;
    out.warpSimilar(dot, dot, dot, 0xffffffffu);
    EXPECT_NE(std::string::npos, warnings.text().find("egp_SpatialGraph::warpSimilar(): refGraph is degenerate"));
  }

  egp_SpatialGraph five, six;
  place(five, points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 0}}));
  place(six, points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}}));
  for (auto warp : {&egp_SpatialGraph::warpSimilar, &egp_SpatialGraph::warpSimilarXY}) {
    EXPECT_EQ("ert_Error egp_SpatialGraph::warpSimilarXY(): refGraph and warpedRefGraph have different topologies",
              errorOf([&] { (out.*warp)(src, five, six, 0u); }));
  }

  // 3-D: a source equal to the reference lands on the warped reference.
  egp_SpatialGraph ref3, moved3;
  place(ref3, points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  place(moved3, points({{1, 1, 1}, {1, 2, 1}, {0, 1, 1}, {1, 1, 2}}));
  out.warpSimilarXY(ref3, ref3, moved3, 0xffffffffu);
  for (int32 i = 0; i < 4; ++i) EXPECT_TRUE(out.node(i).position == moved3.node(i).position) << i;
  // Residuals past about 3e28 under the weight 1e10 of a coinciding node:
  // the float sum overflowed and every node went to infinity.
  egp_SpatialGraph corners, moved;
  place(corners, points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}}));
  place(moved, points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1e30f, 1, 1}}));
  out.warpSimilarXY(corners, corners, moved, 0x80000000u);
  for (int32 i = 0; i < 5; ++i) {
    EXPECT_TRUE(std::isfinite(out.node(i).position.x)) << i;
    EXPECT_NEAR(moved.node(i).position.y, out.node(i).position.y, 1e-5) << i;
  }
  EXPECT_NEAR(1, out.node(4).position.x / 1e30f, 1e-5);

  // Nodes near the end of the float range: their float centre overflowed
  // and an identity warp sent every node to NaN.
  const ets_Float3DVecArr farSets[] = {
      points({{3e38f, 0, 0}, {3e38f, 1, 0}}),
      points({{3e38f, 0, 0}, {3e38f, 1, 0}, {3e38f, 0, 1}, {2.9e38f, 0, 0}}),
  };
  for (const ets_Float3DVecArr& far : farSets) {
    SCOPED_TRACE(far.size());
    egp_SpatialGraph farGraph;
    place(farGraph, far);
    out.warpSimilarXY(farGraph, farGraph, farGraph, 0x80000000u);
    for (int32 i = 0; i < far.size(); ++i) {
      EXPECT_NEAR(1, out.node(i).position.x / far[i].x, 1e-5) << i;
      EXPECT_NEAR(far[i].y, out.node(i).position.y, 1e-5) << i;
      EXPECT_NEAR(far[i].z, out.node(i).position.z, 1e-5) << i;
    }
  }
}

}  // namespace
