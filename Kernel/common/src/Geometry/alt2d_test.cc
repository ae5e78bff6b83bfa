// The transform fits between 2-D clusters: reduction of the kind by the
// number of points, the degenerate inputs, the rotation and reflection
// candidates and the errors. numpy checks the general cases (see
// crosscheck_test.py).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/testing/cluster_test_util.h"
#include "Kernel/common/src/Geometry/testing/geometry_test_util.h"

namespace {

using ege_test::cluster;
using ege_test::errorOf;

class Alt2D : public ege_test::GeometryTest {};

void expectMat(const ets_Float2DAlt& altA, float xxA, float xyA, float yxA, float yyA, float tolA = 0) {
  EXPECT_NEAR(xxA, altA.mat.xx, tolA);
  EXPECT_NEAR(xyA, altA.mat.xy, tolA);
  EXPECT_NEAR(yxA, altA.mat.yx, tolA);
  EXPECT_NEAR(yyA, altA.mat.yy, tolA);
}

void expectMapsCenter(const ets_Float2DAlt& altA, const ege_Cluster2D& srcA, const ege_Cluster2D& dstA) {
  ets_Float2DVec mapped = altA * srcA.center();
  EXPECT_NEAR(dstA.center().x, mapped.x, 1e-4);
  EXPECT_NEAR(dstA.center().y, mapped.y, 1e-4);
}

const ets_AltType kHandled[] = {ets_TRANS,  ets_TRANS_SCALE,  ets_RIGID,          ets_LINEAR,
                                ets_RIGID_MIRROR, ets_RIGID_L2, ets_RIGID_MIRROR_L2};

TEST_F(Alt2D, FewPointsReduceTheKind) {
  ege_Cluster2D empty;
  for (int32 kind : {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 42}) {
    ets_Float2DAlt identity = empty.alt(empty, static_cast<ets_AltType>(kind));
    expectMat(identity, 1, 0, 0, 1);
    EXPECT_EQ(0, identity.vec.x + identity.vec.y);
  }
  ege_Cluster2D one = cluster({{1, 2}}), oneDst = cluster({{4, -1}});
  for (ets_AltType kind : kHandled) {
    SCOPED_TRACE(ets_string(kind).cStr());
    ets_Float2DAlt shift = one.alt(oneDst, kind);
    expectMat(shift, 1, 0, 0, 1);
    EXPECT_EQ(3, shift.vec.x);
    EXPECT_EQ(-3, shift.vec.y);
  }
  ege_Cluster2D two = cluster({{0, 0}, {2, 0}}), twoDst = cluster({{0, 0}, {0, 2}});
  // A is 0: c = 0, s = 1, and the tie of R(0, 1) and R(-0, 1) goes to the first.
  ets_Float2DAlt quarter = two.alt(twoDst, ets_RIGID);
  expectMat(quarter, 0, -1, 1, 0);
  EXPECT_EQ(0, quarter.vec.x);
  EXPECT_EQ(0, quarter.vec.y);
  for (ets_AltType kind : {ets_LINEAR, ets_RIGID_MIRROR}) {
    ets_Float2DAlt same = two.alt(twoDst, kind);
    expectMat(same, 0, -1, 1, 0);
  }
}

TEST_F(Alt2D, RotatedScaledShiftedSource) {
  ege_Cluster2D src = cluster({{0, 0}, {3, 1}, {1, 4}, {-2, 2.5f}});
  const float c = static_cast<float>(cos(M_PI / 6)), s = static_cast<float>(sin(M_PI / 6));
  ets_Float2DAlt planted(ets_Float2DVec(5, -7), ets_Float2DMat(2 * c, -2 * s, 2 * s, 2 * c));
  ege_Cluster2D dst(src);
  dst.transform(planted);
  for (ets_AltType kind : {ets_RIGID, ets_RIGID_MIRROR, ets_RIGID_L2, ets_RIGID_MIRROR_L2, ets_LINEAR}) {
    SCOPED_TRACE(ets_string(kind).cStr());
    ets_Float2DAlt fit = src.alt(dst, kind);
    expectMat(fit, 2 * c, -2 * s, 2 * s, 2 * c, 1e-5f);
    EXPECT_NEAR(5, fit.vec.x, 1e-4);
    EXPECT_NEAR(-7, fit.vec.y, 1e-4);
  }
  for (ets_AltType kind : kHandled) expectMapsCenter(src.alt(dst, kind), src, dst);

  ege_Cluster2D mirrored(src);
  for (int32 i = 0; i < mirrored.size(); ++i) mirrored[i].x = -mirrored[i].x;
  for (ets_AltType kind : {ets_RIGID_MIRROR, ets_RIGID_MIRROR_L2}) {
    SCOPED_TRACE(ets_string(kind).cStr());
    expectMat(src.alt(mirrored, kind), -1, 0, 0, 1, 1e-6f);
  }
  ets_Float2DAlt rotation = src.alt(mirrored, ets_RIGID);
  EXPECT_EQ(rotation.mat.xx, rotation.mat.yy);
  EXPECT_EQ(rotation.mat.xy, -rotation.mat.yx);
}

TEST_F(Alt2D, DegenerateSumsFallBack) {
  // Collinear source: singular moments, so the linear fit is a translation.
  ege_Cluster2D line = cluster({{0, 0}, {1, 1}, {2, 2}}), dst = cluster({{5, 0}, {1, 3}, {2, 9}});
  ets_Float2DAlt linear = line.alt(dst, ets_LINEAR);
  expectMat(linear, 1, 0, 0, 1);
  EXPECT_EQ(dst.center().x - line.center().x, linear.vec.x);
  EXPECT_EQ(dst.center().y - line.center().y, linear.vec.y);
  // Coinciding source points: the spread ratio becomes enormous, the L2
  // kinds fall back to a translation.
  ege_Cluster2D point = cluster({{1, 1}, {1, 1}}), spread = cluster({{0, 0}, {0, 2}});
  ets_Float2DAlt scaled = point.alt(spread, ets_TRANS_SCALE);
  EXPECT_EQ(static_cast<float>(sqrt(2.0 * 1e20)), scaled.mat.xx);
  expectMat(point.alt(spread, ets_RIGID_L2), 1, 0, 0, 1);
}

TEST_F(Alt2D, Errors) {
  ege_Cluster2D three = cluster({{0, 0}, {1, 0}, {0, 1}}), two = cluster({{0, 0}, {1, 0}});
  EXPECT_EQ("ert_Error ets_Float2DAlt ege_Cluster2D::alt( const ege_Cluster2D& clusterA, ets_AltType altTypeA ) "
            "const: clusterA.size() = '2' differs from size() = '3' ",
            errorOf([&] { three.alt(two, ets_TRANS); }));
  EXPECT_EQ("ert_Error ets_Float2DAlt ege_Cluster2D::alt( const ege_Cluster2D& clusterA, ets_AltType altTypeA ) "
            "const: altType 'ets_TRANS_SCALE_XYZ' is not handled",
            errorOf([&] { two.alt(two, ets_TRANS_SCALE_XYZ); }));
  EXPECT_EQ("ert_Error ebs_String ets_string( ets_AltType altTypeA ): invalid type number '42'",
            errorOf([&] { two.alt(two, static_cast<ets_AltType>(42)); }));
}

}  // namespace
