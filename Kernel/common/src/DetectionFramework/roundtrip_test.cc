// Every class the DetectionFramework library's factory creates: created by
// class id, filled, written and read back through the generic reader in text
// and binary form; the read object must write the same bytes (the classes
// compare by class only). A class joins by getting a filler here.
#include <gtest/gtest.h>

#include "Kernel/common/src/Basic/roundtrip_test_util.h"
#include "Kernel/common/src/DetectionFramework/boxparam.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/DetectionFramework/detectormodule.h"
#include "Kernel/common/src/DetectionFramework/detinfo.h"
#include "Kernel/common/src/DetectionFramework/detinfoarr.h"
#include "Kernel/common/src/DetectionFramework/imagetrafo.h"
#include "Kernel/common/src/DetectionFramework/landmarkermodule.h"
#include "Kernel/common/src/DetectionFramework/localdetector.h"
#include "Kernel/common/src/DetectionFramework/localposedetector.h"
#include "Kernel/common/src/DetectionFramework/poseestimator.h"
#include "Kernel/common/src/DetectionFramework/refdistance.h"
#include "Kernel/common/src/DetectionFramework/stdgraphmerger.h"
#include "Kernel/common/src/DetectionFramework/tracker.h"
#include "Kernel/common/src/DetectionFramework/trackermodule.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Graph/graphlib.h"

