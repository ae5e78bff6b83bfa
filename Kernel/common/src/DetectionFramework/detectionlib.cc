#include "Kernel/common/src/DetectionFramework/detectionlib.h"

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/DetectionFramework/boxparam.h"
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
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace {

const int32 kDetectionClassCount = 23;

constinit ebs_ClassId g_detectionClasses[kDetectionClassCount] = {
    {0x41f000, "vde_NoClass", "vde_NoClass"},
    {0x41f001, "vde_Detector", "ebs_Object"},
    {0x41f002, "vde_DetInfo", "ebs_Object"},
    {0x41f003, "vde_DetInfoArr", "ebs_Object"},
    {0x41f004, "vde_LocalDetector", "ebs_Object"},
    {0x41f005, "vde_FacePose", "ebs_FloatArr"},
    {0x41f006, "vde_LocalDetectorSequence", "vde_LocalDetector"},
    {0x41f007, "vde_LocalDetectorPrlArr", "vde_LocalDetector"},
    {0x41f008, "vde_LocalPoseDetector", "vde_LocalDetector"},
    {0x41f009, "vde_PoseEstimator", "ebs_Object"},
    {0x41f00a, "vde_LinearPoseEstimator", "vde_PoseEstimator"},
    {0x41f00b, "vde_DetectorModule", "epi_Module"},
    {0x41f00c, "vde_BoxParam", "ebs_Object"},
    {0x41f00d, "vde_Tracker", "ebs_Object"},
    {0x41f00e, "vde_TrackerModule", "epi_Module"},
    {0x41f00f, "vde_TrackInfo", "ebs_Object"},
    {0x41f010, "vde_TrackInfoArr", "ebs_Object"},
    {0x41f011, "vde_ImageTrafo", "ebs_Object"},
    {0x41f012, "vde_RefDistance", "ebs_Object"},
    {0x41f013, "vde_StdGraphMerger", "egp_GraphMerger"},
    {0x41f014, "vde_LandmarkerModule", "epi_Module"},
    {0x41f015, "vde_LightEstimator", "ebs_Object"},
    {0x41f016, "vde_DownscaleImageTrafo", "vde_ImageTrafo"},
};

typedef ebs_Object* (*Creator)();

template <class Type>
[[maybe_unused]] ebs_Object* make() {
  return new Type();
}

// One creator per row; null is the library's refusal. Abstract bases, the
// table-only row and vde_TrackInfo stay null for good; a class whose code
// has not arrived yet joins by filling its line with make<Type>.
constinit const Creator g_creators[kDetectionClassCount] = {
    nullptr,                // 0x41f000 vde_NoClass
    nullptr,                // 0x41f001 vde_Detector (abstract)
    make<vde_DetInfo>,      // 0x41f002
    make<vde_DetInfoArr>,   // 0x41f003
    nullptr,                // 0x41f004 vde_LocalDetector (abstract)
    nullptr,                // 0x41f005 vde_FacePose (table row only)
    make<vde_LocalDetectorSequence>,  // 0x41f006
    make<vde_LocalDetectorPrlArr>,    // 0x41f007
    make<vde_LocalPoseDetector>,  // 0x41f008
    nullptr,                // 0x41f009 vde_PoseEstimator (abstract)
    make<vde_LinearPoseEstimator>,  // 0x41f00a
    make<vde_DetectorModule>,  // 0x41f00b
    make<vde_BoxParam>,     // 0x41f00c
    nullptr,                // 0x41f00d vde_Tracker (abstract)
    make<vde_TrackerModule>,  // 0x41f00e
    nullptr,                // 0x41f00f vde_TrackInfo (never by id)
    make<vde_TrackInfoArr>,  // 0x41f010
    nullptr,                // 0x41f011 vde_ImageTrafo (abstract)
    make<vde_RefDistance>,  // 0x41f012
    make<vde_StdGraphMerger>,  // 0x41f013
    make<vde_LandmarkerModule>,  // 0x41f014
    nullptr,                // 0x41f015 vde_LightEstimator (abstract)
    make<vde_DownscaleImageTrafo>,  // 0x41f016
};

bool g_registered = false;
bool g_initDone = false;

[[noreturn]] void refuse(uint32 rowA) {
  throw ert_Error("ebs_Object* vde_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                  g_detectionClasses[rowA].name);
}

}  // namespace

int32 vde_classCount() { return kDetectionClassCount; }

const ebs_ClassId& vde_classIdOf(uint32 classIdA) {
  uint32 row = classIdA & 0xfff;
  return g_detectionClasses[row < static_cast<uint32>(kDetectionClassCount) ? row : 0];
}

ebs_Object* vde_create(uint32 classIdA) {
  if (classIdA - 0x41f000u < static_cast<uint32>(kDetectionClassCount)) {
    uint32 row = classIdA - 0x41f000u;
    if (g_creators[row] != nullptr) return g_creators[row]();
    refuse(row);
  }
  // Ids of other libraries whose low bits fall inside the table are named by
  // this table's class: the refusal every library of the registry gives.
  uint32 row = classIdA & 0xfff;
  if (row >= static_cast<uint32>(kDetectionClassCount)) {
    throw ert_Error("ebs_Object* vde_create( uint32 classIdA ): cannot create class of type number '%u' class is not "
                    "registred",
                    classIdA);
  }
  refuse(row);
}

void vde_registerClasses() {
  // The flag is set first: a failed registration is not retried.
  if (g_registered) return;
  g_registered = true;
  vbs_registerLib(0x41f, g_detectionClasses, kDetectionClassCount, vde_create);
}

void vde_init() {
  if (g_initDone) return;
  g_initDone = true;
  egp_init();
  eim_init();
  // The modules' base class lives in the processing library.
  epi_init();
  vbs_init();
  vde_registerClasses();
}
