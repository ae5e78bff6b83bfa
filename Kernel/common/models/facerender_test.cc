// The face renderer: truth against an independent placement of the master
// graph, the eye distance and pose read back from the truth, determinism,
// what the image shows where, negatives and refused parameters.
#include "Kernel/common/models/facerender.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/LearnedFeature/mastergraph.h"

namespace {

struct PoseCase {
  const char* name;
  double tilt, pan, roll;
};

const PoseCase kPoses[] = {
    {"frontal", 0, 0, 0},       {"roll+35", 0, 0, 35},     {"roll-40", 0, 0, -40},
    {"pan+20", 0, 20, 0},       {"pan-25 tilt10", 10, -25, 5}, {"all", -15, 18, -22},
};

FaceRenderParams Params(const PoseCase& c) {
  FaceRenderParams p;
  p.width = 160;
  p.height = 120;
  p.eyeMidX = 81.3;
  p.eyeMidY = 52.6;
  p.eyeDistance = 37.5;
  p.tilt = c.tilt;
  p.pan = c.pan;
  p.roll = c.roll;
  return p;
}

double Dist3(const FaceNodeTruth& a, const FaceNodeTruth& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The master graph's eye distance in its own units.
double EyeUnits(const egp_SpatialGraph& masterA) {
  const ets_Float3DVec& a = masterA.node(masterA.nodeIndex(0)).position;
  const ets_Float3DVec& b = masterA.node(masterA.nodeIndex(1)).position;
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y,
               dz = static_cast<double>(b.z) - a.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Every node where the master graph, turned by vde_poseMat about the eye
// midpoint and scaled to the eye distance, projects; the eye distance and the
// eye side.
TEST(FaceRenderTest, TruthIsTheProjectedMasterGraph) {
  egp_init();
  const egp_SpatialGraph master = vlf_masterGraph();
  const ets_Float3DVec m0 = master.node(master.nodeIndex(0)).position;
  const ets_Float3DVec m1 = master.node(master.nodeIndex(1)).position;
  const ets_Float3DVec mid(0.5f * (m0.x + m1.x), 0.5f * (m0.y + m1.y), 0.5f * (m0.z + m1.z));
  for (const PoseCase& c : kPoses) {
    SCOPED_TRACE(c.name);
    const FaceRenderParams p = Params(c);
    const RenderedFace face = RenderFace(p);
    ASSERT_TRUE(face.truth.hasFace);
    ASSERT_EQ(68u, face.truth.nodes.size());
    const ets_Float3DMat R = vde_poseMat(
        ets_Float3DVec(static_cast<float>(c.tilt), static_cast<float>(c.pan), static_cast<float>(c.roll)),
        vde_EULER_CONVENTION_1);
    const double scale = p.eyeDistance / EyeUnits(master);
    for (int32 i = 0; i < 68; ++i) {
      const ets_Float3DVec q = R * (master.node(i).position - mid);
      const FaceNodeTruth& t = face.truth.nodes[static_cast<size_t>(i)];
      EXPECT_EQ(master.node(i).id, t.id);
      EXPECT_NEAR(p.eyeMidX + scale * q.x, t.x, 1e-4) << "node " << t.id;
      EXPECT_NEAR(p.eyeMidY + scale * q.y, t.y, 1e-4) << "node " << t.id;
      EXPECT_NEAR(scale * q.z, t.z, 1e-4) << "node " << t.id;
    }
    const FaceNodeTruth& e0 = *face.truth.node(0);
    const FaceNodeTruth& e1 = *face.truth.node(1);
    EXPECT_NEAR(p.eyeDistance, Dist3(e0, e1), 1e-5);  // the float matrix is orthonormal to ~1e-7
    EXPECT_NEAR(p.eyeMidX, 0.5 * (e0.x + e1.x), 1e-9);
    EXPECT_NEAR(p.eyeMidY, 0.5 * (e0.y + e1.y), 1e-9);
    if (c.pan == 0 && c.tilt == 0) {
      EXPECT_NEAR(p.eyeDistance, std::hypot(e1.x - e0.x, e1.y - e0.y), 1e-5);
    }
    EXPECT_LT(e0.x, e1.x) << "node 0 lies on the image's left";
    EXPECT_LT(face.truth.boxLeft, e0.x);
    EXPECT_GT(face.truth.boxRight, e1.x);
    EXPECT_LT(face.truth.boxTop, face.truth.node(3)->y);
    EXPECT_GT(face.truth.boxBottom, face.truth.node(11)->y);
  }
}

// The rotation that carries the master graph onto the truth (least squares
// over all nodes), read as angles in convention 1, gives the input pose.
TEST(FaceRenderTest, PoseRoundTripThroughTheNodes) {
  egp_init();
  const egp_SpatialGraph master = vlf_masterGraph();
  const PoseCase cases[] = {{"a", 12, -30, 40}, {"b", -25, 15, -170}, {"c", 40, 5, 90}, {"d", 0, 60, 0}};
  for (const PoseCase& c : cases) {
    SCOPED_TRACE(c.name);
    FaceRenderParams p = Params(c);
    p.width = p.height = 8;  // the truth does not depend on the frame
    const RenderedFace face = RenderFace(p);
    // M = sum t m', A = sum m m' about the centroids; R = M A^-1.
    double cm[3] = {0, 0, 0}, ct[3] = {0, 0, 0};
    const int n = 68;
    for (int32 i = 0; i < n; ++i) {
      const ets_Float3DVec& m = master.node(i).position;
      const FaceNodeTruth& t = face.truth.nodes[static_cast<size_t>(i)];
      const double mv[3] = {m.x, m.y, m.z}, tv[3] = {t.x, t.y, t.z};
      for (int k = 0; k < 3; ++k) {
        cm[k] += mv[k] / n;
        ct[k] += tv[k] / n;
      }
    }
    double M[3][3] = {}, A[3][3] = {};
    for (int32 i = 0; i < n; ++i) {
      const ets_Float3DVec& m = master.node(i).position;
      const FaceNodeTruth& t = face.truth.nodes[static_cast<size_t>(i)];
      const double mv[3] = {m.x - cm[0], m.y - cm[1], m.z - cm[2]};
      const double tv[3] = {t.x - ct[0], t.y - ct[1], t.z - ct[2]};
      for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k) {
          M[r][k] += tv[r] * mv[k];
          A[r][k] += mv[r] * mv[k];
        }
      }
    }
    const double det = A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]) -
                       A[0][1] * (A[1][0] * A[2][2] - A[1][2] * A[2][0]) +
                       A[0][2] * (A[1][0] * A[2][1] - A[1][1] * A[2][0]);
    double inv[3][3];
    for (int r = 0; r < 3; ++r) {
      for (int k = 0; k < 3; ++k) {
        const int r1 = (k + 1) % 3, r2 = (k + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
        inv[r][k] = (A[r1][c1] * A[r2][c2] - A[r1][c2] * A[r2][c1]) / det;
      }
    }
    float f[9];
    const double scale = p.eyeDistance / EyeUnits(master);
    for (int r = 0; r < 3; ++r) {
      for (int k = 0; k < 3; ++k) {
        double s = 0;
        for (int j = 0; j < 3; ++j) s += M[r][j] * inv[j][k];
        f[3 * r + k] = static_cast<float>(s / scale);
      }
    }
    const ets_Float3DMat R(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]);
    const ets_Float3DVec angles = vde_poseVec(R, vde_EULER_CONVENTION_1);
    EXPECT_NEAR(c.tilt, angles.x, 1e-3);
    EXPECT_NEAR(c.pan, angles.y, 1e-3);
    EXPECT_NEAR(c.roll, angles.z, 1e-3);
    const ets_Float3DVec stored = vde_poseVec(face.truth.poseMat, vde_EULER_CONVENTION_1);
    EXPECT_NEAR(c.roll, stored.z, 1e-3);
  }
}

