// The BitFeature (vbf_) library's class table of 40 entries, its create
// function and its init. The table is constant-initialised and registered
// only by vbf_init (or vbf_registerClasses); vbf_init initialises the
// detection library (the detectors' base) and the Image library first. vbf_create makes the creatable classes by their exact class
// id; the abstract classes and the scanning-detector classes whose code has
// not arrived yet get the "disabled or not implemented" refusal, every number
// beyond the table "not registred". Plain once-flags: initialise on one
// thread before any feature is created by id.
#ifndef KERNEL_COMMON_SRC_BITFEATURE_BITFEATURELIB_H_
#define KERNEL_COMMON_SRC_BITFEATURE_BITFEATURELIB_H_

#include "Kernel/common/src/Basic/classid.h"

// Full class ids (library 0x416 of the application branch): 0x416000 +
// position. The numbers are stored in binary models and never change.
enum vbf_BitFeatureClassNumber : uint32 {
  vbf_CID_NoClass = 0x416000,
  vbf_CID_Scanner = 0x416001,
  vbf_CID_Feature = 0x416002,
  vbf_CID_Cascade = 0x416003,
  vbf_CID_BitParam = 0x416004,
  vbf_CID_Detector = 0x416005,
  vbf_CID_ScanDetector = 0x416006,
  vbf_CID_FullFeature = 0x416007,
  vbf_CID_Sequence = 0x416008,
  vbf_CID_L04Cpt6x6Ftr = 0x416009,
  vbf_CID_L04Cpt4x4Ftr = 0x41600a,
  vbf_CID_L01Cpt4x4Ftr = 0x41600b,
  vbf_CID_L01Sum2x2Ftr = 0x41600c,
  vbf_CID_L01Raa2x2Ftr = 0x41600d,
  vbf_CID_L01Roo2x2Ftr = 0x41600e,
  vbf_CID_L01Rao2x2Ftr = 0x41600f,
  vbf_CID_L00Tld1x1Ftr = 0x416010,
  vbf_CID_L01Tld1x1Ftr = 0x416011,
  vbf_CID_AdvancedLocalScanDetector = 0x416012,
  vbf_CID_LocalScanner = 0x416013,
  vbf_CID_Loose1x8Feature = 0x416014,
  vbf_CID_Loose2x4Feature = 0x416015,
  vbf_CID_L04Dns2x2Ftr = 0x416016,
  vbf_CID_CoverFeature = 0x416017,
  vbf_CID_I04Dns2x2Ftr = 0x416018,
  vbf_CID_I04Tld2x4Ftr = 0x416019,
  vbf_CID_I04Dns2x4Ftr = 0x41601a,
  vbf_CID_L01Tld2x4Ftr = 0x41601b,
  vbf_CID_L01Dns2x4Ftr = 0x41601c,
  vbf_CID_L04Dns2x4Ftr = 0x41601d,
  vbf_CID_W16Dns3x3Ftr = 0x41601e,
  vbf_CID_L04Dns3x3Ftr = 0x41601f,
  vbf_CID_L06Dns3x3Ftr = 0x416020,
  vbf_CID_W16Dns4x4Ftr = 0x416021,
  vbf_CID_L06Dns4x4Ftr = 0x416022,
  vbf_CID_L06DnsNx4x4Ftr = 0x416023,
  vbf_CID_LocalDetector = 0x416024,
  vbf_CID_LocalScanDetector = 0x416025,
  vbf_CID_LocalScanInfo = 0x416026,
  vbf_CID_L04Tld2x4Ftr = 0x416027,
};

class ebs_Object;

int32 vbf_classCount();  // 40

// The table record of a bit-feature class, by its full class id (only the
// position bits are used; callers pass a vbf_CID_ constant).
const ebs_ClassId& vbf_classIdOf(uint32 classIdA);

ebs_Object* vbf_create(uint32 classIdA);
void vbf_registerClasses();
void vbf_init();

#endif  // KERNEL_COMMON_SRC_BITFEATURE_BITFEATURELIB_H_
