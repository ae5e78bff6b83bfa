// The processing (epi_) library's class table, its create function and its
// init. The table is constant-initialised and registered only by epi_init (or
// epi_registerClasses); epi_init initialises the Gabor-cue and rectangle-
// feature libraries first (and through them every library whose classes the
// carrier holds). epi_create makes the creatable classes by their exact class
// id and refuses every other number with the library's "disabled or not
// implemented" or "not registred" error. Plain once-flags: initialise on one
// thread before any module or carrier is created.
#ifndef KERNEL_COMMON_SRC_API_APILIB_H_
#define KERNEL_COMMON_SRC_API_APILIB_H_

#include "Kernel/common/src/Basic/classid.h"

// Full class ids (library 11 of the kernel branch): 0xb000 + position.
enum epi_ApiClassNumber : uint32 {
  epi_CID_NoClass = 0xb000,
  epi_CID_BckSupCnv = 0xb001,
  epi_CID_CommonDCR = 0xb002,
  epi_CID_CopyCnv = 0xb003,
  epi_CID_CrpRszCnv = 0xb004,
  epi_CID_DataChannel = 0xb005,
  epi_CID_GeneralModule = 0xb009,
  epi_CID_VisualCueCnv = 0xb00a,
  epi_CID_HstEquCnv = 0xb00b,
  epi_CID_Landmarker = 0xb00e,
  epi_CID_Module = 0xb00f,
  epi_CID_ModuleList = 0xb010,
  epi_CID_MotionCor = 0xb011,
  epi_CID_PlnGrpCnv = 0xb012,
  epi_CID_PosCorCnv = 0xb013,
  epi_CID_PoseEst = 0xb014,
  epi_CID_RFObjectFinder = 0xb015,
  epi_CID_SpcGrpCnv = 0xb016,
  epi_CID_StatusCnv = 0xb017,
  epi_CID_VideoSource = 0xb019,
  epi_CID_AdvancedLandmarker = 0xb01a,
  epi_CID_MPEGSource = 0xb01b,
  epi_CID_PoiScanner = 0xb01c,
  epi_CID_AltCnv = 0xb01d,
  epi_CID_LocalMarker = 0xb01e,
  epi_CID_AdvancedPoiScanner = 0xb01f,
  epi_CID_MultiCueExtractor = 0xb020,
  epi_CID_MotionCorState = 0xb021,
  epi_CID_SharedItem = 0xb022,
  epi_CID_SharedItemManager = 0xb023,
  epi_CID_RFLandmarker = 0xb024,
  epi_CID_DetectorTest = 0xb025,
};

class ebs_Object;

int32 epi_classCount();  // 38

// The table record of a processing class, by its full class id (only the
// position bits are used; callers pass an epi_CID_ constant).
const ebs_ClassId& epi_classIdOf(uint32 classIdA);

ebs_Object* epi_create(uint32 classIdA);
void epi_registerClasses();
// The Gabor-cue library, then the rectangle-feature library, then the table
// above; every later call (also one made while those run) returns at once.
void epi_init();

#endif  // KERNEL_COMMON_SRC_API_APILIB_H_
