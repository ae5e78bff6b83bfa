// The transform fits between 3-D clusters: reduction of the kind by the
// number of points, degenerate inputs, the "no success" line of the linear
// fallback and the rotation of planar point sets. numpy checks the general
// cases (see crosscheck_test.py).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/streamref.h"
#include "Kernel/common/src/Geometry/cluster3d.h"
#include "Kernel/common/src/Geometry/testing/cluster_test_util.h"
#include "Kernel/common/src/Geometry/testing/geometry_test_util.h"

namespace {

using ege_test::cluster3;
using ege_test::errorOf;
using ege_test::expectNear;

class Alt3D : public ege_test::GeometryTest {};

std::vector<float> entries(const ets_Float3DMat& mA) {
  return {mA.xx, mA.xy, mA.xz, mA.yx, mA.yy, mA.yz, mA.zx, mA.zy, mA.zz};
}

double det(const ets_Float3DMat& mA) {
  return static_cast<double>(mA.xx) * (mA.yy * mA.zz - mA.yz * mA.zy) -
         static_cast<double>(mA.xy) * (mA.yx * mA.zz - mA.yz * mA.zx) +
         static_cast<double>(mA.xz) * (mA.yx * mA.zy - mA.yy * mA.zx);
}

// Output written to the library's standard output while the object lives.
class CapturedStdOut {
 public:
  CapturedStdOut() : memory_(esm_IO_ASCII) {
    saved_.take(esm_stdOut.attached());
    esm_stdOut.attach(&memory_);
  }
  ~CapturedStdOut() { esm_stdOut.attach(saved_.get()); }
  std::string text() { return fa_test::bytesOf(memory_); }

 private:
  esm_OutMemStream memory_;
  esm_OutStreamPtr saved_;
};

TEST_F(Alt3D, FewPointsReduceTheKind) {
  ege_Cluster3D empty;
  for (int32 kind : {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 42}) {
    ets_Float3DAlt identity = empty.alt(empty, static_cast<ets_AltType>(kind));
    EXPECT_EQ((std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1}), entries(identity.mat));
  }
  ege_Cluster3D one = cluster3({{1, 2, 3}}), oneDst = cluster3({{0, 0, 5}});
  for (ets_AltType kind : {ets_TRANS, ets_TRANS_SCALE, ets_RIGID, ets_LINEAR}) {
    ets_Float3DAlt shift = one.alt(oneDst, kind);
    EXPECT_EQ((std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1}), entries(shift.mat));
    EXPECT_TRUE(shift.vec == ets_Float3DVec(-1, -2, 2));
  }
  // Every per-axis sum is 0: each axis scale is 0 and the point lands as is.
  ets_Float3DAlt perAxis = one.alt(oneDst, ets_TRANS_SCALE_XYZ);
  EXPECT_EQ(std::vector<float>(9, 0), entries(perAxis.mat));
  EXPECT_TRUE(perAxis.vec == ets_Float3DVec(0, 0, 5));

  ege_Cluster3D two = cluster3({{0, 0, 0}, {1, 0, 0}}), twoDst = cluster3({{0, 0, 0}, {0, 3, 0}});
  for (ets_AltType kind : {ets_RIGID, ets_LINEAR}) {
    EXPECT_EQ((std::vector<float>{3, 0, 0, 0, 3, 0, 0, 0, 3}), entries(two.alt(twoDst, kind).mat));
  }
  for (ets_AltType kind : {ets_RIGID_MIRROR, ets_RIGID_L2, ets_RIGID_MIRROR_L2}) {
    EXPECT_EQ("ert_Error ets_Float3DAlt ege_Cluster3D::alt( const ege_Cluster3D& clusterA, ets_AltType altTypeA ) "
              "const: altType '" + std::string(ets_string(kind).cStr()) + "' is not handled",
              errorOf([&] { one.alt(oneDst, kind); }));
  }
  EXPECT_EQ("ert_Error ets_Float3DAlt ege_Cluster3D::alt( const ege_Cluster3D& clusterA, ets_AltType altTypeA ) "
            "const: clusterA.size() = '1' differs from size() = '2' ",
            errorOf([&] { two.alt(one, ets_TRANS); }));
}

