// The gender classification (vgc_) library's class table, its create
// function and its init: library 36 of the application branch, class ids
// 0x424000 plus the position. vgc_init initialises the libraries its
// classes' bases and members come from (base, processing, classifier, Gabor
// and pose-feature libraries) and then registers. Plain once-flags:
// initialise on one thread before any object of the library is used.
#ifndef KERNEL_COMMON_SRC_GENDERCLASSIFICATION_GENDERLIB_H_
#define KERNEL_COMMON_SRC_GENDERCLASSIFICATION_GENDERLIB_H_

#include "Kernel/common/src/Basic/classid.h"

enum vgc_GenderClassNumber : uint32 {
  vgc_CID_NoClass = 0x424000,
  vgc_CID_Classifier = 0x424001,
  vgc_CID_RectGenderFeature = 0x424002,
  vgc_CID_GaborGenderFeature = 0x424003,
  vgc_CID_LogLossGaborFeature = 0x424004,
  vgc_CID_VclClassifier = 0x424005,
};

int32 vgc_classCount();  // 6

// The table record of a gender class, by its full class id (only the
// position bits are used; callers pass a vgc_CID_ constant).
const ebs_ClassId& vgc_classIdOf(uint32 classIdA);

ebs_Object* vgc_create(uint32 classIdA);
void vgc_registerClasses();
// The libraries underneath first, then the table above; every later call
// returns at once.
void vgc_init();

#endif  // KERNEL_COMMON_SRC_GENDERCLASSIFICATION_GENDERLIB_H_