TEST(FaceRenderTest, SeedDecidesEverything) {
  FaceRenderParams p = Params(kPoses[4]);
  p.background = FaceBackground::kClutter;
  p.noiseSigma = 4.0;
  p.shapeJitter = 0.02;
  p.seed = 7;
  const RenderedFace a = RenderFace(p);
  const RenderedFace b = RenderFace(p);
  EXPECT_EQ(a.gray, b.gray);
  EXPECT_EQ(a.bgra, b.bgra);
  ASSERT_EQ(a.truth.nodes.size(), b.truth.nodes.size());
  for (size_t i = 0; i < a.truth.nodes.size(); ++i) EXPECT_EQ(a.truth.nodes[i].x, b.truth.nodes[i].x);
  // A seed one apart changes the noise, the clutter and the shape.
  p.seed = 8;
  const RenderedFace c = RenderFace(p);
  EXPECT_NE(a.gray, c.gray);
  EXPECT_NE(a.truth.node(9)->x, c.truth.node(9)->x);
  // The noise level leaves the shape alone; the jitter leaves the eye centres.
  p.seed = 7;
  p.noiseSigma = 0.0;
  const RenderedFace d = RenderFace(p);
  EXPECT_EQ(a.truth.node(9)->x, d.truth.node(9)->x);
  EXPECT_NEAR(p.eyeMidX, 0.5 * (d.truth.node(0)->x + d.truth.node(1)->x), 1e-9);
  EXPECT_NEAR(p.eyeDistance, Dist3(*d.truth.node(0), *d.truth.node(1)), 1e-5);
}