TEST_F(Alt3D, CoincidingSourceAndFlatLinearFit) {
  ege_Cluster3D same = cluster3({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
  ege_Cluster3D cross = cluster3({{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}});
  EXPECT_EQ(2e10f, same.alt(cross, ets_TRANS_SCALE).mat.xx);

  ege_Cluster3D flat = cluster3({{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {3, 3, 0}});
  ege_Cluster3D dst(flat);
  dst.scale(2, ets_Float3DVec());
  dst.translate(ets_Float3DVec(1, 2, 3));
  std::string printed;
  ets_Float3DAlt fallback;
  {
    CapturedStdOut captured;
    fallback = flat.alt(dst, ets_LINEAR);
    printed = captured.text();
  }
  EXPECT_EQ("no success\n", printed);
  expectNear({2, 0, 0, 0, 2, 0, 0, 0, 2}, entries(fallback.mat), 1e-6f);
  ets_Float3DVec mapped = fallback * flat.center();
  EXPECT_NEAR(dst.center().x, mapped.x, 1e-5);
  EXPECT_NEAR(dst.center().z, mapped.z, 1e-5);
}

// Points far out fit as the same points brought near: with the source at
// 2^a and the destination at 2^b the matrix scaled by 2^(b-a), the
// translation by 2^b; and no "no success" line. The rigid fit was NaN from
// about 65536 (the decomposition squares its cross matrix in float), the
// others from 2^64, and a near cluster with a far partner overflowed too.
TEST_F(Alt3D, FarPointsFitLikeNearOnes) {
  // The translation to four units in the last place, or within vecTolerance
  // where it is a difference of far larger terms (the second pair's is a
  // few hundredths).
  const struct {
    ege_Cluster3D src, dst;
    float vecTolerance;
  } kPairs[] = {
      {cluster3({{0, 0, 0}, {3, 1, 0.5f}, {1, 4, -1}, {-2, 2.5f, 2}, {1, -1, 3}}),
       cluster3({{5, -7, 1}, {9.5f, -1.5f, 2}, {2, -1, -2}, {-1.5f, -3, 4}, {2, 1, 6.5f}}), 0},
      {cluster3({{0, 0, 1}, {2, 0, -1}, {0, 3, 2}, {1, 1, 0}, {-1, 2, 4}}),
       cluster3({{1, 0, 1}, {2.6f, 1.2f, -1}, {-0.8f, 2.4f, 2}, {1.2f, 1.4f, 0}, {-1, 1, 4.5f}}), 1e-4f},
  };
  const struct {
    int a, b;
  } kRows[] = {{16, 16}, {17, 17}, {40, 40}, {64, 64}, {100, 100}, {0, 70}, {-4, 64}, {70, 0}, {100, 30}};
  auto far = [](const ege_Cluster3D& cA, int exponentA) {
    ege_Cluster3D result(cA);
    for (int32 i = 0; i < cA.size(); ++i) {
      result[i] = ets_Float3DVec(std::ldexp(cA[i].x, exponentA), std::ldexp(cA[i].y, exponentA),
                                 std::ldexp(cA[i].z, exponentA));
    }
    return result;
  };
  for (const auto& pair : kPairs) {
    for (const auto& row : kRows) {
      const ege_Cluster3D farSrc = far(pair.src, row.a), farDst = far(pair.dst, row.b);
      for (ets_AltType kind : {ets_TRANS_SCALE, ets_RIGID, ets_LINEAR, ets_TRANS_SCALE_XYZ}) {
        SCOPED_TRACE(std::string(ets_string(kind).cStr()) + " from 2^" + std::to_string(row.a) + " to 2^" +
                     std::to_string(row.b) + ", pair " + std::to_string(&pair - kPairs));
        const ets_Float3DAlt near = pair.src.alt(pair.dst, kind);
        ets_Float3DAlt fit;
        {
          CapturedStdOut captured;
          fit = farSrc.alt(farDst, kind);
          EXPECT_EQ("", captured.text());
        }
        std::vector<float> back = entries(fit.mat);
        for (float& e : back) e = std::ldexp(e, row.a - row.b);
        expectNear(entries(near.mat), back, 1e-5f);
        const std::vector<float> want = {near.vec.x, near.vec.y, near.vec.z};
        const std::vector<float> got = {std::ldexp(fit.vec.x, -row.b), std::ldexp(fit.vec.y, -row.b),
                                        std::ldexp(fit.vec.z, -row.b)};
        if (pair.vecTolerance > 0) {
          expectNear(want, got, pair.vecTolerance);
        } else {
          for (size_t k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(want[k], got[k]) << k;
        }
      }
    }
  }
}

// A source spread just above the zero threshold against a wide destination:
// the float quotient of the spreads overflowed to an infinite scale.
TEST_F(Alt3D, SpreadRatioBeyondTheFloatQuotient) {
  const ege_Cluster3D tiny = cluster3({{0, 0, 0}, {2e-10f, 0, 0}, {0, 2e-10f, 0}, {0, 0, 2e-10f}});
  const ege_Cluster3D wide = cluster3({{0, 0, 0}, {2e10f, 0, 0}, {0, 2e10f, 0}, {0, 0, 2e10f}});
  EXPECT_NEAR(1, tiny.alt(wide, ets_TRANS_SCALE).mat.xx / 1e20, 1e-6);
  EXPECT_NEAR(1, tiny.alt(wide, ets_TRANS_SCALE_XYZ).mat.zz / 1e20, 1e-6);
  // Coinciding source points: the scale from a destination spread beyond the
  // float range.
  const ege_Cluster3D same = cluster3({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
  const ege_Cluster3D cross = cluster3({{3e20f, 0, 0}, {-3e20f, 0, 0}, {0, 3e20f, 0}, {0, -3e20f, 0}});
  EXPECT_FLOAT_EQ(static_cast<float>(sqrt(3.6e41 * 1e20)), same.alt(cross, ets_TRANS_SCALE).mat.xx);
}

TEST_F(Alt3D, RigidFitsRotations) {
  ets_Float3DMat rotation = ets_Float3DMat(1, 0, 0, 0, 1, 0, 0, 0, 1);
  ets_Float3DAlt turn;
  turn.setIdentity();
  turn.setRotation(ets_Float3DVec(0.3f, -0.7f, 1.1f));
  rotation = turn.mat;
  ege_Cluster3D solid = cluster3({{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}, {1, 1, 1}});
  ege_Cluster3D dst(solid);
  ets_Float3DAlt planted(ets_Float3DVec(4, -5, 6), rotation);
  planted.mat *= 2;
  dst.transform(planted);
  ets_Float3DAlt fit = solid.alt(dst, ets_RIGID);
  expectNear(entries(planted.mat), entries(fit.mat), 2e-5f);
  EXPECT_NEAR(4, fit.vec.x, 1e-4);
  EXPECT_NEAR(6, fit.vec.z, 1e-4);
  ets_Float3DAlt linear = solid.alt(dst, ets_LINEAR);
  expectNear(entries(planted.mat), entries(linear.mat), 2e-5f);

  // Three points are always planar: the rotation must still be one
  // (determinant +1), not a map that sends the plane's normal to 0.
  ege_Cluster3D three = cluster3({{0, 0, 0}, {1, 0.5f, 0.25f}, {-0.5f, 2, 1}});
  ege_Cluster3D threeDst(three);
  threeDst.transform(planted);
  ets_Float3DAlt planar = three.alt(threeDst, ets_RIGID);
  EXPECT_NEAR(8, det(planar.mat), 1e-4);
  expectNear(entries(planted.mat), entries(planar.mat), 2e-5f);
  // At full rank a mirrored destination gives the reflection, as stored.
  ege_Cluster3D mirrored(solid);
  mirrored.xScale(-1, 0);
  EXPECT_NEAR(-1, det(solid.alt(mirrored, ets_RIGID).mat), 1e-5);
}

// The determinant is not examined: a thin mirrored set comes back mirrored.
// Only a planar set, whose normal the decomposition cannot resolve (a zero
// column of U or rounding noise, depending on the turn), is made a rotation.
TEST_F(Alt3D, RigidKeepsThinReflectionsAndCompletesPlanarSets) {
  for (int32 k = 0; k < 24; ++k) {
    SCOPED_TRACE(k);
    ets_Float3DAlt turn;
    turn.setIdentity();
    turn.setRotation(ets_Float3DVec(0.05f * k, -0.7f + 0.11f * k, 1.1f - 0.07f * k));
    ets_Float3DAlt planted(ets_Float3DVec(1, 2, 3), turn.mat);
    planted.mat *= 2;

    ege_Cluster3D flat = cluster3({{0, 0, 0}, {2.3f, 0, 0}, {0, 1.7f, 0}, {3, 3.1f, 0}, {1, 2, 0}});
    flat.transform(turn);  // a tilted plane: its points are planar only up to float rounding
    ege_Cluster3D flatDst(flat);
    flatDst.transform(planted);
    ets_Float3DAlt planar = flat.alt(flatDst, ets_RIGID);
    EXPECT_NEAR(8, det(planar.mat), 1e-3);
    expectNear(entries(planted.mat), entries(planar.mat), 1e-4f);

    // 2 % thick: the mirror image of a rotation, not the rotation.
    ege_Cluster3D thin = cluster3({{0, 0, 0}, {2, 0, 0.04f}, {0, 2, -0.04f}, {2, 2, 0.04f}, {1, 1, -0.04f}, {-2, 1, 0.04f}});
    ege_Cluster3D thinDst(thin);
    thinDst.xScale(-1, 0);
    thinDst.transform(planted);
    ets_Float3DAlt mirror(planted);
    mirror.mat.xx = -mirror.mat.xx;
    mirror.mat.yx = -mirror.mat.yx;
    mirror.mat.zx = -mirror.mat.zx;
    ets_Float3DAlt reflected = thin.alt(thinDst, ets_RIGID);
    EXPECT_GT(-6, det(reflected.mat));
    expectNear(entries(mirror.mat), entries(reflected.mat), 0.1f);
  }
}

}  // namespace
