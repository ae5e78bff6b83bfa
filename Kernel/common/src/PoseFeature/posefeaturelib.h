// The PoseFeature (vpf_) library's class table of 23 entries, its create
// function and its init. The table is constant-initialised and registered
// only by vpf_init (or vpf_registerClasses); vpf_init initialises the
// bit-feature and detection libraries first. vpf_create makes the creatable
// classes by their exact class id; the abstract classes and those whose code
// has not arrived yet get the "disabled or not implemented" refusal, every
// number beyond the table "not registred". Plain once-flags: initialise on
// one thread before any pose class is created by id.
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_POSEFEATURELIB_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_POSEFEATURELIB_H_

#include "Kernel/common/src/Basic/classid.h"

// Full class ids (library 0x41C of the application branch): 0x41C000 +
// position. The numbers are stored in binary models and never change.
enum vpf_PoseFeatureClassNumber : uint32 {
  vpf_CID_NoClass = 0x41C000,
  vpf_CID_Feature = 0x41C001,
  vpf_CID_Sequence = 0x41C002,
  vpf_CID_LogisticFeature = 0x41C003,
  vpf_CID_Sample = 0x41C004,
  vpf_CID_Scanner = 0x41C005,
  vpf_CID_ScanDetector = 0x41C006,
  vpf_CID_PixelFeature = 0x41C007,
  vpf_CID_NdpFeature = 0x41C008,
  vpf_CID_RectFeature = 0x41C009,
  vpf_CID_FourierFeature = 0x41C00A,
  vpf_CID_GlpFeature = 0x41C00B,
  vpf_CID_SatScanner = 0x41C00C,
  vpf_CID_SatDetector = 0x41C00D,
  vpf_CID_SatFeature = 0x41C00E,
  vpf_CID_RollEstimator = 0x41C00F,
  vpf_CID_LocalScanner = 0x41C010,
  vpf_CID_LocalDetector = 0x41C011,
  vpf_CID_CompactRectFeature = 0x41C012,
  vpf_CID_PyramidSatFeature = 0x41C013,
  vpf_CID_PoseFeature = 0x41C014,
  vpf_CID_PyramidSatDetector = 0x41C015,
  vpf_CID_EigenShapeMap = 0x41C016,
};

class ebs_Object;

int32 vpf_classCount();  // 23

// The table record of a pose-feature class, by its full class id (only the
// position bits are used; callers pass a vpf_CID_ constant).
const ebs_ClassId& vpf_classIdOf(uint32 classIdA);

ebs_Object* vpf_create(uint32 classIdA);
void vpf_registerClasses();
void vpf_init();

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_POSEFEATURELIB_H_
