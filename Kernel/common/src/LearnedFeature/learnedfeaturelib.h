// The learned-feature (vlf_) library's class table of 30 rows, its create
// function and its init: library 0x25 of the application branch, class ids
// 0x425000 plus the row. The table is constant-initialised and registered
// only by vlf_registerClasses (through vlf_init, which first initialises the
// detection, classification, operator and topology libraries that hold the
// table's base classes). vlf_create makes the creatable classes by their
// exact class id; rows whose class has not arrived, the abstract feature and
// the three atom records get the "disabled or not implemented" refusal,
// numbers beyond the table "not registred". Plain once-flags: initialise on
// one thread before any object is created by id.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_LEARNEDFEATURELIB_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_LEARNEDFEATURELIB_H_

#include "Kernel/common/src/Basic/classid.h"

// Full class ids; the numbers are stored in models and never change.
enum vlf_LearnedFeatureClassNumber : uint32 {
  vlf_CID_NoClass = 0x425000,
  vlf_CID_Feature = 0x425001,
  vlf_CID_Patch = 0x425002,
  vlf_CID_Opinion = 0x425003,
  vlf_CID_Sequence = 0x425004,
  vlf_CID_PatchSize = 0x425005,
  vlf_CID_CompactRectData = 0x425006,
  vlf_CID_CompactRectFeature = 0x425007,
  vlf_CID_CompactQuadData = 0x425008,
  vlf_CID_CompactQuadFeature = 0x425009,
  vlf_CID_CompactWaveData = 0x42500a,
  vlf_CID_CompactWaveFeature = 0x42500b,
  vlf_CID_Specs = 0x42500c,
  vlf_CID_ChannelDetector = 0x42500d,
  vlf_CID_AngleMap = 0x42500e,
  vlf_CID_LocalDetector = 0x42500f,
  vlf_CID_ChannelArr = 0x425010,
  vlf_CID_AdvancedDetector = 0x425011,
  vlf_CID_BinClassifier = 0x425012,
  vlf_CID_BinSymClassifier = 0x425013,
  vlf_CID_MclRegSclMap = 0x425014,
  vlf_CID_PatchImageTrafo = 0x425015,
  vlf_CID_MultiClassifier = 0x425016,
  vlf_CID_SingleLocalDetector = 0x425017,
  vlf_CID_Branch = 0x425018,
  vlf_CID_Tree = 0x425019,
  vlf_CID_SelectiveGraphMerger = 0x42501a,
  vlf_CID_TwoPointPoseEstimator = 0x42501b,
  vlf_CID_LocalTopologyLayer = 0x42501c,
  vlf_CID_LocalTopologyLayerDetector = 0x42501d,
};

class ebs_Object;

int32 vlf_classCount();  // 30

// The table record of a learned-feature class by its full class id (only the
// row bits are used; callers pass a vlf_CID_ constant).
const ebs_ClassId& vlf_classIdOf(uint32 classIdA);

ebs_Object* vlf_create(uint32 classIdA);
void vlf_registerClasses();
// vde_init, vcl_init, vop_init and vtp_init, then the table above; every
// later call (a nested one too) returns at once.
void vlf_init();

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_LEARNEDFEATURELIB_H_