// Where the parts are drawn: dark eyes, brows and nostrils on brighter skin,
// the background outside; gray and BGRA agree.
TEST(FaceRenderTest, ImageShowsTheFaceAtTheTruth) {
  FaceRenderParams p = Params(kPoses[1]);
  p.width = 240;
  p.height = 200;
  p.eyeMidX = 120;
  p.eyeMidY = 90;
  p.eyeDistance = 60;
  p.skinLevel = 180;
  p.backgroundLevel = 60;
  const RenderedFace face = RenderFace(p);
  auto at = [&](double x, double y) {
    return static_cast<int>(face.gray[static_cast<size_t>(y) * static_cast<size_t>(face.width) + static_cast<size_t>(x)]);
  };
  auto atNode = [&](int32_t id) { return at(face.truth.node(id)->x, face.truth.node(id)->y); };
  EXPECT_LT(atNode(0), 40);
  EXPECT_LT(atNode(1), 40);
  EXPECT_LT(atNode(43), 80);
  EXPECT_LT(atNode(44), 80);
  EXPECT_LT(atNode(45), 80);
  const FaceNodeTruth& b2 = *face.truth.node(2);
  const FaceNodeTruth& b3 = *face.truth.node(3);
  EXPECT_LT(at(0.5 * (b2.x + b3.x), 0.5 * (b2.y + b3.y)), 110);
  // The cheek below the eye is skin, the corner background.
  const FaceNodeTruth& e0 = *face.truth.node(0);
  const FaceNodeTruth& n9 = *face.truth.node(9);
  EXPECT_GT(at(0.5 * (e0.x + n9.x), 0.5 * (e0.y + n9.y)), 150);
  EXPECT_EQ(60, at(2, 2));
  EXPECT_EQ(60, at(237, 197));
  for (size_t i = 0; i < face.gray.size(); ++i) {
    ASSERT_EQ(face.gray[i], face.bgra[4 * i]);
    ASSERT_EQ(face.gray[i], face.bgra[4 * i + 2]);
    ASSERT_EQ(255, face.bgra[4 * i + 3]);
  }
  // The gain scales levels; a face off the frame is clipped, not refused.
  p.gain = 0.5;
  EXPECT_EQ(30, RenderFace(p).gray[0]);
  p.eyeMidX = -500;
  EXPECT_NO_THROW(RenderFace(p));
}

