// The transform fits between 2-D clusters: reduction of the kind by the
// number of points, the degenerate inputs, the rotation and reflection
// candidates and the errors. numpy checks the general cases (see
// crosscheck_test.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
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

// Points far out, where the squared spreads and cross sums leave the float
// range (they made every fit NaN), fit as the same points brought near: with
// the source at 2^a and the destination at 2^b the matrix scaled by 2^(b-a),
// the translation by 2^b.
TEST_F(Alt2D, FarPointsFitLikeNearOnes) {
  const ege_Cluster2D src = cluster({{0, 0}, {3, 1}, {1, 4}, {-2, 2.5f}});
  const ege_Cluster2D dst = cluster({{5, -7}, {9.5f, -1.5f}, {2, -1}, {-1.5f, -3}});
  const struct {
    int a, b;
  } kRows[] = {
      // From 2^34 on the linear fit's float determinant overflowed (the
      // identity, or a NaN matrix, came back).
      {34, 34}, {40, 40}, {64, 64}, {100, 100}, {120, 120},
      // A near cluster scaled down with a far partner fell below the zero
      // threshold: the spread-ratio kinds got a wrong scale, the others the
      // identity.
      {0, 70}, {0, 100}, {-4, 64}, {70, 0}, {100, 30},
  };
  auto far = [](const ege_Cluster2D& cA, int exponentA) {
    ege_Cluster2D result(cA);
    for (int32 i = 0; i < cA.size(); ++i) {
      result[i] = ets_Float2DVec(std::ldexp(cA[i].x, exponentA), std::ldexp(cA[i].y, exponentA));
    }
    return result;
  };
  for (const auto& row : kRows) {
    const ege_Cluster2D farSrc = far(src, row.a), farDst = far(dst, row.b);
    for (ets_AltType kind : kHandled) {
      if (kind == ets_TRANS && row.a != row.b) continue;  // its matrix stays I
      SCOPED_TRACE(std::string(ets_string(kind).cStr()) + " from 2^" + std::to_string(row.a) + " to 2^" +
                   std::to_string(row.b));
      const ets_Float2DAlt near = src.alt(dst, kind), fit = farSrc.alt(farDst, kind);
      const int m = row.a - row.b;
      ets_Float2DAlt back(ets_Float2DVec(std::ldexp(fit.vec.x, -row.b), std::ldexp(fit.vec.y, -row.b)),
                          ets_Float2DMat(std::ldexp(fit.mat.xx, m), std::ldexp(fit.mat.xy, m),
                                         std::ldexp(fit.mat.yx, m), std::ldexp(fit.mat.yy, m)));
      expectMat(back, near.mat.xx, near.mat.xy, near.mat.yx, near.mat.yy, 1e-5f);
      EXPECT_FLOAT_EQ(near.vec.x, back.vec.x);
      EXPECT_FLOAT_EQ(near.vec.y, back.vec.y);
    }
  }
}

