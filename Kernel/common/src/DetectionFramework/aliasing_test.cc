// Assignments whose source is an object the target holds: outer =
// *outer.member for every member that holds an object. Unmended, assigning
// that member released the source while the rest of it was still to be
// read (heap use after free); each row runs in a child.
#include <gtest/gtest.h>

#include "Kernel/common/src/DetectionFramework/detectormodule.h"
#include "Kernel/common/src/DetectionFramework/imagetrafo.h"
#include "Kernel/common/src/DetectionFramework/landmarkermodule.h"
#include "Kernel/common/src/DetectionFramework/localdetector.h"
#include "Kernel/common/src/DetectionFramework/localposedetector.h"
#include "Kernel/common/src/DetectionFramework/poseestimator.h"
#include "Kernel/common/src/DetectionFramework/trackermodule.h"
#include "Kernel/common/src/Basic/aliasing_test_util.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/Image/byteimage.h"

namespace {

class DetectionFrameworkAliasing : public testing::Test {
 protected:
  static void SetUpTestSuite() { vde_init(); }
};

TEST_F(DetectionFrameworkAliasing, AssignedAnObjectTheyHold) {
  fa_test::expectEachHoldsInChild({
      // Not an assignment: a downscale of an input that views the output's
      // block into an output fitting its memory, whose resize freed the
      // input before it was read.
      {"vde_DownscaleImageTrafo.process of a view of the output",
       [] {
         eim_ByteImage out(4, 2);
         for (int32 i = 0; i < 8; ++i) out.data[i] = static_cast<uint8>(10 * i);
         eim_ByteImage view;
         view.data = out.data;
         view.sizeE = view.ert_TmplArr<uint8>::allocatedSize = 8;
         view.ert_TmplArr<uint8>::ownData = false;
         view.widthE = 4;
         view.heightE = 2;
         const eim_ByteImage copy(static_cast<const eim_Image&>(view));
         egp_SpatialGraph graph, moved;
         eim_ByteImage want;
         vde_DownscaleImageTrafo(2).process(copy, graph, want, moved);
         out.fitMemory(true);
         vde_DownscaleImageTrafo(2).process(view, graph, out, moved);
         return want.size() == 2 && out.size() == 2 && out.data[0] == want.data[0] && out.data[1] == want.data[1];
       }},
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