// The second picture of a pass is the render at the second level, to the
// bit, with noise, gain and jitter as well; the two differ only off the head.
TEST(FaceRenderTest, SecondBackgroundLevelIsTheRenderAtThatLevel) {
  for (const PoseCase& c : kPoses) {
    SCOPED_TRACE(c.name);
    FaceRenderParams p = Params(c);
    p.noiseSigma = 3.0;
    p.gain = 0.9;
    p.shapeJitter = 0.02;
    p.backgroundLevel = 0.0;
    p.secondBackgroundLevel = 255.0;
    const RenderedFace both = RenderFace(p);
    FaceRenderParams alone = p;
    alone.secondBackgroundLevel = -1.0;
    const RenderedFace first = RenderFace(alone);
    alone.backgroundLevel = 255.0;
    const RenderedFace second = RenderFace(alone);
    EXPECT_EQ(first.gray, both.gray);
    EXPECT_TRUE(first.secondGray.empty());
    EXPECT_EQ(second.gray, both.secondGray);
    const FaceNodeTruth& nose = *both.truth.node(9);
    const size_t at = static_cast<size_t>(nose.y) * static_cast<size_t>(p.width) + static_cast<size_t>(nose.x);
    EXPECT_EQ(both.gray[at], both.secondGray[at]);
    EXPECT_NE(both.gray[0], both.secondGray[0]);
  }
}

TEST(FaceRenderTest, Negatives) {
  FaceRenderParams p = Params(kPoses[0]);
  p.content = FaceContent::kBackgroundOnly;
  p.backgroundLevel = 77;
  const RenderedFace empty = RenderFace(p);
  EXPECT_FALSE(empty.truth.hasFace);
  EXPECT_TRUE(empty.truth.nodes.empty());
  for (uint8_t v : empty.gray) ASSERT_EQ(77, v);
  p.background = FaceBackground::kGradient;
  const RenderedFace ramp = RenderFace(p);
  EXPECT_NE(ramp.gray.front(), ramp.gray.back());

  p.content = FaceContent::kScrambled;
  const RenderedFace scrambled = RenderFace(p);
  EXPECT_FALSE(scrambled.truth.hasFace);
  ASSERT_EQ(68u, scrambled.truth.nodes.size());
  p.content = FaceContent::kFace;
  const RenderedFace face = RenderFace(p);
  // The mouth no longer lies below the nose where the face has it.
  const double dx = scrambled.truth.node(45)->x - face.truth.node(45)->x;
  const double dy = scrambled.truth.node(45)->y - face.truth.node(45)->y;
  EXPECT_GT(std::hypot(dx, dy), 1.0);

  for (uint32_t seed = 1; seed < 20; ++seed) {
    const double d = OutsideRangeEyeDistance(30, 100, seed);
    EXPECT_TRUE(d < 30 || d > 100) << d;
  }
}

TEST(FaceRenderTest, RefusesBadParameters) {
  struct Case {
    const char* name;
    void (*change)(FaceRenderParams&);
  };
  const Case cases[] = {
      {"width 0", [](FaceRenderParams& p) { p.width = 0; }},
      {"height huge", [](FaceRenderParams& p) { p.height = 100000; }},
      {"eye distance 0", [](FaceRenderParams& p) { p.eyeDistance = 0; }},
      {"eye distance nan", [](FaceRenderParams& p) { p.eyeDistance = std::nan(""); }},
      {"pan inf", [](FaceRenderParams& p) { p.pan = INFINITY; }},
      {"noise negative", [](FaceRenderParams& p) { p.noiseSigma = -1; }},
      {"jitter large", [](FaceRenderParams& p) { p.shapeJitter = 2; }},
      {"background", [](FaceRenderParams& p) { p.background = static_cast<FaceBackground>(9); }},
      {"second level nan", [](FaceRenderParams& p) { p.secondBackgroundLevel = std::nan(""); }},
      {"second level on clutter",
       [](FaceRenderParams& p) {
         p.background = FaceBackground::kClutter;
         p.secondBackgroundLevel = 255;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaceRenderParams p = Params(kPoses[0]);
    c.change(p);
    EXPECT_THROW(RenderFace(p), ert_Error);
  }
  EXPECT_THROW(OutsideRangeEyeDistance(0, 10, 1), ert_Error);
}

}  // namespace
