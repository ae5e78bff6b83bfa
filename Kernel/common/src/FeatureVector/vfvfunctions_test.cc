// Node-id mirroring through a node registry and the floating-point point
// Gabor response.
#include <gtest/gtest.h>

#include <cmath>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/FeatureVector/featurevectorlib.h"
#include "Kernel/common/src/FeatureVector/gabor.h"
#include "Kernel/common/src/FeatureVector/testing/fv_test_util.h"
#include "Kernel/common/src/FeatureVector/vfvfunctions.h"

namespace {

egp_SpatialGraph idGraph(std::initializer_list<int32> idsA) {
  egp_SpatialGraph g;
  g.numberOfNodes(static_cast<int32>(idsA.size()));
  int32 i = 0;
  for (int32 id : idsA) g.node(i++).id = id;
  return g;
}

std::vector<int32> idsOf(const egp_SpatialGraph& gA) {
  std::vector<int32> ids;
  for (int32 i = 0; i < gA.numberOfNodes(); ++i) ids.push_back(gA.node(i).id);
  return ids;
}

TEST(MirrorNodeIdsTest, RegistryCases) {
  vfv_init();
  ebs_IntAssoc registry;
  registry.add("LeftEye", 3);
  registry.add("RightEye", 4);
  registry.add("LeftEar", 8);   // no partner
  registry.add("Nose", 7);
  registry.add("LeftMouthRight", 10);  // looked up as RightMouthLeft
  registry.add("RightMouthLeft", 11);
  egp_SpatialGraph g = idGraph({3, 4, 7, 8, 10, 11});
  g.principalMat = vde_poseMat(ets_Float3DVec(10, 20, 5), vde_EULER_CONVENTION_0);
  vfv_mirrorNodeIds(g, registry);
  EXPECT_EQ((std::vector<int32>{4, 3, 7, 8, 11, 10}), idsOf(g));
  const ets_Float3DVec pose = vde_poseVec(g.principalMat, vde_EULER_CONVENTION_0);
  EXPECT_NEAR(10, pose.x, 1e-3);
  EXPECT_NEAR(-20, pose.y, 1e-3);
  EXPECT_NEAR(5, pose.z, 1e-3);
  vfv_mirrorNodeIds(g, registry);  // twice restores
  EXPECT_EQ((std::vector<int32>{3, 4, 7, 8, 10, 11}), idsOf(g));

  // The registry holds each id once, so a pair's second name (both words
  // in it) leads back to listed ids.
  egp_SpatialGraph h = idGraph({4, 3});
  ebs_IntAssoc hashes;
  hashes.add("####Right", 1);  // never examined
  vfv_mirrorNodeIds(h, hashes);
  hashes.add("Left####", 2);
  EXPECT_EQ(
      "ert_Error void vfv_mirrorNodeIds( egp_SpatialGraph& graphA, const ebs_IntAssoc& registryA ) const:\npartial "
      "string '####' is used as indentifyer in node registry",
      fa_test::errorOf([&] { vfv_mirrorNodeIds(h, hashes); }));
}

// A pair of names of half a megabyte of side words: swapped in place, each
// shorter word moved the rest of the name, and the one pair took minutes.
TEST(MirrorNodeIdsTest, LongNamesSwapInOnePass) {
  vfv_init();
  std::string left = "Left";
  std::string right = "Right";
  while (left.size() < 500000) {
    left += "Right";
    right += "Left";
  }
  ebs_IntAssoc registry;
  registry.add(ebs_String(left.c_str()), 1);
  registry.add(ebs_String(right.c_str()), 2);
  egp_SpatialGraph g = idGraph({1, 2});
  vfv_mirrorNodeIds(g, registry);
  EXPECT_EQ((std::vector<int32>{2, 1}), idsOf(g));
}

TEST(PointGaborTest, ZerosAndTheBank) {
  vfv_init();
  const eim_ByteImage image = vfv_test::texture(40, 40, 21);
  eim_ByteImage flat(40, 40);
  for (int32 i = 0; i < 1600; ++i) flat.data[i] = 90;
  const ets_Float2DVec k(0.7f, 0.4f);
  for (const ebs_Complex& z :
       {vfv_gaborResponse(image, {20, 20}, {0, 0}, 6.28f, 100), vfv_gaborResponse(image, {20, 20}, k, 0, 100),
        vfv_gaborResponse(image, {20, 20}, k, 6.28f, 1), vfv_gaborResponse(image, {20, 20}, k, 6.28f, 0.5f),
        vfv_gaborResponse(image, {-90, 20}, k, 6.28f, 100), vfv_gaborResponse(image, {NAN, 20}, k, 6.28f, 100)}) {
    EXPECT_EQ(0.0f, z.re);
    EXPECT_EQ(0.0f, z.im);
  }
  const ebs_Complex uniform = vfv_gaborResponse(flat, {13.2f, 17.9f}, k, 6.28f, 100);
  EXPECT_NEAR(0, uniform.re, 1e-3);
  EXPECT_NEAR(0, uniform.im, 1e-3);
  // Narrow envelopes (c = |k|^2 / sigma^2 of 100 and more) with a high
  // precision: the envelope's step factor exp(-c dx) at the window's first
  // pixel passed the float range, and the weights after it came out inf or
  // NaN. The sum over the disc, term by term in double, is the answer.
  auto direct = [&](ets_Float2DVec pA, ets_Float2DVec kA, double sigmaA, double precA) {
    const double c = (kA.x * kA.x + kA.y * kA.y) / (sigmaA * sigmaA), r2 = 2.0 * std::log(precA) / c;
    double n = 0, sum = 0, wc = 0, ws = 0, jc = 0, js = 0;
    for (int32 y = 0; y < image.height(); ++y) {
      for (int32 x = 0; x < image.width(); ++x) {
        const double dx = x + 0.5 - pA.x, dy = y + 0.5 - pA.y;
        if (dx * dx + dy * dy >= r2) continue;
        const double w = std::exp(-c * (dx * dx + dy * dy) / 2), phi = kA.x * dx + kA.y * dy, v = image.row(y)[x];
        n += 1, sum += v, wc += w * std::cos(phi), ws += w * std::sin(phi);
        jc += w * v * std::cos(phi), js += w * v * std::sin(phi);
      }
    }
    return ebs_Complex(static_cast<float>(c * (jc - sum / n * wc)), static_cast<float>(c * (sum / n * ws - js)));
  };
  struct Narrow {
    float sigma, precision;
  } narrow[] = {{0.1f, 1e20f}, {0.1f, 3e38f}, {0.08f, 3e38f}};
  for (const Narrow& c : narrow) {
    SCOPED_TRACE(c.sigma);
    const ets_Float2DVec p(20.3f, 19.6f), kv(1.0f, 0.5f);
    const ebs_Complex z = vfv_gaborResponse(image, p, kv, c.sigma, c.precision);
    const ebs_Complex want = direct(p, kv, c.sigma, c.precision);
    ASSERT_GT(std::hypot(want.re, want.im), 1.0);
    EXPECT_NEAR(want.re, z.re, 1e-3 * std::hypot(want.re, want.im));
    EXPECT_NEAR(want.im, z.im, 1e-3 * std::hypot(want.re, want.im));
  }
  // The fixed-point bank stays within a few percent of it, borders too.
  vfv_Gabor bank;
  bank.initTables();
  for (const ets_Float2DVec& p : {ets_Float2DVec(20.3f, 19.6f), ets_Float2DVec(1.2f, 30.5f)}) {
    const ebs_Complex f = vfv_gaborResponse(image, p, k, 6.28f, 100);
    const ebs_Complex b = bank.response(image, p, k, 6.28f, logf(100));
    const double scale = std::hypot(f.re, f.im);
    ASSERT_GT(scale, 1.0);
    EXPECT_LT(std::hypot(f.re - b.re, f.im - b.im), 0.05 * scale);
  }
}

}  // namespace
