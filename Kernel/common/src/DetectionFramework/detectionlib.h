// The DetectionFramework (vde_) library's class table of 23 rows, its create
// function and its init. The table is constant-initialised and registered
// only by vde_registerClasses (through vde_init, which first initialises the
// Graph, Image and processing libraries and the application base library). vde_create
// makes the creatable classes by their exact class id; abstract bases, the
// table-only row vde_FacePose, vde_TrackInfo (a record the factory never
// makes) and classes whose code has not arrived yet get the "disabled or not
// implemented" refusal, every number beyond the table "not registred".
// Plain once-flags: initialise on one thread before any object is created.
#ifndef KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_DETECTIONLIB_H_
#define KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_DETECTIONLIB_H_

#include "Kernel/common/src/Basic/classid.h"

// Full class ids (library 0x41f of the application branch): 0x41f000 +
// row. The numbers are stored in models and never change.
enum vde_DetectionClassNumber : uint32 {
  vde_CID_NoClass = 0x41f000,
  vde_CID_Detector = 0x41f001,
  vde_CID_DetInfo = 0x41f002,
  vde_CID_DetInfoArr = 0x41f003,
  vde_CID_LocalDetector = 0x41f004,
  vde_CID_FacePose = 0x41f005,
  vde_CID_LocalDetectorSequence = 0x41f006,
  vde_CID_LocalDetectorPrlArr = 0x41f007,
  vde_CID_LocalPoseDetector = 0x41f008,
  vde_CID_PoseEstimator = 0x41f009,
  vde_CID_LinearPoseEstimator = 0x41f00a,
  vde_CID_DetectorModule = 0x41f00b,
  vde_CID_BoxParam = 0x41f00c,
  vde_CID_Tracker = 0x41f00d,
  vde_CID_TrackerModule = 0x41f00e,
  vde_CID_TrackInfo = 0x41f00f,
  vde_CID_TrackInfoArr = 0x41f010,
  vde_CID_ImageTrafo = 0x41f011,
  vde_CID_RefDistance = 0x41f012,
  vde_CID_StdGraphMerger = 0x41f013,
  vde_CID_LandmarkerModule = 0x41f014,
  vde_CID_LightEstimator = 0x41f015,
  vde_CID_DownscaleImageTrafo = 0x41f016,
};

int32 vde_classCount();  // 23

// The table record of a detection class by its full class id (only the row
// bits are used; callers pass a vde_CID_ constant).
const ebs_ClassId& vde_classIdOf(uint32 classIdA);

ebs_Object* vde_create(uint32 classIdA);
void vde_registerClasses();
// Graph, Image, processing and the application base library first, then the table;
// every later call returns at once.
void vde_init();

#endif  // KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_DETECTIONLIB_H_
