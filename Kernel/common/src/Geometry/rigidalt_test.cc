// The pose fit of 3-D points to 2-D points: degenerate sources, the
// flatness guard, a planted rotation about z, and the size check. numpy
// checks general planted poses (see crosscheck_test.py).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Kernel/common/src/Geometry/rigidalt.h"
#include "Kernel/common/src/Geometry/testing/cluster_test_util.h"
#include "Kernel/common/src/Geometry/testing/geometry_test_util.h"

namespace {

using ege_test::cluster;
using ege_test::cluster3;
using ege_test::errorOf;
using ege_test::expectNear;

class RigidAlt : public ege_test::GeometryTest {};

std::vector<float> entries(const ets_Float3DAlt& altA) {
  const ets_Float3DMat& m = altA.mat;
  return {m.xx, m.xy, m.xz, m.yx, m.yy, m.yz, m.zx, m.zy, m.zz, altA.vec.x, altA.vec.y, altA.vec.z};
}

TEST_F(RigidAlt, DegenerateSources) {
  EXPECT_EQ(std::vector<float>(12, 0), entries(ege_rigidAlt(ege_Cluster3D(), ege_Cluster2D())));
  EXPECT_EQ((std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 0, 4, -2, 0}),
            entries(ege_rigidAlt(cluster3({{1, 2, 3}}), cluster({{4, -2}}))));
  // Collinear points: a singular scatter, the zero matrix and the centroid.
  EXPECT_EQ((std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0}),
            entries(ege_rigidAlt(cluster3({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}), cluster({{0, 0}, {1, 1}, {2, 2}}))));
  EXPECT_EQ("ert_Error ets_Float3DAlt ege_rigidAlt( const ege_Cluster3D& srcA, const ege_Cluster2D& dstA ):\n"
            "cluster-sizes differ",
            errorOf([] { ege_rigidAlt(cluster3({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), cluster({{0, 0}, {1, 0}, {0, 1}, {1, 1}})); }));
}

TEST_F(RigidAlt, FlatSourceIsSeenFaceOn) {
  ege_Cluster3D flat = cluster3({{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {1, 1, 0}});
  ege_Cluster2D image = cluster({{0, 0}, {2, 0}, {0, 3}, {1, 1}});
  expectNear({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, entries(ege_rigidAlt(flat, image)), 1e-6f);
}

TEST_F(RigidAlt, PlantedRotationAboutZ) {
  ege_Cluster3D src = cluster3({{0, 0, 1}, {2, 0, -1}, {0, 3, 2}, {1, 1, 0}, {-1, 2, 4}});
  const float a = 0.6f, k = 1.5f, tx = 7, ty = -3;
  ege_Cluster2D dst;
  for (int32 i = 0; i < src.size(); ++i) {
    float x = k * (cosf(a) * src[i].x - sinf(a) * src[i].y) + tx;
    float y = k * (sinf(a) * src[i].x + cosf(a) * src[i].y) + ty;
    dst.add(ets_Float2DVec(x, y));
  }
  const float c = k * cosf(a), s = k * sinf(a);
  expectNear({c, -s, 0, s, c, 0, 0, 0, k, tx, ty, -k * src.center().z}, entries(ege_rigidAlt(src, dst)), 2e-5f);
}

// Points far out (their squares leave the float range: the fit was NaN) or
// so close that their squares are subnormal (the scatter did not invert:
// the zero matrix) fit as the same points at a usual scale: the matrix
// alike, the translation scaled with the points.
TEST_F(RigidAlt, FarAndNearPointsFitLikeUsualOnes) {
  const ege_test::Points3D src = {{0, 0, 1}, {2, 0, -1}, {0, 3, 2}, {1, 1, 0}, {-1, 2, 4}};
  const ege_test::Points2D dst = {{0.5f, 7}, {2, 8.5f}, {-2, 9}, {0.25f, 8}, {-2.5f, 8.5f}};
  const ets_Float3DAlt usual = ege_rigidAlt(cluster3(src), cluster(dst));
  for (int exponent : {64, 100, -70, -100}) {
    SCOPED_TRACE(exponent);
    ege_Cluster3D farSrc = cluster3(src);
    ege_Cluster2D farDst = cluster(dst);
    for (int32 i = 0; i < farSrc.size(); ++i) {
      farSrc[i] = ets_Float3DVec(std::ldexp(farSrc[i].x, exponent), std::ldexp(farSrc[i].y, exponent),
                                 std::ldexp(farSrc[i].z, exponent));
      farDst[i] = ets_Float2DVec(std::ldexp(farDst[i].x, exponent), std::ldexp(farDst[i].y, exponent));
    }
    std::vector<float> got = entries(ege_rigidAlt(farSrc, farDst));
    for (size_t k = 9; k < 12; ++k) got[k] = std::ldexp(got[k], -exponent);
    EXPECT_EQ(entries(usual), got);
  }
}

// An image far larger than its source (the fitted rows' squares left the
// float range: the fit was NaN) fits as the usual image, scaled.
TEST_F(RigidAlt, ImageFarLargerThanItsSource) {
  const ege_test::Points3D src = {{0, 0, 1}, {2, 0, -1}, {0, 3, 2}, {1, 1, 0}, {-1, 2, 4}};
  const ege_test::Points2D dst = {{0.5f, 7}, {2, 8.5f}, {-2, 9}, {0.25f, 8}, {-2.5f, 8.5f}};
  const ets_Float3DAlt usual = ege_rigidAlt(cluster3(src), cluster(dst));
  for (int exponent : {66, 100}) {
    SCOPED_TRACE(exponent);
    ege_Cluster2D farDst = cluster(dst);
    for (int32 i = 0; i < farDst.size(); ++i) {
      farDst[i] = ets_Float2DVec(std::ldexp(farDst[i].x, exponent), std::ldexp(farDst[i].y, exponent));
    }
    std::vector<float> got = entries(ege_rigidAlt(cluster3(src), farDst));
    for (float& v : got) v = std::ldexp(v, -exponent);
    EXPECT_EQ(entries(usual), got);
  }
}

}  // namespace