TEST_F(Alt2D, CollinearPointsPickByTheFourProductScore) {
  // On a line a rotation and a reflection fit alike, and the rounding of each
  // candidate's score decides. Scored as M.xx·Sxx + M.xy·Syx + M.yx·Sxy +
  // M.yy·Syy a reflection wins here; the regrouped forms
  // c·(Sxx + Syy) ± sn·(Sxy − Syx) round the other way and pick a rotation.
  ege_Cluster2D line = cluster({{-79.125f, -137}, {-99.125f, 79}, {-106.625f, 160}});
  ege_Cluster2D dst = cluster({{-134, -86.125f}, {82, -106.125f}, {163, -113.625f}});
  ets_Float2DAlt fit = line.alt(dst, ets_RIGID_MIRROR);
  EXPECT_EQ(fit.mat.xx, -fit.mat.yy);
  EXPECT_EQ(fit.mat.xy, fit.mat.yx);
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

// A source spread just above the zero threshold against a wide destination:
// the float quotient of the spreads overflowed, an infinite scale for a
// ratio of 1e20.
TEST_F(Alt2D, SpreadRatioBeyondTheFloatQuotient) {
  const ege_Cluster2D tiny = cluster({{0, 0}, {2e-10f, 0}, {0, 2e-10f}});
  const ege_Cluster2D wide = cluster({{0, 0}, {2e10f, 0}, {0, 2e10f}});
  for (ets_AltType kind : {ets_TRANS_SCALE, ets_RIGID, ets_RIGID_MIRROR}) {
    SCOPED_TRACE(ets_string(kind).cStr());
    const ets_Float2DAlt fit = tiny.alt(wide, kind);
    EXPECT_NEAR(1, fit.mat.xx / (wide.rmsRadius() / tiny.rmsRadius()), 1e-6);
    expectMapsCenter(fit, tiny, wide);
  }
  // Coinciding source points: the scale from a destination spread beyond the
  // float range, 1e10 times the root of 1.2e41 (it came out 2^-48 of that).
  const ege_Cluster2D point = cluster({{1, 1}, {1, 1}, {1, 1}});
  const ege_Cluster2D far = cluster({{0, 0}, {3e20f, 0}, {0, 3e20f}});
  EXPECT_FLOAT_EQ(static_cast<float>(sqrt(1.2e41 * 1e20)), point.alt(far, ets_TRANS_SCALE).mat.xx);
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

TEST_F(Alt2D, OutlierRejection) {
  // A mirrored, turned, scaled and shifted copy of a spread cluster, with
  // pairs planted far off: exactly those are rejected, each once. (The
  // first fit includes them, so a bad pair can pull good ones over the
  // threshold; the offsets are chosen so it does not.)
  std::mt19937 rng(52);
  std::uniform_real_distribution<float> spread(-20, 20);
  const ets_Float2DMat m(0.8f * 1.5f, 0.6f * 1.5f, 0.6f * 1.5f, -0.8f * 1.5f);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    const int32 n = 12 + 5 * round;
    ege_Cluster2D src, dst;
    for (int32 i = 0; i < n; ++i) {
      ets_Float2DVec p(spread(rng), spread(rng));
      src.add(p);
      dst.add(ets_Float2DVec(m.xx * p.x + m.xy * p.y + 7, m.yx * p.x + m.yy * p.y - 3));
    }
    std::set<int32> planted;
    for (int32 k = 0; k <= round; ++k) {
      int32 index = (5 * k + round) % n;
      planted.insert(index);
      // Directions alternate, so the contaminated first fit stays close
      // enough to keep the good pairs within reach.
      const float sign = k % 2 == 0 ? 1.0f : -1.0f;
      dst[index] = dst[index] + ets_Float2DVec(sign * 30.0f, sign * -30.0f + 5 * k);
    }
    ebs_IntArr rejected = src.outlierIndexArr(dst, 15.0f);
    std::set<int32> got(rejected.data, rejected.data + rejected.size());
    EXPECT_EQ(static_cast<size_t>(rejected.size()), got.size());  // no index twice
    EXPECT_EQ(planted, got);
    // The pairs kept fit the transform planted.
    ebs_IntArr kept;
    for (int32 i = 0; i < n; ++i) {
      if (got.count(i) == 0) kept.pushBack(i);
    }
    ege_Cluster2D keptSrc, keptDst;
    keptSrc.select(src, kept);
    keptDst.select(dst, kept);
    ets_Float2DAlt fit = keptSrc.alt(keptDst, ets_RIGID_MIRROR);
    expectMat(fit, m.xx, m.xy, m.yx, m.yy, 1e-4f);
    // Nothing rejected from a cluster onto itself.
    EXPECT_EQ(0, src.outlierIndexArr(src, 1e-3f).size());
  }

  // A longer source pairs its first points; a shorter one is refused.
  ege_Cluster2D three = cluster({{0, 0}, {1, 0}, {0, 1}}), two = cluster({{0, 0}, {1, 0}});
  EXPECT_EQ(0, three.outlierIndexArr(two, 0.5f).size());
  EXPECT_EQ("ert_RangeError ebs_IntArr ege_Cluster2D::outlierIndexArr( const ege_Cluster2D& clusterA, float distA ) "
            "const: the cluster holds 2 points, fewer than clusterA's 3",
            errorOf([&] { two.outlierIndexArr(three, 1.0f); }));
  EXPECT_EQ(0, ege_Cluster2D().outlierIndexArr(ege_Cluster2D(), 1.0f).size());

  // Coincident source points fit with an enormous scale: residuals grow
  // without a NaN, pairs go until the fit shrinks to a translation.
  ege_Cluster2D point = cluster({{1, 1}, {1, 1}, {1, 1}, {1, 1}});
  ege_Cluster2D spreadOut = cluster({{0, 0}, {4, 0}, {0, 4}, {4, 4}});
  ebs_IntArr dropped = point.outlierIndexArr(spreadOut, 0.5f);
  EXPECT_GE(dropped.size(), 3);
  EXPECT_LE(dropped.size(), 4);
  // Coincident on both sides: the zero scale maps every point onto the
  // target's centre, a perfect fit.
  EXPECT_EQ(0, point.outlierIndexArr(point, 0.0f).size());
}

// A pair goes when the squared length of its residual, summed in float as
// the vector's own norm2, exceeds the squared distance. A threshold put
// exactly on that square tells it from a square taken in double.
TEST_F(Alt2D, OutlierResidualIsTheFloatSquaredLength) {
  bool tested = false;
  for (int32 k = 1; k < 4000 && !tested; ++k) {
    const ege_Cluster2D src = cluster({{0, 0}, {10, 0}, {0, 10}, {10, 10}});
    const ege_Cluster2D dst = cluster({{0.0131f * k, 0.0071f * (k % 13)},
                                       {10, 0.0213f * (k % 7)},
                                       {0.0003f * k, 10},
                                       {10.1f, 9.97f}});
    const ets_Float2DAlt fit = src.alt(dst, ets_RIGID_MIRROR);
    int32 worst = -1;
    float worstF = -1, worstD = -1;
    float others = -1;  // the largest square, either way, of the other pairs
    for (int32 j = 0; j < src.size(); ++j) {
      const ets_Float2DVec d = dst[j] - fit * src[j];
      const float f = static_cast<float>(d.norm2());
      const float dd = static_cast<float>(static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y);
      if (f > worstF) {
        others = std::max(others, std::max(worstF, worstD));
        worst = j;
        worstF = f;
        worstD = dd;
      } else {
        others = std::max(others, std::max(f, dd));
      }
    }
    if (worstF == worstD) continue;
    const float t = std::min(worstF, worstD);
    if (others >= t) continue;
    float dist = std::nextafter(std::nextafter(std::sqrt(t), 0.0f), 0.0f);
    for (int step = 0; step < 4 && dist * dist != t; ++step) dist = std::nextafter(dist, 1e30f);
    if (dist * dist != t) continue;
    const ebs_IntArr rejected = src.outlierIndexArr(dst, dist);
    if (worstF > t) {
      ASSERT_GE(rejected.size(), 1) << "k = " << k;
      EXPECT_EQ(worst, rejected[0]) << "k = " << k;
    } else {
      EXPECT_EQ(0, rejected.size()) << "k = " << k;
    }
    tested = true;
  }
  EXPECT_TRUE(tested);
}

}  // namespace
