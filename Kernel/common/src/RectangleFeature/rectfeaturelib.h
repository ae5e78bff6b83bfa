// The RectangleFeature (erf_) library's class table, its create function and
// its init. The table is constant-initialised and registered only by
// erf_registerClasses (through erf_init, which first initialises the Image
// and Geometry libraries whose classes this table names as bases, and the
// Graph library whose graphs the local feature set holds).
// erf_create makes the creatable classes by their exact class id and refuses
// every other number with the library's "disabled or not implemented" or
// "not registred" error. Plain once-flags: initialise on one thread before
// any object of the library is created, read or class-checked.
#ifndef KERNEL_COMMON_SRC_RECTANGLEFEATURE_RECTFEATURELIB_H_
#define KERNEL_COMMON_SRC_RECTANGLEFEATURE_RECTFEATURELIB_H_

#include "Kernel/common/src/Basic/classid.h"

// Full class ids (library 31 of the kernel branch): 0x1f000 + position.
enum erf_RectFeatureClassNumber : uint32 {
  erf_CID_NoClass = 0x1f000,
  erf_CID_Feature = 0x1f001,
  erf_CID_ScanFeature = 0x1f002,
  erf_CID_CascadeFeature = 0x1f003,
  erf_CID_ScanParam = 0x1f004,
  erf_CID_LocalCascadeFeature = 0x1f005,
  erf_CID_Unused6 = 0x1f006,
  erf_CID_DbfCentipede = 0x1f007,
  erf_CID_SlantDetector = 0x1f008,
  erf_CID_DbfSet = 0x1f009,
  erf_CID_LocalFeatureSet = 0x1f00a,
  erf_CID_NodeFeature = 0x1f00b,
  erf_CID_TreeFeature = 0x1f00c,
  erf_CID_LocalTreeFeature = 0x1f00d,
};

int32 erf_classCount();  // 14

// The table record of a rectangle-feature class, by its full class id (only
// the position bits are used; callers pass an erf_CID_ constant).
const ebs_ClassId& erf_classIdOf(uint32 classIdA);

ebs_Object* erf_create(uint32 classIdA);
void erf_registerClasses();
// The Image, Geometry and Graph libraries first (and through them Tensor
// and Basic), then the table above; every later call returns at once.
void erf_init();

#endif  // KERNEL_COMMON_SRC_RECTANGLEFEATURE_RECTFEATURELIB_H_
