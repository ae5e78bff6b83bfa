// Assignments whose source is an object the target holds: outer =
// *outer.member for every member that holds an object. Unmended, assigning
// that member released the source while the rest of it was still to be
// read (heap use after free); each row runs in a child.
#include <gtest/gtest.h>

#include "Kernel/common/src/DetectionFramework/detectormodule.h"
#include "Kernel/common/src/DetectionFramework/landmarkermodule.h"
#include "Kernel/common/src/DetectionFramework/localdetector.h"
#include "Kernel/common/src/DetectionFramework/localposedetector.h"
#include "Kernel/common/src/DetectionFramework/poseestimator.h"
#include "Kernel/common/src/DetectionFramework/trackermodule.h"
#include "Kernel/common/src/Basic/aliasing_test_util.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"

namespace {

class DetectionFrameworkAliasing : public testing::Test {
 protected:
  static void SetUpTestSuite() { vde_init(); }
};

TEST_F(DetectionFrameworkAliasing, AssignedAnObjectTheyHold) {
  fa_test::expectEachHoldsInChild({
      {"vde_DetectorModule.detectorRef",
       [] { return fa_test::takesFromOwnRef<vde_DetectorModule>([](vde_DetectorModule& o) -> ebs_ObjectRef& { return o.detectorRef; }); }},
      {"vde_LandmarkerModule.localDetector",
       [] { return fa_test::takesFromOwnRef<vde_LandmarkerModule>([](vde_LandmarkerModule& o) -> ebs_ObjectRef& { return o.localDetector; }); }},
      {"vde_LandmarkerModule.poseEstimator",
       [] { return fa_test::takesFromOwnRef<vde_LandmarkerModule>([](vde_LandmarkerModule& o) -> ebs_ObjectRef& { return o.poseEstimator; }); }},
      {"vde_LandmarkerModule.confMap",
       [] { return fa_test::takesFromOwnRef<vde_LandmarkerModule>([](vde_LandmarkerModule& o) -> ebs_ObjectRef& { return o.confMap; }); }},
      {"vde_LandmarkerModule.sdkGraph",
       [] { return fa_test::takesFromOwnRef<vde_LandmarkerModule>([](vde_LandmarkerModule& o) -> ebs_ObjectRef& { return o.sdkGraph; }); }},
      {"vde_LandmarkerModule.boxParam",
       [] { return fa_test::takesFromOwnRef<vde_LandmarkerModule>([](vde_LandmarkerModule& o) -> ebs_ObjectRef& { return o.boxParam; }); }},
      {"vde_LocalDetectorPrlArr.arr",
       [] { return fa_test::takesFromOwnRef<vde_LocalDetectorPrlArr>([](vde_LocalDetectorPrlArr& o) -> ebs_ObjectRef& { return o.arr; }); }},
      {"vde_LocalPoseDetector.detector",
       [] { return fa_test::takesFromOwnRef<vde_LocalPoseDetector>([](vde_LocalPoseDetector& o) -> ebs_ObjectRef& { return o.detector; }); }},
      {"vde_LocalPoseDetector.nodeIdMap",
       [] { return fa_test::takesFromOwnRef<vde_LocalPoseDetector>([](vde_LocalPoseDetector& o) -> ebs_ObjectRef& { return o.nodeIdMap; }); }},
      {"vde_TrackerModule.trackerRef",
       [] { return fa_test::takesFromOwnRef<vde_TrackerModule>([](vde_TrackerModule& o) -> ebs_ObjectRef& { return o.trackerRef; }); }},
  });
}

}  // namespace
