#include "Kernel/common/src/LearnedFeature/twopointposeestimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_test_util.h"

namespace {

using vlf_test::err;

class TwoPointPoseEstimatorTest : public vlf_test::LearnedFeatureTest {};

// A 3-D model whose found graph is its own x-y projection, so the rigid
// fits are the identity and the carried points are the model points.
const ets_Float3DVec kModel[] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}, {10, 10, -5}, {-10, 5, 5}};

egp_SpatialGraph model(bool flatA, float scaleA = 1.0f) {
  egp_SpatialGraph g;
  int32 id = 0;
  for (const ets_Float3DVec& p : kModel) {
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(g.appendNode());
    node.id = id++;
    node.position = ets_Float3DVec(p.x * scaleA, p.y * scaleA, flatA ? 0.0f : p.z * scaleA);
  }
  return g;
}

vlf_TwoPointPoseEstimator estimator(int32 id1A, int32 id2A, bool correctionA, float scaleA = 1.0f) {
  vlf_TwoPointPoseEstimator e;
  e.graph1E.assign(model(false, scaleA));
  e.graph2E.assign(model(false, scaleA));
  e.id1E = id1A;
  e.id2E = id2A;
  e.sphericZCorrectionE = correctionA;
  return e;
}

TEST_F(TwoPointPoseEstimatorTest, MatrixFromTheDirection) {
  struct Case {
    const char* name;
    int32 id1, id2;
    bool correction;
    ets_Float3DVec direction;  // the expected unit third row
    float scale = 1.0f;        // of the model and the found graph
  };
  const float third = 1.0f / 3.0f;
  const float kNorm = static_cast<float>(1.0 / std::sqrt(450.0));  // of (20, -5, -5)
  const Case cases[] = {
      {"along +z: the identity", 0, 3, false, {0, 0, 1}},
      {"along -z", 3, 0, false, {0, 0, -1}},
      {"same point: all zero", 0, 0, false, {0, 0, 0}},
      {"depth as fitted", 0, 4, false, {2 * third, 2 * third, -third}},
      // The rebuilt depth has the model distance's length and is never
      // negative.
      {"depth rebuilt", 0, 4, true, {2 * third, 2 * third, third}},
      {"image distance at the model length: flat", 0, 1, true, {1, 0, 0}},
      // Lengths near 1e20: their squares pass the float range.
      {"depth rebuilt past the float squares", 0, 4, true, {2 * third, 2 * third, third}, 1e19f},
      // Points at +-2e38: their difference passes the float range.
      {"direction past the float range", 5, 1, false, {20 * kNorm, -5 * kNorm, -5 * kNorm}, 2e37f},
      {"depth rebuilt past the float range", 5, 1, true, {20 * kNorm, -5 * kNorm, 5 * kNorm}, 2e37f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ets_Float3DMat m;
    estimator(c.id1, c.id2, c.correction, c.scale).process(model(true, c.scale), m);
    const ets_Float3DVec& d = c.direction;
    const float expected[9] = {d.z, 0, -d.x, 0, d.z, -d.y, d.x, d.y, d.z};
    const float got[9] = {m.xx, m.xy, m.xz, m.yx, m.yy, m.yz, m.zx, m.zy, m.zz};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(expected[i], got[i], 2e-3f) << i;
  }
}

TEST_F(TwoPointPoseEstimatorTest, PartsCheckedBeforeTheOutput) {
  const std::string sig =
      "void vlf_TwoPointPoseEstimator::process( const egp_SpatialGraph& graphA, ets_Float3DMat& outPoseMatA ) const:\n";
  struct Case {
    const char* name;
    void (*change)(vlf_TwoPointPoseEstimator&);
    std::string error;
  };
  const Case cases[] = {
      {"no graph 1", [](vlf_TwoPointPoseEstimator& e) { e.graph1E.release(); }, "missing or incorrect graph 1"},
      {"graph 2 no graph", [](vlf_TwoPointPoseEstimator& e) { e.graph2E.assign(ets_Float3DMat()); },
       "missing or incorrect graph 2"},
      {"id 1 unknown", [](vlf_TwoPointPoseEstimator& e) { e.id1E = 42; }, "id 42 is no node of graph 1"},
      {"id 2 unknown", [](vlf_TwoPointPoseEstimator& e) { e.id2E = -1; }, "id -1 is no node of graph 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vlf_TwoPointPoseEstimator e = estimator(0, 3, true);
    c.change(e);
    ets_Float3DMat m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(err(sig + c.error), vlf_test::errorOf([&] { e.process(model(true), m); }));
    EXPECT_EQ(2.0f, m.xy);
  }
}

TEST_F(TwoPointPoseEstimatorTest, TextNeedsEveryKey) {
  const std::string text = vlf_test::formOf(estimator(0, 3, true));
  EXPECT_NE(std::string::npos, text.find("\nspheric z correction = true\n")) << text;
  const std::string cut = text.substr(0, text.find("spheric z"));
  esm_InMemStream in(cut.data(), static_cast<int64>(cut.size()), esm_IO_ASCII);
  vlf_TwoPointPoseEstimator back;
  EXPECT_NE("(no error)", vlf_test::errorOf([&] { back.read(in); }));
}

}  // namespace