namespace {

// vde_init runs once, before the first test of the suite, so the fillers and the round trip both
// work on an initialised library.
class DetectionRoundTrip : public testing::Test {
 protected:
  static void SetUpTestSuite() { vde_init(); }
};

// The nine numbers all differ, so a reader that swapped two fields would change the second
// writing. The fractions are sums of powers of two (0.625 is 5/8), which a float holds exactly.
vde_DetInfo sample() { return vde_DetInfo(ets_Float3DVec(12.5f, -3, 1.25f), 0.625f, -10, 20.5f, 3, 2, 7); }

// Maps a class id to the function that fills an object of that class. Each filler receives the
// base type and casts without a check, so its key must name the class it casts to; a filler under
// the wrong key would write through a reference of the wrong type.
fa_test::Fillers fillers() {
  fa_test::Fillers f;
  f[vde_CID_DetInfo] = [](ebs_Object& o) { static_cast<vde_DetInfo&>(o) = sample(); };
  // One filled and one default record make the two elements differ, so a lost or reordered element
  // shows in the bytes.
  f[vde_CID_DetInfoArr] = [](ebs_Object& o) {
    vde_DetInfoArr& arr = static_cast<vde_DetInfoArr&>(o);
    arr.pushBack(sample());
    arr.pushBack(vde_DetInfo());
  };
  f[vde_CID_BoxParam] = [](ebs_Object& o) {
    vde_BoxParam& p = static_cast<vde_BoxParam&>(o);
    p.aspectRatio = 0.75f;
    p.scale = 2.5f;
    p.offset = ets_Float2DVec(0.125f, -0.25f);
    p.poseOffset = ets_Float3DVec(0, 0.5f, -1);
  };
  // The negative id checks that the sign survives both forms.
  f[vde_CID_RefDistance] = [](ebs_Object& o) { static_cast<vde_RefDistance&>(o).set(4, -2, 31.5f); };
  f[vde_CID_StdGraphMerger] = [](ebs_Object& o) {
    vde_StdGraphMerger& m = static_cast<vde_StdGraphMerger&>(o);
    // Both switches are the opposite of their defaults (true and false), so a reader that skipped
    // them would be noticed. The node balance of 1.5 lies outside 0 to 1 on purpose of coverage:
    // such values are accepted and have to come back unchanged.
    m.useUnmatched1 = false;
    m.useUnmatched2 = true;
    m.matBalance = 0.25f;
    m.nodeBalance = 1.5f;
  };
  f[vde_CID_DownscaleImageTrafo] = [](ebs_Object& o) {
    static_cast<vde_DownscaleImageTrafo&>(o) = vde_DownscaleImageTrafo(ets_IntRect(2, 3, 40, 50), 3);
  };
  f[vde_CID_TrackInfoArr] = [](ebs_Object& o) {
    vde_TrackInfoArr& arr = static_cast<vde_TrackInfoArr&>(o);
    // The array must have its two elements before they are indexed. They are filled unevenly, the
    // first with a graph of two nodes and the second with an id alone, so elements of different
    // length follow each other in the stream.
    arr.size(2);
    arr[0].id = 7;
    arr[0].conf = -0.5f;
    arr[0].graph.numberOfNodes(2);
    arr[0].graph.node(1).position = ets_Float3DVec(1.5f, 2, 3);
    arr[1].id = 8;
  };
  f[vde_CID_LinearPoseEstimator] = [](ebs_Object& o) {
    ebs_ObjectRef& ref = static_cast<vde_LinearPoseEstimator&>(o).refGraph;
    // The reference has to hold a graph before get is used. The cast below is valid because the
    // object was created from the spatial graph's class id.
    ref.ptr().create(egp_classIdOf(egp_CID_SpatialGraph));
    egp_SpatialGraph* face = static_cast<egp_SpatialGraph*>(ref.get());
    face->numberOfNodes(3);
    face->node(2).position = ets_Float3DVec(1, -2, 0.5f);
  };
  // Composites nest: a sequence holding a parallel array of sequences.
  f[vde_CID_LocalDetectorPrlArr] = [](ebs_Object& o) {
    vde_LocalDetectorPrlArr& p = static_cast<vde_LocalDetectorPrlArr&>(o);
    ebs_ObjectArr members;
    // Two sequences without entries of their own are enough here, since the nesting under test is
    // the array around them.
    members.pushBack(vde_LocalDetectorSequence());
    members.pushBack(vde_LocalDetectorSequence());
    p.arr.assign(members);
    p.fusionMethod = "fuse graphs";
  };
  f[vde_CID_LocalDetectorSequence] = [](ebs_Object& o) {
    vde_LocalDetectorPrlArr inner;
    // The inner array gets a fusion method other than the one in the filler above, and it is set
    // before pushBack hands the array over.
    inner.fusionMethod = "max conf";
    static_cast<vde_LocalDetectorSequence&>(o).sequence.pushBack(inner);
  };
  f[vde_CID_TrackerModule] = [](ebs_Object& o) {
    vde_TrackerModule& m = static_cast<vde_TrackerModule&>(o);
    m.moduleIdE = 4;
    m.passColorImage = true;
    m.allowSmoothnessChange = true;
    // The box parameters are a direct member here, so a field is set in place; the landmarker
    // module below takes its own through assign.
    m.boxParam.aspectRatio = 0.5f;
  };
  f[vde_CID_LandmarkerModule] = [](ebs_Object& o) {
    vde_LandmarkerModule& m = static_cast<vde_LandmarkerModule&>(o);
    m.allowColor = true;
    // The detector, pose estimator, graph and box parameters are each given an object, so the
    // round trip covers the nested objects and not just empty holders.
    m.localDetector.assign(vde_LocalDetectorSequence());
    m.poseEstimator.assign(vde_LinearPoseEstimator());
    m.sdkGraph.ptr().create(egp_classIdOf(egp_CID_SpatialGraph));
    m.boxParam.assign(vde_BoxParam());
  };
  f[vde_CID_DetectorModule] = [](ebs_Object& o) {
    vde_DetectorModule& m = static_cast<vde_DetectorModule&>(o);
    // The four numbers differ, so exchanged corners or axes would show.
    m.scanRegion = ets_IntRect(3, 4, 50, 60);
    m.allowPanChange = true;
    m.allowMaxObjectsChange = true;
  };
  f[vde_CID_LocalPoseDetector] = [](ebs_Object& o) {
    vde_LocalPoseDetector& p = static_cast<vde_LocalPoseDetector&>(o);
    p.detector.assign(vde_LocalDetectorSequence());
    ebs_IntArr pairs;
    // The ids are unequal and go in one by one, so the order of the map is checked as well as its
    // length.
    for (int32 id : {3, 4, 7, 9}) pairs.pushBack(id);
    p.nodeIdMap.assign(pairs);
    p.enforcePanSymmetry = true;
    p.tiltDev = 12.5f;
    p.panDev = 20;
  };
  return f;
}

TEST_F(DetectionRoundTrip, EveryCreatableClassInBothForms) {
  // A class id constant turns into its class through vde_classIdOf, which is passed as a function.
  // The fillers are built for this one call.
  fa_test::roundTripEveryClass(vde_CID_NoClass, vde_CID_DownscaleImageTrafo, vde_classIdOf, fillers(), true, 800);
}

}  // namespace
