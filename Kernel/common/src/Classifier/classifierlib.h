// The classifier (vcl_) library's class table, its create function and its
// init: library 42 of the application branch, class ids 0x42a000 plus the
// position. The classifier and switch interfaces are never created by id;
// only their derived classes in other libraries are. vcl_init initialises
// the processing, detection and base libraries first, since the modules
// derive from epi_Module. Plain once-flags: initialise on one thread before
// any object of the library is created, read or class-checked.
#ifndef KERNEL_COMMON_SRC_CLASSIFIER_CLASSIFIERLIB_H_
#define KERNEL_COMMON_SRC_CLASSIFIER_CLASSIFIERLIB_H_

#include "Kernel/common/src/Basic/classid.h"

enum vcl_ClassifierClassNumber : uint32 {
  vcl_CID_NoClass = 0x42a000,
  vcl_CID_BinClassifier = 0x42a001,
  vcl_CID_BinClassifierModule = 0x42a002,
  vcl_CID_MultiClassifier = 0x42a003,
  vcl_CID_MultiClassifierModule = 0x42a004,
  vcl_CID_Switch = 0x42a005,
  vcl_CID_BinSwitch = 0x42a006,
  vcl_CID_ScorerModule = 0x42a007,
};

int32 vcl_classCount();  // 8

// The table record of a classifier class, by its full class id (only the
// position bits are used; callers pass a vcl_CID_ constant).
const ebs_ClassId& vcl_classIdOf(uint32 classIdA);

ebs_Object* vcl_create(uint32 classIdA);
void vcl_registerClasses();
// epi_init, vde_init and vbs_init, then the table above; every later call
// returns at once.
void vcl_init();

#endif  // KERNEL_COMMON_SRC_CLASSIFIER_CLASSIFIERLIB_H_
