// The topology fit: the solvers' checks and their documented special cases,
// the rigid alignment's recovery of a scaled rotation from noise-free
// projections, the member and working-copy fits, the pose matrix, and the
// stored forms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/Topology/testing/tp_test_util.h"
#include "Kernel/common/src/Topology/topologyfit.h"

namespace {

using vtp_test::err;
using vtp_test::errorOf;
using vtp_test::floats;
using vtp_test::formOf;
using vtp_test::ids;
using vtp_test::readFrom;

class TopologyFitTest : public vtp_test::TopologyTest {};

// Eight nodes on an ellipsoid with isotropic pair precisions.
vtp_Topology ellipsoid() {
  vtp_Topology t;
  const int32 n = 8;
  for (int32 k = 0; k < n; ++k) t.idArrE.append(100 + 3 * k);
  t.posVecE.size(3 * n);
  for (int32 k = 0; k < n; ++k) {
    const double a = 0.8 * k, b = 0.5 + 0.3 * std::sin(1.7 * k);
    t.posVecE[3 * k] = static_cast<float>(3.0 * std::cos(a) * std::sin(b + 0.6));
    t.posVecE[3 * k + 1] = static_cast<float>(4.0 * std::sin(a) * std::sin(b + 0.6));
    t.posVecE[3 * k + 2] = static_cast<float>(2.0 * std::cos(b + 0.6));
  }
  t.precVecE.size(3 * n * (n - 1));
  t.precVecE.fill(0.0f);
  for (int32 k = 0; k < n * (n - 1) / 2; ++k) {
    const float w = 0.5f + 0.125f * static_cast<float>(k % 5);
    t.precVecE[6 * k] = t.precVecE[6 * k + 3] = t.precVecE[6 * k + 5] = w;
  }
  return t;
}

ets_Float3DMat rotation(float tiltA, float panA, float rollA) {
  ets_Float3DMat x, y, z;
  x.setRotationX(tiltA);
  y.setRotationY(panA);
  z.setRotationZ(rollA);
  return z * (y * x);
}

// One record per node at the x and y of s R m_k + shift, weight 1.
vtp_Detection projection(const vtp_Topology& tA, const ets_Float3DMat& srA, float dxA, float dyA) {
  vtp_Detection d;
  d.init(tA.idArrE);
  for (int32 k = 0; k < tA.nodes(); ++k) {
    const ets_Float3DVec p = srA * ets_Float3DVec(tA.posVecE[3 * k], tA.posVecE[3 * k + 1], tA.posVecE[3 * k + 2]);
    d.addPrecision(k, p.x + dxA, p.y + dyA, 1, 0, 1);
  }
  return d;
}

void expectNear(const ets_Float3DMat& wantA, const ets_Float3DMat& gotA, float tolA) {
  const float* w = &wantA.xx;
  const float* g = &gotA.xx;
  for (int32 i = 0; i < 9; ++i) EXPECT_NEAR(w[i], g[i], tolA) << "element " << i;
}

TEST_F(TopologyFitTest, SolverChecks) {
  const vtp_Topology t = ellipsoid();
  vtp_Detection other;
  other.init(ids({100, 103}));
  ets_FloatVec p;
  ets_Float3DMat r;
  const std::string fitSig =
      "float vtp_TopologyFit::fit( const vtp_Topology& topologyA, const vtp_Detection& detectionA, ets_FloatVec& pA )";
  const std::string isoSig = "float vtp_TopologyFit::isotropicFit( const vtp_Topology& topologyA, const "
                             "vtp_Detection& detectionA, ets_FloatVec& pA )";
  const std::string rigidSig = "float vtp_TopologyFit::fit( const vtp_Topology& topologyA, const vtp_Detection& "
                               "detectionA, int32 iterationsA, ets_Float3DMat& rigidA )";
  EXPECT_EQ(err(fitSig + ":\nid arrays do not match"), errorOf([&] { vtp_TopologyFit::fit(t, other, p); }));
  EXPECT_EQ(err(isoSig + ":\nid arrays do not match"), errorOf([&] { vtp_TopologyFit::isotropicFit(t, other, p); }));
  EXPECT_EQ(err(rigidSig + ":\nid arrays do not match"), errorOf([&] { vtp_TopologyFit::fit(t, other, 3, r); }));
  const vtp_Topology empty;
  const vtp_Detection none;
  EXPECT_EQ(err(fitSig + ":\nid array is empty"), errorOf([&] { vtp_TopologyFit::fit(empty, none, p); }));
  EXPECT_EQ(err(rigidSig + ":\nid array is empty"), errorOf([&] { vtp_TopologyFit::fit(empty, none, 1, r); }));
  EXPECT_EQ(0, p.size());
  // The iteration count (stored with a fit) decides the alignment's loop:
  // above its bound the fit is refused before any solve, at it the fit runs.
  const vtp_Detection seen = projection(t, rotation(0.3f, 0.2f, -0.1f), 5, -5);
  for (int32 n : {1001, 5000}) {
    EXPECT_EQ(err(rigidSig + ":\n" + std::to_string(n) + " iterations exceed the 1000 the alignment runs"),
              errorOf([&] { vtp_TopologyFit::fit(t, seen, n, r); }));
  }
  EXPECT_NO_THROW(vtp_TopologyFit::fit(t, seen, 1000, r));
}

TEST_F(TopologyFitTest, WithoutDetections) {
  const vtp_Topology t = ellipsoid();
  vtp_Detection d;
  d.init(t.idArrE);
  ets_FloatVec p;
  EXPECT_NEAR(0.0f, vtp_TopologyFit::fit(t, d, p), 1e-4f);
  ASSERT_EQ(24, p.size());
  for (int32 i = 0; i < 24; ++i) EXPECT_NEAR(t.posVecE[i] - t.posVecE[i % 3], p[i], 1e-4f) << i;
  EXPECT_NEAR(0.0f, vtp_TopologyFit::isotropicFit(t, d, p), 1e-4f);
  for (int32 i = 0; i < 24; ++i) EXPECT_NEAR(t.posVecE[i] - t.posVecE[i % 3], p[i], 1e-4f) << i;
  ets_Float3DMat r(1, 2, 3, 4, 5, 6, 7, 8, 9);
  EXPECT_EQ(0.0f, vtp_TopologyFit::fit(t, d, 10, r));
  expectNear(ets_Float3DMat(), r, 0.0f);
  // No iterations: the identity and 0.
  EXPECT_EQ(0.0f, vtp_TopologyFit::fit(t, projection(t, rotation(0.1f, 0.2f, 0.3f), 1, 2), 0, r));
  expectNear(ets_Float3DMat(1, 0, 0, 0, 1, 0, 0, 0, 1), r, 0.0f);
  EXPECT_EQ(0.0f, vtp_TopologyFit::fit(t, projection(t, rotation(0.1f, 0.2f, 0.3f), 1, 2), -4, r));
}

TEST_F(TopologyFitTest, DetectionsAtTheMeanKeepTheIdentity) {
  const vtp_Topology t = ellipsoid();
  ets_Float3DMat r;
  const ets_Float3DMat identity(1, 0, 0, 0, 1, 0, 0, 0, 1);
  EXPECT_NEAR(0.0f, vtp_TopologyFit::fit(t, projection(t, identity, 0, 0), 10, r), 1e-4f);
  expectNear(identity, r, 1e-5f);
}

TEST_F(TopologyFitTest, RigidAlignmentRecoversScaledRotations) {
  const vtp_Topology t = ellipsoid();
  struct Case {
    float tilt, pan, roll, scale, dx, dy;
  };
  const float deg = 3.14159265f / 180.0f;
  const Case kCases[] = {
      {10 * deg, -20 * deg, 5 * deg, 1.0f, 0, 0},      {-25 * deg, 15 * deg, 30 * deg, 0.5f, 12, -7},
      {0, 28 * deg, -12 * deg, 2.0f, -3, 40},          {20 * deg, 0, 0, 1.25f, 100, 100},
      {-5 * deg, -29 * deg, -29 * deg, 0.75f, 0.5f, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.tilt << " " << c.pan << " " << c.roll << " " << c.scale);
    ets_Float3DMat sr = rotation(c.tilt, c.pan, c.roll);
    sr *= c.scale;
    ets_Float3DMat r;
    vtp_TopologyFit::fit(t, projection(t, sr, c.dx, c.dy), 10, r);
    expectNear(sr, r, 1e-3f);
  }
}

TEST_F(TopologyFitTest, OffDiagonalPrecisionOnlyMovesTheFullFit) {
  const vtp_Topology t = ellipsoid();
  vtp_Detection a = projection(t, rotation(0.2f, -0.1f, 0.3f), 1, 2);
  vtp_Detection b = a;
  for (int32 k = 0; k < b.nodes(); ++k) b.detArrE[k][3] = 0.5f;
  ets_FloatVec pa, pb;
  vtp_TopologyFit::fit(t, a, pa);
  vtp_TopologyFit::fit(t, b, pb);
  EXPECT_GT(std::fabs(pa[0] - pb[0]) + std::fabs(pa[1] - pb[1]) + std::fabs(pa[4] - pb[4]), 1e-4f);
  vtp_TopologyFit::isotropicFit(t, a, pa);
  vtp_TopologyFit::isotropicFit(t, b, pb);
  EXPECT_EQ(fa_test::formOf(pa, esm_IO_BINARY), fa_test::formOf(pb, esm_IO_BINARY));
  ets_Float3DMat ra, rb;
  EXPECT_EQ(vtp_TopologyFit::fit(t, a, 10, ra), vtp_TopologyFit::fit(t, b, 10, rb));
  EXPECT_EQ(fa_test::formOf(ra, esm_IO_BINARY), fa_test::formOf(rb, esm_IO_BINARY));
}

TEST_F(TopologyFitTest, MemberAndWorkingCopyFits) {
  vtp_TopologyFit fit;
  const vtp_Topology t = ellipsoid();
  const vtp_Detection d = projection(t, rotation(0.3f, 0.2f, -0.1f), 5, -5);
  ets_FloatVec p;
  ets_Float3DMat r;
  egp_SpatialGraph g;
  const char* const kSigs[] = {
      "float vtp_TopologyFit::fit( const vtp_Detection& detectionA, ets_FloatVec& pA ) const",
      "float vtp_TopologyFit::fit( const vtp_Detection& detectionA, ets_Float3DMat& rigidA ) const",
      "ets_Float3DMat vtp_TopologyFit::rigidMat( const vtp_Detection& detectionA ) const",
      "ets_Float3DMat vtp_TopologyFit::rigidMat( const egp_SpatialGraph& graphA ) const",
      "float vtp_TopologyFit::fit( const vtp_Detection& detectionA, ets_Float3DMat& rigidA, egp_SpatialGraph& graphA )",
      "float vtp_TopologyFit::fit( const vtp_Detection& detectionA, ets_Float3DMat& rigidA, ets_FloatVec& pA )",
  };
  auto calls = [&](int32 iA) {
    switch (iA) {
      case 0: fit.fit(d, p); break;
      case 1: fit.fit(d, r); break;
      case 2: fit.rigidMat(d); break;
      case 3: fit.rigidMat(g); break;
      case 4: fit.fit(d, r, g); break;
      default: fit.fit(d, r, p); break;
    }
  };
  for (int32 i = 0; i < 6; ++i) EXPECT_EQ(err(std::string(kSigs[i]) + ":\ninvalid topology"), errorOf([&] { calls(i); }));
  fit.topologyE.assign(t.idArrE);
  EXPECT_EQ(err(std::string(kSigs[0]) + ":\ninvalid topology"), errorOf([&] { calls(0); }));
  fit.topologyE.assign(t);
  for (bool isotropic : {false, true}) {
    fit.isotropicFitE = isotropic;
    ets_FloatVec direct;
    const float e = isotropic ? vtp_TopologyFit::isotropicFit(t, d, direct) : vtp_TopologyFit::fit(t, d, direct);
    EXPECT_EQ(e, fit.fit(d, p));
    EXPECT_EQ(fa_test::formOf(direct, esm_IO_BINARY), fa_test::formOf(p, esm_IO_BINARY));
    // The working copy: aligned, turned, then fitted; the graph carries the
    // fitted positions under the topology's ids.
    ets_Float3DMat rigid;
    vtp_TopologyFit::fit(t, d, 10, rigid);
    vtp_Topology turned = t;
    turned.transform(rigid);
    const float we = isotropic ? vtp_TopologyFit::isotropicFit(turned, d, direct) : vtp_TopologyFit::fit(turned, d, direct);
    EXPECT_EQ(we, fit.fit(d, r, g));
    EXPECT_EQ(fa_test::formOf(rigid, esm_IO_BINARY), fa_test::formOf(r, esm_IO_BINARY));
    ASSERT_EQ(8, g.numberOfNodes());
    EXPECT_EQ(106, g.node(2).id);
    EXPECT_EQ(direct[7], g.node(2).position.y);
    EXPECT_EQ(we, fit.fit(d, r, p));
    EXPECT_EQ(fa_test::formOf(direct, esm_IO_BINARY), fa_test::formOf(p, esm_IO_BINARY));
    // Near the detections: the fitted x and y follow them.
    EXPECT_NEAR(d.detArrE[2][0], p[6], 0.5f);
  }
}

TEST_F(TopologyFitTest, PoseTakesTheScaleOut) {
  vtp_TopologyFit fit;
  const vtp_Topology t = ellipsoid();
  fit.topologyE.assign(t);
  const ets_Float3DMat q = rotation(0.3f, -0.4f, 0.2f);
  egp_SpatialGraph g = t.graph();
  ets_Float3DMat sq = q;
  sq *= 1.5f;
  for (int32 k = 0; k < g.numberOfNodes(); ++k) g.node(k).position = sq * g.node(k).position;
  ets_Float3DMat pose;
  fit.process(g, pose);
  expectNear(q, pose, 1e-3f);
  EXPECT_NEAR(1.0f, pose.det(), 1e-4f);
  // Through the estimator's dispatching form, the image ignored.
  ets_Float3DMat viaObject;
  static_cast<const vde_PoseEstimator&>(fit).process(static_cast<const ebs_Object&>(t), g, viaObject);
  expectNear(pose, viaObject, 0.0f);
  // No shared id, or no weight: the zero matrix comes back unscaled.
  egp_SpatialGraph foreign = g;
  for (int32 k = 0; k < foreign.numberOfNodes(); ++k) foreign.node(k).id = k;
  fit.process(foreign, pose);
  expectNear(ets_Float3DMat(), pose, 0.0f);
  fit.defaultStdDevE = 0.0f;
  fit.process(g, pose);
  expectNear(ets_Float3DMat(), pose, 0.0f);
}

// Graphs far larger or smaller than the topology: the float determinant of
// the alignment overflowed to infinity or NaN (the pose came back as the
// zero matrix or unscaled) or underflowed to 0 (the scale stayed in); the
// pose is the one of a graph of ordinary size.
TEST_F(TopologyFitTest, PoseAtScalesPastTheFloatDeterminant) {
  vtp_TopologyFit fit;
  const vtp_Topology t = ellipsoid();
  fit.topologyE.assign(t);
  const ets_Float3DMat q = rotation(0.3f, -0.4f, 0.2f);
  auto poseAt = [&](float scaleA) {
    egp_SpatialGraph g = t.graph();
    ets_Float3DMat sq = q;
    sq *= scaleA;
    for (int32 k = 0; k < g.numberOfNodes(); ++k) g.node(k).position = sq * g.node(k).position;
    ets_Float3DMat pose;
    fit.process(g, pose);
    return pose;
  };
  const ets_Float3DMat ordinary = poseAt(1.5f);
  for (float scale : {1e13f, 1e14f, 1e-16f}) expectNear(ordinary, poseAt(scale), 1e-3f);
}

TEST_F(TopologyFitTest, ObjectMachineryAndForms) {
  vtp_TopologyFit fit;
  EXPECT_EQ("vtp_TopologyFit 1.00\n{\n\ttopology =         ebs_ObjectRef to NULL \n\tdefault std dev =  1\n\trigid "
            "iterations = 10\n\tisotropic fit =    false\n}\n",
            formOf(fit));
  // The landmarker model's form: empty reference, 1.0, 10, true.
  fit.isotropicFitE = true;
  const std::string bin = formOf(fit, esm_IO_BINARY);
  ASSERT_GE(bin.size(), 10u);
  EXPECT_EQ(std::string("\x03\xf0\x42\x00", 4), bin.substr(2, 4));
  EXPECT_EQ(std::string("\x00\x00\x80\x3f\x0a\x00\x00\x00\x01", 9), bin.substr(bin.size() - 9));
  vtp_TopologyFit other;
  other.defaultStdDevE = 3;
  readFrom(other, "vtp_TopologyFit 1.00 { rigid iterations = 3 }");
  EXPECT_EQ(3, other.rigidIterationsE);
  EXPECT_EQ(3.0f, other.defaultStdDevE);
  EXPECT_TRUE(other.topologyE.isNull());
  readFrom(other, "vtp_TopologyFit 1.00 { isotropic fit = true rigid iterations = 4 default std dev = 0.5 rigid "
                  "iterations = 6 }");
  EXPECT_EQ(6, other.rigidIterationsE);
  EXPECT_TRUE(other.isotropicFitE);
  EXPECT_NE(std::string::npos, errorOf([&] { readFrom(other, "vtp_TopologyFit 1.00 { size = 1 }"); }).find("'}' expected"));
  EXPECT_TRUE(fit == other);
  EXPECT_TRUE(fit == vde_LinearPoseEstimator());
  const vtp_Topology t;
  EXPECT_EQ(err("ebs_Object& vtp_TopologyFit::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'vtp_Topology&' into 'vtp_TopologyFit&'"),
            errorOf([&] { fit = static_cast<const ebs_Object&>(t); }));
  // Copies clone the topology; the working copy is not assigned.
  fit.topologyE.assign(ellipsoid());
  vtp_TopologyFit copy(fit);
  EXPECT_NE(fit.topologyE.get(), copy.topologyE.get());
  EXPECT_EQ(formOf(fit), formOf(copy));
}

// Detection weights times positions past the float range overflowed the
// solvers' float sums, and each handed back NaN as its fit: from finite
// inputs the fit is refused and its output left as it was. The pose of a
// stored default std dev of 1e-19 (weight 1e38) at image positions came
// out NaN the same way.
TEST_F(TopologyFitTest, FitsPastTheFloatRangeAreRefused) {
  const vtp_Topology t = ellipsoid();
  const struct {
    float weight, scale;
  } cases[] = {{1e38f, 1.5f}, {1e30f, 1e10f}};
  const std::string rigidSig =
      "float vtp_TopologyFit::fit( const vtp_Topology& topologyA, const vtp_Detection& detectionA, int32 iterationsA, "
      "ets_Float3DMat& rigidA )";
  const std::string fitSig =
      "float vtp_TopologyFit::fit( const vtp_Topology& topologyA, const vtp_Detection& detectionA, ets_FloatVec& pA )";
  const std::string isoSig =
      "float vtp_TopologyFit::isotropicFit( const vtp_Topology& topologyA, const vtp_Detection& detectionA, "
      "ets_FloatVec& pA )";
  for (const auto& c : cases) {
    ets_Float3DMat sr = rotation(0.3f, -0.4f, 0.2f);
    sr *= c.scale;
    vtp_Detection d;
    d.init(t.idArrE);
    for (int32 k = 0; k < t.nodes(); ++k) {
      const ets_Float3DVec p = sr * ets_Float3DVec(t.posVecE[3 * k], t.posVecE[3 * k + 1], t.posVecE[3 * k + 2]);
      d.addPrecision(k, p.x + 3.0f, p.y - 2.0f, c.weight, 0.0f, c.weight);
    }
    ets_FloatVec p = floats({7.0f});
    ets_Float3DMat r(2, 2, 2, 2, 2, 2, 2, 2, 2);
    EXPECT_EQ(err(fitSig + ":\nthe fit leaves the float range"), errorOf([&] { vtp_TopologyFit::fit(t, d, p); }))
        << c.weight;
    EXPECT_EQ(err(isoSig + ":\nthe fit leaves the float range"),
              errorOf([&] { vtp_TopologyFit::isotropicFit(t, d, p); }))
        << c.weight;
    EXPECT_EQ(err(rigidSig + ":\nthe fit leaves the float range"),
              errorOf([&] { vtp_TopologyFit::fit(t, d, 10, r); }))
        << c.weight;
    EXPECT_EQ(1, p.size());
    EXPECT_EQ(2.0f, r.xx);
  }
  vtp_TopologyFit fit;
  fit.topologyE.assign(t);
  fit.defaultStdDevE = 1e-19f;
  egp_SpatialGraph g = t.graph();
  for (int32 k = 0; k < g.numberOfNodes(); ++k) g.node(k).position *= 1.5f;
  ets_Float3DMat pose;
  EXPECT_EQ(err(rigidSig + ":\nthe fit leaves the float range"), errorOf([&] { fit.process(g, pose); }));
}

}  // namespace
