// The face-finding and face-recognition (vfr_) library's class table, its
// create function and its init: library 1 of the application branch, class
// ids 0x401000 plus the position. Every class has its row from the start; a
// class whose code has not arrived yet is refused by the factory like the
// classes that are names only. vfr_init initialises every library holding a
// base class of the table first. Plain once-flags: initialise on one thread
// before any object of the library is used.
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_FACERECOGNITIONLIB_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_FACERECOGNITIONLIB_H_

#include "Kernel/common/src/Basic/classid.h"

enum vfr_FaceRecognitionClassNumber : uint32 {
  vfr_CID_NoClass = 0x401000,
  vfr_CID_VdeFaceFinder = 0x401001,
  vfr_CID_BckImgMDC = 0x401002,
  vfr_CID_DifImgMDC = 0x401003,
  vfr_CID_LinearLightCor = 0x401004,
  vfr_CID_ObjectSizeFilter = 0x401005,
  vfr_CID_SivCue = 0x401006,
  vfr_CID_PoiMarker = 0x401007,
  vfr_CID_IdCueCollectionRelator = 0x401008,
  vfr_CID_Identifier = 0x401009,
  vfr_CID_Verifier = 0x40100a,
  vfr_CID_ToolkitGraphCreator = 0x40100b,
  vfr_CID_VbfLandmarker = 0x40100c,
  vfr_CID_VdeLandmarker = 0x40100d,
  vfr_CID_InterlaceMotionCor = 0x40100e,
  vfr_CID_FaceFinder = 0x40100f,
  vfr_CID_ExperimentalConverter = 0x401010,
  vfr_CID_DispCueArrThrIndexRelator = 0x401011,
  vfr_CID_RangePoiScanner = 0x401012,
  vfr_CID_AbsFocusSpcCueImg = 0x401013,
  vfr_CID_AbsPyrFocusSpcCueImg = 0x401014,
  vfr_CID_Converter = 0x401015,
  vfr_CID_LiveCheckModule = 0x401016,
  vfr_CID_GroupCue = 0x401017,
  vfr_CID_GroupRelator = 0x401018,
  vfr_CID_CpsCue = 0x401019,
  vfr_CID_CscCue = 0x40101a,
  vfr_CID_ExperimentalCue = 0x40101b,
  vfr_CID_ExperimentalRelator = 0x40101c,
  vfr_CID_FusedConverter = 0x40101d,
  vfr_CID_FusedCue = 0x40101e,
  vfr_CID_FusedRelator = 0x40101f,
  vfr_CID_QualityFilter = 0x401020,
  vfr_CID_FeatureVectorCreator = 0x401021,
  vfr_CID_GaborFeatureVectorCreator = 0x401022,
  vfr_CID_DirectFeatureVectorCreator = 0x401023,
  vfr_CID_FeatureVectorCreatorArr = 0x401024,
  vfr_CID_HighResFeatureVectorCreator = 0x401025,
  vfr_CID_AdvancedConverter = 0x401026,
  vfr_CID_CascadeRelator = 0x401027,
  vfr_CID_FermiRelator = 0x401028,
  vfr_CID_DummyRelator = 0x401029,
  vfr_CID_ScalarMapRelator = 0x40102a,
  vfr_CID_ConfCue = 0x40102b,
  vfr_CID_ConfConverter = 0x40102c,
  vfr_CID_DistanceRelator = 0x40102d,
  vfr_CID_VbfFaceFinder = 0x40102e,
  vfr_CID_MirrorConverter = 0x40102f,
  vfr_CID_MirrorCue = 0x401030,
  vfr_CID_SowGrowClusterRelator = 0x401031,
  vfr_CID_AdvancedSowGrowRelator = 0x401032,
  vfr_CID_MultiPoseFaceDetector = 0x401033,
  vfr_CID_SowGrowClusterer = 0x401034,
  vfr_CID_StdClusterRelator = 0x401035,
  vfr_CID_SdkRelator = 0x401036,
  vfr_CID_GradPhaseFeatureVectorCreator = 0x401037,
  vfr_CID_SowGrowStampClusterer = 0x401038,
  vfr_CID_SimMapClusterRelator = 0x401039,
};

int32 vfr_classCount();  // 58

// The table record of a vfr_ class, by its full class id (only the position
// bits are used; callers pass a vfr_CID_ constant).
const ebs_ClassId& vfr_classIdOf(uint32 classIdA);

ebs_Object* vfr_create(uint32 classIdA);
void vfr_registerClasses();
// The libraries of the table's base classes (base, feature spaces,
// detection, processing, rectangle and bit features, pose features,
// feature-vector creators), then the table above; every later call returns
// at once.
void vfr_init();

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_FACERECOGNITIONLIB_H_
