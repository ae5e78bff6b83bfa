// Pose estimators: the dispatch by input class, the base's refusal naming
// the derived class, the linear fit recovering a known rotation, landmarks
// that take no part, and the reference graph's class checks.
#include "Kernel/common/src/DetectionFramework/poseestimator.h"

#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace {

using fa_test::errorOf;

class PoseEstimator : public testing::Test {
 protected:
  static void SetUpTestSuite() { vde_init(); }
};

const ets_Float3DVec kFace[] = {{-3, -2, 1}, {3, -2, 1}, {0, 0, 3}, {-2, 3, 0}, {2, 3, 0.5f}, {0, -4, -1}};

vde_LinearPoseEstimator withFace() {
  vde_LinearPoseEstimator estimator;
  estimator.refGraph.ptr().create(egp_classIdOf(egp_CID_SpatialGraph));
  egp_SpatialGraph* face = static_cast<egp_SpatialGraph*>(estimator.refGraph.get());
  face->numberOfNodes(6);
  for (int32 i = 0; i < 6; ++i) {
    face->node(i).id = i;
    face->node(i).position = kFace[i];
  }
  return estimator;
}

// The face turned by r, scaled by 2, shifted, seen from the front.
egp_SpatialGraph landmarks(const ets_Float3DMat& rA) {
  egp_SpatialGraph g;
  g.numberOfNodes(6);
  for (int32 i = 0; i < 6; ++i) {
    ets_Float3DVec p = rA * kFace[i];
    g.node(i).id = i;
    g.node(i).position = ets_Float3DVec(2 * p.x + 100, 2 * p.y + 50, 0);
  }
  return g;
}

TEST_F(PoseEstimator, LinearFitRecoversTheRotation) {
  vde_LinearPoseEstimator estimator = withFace();
  ets_Float3DMat r = vde_poseMat(ets_Float3DVec(10, 20, 30), vde_EULER_CONVENTION_0);
  egp_SpatialGraph g = landmarks(r);
  eim_FloatImage floats(2, 2);
  eim_ByteImage bytes(2, 2);
  for (const ebs_Object* input : {static_cast<const ebs_Object*>(&floats), static_cast<const ebs_Object*>(&bytes),
                                  static_cast<const ebs_Object*>(&g)}) {
    ets_Float3DMat m;
    estimator.process(*input, g, m);
    EXPECT_NEAR(r.xx, m.xx, 1e-4f);
    EXPECT_NEAR(r.xz, m.xz, 1e-4f);
    EXPECT_NEAR(r.yy, m.yy, 1e-4f);
    EXPECT_NEAR(r.zx, m.zx, 1e-4f);
  }

  // Negative ids, unselected nodes and missing ids take no part: one common
  // landmark is not enough and gives the all-zero matrix.
  egp_SpatialGraph few = landmarks(r);
  few.node(1).id = -1;
  for (int32 i = 2; i < 5; ++i) few.node(i).groupBF = ebs_BitField(0u);
  few.node(5).id = 77;
  ets_Float3DMat m(1, 1, 1, 1, 1, 1, 1, 1, 1);
  estimator.process(few, m);
  EXPECT_TRUE(m == ets_Float3DMat());
}

TEST_F(PoseEstimator, RefusalsAndClassChecks) {
  class Bare : public vde_PoseEstimator {
  } bare;
  egp_SpatialGraph g;
  ets_Float3DMat m;
  eim_ByteImage bytes(1, 1);
  const std::string notImplemented =
      "ert_Error void vde_PoseEstimator::process( const egp_SpatialGraph& graphA, ets_Float3DMat& outPoseMatA ) "
      "const:\nfunction is not implemented in vde_PoseEstimator";
  EXPECT_EQ(notImplemented, errorOf([&] { bare.process(g, m); }));
  EXPECT_EQ(notImplemented, errorOf([&] { bare.process(static_cast<const ebs_Object&>(bytes), g, m); }));

  vde_LinearPoseEstimator empty;
  EXPECT_EQ("ert_Error void vde_LinearPoseEstimator::process( const egp_SpatialGraph& graphA, ets_Float3DMat& "
            "outPoseMatA ) const:\nref graph missing",
            errorOf([&] { empty.process(g, m); }));
  EXPECT_TRUE(empty == bare);
  EXPECT_FALSE(empty == static_cast<const ebs_Object&>(g));
  EXPECT_EQ("ert_Error ebs_Object& vde_LinearPoseEstimator::operator=( const ebs_Object& objectA ) : cannot convert "
            "class 'vde_PoseEstimator&' into 'vde_LinearPoseEstimator&'",
            errorOf([&] { static_cast<vde_PoseEstimator&>(empty) = static_cast<const vde_PoseEstimator&>(bare); }));

  // A stored reference to something other than a spatial graph is refused
  // on read and the estimator keeps its reference; one set by hand is
  // refused before use.
  vde_LinearPoseEstimator estimator = withFace();
  vde_LinearPoseEstimator foreign;
  foreign.refGraph.ptr().create(eim_classIdOf(eim_CID_FloatImage));
  ert_TmplArr<uint8> bytesOut;
  foreign.writeToByteArr(bytesOut, esm_IO_BINARY);
  std::string error = errorOf([&] { estimator.readFromByteArr(bytesOut, esm_IO_BINARY); });
  EXPECT_NE(std::string::npos, error.find("ref graph of class 'eim_FloatImage' is not an egp_SpatialGraph")) << error;
  estimator.process(landmarks(vde_poseMat(ets_Float3DVec(), vde_EULER_CONVENTION_0)), m);
  EXPECT_NEAR(1.0f, m.xx, 1e-4f);
  EXPECT_NE(std::string::npos, errorOf([&] { foreign.process(g, m); }).find("is not an egp_SpatialGraph"));
}

}  // namespace
